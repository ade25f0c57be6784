#pragma once
// Scenario runs: the game as the executable runs it (the driver's own loop), from a data folder that the test
// prepares the way a player's machine holds it (preferences, a save file written by the game's own writer,
// the remote-configuration file), fed by an input script or by a player that looks at the game the way a
// player watches the screen and answers with input commands only.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Data/AnimalType.h"
#include "app/Driver.h"
#include "app/InputScript.h"
#include "engine/core/Math.h"
#include "support/TestSupport.h"

namespace scenario {

// Each frame, `play` looks at the game and appends what the player does before that frame.
class Player final : public app::InputSource {
public:
    using Play = std::function<void(double now, std::vector<app::ScriptCommand>& commands)>;
    explicit Player(Play play) : play_(std::move(play)) {}
    void Due(double now, std::vector<app::ScriptCommand>& commands) override { play_(now, commands); }

private:
    Play play_;
};

// The commands a player gives.
app::ScriptCommand Drag(engine::Vector2 stick);
app::ScriptCommand Release();
app::ScriptCommand Press(const std::string& path);
app::ScriptCommand Tap(engine::Vector2 screenPoint);
app::ScriptCommand Quit();

// The input-script line of a command given before the frame at `now` (its time rounded down, so that the line
// runs before that same frame): what a player did, replayed through the executable.
std::string ScriptLine(double now, const app::ScriptCommand& command);

// The stick that steers from `from` toward `target` as the main camera shows them (y forward, x right), full
// length.
engine::Vector2 StickToward(engine::Vector3 from, engine::Vector3 target);

// A save file as the game writes it: these cards unlocked at their levels, the pack in this order, and the
// leader's last pose when given.
struct SavedCard {
    AnimalType type;
    int level = 1;
};
struct Save {
    std::vector<SavedCard> unlocked;
    std::vector<AnimalType> pack;
    std::optional<engine::Vector3> pose;
    float poseYawDegrees = 0.f;
};
void WriteSave(const std::filesystem::path& dataFolder, const Save& save);
// Rewrites the save file the game wrote with the leader's last pose moved to `pose`.
void MoveSavedPose(const std::filesystem::path& dataFolder, engine::Vector3 pose, float yawDegrees);
// The preferences of a player who has finished the tutorial.
void WriteTutorialDone(const std::filesystem::path& dataFolder);
// The remote configuration with the switch to start where the last run ended, arriving at once.
void WriteRememberLastPosition(const std::filesystem::path& file);

// The game started from `options` as the executable starts it, with the log kept in memory (cleared) and the
// game's class-wide state reset, as every test engine has.
std::unique_ptr<app::Game> StartGame(const app::Options& options);
// Plays the game with `input` to its end (the options' frame limit or a quit command); the exit status.
int Play(app::Game& game, app::InputSource& input);

// The options for a run on `dataFolder`, with a remote-configuration file when given.
app::Options OptionsFor(const std::filesystem::path& dataFolder,
                        const std::optional<std::filesystem::path>& remoteConfig = std::nullopt);

}  // namespace scenario
