#include "engine/audio/AudioClip.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/scene/AssetDatabase.h"

namespace engine {
namespace {
// One table entry as written in the file.
struct ClipEntry {
    std::string name;
    std::optional<float> length;
    static void DescribeFields(FieldBinder<ClipEntry>& b) { b("name", &ClipEntry::name)("length", &ClipEntry::length); }
};
}  // namespace

std::optional<AudioClip> AudioClipTable::Find(std::string_view name) const {
    for (auto& clip : clips)
        if (clip.name == name) return clip;
    return std::nullopt;
}

void Codec<AudioClipTable>::Read(const Json& j, AudioClipTable& v, BindContext& c) {
    if (!j.is_object()) c.Fail("expected an object {\"clips\": [...]}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "clips") {
            BindContext::Scope s(c, it.key());
            c.Fail("unknown field \"" + it.key() + "\"");
        }
    if (!j.contains("clips")) c.Fail("missing \"clips\"");
    const Json& list = j["clips"];
    BindContext::Scope sl(c, "clips");
    if (!list.is_array()) c.Fail("expected a list");
    std::vector<AudioClip> clips;
    clips.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        BindContext::Scope si(c, std::to_string(i));
        ClipEntry e;
        FieldsOf<ClipEntry>().Read(list[i], &e, c);
        if (e.name.empty()) {
            BindContext::Scope sn(c, "name");
            c.Fail("a clip needs a name");
        }
        for (std::size_t k = 0; k < clips.size(); ++k)
            if (clips[k].name == e.name) {
                BindContext::Scope sn(c, "name");
                c.Fail("clip \"" + e.name + "\" is already listed at /clips/" + std::to_string(k));
            }
        if (!e.length || !(*e.length >= 0.f)) {
            BindContext::Scope sn(c, "length");
            c.Fail("a clip needs a length in seconds, not negative");
        }
        clips.push_back({e.name, *e.length});
    }
    v.clips = std::move(clips);
}

void Codec<AudioClip>::Read(const Json& j, AudioClip& v, BindContext& c) {
    if (!j.is_string()) c.Fail("expected a clip name");
    std::string name = j.get<std::string>();
    if (!c.assets) c.Fail("no clip table to look up clip \"" + name + "\" in");
    Asset<AudioClipTable> table;
    try {
        table = c.assets->Load<AudioClipTable>(AudioClipTable::kAssetId);
    } catch (const LoadError& e) {
        c.Fail(std::string("the clip table failed to load: ") + e.what());
    }
    auto clip = table->Find(name);
    if (!clip) c.Fail("unknown audio clip \"" + name + "\" (not in " + c.assets->FileOf(AudioClipTable::kAssetId) + ")");
    v = *clip;
}

std::optional<AudioClip> FindAudioClip(std::string_view name) {
    return Engine::Current().assets().Load<AudioClipTable>(AudioClipTable::kAssetId)->Find(name);
}

}  // namespace engine
