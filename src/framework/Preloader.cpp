#include "framework/Preloader.h"

#include "engine/sdk/Sdk.h"

void Preloader::Start() {
    engine::Engine& engine = gameObject().engine();
    engine.DontDestroyOnLoad(gameObject());
    sceneOp = engine.scenes().LoadSceneAsync(kWorldScene);
    sceneOp->allowSceneActivation = false;
    engine::Ref<Preloader> self(this);
    engine.sdk().SubscribeInitializationFinished([self](bool result) {
        if (self) self->LoadConfig(result);
    });
}

void Preloader::LoadConfig(bool /*initializationResult*/) {
    const engine::Sdk& sdk = gameObject().engine().sdk();
    auto item = sdk.RemoteConfigItem(TarnwickConfig::kClassName);
    config = item ? TarnwickConfig::FromJson(*item, sdk.RemoteConfigPlace(TarnwickConfig::kClassName))
                  : TarnwickConfig{};
    if (sceneOp) sceneOp->allowSceneActivation = true;
}
