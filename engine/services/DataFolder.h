#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {

// Looks up an environment variable; nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The application data folder: --data-dir, else $PACKHUNT_DATA_DIR, else $XDG_DATA_HOME/packhunt, else
// $HOME/.local/share/packhunt. Empty values count as unset; a relative $XDG_DATA_HOME is ignored, as the XDG
// base directory rules ask. Without a usable $HOME the account's home folder from the user database is used.
std::filesystem::path ResolveDataFolder(const std::optional<std::string>& commandLineDir);

// The same, with the environment given: only `getenv` is consulted. Without a usable $HOME the answer is
// "packhunt-data" in the working folder.
std::filesystem::path ResolveDataFolder(const std::optional<std::string>& commandLineDir, const EnvironmentLookup& getenv);

// Creates the folder (and parents); nullopt on success (also when it already exists), else an error text
// naming the folder.
std::optional<std::string> EnsureFolder(const std::filesystem::path& folder);

} // namespace engine
