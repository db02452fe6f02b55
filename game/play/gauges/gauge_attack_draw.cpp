/*
 * Computes corner points for fans and rings around a screen centre, and prepares and links the
 * three-band ring of the special attack. A ring's geometry is initialised once; after that
 * ring_bands_link is given four projected circles each frame, writes corners and colours into one
 * buffer's packets and sorts them into the ordering table.
 */
#include "game/play/gauges/gauge_attack_draw.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"

void triangle_fan_set(u32 n, i32 radius, i16 cx, i16 cy, PacketG3* tris) {
    // Guards the division below.
    if (n == 0) return;
    const i32 step = 4096 / i32(n);
    auto rim = [&](u32 k) {
        // The modulo brings the last rim point back to exactly the first, so the fan closes even
        // when n does not divide 4096; with n = 12 the step is 341 and the last triangle takes the
        // remaining 345.
        const i32 a = i32(k % n) * step;
        return PacketXY{i16(cx + (fixed_cos(a) * radius >> 12)), i16(cy + (fixed_sin(a) * radius >> 12))};
    };
    for (u32 k = 0; k < n; ++k) {
        tris[k].xy0 = {cx, cy};
        tris[k].xy1 = rim(k);
        tris[k].xy2 = rim(k + 1);
    }
}

void ring_quads_set(PacketG4* quads, u32 n, i32 inner, i32 outer, i16 cx, i16 cy) {
    // n must be at least 1, as it is used as a divisor.
    const i32 step = 4096 / i32(n);
    auto at = [&](u32 k, i32 r) {
        const i32 a = i32(k % n) * step;
        return PacketXY{i16(cx + (fixed_cos(a) * r >> 12)), i16(cy + (fixed_sin(a) * r >> 12))};
    };
    for (u32 k = 0; k < n; ++k) {
        quads[k].xy0 = at(k, outer);
        quads[k].xy1 = at(k + 1, outer);
        quads[k].xy2 = at(k, inner);
        quads[k].xy3 = at(k + 1, inner);
    }
}

void ring_geometry_init(RingGeometry* g) {
    for (RingBands& b : g->buffers) {
        for (u32 k = 0; k < kRingPoints; ++k) {
            // The code is written after the initialiser so that it replaces the one set there. The
            // inner and outer bands are shaded to fade out; the middle one has a single colour.
            init_gouraud_quad_packet(&b.inner[k])->code = 0x3A;
            init_flat_quad_packet(&b.middle[k])->code = 0x2A;
            init_gouraud_quad_packet(&b.outer[k])->code = 0x3A;
        }
        set_draw_mode_prim(b.mode, 32);
    }
}

void ring_bands_link(RingBands* b, const RingPoints& pts, const u8 colour[3], PacketTag* entry) {
    const u8 black[3] = {0, 0, 0};
    i32 farthest = -1;
    auto link = [&](void* packet, i32 c, u32 k, u32 k2) {
        const i32 c2 = c + 1;
        // One clipped corner drops the whole quad, leaving a gap in place of a distorted shape.
        if (pts.clipped[c][k] || pts.clipped[c][k2] || pts.clipped[c2][k] || pts.clipped[c2][k2]) return;
        const i32 sum = pts.depth[c][k] + pts.depth[c][k2] + pts.depth[c2][k] + pts.depth[c2][k2];
        if (sum == 0) return;
        if (entry) {
            ot_add_packet(entry, packet);
            return;
        }
        // The sum of four depths over 64 is their average over 16: four depths of 1600 give entry
        // 100. Entry 0 is kept free, since screen_shake_restore leaves it unshaken.
        const i32 e = std::clamp(sum / 64, 1, kSceneOtSize - 1);
        ot_add_packet(&g_current_ot[e], packet);
        farthest = std::max(farthest, e);
    };
    for (u32 k = 0; k < kRingPoints; ++k) {
        const u32 k2 = (k + 1) % kRingPoints;
        auto band = [&](PacketG4& q, i32 c, const u8* near, const u8* far) {
            q.xy0 = {pts.xy[c][k].x, pts.xy[c][k].y};
            q.xy1 = {pts.xy[c][k2].x, pts.xy[c][k2].y};
            q.xy2 = {pts.xy[c + 1][k].x, pts.xy[c + 1][k].y};
            q.xy3 = {pts.xy[c + 1][k2].x, pts.xy[c + 1][k2].y};
            q.r = near[0], q.g = near[1], q.b = near[2];
            set_rgb_bytes(&q.rgb1, near);
            set_rgb_bytes(&q.rgb2, far);
            set_rgb_bytes(&q.rgb3, far);
            link(&q, c, k, k2);
        };
        band(b->inner[k], 0, black, colour);
        PacketF4& m = b->middle[k];
        m.xy0 = {pts.xy[1][k].x, pts.xy[1][k].y};
        m.xy1 = {pts.xy[1][k2].x, pts.xy[1][k2].y};
        m.xy2 = {pts.xy[2][k].x, pts.xy[2][k].y};
        m.xy3 = {pts.xy[2][k2].x, pts.xy[2][k2].y};
        m.r = colour[0], m.g = colour[1], m.b = colour[2];
        link(&m, 1, k, k2);
        band(b->outer[k], 2, colour, black);
    }
    // The mode must come ahead of the bands, so it is linked last and into the farthest entry they
    // used. With no quad linked, farthest is still -1 and the mode is left out.
    if (entry) ot_add_packet(entry, b->mode);
    else if (farthest >= 0) ot_add_packet(&g_current_ot[farthest], b->mode);
}
