// Placement, projection and packet helpers that the effect types share.
//
// Positions are world units with 5 fraction bits (>> 5 = geometry units).
// Two placements exist, as the types were written:
//   mesh:   playfield: T = (E x P) >> 5 + E.t (E applied to the whole
//           position); world: T = W x (P >> 5 + W.t)
//   anchor: playfield: T = E x (P >> 5) + E.t; world as the mesh form
// with E = g_eye_matrix, W = g_world_eye_matrix, products through
// apply_matrix_long (64-bit).
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/scene/effects/effect_library.h"
#include "host/types.h"

// A projection failed: bit 31 of its flag word (set from 0x7F87E000).
inline bool fx_projection_failed(u32 flag) { return (flag & 0x80000000u) != 0; }

// Makes the mesh placement of `position` g_current_matrix: its translation,
// and the eye's rotation times `rotation` (just the eye's rotation when
// rotation is null).
void fx_place_mesh(const LongVector* position, const Matrix* rotation, u32 flags);
// Makes the anchor placement of `position` the current translation; the
// rotation of the eye matrix used becomes the current rotation.
void fx_place_anchor(const LongVector* position, bool world);

// Depths of the anchor types: the projection's screen depth / 4.
inline constexpr i32 kFxDepthLimit = 16383;

// Anchor projection: the anchor placement, then the origin projected. False
// (draw nothing) when the flag word is negative or the depth leaves
// 1..16382.
struct FxAnchor {
    ScreenXY xy;
    i32 depth;
};
bool fx_anchor_project(const LongVector* position, bool world, FxAnchor* out);

// The size and depth steps of the anchor types. A size scaled by depth is
// size x 176 / depth (the depth before the bias); the bias (when given) is
// added to the depth, and false means the biased depth left 1..16382.
i32 fx_depth_scaled(i32 size, u16 scale_by_depth, i32 depth);
bool fx_depth_biased(i32* depth, const i32* bias);

// g_sincos_table at an angle masked to 12 bits.
i32 fx_sin(i32 angle);
i32 fx_cos(i32 angle);
// (v x f) >> shift in 64 bits, kept to 16 bits: an offset on screen.
i16 fx_scaled16(i64 v, i64 f, int shift);

// Packet fields by byte offset.
void fx_put32(void* packet, u32 offset, u32 value);
void fx_put16(void* packet, u32 offset, u16 value);
u32 fx_get32(const void* packet, u32 offset);
// Screen position k (0..3) of a packet whose xy offsets are packed in
// vertex_offsets (xy0 in the low byte).
void fx_put_xy(void* packet, u32 vertex_offsets, int k, ScreenXY xy);
// The colour word at `offset` takes a colour word's low 24 bits (its RGB);
// its top byte (a code byte) stays.
void fx_put_rgb(void* packet, u32 offset, u32 colour);
// Bits 5-6 of a draw-mode word (the semi-transparency mode) from the low two
// bits of a colour word's top byte.
void fx_set_blend_mode(void* mode_packet, u32 colour);

// Presets one packet of a mesh band for its kind: codes, the draw-mode word
// of the MODE kinds, page, CLUT and texture coordinates from `rect` for the
// textured kinds, and the colours of slot (slot[0], and slot[2] for gouraud
// kinds).
void fx_mesh_packet_preset(void* packet, u32 kind, const TextureRect* rect, const u32* slot);
// Where a mesh init keeps each band's entries of the kind tables and the
// index of its first colour word (lengths may be null).
struct FxBandFields {
    u32* vertex_offsets;
    u8* lengths;
    u8* sizes;
    u8* color_index;
};
// Sets the n block pointers to null, then refuses (false, allocating
// nothing) unless every kind has a colour setter and every textured kind its
// texture rectangle. Then allocates the blocks: block b holds 2 x count
// packets of kinds[b]; false at the first allocation that fails (the blocks
// already got stay in `blocks` for the term). Last, for each band: its
// fields, and both halves preset, textured from textures[b] (textured kinds
// only) and coloured from the buffer-0 words of the bands' colour slots,
// taken in band order.
bool fx_mesh_bands_init(Ptr32<u8>* blocks, const u8* kinds, const Ptr32<const TextureRect>* textures,
                        const u32* colors, u32 count, int n, const FxBandFields& out);
// Calls the kind's colour setter for the n packets of one buffer's half.
void fx_mesh_refresh_colors(u8* half, u32 n, u32 kind, const u32* slot);

// ---- The segment walk of the rings projected vertex by vertex --------------
//
// A ring is drawn as count segments; segment i yields a point on each of up
// to four rings (and the centre). Band quad i joins segment i to segment
// i + 1 (the last one back to segment 0): xy0 = inner(i), xy1 = outer(i),
// xy2 = inner(i + 1), xy3 = outer(i + 1). A segment that failed to project
// drops the two quads that touch it; a quad is linked as soon as its second
// edge is known, at entry (sum of its four screen depths) >> 6, with
// ot_link_draw_mode_pair_b.

struct FxVertex {
    ScreenXY xy;
    u16 z;  // screen depth
};

// Point indexes of the walk: rings 0..3, then the centre.
inline constexpr int kFxCentre = 4;

struct FxMeshBand {
    u8* half;         // the current buffer's count packets
    u32 size;         // packet bytes
    u32 vertex_offsets;
    u32 length;       // words after the first tag (the link's tag value >> 24)
    u8 inner, outer;  // point indexes
};

// Projects one vertex (project_vertex) or three (project_three) through
// g_current_matrix into screen points and screen depths; false when the
// projection failed.
bool fx_project_vertex(const ShortVector& v, FxVertex* out);
bool fx_project_three(const ShortVector v[3], FxVertex* out0, FxVertex* out1, FxVertex* out2);

class FxSegmentWalk {
public:
    // This segment's points, filled by the caller before step.
    FxVertex point[5]{};
    // Segment i of count, good when all its points projected; the bands are
    // handled in order.
    void step(u32 i, u32 count, bool good, const FxMeshBand* bands, int n);

private:
    FxVertex previous_[5]{};
    FxVertex first_[5]{};
    bool previous_good_ = false;
    bool first_good_ = false;
};
