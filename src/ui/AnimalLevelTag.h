#pragma once
// The level tag that hangs above an animal on the screen: the animal's level, or a skull on red when it is
// more than five levels above the pack leader, and a crown on bosses. The animal hides it at its set-up;
// prey show it while they escape. Its content is refreshed every frame, shown or not.

#include <string>

#include "engine/core/Component.h"
#include "engine/packages/Tween.h"
#include "engine/scene/Binding.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class Animal;
class WorldToScreenUIHandler;

class AnimalLevelTag : public engine::Component {
public:
    static constexpr float fadeTime = 0.5f;
    // Levels above the leader's that still show the number.
    static constexpr int maxLevelsAboveLeader = 5;

    // ---- template data ----
    engine::Ref<WorldToScreenUIHandler> worldToScreenUIHandler;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::Image> skullImage, backgroundImage, crownImage;
    std::string yellowBackgroundSprite, redBackgroundSprite;
    engine::Vector4 crownYellowColor{1.f, 0.85f, 0.1f, 1.f};
    engine::Vector4 crownRedColor{0.9f, 0.1f, 0.1f, 1.f};

    // ---- state ----
    engine::Ref<Animal> animal;

    static void DescribeFields(engine::FieldBinder<AnimalLevelTag>& b);

    void Start() override { Setup(); }
    void Update() override;

    // Fades the tag in (true) or out (false) over 0.5 s.
    void ToggleAnimalLevelTag(bool on);
    // The first animal up the object tree from the tag's parent; the follower follows its model.
    void Setup();

    // The looks for an animal `levelsAboveLeader` levels above the leader.
    static bool ShowsSkull(int levelsAboveLeader) { return levelsAboveLeader > maxLevelsAboveLeader; }

private:
    engine::TweenHandle fade_;
    int shownLevel_ = -1;
};
