// A palette colour stepped toward a target colour over the frames left.
#pragma once
#include "host/types.h"

// One colour in fade: three channels in 8.8 (0 .. 0x1F00) and the colour's
// mask bit (its top bit).
struct ColourFadeState {
    i16 channel[3];  // red, green, blue
    u8 mask;
};

// From until on the channels are the target's 5-bit channels x 256;
// before, each moves (target channel x 256 - channel) / (until - now), held
// to 0 .. 0x1F00. Returns the 15-bit colour of the channels' integer parts
// with the state's mask bit on top.
u16 colour_fade_step(ColourFadeState* state, u16 target, i32 now, i32 until);
