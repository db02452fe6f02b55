/*
 * Draws the effects that hang on one projected point: flares, streaks, billboards with or without
 * fog, and tilted plates. Init writes just the packet codes, plus the packet block for a plate,
 * and each draw fills in the rest of the current buffer's packets before adding them to an
 * ordering-table entry. Most draws go through anchor_sized, which turns a position into a screen
 * point, a size and a sorting depth, or ends the draw. The plate instead projects its own corners
 * and sorts by its centre.
 */
#include "game/scene/effects/fx_sprites.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/fog.h"
#include "game/render/group_draw.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/scene/effects/fx_shared.h"

namespace {

constexpr u8 kTexturedQuadCode = 0x2E;
constexpr u8 kTexturedTriangleCode = 0x26;

// Vertices in the order top left, top right, bottom left, bottom right.
void quad_draw(PacketFT4* q, const ScreenXY xy[4], const TextureRect& t, u32 colour, PacketTag* entry) {
    q->xy0 = xy[0];
    q->xy1 = xy[1];
    q->xy2 = xy[2];
    q->xy3 = xy[3];
    q->uv0 = {u8(t.u0), u8(t.v0)};
    q->uv1 = {u8(t.u1), u8(t.v0)};
    q->uv2 = {u8(t.u0), u8(t.v1)};
    q->uv3 = {u8(t.u1), u8(t.v1)};
    q->tpage = t.page;
    q->clut = t.clut;
    // The code byte shares this word with the colour and is written only at init, so a plain
    // 32-bit store would wipe it out.
    fx_put_rgb(q, 4, colour);
    ot_add_packet(entry, q);
}

// The square of half side s around the point.
void square(ScreenXY c, i32 s, ScreenXY out[4]) {
    const i16 x0 = i16(c.x - s), x1 = i16(c.x + s), y0 = i16(c.y - s), y1 = i16(c.y + s);
    out[0] = {x0, y0};
    out[1] = {x1, y0};
    out[2] = {x0, y1};
    out[3] = {x1, y1};
}

// The anchor projection with the size and depth steps: false when the draw
// ends; else the screen point, the size in screen units and the biased depth.
bool anchor_sized(const LongVector* position, const i32* size, u16 scale_by_depth, const i32* bias, ScreenXY* c,
                  i32* s, i32* depth) {
    FxAnchor a;
    if (!fx_anchor_project(position, false, &a)) return false;
    *c = a.xy;
    *s = fx_depth_scaled(*size, scale_by_depth, a.depth);
    *depth = a.depth;
    return fx_depth_biased(depth, bias);
}

enum class BillboardColour { kPlain, kFogged };

void billboard_draw(FxBillboardWork* work, BillboardColour how) {
    ScreenXY c;
    i32 s, depth;
    if (!anchor_sized(work->position.get(), work->size.get(), work->scale_by_depth, work->depth_bias.get(), &c, &s,
                      &depth))
        return;
    const u32 b = g_packet_buffer_index;
    u32 colour = work->colors[b];
    if (how == BillboardColour::kFogged) {
        GeometryRegisters& r = g_geometry_registers;
        // The depth is at most 16382 here, so the fog index stays within 0..1023.
        r.IR0 = i16(g_fog_table[depth >> 4]);
        std::memcpy(&r.RGBC, &colour, 4);
        colour = fog_blend(colour, r.IR0);
    }
    ScreenXY xy[4];
    square(c, s, xy);
    // The biased depth of 1..16382 gives entries 0..4095.
    quad_draw(&work->quads[b], xy, **work->texture, colour, &g_current_ot[depth >> 2]);
}

}  // namespace

u32 fx_flare_init(void* w) {
    for (PacketFT4& q : static_cast<FxFlareWork*>(w)->quads) q.code = kTexturedQuadCode;
    return 1;
}

// Works on a bare pointer, so the record passed in must begin with its two quads, one for each
// packet buffer.
u32 fx_quad_init(void* w) {
    PacketFT4* quads = static_cast<PacketFT4*>(w);
    quads[0].code = kTexturedQuadCode;
    quads[1].code = kTexturedQuadCode;
    return 1;
}

u32 fx_plate_init(void* w) {
    auto* work = static_cast<FxPlateWork*>(w);
    // Cleared first, so a failed allocation leaves null and not an old pointer.
    work->block = nullptr;
    void* block = mem_alloc_words(2 * kFxPlateHalfBytes / 4);
    if (!block) return 0;
    work->block = static_cast<u8*>(block);
    for (u32 half = 0; half < 2; ++half)
        for (u32 k = 0; k < 4; ++k)
            reinterpret_cast<PacketFT3*>(work->block.get() + half * kFxPlateHalfBytes)[k].code = kTexturedTriangleCode;
    return 1;
}

void fx_flare_draw(void* w) {
    auto* work = static_cast<FxFlareWork*>(w);
    ScreenXY c;
    i32 s, depth;
    if (!anchor_sized(work->position.get(), work->size.get(), work->scale_by_depth, work->depth_bias.get(), &c, &s,
                      &depth))
        return;
    const u32 b = g_packet_buffer_index;
    const TextureRect* rects = work->texture_table->get();
    PacketTag* entry = &g_current_ot[depth >> 2];
    const i16 left = i16(c.x - s), right = i16(c.x + s), top = i16(c.y - s), bottom = i16(c.y + s);
    // Four quads meet at the centre, each with its own texture rectangle. Bit 0 of k selects the
    // right column and bit 1 the lower row; the two buffers' packets alternate. With k = 2 and b =
    // 1, quad 5 is the lower left quarter.
    for (int k = 0; k < 4; ++k) {
        const i16 x0 = k & 1 ? c.x : left, x1 = k & 1 ? right : c.x;
        const i16 y0 = k & 2 ? c.y : top, y1 = k & 2 ? bottom : c.y;
        const ScreenXY xy[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        quad_draw(&work->quads[2 * k + b], xy, rects[k], work->colors[b], entry);
    }
}

void fx_streak_draw(void* w) {
    auto* work = static_cast<FxStreakWork*>(w);
    FxAnchor tail;
    fx_anchor_project(work->tail.get(), false, &tail);  // its depth and flag word are not used
    ScreenXY head;
    i32 s, depth;
    if (!anchor_sized(work->head.get(), work->size.get(), work->scale_by_depth, work->depth_bias.get(), &head, &s,
                      &depth))
        return;
    Matrix rz{};
    // The angle is that of the line from tail to head on screen, so the long side of the quad
    // follows it. This rotation has to be set after both anchor projections, since each of them
    // replaces the current rotation.
    rot_matrix_z(fixed_atan2(head.y - tail.xy.y, head.x - tail.xy.x), &rz);
    set_rotation(&rz);
    // These are half extents: s = 10 gives a quad of 60 by 40 pixels, centred on the head.
    const i16 a = i16(3 * s), b = i16(2 * s);
    const ShortVector corners[4] = {{i16(-a), i16(-b), 0, 0}, {a, i16(-b), 0, 0}, {i16(-a), b, 0, 0}, {a, b, 0, 0}};
    ScreenXY xy[4];
    for (int k = 0; k < 4; ++k) {
        i16 r[3];
        rotate_vector_current(&corners[k], r);
        xy[k] = {i16(head.x + r[0]), i16(head.y + r[1])};
    }
    const u32 buffer = g_packet_buffer_index;
    quad_draw(&work->quads[buffer], xy, **work->texture, work->colors[buffer], &g_current_ot[depth >> 2]);
}

void fx_billboard_draw(void* w) { billboard_draw(static_cast<FxBillboardWork*>(w), BillboardColour::kPlain); }

void fx_billboard_fog_draw(void* w) { billboard_draw(static_cast<FxBillboardWork*>(w), BillboardColour::kFogged); }

void fx_plate_draw(void* w) {
    auto* work = static_cast<FxPlateWork*>(w);
    Matrix m{};
    // Copies the 3 x 3 part alone; the position comes in later, through the anchor placement.
    std::memcpy(m.m, work->rotation.get(), sizeof m.m);
    set_rotation(&m);
    const i16 h = *work->half_size, mh = i16(-h);
    ShortVector corners[4] = {{mh, mh, 0, 0}, {h, mh, 0, 0}, {mh, h, 0, 0}, {h, h, 0, 0}};
    // The corners are turned by the plate's own rotation first. The anchor placement below then
    // makes the eye's rotation current, and project_four applies that to the turned corners, so
    // the two steps cannot be swapped.
    for (ShortVector& v : corners) {
        i16 r[3];
        rotate_vector_current(&v, r);
        v = {r[0], r[1], r[2], 0};
    }
    FxAnchor centre;
    if (!fx_anchor_project(work->position.get(), (*work->flags & FX_FLAG_WORLD) != 0, &centre)) return;
    ScreenXY c[4];
    i32 cue = 0;
    u32 flag = 0;
    project_four(&corners[0], &corners[1], &corners[2], &corners[3], &c[0], &c[1], &c[2], &c[3], &cue, &flag);
    if (fx_projection_failed(flag)) return;

    const TextureRect& t = **work->texture;
    // The corners run along x first but these pairs run along v first, so v follows the plate's
    // local x and u its local y.
    const PacketUV corner_uv[4] = {{u8(t.u0), u8(t.v0)}, {u8(t.u0), u8(t.v1)}, {u8(t.u1), u8(t.v0)}, {u8(t.u1), u8(t.v1)}};
    // Picks the texel just before the middle: u0 = 0 and u1 = 31 give 0 - 1 + 32 / 2 = 15.
    const PacketUV centre_uv = {u8(t.u0 - 1 + (t.u1 - t.u0 + 1) / 2), u8(t.v0 - 1 + (t.v1 - t.v0 + 1) / 2)};
    // Triangle k: (centre, corner k, corner kOther[k]).
    static constexpr int kOther[4] = {2, 0, 3, 1};
    const u32 b = g_packet_buffer_index;
    auto* triangles = reinterpret_cast<PacketFT3*>(work->block.get() + b * kFxPlateHalfBytes);
    PacketTag* entry = &g_current_ot[centre.depth >> 2];
    // The pairs 0-2, 1-0, 2-3 and 3-1 cover each side of the plate once and go round it in one
    // direction. All four triangles share the centre's entry.
    for (int k = 0; k < 4; ++k) {
        PacketFT3& p = triangles[k];
        p.xy0 = centre.xy;
        p.xy1 = c[k];
        p.xy2 = c[kOther[k]];
        p.uv0 = centre_uv;
        p.uv1 = corner_uv[k];
        p.uv2 = corner_uv[kOther[k]];
        p.tpage = t.page;
        p.clut = t.clut;
        fx_put_rgb(&p, 4, work->colors[b]);
        ot_add_packet(entry, &p);
    }
}
