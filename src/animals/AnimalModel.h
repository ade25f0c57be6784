#pragma once
// Marks an animal model in scene data; it has no fields and its steps do nothing.

#include "engine/core/Component.h"

class AnimalModel : public engine::Component {};
