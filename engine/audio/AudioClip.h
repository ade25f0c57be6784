#pragma once
// Sound clips: named entries of the clip table (assets/audio/clips.json), each with a length in seconds.
//
//   {"clips": [{"name": "wolf_howl", "length": 2.5}, ...]}
//
// A data field of type AudioClip (or std::optional<AudioClip>, where null means none) binds from a clip name,
// looked up in that table; an unknown name fails the load naming the file and the JSON pointer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Binding.h"

namespace engine {

struct AudioClip {
    std::string name;
    float length = 0;  // seconds
};

struct AudioClipTable {
    static constexpr const char* kAssetId = "audio/clips";
    std::vector<AudioClip> clips;
    std::optional<AudioClip> Find(std::string_view name) const;
};

// {"clips": [{"name": text, "length": seconds}]}: names non-empty and unique, lengths not negative.
template <>
struct Codec<AudioClipTable> {
    static void Read(const Json& j, AudioClipTable& v, BindContext& c);
};

// A clip name, looked up in the clip table of the context's asset database.
template <>
struct Codec<AudioClip> {
    static void Read(const Json& j, AudioClip& v, BindContext& c);
};

// The clip of that name in the current engine's clip table; nullopt for an unknown name. A missing or broken
// table throws LoadError.
std::optional<AudioClip> FindAudioClip(std::string_view name);

}  // namespace engine
