#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Largest file ReadWholeFile accepts.
inline constexpr std::size_t MaxReadFileBytes = std::size_t{64} * 1024 * 1024;

// Writes bytes to a temporary file in the same folder, flushes it to disk (fsync), then renames it over `path`.
// On any failure the previous file is left untouched, the temporary is removed, and the reason is returned.
// nullopt = success, else an error text naming the path. The temporary is "<name>.tmp.<pid>.<n>"; it gets the
// usual permissions (0666 less the umask). After the rename the folder is synced too, as a best effort.
// A symbolic link at `path` is replaced by the new file, not followed.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole regular file into `out` (replacing its contents). nullopt = success; on failure `out` is left
// as it was and the error text names the path. Files larger than MaxReadFileBytes are refused.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& out);

// Moves an unreadable file aside to `path` + suffix (replacing an older one); returns false on failure
// (nothing at `path`, an empty suffix, or the rename failing).
bool SetFileAside(const std::filesystem::path& path, std::string_view suffix);

} // namespace engine
