// Small pieces the effect and shot types share: ending a record, turning a
// screen offset, linking at a clamped depth, projecting one vertex, and the
// builders of the sprite scripts and corner tables they carry as data.
#pragma once
#include <array>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/draw2d/anim_sprite.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "host/types.h"

namespace effect_draw {

// Stores "no state": the pool frees the record at its next run.
inline i32 end(void* record) {
    *static_cast<u32*>(record) = 0;
    return 0;
}

inline u32 buffer() { return g_packet_buffer_index & 1; }

inline i32 sin_of(i32 a) { return g_sincos_table[a & 4095].sin; }
inline i32 cos_of(i32 a) { return g_sincos_table[a & 4095].cos; }

// An offset turned on screen by an angle of 65,536 per turn (the sprites'
// sense of rotation).
inline ScreenXY turned(i32 cx, i32 cy, i32 ox, i32 oy, i32 angle) {
    const i32 a = (angle >> 4) & 4095, c = cos_of(a), s = sin_of(a);
    return {i16(cx + ((ox * c + oy * s) >> 12)), i16(cy + ((oy * c - ox * s) >> 12))};
}

// Links a packet at entry depth / 4 once the depth is clamped to 4..16,383;
// nothing when the flag word marks a failed projection.
inline bool link_clamped(i32 depth, u32 flag, void* packet) {
    clamp_ot_depth(&depth, i32(flag));
    if (depth < 0) return false;
    ot_add_packet(&g_current_ot[depth / 4], packet);
    return true;
}

// The flag word with bit 31 set when any failure bit is.
inline u32 failure_marked(u32 flag) { return (flag & kProjectionFailMask) ? flag | 0x80000000u : flag; }

// One vertex through the current transform: the screen point, the full
// screen depth (0..65,535) and the marked flag word.
struct Projected {
    ScreenXY xy;
    i32 sz;
    u32 flag;
    bool ok() const { return i32(flag) >= 0; }
};
inline Projected project(const ShortVector& v) {
    Projected p{};
    i32 cue = 0;
    project_vertex(&v, &p.xy, &cue, &p.flag);
    p.sz = g_depth_queue.SZ3;
    p.flag = failure_marked(p.flag);
    return p;
}
inline ShortVector short_vector(i32 x, i32 y, i32 z) { return {i16(x), i16(y), i16(z), 0}; }
// A world-unit position as a vertex in geometry units.
inline ShortVector geometry_point(const i32 p[3]) { return short_vector(p[0] >> 5, p[1] >> 5, p[2] >> 5); }

// A position (world units) through g_eye_matrix, or with `world` through
// g_world_eye_matrix with its offset added to the vertex.
inline Projected project_position(const i32 p[3], bool world) {
    if (!world) {
        load_eye_matrix();
        return project(geometry_point(p));
    }
    load_world_eye_rotation();
    const Matrix& w = g_world_eye_matrix;
    return project(short_vector((p[0] >> 5) + w.t[0], (p[1] >> 5) + w.t[1], (p[2] >> 5) + w.t[2]));
}

// ---- Sprite data ----------------------------------------------------------

// A strip of frames cut from cells of a texture page: `rows` frames, each
// shown duration + 1 frames and the last last + 1 frames, then the end of
// the script or (loop) a jump back to its first frame. Corners are centred
// on the point.
struct Strip {
    i16 clut, page;
    u8 u, v;           // the first cell
    u8 w, h;           // cell size (texels)
    u8 per_row;        // cells across before the next row of cells
    i16 duration, last;
    bool loop;
};
template <int Rows>
constexpr std::array<AnimScriptEntry, Rows + 1> script(const Strip& s) {
    std::array<AnimScriptEntry, Rows + 1> out{};
    for (int i = 0; i < Rows; ++i) {
        const int u = s.u + (i % s.per_row) * s.w, v = s.v + (i / s.per_row) * s.h;
        const int u1 = u + s.w - 1, v1 = v + s.h - 1;
        const int x = -(s.w / 2), y = -(s.h / 2);
        out[i] = {{s.clut, s.page, i16(u | v << 8), i16(u1 | v1 << 8), i16((x & 0xFF) | (y & 0xFF) << 8),
                   i == Rows - 1 ? s.last : s.duration}};
    }
    out[Rows] = s.loop ? AnimScriptEntry{{i16(-Rows), kAnimJump, 0, 0, 0, 0}} : AnimScriptEntry{{0, -1, 0, 0, 0, 0}};
    return out;
}
// Frames a script shows before it ends.
template <std::size_t N>
constexpr int script_frames(const std::array<AnimScriptEntry, N>& s) {
    int n = 0;
    for (const AnimScriptEntry& e : s)
        if (e.w[1] > 0) n += e.w[5] + 1;
    return n;
}

// Corner sets of a square of half size h (1/4,096 of the size unit, so
// 4,096 is 16 pixels at size 4,096), turned in n steps of a full turn.
// Cosines of the steps of 22.5 degrees, 4.12.
inline constexpr i16 kCos16[5] = {4096, 3784, 2896, 1567, 0};
constexpr i32 cos16(int k) {
    k &= 15;
    if (k <= 4) return kCos16[k];
    if (k <= 8) return -kCos16[8 - k];
    if (k <= 12) return -kCos16[k - 8];
    return kCos16[16 - k];
}
constexpr i32 sin16(int k) { return cos16(k - 4); }
template <int N>
constexpr std::array<AnimCorners, N> turning_square(i32 h) {
    std::array<AnimCorners, N> out{};
    const i32 corners[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    for (int k = 0; k < N; ++k) {
        const int step = k * 16 / N;
        const i32 c = cos16(step), s = sin16(step);
        for (int i = 0; i < 4; ++i) {
            const i32 x = corners[i][0], y = corners[i][1];
            out[k].xy[i][0] = i16((x * c - y * s) / 4096);
            out[k].xy[i][1] = i16((x * s + y * c) / 4096);
        }
    }
    return out;
}

}  // namespace effect_draw
