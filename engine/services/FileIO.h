#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Largest file ReadWholeFile accepts.
inline constexpr std::size_t MaxReadFileBytes = std::size_t{64} * 1024 * 1024;

// Writes bytes to a temporary file in the same folder, flushes it to disk (fsync), then renames it over `path`.
// On any failure the previous file is left untouched, the temporary is removed, and the reason is returned.
// nullopt = success, else an error text naming the path. The temporary is "<name>.tmp.<pid>.<n>"; it gets the
// usual permissions (0666 less the umask). After the rename the folder is synced too, as a best effort.
// A symbolic link at `path` is replaced by the new file, not followed.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole regular file into `out` (replacing its contents). Anything else (a folder, a FIFO, a device) is
// refused without waiting: the file is opened without blocking and checked before it is read. nullopt = success; on failure `out` is left
// as it was and the error text names the path. Files larger than MaxReadFileBytes are refused.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& out);

// How many unreadable copies of one file are kept.
inline constexpr int MaxFilesSetAside = 10;

// Moves an unreadable file aside to `path` + suffix, or, when that name is taken, to `path` + suffix + ".1",
// ".2", ... up to MaxFilesSetAside copies; an earlier copy is never replaced. Returns where the file went;
// nullopt on failure (nothing at `path`, an empty suffix, every name taken, or the rename failing).
std::optional<std::filesystem::path> SetFileAside(const std::filesystem::path& path, std::string_view suffix);

// What WriteFileAtomically puts between the file name and "<pid>.<n>" in its temporaries.
inline constexpr std::string_view TemporaryMarker = ".tmp.";

// Removes the temporaries that interrupted writes left in `folder`: files named "<file>.tmp.<pid>.<n>" whose
// writing process is gone (or is this one, which has none open between writes). Returns the removed files.
std::vector<std::filesystem::path> RemoveStaleTemporaries(const std::filesystem::path& folder);

} // namespace engine
