// Input through the window on a virtual display: a mouse drag over the touch joystick, sent as window events,
// steers the leader as the input script's drag does, stroke after stroke; keys reach the game by name; and
// losing focus or minimising the window pauses the game, coming back resumes it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animals/PredatorAnimal.h"
#include "app/GameWindow.h"
#include "display/VirtualDisplay.h"
#include "engine/display/Window.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/services/PreferenceStore.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// Two strokes of the stick, each held for a while and let go.
constexpr Vector2 kStrokes[] = {{0.f, 1.f}, {0.6f, 0.8f}};
constexpr int kHoldFrames = 90;
constexpr int kCoastFrames = 30;

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

void Mouse(Uint32 type, Vector2 at, Uint32 windowId) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = windowId;
        e.motion.x = int(at.x);
        e.motion.y = int(at.y);
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.windowID = windowId;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = int(at.x);
        e.button.y = int(at.y);
    }
    Push(e);
}

// The leader's position after each stroke, steered by the mouse through a window or by the scripted drag.
std::vector<Vector3> PlayStrokes(bool throughWindow) {
    test::TempDir data;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    auto e = test::MakeEngine({.dataFolder = data.path(), .sdkInitDelay = 0});
    std::optional<engine::display::Window> window;
    if (throughWindow) {
        window.emplace(engine::display::WindowOptions{.vsync = false});
        e->SetDisplay(&*window);
    }
    const bool started = test::StartUntilFirstPack(*e);
    EXPECT_TRUE(started);
    if (!started) return {};
    auto level = GameplayManager2::Instance();
    e->RunSeconds(1);
    engine::Ref<engine::TouchJoystick> joystick = e->FindObjectOfType<engine::TouchJoystick>();
    EXPECT_TRUE(joystick);
    if (!joystick) return {};

    std::vector<Vector3> out;
    for (Vector2 stroke : kStrokes) {
        if (window) {
            const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(window->sdlWindow()));
            const Vector2 press = joystick->rectangle.center();
            // Twice the base radius: the knob stops at its range, the stick vector is the stroke's direction.
            const Vector2 held = press + stroke * joystick->baseRadius() * 2.f;
            Mouse(SDL_MOUSEBUTTONDOWN, window->LogicalToWindow(press), id);
            e->Step();
            Mouse(SDL_MOUSEMOTION, window->LogicalToWindow(held), id);
            e->RunFrames(kHoldFrames - 1);
            Mouse(SDL_MOUSEBUTTONUP, window->LogicalToWindow(held), id);
        } else {
            e->input().SetJoystickDrag(stroke);
            e->RunFrames(kHoldFrames);
            e->input().SetJoystickDrag(std::nullopt);
        }
        e->RunFrames(kCoastFrames);
        out.push_back(level->predatorLeader->body().position());
    }
    e->SetDisplay(nullptr);
    return out;
}

TEST(WindowInput, AMouseDragOverTheJoystickMovesTheLeaderAsAScriptedDragDoes) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    const std::vector<Vector3> scripted = PlayStrokes(false);
    const std::vector<Vector3> mouse = PlayStrokes(true);
    ASSERT_EQ(scripted.size(), std::size(kStrokes));
    ASSERT_EQ(mouse.size(), scripted.size());
    Vector3 from = mouse[0];
    for (std::size_t i = 0; i < scripted.size(); ++i) {
        SCOPED_TRACE("stroke " + std::to_string(i + 1));
        if (i > 0) {
            EXPECT_GT(glm::distance(mouse[i], from), 3.f) << "the stroke moved the leader";
        }
        from = mouse[i];
        // The mouse drag starts one frame later (the press, then the move); the paths agree to a step.
        EXPECT_LT(glm::distance(mouse[i], scripted[i]), 0.6f);
    }
}

}  // namespace

namespace {

// Notes the frames in which a key went down.
class KeyWatch : public engine::Component {
public:
    std::string key;
    int seen = 0;
    void Update() override { seen += gameObject().engine().input().GetKeyDown(key) ? 1 : 0; }
};

void Key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    Push(e);
}

TEST(WindowInput, KeysReachInputByNameAndF3TogglesTheOverlay) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    auto e = test::MakeEngine();
    engine::display::Window window(engine::display::WindowOptions{.vsync = false});
    window.setCapturePicture(true);
    e->SetDisplay(&window);
    auto& watch = e->CreateGameObject("Watch").AddComponent<KeyWatch>();
    watch.key = "R";
    e->Step();
    const auto plain = window.picture().pixels;

    Key(SDLK_r);
    e->Step();
    EXPECT_EQ(watch.seen, 1) << "the developer reset key";
    e->Step();
    EXPECT_EQ(watch.seen, 1) << "once per press";

    EXPECT_FALSE(window.overlayVisible()) << "off by default";
    Key(SDLK_F3);
    e->Step();
    e->Step();
    EXPECT_TRUE(window.overlayVisible());
    EXPECT_NE(window.picture().pixels, plain) << "the overlay is drawn";
    Key(SDLK_F3);
    e->Step();
    EXPECT_FALSE(window.overlayVisible());
    EXPECT_EQ(window.picture().pixels, plain);
    e->SetDisplay(nullptr);
}

}  // namespace

namespace {

// Notes every pause and focus step the components get, in order.
class AppStepWatch : public engine::Component {
public:
    std::vector<std::string> steps;
    void OnApplicationPause(bool paused) override { steps.push_back(paused ? "pause" : "resume"); }
    void OnApplicationFocus(bool focused) override { steps.push_back(focused ? "focus" : "unfocus"); }
};

void WindowEvent(Uint8 event, Uint32 windowId) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = windowId;
    Push(e);
}

// The driver's window turns the window's events into the application steps: going away (focus lost or
// minimised) is focus(false) then pause(true), which saves; coming back is the reverse. A second way of
// going away while away, or of coming back while back, sends nothing more.
TEST(WindowInput, LosingFocusOrMinimisingPausesTheGameAndComingBackResumesIt) {
    REQUIRE_VIRTUAL_DISPLAY(display);
    test::TempDir data;
    auto e = test::MakeEngine({.dataFolder = data.path()});
    auto& watch = e->CreateGameObject("Watch").AddComponent<AppStepWatch>();
    const std::unique_ptr<app::GameWindow> window = app::GameWindow::Open(*e, {});
    SDL_Window* sdl = SDL_GL_GetCurrentWindow();
    ASSERT_TRUE(sdl);
    const Uint32 id = SDL_GetWindowID(sdl);
    // The events a window gets as it opens are taken before the cases start.
    auto frame = [&] {
        e->Step();
        ASSERT_TRUE(window->BeforeFrame(*e, e->clock().realtimeSinceStartup, 1.0 / 60.0));
    };
    for (int i = 0; i < 3; ++i) frame();
    watch.steps.clear();

    struct Case {
        const char* name;
        std::vector<Uint8> events;
        std::vector<std::string> steps;
    };
    const std::vector<std::string> away = {"unfocus", "pause"}, back = {"focus", "resume"};
    const Case cases[] = {
        {"focus lost", {SDL_WINDOWEVENT_FOCUS_LOST}, away},
        {"focus gained", {SDL_WINDOWEVENT_FOCUS_GAINED}, back},
        {"minimised", {SDL_WINDOWEVENT_MINIMIZED}, away},
        {"restored", {SDL_WINDOWEVENT_RESTORED}, back},
        {"minimised, then focus lost", {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST}, away},
        {"restored, then focus gained", {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}, back},
        {"focus gained while back", {SDL_WINDOWEVENT_FOCUS_GAINED}, {}},
    };
    for (const Case& c : cases) {
        e->prefs().SetInt("step", static_cast<int>(&c - cases));
        for (Uint8 event : c.events) WindowEvent(event, id);
        frame();
        EXPECT_EQ(watch.steps, c.steps) << c.name;
        if (c.steps == away) {
            EXPECT_EQ(engine::PreferenceStore(data / "prefs.json").GetInt("step", -1), &c - cases)
                << c.name << ": going away saves";
        }
        watch.steps.clear();
        frame();
        EXPECT_TRUE(watch.steps.empty()) << c.name << ": once per change";
    }
}

}  // namespace
