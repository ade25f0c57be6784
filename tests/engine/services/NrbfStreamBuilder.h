#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Builds object-graph streams record by record (or byte by byte) for tests, independently of the writer.
class NrbfStreamBuilder {
public:
    // A member's name and type information (binary type byte and its additional bytes).
    struct MemberDecl {
        std::string name;
        std::uint8_t binaryType;
        std::string extra;
    };

    static MemberDecl Primitive(std::string name, std::uint8_t primitiveType) {
        return {std::move(name), 0, std::string(1, static_cast<char>(primitiveType))};
    }
    static MemberDecl String(std::string name) { return {std::move(name), 1, {}}; }
    static MemberDecl Object(std::string name) { return {std::move(name), 2, {}}; }
    static MemberDecl SystemClass(std::string name, std::string_view className) {
        return {std::move(name), 3, NrbfStreamBuilder().Text(className).bytes};
    }
    static MemberDecl Class(std::string name, std::string_view className, std::int32_t libraryId) {
        return {std::move(name), 4, NrbfStreamBuilder().Text(className).Int32(libraryId).bytes};
    }

    NrbfStreamBuilder& Byte(std::uint8_t value) {
        bytes.push_back(static_cast<char>(value));
        return *this;
    }
    NrbfStreamBuilder& Int32(std::int32_t value) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
        return *this;
    }
    NrbfStreamBuilder& Int64(std::int64_t value) {
        for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        return *this;
    }
    NrbfStreamBuilder& Single(float value) { return Int32(std::bit_cast<std::int32_t>(value)); }
    NrbfStreamBuilder& Raw(std::string_view raw) {
        bytes += raw;
        return *this;
    }
    // A length-prefixed string.
    NrbfStreamBuilder& Text(std::string_view text) {
        auto length = static_cast<std::uint32_t>(text.size());
        do {
            std::uint8_t byte = length & 0x7F;
            length >>= 7;
            if (length != 0) byte |= 0x80;
            Byte(byte);
        } while (length != 0);
        return Raw(text);
    }

    NrbfStreamBuilder& Header(std::int32_t rootId = 1) { return Byte(0).Int32(rootId).Int32(-1).Int32(1).Int32(0); }
    NrbfStreamBuilder& Library(std::int32_t id, std::string_view name) { return Byte(12).Int32(id).Text(name); }
    // ClassWithMembersAndTypes with a library, SystemClassWithMembersAndTypes without.
    NrbfStreamBuilder& Class(std::int32_t id, std::string_view name, std::initializer_list<MemberDecl> members,
                             std::optional<std::int32_t> libraryId) {
        Byte(libraryId ? 5 : 4).Int32(id).Text(name).Int32(static_cast<std::int32_t>(members.size()));
        for (const MemberDecl& m : members) Text(m.name);
        for (const MemberDecl& m : members) Byte(m.binaryType);
        for (const MemberDecl& m : members) Raw(m.extra);
        if (libraryId) Int32(*libraryId);
        return *this;
    }
    NrbfStreamBuilder& ClassWithId(std::int32_t id, std::int32_t metadataId) { return Byte(1).Int32(id).Int32(metadataId); }
    NrbfStreamBuilder& Ref(std::int32_t id) { return Byte(9).Int32(id); }
    NrbfStreamBuilder& Null() { return Byte(10); }
    NrbfStreamBuilder& Nulls256(std::uint8_t count) { return Byte(13).Byte(count); }
    NrbfStreamBuilder& NullsMultiple(std::int32_t count) { return Byte(14).Int32(count); }
    NrbfStreamBuilder& StringObject(std::int32_t id, std::string_view text) { return Byte(6).Int32(id).Text(text); }
    NrbfStreamBuilder& Boxed(std::uint8_t primitiveType) { return Byte(8).Byte(primitiveType); } // value follows
    NrbfStreamBuilder& ObjectArray(std::int32_t id, std::int32_t length) { return Byte(16).Int32(id).Int32(length); }
    NrbfStreamBuilder& StringArray(std::int32_t id, std::int32_t length) { return Byte(17).Int32(id).Int32(length); }
    NrbfStreamBuilder& PrimitiveArray(std::int32_t id, std::int32_t length, std::uint8_t primitiveType) {
        return Byte(15).Int32(id).Int32(length).Byte(primitiveType);
    }
    // A one-dimensional BinaryArray of class-typed items.
    NrbfStreamBuilder& ClassArray(std::int32_t id, std::int32_t length, std::string_view className,
                                  std::int32_t libraryId) {
        return Byte(7).Int32(id).Byte(0).Int32(1).Int32(length).Byte(4).Text(className).Int32(libraryId);
    }
    NrbfStreamBuilder& End() { return Byte(11); }

    std::string bytes;
};

// Primitive type codes of the format.
namespace nrbf_code {
inline constexpr std::uint8_t Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8,
                              Int64 = 9, SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14,
                              UInt32 = 15, UInt64 = 16;
}
