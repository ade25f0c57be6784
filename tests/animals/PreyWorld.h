#pragma once
// The pack world with what the prey reach besides the pack: the interface canvas and the prey panel of the
// orchestrator, and helpers to make prey (also with fields set before their creation step), to touch them, to
// build boxes, and a flat platform high above the terrain where nothing but the test's own boxes stands.

#include <functional>
#include <memory>
#include <string>

#include "animals/PackWorld.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/Preloader.h"

namespace packtest {

class PreyWorld : public PackWorld {
protected:
    // The platform's top; the platform is centred on `platformCentre`.
    static constexpr float platformTop = 80.f;
    static constexpr engine::Vector3 platformCentre{128.f, platformTop, 120.f};

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::CanvasGroup> preyGroup;
    engine::Ref<engine::Text> levelText, nameText, totalText, hpText;
    engine::Ref<engine::Image> hpBar;

    void SetUp() override {
        PackWorld::SetUp();
        if (HasFatalFailure()) return;
        FreezeCamera({128.f, 14.f, 110.f}, 0.f);
        engine::GameObject& c = e->CreateGameObject("Canvas");
        c.AddComponent<engine::RectTransform>();
        canvas = c.AddComponent<engine::Canvas>();
        engine::GameObject& panel = Widget("PreyGroup", c);
        preyGroup = panel.AddComponent<engine::CanvasGroup>();
        preyGroup->alpha = 0.f;
        levelText = Widget("Level", panel).AddComponent<engine::Text>();
        nameText = Widget("Name", panel).AddComponent<engine::Text>();
        totalText = Widget("Total", panel).AddComponent<engine::Text>();
        hpText = Widget("HP", panel).AddComponent<engine::Text>();
        hpBar = Widget("Bar", panel).AddComponent<engine::Image>();
        level->canvas = canvas;
        level->preyGroup = preyGroup;
        level->preyLevelTxt = levelText;
        level->preyNameTxt = nameText;
        level->totalHPTxt = totalText;
        level->curHPTxt = hpText;
        level->HPBar = hpBar;
    }

    void TearDown() override { Preloader::config.reset(); }

    engine::GameObject& Widget(const std::string& name, engine::GameObject& parent) {
        engine::GameObject& w = e->CreateGameObject(name, &parent.transform());
        w.AddComponent<engine::RectTransform>();
        return w;
    }

    static void Badges(bool on) {
        TarnwickConfig config;
        config.levelBadgesEnabled = on;
        Preloader::config = config;
    }

    // A prey from its template; `configure` runs before the prey's creation step (fields as scene data would
    // set them).
    PreyAnimal& MakePrey(const std::string& templateId, engine::Vector3 position, float yawDegrees = 0.f,
                         const std::function<void(PreyAnimal&)>& configure = {}) {
        e->BeginConstruction();
        engine::GameObject& root = engine::Instantiate(e->assets().LoadTemplate(templateId), position,
                                                       engine::math::Euler(0.f, yawDegrees, 0.f));
        auto prey = root.GetComponent<PreyAnimal>();
        if (prey && configure) configure(*prey);
        std::vector<engine::GameObject*> built;
        Collect(root, built);
        e->FinishConstruction(built);
        EXPECT_TRUE(prey) << templateId;
        return *prey;
    }
    PreyAnimal& MakeDeer(engine::Vector3 position, float yawDegrees = 0.f,
                         const std::function<void(PreyAnimal&)>& configure = {}) {
        return MakePrey("templates/prey/Deer", position, yawDegrees, configure);
    }

    // A copy of the prey's settings with another top speed or hit points.
    static std::shared_ptr<AnimalSettings> Settings(const PreyAnimal& prey) {
        return std::make_shared<AnimalSettings>(*prey.animalSettings);
    }
    static void SetRunSpeed(PreyAnimal& prey, float speed) {
        auto s = Settings(prey);
        s->maxRunSpeed = speed;
        prey.animalSettings = s;
    }

    // What the prey's touch trigger reports when `other` enters it.
    static void Touch(PreyAnimal& prey, engine::Collider& other) {
        ASSERT_TRUE(prey.touchTriggerHandler);
        ASSERT_TRUE(prey.touchTriggerHandler->onTriggerEnterFunction) << "the prey listens to its trigger";
        prey.touchTriggerHandler->onTriggerEnterFunction(other);
    }
    // The leader runs into the prey.
    void TouchByLeader(PreyAnimal& prey) { Touch(prey, *leader->controller); }

    // A solid box, `size` around `centre`.
    engine::GameObject& Box(const std::string& name, engine::Vector3 centre, engine::Vector3 size,
                            const std::string& tag = "Untagged", const char* layer = "Default") {
        engine::GameObject& box = e->CreateGameObject(name);
        box.setTag(tag);
        box.setLayer(engine::NameToLayer(layer).value());
        box.transform().setPosition(centre);
        box.AddComponent<engine::BoxCollider>().size = size;
        return box;
    }
    // A wall standing on the platform (from below its surface to 3 above), `sizeX` by `sizeZ` around (x, z).
    engine::GameObject& Wall(float x, float z, float sizeX, float sizeZ, const std::string& tag = "Obstacle",
                             const char* layer = "Default") {
        return Box("Wall", platformCentre + engine::Vector3{x, 1.f, z}, {sizeX, 4.f, sizeZ}, tag, layer);
    }
    // A flat floor 200 units wide, high above the terrain and its trees.
    void Platform() { Box("Platform", platformCentre - engine::Vector3{0.f, 0.5f, 0.f}, {200.f, 1.f, 200.f}); }
    // A point on the platform, `x` right and `z` ahead of its centre.
    static engine::Vector3 OnPlatform(float x, float z) {
        return platformCentre + engine::Vector3{x, 0.06f, z};
    }

    // The heading of a body, flattened and normalised.
    static engine::Vector3 Heading(const Animal& animal) {
        engine::Vector3 f = animal.body().forward();
        f.y = 0.f;
        return engine::math::Normalized(f);
    }

    void RunSeconds(double seconds) { e->RunSeconds(seconds); }

private:
    static void Collect(engine::GameObject& object, std::vector<engine::GameObject*>& out) {
        out.push_back(&object);
        for (engine::Transform* child : object.transform().children()) Collect(child->gameObject(), out);
    }
};

}  // namespace packtest
