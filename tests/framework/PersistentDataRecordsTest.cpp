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
#include <vector>

namespace nrbf = engine::nrbf;
using B = NrbfStreamBuilder;

namespace {

const std::string Library(PersistentDataLibraryDisplayName);
const std::string CardClass = "PersistentDataManager+AnimalCardData";
const std::string ListClass =
    "System.Collections.Generic.List`1[[PersistentDataManager+AnimalCardData, " + Library + "]]";

std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(PACKHUNT_FIXTURES_DIR) + "/save-files/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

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
            if (data.animalCardDatasList[i] == entry) found = static_cast<int>(i);
        }
        indices.push_back(found);
    }
    return indices;
}

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void ExpectSameData(const PersistentData& actual, const PersistentData& expected) {
    EXPECT_EQ(actual.soundOn, expected.soundOn);
    EXPECT_EQ(actual.hapticsOn, expected.hapticsOn);
    ASSERT_EQ(actual.animalCardDatasList.size(), expected.animalCardDatasList.size());
    for (std::size_t i = 0; i < actual.animalCardDatasList.size(); ++i) {
        EXPECT_EQ(*actual.animalCardDatasList[i], *expected.animalCardDatasList[i]) << "card " << i;
    }
    EXPECT_EQ(PackIndices(actual), PackIndices(expected));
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

std::shared_ptr<nrbf::ClassObject> AsClass(const nrbf::Value& value) {
    const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value);
    return object ? *object : nullptr;
}

// Reads a fixture into the generic model, lets `change` edit it, and writes it back.
std::string ChangedFixture(const std::string& name, const std::function<void(nrbf::ClassObject& root)>& change) {
    const nrbf::ReadResult read = nrbf::Read(ReadFixture(name));
    EXPECT_TRUE(read.ok()) << read.error;
    const auto root = AsClass(read.root);
    if (!root) return {};
    change(*root);
    const nrbf::WriteResult written = nrbf::Write(read.root);
    EXPECT_TRUE(written.ok()) << written.error;
    return written.bytes;
}

nrbf::ClassObject& Object(const nrbf::ClassObject& owner, const char* member) {
    const auto object = AsClass(owner.Find(member)->value);
    if (!object) throw std::runtime_error(std::string("no object in member ") + member);
    return *object;
}

nrbf::ClassObject& FirstCard(const nrbf::ClassObject& root) {
    const auto& items = std::get<std::shared_ptr<nrbf::ArrayObject>>(Object(root, "animalCardDatasList").Find("_items")->value);
    return *AsClass(items->items[0]);
}

std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "pattern not in the fixture";
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

std::string Int32Bytes(std::int32_t value) { return B().Int32(value).bytes; }

} // namespace

// --- fixtures ------------------------------------------------------------------------------------------

TEST(PersistentDataFixtures, DecodeToTheirExpectedContent) {
    for (const std::string name : {"defaults", "pack3"}) {
        SCOPED_TRACE(name);
        const PersistentData data = DecodeOk(ReadFixture(name + ".data"));
        std::ifstream jsonFile(std::string(PACKHUNT_FIXTURES_DIR) + "/save-files/" + name + ".expected.json");
        ASSERT_TRUE(jsonFile);
        const nlohmann::json expected = nlohmann::json::parse(jsonFile);

        EXPECT_EQ(data.soundOn, expected["soundOn"].get<bool>());
        EXPECT_EQ(data.hapticsOn, expected["hapticsOn"].get<bool>());
        const auto& cards = expected["animalCardDatasList"];
        ASSERT_EQ(data.animalCardDatasList.size(), cards.size());
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const AnimalCardData& card = *data.animalCardDatasList[i];
            EXPECT_EQ(static_cast<int>(card.animalType), cards[i]["animalType"].get<int>()) << i;
            EXPECT_EQ(card.level, cards[i]["level"].get<int>()) << i;
            EXPECT_EQ(card.unlocked, cards[i]["unlocked"].get<bool>()) << i;
            EXPECT_EQ(card.cardsAmount, cards[i]["cardsAmount"].get<int>()) << i;
        }
        EXPECT_EQ(PackIndices(data), expected["currentPackAnimalCardDatasList_indices"].get<std::vector<int>>());

        const auto& position = expected["lastPredatorLeaderPosition"];
        ASSERT_EQ(data.lastPredatorLeaderPosition.has_value(), !position.is_null());
        if (!position.is_null()) {
            const Vector3Serializable& p = *data.lastPredatorLeaderPosition;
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
    const auto wolf = Card(AnimalType::AlphaWolf, std::numeric_limits<int>::max(), true, std::numeric_limits<int>::min());
    const auto puppy = Card(AnimalType::PuppyWolf, std::numeric_limits<int>::min(), false, std::numeric_limits<int>::max());
    const auto black = Card(AnimalType::BlackWolf, 0, true, 0);
    const auto rhino = Card(AnimalType::Rhino, 4, true, 2147483221);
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
        d.animalCardDatasList = {wolf, puppy, black, rhino, unknownKind};
        d.currentPackAnimalCardDatasList = {unknownKind};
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
    const Case cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {18, 32}, {33, 64}};
    for (const Case& c : cases) {
        PersistentData data;
        for (std::size_t i = 0; i < c.count; ++i) data.animalCardDatasList.push_back(Card(AnimalType::Deer, 0, false, 0));
        const nrbf::ReadResult read = nrbf::Read(EncodePersistentData(data));
        ASSERT_TRUE(read.ok()) << read.error;
        const auto list = AsClass(AsClass(read.root)->Find("animalCardDatasList")->value);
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
    EXPECT_EQ(itemsOf("animalCardDatasList"), itemsOf("currentPackAnimalCardDatasList"));
    EXPECT_EQ(itemsOf("animalCardDatasList")->lengths, std::vector<std::int32_t>{0});
}

TEST(PersistentDataEncoding, PackEntriesOutsideTheCollectionAreDroppedOnDecode) {
    PersistentData data;
    const auto member = Card(AnimalType::Lion, 1, true, 0);
    data.animalCardDatasList = {member};
    data.currentPackAnimalCardDatasList = {Card(AnimalType::Lion, 1, true, 0), member, nullptr};
    const PersistentData decoded = DecodeOk(EncodePersistentData(data));
    ASSERT_EQ(decoded.currentPackAnimalCardDatasList.size(), 1u);
    EXPECT_EQ(decoded.currentPackAnimalCardDatasList[0], decoded.animalCardDatasList[0]);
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
    const PersistentData data = DecodeOk(bytes);
    EXPECT_TRUE(data.soundOn);
    EXPECT_FALSE(data.hapticsOn);
    ASSERT_EQ(data.animalCardDatasList.size(), 3u);
    EXPECT_EQ(*data.animalCardDatasList[0], (AnimalCardData{AnimalType::Rhino, 1, true, 0}));
    EXPECT_EQ(*data.animalCardDatasList[1], (AnimalCardData{AnimalType::BlackWolf, 3, true, -4}));
    EXPECT_EQ(*data.animalCardDatasList[2], (AnimalCardData{AnimalType::Moose, 0, false, 9}));
    EXPECT_EQ(PackIndices(data), (std::vector<int>{2, 1}));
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
    b.Byte(0).Byte(1).Ref(3).Ref(4).Null().Null().Byte(1);
    b.Class(3, ListClass,
            {B::Class("_items", CardClass + "[]", 2), B::Primitive("_size", nrbf_code::Int32),
             B::Primitive("_version", nrbf_code::Int32)},
            std::nullopt)
        .Ref(5)
        .Int32(2)
        .Int32(2);
    b.ClassWithId(4, 3).Ref(5).Int32(5).Int32(5);
    b.ObjectArray(5, 5).Ref(10).Ref(11).Null().StringObject(20, "stray").Ref(12);
    for (const auto& [id, kind] : {std::pair{10, 4}, std::pair{11, 6}, std::pair{12, 7}}) {
        if (id == 10) {
            b.Class(10, CardClass,
                    {B::Primitive("animalType", nrbf_code::Int32), B::Primitive("level", nrbf_code::Int32),
                     B::Primitive("unlocked", nrbf_code::Boolean), B::Primitive("cardsAmount", nrbf_code::Int32)},
                    2);
        } else {
            b.ClassWithId(id, 10);
        }
        b.Int32(kind).Int32(0).Byte(0).Int32(id);
    }
    const PersistentData data = DecodeOk(b.End().bytes);
    ASSERT_EQ(data.animalCardDatasList.size(), 2u);
    EXPECT_EQ(data.animalCardDatasList[1]->animalType, AnimalType::WhiteMoose);
    EXPECT_EQ(PackIndices(data), (std::vector<int>{0, 1}));
    EXPECT_TRUE(data.alreadySavedOneLastPredatorLeaderPosition);
}

// --- corrupt and wrong input ---------------------------------------------------------------------------

TEST(PersistentDataDecoding, RefusesCorruptOrWrongStreams) {
    const std::string defaults = ReadFixture("defaults.data");
    const std::string pack3 = ReadFixture("pack3.data");
    const std::string firstListRecord = "\x04" + Int32Bytes(3);
    const std::string cardArrayLength = Int32Bytes(1) + Int32Bytes(32) + "\x04";
    const std::string rootMemberCount = std::string("PersistentData") + Int32Bytes(7);
    struct Case {
        const char* name;
        std::string bytes;
        const char* fragment;
    };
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
        EXPECT_NE(result.error.find(c.fragment), std::string::npos) << c.name << ": " << result.error;
    }
    ASSERT_TRUE(DecodePersistentData(pack3).data.has_value());
}

TEST(PersistentDataDecoding, EveryTruncationOfAFixtureIsRefused) {
    for (const char* name : {"defaults.data", "pack3.data"}) {
        const std::string bytes = ReadFixture(name);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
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
    std::size_t decoded = 0;
    for (std::size_t at = 0; at < original.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(original[at]);
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(byte ^ 0x01),
                                         static_cast<std::uint8_t>(byte ^ 0x80)}) {
            if (value == byte) continue;
            std::string mutated = original;
            mutated[at] = static_cast<char>(value);
            const DecodeResult result = DecodePersistentData(mutated);
            if (!result.data) {
                EXPECT_FALSE(result.error.empty()) << "byte " << at << " set to " << int{value};
                continue;
            }
            ++decoded;
            ExpectSameData(DecodeOk(EncodePersistentData(*result.data)), *result.data);
        }
    }
    EXPECT_GT(decoded, 0u) << "changes to plain values still decode";
}

// --- plain records -------------------------------------------------------------------------------------

TEST(PersistentDataRecords, ConvertToEngineTypesAndTellSeenCards) {
    const glm::vec3 v = Vector3Serializable(1.5f, -2.0f, 3.25f).ToVector3();
    EXPECT_EQ(v, glm::vec3(1.5f, -2.0f, 3.25f));
    const glm::quat q = QuaternionSerializable(0.1f, 0.2f, 0.3f, 0.9f).ToQuaternion();
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    EXPECT_EQ(q.w, 0.9f);

    EXPECT_FALSE((AnimalCardData{AnimalType::Deer, 0, true, 0}).HasBeenSeen());
    EXPECT_TRUE((AnimalCardData{AnimalType::Deer, 1, false, 0}).HasBeenSeen());
    EXPECT_TRUE((AnimalCardData{AnimalType::Deer, 0, false, 2}).HasBeenSeen());
    EXPECT_FALSE((AnimalCardData{AnimalType::Deer, -1, false, -5}).HasBeenSeen());
}
