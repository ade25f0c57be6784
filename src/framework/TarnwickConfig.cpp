#include "framework/TarnwickConfig.h"

#include "engine/services/Log.h"

TarnwickConfig TarnwickConfig::FromJson(const nlohmann::json& item) {
    TarnwickConfig c;
    if (!item.is_object()) {
        engine::Log::Warning("remote configuration: TarnwickConfig is not a record; every switch stays off");
        return c;
    }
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
        if (it->is_boolean())
            c.*s.field = it->get<bool>();
        else
            engine::Log::Warning(std::string("remote configuration: TarnwickConfig.") + s.name +
                                 " is not true or false; it stays off");
    }
    return c;
}
