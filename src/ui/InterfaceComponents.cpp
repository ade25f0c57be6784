#include "ui/InterfaceComponents.h"

#include "ui/AnimalCard.h"
#include "ui/CardInfoSubMenu.h"
#include "ui/CardsMenu.h"
#include "ui/LevelBadge.h"

void RegisterInterfaceComponents(engine::ComponentRegistry& registry) {
    registry.Register<CardsMenu>("CardsMenu");
    registry.RegisterCall<CardsMenu>("CardsMenu", "OnPressedCloseButton", &CardsMenu::OnPressedCloseButton);
    registry.RegisterCall<CardsMenu>("CardsMenu", "Deactivate", &CardsMenu::Deactivate);
    registry.RegisterCall<CardsMenu>("CardsMenu", "OnPressedReplacePackMemberSectionArea",
                                     &CardsMenu::OnPressedReplacePackMemberSectionArea);
    registry.Register<AnimalCard>("AnimalCard");
    registry.RegisterCall<AnimalCard>("AnimalCard", "OnPressedCard", &AnimalCard::OnPressedCard);
    registry.Register<LevelBadge>("LevelBadge");
    using P = CardInfoSubMenu;
    registry.Register<P>("CardInfoSubMenu");
    registry.RegisterCall<P>("CardInfoSubMenu", "OnPressedClose", &P::OnPressedClose);
    registry.RegisterCall<P>("CardInfoSubMenu", "OnPressedUnlock", &P::OnPressedUnlock);
    registry.RegisterCall<P>("CardInfoSubMenu", "OnPressedUpgrade", &P::OnPressedUpgrade);
    registry.RegisterCall<P>("CardInfoSubMenu", "OnPressedUse", &P::OnPressedUse);
}
