// Writing an object graph as the format's bytes: shared objects once, by reference after the first time.

#include <bit>
#include <deque>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/services/ObjectGraph.h"
#include "engine/services/ObjectGraphFormat.h"

namespace engine::nrbf {
namespace {


// Works by exclusion: whatever is not null, a string, a class pointer or an array pointer counts
// as primitive. An alternative added to Value is therefore treated as primitive until it is listed
// here.
bool IsPrimitiveValue(const Value& value) {
    return !std::holds_alternative<std::monostate>(value) && !std::holds_alternative<std::string>(value) &&
           !std::holds_alternative<std::shared_ptr<ClassObject>>(value) &&
           !std::holds_alternative<std::shared_ptr<ArrayObject>>(value);
}

// The primitive type a primitive value is written as.
PrimitiveType PrimitiveTypeOf(const Value& value) {
    // std::visit needs a call operator for every alternative, which is why the non-primitive ones
    // appear here too. Primitive compares this result with the declared type, so each C++ type has
    // to map to exactly one code.
    struct Visitor {
        PrimitiveType operator()(bool) const { return PrimitiveType::Boolean; }
        PrimitiveType operator()(std::int8_t) const { return PrimitiveType::SByte; }
        PrimitiveType operator()(std::uint8_t) const { return PrimitiveType::Byte; }
        PrimitiveType operator()(std::int16_t) const { return PrimitiveType::Int16; }
        PrimitiveType operator()(std::uint16_t) const { return PrimitiveType::UInt16; }
        PrimitiveType operator()(std::int32_t) const { return PrimitiveType::Int32; }
        PrimitiveType operator()(std::uint32_t) const { return PrimitiveType::UInt32; }
        PrimitiveType operator()(std::int64_t) const { return PrimitiveType::Int64; }
        PrimitiveType operator()(std::uint64_t) const { return PrimitiveType::UInt64; }
        PrimitiveType operator()(float) const { return PrimitiveType::Single; }
        PrimitiveType operator()(double) const { return PrimitiveType::Double; }
        PrimitiveType operator()(char32_t) const { return PrimitiveType::Char; }
        PrimitiveType operator()(const Decimal&) const { return PrimitiveType::Decimal; }
        PrimitiveType operator()(const TimeSpan&) const { return PrimitiveType::TimeSpan; }
        PrimitiveType operator()(const DateTime&) const { return PrimitiveType::DateTime; }
        // Not primitives; callers check IsPrimitiveValue first.
        PrimitiveType operator()(std::monostate) const { return PrimitiveType::Int32; }
        PrimitiveType operator()(const std::string&) const { return PrimitiveType::Int32; }
        PrimitiveType operator()(const std::shared_ptr<ClassObject>&) const { return PrimitiveType::Int32; }
        PrimitiveType operator()(const std::shared_ptr<ArrayObject>&) const { return PrimitiveType::Int32; }
    };
    return std::visit(Visitor{}, value);
}

// A held but null shared_ptr counts as null just like monostate. RecordValue dereferences class
// pointers without a check of its own and relies on its callers having asked this first.
bool IsNull(const Value& value) {
    if (std::holds_alternative<std::monostate>(value)) return true;
    if (const auto* cls = std::get_if<std::shared_ptr<ClassObject>>(&value)) return *cls == nullptr;
    if (const auto* arr = std::get_if<std::shared_ptr<ArrayObject>>(&value)) return *arr == nullptr;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Writer

struct WriteFailure {
    // Already starts with the path of the offending value, put there by Fail, for example
    // "root.items[3]: ...".
    std::string message;
};

// Turns a graph into bytes with a work queue. WriteStream numbers the root, writes the header and
// then drains queue_. Each record writes its strings, primitives and value types in place, but
// leaves only a reference to other classes and arrays, which are queued at their first meeting.
// Ids, known libraries, known layouts and the output buffer are all shared across records, so the
// order of calls decides the numbers in the stream. An instance serves one Run, since nothing
// resets that state.
class StreamWriter {
public:
    // The buffer is moved into the result only after WriteStream has finished, so a failure
    // reports its message without the partial bytes. Only WriteFailure is caught; other
    // exceptions, such as running out of memory, reach the caller.
    WriteResult Run(const Value& root) {
        WriteResult result;
        try {
            WriteStream(root);
            result.bytes = std::move(out_);
        } catch (const WriteFailure& failure) {
            result.error = failure.message;
        }
        return result;
    }

private:
    // An object that has its id but whose record is still to be written. The path is that of the
    // first meeting, so errors inside a shared object name the first route to it.
    struct Pending {
        Value object;
        std::int32_t id;
        std::string path;
    };

    // The member names and types last spelled out for a class name, with the id of the record that
    // did so. Later objects of the same layout point at that id instead of repeating the list.
    struct Layout {
        std::int32_t id;
        std::string libraryName;
        std::vector<std::string> names;
        std::vector<TypeInfo> types;
    };

    [[noreturn]] static void Fail(const std::string& path, const std::string& message) {
        throw WriteFailure{path + ": " + message};
    }

    // --- raw output ----------------------------------------------------------------------------------

    void U8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }

    // Emits the lowest byte first, whatever the byte order of the machine: value 0x0102 with count
    // 2 gives 02 01. Bytes of value above count are dropped.
    void LittleEndian(std::uint64_t value, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }

    // Negative ids and bounds go out in two's complement, so -1 becomes FF FF FF FF.
    void I32(std::int32_t value) { LittleEndian(static_cast<std::uint32_t>(value), 4); }

    void LengthPrefixedString(const std::string& text, const std::string& path) {
        // The limit applies to the size in bytes, not to the number of characters.
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            Fail(path, "string too long");
        }
        AppendLengthPrefixedString(out_, text);
    }

    // Surrogates and values above 0x10FFFF are refused because UTF-8 has no encoding for them. The
    // rest take one to four bytes: 0x20AC falls in the three-byte branch and gives E2 82 AC.
    void Utf8Char(char32_t cp, const std::string& path) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail(path, "Char is not a Unicode scalar value");
        if (cp < 0x80) {
            U8(static_cast<std::uint8_t>(cp));
        } else if (cp < 0x800) {
            U8(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
            U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            U8(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
            U8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            U8(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
            U8(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            U8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        }
    }

    // A raw primitive; the value must hold exactly the C++ type of `type`.
    void Primitive(PrimitiveType type, const Value& value, const std::string& path) {
        // There is no conversion: an int32 value in an Int64 slot fails, and so does a null. The
        // exact match is also what lets every std::get below succeed.
        if (!IsPrimitiveValue(value) || PrimitiveTypeOf(value) != type) {
            Fail(path, "expected a value of type " + detail::PrimitiveName(type));
        }
        switch (type) {
        case PrimitiveType::Boolean: U8(std::get<bool>(value) ? 1 : 0); return;
        case PrimitiveType::Byte: U8(std::get<std::uint8_t>(value)); return;
        case PrimitiveType::SByte: U8(static_cast<std::uint8_t>(std::get<std::int8_t>(value))); return;
        case PrimitiveType::Int16: LittleEndian(static_cast<std::uint16_t>(std::get<std::int16_t>(value)), 2); return;
        case PrimitiveType::UInt16: LittleEndian(std::get<std::uint16_t>(value), 2); return;
        case PrimitiveType::Int32: LittleEndian(static_cast<std::uint32_t>(std::get<std::int32_t>(value)), 4); return;
        case PrimitiveType::UInt32: LittleEndian(std::get<std::uint32_t>(value), 4); return;
        case PrimitiveType::Int64: LittleEndian(static_cast<std::uint64_t>(std::get<std::int64_t>(value)), 8); return;
        case PrimitiveType::UInt64: LittleEndian(std::get<std::uint64_t>(value), 8); return;
        // bit_cast keeps the exact bit pattern, so negative zero and NaN payloads survive; a
        // numeric cast would change the value.
        case PrimitiveType::Single: LittleEndian(std::bit_cast<std::uint32_t>(std::get<float>(value)), 4); return;
        case PrimitiveType::Double: LittleEndian(std::bit_cast<std::uint64_t>(std::get<double>(value)), 8); return;
        case PrimitiveType::Char: Utf8Char(std::get<char32_t>(value), path); return;
        // Decimal is the one primitive stored as text, so its syntax is checked before any of it
        // is written.
        case PrimitiveType::Decimal: {
            const std::string& text = std::get<Decimal>(value).text;
            if (!detail::IsDecimalText(text)) Fail(path, "invalid Decimal text \"" + text + "\"");
            LengthPrefixedString(text, path);
            return;
        }
        case PrimitiveType::TimeSpan:
            LittleEndian(static_cast<std::uint64_t>(std::get<TimeSpan>(value).ticks), 8);
            return;
        case PrimitiveType::DateTime: LittleEndian(std::get<DateTime>(value).raw, 8); return;
        }
        Fail(path, "invalid primitive type");
    }

    // --- ids -----------------------------------------------------------------------------------------

    std::int32_t NextNumber(const std::string& path) {
        // Stops before the increment, because overflowing a signed integer is undefined behaviour.
        if (nextId_ == std::numeric_limits<std::int32_t>::max()) Fail(path, "too many objects");
        return nextId_++;
    }

    // Every reference takes a number; an object keeps the number of its first meeting. An immediate
    // repeat of the previous reference takes none.
    std::int32_t ReferenceId(const void* object, bool& isNew, const std::string& path) {
        // Callers pass non-null addresses, so a previous_ of nullptr never matches here and works
        // as "no previous reference".
        if (object == previous_) {
            isNew = false;
            return previousId_;
        }
        // The number is taken before the lookup, so a known object uses one up and leaves a gap.
        // For references A, B, A the ids are 1, 2, 1, and the next new object gets 4. For A, A the
        // second takes nothing and the next new object gets 2.
        const std::int32_t number = NextNumber(path);
        const auto [it, inserted] = ids_.try_emplace(object, number);
        isNew = inserted;
        previous_ = object;
        previousId_ = it->second;
        return it->second;
    }

    // Numbers things that are not tracked by address: strings and libraries. Clearing previous_
    // means that a reference to the same object on both sides of a string is not an immediate
    // repeat and takes a number again.
    std::int32_t UnsharedId(const std::string& path) {
        previous_ = nullptr;
        return NextNumber(path);
    }

    // The first use of a name writes a BinaryLibrary record on the spot. Callers must therefore
    // call this before the first byte of their own record, or the library record would land in the
    // middle of it.
    std::int32_t LibraryId(const std::string& libraryName, const std::string& path) {
        const auto it = libraryIds_.find(libraryName);
        if (it != libraryIds_.end()) return it->second;
        const std::int32_t id = UnsharedId(path);
        libraryIds_.emplace(libraryName, id);
        U8(BinaryLibrary);
        I32(id);
        LengthPrefixedString(libraryName, path);
        return id;
    }

    // --- type information ----------------------------------------------------------------------------

    void CheckTypeInfo(const TypeInfo& type, const std::string& path) {
        if (static_cast<std::uint8_t>(type.binaryType) > 7) Fail(path, "invalid binary type");
        if ((type.binaryType == BinaryType::Primitive || type.binaryType == BinaryType::PrimitiveArray) &&
            !detail::IsPrimitiveCode(static_cast<std::uint8_t>(type.primitiveType))) {
            Fail(path, "invalid primitive type");
        }
        // AdditionalInfo later looks the library up by this name, and ClassRecord and ArrayRecord
        // register it from the same field.
        if (type.binaryType == BinaryType::Class && type.libraryName.empty()) {
            Fail(path, "a Class type needs a library name");
        }
    }

    // Writes the extra data a type code needs; types without any add no bytes. The lookup with
    // at() throws something other than WriteFailure when the name is absent, so LibraryId must
    // have run for it beforehand.
    void AdditionalInfo(const TypeInfo& type, const std::string& path) {
        switch (type.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: U8(static_cast<std::uint8_t>(type.primitiveType)); return;
        case BinaryType::SystemClass: LengthPrefixedString(type.className, path); return;
        case BinaryType::Class:
            LengthPrefixedString(type.className, path);
            I32(libraryIds_.at(type.libraryName));
            return;
        default: return;
        }
    }

    // --- values --------------------------------------------------------------------------------------

    void Reference(const Value& object, const void* address, const std::string& path) {
        bool isNew = false;
        const std::int32_t id = ReferenceId(address, isNew, path);
        // Only the first meeting queues the object; its body follows later as a record of its own.
        // This ends cycles, since in A to B to A the second A is already known, and it keeps long
        // chains of references from recursing.
        if (isNew) queue_.push_back(Pending{object, id, path});
        U8(MemberReference);
        I32(id);
    }

    // Used for strings inside other records and for a string that is itself the root.
    void StringRecord(const std::string& text, std::int32_t id, const std::string& path) {
        U8(BinaryObjectString);
        I32(id);
        LengthPrefixedString(text, path);
    }

    // The value of a member or array item whose type is not Primitive (nulls are handled by the caller).
    void RecordValue(const TypeInfo& type, const Value& value, const std::string& path) {
        const BinaryType bt = type.binaryType;
        if (const auto* text = std::get_if<std::string>(&value)) {
            if (bt != BinaryType::String && bt != BinaryType::Object) Fail(path, "a string where the type is not String or Object");
            // Strings are not shared: the same text met twice is written twice, each time under a
            // new id.
            StringRecord(*text, UnsharedId(path), path);
            return;
        }
        // An Object slot does not fix the type, so the type code goes in front of the raw bytes. A
        // slot declared Primitive never comes here and has no such prefix.
        if (IsPrimitiveValue(value)) {
            if (bt != BinaryType::Object) Fail(path, "a primitive value where the type is not Object");
            U8(MemberPrimitiveTyped);
            U8(static_cast<std::uint8_t>(PrimitiveTypeOf(value)));
            Primitive(PrimitiveTypeOf(value), value, path);
            return;
        }
        if (const auto* cls = std::get_if<std::shared_ptr<ClassObject>>(&value)) {
            if (bt != BinaryType::Object && bt != BinaryType::SystemClass && bt != BinaryType::Class) {
                Fail(path, "a class object where the type is " + std::to_string(static_cast<int>(bt)));
            }
            // Value types are written in place at every occurrence and never enter ids_, so two
            // slots holding the same pointer produce two full copies.
            if ((*cls)->isValueType) {
                InlineValueType(**cls, path);
            } else {
                Reference(value, cls->get(), path);
            }
            return;
        }
        // Strings, primitives and classes have returned by now and the callers handle nulls, so an
        // array is the only alternative left for std::get.
        const auto& arr = std::get<std::shared_ptr<ArrayObject>>(value);
        if (bt == BinaryType::String) Fail(path, "an array where the type is String");
        Reference(value, arr.get(), path);
    }

    // Recurses through ClassRecord, MemberValue and RecordValue back to here for nested value
    // types. inlinePath_ holds the ones still open, and meeting one of them again would recurse
    // without end. The same object in two sibling members is fine, because it has been popped in
    // between.
    void InlineValueType(const ClassObject& object, const std::string& path) {
        for (const ClassObject* open : inlinePath_) {
            if (open == &object) Fail(path, "a value-type object contains itself");
        }
        inlinePath_.push_back(&object);
        if (nextId_ == std::numeric_limits<std::int32_t>::max()) Fail(path, "too many objects");
        // Inline objects draw from the common counter but carry the negated number: with nextId_
        // at 5 the id is -5 and the next number is 6. Unlike UnsharedId, this leaves previous_ as
        // it was.
        const std::int32_t id = -(nextId_++);
        ClassRecord(object, id, path);
        inlinePath_.pop_back();
    }

    // The Primitive case comes first because such a member is bare bytes with no record marker,
    // leaving no way to express null. A null there goes to Primitive and fails.
    void MemberValue(const Member& member, const std::string& path) {
        if (member.type.binaryType == BinaryType::Primitive) {
            Primitive(member.type.primitiveType, member.value, path);
        } else if (IsNull(member.value)) {
            U8(ObjectNull);
        } else {
            RecordValue(member.type, member.value, path);
        }
    }

    // The count may be zero, as ArrayRecord calls this before each non-null item whether or not
    // nulls came before it.
    void NullRun(std::size_t count) { AppendNullRun(out_, count); }

    // --- records -------------------------------------------------------------------------------------

    bool SameLayout(const Layout& layout, const ClassObject& object) const {
        // The size test has to come first, as the loop indexes the object's members by the
        // layout's count. Order matters: the same members in another sequence are a different
        // layout.
        if (layout.libraryName != object.libraryName || layout.names.size() != object.members.size()) return false;
        for (std::size_t i = 0; i < layout.names.size(); ++i) {
            if (layout.names[i] != object.members[i].name || !(layout.types[i] == object.members[i].type)) return false;
        }
        return true;
    }

    // The order of steps is fixed: check the types, write missing library records, write the class
    // header, then the member values. Values carry no names, so they must follow the member order
    // given in the header.
    void ClassRecord(const ClassObject& object, std::int32_t id, const std::string& path) {
        if (object.members.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            Fail(path, "too many members");
        }
        for (const Member& member : object.members) CheckTypeInfo(member.type, path + "." + member.name);
        // Both the class's own library and those of its member types are registered before the
        // header begins, since the header contains their ids.
        if (!object.libraryName.empty()) LibraryId(object.libraryName, path);
        for (const Member& member : object.members) {
            if (member.type.binaryType == BinaryType::Class) LibraryId(member.type.libraryName, path);
        }
        // Only the latest layout of each class name is kept. Objects of one class that alternate
        // between two layouts are each spelled out in full.
        const auto known = layouts_.find(object.className);
        if (known != layouts_.end() && SameLayout(known->second, object)) {
            U8(ClassWithId);
            I32(id);
            // This is the id of the record that listed the members, which may be negative if that
            // was an inline value type.
            I32(known->second.id);
        } else {
            const bool system = object.libraryName.empty();
            U8(system ? SystemClassWithMembersAndTypes : ClassWithMembersAndTypes);
            I32(id);
            LengthPrefixedString(object.className, path);
            I32(static_cast<std::int32_t>(object.members.size()));
            // Three separate passes, because the stream holds all names, then all type codes, then
            // all additional info. For an Int32 member x and a String member y that is x, y, both
            // type codes, then the primitive code of x alone.
            for (const Member& member : object.members) LengthPrefixedString(member.name, path);
            for (const Member& member : object.members) U8(static_cast<std::uint8_t>(member.type.binaryType));
            for (const Member& member : object.members) AdditionalInfo(member.type, path);
            if (!system) I32(libraryIds_.at(object.libraryName));
            // Stored before the member values are written, so that a nested value type of the same
            // class and layout can already refer to this record.
            Layout layout{id, object.libraryName, {}, {}};
            for (const Member& member : object.members) {
                layout.names.push_back(member.name);
                layout.types.push_back(member.type);
            }
            layouts_.insert_or_assign(object.className, std::move(layout));
        }
        for (const Member& member : object.members) MemberValue(member, path + "." + member.name);
    }

    // Checks the whole shape before writing a byte of the record, then picks the most compact
    // header that fits, then writes the items in their stored order.
    void ArrayRecord(const ArrayObject& array, std::int32_t id, const std::string& path) {
        const std::size_t rank = array.lengths.size();
        if (rank == 0 || rank > 32) Fail(path, "array rank must be 1 to 32");
        if (!detail::IsRectangularShape(array.shape) && rank != 1)
            Fail(path, "only rectangular arrays have a rank above 1");
        if (static_cast<std::uint8_t>(array.shape) > 5) Fail(path, "invalid array shape");
        // Shapes with offsets need one lower bound per dimension; the others must have none.
        if (array.lowerBounds.size() != (detail::IsOffsetShape(array.shape) ? rank : 0)) {
            Fail(path, "lower bounds do not match the array shape");
        }
        std::size_t total = 1;
        for (const std::int32_t length : array.lengths) {
            if (length < 0) Fail(path, "negative array length");
            // Keeps the product from overflowing: past this test, total times length is at most
            // the item count plus length. With 12 items, lengths 3 and 4 pass (1 against 5, then 3
            // against 4), while 70000 and 70000 fail at the second, 70000 against 1. A zero length
            // skips the division. The bound is loose, so the exact comparison after the loop is
            // still needed.
            if (length != 0 && total > array.items.size() / static_cast<std::size_t>(length) + 1) {
                Fail(path, "array lengths do not match the item count");
            }
            total *= static_cast<std::size_t>(length);
        }
        if (total != array.items.size()) Fail(path, "array lengths do not match the item count");
        CheckTypeInfo(array.itemType, path + "[]");

        const BinaryType itemType = array.itemType.binaryType;
        const bool single = array.shape == ArrayShape::Single;
        // The short array records have no room for a shape, rank or type name. Every other
        // combination takes the general BinaryArray form, including a Single array of classes.
        if (single && itemType == BinaryType::Primitive) {
            U8(ArraySinglePrimitive);
            I32(id);
            I32(array.lengths[0]);
            U8(static_cast<std::uint8_t>(array.itemType.primitiveType));
        } else if (single && (itemType == BinaryType::Object || itemType == BinaryType::String)) {
            U8(itemType == BinaryType::Object ? ArraySingleObject : ArraySingleString);
            I32(id);
            I32(array.lengths[0]);
        } else {
            // Must precede the BinaryArray marker, because it may write a library record of its
            // own.
            if (itemType == BinaryType::Class) LibraryId(array.itemType.libraryName, path);
            U8(BinaryArray);
            I32(id);
            U8(static_cast<std::uint8_t>(array.shape));
            I32(static_cast<std::int32_t>(rank));
            for (const std::int32_t length : array.lengths) I32(length);
            for (const std::int32_t bound : array.lowerBounds) I32(bound);
            U8(static_cast<std::uint8_t>(itemType));
            AdditionalInfo(array.itemType, path);
        }

        // Primitive items are packed back to back without markers, so a null among them is an
        // error rather than part of a run.
        if (itemType == BinaryType::Primitive) {
            for (std::size_t i = 0; i < array.items.size(); ++i) {
                Primitive(array.itemType.primitiveType, array.items[i], path + "[" + std::to_string(i) + "]");
            }
            return;
        }
        // Consecutive nulls are collected and written as one run just before the next real item.
        // Items a, null, null, b give a, a run of 2, then b.
        std::size_t nulls = 0;
        for (std::size_t i = 0; i < array.items.size(); ++i) {
            if (IsNull(array.items[i])) {
                ++nulls;
                continue;
            }
            NullRun(nulls);
            nulls = 0;
            RecordValue(array.itemType, array.items[i], path + "[" + std::to_string(i) + "]");
        }
        // Writes the nulls at the end of the array, which no later item would flush.
        NullRun(nulls);
    }

    // The id was fixed when the object was queued, so references written earlier already carry it.
    // The string branch serves only a string root, as other strings are never queued.
    void TopLevel(const Pending& pending) {
        if (const auto* cls = std::get_if<std::shared_ptr<ClassObject>>(&pending.object)) {
            ClassRecord(**cls, pending.id, pending.path);
        } else if (const auto* arr = std::get_if<std::shared_ptr<ArrayObject>>(&pending.object)) {
            ArrayRecord(**arr, pending.id, pending.path);
        } else {
            StringRecord(std::get<std::string>(pending.object), pending.id, pending.path);
        }
    }

    void WriteStream(const Value& root) {
        const std::string path = "root";
        std::int32_t rootId = 0;
        // With nulls and primitives refused here, a null address below can only mean a string
        // root.
        if (IsNull(root) || IsPrimitiveValue(root)) Fail(path, "the root must be a class, an array or a string");
        if (const void* address = ObjectAddressOf(root)) {
            bool isNew = false;
            // This is the first number taken, so the root gets 1. Registering its address lets
            // members that point back to the root refer to it instead of queueing it again.
            rootId = ReferenceId(address, isNew, path);
        } else {
            rootId = UnsharedId(path);
        }
        U8(SerializedStreamHeader);
        I32(rootId);
        I32(-1);
        I32(1);
        I32(0);
        // Queued directly, because Reference would also write a MemberReference into the stream.
        queue_.push_back(Pending{root, rootId, path});
        // First in, first out, and TopLevel may add more while it runs. A root holding A and B,
        // where A holds C, comes out as root, A, B, C.
        while (!queue_.empty()) {
            const Pending pending = std::move(queue_.front());
            queue_.pop_front();
            TopLevel(pending);
        }
        U8(MessageEnd);
    }

    // Identity is the address, not the content: two equal but separate objects get separate ids.
    // Strings have no address here and yield nullptr.
    static const void* ObjectAddressOf(const Value& value) {
        if (const auto* cls = std::get_if<std::shared_ptr<ClassObject>>(&value)) return cls->get();
        if (const auto* arr = std::get_if<std::shared_ptr<ArrayObject>>(&value)) return arr->get();
        return nullptr;
    }

    std::string out_;
    // One counter for objects, strings, libraries and inline value types, so their numbers never
    // collide.
    std::int32_t nextId_ = 1;
    // Keyed by raw address, so the graph must stay alive and unchanged while it is being written.
    std::unordered_map<const void*, std::int32_t> ids_;
    const void* previous_ = nullptr;
    std::int32_t previousId_ = 0;
    // Also records which libraries have been written: a name is present exactly when its record
    // has been started.
    std::unordered_map<std::string, std::int32_t> libraryIds_;
    std::unordered_map<std::string, Layout> layouts_;
    std::deque<Pending> queue_;
    // Acts as a stack and is empty between top-level records.
    std::vector<const ClassObject*> inlinePath_;
};

} // namespace

// A fresh writer for each call, so numbering restarts at 1 and no layout or library carries over
// from an earlier stream.
WriteResult Write(const Value& root) { return StreamWriter().Run(root); }

} // namespace engine::nrbf
