#pragma once
// The tutorial's scene singleton. For now it holds only the step a pack member's feast starts: the card-unlock
// tutorial shown once the pack has meat enough for its first card. Its body is empty until the tutorial lands.

#include "engine/routine/Routine.h"
#include "framework/SingletonMB.h"

class TutorialManager : public OstrelPackages::Tech::SingletonMB<TutorialManager> {
public:
    // Runs as a routine on the member that asks for it, so it stops with that member.
    engine::Routine ShowUnlockTut() { co_return; }
};
