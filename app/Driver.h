#pragma once
// The headless driver: runs the game from the first scene with fixed 1/60 s frames, fed by an input source.
// The executable feeds it an input script; tests may feed it a source of their own that decides each frame's
// commands from what a player would see, through the same loop.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "engine/core/Engine.h"

namespace app {

class GameWindow;

inline constexpr const char* kFirstScene = "Preloader";
inline constexpr double kFrameSeconds = 1.0 / 60.0;

// kExitNotSaved: the run ended, but a file it had to save (preferences, save file) could not be written; it wins
// over a failed expectation.
enum ExitCode { kExitOk = 0, kExitBadInput = 2, kExitExpectationFailed = 3, kExitNotSaved = 4 };

// Where a frame's commands come from. `Due` is called before every frame with the run's time (seconds since
// the start) and appends the commands to apply before that frame, in order.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void Due(double now, std::vector<ScriptCommand>& commands) = 0;
    // Names the source in messages (an input script's file name).
    virtual std::string Name() const { return "input"; }
};

// An input script: each command becomes due at its time.
class ScriptInput final : public InputSource {
public:
    ScriptInput(std::vector<ScriptCommand> commands, std::string name)
        : commands_(std::move(commands)), name_(std::move(name)) {}
    void Due(double now, std::vector<ScriptCommand>& commands) override;
    std::string Name() const override { return name_; }

private:
    std::vector<ScriptCommand> commands_;
    std::size_t next_ = 0;
    std::string name_;
};

// The game as the executable runs it: an engine on the data folder with the game's components registered
// and the first scene loaded.
class Game {
public:
    // Throws engine::FatalError when the data folder cannot be made or the game cannot start.
    explicit Game(const Options& options);
    ~Game();
    engine::Engine& engine() { return *engine_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }

    // Plays frames until the frame limit of the options, a quit command, the game's own quit or `stop`, then
    // quits in order (pause, focus lost, quit). Returns the exit status.
    int Play(InputSource& input, const std::atomic<bool>& stop);

private:
    Options options_;
    std::filesystem::path dataFolder_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<GameWindow> window_;  // with a display only; destroyed before the engine
};

// Runs the game; returns the exit status. `stop` ends the run with an orderly quit (signals set it).
int Run(const Options& options, const std::atomic<bool>& stop);
// The whole executable: parses the arguments, prints errors, runs.
int Main(const std::vector<std::string>& args, const std::atomic<bool>& stop);

}  // namespace app
