#pragma once
// A menu whose select button loads the open world; its pointing arrow and the select button wave.

#include "engine/animation/Animator.h"
#include "engine/scene/Binding.h"

class ChooseRaceMenu : public engine::Component {
public:
    engine::Ref<engine::Animator> arrowAnimator, chooseRaceButtonAnimator;

    static void DescribeFields(engine::FieldBinder<ChooseRaceMenu>& b) {
        b("arrowAnimator", &ChooseRaceMenu::arrowAnimator)("chooseRaceButtonAnimator", &ChooseRaceMenu::chooseRaceButtonAnimator);
    }

    void Start() override;
    // The open world loads behind the fade, the music kept; then the button sound.
    void OnPressedSelectRace();
};
