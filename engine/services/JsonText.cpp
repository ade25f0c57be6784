#include "engine/services/JsonText.h"

#include <utility>

namespace engine {
namespace {

using Json = nlohmann::json;

// "L:C", the line and column of a byte offset (columns count bytes, both from 1).
std::string Place(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The offset of the first bracket that opens a level past MaxJsonDepth, if any. Brackets inside strings do not
// count; text that is not JSON is left to the parser to refuse.
std::optional<std::size_t> TooDeepAt(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > MaxJsonDepth) return i;
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// Finds where the parser stops: the SAX interface reports the offset of every error, also of a number too large
// for a double, which the DOM parser throws without one.
struct ErrorLocator : nlohmann::json_sax<Json> {
    std::size_t offset = 0;
    std::string message;
    std::size_t tokenLength = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) override {
        offset = position;
        tokenLength = token.size();
        message = error.what();
        return false;
    }
};

// nlohmann's messages start with "[json.exception.<kind>.<id>] " and, for syntax errors, "parse error at line
// L, column C: "; the place is given separately, the rest is what a reader needs.
std::string WithoutTag(std::string text) {
    for (const std::string_view prefix : {std::string_view("[json.exception."), std::string_view("parse error")}) {
        if (text.rfind(prefix, 0) != 0) continue;
        const std::size_t end = text.find(prefix[0] == '[' ? "] " : ": ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

} // namespace

std::optional<std::string> ParseJson(std::string_view text, Json& out) {
    if (auto at = TooDeepAt(text))
        return Place(text, *at) + ": JSON nested deeper than " + std::to_string(MaxJsonDepth) + " levels";
    Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) {
        out = std::move(parsed);
        return std::nullopt;
    }
    ErrorLocator locator;
    Json::sax_parse(text, &locator);
    // The reported position is one past the offending character; a number out of range is shown where it starts.
    const bool syntax = locator.message.rfind("[json.exception.parse_error", 0) == 0;
    const std::size_t back = syntax ? 1 : locator.tokenLength;
    const std::size_t offset = locator.offset >= back ? locator.offset - back : 0;
    return Place(text, offset) + (syntax ? ": JSON syntax error: " : ": JSON value out of range: ") +
           WithoutTag(locator.message);
}

} // namespace engine
