#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Reader and writer of the .NET remoting binary object-graph format ([MS-NRBF]): a stream of records
// (header, libraries, classes, arrays, strings, references, nulls, end) that together describe one graph
// of objects with a root.
//
// The graph is held in a generic value model: classes and arrays are shared_ptr objects, so two
// references to one object id in a stream yield the very same shared_ptr, and the writer writes an
// object that is reached twice once, referring to it by id the second time.
namespace engine::nrbf {

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

// The kinds of record of a stream.
enum RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// How a member's (or an array item's) type is described in the stream.
enum class BinaryType : std::uint8_t {
    Primitive = 0,      // raw value of a primitive type, no record around it
    String = 1,
    Object = 2,         // anything; primitives then come boxed (MemberPrimitiveTyped)
    SystemClass = 3,    // a class of the runtime library, named
    Class = 4,          // a class of a named library
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitiveType = PrimitiveType::Int32; // meaningful for Primitive and PrimitiveArray only
    std::string className;                             // SystemClass and Class only
    std::string libraryName;                           // Class only: the library's display name

    static TypeInfo Primitive(PrimitiveType type);
    static TypeInfo String();
    static TypeInfo Object();
    static TypeInfo SystemClass(std::string className);
    static TypeInfo Class(std::string className, std::string libraryName);
    static TypeInfo ObjectArray();
    static TypeInfo StringArray();
    static TypeInfo PrimitiveArray(PrimitiveType type);

    // Two descriptions are equal when they describe the same type (unused fields are ignored).
    friend bool operator==(const TypeInfo& a, const TypeInfo& b);
};

// Primitive values without a plain C++ counterpart.
struct Decimal {
    std::string text; // as in the stream: optional '-', digits, optional '.' and digits
    friend bool operator==(const Decimal&, const Decimal&) = default;
};
struct TimeSpan {
    std::int64_t ticks = 0; // 100 ns units
    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};
struct DateTime {
    std::uint64_t raw = 0; // ticks in the low 62 bits, kind in the top 2 bits
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct ClassObject;
struct ArrayObject;

// Null (monostate), a primitive, a string, or an object. A Char is held as its Unicode code point.
using Value = std::variant<std::monostate, bool, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                           std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double, char32_t,
                           Decimal, TimeSpan, DateTime, std::string, std::shared_ptr<ClassObject>,
                           std::shared_ptr<ArrayObject>>;

struct Member {
    std::string name;
    TypeInfo type;
    Value value;
};

struct ClassObject {
    std::string className;   // nested classes as "Outer+Inner"
    std::string libraryName; // the library's display name; empty for a class of the runtime library
    // A value-type object (a struct or an enum value): written inline where it is used, with a negative
    // id, and never referred to; an object reached from two places is written twice. The reader sets it
    // for class records that appear nested inside another record.
    bool isValueType = false;
    std::vector<Member> members;

    const Member* Find(std::string_view memberName) const; // the first member of that name, or null
    Member* Find(std::string_view memberName);
};

enum class ArrayShape : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

struct ArrayObject {
    ArrayShape shape = ArrayShape::Single;
    TypeInfo itemType;
    std::vector<std::int32_t> lengths{0};  // one per dimension (rank = lengths.size())
    std::vector<std::int32_t> lowerBounds; // one per dimension for the offset shapes, else empty
    std::vector<Value> items;              // all items, last dimension fastest
};

// Bounds for hostile input beyond what the input size already limits.
struct ReadLimits {
    std::size_t maxObjects = std::size_t{1} << 16; // classes, arrays and strings with an id
    std::size_t maxSlots = std::size_t{1} << 20;   // members plus array items, over the whole stream
    // Roughly the memory the model may take. A short record can copy a long string (a ClassWithId
    // copies its class's member names, a reference to a string copies the string), so this is counted
    // apart from the input size.
    std::size_t maxBytes = std::size_t{64} << 20;
    // Longest chain of objects holding objects. Freeing a graph frees each level inside the one
    // above it, so a bounded depth keeps that within the stack.
    std::size_t maxDepth = 512;
};

struct ReadResult {
    Value root;        // the root object (a class, an array or a string); null on failure
    std::string error; // empty on success; else "byte N: what was wrong"
    bool ok() const { return error.empty(); }
};

// Reads one complete stream: header, records, MessageEnd, nothing after it. Records may come in any
// order the format allows (references may point forward). Every length, count, id and reference is
// checked; a bad stream gives an error, never a crash. Graphs whose references form a cycle are
// refused (shared_ptr ownership cannot hold them), and so are graphs deeper than the limit, records
// without member types
// (ClassWithMembers, SystemClassWithMembers) and remoting method calls.
ReadResult Read(std::string_view bytes, const ReadLimits& limits = {});

struct WriteResult {
    std::string bytes;
    std::string error; // empty on success; names the object path that could not be written
    bool ok() const { return error.empty(); }
};

// Writes the graph the way the runtime's binary formatter does with type information always on:
//   - ids come from one counter that every object reference, library and string takes a number from
//     (even a repeated reference, except an immediate repeat of the previous one); objects keep the id
//     of their first meeting; value-type objects get the negative of the next number; the root is 1;
//   - objects are written after their owner, in the order they were first met (breadth first);
//   - a class's first object carries its member names and types (ClassWithMembersAndTypes, or
//     SystemClassWithMembersAndTypes without a library), later objects of the same class and layout
//     refer to it (ClassWithId);
//   - a BinaryLibrary record comes before the first record that needs the library;
//   - nulls among array items are grouped (ObjectNull, ObjectNullMultiple256, ObjectNullMultiple),
//     null members are single ObjectNull records;
//   - one-dimensional arrays from 0 of primitives, objects or strings use the ArraySingle* records,
//     every other array a BinaryArray.
// Member values must match their declared types (a Primitive member holds that exact C++ type).
WriteResult Write(const Value& root);

// Pieces of the stream, for code that writes a graph of a known shape straight to bytes (the same bytes Write
// gives): a length-prefixed string (shorter than 2^31 bytes) and a run of null array items.
void AppendLengthPrefixedString(std::string& out, std::string_view text);
void AppendNullRun(std::string& out, std::size_t count);

} // namespace engine::nrbf
