/*
 * Checks that the save record and its byte stream convert into each other without loss, and that
 * damaged streams are refused with a telling error. Records are encoded, decoded and compared bit
 * by bit, with pack entries compared by their place in the collection. A second, generic path
 * backs this up: a test-side builder turns a record into an object graph whose written bytes must
 * equal the direct encoder's, and each stream is also read through the graph. Broken input comes
 * from fixtures, edited either as raw bytes or as a graph that is written back.
 */
#include "framework/PersistentDataRecords.h"

#include "engine/services/NrbfStreamBuilder.h"
#include "engine/services/ObjectGraph.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace nrbf = engine::nrbf;
using B = NrbfStreamBuilder;

namespace {

// The three names are initialised in the order they stand in. The list class name contains the
// library name, so Library has to come first.
const std::string Library(PersistentDataLibraryDisplayName);
const std::string CardClass = "PersistentDataManager+AnimalCardData";
const std::string ListClass =
    "System.Collections.Generic.List`1[[PersistentDataManager+AnimalCardData, " + Library + "]]";

// Opens in binary mode, so that no byte is translated on the way in. A file that cannot be opened
// records a failure and gives an empty string; ASSERT is not possible here because the function
// returns a value.
std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(PACKHUNT_FIXTURES_DIR) + "/save-files/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A failed decode is recorded and replaced by an empty record, so the caller can go on without
// touching an empty optional. The error text must also be empty on success.
PersistentData DecodeOk(std::string_view bytes) {
    DecodeResult result = DecodePersistentData(bytes);
    EXPECT_TRUE(result.data.has_value()) << result.error;
    EXPECT_TRUE(result.error.empty());
    return result.data.value_or(PersistentData{});
}

std::shared_ptr<AnimalCardData> Card(AnimalType type, int level, bool unlocked, int cards) {
    return std::make_shared<AnimalCardData>(AnimalCardData{type, level, unlocked, cards});
}

// Where each pack entry sits in the collection, by identity (-1 when it is not there).
std::vector<int> PackIndices(const PersistentData& data) {
    std::vector<int> indices;
    for (const auto& entry : data.currentPackAnimalCardDatasList) {
        int found = -1;
        for (std::size_t i = 0; i < data.animalCardDatasList.size(); ++i) {
            // There is no break, so a card that stands several times in the collection gives its
            // last place. For the collection {wolf, wolf, pup, wolf} a wolf in the pack yields 3.
            // Both sides of a comparison go through this function, so the choice cancels out.
            if (data.animalCardDatasList[i] == entry) found = static_cast<int>(i);
        }
        indices.push_back(found);
    }
    return indices;
}

// Compares the bit patterns, because == would call 0.0 and -0.0 equal and a NaN different from
// itself.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Compares two separately built records, whose pointers differ by nature. Neither collection may
// hold null entries, since the cards are dereferenced. A failed ASSERT leaves only this helper,
// not the test that called it.
void ExpectSameData(const PersistentData& actual, const PersistentData& expected) {
    EXPECT_EQ(actual.soundOn, expected.soundOn);
    EXPECT_EQ(actual.hapticsOn, expected.hapticsOn);
    ASSERT_EQ(actual.animalCardDatasList.size(), expected.animalCardDatasList.size());
    for (std::size_t i = 0; i < actual.animalCardDatasList.size(); ++i) {
        EXPECT_EQ(*actual.animalCardDatasList[i], *expected.animalCardDatasList[i]) << "card " << i;
    }
    // Pointers cannot be compared across two records, so the pack is compared through the places
    // its entries have in their own collection.
    EXPECT_EQ(PackIndices(actual), PackIndices(expected));
    // Both sides must agree on whether a position exists before either one is dereferenced.
    ASSERT_EQ(actual.lastPredatorLeaderPosition.has_value(), expected.lastPredatorLeaderPosition.has_value());
    if (actual.lastPredatorLeaderPosition) {
        const auto& a = *actual.lastPredatorLeaderPosition;
        const auto& e = *expected.lastPredatorLeaderPosition;
        EXPECT_TRUE(SameBits(a.x, e.x) && SameBits(a.y, e.y) && SameBits(a.z, e.z));
    }
    ASSERT_EQ(actual.lastPredatorLeaderRotation.has_value(), expected.lastPredatorLeaderRotation.has_value());
    if (actual.lastPredatorLeaderRotation) {
        const auto& a = *actual.lastPredatorLeaderRotation;
        const auto& e = *expected.lastPredatorLeaderRotation;
        EXPECT_TRUE(SameBits(a.x, e.x) && SameBits(a.y, e.y) && SameBits(a.z, e.z) && SameBits(a.w, e.w));
    }
    EXPECT_EQ(actual.alreadySavedOneLastPredatorLeaderPosition, expected.alreadySavedOneLastPredatorLeaderPosition);
}

// Gives null when the value holds something else, such as a null, a number or an array. Callers
// that dereference the result directly rely on the fixture's known shape.
std::shared_ptr<nrbf::ClassObject> AsClass(const nrbf::Value& value) {
    const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value);
    return object ? *object : nullptr;
}

// Reads a fixture into the generic model, lets `change` edit it, and writes it back.
std::string ChangedFixture(const std::string& name, const std::function<void(nrbf::ClassObject& root)>& change) {
    const nrbf::ReadResult read = nrbf::Read(ReadFixture(name));
    EXPECT_TRUE(read.ok()) << read.error;
    // The pointer shares the object inside read.root, so whatever the change does to it is what
    // gets written below.
    const auto root = AsClass(read.root);
    if (!root) return {};
    change(*root);
    // The generic writer lays the stream out anew, so lengths and counts fit the edited graph. The
    // result is a well-formed stream with wrong content, in contrast to Replaced, which can break
    // the stream itself.
    const nrbf::WriteResult written = nrbf::Write(read.root);
    EXPECT_TRUE(written.ok()) << written.error;
    return written.bytes;
}

// Throws when the member holds no class object, since a reference cannot stand for nothing. The
// member itself must exist. The returned reference stays valid because the owner keeps the object
// alive.
nrbf::ClassObject& Object(const nrbf::ClassObject& owner, const char* member) {
    const auto object = AsClass(owner.Find(member)->value);
    if (!object) throw std::runtime_error(std::string("no object in member ") + member);
    return *object;
}

nrbf::ClassObject& FirstCard(const nrbf::ClassObject& root) {
    // std::get throws if the items are not an array. The first slot has to hold a card, which is
    // true of the fixture this is used on.
    const auto& items = std::get<std::shared_ptr<nrbf::ArrayObject>>(Object(root, "animalCardDatasList").Find("_items")->value);
    return *AsClass(items->items[0]);
}

// Changes the first match only, so a pattern has to be long enough to hit the intended place. A
// pattern that is not found records a failure, because the unchanged bytes would otherwise decode
// and blur the case. The new text may have another length, as nothing in the stream depends on
// absolute offsets.
std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "pattern not in the fixture";
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

// Gives the four bytes of the number in stream order, lowest first: 3 becomes 03 00 00 00. Used to
// build search patterns for Replaced.
std::string Int32Bytes(std::int32_t value) { return B().Int32(value).bytes; }

// The save record as a generic object graph, built the way the object-graph writer expects it: the reference
// for the bytes EncodePersistentData writes directly.
nrbf::Member PrimitiveMember(std::string name, nrbf::PrimitiveType type, nrbf::Value value) {
    return nrbf::Member{std::move(name), nrbf::TypeInfo::Primitive(type), std::move(value)};
}

// The slots of a list filled by single appends: none when empty, then 4, doubled whenever it is
// full. So 4 gives 4, 5 gives 8 and 18 gives 32.
std::size_t Capacity(std::size_t count) {
    std::size_t capacity = count == 0 ? 0 : 4;
    while (capacity < count) capacity *= 2;
    return capacity;
}

// Builds the reference graph for one record. Cards and the empty item array are remembered across
// both lists, so what the two lists share in the record is also one object in the graph. The
// returned graph owns its objects and may outlive the builder.
class GraphOfRecord {
public:
    nrbf::Value Root(const PersistentData& data) {
        auto root = std::make_shared<nrbf::ClassObject>();
        root->className = "PersistentDataManager+PersistentData";
        root->libraryName = Library;
        // The order of the members is the order in the stream, so it must not change. A braced
        // list is evaluated from left to right, so the collection's cards are built before the
        // pack looks them up.
        root->members = {
            PrimitiveMember("soundOn", nrbf::PrimitiveType::Boolean, data.soundOn),
            PrimitiveMember("hapticsOn", nrbf::PrimitiveType::Boolean, data.hapticsOn),
            nrbf::Member{"animalCardDatasList", nrbf::TypeInfo::SystemClass(ListClass), List(data.animalCardDatasList)},
            nrbf::Member{"currentPackAnimalCardDatasList", nrbf::TypeInfo::SystemClass(ListClass),
                         List(data.currentPackAnimalCardDatasList)},
            nrbf::Member{"lastPredatorLeaderPosition", nrbf::TypeInfo::Class(std::string("Vector3Serializable"), Library),
                         Position(data.lastPredatorLeaderPosition)},
            nrbf::Member{"lastPredatorLeaderRotation", nrbf::TypeInfo::Class(std::string("QuaternionSerializable"), Library),
                         Rotation(data.lastPredatorLeaderRotation)},
            PrimitiveMember("alreadySavedOneLastPredatorLeaderPosition", nrbf::PrimitiveType::Boolean,
                            data.alreadySavedOneLastPredatorLeaderPosition),
        };
        return root;
    }

private:
    nrbf::Value List(const std::vector<std::shared_ptr<AnimalCardData>>& entries) {
        // Keeps the doubled capacity within an Int32. The largest count let through is 1073741823,
        // whose capacity of 1073741824 still fits; one more doubling would not.
        if (entries.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
            throw std::length_error("save data: card list too long");
        }
        std::shared_ptr<nrbf::ArrayObject> items;
        if (entries.empty()) {
            // The first empty list creates the zero-length array and a second one reuses it. Two
            // separate arrays would be two objects in the stream and would change the bytes.
            if (!emptyItems_) emptyItems_ = ItemArray(0);
            items = emptyItems_;
        } else {
            items = ItemArray(Capacity(entries.size()));
            // Null entries and the spare slots behind the last card keep the default value from
            // the resize. They are written as nulls, but a null entry still counts towards the
            // size.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i]) items->items[i] = Card(entries[i]);
            }
        }
        // The cast loses nothing, because the length was checked at the top.
        const auto count = static_cast<std::int32_t>(entries.size());
        auto list = std::make_shared<nrbf::ClassObject>();
        list->className = ListClass;
        list->members = {
            nrbf::Member{"_items", nrbf::TypeInfo::Class(CardClass + "[]", Library), items},
            PrimitiveMember("_size", nrbf::PrimitiveType::Int32, count),
            PrimitiveMember("_version", nrbf::PrimitiveType::Int32, count), // one modification per append
        };
        return list;
    }

    // Makes an array with all slots empty. The stated length and the number of items are set from
    // the same value, because the writer needs them to agree.
    static std::shared_ptr<nrbf::ArrayObject> ItemArray(std::size_t capacity) {
        auto array = std::make_shared<nrbf::ArrayObject>();
        array->itemType = nrbf::TypeInfo::Class(CardClass, Library);
        array->lengths = {static_cast<std::int32_t>(capacity)};
        array->items.resize(capacity);
        return array;
    }

    // One class object per card record, so a card in both lists is written once.
    std::shared_ptr<nrbf::ClassObject> Card(const std::shared_ptr<AnimalCardData>& card) {
        // The key is the address and not the content, so two equal cards remain two objects. On
        // first sight the map creates an empty pointer, and the reference to it is filled further
        // down, so the next call for the same card returns the finished object.
        auto& object = cards_[card.get()];
        if (object) return object;
        auto kind = std::make_shared<nrbf::ClassObject>();
        kind->className = "AnimalSettings+Type";
        kind->libraryName = Library;
        kind->isValueType = true;
        // An enumeration appears in the stream as an object of its own with a single field named
        // value__, which holds the number.
        kind->members = {PrimitiveMember("value__", nrbf::PrimitiveType::Int32,
                                         static_cast<std::int32_t>(card->animalType))};
        object = std::make_shared<nrbf::ClassObject>();
        object->className = CardClass;
        object->libraryName = Library;
        object->members = {
            nrbf::Member{"animalType", nrbf::TypeInfo::Class(std::string("AnimalSettings+Type"), Library), kind},
            PrimitiveMember("level", nrbf::PrimitiveType::Int32, static_cast<std::int32_t>(card->level)),
            PrimitiveMember("unlocked", nrbf::PrimitiveType::Boolean, card->unlocked),
            PrimitiveMember("cardsAmount", nrbf::PrimitiveType::Int32, static_cast<std::int32_t>(card->cardsAmount)),
        };
        return object;
    }

    static nrbf::Value Position(const std::optional<Vector3Serializable>& position) {
        // A missing pose part is written as a null member, not left out; the root keeps its seven
        // members.
        if (!position) return std::monostate{};
        auto object = std::make_shared<nrbf::ClassObject>();
        object->className = "Vector3Serializable";
        object->libraryName = Library;
        object->members = {
            PrimitiveMember("x", nrbf::PrimitiveType::Single, position->x),
            PrimitiveMember("y", nrbf::PrimitiveType::Single, position->y),
            PrimitiveMember("z", nrbf::PrimitiveType::Single, position->z),
        };
        return object;
    }

    static nrbf::Value Rotation(const std::optional<QuaternionSerializable>& rotation) {
        if (!rotation) return std::monostate{};
        auto object = std::make_shared<nrbf::ClassObject>();
        object->className = "QuaternionSerializable";
        object->libraryName = Library;
        // The order is x, y, z, w, the same as in the constructor of QuaternionSerializable.
        // glm::quat's constructor takes w first.
        object->members = {
            PrimitiveMember("x", nrbf::PrimitiveType::Single, rotation->x),
            PrimitiveMember("y", nrbf::PrimitiveType::Single, rotation->y),
            PrimitiveMember("z", nrbf::PrimitiveType::Single, rotation->z),
            PrimitiveMember("w", nrbf::PrimitiveType::Single, rotation->w),
        };
        return object;
    }

    // The keys are bare addresses that do not keep the cards alive. A builder must therefore be
    // used while its record lives, and a new record needs a new builder, since a freed address can
    // be given to another card.
    std::unordered_map<const AnimalCardData*, std::shared_ptr<nrbf::ClassObject>> cards_;
    std::shared_ptr<nrbf::ArrayObject> emptyItems_;
};


std::string GraphBytes(const PersistentData& data) {
    // A fresh builder on each call, so no card or empty array from an earlier record can be
    // reused.
    const nrbf::WriteResult written = nrbf::Write(GraphOfRecord().Root(data));
    EXPECT_TRUE(written.ok()) << written.error;
    return written.bytes;
}

// Both readings give the same record (the pack by identity) or the same error.
void ExpectSameReadings(std::string_view bytes, const std::string& what) {
    const DecodeResult direct = DecodePersistentData(bytes);
    const DecodeResult graph = DecodePersistentDataThroughGraph(bytes);
    // Stops before the comparison when only one reading succeeds, as both records are dereferenced
    // below.
    ASSERT_EQ(direct.data.has_value(), graph.data.has_value()) << what;
    // The error texts have to match word for word, so the direct reading may not report a problem
    // in its own way.
    EXPECT_EQ(direct.error, graph.error) << what;
    if (direct.data) {
        // Adds the case to each failure message from the comparison, which by itself does not know
        // which bytes were read.
        SCOPED_TRACE(what);
        ExpectSameData(*direct.data, *graph.data);
    }
}

} // namespace

// --- fixtures ------------------------------------------------------------------------------------------

TEST(PersistentDataFixtures, DecodeToTheirExpectedContent) {
    for (const std::string name : {"defaults", "pack3"}) {
        SCOPED_TRACE(name);
        // The loop variable is a std::string so that the endings can be added with a plain +.
        const PersistentData data = DecodeOk(ReadFixture(name + ".data"));
        std::ifstream jsonFile(std::string(PACKHUNT_FIXTURES_DIR) + "/save-files/" + name + ".expected.json");
        ASSERT_TRUE(jsonFile);
        const nlohmann::json expected = nlohmann::json::parse(jsonFile);

        EXPECT_EQ(data.soundOn, expected["soundOn"].get<bool>());
        EXPECT_EQ(data.hapticsOn, expected["hapticsOn"].get<bool>());
        const auto& cards = expected["animalCardDatasList"];
        // Checked before the loop, because it indexes both lists up to the size of the expected
        // one.
        ASSERT_EQ(data.animalCardDatasList.size(), cards.size());
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const AnimalCardData& card = *data.animalCardDatasList[i];
            EXPECT_EQ(static_cast<int>(card.animalType), cards[i]["animalType"].get<int>()) << i;
            EXPECT_EQ(card.level, cards[i]["level"].get<int>()) << i;
            EXPECT_EQ(card.unlocked, cards[i]["unlocked"].get<bool>()) << i;
            EXPECT_EQ(card.cardsAmount, cards[i]["cardsAmount"].get<int>()) << i;
        }
        // JSON cannot say that two entries are the same object, so the expected file lists the
        // pack as places in the collection.
        EXPECT_EQ(PackIndices(data), expected["currentPackAnimalCardDatasList_indices"].get<std::vector<int>>());

        const auto& position = expected["lastPredatorLeaderPosition"];
        // A null in the JSON stands for a position that was not saved. The rotation is handled the
        // same way below.
        ASSERT_EQ(data.lastPredatorLeaderPosition.has_value(), !position.is_null());
        if (!position.is_null()) {
            const Vector3Serializable& p = *data.lastPredatorLeaderPosition;
            // Exact comparison is intended: the stream holds the float's own bits, so nothing
            // should be rounded.
            EXPECT_EQ(p.x, position[0].get<float>());
            EXPECT_EQ(p.y, position[1].get<float>());
            EXPECT_EQ(p.z, position[2].get<float>());
        }
        const auto& rotation = expected["lastPredatorLeaderRotation"];
        ASSERT_EQ(data.lastPredatorLeaderRotation.has_value(), !rotation.is_null());
        if (!rotation.is_null()) {
            const QuaternionSerializable& q = *data.lastPredatorLeaderRotation;
            EXPECT_EQ(q.x, rotation[0].get<float>());
            EXPECT_EQ(q.y, rotation[1].get<float>());
            EXPECT_EQ(q.z, rotation[2].get<float>());
            EXPECT_EQ(q.w, rotation[3].get<float>());
        }
        EXPECT_EQ(data.alreadySavedOneLastPredatorLeaderPosition,
                  expected["alreadySavedOneLastPredatorLeaderPosition"].get<bool>());
    }
}

TEST(PersistentDataFixtures, ReencodeToTheSameBytes) {
    for (const char* name : {"defaults.data", "pack3.data"}) {
        const std::string bytes = ReadFixture(name);
        // Decoding keeps enough to rebuild the whole stream, including the order of objects and
        // the sharing between the lists. A decoder that copied pack entries would fail here.
        EXPECT_EQ(EncodePersistentData(DecodeOk(bytes)), bytes) << name;
    }
}

TEST(PersistentDataFixtures, PackEntriesAreTheCollectionsOwnRecords) {
    const PersistentData data = DecodeOk(ReadFixture("pack3.data"));
    ASSERT_EQ(data.currentPackAnimalCardDatasList.size(), 3u);
    EXPECT_EQ(data.currentPackAnimalCardDatasList[0]->animalType, AnimalType::BlackWolf);
    // A change made through the collection is seen through the pack.
    data.animalCardDatasList[2]->level = 99;
    EXPECT_EQ(data.currentPackAnimalCardDatasList[0]->level, 99);
}

// --- encoding ------------------------------------------------------------------------------------------

TEST(PersistentDataEncoding, RoundTripsEdgeValues) {
    // The extremes of int, once in each direction for level and amount, show that both fields keep
    // their full range and sign.
    const auto wolf = Card(AnimalType::AlphaWolf, std::numeric_limits<int>::max(), true, std::numeric_limits<int>::min());
    const auto puppy = Card(AnimalType::PuppyWolf, std::numeric_limits<int>::min(), false, std::numeric_limits<int>::max());
    const auto black = Card(AnimalType::BlackWolf, 0, true, 0);
    const auto rhino = Card(AnimalType::Rhino, 4, true, 2147483221);
    // A number outside the known kinds passes through encoding and decoding unchanged. Sorting out
    // unknown kinds is not the decoder's job.
    const auto unknownKind = Card(static_cast<AnimalType>(1000), 1, false, 1);

    struct Case {
        const char* name;
        PersistentData data;
    };
    std::vector<Case> cases;
    cases.push_back({"empty record", PersistentData{}});
    {
        PersistentData d;
        d.soundOn = true;
        d.animalCardDatasList = {wolf, puppy, black, rhino};
        d.currentPackAnimalCardDatasList = {rhino, black, puppy, wolf}; // a full pack of 4: no spare slots
        cases.push_back({"pack of 4, no pose", d});
    }
    {
        PersistentData d;
        d.hapticsOn = true;
        // Five cards need eight slots, so this case also covers a run of three empty ones at the
        // end of the items.
        d.animalCardDatasList = {wolf, puppy, black, rhino, unknownKind};
        d.currentPackAnimalCardDatasList = {unknownKind};
        // Negative zero, the largest float and the smallest denormal would expose a detour through
        // text or a flush to zero. They are told apart only because the comparison looks at the
        // bits.
        d.lastPredatorLeaderPosition = Vector3Serializable(-0.0f, FLT_MAX, std::numeric_limits<float>::denorm_min());
        d.lastPredatorLeaderRotation = QuaternionSerializable(0.0f, 1.0f, -FLT_MIN, std::numeric_limits<float>::infinity());
        d.alreadySavedOneLastPredatorLeaderPosition = true;
        cases.push_back({"five cards, special floats, an unknown kind", d});
    }
    {
        PersistentData d;
        d.animalCardDatasList = {rhino};
        d.lastPredatorLeaderPosition = Vector3Serializable(1, 2, 3); // a position without a rotation
        cases.push_back({"empty pack", d});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = EncodePersistentData(c.data);
        // The record goes through bytes and back and must be the same. Encoding the result again
        // must then give the same bytes, which also catches differences that the comparison of
        // fields cannot see.
        const PersistentData decoded = DecodeOk(bytes);
        ExpectSameData(decoded, c.data);
        EXPECT_EQ(EncodePersistentData(decoded), bytes);
    }
}

TEST(PersistentDataEncoding, ListsLookLikeListsFilledOneAppendAtATime) {
    struct Case {
        std::size_t count;
        std::int32_t capacity;
    };
    // The counts sit on both sides of each growth step: 4 still fits into 4 slots, 5 needs 8, 8 is
    // full again and 9 needs 16.
    const Case cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {18, 32}, {33, 64}};
    for (const Case& c : cases) {
        PersistentData data;
        // Each entry is a new card. One card repeated would be written once and referred to
        // afterwards, which is a different layout.
        for (std::size_t i = 0; i < c.count; ++i) data.animalCardDatasList.push_back(Card(AnimalType::Deer, 0, false, 0));
        const nrbf::ReadResult read = nrbf::Read(EncodePersistentData(data));
        ASSERT_TRUE(read.ok()) << read.error;
        const auto list = AsClass(AsClass(read.root)->Find("animalCardDatasList")->value);
        // Reads through the generic model and not through DecodePersistentData, because the
        // capacity and the version are not part of the decoded record.
        const auto items = std::get<std::shared_ptr<nrbf::ArrayObject>>(list->Find("_items")->value);
        EXPECT_EQ(items->lengths, std::vector<std::int32_t>{c.capacity}) << c.count;
        EXPECT_EQ(std::get<std::int32_t>(list->Find("_size")->value), static_cast<std::int32_t>(c.count));
        EXPECT_EQ(std::get<std::int32_t>(list->Find("_version")->value), static_cast<std::int32_t>(c.count));
    }

    // Two empty lists share one zero-length item array.
    const nrbf::ReadResult empty = nrbf::Read(EncodePersistentData(PersistentData{}));
    ASSERT_TRUE(empty.ok()) << empty.error;
    const auto root = AsClass(empty.root);
    const auto itemsOf = [&](const char* member) {
        return std::get<std::shared_ptr<nrbf::ArrayObject>>(AsClass(root->Find(member)->value)->Find("_items")->value);
    };
    // Compares the pointers, so two equal arrays of length zero would fail.
    EXPECT_EQ(itemsOf("animalCardDatasList"), itemsOf("currentPackAnimalCardDatasList"));
    EXPECT_EQ(itemsOf("animalCardDatasList")->lengths, std::vector<std::int32_t>{0});
}

TEST(PersistentDataEncoding, PackEntriesOutsideTheCollectionAreDroppedOnDecode) {
    PersistentData data;
    const auto member = Card(AnimalType::Lion, 1, true, 0);
    data.animalCardDatasList = {member};
    // Three entries: a card equal to the member but a separate object, the member itself, and a
    // null. Only the second one survives, because membership goes by identity and not by content.
    data.currentPackAnimalCardDatasList = {Card(AnimalType::Lion, 1, true, 0), member, nullptr};
    const PersistentData decoded = DecodeOk(EncodePersistentData(data));
    ASSERT_EQ(decoded.currentPackAnimalCardDatasList.size(), 1u);
    EXPECT_EQ(decoded.currentPackAnimalCardDatasList[0], decoded.animalCardDatasList[0]);
}

TEST(PersistentDataEncoding, WritesTheBytesOfTheObjectGraphWriter) {
    const auto wolf = Card(AnimalType::AlphaWolf, 3, true, 7);
    const auto pup = Card(AnimalType::PuppyWolf, 0, false, 0);
    const auto deer = Card(AnimalType::Deer, -1, true, std::numeric_limits<int>::max());
    struct Case {
        const char* name;
        PersistentData data;
    };
    std::vector<Case> cases;
    cases.push_back({"empty record", PersistentData{}});
    // Takes both lists by value and moves them into the record. The cards are shared pointers, so
    // one used in both lists stays the same object.
    auto with = [](std::vector<std::shared_ptr<AnimalCardData>> cards, std::vector<std::shared_ptr<AnimalCardData>> pack) {
        PersistentData d;
        d.animalCardDatasList = std::move(cards);
        d.currentPackAnimalCardDatasList = std::move(pack);
        return d;
    };
    cases.push_back({"cards, empty pack", with({wolf, pup}, {})});
    cases.push_back({"empty collection, a pack", with({}, {deer, wolf})});
    // The collection ends with deer and the pack begins with it. It then goes on with pup, an
    // earlier card, so the pack refers back to objects in another order than they were written.
    cases.push_back({"the pack ends where the collection ends", with({wolf, pup, deer}, {deer, pup})});
    // Repeats next to each other and with another card between them must both come out as
    // references to the one object written first.
    cases.push_back({"a card twice in a row and apart", with({wolf, wolf, pup, wolf}, {pup, pup})});
    // Covers a single null at the start, two nulls in a row between cards, and a pack whose first
    // card is not in the collection and so has to be written in full inside the pack.
    cases.push_back({"null entries and a card outside the collection", with({nullptr, wolf, nullptr, nullptr, pup},
                                                                            {Card(AnimalType::Lion, 1, true, 1), nullptr, wolf})});
    {
        PersistentData d = with({}, {});
        // Every seventh entry, starting with entry 0, is null. 300 entries need 512 slots, so the
        // items also end in 212 empty ones. Negative amounts and alternating locks keep
        // neighbouring cards different.
        for (int i = 0; i < 300; ++i) d.animalCardDatasList.push_back(i % 7 ? Card(AnimalType::Deer, i, i % 2, -i) : nullptr);
        // Entries 1, 299 and 3 are not multiples of 7, so all three pack entries are real cards,
        // taken from both ends of the list.
        d.currentPackAnimalCardDatasList = {d.animalCardDatasList[1], d.animalCardDatasList[299], d.animalCardDatasList[3]};
        // A NaN would make an ordinary comparison of floats fail even when the value is kept
        // exactly.
        d.lastPredatorLeaderPosition = Vector3Serializable(1.f, -2.f, std::numeric_limits<float>::quiet_NaN());
        cases.push_back({"300 entries with runs of nulls, a position only", d});
    }
    {
        PersistentData d = with({wolf, pup, deer, Card(AnimalType::Rhino, 4, true, 2)}, {});
        d.currentPackAnimalCardDatasList = {d.animalCardDatasList[3], wolf, pup, deer};
        d.soundOn = d.hapticsOn = d.alreadySavedOneLastPredatorLeaderPosition = true;
        d.lastPredatorLeaderRotation = QuaternionSerializable(0.f, 0.38268343f, -0.f, 0.92387953f);
        cases.push_back({"pack of four, a rotation only", d});
    }
    for (const Case& c : cases) {
        const std::string bytes = EncodePersistentData(c.data);
        // The direct encoder has to match a writer that knows nothing of this record. Equal bytes
        // fix the order of objects, their ids and the way runs of nulls are stored.
        EXPECT_EQ(bytes, GraphBytes(c.data)) << c.name;
        ExpectSameReadings(bytes, c.name);
    }
}

// The direct reading takes only what it reads exactly as the generic one would: every single-byte change of
// the fixtures and of a record with every kind of entry reads the same both ways.
TEST(PersistentDataDecoding, DirectAndGenericReadingsAgreeOnEveryByteChange) {
    PersistentData mixed;
    const auto wolf = Card(AnimalType::BlackWolf, 2, true, 3);
    // The wolf stands twice in the collection and once more in the pack, so the stream holds
    // references besides full cards. Five cards also leave three empty slots at the end.
    mixed.animalCardDatasList = {wolf, Card(AnimalType::Deer, 0, false, 1), wolf, Card(AnimalType::Gorilla, 5, true, 0),
                                 Card(AnimalType::Moose, 1, true, 9)};
    mixed.currentPackAnimalCardDatasList = {mixed.animalCardDatasList[4], wolf};
    mixed.lastPredatorLeaderPosition = Vector3Serializable(3.f, 4.f, 5.f);
    mixed.lastPredatorLeaderRotation = QuaternionSerializable(0.f, 0.f, 0.f, 1.f);
    for (const std::string& original : {ReadFixture("defaults.data"), ReadFixture("pack3.data"), EncodePersistentData(mixed)}) {
        for (std::size_t at = 0; at < original.size(); ++at) {
            const auto byte = static_cast<std::uint8_t>(original[at]);
            // Zero, one and all bits set hit flags, counts and record types, while a flipped top
            // bit and the next higher value reach neighbouring codes and signs. The cast wraps
            // 0xFF + 1 to 0. Some of these can coincide, which only repeats a case.
            for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0xFF},
                                             static_cast<std::uint8_t>(byte ^ 0x80), static_cast<std::uint8_t>(byte + 1)}) {
                // The unchanged stream is no mutation and would only repeat the same reading.
                if (value == byte) continue;
                std::string mutated = original;
                mutated[at] = static_cast<char>(value);
                // The name gives the offset and the new value, which is all that is needed to
                // repeat a failing case by hand.
                ExpectSameReadings(mutated, "byte " + std::to_string(at) + " set to " + std::to_string(value));
            }
        }
        // Bytes behind the end of the message have to be treated alike by both readings, whether
        // they accept or refuse them.
        ExpectSameReadings(original + '\x0b', "a byte after the end");
    }
}

// --- decoding other valid forms ------------------------------------------------------------------------

TEST(PersistentDataDecoding, AcceptsOtherValidFormsOfTheSameRecord) {
    // Cards come first (the lists refer back to them, the root forward to the lists); fields come as
    // plain, wider or boxed primitives; the enumeration once as an integer and once as its object; the
    // collection's items as an object array; the pose as one run of two nulls.
    const std::string bytes =
        B()
            .Header(1)
            .Library(2, Library)
            .Class(10, CardClass,
                   {B::Primitive("animalType", nrbf_code::Int32), B::Primitive("level", nrbf_code::Int64),
                    B::Object("unlocked"), B::Primitive("cardsAmount", nrbf_code::Int16)},
                   2)
            .Int32(2)
            .Int64(3)
            .Boxed(nrbf_code::Boolean)
            .Byte(1)
            .Byte(0xFC)
            .Byte(0xFF) // -4
            .ClassWithId(11, 10)
            .Int32(5)
            .Int64(0)
            .Boxed(nrbf_code::Boolean)
            .Byte(0)
            .Byte(9)
            .Byte(0)
            .Class(12, CardClass,
                   {B::Class("animalType", "AnimalSettings+Type", 2), B::Primitive("level", nrbf_code::Int32),
                    B::Primitive("unlocked", nrbf_code::Boolean), B::Primitive("cardsAmount", nrbf_code::Int32)},
                   2)
            .Class(-13, "AnimalSettings+Type", {B::Primitive("value__", nrbf_code::Int32)}, 2)
            .Int32(17)
            .Int32(1)
            .Byte(1)
            .Int32(0)
            .Class(1, "PersistentDataManager+PersistentData",
                   {B::Object("soundOn"), B::Primitive("hapticsOn", nrbf_code::Boolean),
                    B::SystemClass("animalCardDatasList", ListClass),
                    B::SystemClass("currentPackAnimalCardDatasList", ListClass),
                    B::Class("lastPredatorLeaderPosition", "Vector3Serializable", 2),
                    B::Class("lastPredatorLeaderRotation", "QuaternionSerializable", 2),
                    B::Primitive("alreadySavedOneLastPredatorLeaderPosition", nrbf_code::Boolean)},
                   2)
            .Boxed(nrbf_code::Boolean)
            .Byte(1)
            .Byte(0)
            .Ref(3)
            .Ref(4)
            .Nulls256(2)
            .Byte(0)
            .Class(3, ListClass,
                   {B::Object("_items"), B::Primitive("_size", nrbf_code::Int32),
                    B::Primitive("_version", nrbf_code::Int32)},
                   std::nullopt)
            .Ref(5)
            .Int32(3)
            .Int32(77)
            .ClassWithId(4, 3)
            .Ref(6)
            .Int32(2)
            .Int32(0)
            .ObjectArray(5, 6)
            .Ref(12)
            .Ref(10)
            .Ref(11)
            .NullsMultiple(3)
            .ClassArray(6, 4, CardClass, 2)
            .Ref(11)
            .Ref(10)
            .Nulls256(2)
            .End()
            .bytes;
    // The collection's array has six slots, cards 12, 10 and 11 and three nulls, and its size is
    // 3. The versions 77 and 0 do not fit the sizes 3 and 2, yet the record decodes, so the
    // version is not checked.
    const PersistentData data = DecodeOk(bytes);
    EXPECT_TRUE(data.soundOn);
    EXPECT_FALSE(data.hapticsOn);
    ASSERT_EQ(data.animalCardDatasList.size(), 3u);
    // Card 12 gives its kind as an enumeration object with the value 17, and its other fields as
    // plain primitives.
    EXPECT_EQ(*data.animalCardDatasList[0], (AnimalCardData{AnimalType::Rhino, 1, true, 0}));
    // Card 10 has the kind as a plain 2, the level as an Int64, the lock as a boxed Boolean and
    // the amount as an Int16. The bytes FC FF are 0xFFFC with the low byte first, which is -4 as a
    // signed 16-bit number.
    EXPECT_EQ(*data.animalCardDatasList[1], (AnimalCardData{AnimalType::BlackWolf, 3, true, -4}));
    // Card 11 reuses the class description of card 10, so its fields have the same widths: kind 5,
    // level 0, locked, amount 9.
    EXPECT_EQ(*data.animalCardDatasList[2], (AnimalCardData{AnimalType::Moose, 0, false, 9}));
    // The pack's array refers to cards 11 and 10, which are third and second in the collection.
    EXPECT_EQ(PackIndices(data), (std::vector<int>{2, 1}));
    // One record standing for two nulls fills both pose members, so the reader has to carry the
    // rest of a run over to the next member.
    EXPECT_FALSE(data.lastPredatorLeaderPosition.has_value());
    EXPECT_FALSE(data.lastPredatorLeaderRotation.has_value());
    EXPECT_FALSE(data.alreadySavedOneLastPredatorLeaderPosition);
}

TEST(PersistentDataDecoding, ListsSharingAnItemArrayKeepOnlyCollectionCardsInThePack) {
    // Both lists use one item array; the pack sees two more entries than the collection: a null, a
    // string and a card object that is not in the collection, all of which are dropped.
    B b;
    b.Header(1).Library(2, Library);
    b.Class(1, "PersistentDataManager+PersistentData",
            {B::Primitive("soundOn", nrbf_code::Boolean), B::Primitive("hapticsOn", nrbf_code::Boolean),
             B::SystemClass("animalCardDatasList", ListClass),
             B::SystemClass("currentPackAnimalCardDatasList", ListClass),
             B::Class("lastPredatorLeaderPosition", "Vector3Serializable", 2),
             B::Class("lastPredatorLeaderRotation", "QuaternionSerializable", 2),
             B::Primitive("alreadySavedOneLastPredatorLeaderPosition", nrbf_code::Boolean)},
            2);
    // The values follow the member list above: sound off, haptics on, references to the two lists,
    // two nulls for the pose, and the last switch on. The lists may be referred to before they
    // appear.
    b.Byte(0).Byte(1).Ref(3).Ref(4).Null().Null().Byte(1);
    b.Class(3, ListClass,
            {B::Class("_items", CardClass + "[]", 2), B::Primitive("_size", nrbf_code::Int32),
             B::Primitive("_version", nrbf_code::Int32)},
            std::nullopt)
        .Ref(5)
        .Int32(2)
        .Int32(2);
    // The second list takes its class description from list 3 and points to the same item array.
    // The first list ends after two of its slots, while this one takes all five.
    b.ClassWithId(4, 3).Ref(5).Int32(5).Int32(5);
    // The slots are card 10, card 11, a null, a string and card 12. Only the first two lie within
    // the collection's size.
    b.ObjectArray(5, 5).Ref(10).Ref(11).Null().StringObject(20, "stray").Ref(12);
    // Card 10 has to come first, because it carries the class description that the other two refer
    // to by its id.
    for (const auto& [id, kind] : {std::pair{10, 4}, std::pair{11, 6}, std::pair{12, 7}}) {
        if (id == 10) {
            b.Class(10, CardClass,
                    {B::Primitive("animalType", nrbf_code::Int32), B::Primitive("level", nrbf_code::Int32),
                     B::Primitive("unlocked", nrbf_code::Boolean), B::Primitive("cardsAmount", nrbf_code::Int32)},
                    2);
        } else {
            b.ClassWithId(id, 10);
        }
        // Writes kind, level 0, locked, and the card's id as its amount, in the order of the
        // members declared for card 10.
        b.Int32(kind).Int32(0).Byte(0).Int32(id);
    }
    const PersistentData data = DecodeOk(b.End().bytes);
    ASSERT_EQ(data.animalCardDatasList.size(), 2u);
    EXPECT_EQ(data.animalCardDatasList[1]->animalType, AnimalType::WhiteMoose);
    // Of the pack's five entries the null and the string are no cards. Card 12 is a valid card,
    // but lies beyond the two that the collection counts, so it is dropped as well.
    EXPECT_EQ(PackIndices(data), (std::vector<int>{0, 1}));
    EXPECT_TRUE(data.alreadySavedOneLastPredatorLeaderPosition);
}

// --- corrupt and wrong input ---------------------------------------------------------------------------

TEST(PersistentDataDecoding, RefusesCorruptOrWrongStreams) {
    const std::string defaults = ReadFixture("defaults.data");
    const std::string pack3 = ReadFixture("pack3.data");
    // The start of the first list in the stream: the record type of a system class with its
    // description, followed by object id 3.
    const std::string firstListRecord = "\x04" + Int32Bytes(3);
    // Part of the collection's item array: one dimension, 32 slots for the 18 cards, and the code
    // for items of a class. Taking in the neighbours keeps the pattern from matching another 32.
    const std::string cardArrayLength = Int32Bytes(1) + Int32Bytes(32) + "\x04";
    // The end of the root's class name directly followed by its member count of 7. The name alone
    // would also match in other places.
    const std::string rootMemberCount = std::string("PersistentData") + Int32Bytes(7);
    // The fragment is only a part of the expected message, so wording around it may change without
    // touching the case.
    struct Case {
        const char* name;
        std::string bytes;
        const char* fragment;
    };
    // Cases made with Replaced break the stream, those made with ChangedFixture break only the
    // record's rules. The byte 0x63 is record type 99. The five bytes FF FF FF FF 07 encode a
    // string length of 2147483647, seven bits per byte. "PersistentDatX" keeps the length of the
    // name it replaces, so only the class check can object. A list size of 33 is one more than the
    // 32 slots.
    const Case cases[] = {
        {"not a stream", "PersistentData", "does not start with a SerializedStreamHeader"},
        {"bad record type", Replaced(defaults, firstListRecord, "\x63" + Int32Bytes(3)), "unknown record type 99"},
        {"negative array length", Replaced(defaults, cardArrayLength, Int32Bytes(1) + Int32Bytes(-1) + "\x04"),
         "negative array length -1"},
        {"huge array length", Replaced(defaults, cardArrayLength, Int32Bytes(1) + Int32Bytes(0x7FFFFFF0) + "\x04"),
         "larger than the item limit"},
        {"huge member count", Replaced(defaults, rootMemberCount, std::string("PersistentData") + Int32Bytes(0x10000000)),
         "member count"},
        {"negative member count", Replaced(defaults, rootMemberCount, std::string("PersistentData") + Int32Bytes(-7)),
         "member count -7"},
        {"huge string length", Replaced(defaults, "\x24PersistentDataManager+PersistentData", "\xFF\xFF\xFF\xFF\x07"
                                                                                            "PersistentDataManager+PersistentData"),
         "exceeds the remaining input"},
        {"dangling reference", Replaced(defaults, "\x09" + Int32Bytes(3), "\x09" + Int32Bytes(99)),
         "object id 99, which is not in the stream"},
        {"duplicate object id", Replaced(defaults, "\x01" + Int32Bytes(4) + Int32Bytes(3), "\x01" + Int32Bytes(3) + Int32Bytes(3)),
         "duplicate object id 3"},
        {"reference cycle (an item array holding its own list)", Replaced(defaults, "\x09" + Int32Bytes(7), "\x09" + Int32Bytes(3)),
         "reference cycle"},
        {"root of the wrong class", Replaced(defaults, "+PersistentData\x07", "+PersistentDatX\x07"),
         "root object is not a PersistentDataManager+PersistentData"},
        {"root of another library",
         ChangedFixture("defaults.data", [](nrbf::ClassObject& root) { root.libraryName = "Other, Version=1.0.0.0"; }),
         "root object is not"},
        {"missing member", ChangedFixture("defaults.data", [](nrbf::ClassObject& root) { root.members.erase(root.members.begin() + 1); }),
         "missing member \"hapticsOn\""},
        {"switch of the wrong type",
         ChangedFixture("defaults.data",
                        [](nrbf::ClassObject& root) {
                            // Type and value are changed together, so the stream is still well
                            // formed and the refusal must come from the check of the field itself.
                            // The level and the amount below are changed in the same way.
                            root.members[0].type = nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int32);
                            root.members[0].value = std::int32_t{1};
                        }),
         "soundOn: expected a Boolean"},
        {"level as a string",
         ChangedFixture("defaults.data",
                        [](nrbf::ClassObject& root) {
                            nrbf::Member& level = *FirstCard(root).Find("level");
                            level.type = nrbf::TypeInfo::String();
                            level.value = std::string("3");
                        }),
         "animalCardDatasList[0].level: expected an integer"},
        {"card count beyond Int32",
         ChangedFixture("defaults.data",
                        [](nrbf::ClassObject& root) {
                            nrbf::Member& amount = *FirstCard(root).Find("cardsAmount");
                            amount.type = nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int64);
                            // 2 to the power of 40 is a valid Int64 but far beyond an Int32. Wider
                            // integers are accepted only while their value fits, as with the Int64
                            // level of 3 in the test above.
                            amount.value = std::int64_t{1} << 40;
                        }),
         "cardsAmount: integer does not fit an Int32"},
        {"collection entry of another class",
         ChangedFixture("defaults.data", [](nrbf::ClassObject& root) { FirstCard(root).className = "PersistentDataManager+Other"; }),
         "expected a PersistentDataManager+AnimalCardData object"},
        {"enumeration object of another class",
         ChangedFixture("defaults.data",
                        [](nrbf::ClassObject& root) { AsClass(FirstCard(root).Find("animalType")->value)->className = "Other+Type"; }),
         "animalType: expected a AnimalSettings+Type object"},
        {"list size beyond its items",
         ChangedFixture("defaults.data",
                        [](nrbf::ClassObject& root) { Object(root, "animalCardDatasList").Find("_size")->value = std::int32_t{33}; }),
         "_size: size 33 does not fit the item array of 32"},
        {"list without items",
         ChangedFixture("defaults.data",
                        [](nrbf::ClassObject& root) { Object(root, "animalCardDatasList").Find("_items")->value = {}; }),
         "_items: expected a one-dimensional array"},
        {"list of another class",
         ChangedFixture("defaults.data", [](nrbf::ClassObject& root) { Object(root, "animalCardDatasList").className = "System.Object"; }),
         "expected a list of cards"},
        {"position of another class",
         ChangedFixture("pack3.data", [](nrbf::ClassObject& root) { Object(root, "lastPredatorLeaderPosition").className = "Vector2"; }),
         "lastPredatorLeaderPosition: expected a Vector3Serializable object"},
        {"rotation without w",
         ChangedFixture("pack3.data", [](nrbf::ClassObject& root) { Object(root, "lastPredatorLeaderRotation").members.pop_back(); }),
         "missing member \"w\""},
    };
    for (const Case& c : cases) {
        const DecodeResult result = DecodePersistentData(c.bytes);
        EXPECT_FALSE(result.data.has_value()) << c.name;
        // Looks for the reason and not just for a failure, because a case could otherwise pass by
        // being refused for something else.
        EXPECT_NE(result.error.find(c.fragment), std::string::npos) << c.name << ": " << result.error;
    }
    // The untouched fixture still decodes, so the refusals of its changed forms come from the
    // changes.
    ASSERT_TRUE(DecodePersistentData(pack3).data.has_value());
}

TEST(PersistentDataDecoding, EveryTruncationOfAFixtureIsRefused) {
    for (const char* name : {"defaults.data", "pack3.data"}) {
        const std::string bytes = ReadFixture(name);
        // Runs from the empty input to the stream without its last byte. Even that last cut must
        // be refused, although the whole record has been read by then and only the end mark is
        // missing.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            // Takes a view of the first bytes instead of a copy. The string stays alive through
            // the loop, so the view is valid.
            const DecodeResult result = DecodePersistentData(std::string_view(bytes).substr(0, length));
            EXPECT_FALSE(result.data.has_value()) << name << " cut at " << length;
            EXPECT_FALSE(result.error.empty()) << name << " cut at " << length;
        }
    }
}

// Not a fuzzer, but every single-byte change of a fixture (the one with every kind of record) must
// decode cleanly or fail cleanly; what does decode must encode and decode again to the same record.
TEST(PersistentDataDecoding, SingleByteMutationsNeverCrash) {
    const std::string original = ReadFixture("pack3.data");
    // Counts the mutations that still decode, for the check at the end.
    std::size_t decoded = 0;
    for (std::size_t at = 0; at < original.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(original[at]);
        // Two fixed values and two flips. The lowest bit turns a switch or changes a number by
        // one, and the highest bit changes signs and length codes.
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(byte ^ 0x01),
                                         static_cast<std::uint8_t>(byte ^ 0x80)}) {
            if (value == byte) continue;
            std::string mutated = original;
            mutated[at] = static_cast<char>(value);
            const DecodeResult result = DecodePersistentData(mutated);
            if (!result.data) {
                // A refusal has to come with a reason. The value is widened to int because a
                // std::uint8_t would be printed as a character.
                EXPECT_FALSE(result.error.empty()) << "byte " << at << " set to " << int{value};
                continue;
            }
            ++decoded;
            // Whatever the decoder lets through must be a record the encoder can handle. DecodeOk
            // records a failure if the newly written bytes cannot be read.
            ExpectSameData(DecodeOk(EncodePersistentData(*result.data)), *result.data);
        }
    }
    // Without this, a decoder that refused all input would pass the test.
    EXPECT_GT(decoded, 0u) << "changes to plain values still decode";
}

// --- plain records -------------------------------------------------------------------------------------

TEST(PersistentDataRecords, ConvertToEngineTypesAndTellSeenCards) {
    const glm::vec3 v = Vector3Serializable(1.5f, -2.0f, 3.25f).ToVector3();
    EXPECT_EQ(v, glm::vec3(1.5f, -2.0f, 3.25f));
    // Here w is the last argument, while glm::quat's constructor takes it first. The four
    // different values make a mix-up visible in the checks of the single fields.
    const glm::quat q = QuaternionSerializable(0.1f, 0.2f, 0.3f, 0.9f).ToQuaternion();
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    EXPECT_EQ(q.w, 0.9f);

    // An unlocked card with level 0 and no cards does not count as seen, so the lock plays no
    // part. A level above 0 or an amount above 0 is enough by itself, and negative numbers do not
    // count.
    EXPECT_FALSE((AnimalCardData{AnimalType::Deer, 0, true, 0}).HasBeenSeen());
    EXPECT_TRUE((AnimalCardData{AnimalType::Deer, 1, false, 0}).HasBeenSeen());
    EXPECT_TRUE((AnimalCardData{AnimalType::Deer, 0, false, 2}).HasBeenSeen());
    EXPECT_FALSE((AnimalCardData{AnimalType::Deer, -1, false, -5}).HasBeenSeen());
}
