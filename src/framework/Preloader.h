#pragma once
// The first scene's one job: wait for the publisher SDK while the world scene loads, keep the remote
// configuration record, then let the world scene take over.

#include <memory>
#include <optional>

#include "engine/scene/SceneManager.h"
#include "framework/SingletonMB.h"
#include "framework/TarnwickConfig.h"

class Preloader : public OstrelPackages::Tech::SingletonMB<Preloader> {
public:
    static constexpr const char* kWorldScene = "OpenWorld";

    // Empty until the SDK has finished initialising.
    static inline std::optional<TarnwickConfig> config;
    std::shared_ptr<engine::AsyncOperation> sceneOp;

    // The record, or every switch off while there is none: the one way readers reach the switches.
    static TarnwickConfig Config() { return config.value_or(TarnwickConfig{}); }

    void Start() override;
    void LoadConfig(bool initializationResult);
};
