#pragma once
// The remote configuration record: seven switches, all off unless the remote configuration sets them.

#include <optional>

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

    // Fills the record by field name; members of other names are ignored, and a value that is not a bool leaves
    // its switch off (with a logged warning).
    static TarnwickConfig FromJson(const nlohmann::json& item);
};
