// The play state every gameplay fixture (play_fixture.h, kind_harness.h)
// starts a test from and leaves behind, reset in one place.
#pragma once
#include "host/types.h"

namespace test_support {

// The eye's distance from the player's plane (geometry units): a playfield
// point (x, y, 0) projects to (x / 256, y / 256).
inline constexpr i32 kPlayEyeDistance = 1408;
// The library generator's seed.
inline constexpr u32 kPlaySeed = 1;

// A fresh scheduler and 320-pixel display with empty frame tables, the
// geometry reset with a projection distance of 176, g_eye_matrix the
// identity at kPlayEyeDistance with a camera state to match, the original
// mode at rank 64, area level 1, stage clock 0, no stage end, no end flag,
// empty rank and encroachment state and tallies, both players cleared
// (player 2 keeping its index), player 1 targetable, the library generator
// seeded with kPlaySeed, and no shapes, screen shake or vibration.
void play_state_reset();

// After a test: player 1 cleared, phase 0, stage id 0 and the shot, effect
// and enemy pools empty.
void play_state_clear();

}  // namespace test_support
