/*
 * Turns a test's wishes into the three things a run of the game takes: files in a data folder,
 * options that point at it, and input commands. A scenario writes its preferences and save first,
 * builds options for that folder, starts the game and then plays it to the end. MoveSavedPose
 * belongs between runs, as it edits a save that already exists. The log settings and the
 * preloader's config are shared by the whole process, so StartGame resets them each time.
 */
#include "scenarios/Scenario.h"

#include <cmath>
#include <cstdio>

#include <stdexcept>

#include "engine/render/Camera.h"
#include "engine/services/Log.h"
#include "framework/PersistentDataManager.h"
#include "framework/PersistentDataRecords.h"
#include "framework/Preloader.h"

namespace scenario {

namespace {
app::ScriptCommand Command(app::ScriptCommand::Kind kind) {
    app::ScriptCommand c;
    c.kind = kind;
    return c;
}
}  // namespace

app::ScriptCommand Drag(engine::Vector2 stick) {
    app::ScriptCommand c = Command(app::ScriptCommand::Kind::Drag);
    c.point = stick;
    return c;
}
app::ScriptCommand Release() { return Command(app::ScriptCommand::Kind::Release); }
app::ScriptCommand Press(const std::string& path) {
    app::ScriptCommand c = Command(app::ScriptCommand::Kind::Press);
    c.text = path;
    return c;
}
app::ScriptCommand Tap(engine::Vector2 screenPoint) {
    app::ScriptCommand c = Command(app::ScriptCommand::Kind::Tap);
    c.point = screenPoint;
    return c;
}
app::ScriptCommand Quit() { return Command(app::ScriptCommand::Kind::Quit); }

std::string ScriptLine(double now, const app::ScriptCommand& c) {
    char time[32];
    // Plain "%.6f" rounds to nearest and could put the line after its frame: 1.0166667 would print
    // as 1.016667. Flooring the microseconds first gives 1.016666, which is still due at that
    // frame.
    std::snprintf(time, sizeof time, "%.6f", std::floor(now * 1e6) / 1e6);
    const std::string at(time);
    switch (c.kind) {
        case app::ScriptCommand::Kind::Drag:
            return at + " drag " + std::to_string(c.point.x) + " " + std::to_string(c.point.y) + "\n";
        case app::ScriptCommand::Kind::Release: return at + " release\n";
        case app::ScriptCommand::Kind::Press: return at + " press " + c.text + "\n";
        case app::ScriptCommand::Kind::Tap:
            return at + " tap " + std::to_string(c.point.x) + " " + std::to_string(c.point.y) + "\n";
        default: return at + " quit\n";
    }
}

engine::Vector2 StickToward(engine::Vector3 from, engine::Vector3 target) {
    const engine::Transform& camera = engine::Camera::main()->transform();
    engine::Vector3 forward = camera.forward(), right = camera.right();
    // Flattening comes before normalizing, so a camera tilted down still yields full-length ground
    // axes. The camera must not look straight up or down, which would leave forward with no
    // length.
    forward.y = right.y = 0.f;
    engine::Vector3 to = target - from;
    to.y = 0.f;
    const engine::Vector2 stick{glm::dot(to, glm::normalize(right)), glm::dot(to, glm::normalize(forward))};
    const float length = glm::length(stick);
    // With right along +x and forward along +z, an offset of (3, 5, 4) loses its height, gives (3,
    // 4) and scales to (0.6, 0.8). A target directly above, below or at the start has no
    // direction, so the stick points forward instead of dividing by zero.
    return length > 1e-4f ? stick / length : engine::Vector2{0.f, 1.f};
}

void WriteSave(const std::filesystem::path& dataFolder, const Save& save) {
    PersistentData record;
    for (const SavedCard& c : save.unlocked) {
        auto card = std::make_shared<AnimalCardData>();
        card->animalType = c.type;
        card->level = c.level;
        card->unlocked = true;
        record.animalCardDatasList.push_back(card);
    }
    // The outer loop runs over the pack to keep its order. Pack entries are the same card objects
    // as in the unlocked list, and a type that was not unlocked is left out silently.
    for (AnimalType t : save.pack)
        for (auto& card : record.animalCardDatasList)
            if (card->animalType == t) record.currentPackAnimalCardDatasList.push_back(card);
    if (save.pose) {
        record.lastPredatorLeaderPosition = Vector3Serializable(save.pose->x, save.pose->y, save.pose->z);
        const engine::Quaternion q = engine::math::Euler(0.f, save.poseYawDegrees, 0.f);
        record.lastPredatorLeaderRotation = QuaternionSerializable(q.x, q.y, q.z, q.w);
        record.alreadySavedOneLastPredatorLeaderPosition = true;
    }
    test::WriteFile(dataFolder / PersistentDataManager::kFileName, EncodePersistentData(record));
}

void MoveSavedPose(const std::filesystem::path& dataFolder, engine::Vector3 pose, float yawDegrees) {
    const std::filesystem::path file = dataFolder / PersistentDataManager::kFileName;
    DecodeResult decoded = DecodePersistentData(test::ReadFile(file));
    // Throws before anything is written, so an unreadable save stays as it was.
    if (!decoded.data) throw std::runtime_error("the save file does not decode: " + decoded.error);
    // A reference into the decoded record: cards, pack and other decoded fields go back with the
    // new pose.
    PersistentData& record = *decoded.data;
    record.lastPredatorLeaderPosition = Vector3Serializable(pose.x, pose.y, pose.z);
    const engine::Quaternion q = engine::math::Euler(0.f, yawDegrees, 0.f);
    record.lastPredatorLeaderRotation = QuaternionSerializable(q.x, q.y, q.z, q.w);
    record.alreadySavedOneLastPredatorLeaderPosition = true;
    test::WriteFile(file, EncodePersistentData(record));
}

void WriteTutorialDone(const std::filesystem::path& dataFolder) {
    test::WriteFile(dataFolder / "prefs.json", R"({"int": {"tutorial": 0}})");
}

void WriteRememberLastPosition(const std::filesystem::path& file) {
    test::WriteFile(file, R"({"initDelay": 0, "remoteConfig": {"TarnwickConfig": {"rememberLastPosition": true}}})");
}

std::unique_ptr<app::Game> StartGame(const app::Options& options) {
    engine::Log::SetStderrEnabled(false);
    engine::Log::Clear();
    // Static state outlives an earlier game in this process, so it is dropped before the
    // constructor runs.
    Preloader::config.reset();
    return std::make_unique<app::Game>(options);
}

int Play(app::Game& game, app::InputSource& input) {
    // Never set, so only the game itself or its input can end the run.
    const std::atomic<bool> stop{false};
    return game.Play(input, stop);
}

app::Options OptionsFor(const std::filesystem::path& dataFolder,
                        const std::optional<std::filesystem::path>& remoteConfig) {
    app::Options options;
    options.dataDir = dataFolder.string();
    if (remoteConfig) options.remoteConfigFile = remoteConfig->string();
    return options;
}

}  // namespace scenario
