#pragma once
// Settings asset of one animal kind.

#include <string>

#include "Data/AnimalType.h"
#include "engine/scene/Binding.h"

struct AnimalSettings {
    using Type = AnimalType;

    std::string displayName;
    Type type = Type::AlphaWolf;

    static void DescribeFields(engine::FieldBinder<AnimalSettings>& b) {
        b("displayName", &AnimalSettings::displayName)("type", &AnimalSettings::type);
    }
};
