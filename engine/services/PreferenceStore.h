#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// String keys to 32-bit ints, floats and strings, kept in a JSON file {"int":{..},"float":{..},"string":{..}}.
//
// A key holds one type at a time. The file is written with its members in that order and the keys of each
// member sorted, so the same contents always give the same bytes. Non-finite floats (NaN, infinities) are
// written as null and read back as absent keys (the getter then returns its default). Strings and keys that
// are not valid UTF-8 are written with U+FFFD in place of the bad bytes, since JSON text has to be UTF-8.
//
// Reading is strict about what it keeps: bad JSON, a member that is not an object, a value of the wrong type,
// an "int" value outside the 32-bit range, a "float" value outside the float range, a key under two types, or
// nesting deeper than MaxJsonDepth make the whole file malformed, and so does a file that cannot be read (a
// folder, a FIFO). It is then set aside (SetFileAside: "<file>.bad", "<file>.bad.1", ...; no earlier copy is
// replaced) with a logged warning naming the file and the problem, and the store starts empty. When it cannot
// be set aside, the store never writes over it. Other top-level members are ignored with a warning (and dropped
// by the next save).
class PreferenceStore {
public:
    static constexpr std::string_view BadFileSuffix = ".bad";

    PreferenceStore();                                    // memory only (no file)
    explicit PreferenceStore(std::filesystem::path file); // loads the file if it exists

    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;

    // Setting a key as one type removes a value of another type under that key. Setting the value a key
    // already holds changes nothing (the store stays clean).
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, std::string value);

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    bool IsDirty() const; // changed since the last load or save

    // Writes the file atomically (WriteFileAtomically), also when nothing changed; the time it takes grows
    // linearly with the number of keys. Memory only: nothing to write, returns true and clears the dirty flag.
    // On failure logs an error (once for a run of failures), returns false and stays dirty.
    bool Save();
    bool SaveFailed() const; // the last Save failed

    // Replaces the contents with those of a preferences file's text, unless the text is malformed: then returns
    // the problem and changes nothing. Unknown top-level members are listed in `ignored`.
    std::optional<std::string> LoadText(std::string_view text, std::vector<std::string>* ignored = nullptr);

    const std::filesystem::path& File() const; // empty for a memory-only store

    // The file contents Save writes.
    std::string ToJson() const;

private:
    void Load();

    std::filesystem::path file_;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::string> strings_;
    bool dirty_ = false;
    bool writable_ = true;    // false while an unusable file that could not be set aside is at file_
    bool saveFailed_ = false;
};

} // namespace engine
