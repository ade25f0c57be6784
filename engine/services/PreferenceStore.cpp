#include "engine/services/PreferenceStore.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/FileIO.h"
#include "engine/services/JsonText.h"
#include "engine/services/Log.h"

namespace engine {
namespace {

using Json = nlohmann::json;

constexpr const char* IntMember = "int";
constexpr const char* FloatMember = "float";
constexpr const char* StringMember = "string";

struct Contents {
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
};

std::string Quoted(const std::filesystem::path& path) {
    // Appended piece by piece: "'" + path.string() trips a false -Wrestrict in GCC 12 at -O3.
    std::string quoted = "'";
    quoted += path.native();
    quoted += '\'';
    return quoted;
}

std::string Pointer(const char* member, const std::string& key) {
    std::string memberPointer = "/";
    memberPointer += member;
    return (Json::json_pointer(memberPointer) / key).to_string();
}

// A short rendering of a value for messages; arrays and objects by their kind only.
std::string Shown(const Json& value) {
    if (value.is_structured()) return std::string("an ") + value.type_name();
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Doubles from here on round to infinity as floats; below it they round to at most the largest float (the
// shortest decimal of the largest float, 3.4028235e38, lies just above it).
constexpr double FloatRoundingLimit = 340282356779733661637539395458142568448.0; // 2^128 - 2^103

// A double below FloatRoundingLimit as the nearest float.
float ToFloat(double number) {
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    if (number > largest) return std::numeric_limits<float>::max();
    if (number < -largest) return -std::numeric_limits<float>::max();
    return static_cast<float>(number);
}

// The double to store for a float: the shortest decimal that reads back as the same float, so files hold
// 0.1 rather than 0.10000000149011612.
double FloatForJson(float value) {
    char buffer[64];
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0;
    const auto parsed = std::from_chars(buffer, printed.ptr, shortest);
    if (printed.ec == std::errc() && parsed.ec == std::errc() && ToFloat(shortest) == value)
        return shortest;
    return static_cast<double>(value);
}

bool SameFloat(float a, float b) {
    std::uint32_t bitsA = 0, bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    return bitsA == bitsB;
}

std::optional<std::string> ReadInts(const Json& member, Contents& out) {
    for (const auto& [key, value] : member.items()) {
        if (!value.is_number_integer())
            return Pointer(IntMember, key) + " is " + Shown(value) + ", not an integer";
        const bool inRange = value.is_number_unsigned()
                                 ? value.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int32_t>::max()}
                                 : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                       value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!inRange) return Pointer(IntMember, key) + " is " + Shown(value) + ", outside the 32-bit integer range";
        out.ints[key] = static_cast<int>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<std::string> ReadFloats(const Json& member, Contents& out) {
    for (const auto& [key, value] : member.items()) {
        if (value.is_null()) continue; // a non-finite value was saved: the key reads as absent
        if (!value.is_number()) return Pointer(FloatMember, key) + " is " + Shown(value) + ", not a number";
        const double number = value.get<double>();
        if (!(std::fabs(number) < FloatRoundingLimit))
            return Pointer(FloatMember, key) + " is " + Shown(value) + ", outside the float range";
        out.floats[key] = ToFloat(number);
    }
    return std::nullopt;
}

std::optional<std::string> ReadStrings(const Json& member, Contents& out) {
    for (const auto& [key, value] : member.items()) {
        if (!value.is_string()) return Pointer(StringMember, key) + " is " + Shown(value) + ", not a string";
        out.strings[key] = value.get<std::string>();
    }
    return std::nullopt;
}

std::string SharedKeyProblem(const std::string& key, const char* first, const char* second) {
    return "key \"" + key + "\" is under both \"" + first + "\" and \"" + second + "\"";
}

// A key holds one type: the same key under two members makes the file malformed.
std::optional<std::string> FindSharedKey(const Contents& contents) {
    for (const auto& entry : contents.floats)
        if (contents.ints.count(entry.first) != 0) return SharedKeyProblem(entry.first, IntMember, FloatMember);
    for (const auto& entry : contents.strings) {
        if (contents.ints.count(entry.first) != 0) return SharedKeyProblem(entry.first, IntMember, StringMember);
        if (contents.floats.count(entry.first) != 0) return SharedKeyProblem(entry.first, FloatMember, StringMember);
    }
    return std::nullopt;
}

// Parses the file text; returns the problem when the text is malformed. Ignored top-level members are listed
// in `ignored`.
std::optional<std::string> ParseContents(std::string_view text, Contents& out, std::vector<std::string>& ignored) {
    Json root;
    if (auto problem = ParseJson(text, root)) return "at " + *problem;
    if (!root.is_object()) return "the top level is " + std::string(root.type_name()) + ", not an object";

    for (const auto& [name, member] : root.items()) {
        const bool known = name == IntMember || name == FloatMember || name == StringMember;
        if (!known) {
            ignored.push_back(name);
            continue;
        }
        if (!member.is_object())
            return "\"/" + name + "\" is " + std::string(member.type_name()) + ", not an object";
        std::optional<std::string> problem = name == IntMember     ? ReadInts(member, out)
                                             : name == FloatMember ? ReadFloats(member, out)
                                                                   : ReadStrings(member, out);
        if (problem) return problem;
    }
    return FindSharedKey(out);
}

// Appends `"key": value` lines of one member to `out`, as a two-space-indented JSON dump lays them out.
template <class Map, class WriteValue>
void AppendMember(std::string& out, const char* name, const Map& values, WriteValue writeValue, bool last) {
    out += "  \"";
    out += name;
    out += "\": ";
    if (values.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        std::size_t left = values.size();
        for (const auto& [key, value] : values) {
            out += "    ";
            out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
            out += ": ";
            writeValue(out, value);
            out += --left > 0 ? ",\n" : "\n";
        }
        out += "  }";
    }
    out += last ? "\n" : ",\n";
}

} // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) { Load(); }

std::optional<std::string> PreferenceStore::LoadText(std::string_view text, std::vector<std::string>* ignored) {
    Contents contents;
    std::vector<std::string> ignoredHere;
    if (auto problem = ParseContents(text, contents, ignoredHere)) return problem;
    if (ignored) *ignored = std::move(ignoredHere);
    ints_ = std::move(contents.ints);
    floats_ = std::move(contents.floats);
    strings_ = std::move(contents.strings);
    dirty_ = false;
    return std::nullopt;
}

void PreferenceStore::Load() {
    std::error_code statusError;
    const auto status = std::filesystem::symlink_status(file_, statusError);
    if (status.type() == std::filesystem::file_type::not_found) return;

    std::string text;
    std::vector<std::string> ignored;
    std::optional<std::string> problem = ReadWholeFile(file_, text);
    if (!problem) problem = LoadText(text, &ignored);

    if (problem) {
        const auto aside = SetFileAside(file_, BadFileSuffix);
        // A file that cannot be set aside is not written over either: it stays for whoever mends it.
        writable_ = aside.has_value();
        Log::Warning("preferences file " + Quoted(file_) + " is unusable (" + *problem + "); " +
                     (aside ? "set aside as " + Quoted(*aside)
                            : "could not set it aside, so it is not written over in this run") +
                     ", starting with empty preferences");
        return;
    }
    for (const std::string& name : ignored)
        Log::Warning("preferences file " + Quoted(file_) + ": unknown member \"" + name + "\" ignored");
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    const auto found = ints_.find(key);
    return found == ints_.end() ? defaultValue : found->second;
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
    const auto found = floats_.find(key);
    return found == floats_.end() ? defaultValue : found->second;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    const auto found = strings_.find(key);
    return found == strings_.end() ? defaultValue : found->second;
}

void PreferenceStore::SetInt(const std::string& key, int value) {
    const auto found = ints_.find(key);
    if (found != ints_.end() && found->second == value) return;
    floats_.erase(key);
    strings_.erase(key);
    ints_[key] = value;
    dirty_ = true;
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
    const auto found = floats_.find(key);
    if (found != floats_.end() && SameFloat(found->second, value)) return;
    ints_.erase(key);
    strings_.erase(key);
    floats_[key] = value;
    dirty_ = true;
}

void PreferenceStore::SetString(const std::string& key, std::string value) {
    const auto found = strings_.find(key);
    if (found != strings_.end() && found->second == value) return;
    ints_.erase(key);
    floats_.erase(key);
    strings_[key] = std::move(value);
    dirty_ = true;
}

bool PreferenceStore::HasKey(const std::string& key) const {
    return ints_.count(key) != 0 || floats_.count(key) != 0 || strings_.count(key) != 0;
}

void PreferenceStore::DeleteKey(const std::string& key) {
    if (ints_.erase(key) + floats_.erase(key) + strings_.erase(key) != 0) dirty_ = true;
}

void PreferenceStore::DeleteAll() {
    if (ints_.empty() && floats_.empty() && strings_.empty()) return;
    ints_.clear();
    floats_.clear();
    strings_.clear();
    dirty_ = true;
}

bool PreferenceStore::IsDirty() const { return dirty_; }

std::string PreferenceStore::ToJson() const {
    // Written straight out, one line per key: building a JSON object first costs a search per key.
    std::string out = "{\n";
    AppendMember(out, IntMember, ints_, [](std::string& o, int value) { o += std::to_string(value); }, false);
    AppendMember(out, FloatMember, floats_, [](std::string& o, float value) {
        o += std::isfinite(value) ? Json(FloatForJson(value)).dump() : "null";
    }, false);
    AppendMember(out, StringMember, strings_, [](std::string& o, const std::string& value) {
        o += Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
    }, true);
    out += "}\n";
    return out;
}

bool PreferenceStore::Save() {
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    std::optional<std::string> error;
    if (!writable_)
        error = "not written over " + Quoted(file_) + ", an unusable file that could not be set aside";
    else
        error = WriteFileAtomically(file_, ToJson());
    // A failure is logged once, not again at every retry of the same run of failures.
    if (error && !saveFailed_) Log::Error("saving preferences failed: " + *error);
    saveFailed_ = error.has_value();
    if (error) return false;
    dirty_ = false;
    return true;
}

bool PreferenceStore::SaveFailed() const { return saveFailed_; }

const std::filesystem::path& PreferenceStore::File() const { return file_; }

} // namespace engine
