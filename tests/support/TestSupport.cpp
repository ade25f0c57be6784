/*
 * Gives tests their own folders and engines, and runs the built executable as a child process.
 * MakeEngine resets the log and the class-wide config before it builds an engine, so one test
 * can't see what the last one left there; StartUntilFirstPack then loads the first scene and steps
 * that engine by hand. Folder names carry the process id, so test processes that run side by side
 * keep apart. RunExecutable goes through the shell and reads the run's output back from a file
 * once the run has ended.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>

#include <nlohmann/json.hpp>
#include <fstream>
#include <random>
#include <stdexcept>

#include <unistd.h>

#include "GameComponents.h"
#include "engine/services/Log.h"
#include "engine/scene/SceneManager.h"
#include "framework/Preloader.h"
#include "world/GameplayManager2.h"

namespace test {

TempDir::TempDir() {
    // The process id separates processes and the counter separates the folders of one process.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("packhunt-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload doesn't report a failed removal by throwing, which would end the
    // process from a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::unique_ptr<engine::Engine> MakeEngine(const EngineSetup& setup) {
    engine::Log::SetStderrEnabled(false);
    engine::Log::Clear();
    Preloader::config.reset();
    engine::EngineOptions options;
    if (setup.assetsFolder) options.assetsFolder = *setup.assetsFolder;
    options.dataFolder = setup.dataFolder;
    options.remoteConfigFile = setup.remoteConfigFile;
    options.sdkInitDelay = setup.sdkInitDelay;
    options.seed = setup.seed;
    auto e = std::make_unique<engine::Engine>(options);
    RegisterGame(*e);
    return e;
}

const std::filesystem::path& ManagersOnlyAssetsFolder() {
    static const std::filesystem::path folder = [] {
        namespace fs = std::filesystem;
        fs::path dir = fs::temp_directory_path() / ("packhunt-managers-assets-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        // Linking keeps the copy cheap. "scenes" must be a real folder, or the world file written
        // below would replace the game's own.
        for (const auto& entry : fs::directory_iterator(PACKHUNT_ASSETS_DIR))
            if (entry.path().filename() != "scenes") fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
        auto world = nlohmann::json::parse(ReadFile(fs::path(PACKHUNT_ASSETS_DIR) / "scenes/OpenWorld.json"));
        // Relies on the game manager's object being the first in the world scene's list.
        nlohmann::json managersOnly = {{"objects", nlohmann::json::array({world["objects"][0]})}};
        WriteFile(dir / "scenes/OpenWorld.json", managersOnly.dump(2));
        // Registered before `folder` is fully constructed, so it runs after `folder` is destroyed;
        // that is why it builds the path again.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("packhunt-managers-assets-" + std::to_string(::getpid())),
                                        ec);
        });
        return dir;
    }();
    return folder;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool StartUntilFirstPack(engine::Engine& engine) {
    constexpr int kMaxFrames = 600;
    auto ready = [] {
        auto level = GameplayManager2::Instance();
        return level && level->predatorLeader && level->alreadySettedUpFirstPack;
    };
    engine.scenes().LoadScene("Preloader");
    for (int i = 0; i < kMaxFrames && !ready(); ++i) engine.Step();
    return ready();
}

// `env` stands after the -u options, so a DISPLAY it sets wins over the removal.
ExecutableRun RunExecutable(const std::string& args, const std::filesystem::path& scratch, const std::string& env) {
    const auto out = scratch / "output.txt";
    // Headless unless the test names a display: runs never open a window on the developer's desktop.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + (env.empty() ? "" : " ") +
                                "'" PACKHUNT_EXE "' " + args + " > '" +
                                out.string() + "' 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    ExecutableRun r;
    // -1 marks a command that did not exit normally, which no real exit code can equal.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = ReadFile(out);
    return r;
}

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace test
