#pragma once
// Holds the editor attribute that marks a text field as a scene picker. Without an editor the attribute has
// no effect: a scene name in scene data is checked when the scene is loaded.

#include "engine/core/Component.h"

class CustomAttributes : public engine::Component {
public:
    struct SceneAttribute {};
};
