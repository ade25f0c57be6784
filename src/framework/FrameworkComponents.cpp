#include "framework/FrameworkComponents.h"

#include "framework/AmbienceSoundGenerator.h"
#include "framework/AnimatorEventListener.h"
#include "framework/AudioManager.h"
#include "framework/ColliderHandler.h"
#include "framework/CurrencyManager.h"
#include "framework/GameAnalyticsManager.h"
#include "framework/GameManager.h"
#include "framework/LookAtCamera.h"
#include "framework/LookAtObject.h"
#include "framework/ObjectFollower.h"
#include "framework/PersistentDataManager.h"
#include "framework/PointerHandler.h"
#include "framework/Preloader.h"
#include "framework/ScenesManager.h"
#include "framework/SoundHandler.h"
#include "framework/tools/CustomAttributes.h"
#include "framework/tools/DeveloperInputListener.h"
#include "framework/tools/GizmoDrawer.h"
#include "framework/tools/Show.h"
#include "framework/tools/ToonUnlitFollow.h"
#include "framework/tools/UtilsInspectorButtons.h"
#include "ui/CurrencyCounter.h"
#include "ui/CurrencyIcon.h"
#include "ui/CurrencyObject.h"

void RegisterFrameworkComponents(engine::ComponentRegistry& registry) {
    registry.Register<GameManager>("GameManager");
    registry.Register<ScenesManager>("ScenesManager");
    registry.Register<PersistentDataManager>("PersistentDataManager");
    registry.Register<AudioManager>("AudioManager");
    registry.Register<CurrencyManager>("CurrencyManager");
    registry.Register<GameAnalyticsManager>("GameAnalyticsManager");
    // Meat pieces, icons and the counter.
    registry.Register<CurrencyObject>("CurrencyObject");
    registry.Register<CurrencyIcon>("CurrencyIcon");
    registry.Register<CurrencyCounter>("CurrencyCounter");
    registry.Register<Preloader>("Preloader");
    // Sound playback.
    registry.Register<SoundHandler>("SoundHandler");
    registry.Register<AmbienceSoundGenerator>("AmbienceSoundGenerator");
    // Relays.
    registry.Register<ColliderHandler>("ColliderHandler");
    registry.Register<AnimatorEventListener>("AnimatorEventListener");
    registry.Register<PointerHandler>("PointerHandler");
    registry.Register<LookAtCamera>("LookAtCamera");
    registry.Register<LookAtObject>("LookAtObject");
    registry.Register<ObjectFollower>("ObjectFollower");
    // Developer and editor tools.
    registry.Register<DeveloperInputListener>("DeveloperInputListener");
    registry.Register<Show>("Show");
    registry.Register<ToonUnlitFollow>("ToonUnlitFollow");
    registry.Register<UtilsInspectorButtons>("UtilsInspectorButtons");
    registry.Register<GizmoDrawer>("GizmoDrawer");
    registry.Register<CustomAttributes>("CustomAttributes");
}
