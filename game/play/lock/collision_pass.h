// The collision pass: once a frame, at the end of the stage update's object
// work, every entry of the frame's shape buffer is tested against player 1's
// ship body and against the weapons of its ship type (the wide shot of ship
// type 0, the beam and its edge strips of ship type 1, the homing shots of
// ship type 2). The pass writes hit bits and damage into the shapes, cuts
// the beam at the nearest shapes, marks the weapons that hit, spawns the hit
// sparks, feeds the special gauge and plays each kind of hit sound once per
// frame. Shapes that deal contact damage hurt the shapes that take it.
// Owners read their shape's result and damage in their next run.
//
// Right after the pass, homing_retarget gives ship type 2's homing shots
// their targets from the same buffer. Main thread, task 12.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/lock/collision_shapes.h"
#include "host/types.h"

// The per-frame hit-sound bytes: bit n a normal hit by player n, bit 2 + n
// an armoured one.
struct CollisionSounds {
    u8 shots;
    u8 homing;
};
extern CollisionSounds g_collision_sounds;

void collision_run();
void homing_retarget();

// The point a homing weapon aims at: a box's centre, a sphere's position, a
// polygon list's origin; false for the other types (never a target).
bool shape_aim_point(const u8* entry, const CollisionShape* shape, LongVector* out);
// A weapon hit on the shape pays the points (score, rank and 4,096 special
// gauge); the points, or 0 without a weapon hit.
u32 shape_award_score(CollisionShape* shape, u32 points);
// Player 1's body touched the shape.
void player_body_contact(CollisionShape* shape);
