// Eased moves of the selection and results screens, kept in 1/256 pixel.
//
// motion_init sets up a move of `distance` pixels over `frames` frames:
// kEaseOut starts fast and slows to a stop, kEaseIn starts at rest and
// speeds up, kLinear moves evenly. motion_step advances one frame and
// returns 1 while the move goes on; on its last frame it lands on
// start + distance exactly (the rounding of the speeds never shows) and
// returns 0, as does every later call.
#pragma once
#include "host/types.h"

struct Motion {
    i32 position;   // 1/256 pixel
    i32 speed;      // per frame
    i32 accel;      // added to the speed after each frame
    i32 target;     // 1/256 pixel
    i32 frames;     // frames left
};

inline constexpr i32 kEaseOut = 0, kEaseIn = 1, kLinear = 2;

void motion_init(Motion* m, i32 start, i32 distance, i32 frames, i32 mode);
i32 motion_step(Motion* m);
// The position in whole pixels.
inline i32 motion_value(const Motion& m) { return m.position >> 8; }
