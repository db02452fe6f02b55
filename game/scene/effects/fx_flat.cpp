/*
 * Draws the tile, the wedge and the halo as untextured primitives, each governed by a draw-mode
 * packet. The inits preset codes and mode words for both buffers; the draws then fill in positions
 * and colours for the current buffer and link the result into the ordering table. Tile and wedge
 * packets lie inside the work area, while the halo allocates blocks sized by its segment count.
 * The wedge and halo project an anchor first and link nothing when that or the depth bias step
 * fails.
 */
#include "game/scene/effects/fx_flat.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/ot_links.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/scene/effects/fx_shared.h"

namespace {

constexpr u32 kTileModeWord = 0xE1000420u;
constexpr u32 kFlatModeWord = 0xE1000400u;
constexpr u8 kTileCode = 0x62;
constexpr u8 kGouraudTriangleCode = 0x32;
constexpr u8 kGouraudQuadCode = 0x3A;

// A point at radius r from p in direction angle (4096 a turn).
ScreenXY polar(ScreenXY p, i64 r, i32 angle) {
    // The radius is 64 bits wide because the halo passes the sum of two 32-bit sizes.
    return {i16(p.x + fx_scaled16(r, fx_cos(angle), 12)), i16(p.y + fx_scaled16(r, fx_sin(angle), 12))};
}

// Both buffers' pairs: the draw-mode word, a zero link and the code.
template <class Primitive>
u32 preset_pairs(FxModePair<Primitive> (&pairs)[2], u32 mode_word, u8 code) {
    for (FxModePair<Primitive>& p : pairs) {
        p.mode.mode = mode_word;
        p.prim.tag = 0;
        p.prim.code = code;
    }
    // Nothing is allocated here, so these inits cannot fail and their types need no freeing term.
    return 1;
}

}  // namespace

u32 fx_tile_init(void* w) { return preset_pairs(static_cast<FxTileWork*>(w)->packets, kTileModeWord, kTileCode); }

void fx_tile_draw(void* w) {
    auto* work = static_cast<FxTileWork*>(w);
    const u32 b = g_packet_buffer_index;
    FxModeTile& p = work->packets[b];
    const FxTileOrigin& origin = *work->origin;
    const FxTileRect& rect = *work->rect;
    p.prim.xy = {i16(rect.x + origin.x), i16(rect.y + origin.y)};
    p.prim.wh = {rect.width, rect.height};
    const u32 colour = work->colors[b];
    fx_put_rgb(&p.prim, 4, colour);
    fx_set_blend_mode(&p.mode, colour);
    // The entry comes from the owner and indexes the table directly, so it is held in range: -5
    // becomes 0.
    const i32 entry = std::clamp<i32>(origin.entry, 0, kSceneOtSize - 1);
    ot_link_pair(&g_current_ot[entry], &p);
}

u32 fx_wedge_init(void* w) {
    return preset_pairs(static_cast<FxWedgeWork*>(w)->packets, kFlatModeWord, kGouraudTriangleCode);
}

void fx_wedge_draw(void* w) {
    auto* work = static_cast<FxWedgeWork*>(w);
    const u32 b = g_packet_buffer_index;
    FxModeTriangle& p = work->packets[b];
    FxAnchor anchor;
    const bool projected = fx_anchor_project(work->position.get(), false, &anchor);
    p.prim.xy0 = anchor.xy;
    if (!projected) return;
    // The radius uses the depth before the bias, so the bias changes only the sorting, not the
    // size.
    const i32 r = fx_depth_scaled(*work->radius, work->scale_by_depth, anchor.depth);
    i32 depth = anchor.depth;
    if (!fx_depth_biased(&depth, work->depth_bias.get())) return;
    // Only the inputs are reduced to one turn: a = 100 with half = 200 still passes -100 to polar.
    const i32 a = work->angles[0] & 0xFFF, half = work->angles[1] & 0xFFF;
    p.prim.xy1 = polar(anchor.xy, r, a + half);
    p.prim.xy2 = polar(anchor.xy, r, a - half);
    const u32 tip = work->colors[b], edge = work->colors[2 + b];
    fx_put_rgb(&p.prim, 4, tip);
    set_rgb(&p.prim.rgb1, edge);
    set_rgb(&p.prim.rgb2, edge);
    // The tip colour alone selects the blend mode; the edge colour's top byte plays no part in it.
    fx_set_blend_mode(&p.mode, tip);
    ot_link_pair(&g_current_ot[depth >> 2], &p);
}

u32 fx_halo_init(void* w) {
    auto* work = static_cast<FxHaloWork*>(w);
    // All three pointers are cleared before any early return, since the term frees whichever are
    // not null.
    work->disc = nullptr;
    work->modes = nullptr;
    work->ring = nullptr;
    const i32 n = work->segments;
    if (n < 0) return 0;
    // 56 bytes are two 28-byte triangles, one per buffer; the ring's 72 are two 36-byte quads.
    // With n = 16 the disc takes 896 bytes, or 224 words.
    work->disc = static_cast<PacketG3*>(mem_alloc_words(u32(n) * 56 / 4));
    if (!work->disc) return 0;
    work->modes = static_cast<FxModePacket*>(mem_alloc_words(16 / 4));
    if (!work->modes) return 0;
    work->ring = static_cast<PacketG4*>(mem_alloc_words(u32(n) * 72 / 4));
    if (!work->ring) return 0;
    for (i32 i = 0; i < 2 * n; ++i) {
        work->disc[i].code = kGouraudTriangleCode;
        work->ring[i].code = kGouraudQuadCode;
        // The outer vertices are made black once here, because the draw writes only the two inner
        // colours of a quad.
        set_rgb(&work->ring[i].rgb2, 0);
        set_rgb(&work->ring[i].rgb3, 0);
    }
    // The draw sets the blend mode inside its segment loop, so with no segments this preset stays
    // in force. A top byte of 1 gives 0x20.
    for (u32 b = 0; b < 2; ++b)
        set_draw_mode_prim(&work->modes[b].tag, (work->colors[b] >> 24 & 3) << 5);
    return 1;
}

void fx_halo_draw(void* w) {
    auto* work = static_cast<FxHaloWork*>(w);
    FxAnchor anchor;
    if (!fx_anchor_project(work->position.get(), false, &anchor)) return;
    const i32 r0 = fx_depth_scaled(work->radii[0], work->scale_by_depth, anchor.depth);
    const i32 width = fx_depth_scaled(work->radii[1], work->scale_by_depth, anchor.depth);
    const i64 outer = i64(r0) + width;
    i32 depth = anchor.depth;
    if (!fx_depth_biased(&depth, work->depth_bias.get())) return;

    PacketTag* entry = &g_current_ot[depth >> 2];
    const u32 b = g_packet_buffer_index;
    const u32* colors = work->colors.get();
    FxModePacket& mode = work->modes[b];
    const i32 n = work->segments;
    const ScreenXY p = anchor.xy;
    for (i32 i = 0; i < n; ++i) {
        // Multiplying before dividing keeps rounding from adding up: for n = 12, step 11 gives
        // 3754, not 11 x 341 = 3751.
        const i32 angle = (i * 4096 / n) & 0xFFF;
        // Each step computes one rim point and one outer point, which start segment i and close
        // segment j; at i = 0, j wraps to n - 1.
        const i32 j = (i + n - 1) % n;
        const ScreenXY rim = polar(p, r0, angle), out = polar(p, outer, angle);
        PacketG3& triangle = work->disc[2 * i + b];
        PacketG3& previous_triangle = work->disc[2 * j + b];
        PacketG4& quad = work->ring[2 * i + b];
        PacketG4& previous_quad = work->ring[2 * j + b];
        triangle.xy0 = rim;
        triangle.xy2 = p;
        previous_triangle.xy1 = rim;
        quad.xy0 = rim;
        quad.xy2 = out;
        previous_quad.xy1 = rim;
        previous_quad.xy3 = out;
        fx_put_rgb(&triangle, 4, colors[b]);
        set_rgb(&triangle.rgb1, colors[b]);
        set_rgb(&triangle.rgb2, colors[2 + b]);
        fx_put_rgb(&quad, 4, colors[4 + b]);
        set_rgb(&quad.rgb1, colors[4 + b]);
        fx_set_blend_mode(&mode, colors[b]);
        // A segment is linked once the next step has closed it. The last was already closed at i =
        // 0, so it is linked in its own step; n = 1 links its segment once.
        if (i > 0) {
            ot_add_packet(entry, &previous_triangle);
            ot_add_packet(entry, &previous_quad);
        }
        if (i == n - 1) {
            ot_add_packet(entry, &triangle);
            ot_add_packet(entry, &quad);
        }
    }
    // Added last so that it comes ahead of the shapes in this entry and its blend mode applies to
    // them.
    ot_add_packet(entry, &mode);
}
