#include "engine/services/ObjectGraph.h"

#include <string>
#include <utility>

namespace engine::nrbf {

// ---------------------------------------------------------------------------------------------------
// Value model helpers

TypeInfo TypeInfo::Primitive(PrimitiveType type) {
    TypeInfo info;
    info.binaryType = BinaryType::Primitive;
    info.primitiveType = type;
    return info;
}

TypeInfo TypeInfo::String() {
    TypeInfo info;
    info.binaryType = BinaryType::String;
    return info;
}

TypeInfo TypeInfo::Object() { return TypeInfo{}; }

TypeInfo TypeInfo::SystemClass(std::string className) {
    TypeInfo info;
    info.binaryType = BinaryType::SystemClass;
    info.className = std::move(className);
    return info;
}

TypeInfo TypeInfo::Class(std::string className, std::string libraryName) {
    TypeInfo info;
    info.binaryType = BinaryType::Class;
    info.className = std::move(className);
    info.libraryName = std::move(libraryName);
    return info;
}

TypeInfo TypeInfo::ObjectArray() {
    TypeInfo info;
    info.binaryType = BinaryType::ObjectArray;
    return info;
}

TypeInfo TypeInfo::StringArray() {
    TypeInfo info;
    info.binaryType = BinaryType::StringArray;
    return info;
}

TypeInfo TypeInfo::PrimitiveArray(PrimitiveType type) {
    TypeInfo info;
    info.binaryType = BinaryType::PrimitiveArray;
    info.primitiveType = type;
    return info;
}

bool operator==(const TypeInfo& a, const TypeInfo& b) {
    if (a.binaryType != b.binaryType) return false;
    switch (a.binaryType) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: return a.primitiveType == b.primitiveType;
    case BinaryType::SystemClass: return a.className == b.className;
    case BinaryType::Class: return a.className == b.className && a.libraryName == b.libraryName;
    default: return true;
    }
}

const Member* ClassObject::Find(std::string_view memberName) const {
    for (const Member& member : members) {
        if (member.name == memberName) return &member;
    }
    return nullptr;
}

Member* ClassObject::Find(std::string_view memberName) {
    return const_cast<Member*>(std::as_const(*this).Find(memberName));
}


void AppendLengthPrefixedString(std::string& out, std::string_view text) {
    auto length = static_cast<std::uint32_t>(text.size());
    do {
        std::uint8_t byte = length & 0x7Fu;
        length >>= 7;
        if (length != 0) byte |= 0x80u;
        out.push_back(static_cast<char>(byte));
    } while (length != 0);
    out.append(text);
}

void AppendNullRun(std::string& out, std::size_t count) {
    auto i32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    };
    if (count == 0) return;
    if (count == 1) {
        out.push_back(static_cast<char>(ObjectNull));
    } else if (count < 256) {
        out.push_back(static_cast<char>(ObjectNullMultiple256));
        out.push_back(static_cast<char>(count));
    } else {
        out.push_back(static_cast<char>(ObjectNullMultiple));
        i32(static_cast<std::uint32_t>(count));
    }
}

} // namespace engine::nrbf
