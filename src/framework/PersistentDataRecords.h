#pragma once

#include "Data/AnimalType.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plain records of the save file "PersistentData.data" and their encoding as an object-graph
// stream (engine/services/ObjectGraph.h) of the classes "PersistentDataManager+PersistentData",
// "PersistentDataManager+AnimalCardData", "Vector3Serializable", "QuaternionSerializable" and the
// enumeration "AnimalSettings+Type", all of the game's code library.

// The game's code library as the save file names it.
inline constexpr std::string_view PersistentDataLibraryName = "Packhunt";
inline constexpr std::string_view PersistentDataLibraryDisplayName =
    "Packhunt, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The class names the save file gives its records (the writer, the direct reader and the graph reader share them).
namespace persistent_classes {
inline constexpr std::string_view RootClass = "PersistentDataManager+PersistentData";
inline constexpr std::string_view CardClass = "PersistentDataManager+AnimalCardData";
inline constexpr std::string_view CardArrayClass = "PersistentDataManager+AnimalCardData[]";
inline constexpr std::string_view AnimalTypeClass = "AnimalSettings+Type";
inline constexpr std::string_view VectorClass = "Vector3Serializable";
inline constexpr std::string_view QuaternionClass = "QuaternionSerializable";
inline constexpr std::string_view ListClassPrefix =
    "System.Collections.Generic.List`1[[PersistentDataManager+AnimalCardData,";
}  // namespace persistent_classes

struct Vector3Serializable {
    float x{}, y{}, z{};

    Vector3Serializable() = default;
    Vector3Serializable(float x, float y, float z);

    engine::Vector3 ToVector3() const;
    friend bool operator==(const Vector3Serializable&, const Vector3Serializable&) = default;
};

struct QuaternionSerializable {
    float x{}, y{}, z{}, w{};

    QuaternionSerializable() = default;
    QuaternionSerializable(float x, float y, float z, float w);

    engine::Quaternion ToQuaternion() const; // the same components (glm's constructor takes w first)
    friend bool operator==(const QuaternionSerializable&, const QuaternionSerializable&) = default;
};

// One animal card. The save file keeps the kind as its number; a number outside the known kinds is
// kept as it is (the record is still the card of that number).
struct AnimalCardData {
    AnimalType animalType{};
    int level = 0;
    bool unlocked = false;
    int cardsAmount = 0;

    bool HasBeenSeen() const; // cards collected or levelled at least once
    // Sets the level, then tells `onLevelSet` (when one is set) the kind and the new level, so that whatever
    // mirrors the card (the live pack member of that kind) follows it.
    void SetLevel(int newLevel) {
        level = newLevel;
        if (onLevelSet) onLevelSet(animalType, level);
    }
    static inline void (*onLevelSet)(AnimalType animalType, int newLevel) = nullptr;
    void AddLevel() { SetLevel(level < INT32_MAX ? level + 1 : level); }
    friend bool operator==(const AnimalCardData&, const AnimalCardData&) = default;
};

struct PersistentData {
    bool soundOn = false;
    bool hapticsOn = false;
    std::vector<std::shared_ptr<AnimalCardData>> animalCardDatasList;            // the collection
    std::vector<std::shared_ptr<AnimalCardData>> currentPackAnimalCardDatasList; // the very same objects as in the collection
    std::optional<Vector3Serializable> lastPredatorLeaderPosition;
    std::optional<QuaternionSerializable> lastPredatorLeaderRotation;
    bool alreadySavedOneLastPredatorLeaderPosition = false;
};

// The bytes of the save file. Each list is written the way a list that got its entries one append at a
// time looks: an empty list refers to one zero-length item array shared by all empty lists; a list
// with entries has an item array of capacity 4, doubled until it holds them, the unused slots null;
// "_version" is the number of entries. A card object reached through both lists is written once, and
// the pack refers to it.
std::string EncodePersistentData(const PersistentData& data);

struct DecodeResult {
    std::optional<PersistentData> data;
    std::string error; // empty on success
};

// Reads a save file. Fails (with `error` naming the byte or member) when the stream is unreadable, its
// root is not a PersistentDataManager+PersistentData of the game's library, or a member is missing or of
// the wrong type. The pack's entries are the collection's own card objects; pack entries that are not
// cards of the collection are dropped, and so are null entries of either list.
// A stream laid out as EncodePersistentData lays it out is read directly; any other goes through the generic
// object-graph reader (DecodePersistentDataThroughGraph), with the same result either way.
DecodeResult DecodePersistentData(std::string_view bytes);
DecodeResult DecodePersistentDataThroughGraph(std::string_view bytes);
