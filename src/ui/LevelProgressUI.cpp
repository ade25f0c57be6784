/*
 * Hides both looks first, then shows the one the switch selects; without a loaded config that is
 * the text.
 */
#include "ui/LevelProgressUI.h"

#include "framework/Preloader.h"

void LevelProgressUI::Start() {
    if (txt) txt->gameObject().SetActive(false);
    if (levelTag) levelTag->SetActive(false);
    const bool badges = Preloader::config && Preloader::config->levelBadgesEnabled;
    if (badges && levelTag)
        levelTag->SetActive(true);
    else if (!badges && txt)
        txt->gameObject().SetActive(true);
}
