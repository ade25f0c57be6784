#pragma once
// Shared test helpers: temporary folders, an engine per test, and a probe component that records its steps.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace test {

// A fresh folder under the system's temporary folder, removed with its contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct EngineSetup {
    std::optional<std::filesystem::path> dataFolder;    // none: memory-only preferences, no save file
    std::optional<std::filesystem::path> assetsFolder;  // none: the game's assets
    std::optional<std::filesystem::path> remoteConfigFile;
    double sdkInitDelay = 0.25;
    std::uint64_t seed = 1;
};

// An engine with the game's components registered, the log kept in memory only (cleared) and the game's
// class-wide state reset.
std::unique_ptr<engine::Engine> MakeEngine(const EngineSetup& setup = {});

// The game's assets with a world scene that holds only the game manager's object (the managers without the
// level), made once per test process. Tests of the managers on their own load "OpenWorld" from here.
const std::filesystem::path& ManagersOnlyAssetsFolder();

// Starts the game from the first scene, as the executable does, and runs frames until the world scene has set
// up the first pack (at most ten seconds); true when it did.
bool StartUntilFirstPack(engine::Engine& engine);

// Writes a text file (creating folders).
void WriteFile(const std::filesystem::path& path, const std::string& text);
std::string ReadFile(const std::filesystem::path& path);

// Runs the game's executable with `args` (already quoted where needed, see Quote) and `env` assignments in
// front, standard input empty; standard output and error are captured in a file of `scratch`. The run has no
// display (so it is headless) unless `env` sets DISPLAY.
struct ExecutableRun {
    int exitCode = -1;
    std::string output;
};
ExecutableRun RunExecutable(const std::string& args, const std::filesystem::path& scratch,
                            const std::string& env = {});
std::string Quote(const std::filesystem::path& p);

// Records every step it gets into a shared journal as "<name>.<Step>".
class Probe : public engine::Component {
public:
    Probe() = default;
    // Labelled and journalling from the start, so that an Awake inside AddComponent is recorded too.
    Probe(std::string name, std::vector<std::string>* sink) : label(std::move(name)), journal(sink) {}

    std::string label;
    std::vector<std::string>* journal = nullptr;
    void note(const std::string& step) {
        if (journal) journal->push_back(label + "." + step);
    }
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void FixedUpdate() override { note("FixedUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
};

}  // namespace test
