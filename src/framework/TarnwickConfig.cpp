#include "framework/TarnwickConfig.h"

#include "engine/core/Errors.h"

TarnwickConfig TarnwickConfig::FromJson(const nlohmann::json& item, const std::string& where) {
    TarnwickConfig c;
    if (!item.is_object()) throw engine::FatalError(where + ": expected a record of switches");
    struct Switch {
        const char* name;
        bool TarnwickConfig::*field;
    };
    static constexpr Switch switches[] = {
        {"rotateMap", &TarnwickConfig::rotateMap},
        {"sprintEnabled", &TarnwickConfig::sprintEnabled},
        {"pandaGuardEnabled", &TarnwickConfig::pandaGuardEnabled},
        {"objectiveMarkerEnabled", &TarnwickConfig::objectiveMarkerEnabled},
        {"levelBadgesEnabled", &TarnwickConfig::levelBadgesEnabled},
        {"lessAds", &TarnwickConfig::lessAds},
        {"rememberLastPosition", &TarnwickConfig::rememberLastPosition},
    };
    for (const auto& s : switches) {
        auto it = item.find(s.name);
        if (it == item.end()) continue;
        if (!it->is_boolean()) throw engine::FatalError(where + "/" + s.name + ": expected true or false");
        c.*s.field = it->get<bool>();
    }
    return c;
}
