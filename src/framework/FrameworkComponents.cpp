#include "framework/FrameworkComponents.h"

#include "framework/AudioManager.h"
#include "framework/CurrencyManager.h"
#include "framework/GameAnalyticsManager.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/Preloader.h"
#include "framework/ScenesManager.h"

void RegisterFrameworkComponents(engine::ComponentRegistry& registry) {
    registry.Register<GameManager>("GameManager");
    registry.Register<ScenesManager>("ScenesManager");
    registry.Register<PersistentDataManager>("PersistentDataManager");
    registry.Register<AudioManager>("AudioManager");
    registry.Register<CurrencyManager>("CurrencyManager");
    registry.Register<GameAnalyticsManager>("GameAnalyticsManager");
    registry.Register<Preloader>("Preloader");
}
