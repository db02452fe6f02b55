#include "game/scene/effects/fx_beam.h"

#include <cstdlib>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/scene/effects/fx_shared.h"

namespace {

constexpr u32 kQuadBytes = 40;
constexpr int kHead = 0, kBody = 1, kTail = 2;

// The view position of a point placed as the translation of the current
// matrix, seen as (x, y) x 4096 / z (z = 0 counts as 1), in 64 bits: large
// view positions pass 32 bits there.
struct ScreenDirection {
    i64 x, y;
    bool operator==(const ScreenDirection&) const = default;
};

ScreenDirection view_direction(const LongVector& point, u32 flags) {
    fx_place_mesh(&point, nullptr, flags);
    const ShortVector origin{};
    LongVector view;
    u32 flag = 0;
    transform_vector(&origin, &view, &flag);
    const i64 z = view.z == 0 ? 1 : view.z;
    return {i64(view.x) * 4096 / z, i64(view.y) * 4096 / z};
}

// The angle of (dx, dy), both brought into 32 bits by the same shift.
i32 direction_angle(i64 dx, i64 dy) {
    while (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF) {
        dx >>= 1;
        dy >>= 1;
    }
    return fixed_atan2(i32(dy), i32(dx));
}

// One step's edge across the beam: the projected point moved both ways by
// the half-width turned by the screen rotation.
struct Edge {
    ScreenXY e0, e1;
    i32 depth;  // depth index: screen depth / 4
};

bool step_edge(const LongVector& point, bool world, i16 half_width, const Matrix& rz, Edge* out) {
    fx_place_anchor(&point, world);
    const ShortVector origin{};
    ScreenXY s;
    i32 cue = 0;
    u32 flag = 0;
    const i32 d = project_vertex(&origin, &s, &cue, &flag);
    // A depth index of 0 passes the projection only with a projection
    // distance below 8; the step counts as failed rather than divide by it.
    if (fx_projection_failed(flag) || d == 0) return false;
    const ShortVector across{0, i16(-(176 * i32(half_width)) / d), 0, 0};
    ShortVector o;
    apply_matrix_short(&rz, &across, &o);
    const i16 ox = i16(o.x >> 8), oy = i16(o.y >> 8);
    out->e0 = {i16(s.x + ox), i16(s.y + oy)};
    out->e1 = {i16(s.x - ox), i16(s.y - oy)};
    out->depth = d;
    return true;
}

// Point s of count between the ends; the product in 64 bits.
LongVector step_point(const BeamEnds& ends, i32 s, i32 count) {
    auto axis = [&](i32 a, i32 b) { return i32(a + (i64(b) - a) * s / count); };
    return {axis(ends.start.x, ends.end.x), axis(ends.start.y, ends.end.y), axis(ends.start.z, ends.end.z)};
}

void set_uv(u8* quad, const TextureRect& t) {
    const u8 uv[4][2] = {{u8(t.u0), u8(t.v0)}, {u8(t.u0), u8(t.v1)}, {u8(t.u1), u8(t.v0)}, {u8(t.u1), u8(t.v1)}};
    static constexpr u32 kUv[4] = {12, 20, 28, 36};
    for (int k = 0; k < 4; ++k) std::memcpy(quad + kUv[k], uv[k], 2);
}

void put_edge(u8* quad, int first_vertex, const Edge& e) {
    const u32 offsets = g_fx_kind_vertex_offsets[FX_KIND_FT4];
    fx_put_xy(quad, offsets, first_vertex, e.e0);
    fx_put_xy(quad, offsets, first_vertex + 1, e.e1);
}

void link_quad(u8* quad, const TextureRect& t, i32 depth_sum) {
    set_uv(quad, t);
    ot_add_packet(&g_current_ot[depth_sum >> 3], quad);
}

}  // namespace

u32 fx_beam_init(void* w) {
    auto* work = static_cast<FxBeamWork*>(w);
    work->block = nullptr;
    const Ptr32<const TextureRect>* t = work->textures.get();
    if (!t || !t[kHead] || !t[kBody] || !t[kTail]) return 0;
    void* block = mem_alloc_words(u32(work->count) * 2 * kQuadBytes / 4);
    if (!block) return 0;
    work->block = static_cast<u8*>(block);
    for (u32 i = 0; i < 2u * work->count; ++i)
        fx_mesh_packet_preset(work->block.get() + i * kQuadBytes, FX_KIND_FT4, t[kBody].get(), work->colors.get());
    return 1;
}

void fx_beam_draw(void* w) {
    auto* work = static_cast<FxBeamWork*>(w);
    const BeamSpan span = *work->span;
    const i32 count = work->count;
    if (span.first < 0 || span.last > count - 1 || span.first >= span.last) return;
    const u32 flags = *work->flags;
    const bool world = (flags & FX_FLAG_WORLD) != 0;
    const BeamEnds& ends = *work->ends;

    const ScreenDirection from = view_direction(ends.start, flags);
    const ScreenDirection to = view_direction(ends.end, flags);
    if (from == to) return;
    Matrix rz{};
    rot_matrix_z(direction_angle(to.x - from.x, to.y - from.y), &rz);

    const u32 buffer = g_packet_buffer_index;
    u8* half = work->block.get() + u32(count) * kQuadBytes * buffer;
    const Ptr32<const TextureRect>* textures = work->textures.get();
    auto quad = [&](i32 segment) { return half + u32(segment - span.first) * kQuadBytes; };
    Edge previous{};
    bool previous_good = false;
    for (i32 s = span.first; s <= span.last; ++s) {
        Edge e{};
        const bool good = step_edge(step_point(ends, s, count), world, span.half_width, rz, &e);
        if (good && s > span.first && previous_good) {
            put_edge(quad(s - 1), 2, e);
            link_quad(quad(s - 1), *textures[s - 1 == span.first ? kHead : kBody], previous.depth + e.depth);
        }
        if (good) put_edge(quad(s), 0, e);
        if (good && s == span.last) {
            Edge tail;
            if (step_edge(step_point(ends, s + 1, count), world, span.half_width, rz, &tail)) {
                put_edge(quad(s), 2, tail);
                link_quad(quad(s), *textures[kTail], e.depth + tail.depth);
            }
        }
        previous = e;
        previous_good = good;
    }

    if (flags & FX_FLAG_COLORS) {
        for (i32 i = 0; i <= span.last - span.first; ++i)
            fx_set_color_ft4(half + u32(i) * kQuadBytes, work->colors.get() + buffer);
    }
}
