#include "framework/PersistentDataRecords.h"

#include "engine/services/ObjectGraph.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

// The save record read through the generic object graph: the reading for every stream the direct reader does
// not take as its own, with an error naming the member where the record is not what the game writes.

namespace nrbf = engine::nrbf;

namespace {

using namespace persistent_classes;

struct DecodeFailure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& path, const std::string& message) {
    throw DecodeFailure{"save data: " + path + ": " + message};
}

// The game's library under any version: the display name's first part is the library name.
bool IsGameLibrary(std::string_view libraryName) {
    const std::size_t comma = libraryName.find(',');
    return libraryName.substr(0, comma) == PersistentDataLibraryName;
}

std::shared_ptr<nrbf::ClassObject> AsClass(const nrbf::Value& value, std::string_view className,
                                           const std::string& path) {
    const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value);
    if (object == nullptr || !*object) Fail(path, "expected a " + std::string(className) + " object");
    if ((*object)->className != className || !IsGameLibrary((*object)->libraryName)) {
        Fail(path, "expected a " + std::string(className) + " object, found a " + (*object)->className);
    }
    return *object;
}

bool IsNullValue(const nrbf::Value& value) {
    if (std::holds_alternative<std::monostate>(value)) return true;
    if (const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value)) return !*object;
    if (const auto* array = std::get_if<std::shared_ptr<nrbf::ArrayObject>>(&value)) return !*array;
    return false;
}

const nrbf::Value& MemberValue(const nrbf::ClassObject& object, std::string_view name, const std::string& path) {
    const nrbf::Member* member = object.Find(name);
    if (member == nullptr) Fail(path, "missing member \"" + std::string(name) + "\"");
    return member->value;
}

bool AsBool(const nrbf::Value& value, const std::string& path) {
    const bool* flag = std::get_if<bool>(&value);
    if (flag == nullptr) Fail(path, "expected a Boolean");
    return *flag;
}

// Any integer value that fits an Int32, whatever width the stream gave it.
std::int32_t AsInt32(const nrbf::Value& value, const std::string& path) {
    bool integer = false;
    bool fits = false;
    std::int32_t result = 0;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char32_t>) {
                integer = true;
                fits = std::in_range<std::int32_t>(v);
                if (fits) result = static_cast<std::int32_t>(v);
            }
        },
        value);
    if (!integer) Fail(path, "expected an integer");
    if (!fits) Fail(path, "integer does not fit an Int32");
    return result;
}

float AsFloat(const nrbf::Value& value, const std::string& path) {
    if (const float* f = std::get_if<float>(&value)) return *f;
    if (const double* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d) && std::fabs(*d) > static_cast<double>(FLT_MAX)) Fail(path, "Double out of Single range");
        return static_cast<float>(*d);
    }
    Fail(path, "expected a Single");
}

// An enumeration value: the boxed enumeration object with its "value__", or a plain integer.
AnimalType AsAnimalType(const nrbf::Value& value, const std::string& path) {
    if (std::holds_alternative<std::shared_ptr<nrbf::ClassObject>>(value)) {
        const auto kind = AsClass(value, AnimalTypeClass, path);
        return static_cast<AnimalType>(AsInt32(MemberValue(*kind, "value__", path), path + ".value__"));
    }
    return static_cast<AnimalType>(AsInt32(value, path));
}

// The entries of a List`1 of cards: the first "_size" items of its "_items" array.
std::vector<nrbf::Value> ListEntries(const nrbf::Value& value, const std::string& path) {
    const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value);
    if (object == nullptr || !*object) Fail(path, "expected a list of cards");
    const std::string& className = (*object)->className;
    if (className.rfind(ListClassPrefix, 0) != 0 || className.size() < 2 ||
        className.compare(className.size() - 2, 2, "]]") != 0) {
        Fail(path, "expected a list of cards, found a " + className);
    }
    const nrbf::Value& itemsValue = MemberValue(**object, "_items", path);
    const auto* items = std::get_if<std::shared_ptr<nrbf::ArrayObject>>(&itemsValue);
    if (items == nullptr || !*items || (*items)->lengths.size() != 1) {
        Fail(path + "._items", "expected a one-dimensional array");
    }
    const std::int32_t size = AsInt32(MemberValue(**object, "_size", path), path + "._size");
    if (size < 0 || static_cast<std::size_t>(size) > (*items)->items.size()) {
        Fail(path + "._size", "size " + std::to_string(size) + " does not fit the item array of " +
                                  std::to_string((*items)->items.size()));
    }
    return {(*items)->items.begin(), (*items)->items.begin() + size};
}

std::shared_ptr<AnimalCardData> DecodeCard(const nrbf::ClassObject& object, const std::string& path) {
    auto card = std::make_shared<AnimalCardData>();
    card->animalType = AsAnimalType(MemberValue(object, "animalType", path), path + ".animalType");
    card->level = AsInt32(MemberValue(object, "level", path), path + ".level");
    card->unlocked = AsBool(MemberValue(object, "unlocked", path), path + ".unlocked");
    card->cardsAmount = AsInt32(MemberValue(object, "cardsAmount", path), path + ".cardsAmount");
    return card;
}

std::optional<Vector3Serializable> DecodePosition(const nrbf::Value& value, const std::string& path) {
    if (IsNullValue(value)) return std::nullopt;
    const auto object = AsClass(value, VectorClass, path);
    return Vector3Serializable(AsFloat(MemberValue(*object, "x", path), path + ".x"),
                               AsFloat(MemberValue(*object, "y", path), path + ".y"),
                               AsFloat(MemberValue(*object, "z", path), path + ".z"));
}

std::optional<QuaternionSerializable> DecodeRotation(const nrbf::Value& value, const std::string& path) {
    if (IsNullValue(value)) return std::nullopt;
    const auto object = AsClass(value, QuaternionClass, path);
    return QuaternionSerializable(AsFloat(MemberValue(*object, "x", path), path + ".x"),
                                  AsFloat(MemberValue(*object, "y", path), path + ".y"),
                                  AsFloat(MemberValue(*object, "z", path), path + ".z"),
                                  AsFloat(MemberValue(*object, "w", path), path + ".w"));
}

PersistentData Decode(const nrbf::Value& rootValue) {
    const auto* rootObject = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&rootValue);
    if (rootObject == nullptr || (*rootObject)->className != RootClass || !IsGameLibrary((*rootObject)->libraryName)) {
        Fail("root", "the root object is not a " + std::string(RootClass) + " of the " +
                         std::string(PersistentDataLibraryName) + " library");
    }
    const nrbf::ClassObject& root = **rootObject;
    PersistentData data;
    data.soundOn = AsBool(MemberValue(root, "soundOn", "root"), "soundOn");
    data.hapticsOn = AsBool(MemberValue(root, "hapticsOn", "root"), "hapticsOn");

    // Card objects of the stream to their records: the same object always gives the same record.
    std::unordered_map<const nrbf::ClassObject*, std::shared_ptr<AnimalCardData>> cards;
    const std::vector<nrbf::Value> collection =
        ListEntries(MemberValue(root, "animalCardDatasList", "root"), "animalCardDatasList");
    for (std::size_t i = 0; i < collection.size(); ++i) {
        if (IsNullValue(collection[i])) continue; // a null entry carries no card
        const std::string path = "animalCardDatasList[" + std::to_string(i) + "]";
        const auto object = AsClass(collection[i], CardClass, path);
        auto& card = cards[object.get()];
        if (!card) card = DecodeCard(*object, path);
        data.animalCardDatasList.push_back(card);
    }

    // The pack holds records of the collection only: any other entry (null, another object, a card
    // object that is not in the collection) is dropped, since the game can only use collection records.
    const std::vector<nrbf::Value> pack =
        ListEntries(MemberValue(root, "currentPackAnimalCardDatasList", "root"), "currentPackAnimalCardDatasList");
    for (const nrbf::Value& entry : pack) {
        const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&entry);
        if (object == nullptr || !*object) continue;
        const auto found = cards.find(object->get());
        if (found != cards.end()) data.currentPackAnimalCardDatasList.push_back(found->second);
    }

    data.lastPredatorLeaderPosition =
        DecodePosition(MemberValue(root, "lastPredatorLeaderPosition", "root"), "lastPredatorLeaderPosition");
    data.lastPredatorLeaderRotation =
        DecodeRotation(MemberValue(root, "lastPredatorLeaderRotation", "root"), "lastPredatorLeaderRotation");
    data.alreadySavedOneLastPredatorLeaderPosition =
        AsBool(MemberValue(root, "alreadySavedOneLastPredatorLeaderPosition", "root"),
               "alreadySavedOneLastPredatorLeaderPosition");
    return data;
}

} // namespace

DecodeResult DecodePersistentDataThroughGraph(std::string_view bytes) {
    const nrbf::ReadResult read = nrbf::Read(bytes);
    if (!read.ok()) return DecodeResult{std::nullopt, "save data: " + read.error};
    try {
        return DecodeResult{Decode(read.root), {}};
    } catch (const DecodeFailure& failure) {
        return DecodeResult{std::nullopt, failure.message};
    }
}
