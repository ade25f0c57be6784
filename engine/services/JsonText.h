#pragma once
// Reading JSON text for every loader: one place that turns every failure (syntax, numbers out of range, nesting
// too deep) into a message with the line and column, and bounds the nesting so that no later walk of the value
// (copying, printing, comparing, binding) can run out of stack.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Arrays and objects nested deeper than this are refused (the game's own files nest about a dozen levels).
inline constexpr std::size_t MaxJsonDepth = 128;

// Parses `text` into `out`. nullopt on success; else "L:C: <what>" (line and column from 1, columns in bytes),
// for callers to put behind the file name, and `out` is left as it was.
std::optional<std::string> ParseJson(std::string_view text, nlohmann::json& out);

} // namespace engine
