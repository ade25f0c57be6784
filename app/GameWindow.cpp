#include "app/GameWindow.h"

#include <algorithm>

#include "engine/core/Errors.h"

#if PACKHUNT_WINDOW
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/display/Window.h"
#include "engine/physics/Terrain.h"
#include "world/GameplayManager2.h"
#include "world/WorldTerrain.h"
#endif

namespace app {

#if PACKHUNT_WINDOW
namespace {

// The four regions read apart on the ground, in the layout's region order.
constexpr engine::Vector3 kRegionTints[] = {
    {1.00f, 1.04f, 0.95f}, {0.78f, 0.92f, 0.80f}, {1.05f, 0.98f, 1.02f}, {1.10f, 0.95f, 0.82f}};

// The layout is flat, so its y is compared with the world's z. Lower bounds are inclusive and
// upper ones exclusive, so a point on the edge shared by two regions belongs to just one; where
// regions overlap, the first wins. Points outside all regions, or terrain without a layout, get a
// factor of 1, which changes nothing.
engine::Vector3 RegionTint(const engine::Terrain& terrain, engine::Vector3 world) {
    const WorldTerrain* source = terrain.gameObject().GetComponent<WorldTerrain>().get();
    if (!source || !source->layout) return engine::Vector3(1.f);
    const auto& regions = source->layout->regions;
    // The tint follows the region's index and wraps round, so a fifth region would reuse the first
    // tint.
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const RegionLayout& r = regions[i];
        if (world.x >= r.min.x && world.x < r.max.x && world.z >= r.min.y && world.z < r.max.y)
            return kRegionTints[i % std::size(kRegionTints)];
    }
    return engine::Vector3(1.f);
}

// There is no default label, so compilers can warn when a new state is not handled; None and
// unexpected values end at the last return.
const char* PreyStateName(PreyAnimal::PreyState s) {
    switch (s) {
        case PreyAnimal::PreyState::Idle: return "idle";
        case PreyAnimal::PreyState::Fleeing: return "fleeing";
        case PreyAnimal::PreyState::Escaping: return "escaping";
        case PreyAnimal::PreyState::None: break;
    }
    return "none";
}

// snprintf cuts the text to the buffer, so extreme coordinates are shortened and never overrun it.
// An example is "(12.3, 0.0, -4.6)".
std::string Position(const engine::Vector3& p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return text;
}

// The pack member by member and the prey being hunted, for the overlay.
void PackLines(engine::Engine&, std::vector<std::string>& lines) {
    auto level = GameplayManager2::Instance();
    if (!level) {
        lines.emplace_back("no level");
        return;
    }
    lines.push_back("pack: " + std::to_string(level->predators.size()) + ", meat " + std::to_string(level->meatCount));
    for (const auto& member : level->predators) {
        // Empty slots get no line, though the count above includes them.
        if (!member) continue;
        std::string line = member->gameObject().name();
        if (member == level->predatorLeader) line += " (leader)";
        // The parts are independent and add up, as in "NAME (leader): chasing, on the prey (1.0,
        // 0.0, 2.0)".
        line += member->predatorState == PredatorAnimal::PredatorState::Chasing ? ": chasing" : "";
        line += member->isInFreeMovementState ? ": free movement" : "";
        line += member->hangOnPrey ? ", on the prey" : "";
        lines.push_back(line + " " + Position(member->body().position()));
    }
    if (auto prey = level->preyAnimal)
        lines.push_back("prey: " + prey->gameObject().name() + ", " + PreyStateName(prey->preyState) + ", HP " +
                        std::to_string(prey->HP) + " " + Position(prey->body().position()));
    else
        lines.emplace_back("prey: none");
}

// The engine holds a pointer to window_ while this object lives, so the engine must outlive it.
class SdlGameWindow final : public GameWindow {
public:
    SdlGameWindow(engine::Engine& engine, std::vector<Screenshot> screenshots)
        : engine_(engine), screenshots_(std::move(screenshots)) {
        // BeforeFrame looks only at the next entry, which works only in time order. The stable
        // sort keeps screenshots of equal time in the order they were given.
        std::stable_sort(screenshots_.begin(), screenshots_.end(),
                         [](const Screenshot& a, const Screenshot& b) { return a.seconds < b.seconds; });
        window_.setOverlayLines(PackLines);
        window_.setGroundTint(RegionTint);
        engine.SetDisplay(&window_);
    }
    // Runs before the members are destroyed, so the engine lets go of the window while it still
    // exists.
    ~SdlGameWindow() override { engine_.SetDisplay(nullptr); }

    bool BeforeFrame(engine::Engine& engine, double now, double frameSeconds) override {
        for (engine::display::WindowEvent e : window_.TakeEvents()) {
            using E = engine::display::WindowEvent;
            switch (e) {
                // Closing wins at once: the events after it and any screenshot due are dropped,
                // and the driver leaves its loop.
                case E::Close: return false;
                case E::FocusLost:
                case E::Minimised: setAway(engine, true); break;
                case E::FocusGained:
                case E::Restored: setAway(engine, false); break;
            }
        }
        // A screenshot is due when its time is reached by the end of the coming frame: one at 0.5
        // s is requested before frame 29, which runs from 0.4833 to 0.5. At most one is requested
        // a frame, so two with the same time land on successive frames.
        if (next_ < screenshots_.size() && screenshots_[next_].seconds <= now + frameSeconds + 1e-9)
            window_.RequestScreenshot(screenshots_[next_++].file);
        return true;
    }
    std::optional<std::string> AfterFrame() override { return window_.TakeScreenshotError(); }
    // Counts requests not yet made; a screenshot that was requested but failed to write is
    // reported by AfterFrame instead.
    std::size_t screenshotsLeft() const override { return screenshots_.size() - next_; }

private:
    // Focus and pause go together, once per change.
    void setAway(engine::Engine& engine, bool away) {
        // Minimising can bring both a minimise and a focus event; only the first changes the
        // state, so the game pauses once. Pauses sent by an input script are not tracked here.
        if (away == away_) return;
        away_ = away;
        engine.SendApplicationFocus(!away);
        engine.SendApplicationPause(away);
    }

    engine::Engine& engine_;
    engine::display::Window window_;
    std::vector<Screenshot> screenshots_;
    std::size_t next_ = 0;
    bool away_ = false;
};

}  // namespace

bool GameWindow::Built() { return true; }
bool GameWindow::DisplayAvailable() { return engine::display::Window::DisplayAvailable(); }
std::unique_ptr<GameWindow> GameWindow::Open(engine::Engine& engine, std::vector<Screenshot> screenshots) {
    return std::make_unique<SdlGameWindow>(engine, std::move(screenshots));
}

#else

// Without the window, Auto mode falls back to headless because this is false. Open is then reached
// only when a window was demanded, by --window or by a screenshot, and its error ends the run.
bool GameWindow::Built() { return false; }
bool GameWindow::DisplayAvailable() { return false; }
std::unique_ptr<GameWindow> GameWindow::Open(engine::Engine&, std::vector<Screenshot>) {
    throw engine::FatalError("cannot open the window: this build has none (configure with -DPACKHUNT_WINDOW=ON)");
}

#endif

}  // namespace app
