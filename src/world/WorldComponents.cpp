#include "world/WorldComponents.h"

#include "world/CameraBehaviour.h"
#include "world/CliffTrigger.h"
#include "world/DialogueBox.h"
#include "world/EnvironmentGenerator.h"
#include "world/EnvironmentSection.h"
#include "world/GameplayManager2.h"
#include "world/UnlockEnvironment.h"
#include "world/GuardPanda.h"
#include "world/HomeCave.h"
#include "world/MerchantStall.h"
#include "world/WorldGate.h"
#include "world/Medal.h"
#include "world/PreyGenerator.h"
#include "world/SprintMedal.h"
#include "world/TerrainInfo.h"
#include "world/TerrainTreesConverter.h"
#include "world/TutorialManager.h"
#include "world/WorldTerrain.h"

void RegisterWorldComponents(engine::ComponentRegistry& registry) {
    registry.Register<GameplayManager2>("GameplayManager2");
    // The scene's buttons.
    using G = GameplayManager2;
    registry.RegisterCall<G>("GameplayManager2", "Bite", &G::Bite);
    registry.RegisterCall<G>("GameplayManager2", "OnPressedCollectMeatButton", &G::OnPressedCollectMeatButton);
    registry.RegisterCall<G>("GameplayManager2", "OnPressedCollectMeatRewardVideoButton",
                             &G::OnPressedCollectMeatRewardVideoButton);
    registry.RegisterCall<G>("GameplayManager2", "OnPressedReturnHomeButton", &G::OnPressedReturnHomeButton);
    registry.RegisterCall<G>("GameplayManager2", "Recruit", &G::Recruit);
    registry.RegisterCall<G>("GameplayManager2", "OnPressedCardsMenuButton", &G::OnPressedCardsMenuButton);
    registry.RegisterCall<G>("GameplayManager2", "YesClicked", &G::YesClicked);
    registry.RegisterCall<G>("GameplayManager2", "NoClicked", &G::NoClicked);
    registry.Register<CameraBehaviour>("CameraBehaviour");
    registry.Register<UnlockEnvironment>("UnlockEnvironment");
    registry.RegisterCall<UnlockEnvironment>("UnlockEnvironment", "UsePressed", &UnlockEnvironment::UsePressed);
    registry.RegisterCall<UnlockEnvironment>("UnlockEnvironment", "LaterPressed", &UnlockEnvironment::LaterPressed);
    registry.Register<DialogueBox>("DialogueBox");
    registry.Register<HomeCave>("HomeCave");
    registry.Register<PreyGenerator>("PreyGenerator");
    registry.Register<TutorialManager>("TutorialManager");
    registry.Register<WorldTerrain>("WorldTerrain");
    registry.Register<WorldGate>("WorldGate");
    registry.RegisterCall<WorldGate>("WorldGate", "OnPressedGoBack", &WorldGate::OnPressedGoBack);
    registry.RegisterCall<WorldGate>("WorldGate", "OnPressedPayFee", &WorldGate::OnPressedPayFee);
    registry.Register<GuardPanda>("GuardPanda");
    registry.Register<MerchantStall>("MerchantStall");
    registry.RegisterCall<MerchantStall>("MerchantStall", "OnPressedBuyUpgradesButton",
                                         &MerchantStall::OnPressedBuyUpgradesButton);
    registry.Register<EnvironmentGenerator>("EnvironmentGenerator");
    registry.Register<EnvironmentSection>("EnvironmentSection");
    registry.Register<Medal>("Medal");
    registry.Register<SprintMedal>("SprintMedal");
    registry.Register<CliffTrigger>("CliffTrigger");
    registry.Register<TerrainInfo>("TerrainInfo");
    registry.Register<TerrainTreesConverter>("TerrainTreesConverter");
}
