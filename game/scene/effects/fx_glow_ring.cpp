/*
 * Draws a flat ring in screen space. Init presets three bands of packets for both packet buffers
 * and chains each half, so a draw only rewrites vertices, links whole halves and, on request,
 * refreshes colours. The draw projects a single point, the centre, and lays the ring points out
 * around it in 2D, which gives the ring one depth and one ordering-table entry. Init must have
 * succeeded first, since the draw relies on its blocks, sizes, offsets and chains.
 */
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/ot_links.h"
#include "game/runtime/display.h"
#include "game/scene/effects/fx_rings.h"
#include "game/scene/effects/fx_shared.h"

namespace {

// Chains one half of a band's packets from the last to the first: packet
// k + 1 -> packet k, a draw-mode packet through its own quad.
void chain_half(u8* half, u32 count, u32 kind) {
    const u32 size = u32(g_fx_kind_sizes[kind]);
    const bool modes = kind == FX_KIND_MODE_F4 || kind == FX_KIND_MODE_G4;
    // Comparing k + 1 with count keeps a count of 0 from wrapping. Packet 0 gets no link here: it
    // is the tail that the draw hands to the ordering table.
    for (u32 k = 0; k + 1 < count; ++k) {
        u8* packet = half + k * size;
        if (modes)
            ot_chain_pairs(packet + size, packet);
        else
            fx_put32(packet + size, 0, addr32(packet));
    }
}

// A point at radius r from the centre in the direction (c, s) (4.12, maybe
// scaled by depth); 16 radius units a pixel.
ScreenXY ring_point(ScreenXY centre, i16 r, i32 c, i32 s) {
    // The shift of 16 removes the 12 fraction bits of the direction and the 4 of the radius: r =
    // 16 with c = 4096 gives 65536 >> 16 = 1 pixel.
    return {i16(centre.x + fx_scaled16(r, c, 16)), i16(centre.y + fx_scaled16(r, s, 16))};
}

}  // namespace

u32 fx_glow_ring_init(void* w) {
    auto* work = static_cast<FxGlowRingWork*>(w);
    if (!fx_mesh_bands_init(work->blocks, work->kinds, work->textures.get(), work->colors.get(), work->count, 3,
                            {work->vertex_offsets, nullptr, work->sizes, work->color_index}))
        return 0;
    for (int b = 0; b < 3; ++b)
        for (u32 half = 0; half < 2; ++half)
            chain_half(work->blocks[b].get() + half * work->count * work->sizes[b], work->count, work->kinds[b]);
    return 1;
}

void fx_glow_ring_draw(void* w) {
    auto* work = static_cast<FxGlowRingWork*>(w);
    const GlowRingShape& shape = *work->shape;
    const u32 flags = *work->flags;
    i16 a = i16(shape.radius + shape.offset_a);
    if (a < 0) a = 0;
    const i16 b = shape.radius;
    const i16 c = i16(shape.radius + shape.width_bc);
    const i16 d = i16(c + shape.width_cd);

    fx_place_mesh(work->position.get(), nullptr, flags);
    const ShortVector origin{};
    ScreenXY centre;
    i32 cue = 0;
    u32 flag = 0;
    i32 depth = project_vertex(&origin, &centre, &cue, &flag);
    if (fx_projection_failed(flag)) return;
    // The bias is added before the index is taken, so with depth scaling it changes the ring's
    // size as well as its sorting.
    if (work->depth_bias) depth += *work->depth_bias;
    if (depth < 1 || depth >= 16384) return;
    const i32 index = depth >> 2;
    const bool scaled = (flags & FX_FLAG_DEPTH_SCALE) != 0;
    // A biased depth of 1 to 3 has depth index 0, which the scaling would
    // divide by: that frame is left out.
    if (scaled && index == 0) return;

    // The bands in use: block, inner radius (-1: the centre) and outer radius.
    struct Band {
        int k;
        i32 inner;
        i16 outer;
    };
    Band bands[3];
    int n = 0;
    if (b == 0) {
        bands[n++] = {1, -1, c};
        bands[n++] = {2, c, d};
    } else {
        bands[n++] = {0, a == 0 ? -1 : a, b};
        bands[n++] = {1, b, c};
        bands[n++] = {2, c, d};
    }

    const u32 count = work->count;
    const u32 buffer = g_packet_buffer_index;
    auto half = [&](int k) { return work->blocks[k].get() + u32(work->sizes[k]) * count * buffer; };
    // The last packet heads the chain and packet 0 ends it. The test keeps count - 1 from wrapping
    // at 0.
    if (count > 0) {
        for (int i = 0; i < n; ++i) {
            u8* first = half(bands[i].k);
            ot_link_draw_mode_pair(&g_current_ot[index], first + (count - 1) * work->sizes[bands[i].k], first);
        }
    }

    for (u32 i = 0; i < count; ++i) {
        const i32 angle = i32(i * 4096 / count) & 4095;
        i32 sn = fx_sin(angle), cs = fx_cos(angle);
        if (scaled) {
            // At index 11 a sine of 4096 becomes 65536, so a radius of 16 spans 16 pixels instead
            // of 1.
            sn = 176 * sn / index;
            cs = 176 * cs / index;
        }
        for (int k = 0; k < n; ++k) {
            const Band& band = bands[k];
            const u32 size = work->sizes[band.k];
            const u32 offsets = work->vertex_offsets[band.k];
            u8* packet = half(band.k) + i * size;
            const ScreenXY p = band.inner < 0 ? centre : ring_point(centre, i16(band.inner), cs, sn);
            const ScreenXY q = ring_point(centre, band.outer, cs, sn);
            // Neighbouring quads share an edge: the points that open quad i also close quad i - 1.
            if (i > 0) {
                fx_put_xy(packet - size, offsets, 2, p);
                fx_put_xy(packet - size, offsets, 3, q);
            }
            fx_put_xy(packet, offsets, 0, p);
            fx_put_xy(packet, offsets, 1, q);
            // The last quad closes on the first edge, read back from packet 0 of this half, which
            // the pass with i = 0 has already written.
            if (i == count - 1) {
                u8* first = half(band.k);
                fx_put_xy(packet, offsets, 2, ScreenXY::from_packed(fx_get32(first, offsets & 0xFF)));
                fx_put_xy(packet, offsets, 3, ScreenXY::from_packed(fx_get32(first, offsets >> 8 & 0xFF)));
            }
        }
    }

    if (flags & FX_FLAG_COLORS) {
        for (int k = 0; k < 3; ++k)
            fx_mesh_refresh_colors(half(k), count, work->kinds[k], work->colors.get() + work->color_index[k] + buffer);
    }
}
