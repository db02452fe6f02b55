// The band line of the final results and the ranking display: a line whose
// anchor sweeps across the screen and recolours the points near it. A
// point's signed value d against the line (20 x its distance in pixels)
// picks one side's colour and blends it toward the line colour by
// 1 - min(|d|, 4096) / 4096.
#pragma once
#include "host/types.h"

struct BandLine {
    i32 x1, y1, x2, y2;  // 10 pixels from the anchor on either side
};

// The line through the anchor at `angle` (4,096 a turn).
BandLine band_line(i32 anchor_x, i32 anchor_y, i32 angle);
// The anchor after step c of a sweep from (x, y) along `direction` by
// length x sin(90 deg x c / frames); c beyond `last` counts as `last`.
void band_anchor(i32 c, i32 last, i32 frames, i32 x, i32 y, i32 direction, i32 length, i32* ax, i32* ay);
// The signed value of (x, y) against the line.
i64 band_value(const BandLine& line, i32 x, i32 y);
// The colour (0x00BBGGRR) of a point: `positive` for d > 0, `negative`
// otherwise, blended toward `line_colour`.
u32 band_colour(const BandLine& line, i32 x, i32 y, u32 positive, u32 negative, u32 line_colour);
// a + (b - a) x f / 4096 per channel.
u32 colour_mix(u32 a, u32 b, i32 f);
