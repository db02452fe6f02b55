/*
 * Moves each channel by its remaining gap divided by the frames left, so the steps stay nearly
 * even.
 */
#include "game/enemies/kit/colour_fade.h"

#include <algorithm>

u16 colour_fade_step(ColourFadeState* state, u16 target, i32 now, i32 until) {
    u16 colour = u16(state->mask) << 15;
    for (int i = 0; i < 3; ++i) {
        const i32 goal = i32((target >> (5 * i)) & 0x1F) * 256;
        i32 c = state->channel[i];
        // This also keeps the divisor below at least 1.
        if (now >= until)
            c = goal;
        else
            c = std::clamp<i32>(i32(c + i64(goal - c) / (i64(until) - now)), 0, 0x1F00);
        state->channel[i] = i16(c);
        colour |= u16((c >> 8) << (5 * i));
    }
    return colour;
}
