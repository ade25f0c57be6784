#pragma once
// What the object-graph reader and writer share: the format's primitive codes and names, its decimal text and
// its array shapes.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/services/ObjectGraph.h"

namespace engine::nrbf::detail {

inline bool IsPrimitiveCode(std::uint8_t code) { return code >= 1 && code <= 16 && code != 4; }

inline std::string PrimitiveName(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    }
    return "primitive " + std::to_string(static_cast<int>(type));
}

// Decimal text as the format carries it: optional '-', digits, optionally '.' and digits.
inline bool IsDecimalText(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == intStart) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    ++i;
    const std::size_t fracStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i != fracStart && i == text.size();
}

inline bool IsOffsetShape(ArrayShape shape) {
    return shape == ArrayShape::SingleOffset || shape == ArrayShape::JaggedOffset ||
           shape == ArrayShape::RectangularOffset;
}

inline bool IsRectangularShape(ArrayShape shape) {
    return shape == ArrayShape::Rectangular || shape == ArrayShape::RectangularOffset;
}

}  // namespace engine::nrbf::detail
