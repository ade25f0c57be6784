#pragma once
// The remote configuration record: seven switches, all off unless the remote configuration sets them.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct TarnwickConfig {
    static constexpr const char* kClassName = "TarnwickConfig";

    bool rotateMap = false;
    bool sprintEnabled = false;
    bool pandaGuardEnabled = false;
    bool objectiveMarkerEnabled = false;
    bool levelBadgesEnabled = false;
    bool lessAds = false;
    bool rememberLastPosition = false;

    // Fills the record by field name; members of other names are ignored. A record that is not an object, or a
    // switch that is not true or false, is bad data: throws engine::FatalError naming `where` (the record's
    // file and place) and the switch.
    static TarnwickConfig FromJson(const nlohmann::json& item, const std::string& where);
};
