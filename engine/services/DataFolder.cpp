#include "engine/services/DataFolder.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace engine {
namespace {

std::optional<std::string> NonEmpty(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// The home folder recorded for the running account, for a process started without $HOME.
std::optional<std::string> AccountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return NonEmpty(found->pw_dir);
}

} // namespace

std::filesystem::path ResolveDataFolder(const std::optional<std::string>& commandLineDir) {
    std::optional<std::string> accountHome;
    return ResolveDataFolder(commandLineDir, [&accountHome](const char* name) -> const char* {
        const char* value = std::getenv(name);
        if (std::string_view(name) == "HOME" && (value == nullptr || *value == '\0')) {
            accountHome = AccountHome();
            return accountHome ? accountHome->c_str() : nullptr;
        }
        return value;
    });
}

std::filesystem::path ResolveDataFolder(const std::optional<std::string>& commandLineDir, const EnvironmentLookup& getenv) {
    if (commandLineDir && !commandLineDir->empty()) return *commandLineDir;
    if (auto dir = NonEmpty(getenv("PACKHUNT_DATA_DIR"))) return *dir;
    if (auto xdg = NonEmpty(getenv("XDG_DATA_HOME")); xdg && std::filesystem::path(*xdg).is_absolute())
        return std::filesystem::path(*xdg) / "packhunt";
    if (auto home = NonEmpty(getenv("HOME"))) return std::filesystem::path(*home) / ".local" / "share" / "packhunt";
    return "packhunt-data";
}

std::optional<std::string> EnsureFolder(const std::filesystem::path& folder) {
    const std::string prefix = "cannot create data folder '" + folder.string() + "': ";
    if (folder.empty()) return prefix + "no folder name";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return prefix + error.message();
    if (!std::filesystem::is_directory(folder, error)) return prefix + "it exists and is not a folder";
    return std::nullopt;
}

} // namespace engine
