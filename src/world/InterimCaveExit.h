#pragma once
// Until the home caves have their own enter and exit triggers, the leader leaving the cave is noticed here:
// the cave is taken as a ball around its leader spawn point, and the leader's first step outside it while the
// in-cave flag is set reports the exit as the cave's trigger would (the flag clears and the home region's
// banner shows). The caves' triggers replace this file.

class GameplayManager2;

namespace interim_cave {

// The radius of the ball around the current home cave's leader spawn point taken as the cave.
inline constexpr float kCaveRadius = 6.f;

// Reports the exit once the leader is outside the current home cave's ball while the flag is set.
void ReportExitWhenOutside(GameplayManager2& level);

}  // namespace interim_cave
