// Reading an object graph from its bytes, within the caller's limits: every failure names its offset.

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/services/ObjectGraph.h"
#include "engine/services/ObjectGraphFormat.h"

namespace engine::nrbf {
namespace {


std::string RecordName(std::uint8_t type) {
    switch (type) {
    case SerializedStreamHeader: return "SerializedStreamHeader";
    case ClassWithId: return "ClassWithId";
    case SystemClassWithMembers: return "SystemClassWithMembers";
    case ClassWithMembers: return "ClassWithMembers";
    case SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case BinaryObjectString: return "BinaryObjectString";
    case BinaryArray: return "BinaryArray";
    case MemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case MemberReference: return "MemberReference";
    case ObjectNull: return "ObjectNull";
    case MessageEnd: return "MessageEnd";
    case BinaryLibrary: return "BinaryLibrary";
    case ObjectNullMultiple256: return "ObjectNullMultiple256";
    case ObjectNullMultiple: return "ObjectNullMultiple";
    case ArraySinglePrimitive: return "ArraySinglePrimitive";
    case ArraySingleObject: return "ArraySingleObject";
    case ArraySingleString: return "ArraySingleString";
    case MethodCall: return "MethodCall";
    case MethodReturn: return "MethodReturn";
    default: return "unknown record type " + std::to_string(type);
    }
}

// The fewest bytes a raw value of the type takes (Char and Decimal vary in size).
std::size_t MinimumSize(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
    case PrimitiveType::Char:
    case PrimitiveType::Decimal: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// Reader

struct ReadFailure {
    std::size_t offset;
    std::string message;
};

struct ClassLayout {
    std::string className;
    std::string libraryName;
    std::vector<std::string> names;
    std::vector<TypeInfo> types;

    // About what one object of this layout takes in memory.
    std::size_t Bytes() const {
        std::size_t bytes = sizeof(ClassObject) + className.size() + libraryName.size();
        for (std::size_t i = 0; i < names.size(); ++i) {
            bytes += sizeof(Member) + names[i].size() + types[i].className.size() + types[i].libraryName.size();
        }
        return bytes;
    }
};

class StreamReader {
public:
    StreamReader(std::string_view bytes, const ReadLimits& limits)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()), limits_(limits) {}

    ReadResult Run() {
        ReadResult result;
        try {
            result.root = ReadStream();
        } catch (const ReadFailure& failure) {
            result.root = std::monostate{};
            result.error = "byte " + std::to_string(failure.offset) + ": " + failure.message;
        } catch (const std::bad_alloc&) {
            result.root = std::monostate{};
            result.error = "byte " + std::to_string(pos_) + ": out of memory";
        }
        if (!result.ok()) Dismantle();
        return result;
    }

private:
    // A class or array whose members or items are still being read.
    struct Frame {
        std::shared_ptr<ClassObject> cls;
        std::shared_ptr<ArrayObject> arr;
        std::size_t next = 0;
        std::size_t count = 0;
    };

    // A reference to an object that had not been read yet when the reference was.
    struct Fixup {
        std::shared_ptr<ClassObject> cls;
        std::shared_ptr<ArrayObject> arr;
        std::size_t index;
        std::int32_t id;
        std::size_t offset;
    };

    struct ObjectEntry {
        Value value;
        std::int32_t id;
        std::size_t offset;
    };

    [[noreturn]] static void Fail(std::size_t offset, std::string message) {
        throw ReadFailure{offset, std::move(message)};
    }

    // --- raw input -----------------------------------------------------------------------------------

    std::size_t Remaining() const { return size_ - pos_; }

    void Need(std::size_t count, const char* what) const {
        if (Remaining() < count) {
            Fail(pos_, std::string("the stream ends inside ") + what + " (" + std::to_string(count) +
                           " bytes needed, " + std::to_string(Remaining()) + " left)");
        }
    }

    std::uint64_t ReadLittleEndian(std::size_t count, const char* what) {
        Need(count, what);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{data_[pos_ + i]} << (8 * i);
        pos_ += count;
        return value;
    }

    std::uint8_t U8(const char* what) { return static_cast<std::uint8_t>(ReadLittleEndian(1, what)); }
    std::int32_t I32(const char* what) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(4, what)));
    }

    std::string LengthPrefixedString(const char* what) {
        const std::size_t start = pos_;
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            const std::uint8_t byte = U8(what);
            if (i == 4) {
                if (byte > 0x07) Fail(start, std::string("bad string length prefix of ") + what);
                length |= std::uint32_t{byte} << 28;
                break;
            }
            length |= std::uint32_t{byte & 0x7Fu} << (7 * i);
            if ((byte & 0x80u) == 0) break;
        }
        if (length > Remaining()) {
            Fail(start, std::string("length ") + std::to_string(length) + " of " + what +
                            " exceeds the remaining input (" + std::to_string(Remaining()) + " bytes)");
        }
        std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += length;
        return text;
    }

    PrimitiveType PrimitiveCode(const char* what) {
        const std::size_t at = pos_;
        const std::uint8_t code = U8(what);
        if (!detail::IsPrimitiveCode(code)) Fail(at, "invalid primitive type " + std::to_string(code) + " in " + what);
        return static_cast<PrimitiveType>(code);
    }

    char32_t Utf8Char() {
        const std::size_t at = pos_;
        const std::uint8_t lead = U8("a Char");
        if (lead < 0x80) return lead;
        std::size_t extra = 0;
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07u;
        } else {
            Fail(at, "invalid UTF-8 lead byte in a Char");
        }
        for (std::size_t i = 0; i < extra; ++i) {
            const std::uint8_t next = U8("a Char");
            if ((next & 0xC0u) != 0x80u) Fail(at, "invalid UTF-8 sequence in a Char");
            cp = (cp << 6) | (next & 0x3Fu);
        }
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail(at, "invalid Char code point");
        return cp;
    }

    Value ReadPrimitive(PrimitiveType type) {
        switch (type) {
        case PrimitiveType::Boolean: return U8("a Boolean") != 0;
        case PrimitiveType::Byte: return static_cast<std::uint8_t>(ReadLittleEndian(1, "a Byte"));
        case PrimitiveType::SByte:
            return static_cast<std::int8_t>(static_cast<std::uint8_t>(ReadLittleEndian(1, "an SByte")));
        case PrimitiveType::Int16:
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(ReadLittleEndian(2, "an Int16")));
        case PrimitiveType::UInt16: return static_cast<std::uint16_t>(ReadLittleEndian(2, "a UInt16"));
        case PrimitiveType::Int32:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(4, "an Int32")));
        case PrimitiveType::UInt32: return static_cast<std::uint32_t>(ReadLittleEndian(4, "a UInt32"));
        case PrimitiveType::Int64: return static_cast<std::int64_t>(ReadLittleEndian(8, "an Int64"));
        case PrimitiveType::UInt64: return ReadLittleEndian(8, "a UInt64");
        case PrimitiveType::Single:
            return std::bit_cast<float>(static_cast<std::uint32_t>(ReadLittleEndian(4, "a Single")));
        case PrimitiveType::Double: return std::bit_cast<double>(ReadLittleEndian(8, "a Double"));
        case PrimitiveType::Char: return Utf8Char();
        case PrimitiveType::Decimal: {
            const std::size_t at = pos_;
            std::string text = LengthPrefixedString("a Decimal");
            if (!detail::IsDecimalText(text)) Fail(at, "invalid Decimal text");
            return Decimal{std::move(text)};
        }
        case PrimitiveType::TimeSpan:
            return TimeSpan{static_cast<std::int64_t>(ReadLittleEndian(8, "a TimeSpan"))};
        case PrimitiveType::DateTime: return DateTime{ReadLittleEndian(8, "a DateTime")};
        }
        Fail(pos_, "invalid primitive type");
    }

    // Reads `count` raw primitives into `items`, after checking that the input can hold them.
    void ReadPrimitiveItems(PrimitiveType type, std::size_t count, std::vector<Value>& items, std::size_t at) {
        if (count > Remaining() / MinimumSize(type)) {
            Fail(at, "array of " + std::to_string(count) + " " + detail::PrimitiveName(type) +
                         " values exceeds the remaining input (" + std::to_string(Remaining()) + " bytes)");
        }
        items.reserve(count);
        for (std::size_t i = 0; i < count; ++i) items.push_back(ReadPrimitive(type));
    }

    // --- bookkeeping ---------------------------------------------------------------------------------

    void TakeSlots(std::size_t count, std::size_t at) {
        if (count > limits_.maxSlots - slotsUsed_) {
            Fail(at, "too many members and array items in the stream (limit " + std::to_string(limits_.maxSlots) +
                         ")");
        }
        slotsUsed_ += count;
    }

    void Charge(std::size_t bytes, std::size_t at) {
        if (bytes > limits_.maxBytes - bytesUsed_) {
            Fail(at, "the object graph would take more than " + std::to_string(limits_.maxBytes) + " bytes");
        }
        bytesUsed_ += bytes;
    }

    void Register(std::int32_t id, const Value& object, std::size_t at) {
        if (id == 0) Fail(at, "object id 0 is not allowed");
        if (order_.size() >= limits_.maxObjects) {
            Fail(at, "too many objects in the stream (limit " + std::to_string(limits_.maxObjects) + ")");
        }
        if (!objectIndex_.emplace(id, order_.size()).second) {
            Fail(at, "duplicate object id " + std::to_string(id));
        }
        order_.push_back(ObjectEntry{object, id, at});
    }

    // A reference to a string copies it.
    void ChargeCopy(const Value& object, std::size_t at) {
        if (const auto* text = std::get_if<std::string>(&object)) Charge(text->size(), at);
    }

    const Value* FindObject(std::int32_t id) const {
        const auto it = objectIndex_.find(id);
        return it == objectIndex_.end() ? nullptr : &order_[it->second].value;
    }

    const std::string& LibraryName(std::int32_t id, std::size_t at) {
        const auto it = libraries_.find(id);
        if (it == libraries_.end()) Fail(at, "library id " + std::to_string(id) + " has no earlier BinaryLibrary");
        return it->second;
    }

    void ReadLibrary(std::size_t at) {
        const std::int32_t id = I32("a BinaryLibrary id");
        std::string name = LengthPrefixedString("a library name");
        if (id <= 0) Fail(at, "library id " + std::to_string(id) + " is not positive");
        if (!libraries_.emplace(id, std::move(name)).second) {
            Fail(at, "duplicate library id " + std::to_string(id));
        }
    }

    // --- records -------------------------------------------------------------------------------------

    TypeInfo ReadAdditionalInfo(BinaryType binaryType) {
        switch (binaryType) {
        case BinaryType::Primitive: return TypeInfo::Primitive(PrimitiveCode("a member type"));
        case BinaryType::PrimitiveArray: return TypeInfo::PrimitiveArray(PrimitiveCode("a member type"));
        case BinaryType::SystemClass: return TypeInfo::SystemClass(LengthPrefixedString("a system class name"));
        case BinaryType::Class: {
            std::string name = LengthPrefixedString("a class name");
            const std::size_t at = pos_;
            const std::string& library = LibraryName(I32("a class's library id"), at);
            Charge(library.size(), at); // a few bytes of input copy the whole library name
            return TypeInfo::Class(std::move(name), library);
        }
        case BinaryType::String: return TypeInfo::String();
        case BinaryType::Object: return TypeInfo::Object();
        case BinaryType::ObjectArray: return TypeInfo::ObjectArray();
        case BinaryType::StringArray: return TypeInfo::StringArray();
        }
        Fail(pos_, "invalid binary type");
    }

    BinaryType ReadBinaryType(const char* what) {
        const std::size_t at = pos_;
        const std::uint8_t code = U8(what);
        if (code > 7) Fail(at, "invalid binary type " + std::to_string(code) + " in " + what);
        return static_cast<BinaryType>(code);
    }

    static Frame ClassFrame(const std::shared_ptr<ClassObject>& object) {
        return Frame{object, nullptr, 0, object->members.size()};
    }

    Frame ReadClassWithId(std::size_t at, bool nested, Value& out) {
        const std::int32_t id = I32("a ClassWithId object id");
        const std::size_t metaAt = pos_;
        const std::int32_t metadataId = I32("a ClassWithId metadata id");
        const auto it = layouts_.find(metadataId);
        if (it == layouts_.end()) {
            Fail(metaAt, "ClassWithId refers to metadata id " + std::to_string(metadataId) +
                             ", which no earlier class record defines");
        }
        const ClassLayout& layout = *it->second;
        TakeSlots(layout.names.size(), at);
        Charge(layout.Bytes(), at);
        auto object = std::make_shared<ClassObject>();
        object->className = layout.className;
        object->libraryName = layout.libraryName;
        object->isValueType = nested;
        object->members.reserve(layout.names.size());
        for (std::size_t i = 0; i < layout.names.size(); ++i) {
            object->members.push_back(Member{layout.names[i], layout.types[i], {}});
        }
        out = object;
        Register(id, out, at);
        layouts_.emplace(id, it->second);
        return ClassFrame(object);
    }

    Frame ReadClassWithMembersAndTypes(std::uint8_t record, std::size_t at, bool nested, Value& out) {
        const std::int32_t id = I32("a class object id");
        auto layout = std::make_shared<ClassLayout>();
        layout->className = LengthPrefixedString("a class name");
        const std::size_t countAt = pos_;
        const std::int32_t count = I32("a member count");
        // Each member takes at least a one-byte name length and a one-byte binary type.
        if (count < 0 || static_cast<std::size_t>(count) > Remaining() / 2) {
            Fail(countAt, "member count " + std::to_string(count) + " is negative or exceeds the remaining input");
        }
        const auto memberCount = static_cast<std::size_t>(count);
        TakeSlots(memberCount, countAt);
        layout->names.reserve(memberCount);
        std::unordered_set<std::string_view> seen;
        for (std::size_t i = 0; i < memberCount; ++i) {
            const std::size_t nameAt = pos_;
            layout->names.push_back(LengthPrefixedString("a member name"));
            if (!seen.insert(layout->names.back()).second) {
                Fail(nameAt, "duplicate member name \"" + layout->names.back() + "\"");
            }
        }
        std::vector<BinaryType> binaryTypes;
        binaryTypes.reserve(memberCount);
        for (std::size_t i = 0; i < memberCount; ++i) binaryTypes.push_back(ReadBinaryType("a member type"));
        layout->types.reserve(memberCount);
        for (std::size_t i = 0; i < memberCount; ++i) layout->types.push_back(ReadAdditionalInfo(binaryTypes[i]));
        if (record == ClassWithMembersAndTypes) {
            const std::size_t libraryAt = pos_;
            const std::string& library = LibraryName(I32("a class's library id"), libraryAt);
            Charge(library.size(), libraryAt);
            layout->libraryName = library;
        }
        Charge(layout->Bytes(), at); // the object's copy of the layout

        auto object = std::make_shared<ClassObject>();
        object->className = layout->className;
        object->libraryName = layout->libraryName;
        object->isValueType = nested;
        object->members.reserve(memberCount);
        for (std::size_t i = 0; i < memberCount; ++i) {
            object->members.push_back(Member{layout->names[i], layout->types[i], {}});
        }
        out = object;
        Register(id, out, at);
        layouts_.emplace(id, std::move(layout));
        return ClassFrame(object);
    }

    Frame ReadArraySingle(std::uint8_t record, std::size_t at, Value& out) {
        const std::int32_t id = I32("an array object id");
        const std::size_t lengthAt = pos_;
        const std::int32_t length = I32("an array length");
        if (length < 0) Fail(lengthAt, "negative array length " + std::to_string(length));
        const auto count = static_cast<std::size_t>(length);
        TakeSlots(count, lengthAt);
        Charge(sizeof(ArrayObject) + count * sizeof(Value), lengthAt);
        auto array = std::make_shared<ArrayObject>();
        array->lengths = {length};
        Frame frame{nullptr, array, 0, 0};
        if (record == ArraySinglePrimitive) {
            const PrimitiveType type = PrimitiveCode("an array item type");
            array->itemType = TypeInfo::Primitive(type);
            ReadPrimitiveItems(type, count, array->items, lengthAt);
        } else {
            array->itemType = record == ArraySingleString ? TypeInfo::String() : TypeInfo::Object();
            array->items.resize(count);
            frame.count = count;
        }
        out = array;
        Register(id, out, at);
        return frame;
    }

    Frame ReadBinaryArray(std::size_t at, Value& out) {
        const std::int32_t id = I32("an array object id");
        const std::size_t shapeAt = pos_;
        const std::uint8_t shapeCode = U8("an array shape");
        if (shapeCode > 5) Fail(shapeAt, "invalid array shape " + std::to_string(shapeCode));
        const auto shape = static_cast<ArrayShape>(shapeCode);
        const std::size_t rankAt = pos_;
        const std::int32_t rank = I32("an array rank");
        constexpr std::int32_t MaxRank = 32;
        if (detail::IsRectangularShape(shape) ? (rank < 1 || rank > MaxRank) : rank != 1) {
            Fail(rankAt, "invalid rank " + std::to_string(rank) + " for this array shape");
        }
        auto array = std::make_shared<ArrayObject>();
        array->shape = shape;
        array->lengths.clear();
        std::size_t total = 1;
        bool empty = false;
        for (std::int32_t d = 0; d < rank; ++d) {
            const std::size_t lengthAt = pos_;
            const std::int32_t length = I32("an array length");
            if (length < 0) Fail(lengthAt, "negative array length " + std::to_string(length));
            array->lengths.push_back(length);
            if (length == 0) empty = true;
            if (!empty) {
                if (static_cast<std::size_t>(length) > limits_.maxSlots / total) {
                    Fail(lengthAt, "array is larger than the item limit (" + std::to_string(limits_.maxSlots) + ")");
                }
                total *= static_cast<std::size_t>(length);
            }
        }
        if (empty) total = 0;
        if (detail::IsOffsetShape(shape)) {
            for (std::int32_t d = 0; d < rank; ++d) array->lowerBounds.push_back(I32("an array lower bound"));
        }
        const BinaryType itemBinaryType = ReadBinaryType("an array item type");
        array->itemType = ReadAdditionalInfo(itemBinaryType);
        TakeSlots(total, at);
        Charge(sizeof(ArrayObject) + total * sizeof(Value), at);
        Frame frame{nullptr, array, 0, 0};
        if (itemBinaryType == BinaryType::Primitive) {
            ReadPrimitiveItems(array->itemType.primitiveType, total, array->items, at);
        } else {
            array->items.resize(total);
            frame.count = total;
        }
        out = array;
        Register(id, out, at);
        return frame;
    }

    // Reads a class, array or string record (its record type byte already read). The object is stored in
    // `out`; the returned frame has the members or items still to be read (count 0 for none).
    Frame ReadObjectRecord(std::uint8_t record, std::size_t at, bool nested, Value& out) {
        switch (record) {
        case ClassWithId: return ReadClassWithId(at, nested, out);
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes: return ReadClassWithMembersAndTypes(record, at, nested, out);
        case SystemClassWithMembers:
        case ClassWithMembers:
            Fail(at, RecordName(record) + " records (without member types) are not supported");
        case ArraySinglePrimitive:
        case ArraySingleObject:
        case ArraySingleString: return ReadArraySingle(record, at, out);
        case BinaryArray: return ReadBinaryArray(at, out);
        case BinaryObjectString: {
            const std::int32_t id = I32("a string object id");
            out = LengthPrefixedString("a string");
            Charge(std::get<std::string>(out).size(), at);
            Register(id, out, at);
            return Frame{};
        }
        default: break;
        }
        Fail(at, "unexpected " + RecordName(record) + " record");
    }

    static bool IsObjectRecord(std::uint8_t record) {
        switch (record) {
        case ClassWithId:
        case SystemClassWithMembers:
        case ClassWithMembers:
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes:
        case BinaryObjectString:
        case BinaryArray:
        case ArraySinglePrimitive:
        case ArraySingleObject:
        case ArraySingleString: return true;
        default: return false;
        }
    }

    // --- slots ---------------------------------------------------------------------------------------

    static const TypeInfo& SlotType(const Frame& frame) {
        return frame.cls ? frame.cls->members[frame.next].type : frame.arr->itemType;
    }

    static Value& SlotValue(Frame& frame, std::size_t index) {
        return frame.cls ? frame.cls->members[index].value : frame.arr->items[index];
    }

    void SkipNulls(Frame& frame, std::size_t count, std::size_t at) {
        const std::size_t left = frame.count - frame.next;
        if (count > left) {
            Fail(at, "a run of " + std::to_string(count) + " nulls is longer than the " + std::to_string(left) +
                         (frame.cls ? " members left" : " items left"));
        }
        if (frame.cls) {
            for (std::size_t i = frame.next; i < frame.next + count; ++i) {
                if (frame.cls->members[i].type.binaryType == BinaryType::Primitive) {
                    Fail(at, "a run of nulls covers the primitive member \"" + frame.cls->members[i].name + "\"");
                }
            }
        }
        frame.next += count;
    }

    void AssignReference(Frame& frame, std::int32_t id, std::size_t at) {
        if (id <= 0) Fail(at, "member reference to id " + std::to_string(id) + ", which is not positive");
        if (const Value* object = FindObject(id)) {
            ChargeCopy(*object, at);
            SlotValue(frame, frame.next) = *object;
        } else {
            fixups_.push_back(Fixup{frame.cls, frame.arr, frame.next, id, at});
        }
        ++frame.next;
    }

    // Reads the next member or item of the innermost open frame.
    void ReadSlot() {
        Frame& frame = stack_.back();
        if (SlotType(frame).binaryType == BinaryType::Primitive) {
            SlotValue(frame, frame.next) = ReadPrimitive(SlotType(frame).primitiveType);
            ++frame.next;
            return;
        }
        const std::size_t at = pos_;
        const std::uint8_t record = U8("a record type");
        switch (record) {
        case BinaryLibrary: ReadLibrary(at); return;
        case ObjectNull: ++frame.next; return;
        case ObjectNullMultiple256: SkipNulls(frame, U8("a null count"), at); return;
        case ObjectNullMultiple: {
            const std::int32_t count = I32("a null count");
            if (count <= 0) Fail(at, "null count " + std::to_string(count) + " is not positive");
            SkipNulls(frame, static_cast<std::size_t>(count), at);
            return;
        }
        case MemberReference: AssignReference(frame, I32("a reference id"), at); return;
        case MemberPrimitiveTyped: {
            const PrimitiveType type = PrimitiveCode("a MemberPrimitiveTyped");
            SlotValue(frame, frame.next) = ReadPrimitive(type);
            ++frame.next;
            return;
        }
        default: break;
        }
        if (!IsObjectRecord(record)) {
            Fail(at, "unexpected " + RecordName(record) + " record as a " +
                         (frame.cls ? "member of " + frame.cls->className : std::string("array item")));
        }
        Value object;
        Frame child = ReadObjectRecord(record, at, true, object);
        Frame& parent = stack_.back(); // ReadObjectRecord does not touch the stack; stay explicit anyway
        SlotValue(parent, parent.next) = std::move(object);
        ++parent.next;
        if (child.count > 0) stack_.push_back(std::move(child));
    }

    // --- stream --------------------------------------------------------------------------------------

    Value ReadStream() {
        if (size_ == 0) Fail(0, "empty stream");
        if (data_[0] != SerializedStreamHeader) {
            Fail(0, "the stream does not start with a SerializedStreamHeader (record type " +
                        std::to_string(data_[0]) + ")");
        }
        pos_ = 1;
        const std::int32_t rootId = I32("the header's root id");
        I32("the header id");
        const std::size_t versionAt = pos_;
        const std::int32_t major = I32("the major version");
        const std::int32_t minor = I32("the minor version");
        if (major != 1 || minor != 0) {
            Fail(versionAt, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        }

        for (;;) {
            if (!stack_.empty()) {
                if (stack_.back().next == stack_.back().count) {
                    stack_.pop_back();
                } else {
                    ReadSlot();
                }
                continue;
            }
            const std::size_t at = pos_;
            if (Remaining() == 0) Fail(at, "the stream ends before its MessageEnd record");
            const std::uint8_t record = U8("a record type");
            if (record == MessageEnd) break;
            if (record == BinaryLibrary) {
                ReadLibrary(at);
                continue;
            }
            if (!IsObjectRecord(record)) Fail(at, "unexpected " + RecordName(record) + " record at the top level");
            Value object;
            Frame frame = ReadObjectRecord(record, at, false, object);
            if (frame.count > 0) stack_.push_back(std::move(frame));
        }
        if (Remaining() != 0) Fail(pos_, std::to_string(Remaining()) + " bytes after the MessageEnd record");

        for (const Fixup& fixup : fixups_) {
            const Value* object = FindObject(fixup.id);
            if (object == nullptr) {
                Fail(fixup.offset, "reference to object id " + std::to_string(fixup.id) + ", which is not in the stream");
            }
            ChargeCopy(*object, fixup.offset);
            (fixup.cls ? fixup.cls->members[fixup.index].value : fixup.arr->items[fixup.index]) = *object;
        }
        fixups_.clear();

        const Value* root = FindObject(rootId);
        if (root == nullptr) Fail(1, "root object id " + std::to_string(rootId) + " is not in the stream");
        CheckAcyclic();
        return *root;
    }

    static const void* ObjectAddress(const Value& value) {
        if (const auto* cls = std::get_if<std::shared_ptr<ClassObject>>(&value)) return cls->get();
        if (const auto* arr = std::get_if<std::shared_ptr<ArrayObject>>(&value)) return arr->get();
        return nullptr;
    }

    // Depth-first search without recursion: an edge back to an object on the current path is a cycle.
    // Each object's depth (the longest chain of objects below it, itself included) is known once all
    // its children are done.
    void CheckAcyclic() {
        std::unordered_map<const void*, std::size_t> entryOf;
        for (std::size_t i = 0; i < order_.size(); ++i) {
            if (const void* address = ObjectAddress(order_[i].value)) entryOf.emplace(address, i);
        }
        enum : std::uint8_t { Unseen, OnPath, Done };
        std::vector<std::uint8_t> state(order_.size(), Unseen);
        std::vector<std::size_t> depth(order_.size(), 0);
        struct Step {
            std::size_t entry;
            std::size_t child;
            std::size_t deepestChild;
        };
        auto childCount = [&](std::size_t entry) -> std::size_t {
            const Value& v = order_[entry].value;
            if (const auto* cls = std::get_if<std::shared_ptr<ClassObject>>(&v)) return (*cls)->members.size();
            if (const auto* arr = std::get_if<std::shared_ptr<ArrayObject>>(&v)) return (*arr)->items.size();
            return 0;
        };
        auto child = [&](std::size_t entry, std::size_t index) -> const Value& {
            const Value& v = order_[entry].value;
            if (const auto* cls = std::get_if<std::shared_ptr<ClassObject>>(&v)) return (*cls)->members[index].value;
            return std::get<std::shared_ptr<ArrayObject>>(v)->items[index];
        };
        std::vector<Step> path;
        for (std::size_t start = 0; start < order_.size(); ++start) {
            if (state[start] != Unseen) continue;
            state[start] = OnPath;
            path.push_back(Step{start, 0, 0});
            while (!path.empty()) {
                Step& step = path.back();
                if (step.child == childCount(step.entry)) {
                    const std::size_t finished = step.entry;
                    depth[finished] = step.deepestChild + 1;
                    if (depth[finished] > limits_.maxDepth) {
                        Fail(order_[finished].offset, "objects nested deeper than " +
                                                          std::to_string(limits_.maxDepth) + " levels");
                    }
                    state[finished] = Done;
                    path.pop_back();
                    if (!path.empty()) path.back().deepestChild = std::max(path.back().deepestChild, depth[finished]);
                    continue;
                }
                const void* address = ObjectAddress(child(step.entry, step.child++));
                if (address == nullptr) continue;
                const auto found = entryOf.find(address);
                if (found == entryOf.end()) continue; // cannot happen: every object is registered
                const std::size_t next = found->second;
                if (state[next] == OnPath) {
                    Fail(order_[next].offset, "reference cycle through object id " + std::to_string(order_[next].id));
                }
                if (state[next] == Done) {
                    step.deepestChild = std::max(step.deepestChild, depth[next]);
                } else {
                    state[next] = OnPath;
                    path.push_back(Step{next, 0, 0}); // `step` is not used after this
                }
            }
        }
    }

    // After a failure the objects read so far may reference each other in a cycle; clearing their
    // contents lets the shared_ptrs free them.
    void Dismantle() {
        for (ObjectEntry& entry : order_) {
            if (auto* cls = std::get_if<std::shared_ptr<ClassObject>>(&entry.value)) (*cls)->members.clear();
            if (auto* arr = std::get_if<std::shared_ptr<ArrayObject>>(&entry.value)) (*arr)->items.clear();
        }
        order_.clear();
        objectIndex_.clear();
        fixups_.clear();
        stack_.clear();
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    ReadLimits limits_;
    std::size_t slotsUsed_ = 0;
    std::size_t bytesUsed_ = 0;
    std::unordered_map<std::int32_t, std::string> libraries_;
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassLayout>> layouts_;
    std::unordered_map<std::int32_t, std::size_t> objectIndex_;
    std::vector<ObjectEntry> order_;
    std::vector<Fixup> fixups_;
    std::vector<Frame> stack_;
};

} // namespace

ReadResult Read(std::string_view bytes, const ReadLimits& limits) { return StreamReader(bytes, limits).Run(); }

} // namespace engine::nrbf
