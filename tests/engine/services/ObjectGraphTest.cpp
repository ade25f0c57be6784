#include "engine/services/ObjectGraph.h"

#include "engine/services/NrbfStreamBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace nrbf = engine::nrbf;
using B = NrbfStreamBuilder;

namespace {

std::shared_ptr<nrbf::ClassObject> AsClass(const nrbf::Value& value) {
    const auto* object = std::get_if<std::shared_ptr<nrbf::ClassObject>>(&value);
    return object ? *object : nullptr;
}

std::shared_ptr<nrbf::ArrayObject> AsArray(const nrbf::Value& value) {
    const auto* array = std::get_if<std::shared_ptr<nrbf::ArrayObject>>(&value);
    return array ? *array : nullptr;
}

std::shared_ptr<nrbf::ClassObject> MakeClass(std::string className, std::string library,
                                             std::vector<nrbf::Member> members, bool valueType = false) {
    auto object = std::make_shared<nrbf::ClassObject>();
    object->className = std::move(className);
    object->libraryName = std::move(library);
    object->isValueType = valueType;
    object->members = std::move(members);
    return object;
}

std::shared_ptr<nrbf::ArrayObject> MakeArray(nrbf::TypeInfo itemType, std::vector<nrbf::Value> items) {
    auto array = std::make_shared<nrbf::ArrayObject>();
    array->itemType = std::move(itemType);
    array->lengths = {static_cast<std::int32_t>(items.size())};
    array->items = std::move(items);
    return array;
}

nrbf::Member Int32Member(std::string name, std::int32_t value) {
    return {std::move(name), nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int32), value};
}

nrbf::ReadResult ReadOk(const std::string& bytes) {
    nrbf::ReadResult result = nrbf::Read(bytes);
    EXPECT_TRUE(result.ok()) << result.error;
    return result;
}

} // namespace

// --- reading hand-built streams ------------------------------------------------------------------------

TEST(ObjectGraphRead, ResolvesForwardAndBackwardReferencesToTheSameObjects) {
    // Root (1) refers to node 2 twice and to array 3 before either exists; array 3 refers back to
    // node 2, forward to string 4, and to itself nowhere.
    const std::string bytes = B()
                                  .Header(1)
                                  .Library(9, "Lib")
                                  .Class(1, "Root",
                                         {B::Class("first", "Node", 9), B::Class("second", "Node", 9),
                                          B::Object("items"), B::Object("again")},
                                         9)
                                  .Ref(2)
                                  .Ref(2)
                                  .Ref(3)
                                  .Ref(3)
                                  .Class(2, "Node", {B::Primitive("value", nrbf_code::Int32)}, 9)
                                  .Int32(7)
                                  .ObjectArray(3, 3)
                                  .Ref(2)
                                  .Null()
                                  .Ref(4)
                                  .StringObject(4, "four")
                                  .End()
                                  .bytes;
    const nrbf::ReadResult result = ReadOk(bytes);
    const auto root = AsClass(result.root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className, "Root");
    EXPECT_EQ(root->libraryName, "Lib");
    const auto node = AsClass(root->members[0].value);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node, AsClass(root->members[1].value));
    EXPECT_EQ(std::get<std::int32_t>(node->members[0].value), 7);
    EXPECT_EQ(root->members[0].type, nrbf::TypeInfo::Class("Node", "Lib"));

    const auto items = AsArray(root->members[2].value);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items, AsArray(root->members[3].value)); // a shared array is one object
    ASSERT_EQ(items->items.size(), 3u);
    EXPECT_EQ(AsClass(items->items[0]), node);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(items->items[1]));
    EXPECT_EQ(std::get<std::string>(items->items[2]), "four");
}

TEST(ObjectGraphRead, ReadsEveryNullRecordKind) {
    const std::string bytes = B()
                                  .Header(1)
                                  .ObjectArray(1, 301)
                                  .Null()
                                  .Nulls256(3)
                                  .Nulls256(0)
                                  .StringObject(2, "mid")
                                  .NullsMultiple(296)
                                  .End()
                                  .bytes;
    const auto array = AsArray(ReadOk(bytes).root);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->items.size(), 301u);
    for (std::size_t i = 0; i < array->items.size(); ++i) {
        if (i == 4) {
            EXPECT_EQ(std::get<std::string>(array->items[i]), "mid");
        } else {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(array->items[i])) << i;
        }
    }
}

TEST(ObjectGraphRead, ReusesClassMetadataThroughClassWithId) {
    // A system class, a library class whose second object reuses the first one's metadata, and an inline
    // value type with a negative id whose metadata a later inline object reuses.
    const std::string bytes = B()
                                  .Header(1)
                                  .Class(1, "System.Pair", {B::Object("left"), B::Object("right")}, std::nullopt)
                                  .Ref(2)
                                  .Ref(3)
                                  .Library(5, "Game")
                                  .Class(2, "Point", {B::Primitive("x", nrbf_code::Int32), B::Class("kind", "Kind", 5)}, 5)
                                  .Int32(10)
                                  .Class(-4, "Kind", {B::Primitive("value__", nrbf_code::Int32)}, 5)
                                  .Int32(1)
                                  .ClassWithId(3, 2)
                                  .Int32(20)
                                  .ClassWithId(-6, -4)
                                  .Int32(2)
                                  .End()
                                  .bytes;
    const auto root = AsClass(ReadOk(bytes).root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className, "System.Pair");
    EXPECT_TRUE(root->libraryName.empty());
    const auto first = AsClass(root->members[0].value);
    const auto second = AsClass(root->members[1].value);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    for (const auto& point : {first, second}) {
        EXPECT_EQ(point->className, "Point");
        EXPECT_EQ(point->libraryName, "Game");
        EXPECT_FALSE(point->isValueType);
        ASSERT_EQ(point->members.size(), 2u);
        EXPECT_EQ(point->members[1].name, "kind");
        const auto kind = AsClass(point->members[1].value);
        ASSERT_NE(kind, nullptr);
        EXPECT_TRUE(kind->isValueType);
        EXPECT_EQ(kind->className, "Kind");
    }
    EXPECT_EQ(std::get<std::int32_t>(second->members[0].value), 20);
    EXPECT_EQ(std::get<std::int32_t>(AsClass(second->members[1].value)->members[0].value), 2);
}

TEST(ObjectGraphRead, AcceptsLibrariesBeforeNestedRecordsAndBoxedValues) {
    const std::string bytes = B()
                                  .Header(1)
                                  .Class(1, "Holder", {B::Object("boxed"), B::Object("inner"), B::String("name")},
                                         std::nullopt)
                                  .Boxed(nrbf_code::Double)
                                  .Int64(0x4009'21FB'5444'2D18) // pi
                                  .Library(3, "Late")
                                  .Class(-2, "Inner", {B::Primitive("c", nrbf_code::Char)}, 3)
                                  .Raw("\xE2\x82\xAC") // the euro sign in UTF-8
                                  .Ref(4)
                                  .StringObject(4, "late string")
                                  .End()
                                  .bytes;
    const auto root = AsClass(ReadOk(bytes).root);
    ASSERT_NE(root, nullptr);
    EXPECT_DOUBLE_EQ(std::get<double>(root->members[0].value), 3.141592653589793);
    const auto inner = AsClass(root->members[1].value);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->libraryName, "Late");
    EXPECT_EQ(std::get<char32_t>(inner->members[0].value), U'\u20AC');
    EXPECT_EQ(std::get<std::string>(root->members[2].value), "late string");
}

TEST(ObjectGraphRead, RefusesHostileInputWithAClearError) {
    const B base = B().Header(1).Library(2, "L");
    const auto withRoot = [&](std::initializer_list<B::MemberDecl> members) {
        return B(base).Class(1, "R", members, 2);
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* fragment;
    };
    const Case cases[] = {
        {"empty", "", "empty stream"},
        {"no header", B().End().bytes, "does not start with a SerializedStreamHeader"},
        {"bad version", B().Byte(0).Int32(1).Int32(-1).Int32(2).Int32(0).End().bytes, "unsupported format version 2.0"},
        {"truncated header", B().Byte(0).Int32(1).Int32(-1).bytes, "ends inside the major version"},
        {"unknown record type", B(base).Byte(0x63).bytes, "unknown record type 99"},
        {"unused record type 19", B(base).Byte(19).bytes, "unknown record type 19"},
        {"method call", B(base).Byte(21).bytes, "unexpected MethodCall"},
        {"reference at top level", B(base).Ref(1).bytes, "MemberReference record at the top level"},
        {"string longer than input", B().Header(1).Byte(12).Int32(2).Byte(100).Raw("abc").bytes,
         "length 100 of a library name exceeds the remaining input"},
        {"string length prefix of 5 bytes with high bits",
         B().Header(1).Byte(12).Int32(2).Raw("\xFF\xFF\xFF\xFF\x0F").bytes, "bad string length prefix"},
        {"negative member count", B(base).Byte(5).Int32(1).Text("R").Int32(-1).bytes, "member count -1"},
        {"huge member count", B(base).Byte(5).Int32(1).Text("R").Int32(0x7FFFFFFF).bytes, "member count 2147483647"},
        {"duplicate member name",
         withRoot({B::Primitive("a", nrbf_code::Int32), B::Primitive("a", nrbf_code::Int32)}).bytes,
         "duplicate member name"},
        {"negative array length", B(base).ObjectArray(1, -5).bytes, "negative array length -5"},
        {"huge array length", B(base).ObjectArray(1, 0x7FFFFFFF).bytes, "too many members and array items"},
        {"primitive array longer than input", B(base).PrimitiveArray(1, 1000, nrbf_code::Int32).Int32(1).bytes,
         "exceeds the remaining input"},
        {"huge rectangular array",
         B(base).Byte(7).Int32(1).Byte(2).Int32(2).Int32(65536).Int32(65536).Byte(0).Byte(nrbf_code::Int32).bytes,
         "larger than the item limit"},
        {"rank 2 for a single array", B(base).Byte(7).Int32(1).Byte(0).Int32(2).bytes, "invalid rank 2"},
        {"bad array shape", B(base).Byte(7).Int32(1).Byte(9).bytes, "invalid array shape 9"},
        {"unknown metadata", B(base).ClassWithId(1, 7).bytes, "metadata id 7"},
        {"missing library", B(base).Class(1, "R", {}, 9).bytes, "library id 9 has no earlier BinaryLibrary"},
        {"missing library of a member type", B(base).Class(1, "R", {B::Class("m", "X", 8)}, 2).bytes,
         "library id 8"},
        {"dangling reference", withRoot({B::Object("o")}).Ref(5).End().bytes, "object id 5, which is not in the stream"},
        {"reference id zero", withRoot({B::Object("o")}).Ref(0).bytes, "not positive"},
        {"duplicate object id", withRoot({}).StringObject(1, "again").bytes, "duplicate object id 1"},
        {"duplicate library id", B(base).Library(2, "L2").bytes, "duplicate library id 2"},
        {"object id zero", B(base).StringObject(0, "x").bytes, "object id 0"},
        {"null run longer than the array", B(base).ObjectArray(1, 2).Nulls256(3).bytes, "run of 3 nulls"},
        {"null run over a primitive member",
         withRoot({B::Object("o"), B::Primitive("n", nrbf_code::Int32)}).Nulls256(2).bytes,
         "covers the primitive member \"n\""},
        {"ObjectNullMultiple of zero", B(base).ObjectArray(1, 2).NullsMultiple(0).bytes, "null count 0"},
        {"MessageEnd inside a class", withRoot({B::Object("o")}).End().bytes, "unexpected MessageEnd record"},
        {"header inside a class", withRoot({B::Object("o")}).Byte(0).bytes, "unexpected SerializedStreamHeader"},
        {"truncated member value", withRoot({B::Primitive("n", nrbf_code::Int32)}).Byte(1).Byte(2).bytes,
         "ends inside an Int32"},
        {"no MessageEnd", withRoot({B::Primitive("n", nrbf_code::Int32)}).Int32(5).bytes,
         "ends before its MessageEnd"},
        {"data after MessageEnd", withRoot({}).End().Byte(0).bytes, "1 bytes after the MessageEnd"},
        {"root not in the stream", B().Header(3).Library(2, "L").Class(1, "R", {}, 2).End().bytes,
         "root object id 3 is not in the stream"},
        {"reference cycle", withRoot({B::Object("o")}).Ref(2).ClassWithId(2, 1).Ref(1).End().bytes,
         "reference cycle"},
        {"array containing itself", B(base).ObjectArray(1, 1).Ref(1).End().bytes, "reference cycle"},
        {"class without member types", B(base).Byte(3).Int32(1).Text("R").Int32(0).Int32(2).bytes, "not supported"},
        {"bad binary type", B(base).Byte(5).Int32(1).Text("R").Int32(1).Text("m").Byte(9).bytes,
         "invalid binary type 9"},
        {"primitive type 4", withRoot({B::Primitive("n", 4)}).bytes, "invalid primitive type 4"},
        {"boxed primitive type Null", withRoot({B::Object("o")}).Boxed(17).bytes, "invalid primitive type 17"},
        {"primitive array of String", B(base).PrimitiveArray(1, 1, 18).bytes, "invalid primitive type 18"},
        {"overlong Char", withRoot({B::Primitive("c", nrbf_code::Char)}).Raw("\xC0\x80").bytes, "Char"},
        {"Decimal that is not a number", withRoot({B::Primitive("d", nrbf_code::Decimal)}).Text("1e5").bytes,
         "invalid Decimal text"},
    };
    for (const Case& c : cases) {
        const nrbf::ReadResult result = nrbf::Read(c.bytes);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_NE(result.error.find(c.fragment), std::string::npos) << c.name << ": " << result.error;
        EXPECT_EQ(result.error.rfind("byte ", 0), 0u) << c.name << ": " << result.error;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(result.root)) << c.name;
    }
}

TEST(ObjectGraphRead, BoundsGraphDepthWithoutRecursing) {
    // Boxes nested inline inside boxes, `levels` deep, read with an explicit stack.
    const auto nested = [](int levels) {
        B b;
        b.Header(1).Library(2, "L").Class(1, "Box", {B::Class("inner", "Box", 2)}, 2);
        for (int i = 2; i <= levels; ++i) b.ClassWithId(-i, 1);
        return b.Null().End().bytes;
    };
    EXPECT_TRUE(nrbf::Read(nested(512)).ok());
    const nrbf::ReadResult deep = nrbf::Read(nested(20000));
    EXPECT_FALSE(deep.ok());
    EXPECT_NE(deep.error.find("nested deeper than 512 levels"), std::string::npos) << deep.error;

    // The same for a chain of references between top-level objects, listed last to first.
    B chain;
    chain.Header(1).Library(2, "L");
    const int links = 2000;
    chain.Class(links, "Link", {B::Object("next")}, 2).Null();
    for (int id = links - 1; id >= 1; --id) chain.ClassWithId(id, links).Ref(id + 1);
    const nrbf::ReadResult long_chain = nrbf::Read(chain.End().bytes);
    EXPECT_NE(long_chain.error.find("nested deeper"), std::string::npos) << long_chain.error;

    nrbf::ReadLimits generous;
    generous.maxDepth = 4096;
    EXPECT_TRUE(nrbf::Read(chain.bytes, generous).ok());
}

TEST(ObjectGraphRead, HonoursObjectAndSlotLimits) {
    const std::string bytes =
        B().Header(1).ObjectArray(1, 3).StringObject(2, "a").StringObject(3, "b").StringObject(4, "c").End().bytes;
    EXPECT_TRUE(nrbf::Read(bytes).ok());
    nrbf::ReadLimits fewObjects;
    fewObjects.maxObjects = 3;
    EXPECT_NE(nrbf::Read(bytes, fewObjects).error.find("too many objects"), std::string::npos);
    nrbf::ReadLimits fewSlots;
    fewSlots.maxSlots = 2;
    EXPECT_NE(nrbf::Read(bytes, fewSlots).error.find("too many members and array items"), std::string::npos);
}

TEST(ObjectGraphRead, ShortRecordsThatCopyLongStringsCountAgainstTheMemoryLimit) {
    // A 100 kB string referred to 2000 times in 5-byte references, and a class with a 100 kB member
    // name instantiated 2000 times by 9-byte ClassWithId records: each would need about 200 MB.
    const std::string longText(100000, 'x');
    B strings;
    strings.Header(1).ObjectArray(1, 2000).StringObject(2, longText);
    for (int i = 1; i < 2000; ++i) strings.Ref(2);
    const nrbf::ReadResult manyCopies = nrbf::Read(strings.End().bytes);
    EXPECT_NE(manyCopies.error.find("would take more than"), std::string::npos) << manyCopies.error;

    B classes;
    classes.Header(1).ObjectArray(1, 2000).Class(2, "Wide", {B::Object(longText)}, std::nullopt).Null();
    for (int i = 1; i < 2000; ++i) classes.ClassWithId(2 + i, 2).Null();
    const nrbf::ReadResult manyLayouts = nrbf::Read(classes.End().bytes);
    EXPECT_NE(manyLayouts.error.find("would take more than"), std::string::npos) << manyLayouts.error;

    // 100000 members whose type names a library with a 100 kB name, about 7 bytes each: copying the
    // name for every member would take 10 GB, so the limit must be checked as the copies are made.
    const int memberCount = 100000;
    B members;
    members.Header(1).Library(2, longText).Byte(5).Int32(1).Text("Wide").Int32(memberCount);
    for (int i = 0; i < memberCount; ++i) members.Text("m" + std::to_string(i));
    for (int i = 0; i < memberCount; ++i) members.Byte(4);
    for (int i = 0; i < memberCount; ++i) members.Text("C").Int32(2);
    members.Int32(2);
    for (int i = 0; i < memberCount; ++i) members.Null();
    const nrbf::ReadResult manyLibraryNames = nrbf::Read(members.End().bytes);
    EXPECT_NE(manyLibraryNames.error.find("would take more than"), std::string::npos) << manyLibraryNames.error;
}

// --- writing -------------------------------------------------------------------------------------------

TEST(ObjectGraphWrite, WritesIdsAndRecordsTheWayTheStandardWriterDoes) {
    auto node = MakeClass("Node", "L", {Int32Member("v", 9)});
    auto kind = [](std::int32_t v) { return MakeClass("Kind", "L", {Int32Member("value__", v)}, true); };
    auto items = MakeArray(nrbf::TypeInfo::Object(), {node, {}, {}, std::int32_t{7}});
    auto root = MakeClass("Root", "L",
                          {
                              {"a", nrbf::TypeInfo::Class("Node", "L"), node},
                              {"b", nrbf::TypeInfo::Class("Node", "L"), node},
                              {"c", nrbf::TypeInfo::Object(), std::string("s")},
                              {"d", nrbf::TypeInfo::Class("Kind", "L"), kind(3)},
                              {"e", nrbf::TypeInfo::Class("Kind", "L"), kind(4)},
                              {"arr", nrbf::TypeInfo::ObjectArray(), items},
                          });
    const nrbf::WriteResult written = nrbf::Write(root);
    ASSERT_TRUE(written.ok()) << written.error;

    // Ids: root 1, library 2, node 3 (its immediate repeat takes no number), string 4, the value types
    // -5 and -6, the array 7; the array's reference to the node takes number 8 but keeps id 3.
    const std::string expected = B()
                                     .Header(1)
                                     .Library(2, "L")
                                     .Class(1, "Root",
                                            {B::Class("a", "Node", 2), B::Class("b", "Node", 2), B::Object("c"),
                                             B::Class("d", "Kind", 2), B::Class("e", "Kind", 2), {"arr", 5, ""}},
                                            2)
                                     .Ref(3)
                                     .Ref(3)
                                     .StringObject(4, "s")
                                     .Class(-5, "Kind", {B::Primitive("value__", nrbf_code::Int32)}, 2)
                                     .Int32(3)
                                     .ClassWithId(-6, -5)
                                     .Int32(4)
                                     .Ref(7)
                                     .Class(3, "Node", {B::Primitive("v", nrbf_code::Int32)}, 2)
                                     .Int32(9)
                                     .ObjectArray(7, 4)
                                     .Ref(3)
                                     .Nulls256(2)
                                     .Boxed(nrbf_code::Int32)
                                     .Int32(7)
                                     .End()
                                     .bytes;
    EXPECT_EQ(written.bytes, expected);
}

TEST(ObjectGraphWrite, GroupsNullRunsAmongArrayItems) {
    std::vector<nrbf::Value> items;
    items.emplace_back(std::string("x"));
    items.emplace_back();
    items.emplace_back(std::string("x"));
    items.insert(items.end(), 3, nrbf::Value{});
    items.emplace_back(std::string("x"));
    items.insert(items.end(), 300, nrbf::Value{});
    const nrbf::WriteResult written = nrbf::Write(MakeArray(nrbf::TypeInfo::String(), items));
    ASSERT_TRUE(written.ok()) << written.error;
    const std::string expected = B()
                                     .Header(1)
                                     .StringArray(1, 307)
                                     .StringObject(2, "x")
                                     .Null()
                                     .StringObject(3, "x")
                                     .Nulls256(3)
                                     .StringObject(4, "x")
                                     .NullsMultiple(300)
                                     .End()
                                     .bytes;
    EXPECT_EQ(written.bytes, expected);
}

TEST(ObjectGraphWrite, RoundTripsEveryPrimitiveTypeInEveryPlace) {
    using P = nrbf::PrimitiveType;
    const std::vector<std::pair<P, nrbf::Value>> values = {
        {P::Boolean, true},
        {P::SByte, std::int8_t{-5}},
        {P::Byte, std::uint8_t{250}},
        {P::Int16, std::int16_t{-30000}},
        {P::UInt16, std::uint16_t{60000}},
        {P::Int32, std::numeric_limits<std::int32_t>::min()},
        {P::UInt32, std::numeric_limits<std::uint32_t>::max()},
        {P::Int64, std::numeric_limits<std::int64_t>::min()},
        {P::UInt64, std::numeric_limits<std::uint64_t>::max()},
        {P::Single, 3.5f},
        {P::Double, 1e300},
        {P::Char, U'\U0001F43A'}, // four UTF-8 bytes
        {P::Decimal, nrbf::Decimal{"-12.50"}},
        {P::TimeSpan, nrbf::TimeSpan{-1}},
        {P::DateTime, nrbf::DateTime{0x8000'0000'0000'0001}},
    };
    std::vector<nrbf::Member> members;
    std::vector<nrbf::Value> boxed;
    std::vector<nrbf::Value> arrays;
    for (const auto& [type, value] : values) {
        members.push_back({"m" + std::to_string(members.size()), nrbf::TypeInfo::Primitive(type), value});
        boxed.push_back(value);
        arrays.push_back(MakeArray(nrbf::TypeInfo::Primitive(type), {value, value}));
    }
    members.push_back({"boxed", nrbf::TypeInfo::ObjectArray(), MakeArray(nrbf::TypeInfo::Object(), boxed)});
    members.push_back({"arrays", nrbf::TypeInfo::ObjectArray(), MakeArray(nrbf::TypeInfo::Object(), arrays)});
    const nrbf::WriteResult written = nrbf::Write(MakeClass("All", "", members));
    ASSERT_TRUE(written.ok()) << written.error;

    const auto root = AsClass(ReadOk(written.bytes).root);
    ASSERT_NE(root, nullptr);
    const auto readBoxed = AsArray(root->Find("boxed")->value);
    const auto readArrays = AsArray(root->Find("arrays")->value);
    ASSERT_TRUE(readBoxed && readArrays);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(root->members[i].value, values[i].second) << "member " << i;
        EXPECT_EQ(root->members[i].type, nrbf::TypeInfo::Primitive(values[i].first)) << "member " << i;
        EXPECT_EQ(readBoxed->items[i], values[i].second) << "boxed " << i;
        const auto array = AsArray(readArrays->items[i]);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->itemType, nrbf::TypeInfo::Primitive(values[i].first));
        EXPECT_EQ(array->items, (std::vector<nrbf::Value>{values[i].second, values[i].second})) << "array " << i;
    }
}

TEST(ObjectGraphWrite, RoundTripsArrayShapesAndKeepsIdentity) {
    auto grid = std::make_shared<nrbf::ArrayObject>();
    grid->shape = nrbf::ArrayShape::Rectangular;
    grid->itemType = nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int32);
    grid->lengths = {2, 3};
    for (std::int32_t i = 0; i < 6; ++i) grid->items.emplace_back(i * 11);

    auto offset = MakeArray(nrbf::TypeInfo::String(), {std::string("five"), {}, std::string("seven")});
    offset->shape = nrbf::ArrayShape::SingleOffset;
    offset->lowerBounds = {5};

    auto row = MakeArray(nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int32), {std::int32_t{1}});
    auto jagged = MakeArray(nrbf::TypeInfo::PrimitiveArray(nrbf::PrimitiveType::Int32), {row, row, {}});
    jagged->shape = nrbf::ArrayShape::Jagged;

    auto shared = MakeClass("Shared", "L", {Int32Member("n", 1)});
    auto root = MakeClass("Root", "L",
                          {{"grid", nrbf::TypeInfo::Object(), grid},
                           {"offset", nrbf::TypeInfo::Object(), offset},
                           {"jagged", nrbf::TypeInfo::Object(), jagged},
                           {"one", nrbf::TypeInfo::Class("Shared", "L"), shared},
                           {"two", nrbf::TypeInfo::Class("Shared", "L"), shared}});
    const nrbf::WriteResult written = nrbf::Write(root);
    ASSERT_TRUE(written.ok()) << written.error;

    const auto read = AsClass(ReadOk(written.bytes).root);
    ASSERT_NE(read, nullptr);
    const auto readGrid = AsArray(read->Find("grid")->value);
    ASSERT_NE(readGrid, nullptr);
    EXPECT_EQ(readGrid->shape, nrbf::ArrayShape::Rectangular);
    EXPECT_EQ(readGrid->lengths, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(readGrid->items, grid->items);

    const auto readOffset = AsArray(read->Find("offset")->value);
    ASSERT_NE(readOffset, nullptr);
    EXPECT_EQ(readOffset->shape, nrbf::ArrayShape::SingleOffset);
    EXPECT_EQ(readOffset->lowerBounds, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(readOffset->items, offset->items);

    const auto readJagged = AsArray(read->Find("jagged")->value);
    ASSERT_NE(readJagged, nullptr);
    EXPECT_EQ(readJagged->shape, nrbf::ArrayShape::Jagged);
    EXPECT_EQ(AsArray(readJagged->items[0]), AsArray(readJagged->items[1]));
    EXPECT_EQ(AsArray(readJagged->items[0])->items, row->items);

    EXPECT_EQ(AsClass(read->Find("one")->value), AsClass(read->Find("two")->value));
}

TEST(ObjectGraphWrite, RefusesValuesThatDoNotFitTheirTypes) {
    using P = nrbf::PrimitiveType;
    auto selfContaining = MakeClass("Loop", "L", {}, true);
    selfContaining->members.push_back({"self", nrbf::TypeInfo::Class("Loop", "L"), selfContaining});
    auto badLengths = MakeArray(nrbf::TypeInfo::Object(), {{}, {}});
    badLengths->lengths = {3};
    struct Case {
        const char* name;
        nrbf::Value root;
        const char* fragment;
    };
    const Case cases[] = {
        {"int64 in an Int32 member", MakeClass("R", "", {{"n", nrbf::TypeInfo::Primitive(P::Int32), std::int64_t{1}}}),
         "root.n: expected a value of type Int32"},
        {"null in a primitive member", MakeClass("R", "", {{"n", nrbf::TypeInfo::Primitive(P::Boolean), {}}}),
         "root.n: expected a value of type Boolean"},
        {"object in a String member",
         MakeClass("R", "", {{"s", nrbf::TypeInfo::String(), MakeClass("X", "", {})}}), "root.s"},
        {"string in a Class member", MakeClass("R", "", {{"c", nrbf::TypeInfo::Class("X", "L"), std::string("no")}}),
         "root.c"},
        {"Class type without a library", MakeClass("R", "", {{"c", nrbf::TypeInfo::Class("X", ""), {}}}),
         "needs a library name"},
        {"lengths that do not match the items", badLengths, "do not match the item count"},
        {"value type containing itself", MakeClass("R", "", {{"loop", nrbf::TypeInfo::Class("Loop", "L"), selfContaining}}),
         "contains itself"},
        {"lone surrogate Char", MakeClass("R", "", {{"c", nrbf::TypeInfo::Primitive(P::Char), char32_t{0xD800}}}),
         "not a Unicode scalar value"},
        {"null root", nrbf::Value{}, "the root must be"},
    };
    for (const Case& c : cases) {
        const nrbf::WriteResult written = nrbf::Write(c.root);
        EXPECT_FALSE(written.ok()) << c.name;
        EXPECT_NE(written.error.find(c.fragment), std::string::npos) << c.name << ": " << written.error;
    }
    selfContaining->members.clear(); // break the test's own cycle
}

TEST(ObjectGraphWrite, WritesACycleThatTheReaderRefuses) {
    auto a = MakeClass("Ring", "L", {});
    auto b = MakeClass("Ring", "L", {});
    a->members.push_back({"next", nrbf::TypeInfo::Class("Ring", "L"), b});
    b->members.push_back({"next", nrbf::TypeInfo::Class("Ring", "L"), a});
    const nrbf::WriteResult written = nrbf::Write(a);
    a->members.clear(); // break the cycle before any check can return
    ASSERT_TRUE(written.ok()) << written.error;
    const nrbf::ReadResult read = nrbf::Read(written.bytes);
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find("reference cycle"), std::string::npos) << read.error;
}

TEST(ObjectGraphWrite, EveryProperPrefixOfAStreamIsRefused) {
    auto node = MakeClass("Node", "Lib", {Int32Member("v", 1), {"s", nrbf::TypeInfo::String(), std::string("text")}});
    auto root = MakeClass("Root", "Lib",
                          {{"items", nrbf::TypeInfo::ObjectArray(),
                            MakeArray(nrbf::TypeInfo::Object(), {node, {}, {}, node, std::int16_t{3}})},
                           {"node", nrbf::TypeInfo::Class("Node", "Lib"), node}});
    const nrbf::WriteResult written = nrbf::Write(root);
    ASSERT_TRUE(written.ok()) << written.error;
    ASSERT_TRUE(nrbf::Read(written.bytes).ok());
    for (std::size_t length = 0; length < written.bytes.size(); ++length) {
        EXPECT_FALSE(nrbf::Read(std::string_view(written.bytes).substr(0, length)).ok()) << "prefix " << length;
    }
}

// The save-file fixtures were written by an independent writer of the format: reading them into the
// generic model and writing that back must give the very same bytes.
TEST(ObjectGraphWrite, ReproducesIndependentlyWrittenFilesByteForByte) {
    for (const char* name : {"defaults.data", "pack3.data"}) {
        std::ifstream file(std::string(PACKHUNT_FIXTURES_DIR) + "/save-files/" + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const nrbf::ReadResult read = ReadOk(bytes);
        const nrbf::WriteResult written = nrbf::Write(read.root);
        ASSERT_TRUE(written.ok()) << written.error;
        EXPECT_EQ(written.bytes, bytes) << name;
    }
}
