// The ring types of the effect library (effect_library.h): the tiered ring
// and the plane ring, surfaces of revolution projected vertex by vertex and
// sorted quad by quad, and the glow ring, flat bands drawn in screen space
// around one projected point.
//
// The owner fills the fields marked "owner" before init; init fills the
// rest. Pointers point into the owner's record and are read on every draw.
// A band of count quads lives in one block of 2 x count packets of its kind:
// the first count for packet buffer 0, the next count for buffer 1. Every
// kind must be FX_KIND_FT4, _GT4, _MODE_F4 or _MODE_G4, and a textured kind
// needs its texture rectangle, or init refuses the work (returns 0 and
// allocates nothing).
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/scene/effects/effect_library.h"
#include "host/ptr32.h"

// ---- Tiered ring -------------------------------------------------------------
//
// Up to four concentric rings 0..3 around the local Z axis, each with its
// radius and height, joined by three bands (band k from ring k to ring k + 1).
// Chosen every frame by the shape:
//   radius 0:       centre form with two bands: band 1 a fan from the centre
//                   (0, 0, height1) to ring 2, band 2 from ring 2 to ring 3;
//                   band 0 is not drawn;
//   ring 0 radius 0 (radius + offset0 <= 0): centre form with three bands:
//                   band 0 a fan from the centre (0, 0, height0) to ring 1;
//   otherwise:      four rings.
// A centre that fails to project suppresses the ring for the frame (colours
// too). With FX_FLAG_COLORS the colour slots reach all three bands, drawn or
// not.

// Lengths in geometry units; the radius sums wrap at 16 bits, only ring 0's
// radius is clamped (to 0).
struct TieredRingShape {
    i16 radius;   // ring 1
    i16 height0;  // ring 0, or the centre when ring 0 has radius 0
    i16 width2;   // ring 2 = radius + width2
    i16 height1;  // ring 1, or the centre when radius is 0
    i16 offset0;  // ring 0 = radius + offset0
    i16 height2;
    i16 width3;   // ring 3 = ring 2 + width3
    i16 height3;
};
static_assert(sizeof(TieredRingShape) == 16);

struct FxTieredRingWork {
    Ptr32<u8> blocks[3];                           // init
    Ptr32<const LongVector> position;              // owner: world units
    Ptr32<const TieredRingShape> shape;            // owner
    Ptr32<const u32> colors;                       // owner: colour slots, bands in order
    Ptr32<const Ptr32<const TextureRect>> textures;  // owner: one per band
    u8 kinds[3];                                   // owner
    u8 count;                                      // owner: segments around the ring
    Ptr32<const Matrix> rotation;                  // owner: orients the ring
    Ptr32<const u32> flags;                        // owner: FX_FLAG_WORLD, FX_FLAG_COLORS
    u32 vertex_offsets[3];                         // init
    u8 lengths[3];                                 // init
    u8 sizes[3];                                   // init
    u8 color_index[3];                             // init
};
static_assert(sizeof(FxTieredRingWork) == 64 && offsetof(FxTieredRingWork, rotation) == 32 &&
              offsetof(FxTieredRingWork, vertex_offsets) == 40 && offsetof(FxTieredRingWork, color_index) == 58);

u32 fx_tiered_ring_init(void* work);
void fx_tiered_ring_draw(void* work);

// ---- Glow ring -------------------------------------------------------------
//
// Three bands of quads in screen space around the projected centre, all in
// the ordering-table entry of the centre's depth. The rings' radii:
// A = radius + offset_a (0 when negative), B = radius, C = radius + width_bc,
// D = C + width_cd (16-bit sums); a radius of 16 is one pixel, or with
// FX_FLAG_DEPTH_SCALE radius x 11 / d pixels at depth index d. Layout:
// B = 0: band 1 a fan from the centre to C, band 2 from C to D; else A = 0:
// band 0 a fan to B, then B..C, C..D; else A..B, B..C, C..D.
// Each half of a block is chained once at init (packet k + 1 -> packet k)
// and pushed into the entry with one link.
// The frame is left out when the centre fails to project, when the biased
// depth leaves 1..16383, or when depth scaling finds a depth index of 0.

struct GlowRingShape {
    i16 radius;
    i16 width_bc;
    i16 offset_a;
    i16 width_cd;
};
static_assert(sizeof(GlowRingShape) == 8);

struct FxGlowRingWork {
    Ptr32<u8> blocks[3];                           // init
    Ptr32<const LongVector> position;              // owner
    Ptr32<const GlowRingShape> shape;              // owner
    Ptr32<const u32> colors;                       // owner
    Ptr32<const Ptr32<const TextureRect>> textures;  // owner; may be null with no textured band
    u8 kinds[3];                                   // owner
    u8 count;                                      // owner: quads per band
    Ptr32<const u32> flags;                        // owner: WORLD, DEPTH_SCALE, COLORS
    u32 vertex_offsets[3];                         // init
    u8 sizes[3];                                   // init
    u8 color_index[3];                             // init
    Ptr32<const i16> depth_bias;                   // owner; null: none
};
static_assert(sizeof(FxGlowRingWork) == 60 && offsetof(FxGlowRingWork, flags) == 32 &&
              offsetof(FxGlowRingWork, depth_bias) == 56);

u32 fx_glow_ring_init(void* work);
void fx_glow_ring_draw(void* work);

// ---- Plane ring ------------------------------------------------------------
//
// One band of count quads in the ring's local XY plane: an annulus from
// radius to radius + width (16-bit sum), or with radius 0 a disc fanned from
// the centre (0, 0, height_inner), whose failed projection leaves the whole
// ring out of the frame.

struct PlaneRingShape {
    i16 radius;        // inner radius
    i16 height_inner;  // local Z of the inner ring (or of the centre)
    i16 width;
    i16 height_outer;
};
static_assert(sizeof(PlaneRingShape) == 8);

struct FxPlaneRingWork {
    Ptr32<u8> block;                              // init
    Ptr32<const LongVector> position;             // owner
    Ptr32<const PlaneRingShape> shape;            // owner
    Ptr32<const u32> colors;                      // owner
    Ptr32<const Ptr32<const TextureRect>> texture;  // owner
    u8 kind;                                      // owner
    u8 length;                                    // init
    u8 size;                                      // init
    u8 count;                                     // owner
    Ptr32<const Matrix> rotation;                 // owner
    Ptr32<const u32> flags;                       // owner
    u32 vertex_offset;                            // init
    u8 color_index;                               // init (0)
};
static_assert(sizeof(FxPlaneRingWork) == 40 && offsetof(FxPlaneRingWork, count) == 23 &&
              offsetof(FxPlaneRingWork, color_index) == 36);

u32 fx_plane_ring_init(void* work);
void fx_plane_ring_draw(void* work);
