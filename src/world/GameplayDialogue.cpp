// The orchestrator's speech bubbles, the yes/no choice buttons and the map medal's scene.

#include <string>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PrefKeys.h"
#include "ui/Minimap.h"
#include "world/CameraBehaviour.h"
#include "world/DialogueBox.h"
#include "world/GameplayManager2.h"

using engine::Ref;
using engine::Vector3;

namespace {

// The map medal's scene: the leader's first line, the second member's question, then the leader's answer.
constexpr const char* kMapFoundLine = "看我找到了什么!这是一张地图!";
constexpr const char* kMapQuestionLine = "一个地图吗?地图是什么?";
constexpr const char* kMapAnswerLines[] = {
    "它是一张告诉你东西在哪里的纸。         ",
    "嗯，看起来有很多树和一条河。              ",
    "哦，看起来还有一个洞穴。     ",
    "我们去看看吧!   ",
};

// Destroys the bubble when the routine that shows it ends, however it ends.
struct BubbleOnScreen {
    Ref<engine::GameObject> bubble;
    BubbleOnScreen() = default;
    BubbleOnScreen(const BubbleOnScreen&) = delete;
    BubbleOnScreen& operator=(const BubbleOnScreen&) = delete;
    ~BubbleOnScreen() { Close(); }
    void Close() {
        if (bubble) bubble->engine().Destroy(*bubble);
        bubble = {};
    }
};

// The shot of the map scene on a wolf: 3 ahead of it, 1 above and 1 to its right, looking at it from 1 above.
void MapShot(const PredatorAnimal& wolf) {
    auto rig = CameraBehaviour::Instance();
    if (!rig) return;
    const engine::Transform& body = wolf.body();
    const Vector3 at = body.position() + body.forward() * 3.f + body.up() + body.right();
    rig->ChangeState(rig->FixedCam(at, Ref<engine::Transform>(const_cast<engine::Transform*>(&body)),
                                   Vector3{0.f, 1.f, 0.f}));
}

}  // namespace

float GameplayManager2::DialogueOffset() {
    return static_cast<float>(engine::Screen::height() / dialogueOffsetScreenDivisor);
}

engine::Routine GameplayManager2::ShowDialogue(std::string text, float readDur, float offset,
                                               Vector3 screenToPointPosition) {
    // Headless, the log is where a player (and an input script's expect-log) reads what is said.
    engine::Log::Info("bubble: " + text);
    BubbleOnScreen shown;
    if (dialogueBoxPrefab && canvas) {
        Vector3 point = screenToPointPosition;
        if (engine::Camera* camera = engine::Camera::main()) point = camera->WorldToScreenPoint(screenToPointPosition);
        engine::GameObject& bubble = engine::Instantiate(dialogueBoxPrefab, &canvas->transform());
        bubble.transform().SetPositionAndRotation(Vector3{point.x, point.y + offset, 0.f},
                                                  engine::Quaternion{1.f, 0.f, 0.f, 0.f});
        shown.bubble = Ref<engine::GameObject>(&bubble);
        if (const auto box = bubble.GetComponent<DialogueBox>(); box && box->text) box->text->text = text;
    }
    co_await engine::WaitSeconds{readDur};
    const engine::Input& input = gameObject().engine().input();
    engine::WaitUntil tapped{[&input] { return input.pointerHeld(); }};
    co_await tapped;
    shown.Close();
    co_await engine::WaitSeconds{afterDialogueWait};
}

void GameplayManager2::GetMapMedal() { StartCoroutine(MapCutscene()); }

engine::Routine GameplayManager2::MapCutscene() {
    DisableJoystick();
    ToggleCardsMenuButton(false, false);
    const Ref<PredatorAnimal> leader = predatorLeader;
    if (leader) MapShot(*leader);
    const float offset = DialogueOffset();
    // A pack of one: the leader asks the question too.
    const Ref<PredatorAnimal> second = predators.size() > 1 ? predators[1] : leader;
    auto say = [this, offset](const Ref<PredatorAnimal>& speaker, const char* line) {
        const Vector3 at = speaker ? speaker->body().position() : Vector3{0.f};
        return StartCoroutine(ShowDialogue(line, mapCutsceneReadDur, offset, at));
    };

    engine::RoutineHandle bubble = say(leader, kMapFoundLine);
    co_await bubble;
    if (second) MapShot(*second);
    co_await engine::WaitSeconds{mapCutsceneShotWait};
    bubble = say(second, kMapQuestionLine);
    co_await bubble;
    if (leader) MapShot(*leader);
    co_await engine::WaitSeconds{mapCutsceneShotWait};
    for (const char* line : kMapAnswerLines) {
        bubble = say(leader, line);
        co_await bubble;
    }

    if (auto rig = CameraBehaviour::Instance()) rig->StartFreeCam();
    EnableJoystick();
    gameObject().engine().prefs().SetInt(PrefKeys::kMinimap, 1);
    if (auto minimap = Minimap::Instance()) minimap->Enable();
}
