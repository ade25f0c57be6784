#pragma once
// A level label with two looks: the level tag when the remote switch for level badges is on, else plain text.
// It decides once, when it starts.

#include "engine/core/GameObject.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Text.h"

class LevelProgressUI : public engine::Component {
public:
    engine::Ref<engine::Text> txt;
    engine::Ref<engine::GameObject> levelTag;

    static void DescribeFields(engine::FieldBinder<LevelProgressUI>& b) {
        b("txt", &LevelProgressUI::txt)("levelTag", &LevelProgressUI::levelTag);
    }

    void Start() override;
};
