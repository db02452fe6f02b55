// Dropped items' neighbours: the large effects owned by the player (the
// large beam and the burn of the full-lock attacks) and the damage circles
// they publish each frame for the lock-on targets.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct PlayerRecord;
struct LockTarget;

// From the weapon step: the circles cleared, every slot run.
void large_effects_run();
// The large beam of a full-lock attack at the world position: 1 when it
// started.
i32 large_beam_start(PlayerRecord* owner, const LongVector* position);
// The damage of this frame's circles at the target's screen point: out[0]
// player 1's, out[1] the others'.
void damage_circles_at(const LockTarget* target, i32 out[2]);
