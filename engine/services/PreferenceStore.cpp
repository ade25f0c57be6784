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

// A short rendering of a value for messages.
std::string Shown(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// nlohmann's messages start with "[json.exception.<kind>.<id>] "; the rest is what a reader needs.
std::string WithoutExceptionTag(const char* what) {
    std::string text = what;
    if (text.rfind("[json.exception.", 0) == 0) {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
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
std::optional<std::string> ParseContents(const std::string& text, Contents& out, std::vector<std::string>& ignored) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& error) {
        return "bad JSON: " + WithoutExceptionTag(error.what());
    }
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

} // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void PreferenceStore::Load() {
    std::error_code statusError;
    const auto status = std::filesystem::status(file_, statusError);
    if (status.type() == std::filesystem::file_type::not_found) return;

    std::string text;
    std::optional<std::string> problem = ReadWholeFile(file_, text);
    Contents contents;
    std::vector<std::string> ignored;
    if (!problem) problem = ParseContents(text, contents, ignored);

    if (problem) {
        std::filesystem::path aside = file_;
        aside += std::string(BadFileSuffix);
        const bool setAside = SetFileAside(file_, BadFileSuffix);
        Log::Warning("preferences file " + Quoted(file_) + " is unusable (" + *problem + "); " +
                     (setAside ? "set aside as " + Quoted(aside) : "could not set it aside as " + Quoted(aside)) +
                     ", starting with empty preferences");
        return;
    }
    for (const std::string& name : ignored)
        Log::Warning("preferences file " + Quoted(file_) + ": unknown member \"" + name + "\" ignored");
    ints_ = std::move(contents.ints);
    floats_ = std::move(contents.floats);
    strings_ = std::move(contents.strings);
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
    nlohmann::ordered_json ints = nlohmann::ordered_json::object();
    for (const auto& [key, value] : ints_) ints[key] = value;
    nlohmann::ordered_json floats = nlohmann::ordered_json::object();
    for (const auto& [key, value] : floats_) {
        if (std::isfinite(value))
            floats[key] = FloatForJson(value);
        else
            floats[key] = nullptr;
    }
    nlohmann::ordered_json strings = nlohmann::ordered_json::object();
    for (const auto& [key, value] : strings_) strings[key] = value;

    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root[IntMember] = std::move(ints);
    root[FloatMember] = std::move(floats);
    root[StringMember] = std::move(strings);
    return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool PreferenceStore::Save() {
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    if (const auto error = WriteFileAtomically(file_, ToJson())) {
        Log::Error("saving preferences failed: " + *error);
        return false;
    }
    dirty_ = false;
    return true;
}

const std::filesystem::path& PreferenceStore::File() const { return file_; }

} // namespace engine
