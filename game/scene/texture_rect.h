// The texture rectangles of the background quads: one word of four bytes
// (u left, v top, u right, v bottom) in memory order. A quad's corners
// take (left, top), (right, top), (left, bottom), (right, bottom).
#pragma once
#include "host/types.h"

// (u left, v top, u right, v bottom) as one word.
constexpr u32 texture_rect(u32 u_left, u32 v_top, u32 u_right, u32 v_bottom) {
    return u_left | v_top << 8 | u_right << 16 | v_bottom << 24;
}

// Corner k's (u, v) as a packet's uv half word.
constexpr u32 texture_rect_corner(u32 rect, u32 k) {
    const u32 u = (k & 1) ? (rect >> 16 & 0xFF) : (rect & 0xFF);
    const u32 v = (k & 2) ? (rect >> 24) : (rect >> 8 & 0xFF);
    return u | v << 8;
}
