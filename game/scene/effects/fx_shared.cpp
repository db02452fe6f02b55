/*
 * Holds the common machinery of the effects: placing a position in front of the eye, projecting
 * points, writing packet fields, and building and walking bands of quads. Placement loads the
 * current rotation and translation, and the projection helpers then work through that shared
 * state, so a placement must come before its projections and lasts only until the next one. Mesh
 * init presets everything in a packet that stays fixed, which leaves positions, links and optional
 * colours to each draw.
 */
#include "game/scene/effects/fx_shared.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"

void fx_place_mesh(const LongVector* position, const Matrix* rotation, u32 flags) {
    const bool world = (flags & FX_FLAG_WORLD) != 0;
    const Matrix& eye = world ? g_world_eye_matrix : g_eye_matrix;
    LongVector t;
    if (world) {
        const LongVector v{(position->x >> 5) + eye.t[0], (position->y >> 5) + eye.t[1], (position->z >> 5) + eye.t[2]};
        apply_matrix_long(&eye, &v, &t);
    } else {
        // Here the 5 fraction bits go through the rotation and are dropped afterwards, while the
        // world branch drops them first; the two can differ in the last unit.
        apply_matrix_long(&eye, position, &t);
        t = {(t.x >> 5) + eye.t[0], (t.y >> 5) + eye.t[1], (t.z >> 5) + eye.t[2]};
    }
    Matrix m = eye;
    if (rotation) multiply_matrix(&eye, rotation, &m);
    // Set after the product, so that the eye's own translation, already included in t, is not left
    // in the matrix.
    m.t[0] = t.x;
    m.t[1] = t.y;
    m.t[2] = t.z;
    set_rotation(&m);
    set_translation(&m);
}

// Only the translation is set explicitly. The eye rotation that callers find current afterwards
// comes from the apply_matrix_long call, so that call must stay even if the vector is worked out
// in another way.
void fx_place_anchor(const LongVector* position, bool world) {
    const Matrix& eye = world ? g_world_eye_matrix : g_eye_matrix;
    LongVector v{position->x >> 5, position->y >> 5, position->z >> 5};
    Matrix m{};
    if (world) {
        v = {v.x + eye.t[0], v.y + eye.t[1], v.z + eye.t[2]};
        apply_matrix_long(&eye, &v, &v);
    } else {
        apply_matrix_long(&eye, &v, &v);
        v = {v.x + eye.t[0], v.y + eye.t[1], v.z + eye.t[2]};
    }
    m.t[0] = v.x;
    m.t[1] = v.y;
    m.t[2] = v.z;
    set_translation(&m);
}

bool fx_anchor_project(const LongVector* position, bool world, FxAnchor* out) {
    fx_place_anchor(position, world);
    const ShortVector zero{};
    i32 cue = 0;
    u32 flag = 0;
    // The projected point is the origin, so only the translation affects the result. The outputs
    // are written even when the function returns false.
    out->depth = project_vertex(&zero, &out->xy, &cue, &flag);
    return !fx_projection_failed(flag) && out->depth >= 1 && out->depth < kFxDepthLimit;
}

i32 fx_depth_scaled(i32 size, u16 scale_by_depth, i32 depth) {
    if (scale_by_depth == 0) return size;
    // A depth of 176 leaves the size as it is and 352 halves it. The depth must not be 0 here; a
    // successful fx_anchor_project ensures that.
    return i32(i64(size) * 176 / depth);
}

bool fx_depth_biased(i32* depth, const i32* bias) {
    if (bias) *depth += *bias;
    return *depth >= 1 && *depth < kFxDepthLimit;
}

i32 fx_sin(i32 angle) { return g_sincos_table[angle & 0xFFF].sin; }
i32 fx_cos(i32 angle) { return g_sincos_table[angle & 0xFFF].cos; }

// The shift rounds down, not towards zero: -24 x 4096 >> 16 is -2. Results beyond 16 bits wrap.
i16 fx_scaled16(i64 v, i64 f, int shift) { return i16(u16(u64((v * f) >> shift))); }

void fx_put32(void* packet, u32 offset, u32 value) { std::memcpy(static_cast<u8*>(packet) + offset, &value, 4); }
void fx_put16(void* packet, u32 offset, u16 value) { std::memcpy(static_cast<u8*>(packet) + offset, &value, 2); }
u32 fx_get32(const void* packet, u32 offset) {
    u32 v;
    std::memcpy(&v, static_cast<const u8*>(packet) + offset, 4);
    return v;
}

void fx_put_xy(void* packet, u32 vertex_offsets, int k, ScreenXY xy) {
    // With vertex_offsets 0x20181008, k = 2 selects 0x18, so the position is written at byte 24.
    fx_put32(packet, (vertex_offsets >> (8 * k)) & 0xFF, xy.packed());
}

void fx_put_rgb(void* packet, u32 offset, u32 colour) {
    const u32 word = fx_get32(packet, offset);
    fx_put32(packet, offset, (word & 0xFF000000u) | (colour & 0x00FFFFFFu));
}

void fx_set_blend_mode(void* mode_packet, u32 colour) {
    const u32 word = fx_get32(mode_packet, 4);
    // A top byte of 2 in the colour word gives 0x40; the other bits of the mode word are kept.
    fx_put32(mode_packet, 4, (word & ~0x60u) | ((colour >> 24 & 3) << 5));
}

namespace {

// The texture fields of a textured quad: page, CLUT and the four (u, v).
void preset_texture(void* packet, u32 page_offset, const u32 uv_offsets[4], const TextureRect& t) {
    fx_put16(packet, 14, t.clut);
    fx_put16(packet, page_offset, t.page);
    // The order follows the band quads, whose vertices run inner, outer, next inner, next outer: v
    // goes from the inner to the outer ring and u along the segment.
    const u8 uv[4][2] = {{u8(t.u0), u8(t.v0)}, {u8(t.u0), u8(t.v1)}, {u8(t.u1), u8(t.v0)}, {u8(t.u1), u8(t.v1)}};
    for (int k = 0; k < 4; ++k) std::memcpy(static_cast<u8*>(packet) + uv_offsets[k], uv[k], 2);
}

}  // namespace

void fx_mesh_packet_preset(void* packet, u32 kind, const TextureRect* rect, const u32* slot) {
    auto* p = static_cast<u8*>(packet);
    switch (kind) {
    case FX_KIND_FT4: {
        static constexpr u32 kUv[4] = {12, 20, 28, 36};
        p[7] = 0x2E;
        preset_texture(p, 22, kUv, *rect);
        break;
    }
    case FX_KIND_GT4: {
        static constexpr u32 kUv[4] = {12, 24, 36, 48};
        p[7] = 0x3E;
        preset_texture(p, 26, kUv, *rect);
        break;
    }
    case FX_KIND_MODE_F4:
        // In the MODE kinds the draw-mode word sits ahead of the quad, which is why the code byte
        // is at 15 and not at 7.
        fx_put32(p, 4, kFxModeWord);
        p[15] = 0x2A;
        break;
    case FX_KIND_MODE_G4:
        fx_put32(p, 4, kFxModeWord);
        p[15] = 0x3A;
        break;
    default:
        // Returning here keeps an unknown kind from indexing the setter table below.
        return;
    }
    g_fx_color_setters[kind](p, slot);
}

bool fx_mesh_bands_init(Ptr32<u8>* blocks, const u8* kinds, const Ptr32<const TextureRect>* textures,
                        const u32* colors, u32 count, int n, const FxBandFields& out) {
    // All the pointers are cleared before anything can fail, so after a refusal or a failed
    // allocation each one is either null or a block that was really obtained.
    for (int b = 0; b < n; ++b) blocks[b] = nullptr;
    for (int b = 0; b < n; ++b) {
        if (!fx_kind_valid(kinds[b])) return false;
        if (fx_kind_textured(kinds[b]) && (!textures || !textures[b])) return false;
    }
    for (int b = 0; b < n; ++b) {
        // The allocator counts 4-byte words: 40-byte packets with a count of 8 need 640 bytes, or
        // 160 words.
        void* block = mem_alloc_words(u32(g_fx_kind_sizes[kinds[b]]) * count * 2 / 4);
        if (!block) return false;
        blocks[b] = static_cast<u8*>(block);
    }
    u32 c = 0;
    for (int b = 0; b < n; ++b) {
        const u32 kind = kinds[b];
        const u32 size = u32(g_fx_kind_sizes[kind]);
        out.vertex_offsets[b] = g_fx_kind_vertex_offsets[kind];
        if (out.lengths) out.lengths[b] = u8(g_fx_kind_lengths[kind]);
        out.sizes[b] = u8(size);
        out.color_index[b] = u8(c);
        const TextureRect* rect = fx_kind_textured(kind) ? textures[b].get() : nullptr;
        // Both halves take the same colour words, so the half for buffer 1 shows the buffer-0
        // colours until a refresh.
        for (u32 i = 0; i < 2 * count; ++i) fx_mesh_packet_preset(blocks[b].get() + i * size, kind, rect, colors + c);
        c += fx_kind_color_words(kind);
    }
    return true;
}

void fx_mesh_refresh_colors(u8* half, u32 n, u32 kind, const u32* slot) {
    FxColorSetter* set = g_fx_color_setters[kind];
    const u32 size = u32(g_fx_kind_sizes[kind]);
    for (u32 i = 0; i < n; ++i) set(half + i * size, slot);
}

bool fx_project_vertex(const ShortVector& v, FxVertex* out) {
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &out->xy, &cue, &flag);
    // The newest depth is in SZ3, and the next projection shifts it along, so it has to be read at
    // once.
    out->z = g_depth_queue.SZ3;
    return !fx_projection_failed(flag);
}

bool fx_project_three(const ShortVector v[3], FxVertex* out0, FxVertex* out1, FxVertex* out2) {
    i32 cue = 0;
    u32 flag = 0;
    project_three(&v[0], &v[1], &v[2], &out0->xy, &out1->xy, &out2->xy, &cue, &flag);
    out0->z = g_depth_queue.SZ1;
    out1->z = g_depth_queue.SZ2;
    out2->z = g_depth_queue.SZ3;
    return !fx_projection_failed(flag);
}

namespace {

void link_band_quad(const FxMeshBand& band, u8* packet, u32 depth_sum) {
    // The shift averages the four depths and divides by 16: four depths of 1600 give entry 100.
    // Four depths of 65535 give 4095, the highest index possible.
    ot_link_draw_mode_pair_b(&g_current_ot[depth_sum >> 6], packet, band.length << 24);
}

}  // namespace

// Needs a fresh walk for each draw and calls with i rising from 0 to count - 1, failed segments
// included. With a count of 8, a failure at segment 3 leaves quads 2 and 3 unlinked, and one at
// segment 0 leaves out quads 0 and 7.
void FxSegmentWalk::step(u32 i, u32 count, bool good, const FxMeshBand* bands, int n) {
    if (!good) {
        previous_good_ = false;
        return;
    }
    for (int k = 0; k < n; ++k) {
        const FxMeshBand& band = bands[k];
        u8* packet = band.half + i * band.size;
        const FxVertex& p = point[band.inner];
        const FxVertex& q = point[band.outer];
        if (i > 0 && previous_good_) {
            u8* previous = packet - band.size;
            fx_put_xy(previous, band.vertex_offsets, 2, p.xy);
            fx_put_xy(previous, band.vertex_offsets, 3, q.xy);
            link_band_quad(band, previous,
                           u32(previous_[band.inner].z) + previous_[band.outer].z + p.z + q.z);
        }
        fx_put_xy(packet, band.vertex_offsets, 0, p.xy);
        fx_put_xy(packet, band.vertex_offsets, 1, q.xy);
        // The closing quad needs a good first segment. With a count of 1 nothing is linked, as i >
        // 0 never holds.
        if (i == count - 1 && i > 0 && first_good_) {
            fx_put_xy(packet, band.vertex_offsets, 2, first_[band.inner].xy);
            fx_put_xy(packet, band.vertex_offsets, 3, first_[band.outer].xy);
            link_band_quad(band, packet, u32(p.z) + q.z + first_[band.inner].z + first_[band.outer].z);
        }
    }
    // Saved only after all bands are done, because neighbouring bands share a ring and still need
    // the old points.
    std::memcpy(previous_, point, sizeof point);
    previous_good_ = true;
    if (i == 0) {
        std::memcpy(first_, point, sizeof point);
        first_good_ = true;
    }
}
