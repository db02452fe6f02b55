// The sprite types of the effect library (effect_library.h): textured
// semi-transparent sprites anchored at one projected point. The flare is a
// 2 x 2 arrangement of quads, the streak a quad stretched along a direction
// on screen, the plate a square oriented in 3D (four triangles fanned around
// its centre), and the billboard and fogged billboard (stage 9 only) a
// square facing the viewer.
//
// Pointers point into the owner's record and are read on every draw: the
// owner moves, grows, recolours or re-textures an instance by changing what
// they point at. Positions are playfield coordinates (the plate's by its
// flags). The texture-page word carries the blend mode; colour words (one
// per packet buffer) give the RGB of their low 24 bits.
//
// Every draw starts with the anchor projection (fx_shared.h): nothing is
// drawn when it fails or its depth leaves 1..16382. Then, for the types that
// have the fields: the size shrinks to size x 176 / depth when
// scale_by_depth is set (the depth before the bias); the bias moves the
// depth, which must stay in 1..16382; the packets go to the head of entry
// depth >> 2, one after another. Quad vertices run top left, top right,
// bottom left, bottom right, textured (u0, v0), (u1, v0), (u0, v1), (u1, v1).
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/scene/effects/effect_library.h"
#include "host/ptr32.h"

// Quarter k (0 top left, 1 top right, 2 bottom left, 3 bottom right) of
// buffer b is quads[2k + b] and takes rect k of the texture table.
struct FxFlareWork {
    PacketFT4 quads[8];
    Ptr32<const LongVector> position;
    Ptr32<const i32> size;  // half side
    Ptr32<const u32> colors;
    Ptr32<const Ptr32<const TextureRect>> texture_table;  // four rects
    u16 scale_by_depth;
    Ptr32<const i32> depth_bias;  // null: none
};
static_assert(sizeof(FxFlareWork) == 344 && offsetof(FxFlareWork, position) == 320 &&
              offsetof(FxFlareWork, depth_bias) == 340);

// A quad 6 s long (from the tail's side to the head's) and 4 s across,
// centred on the head's screen point, s the size unit.
struct FxStreakWork {
    PacketFT4 quads[2];
    Ptr32<const LongVector> head;
    Ptr32<const LongVector> tail;
    Ptr32<const i32> size;
    Ptr32<const u32> colors;
    Ptr32<const Ptr32<const TextureRect>> texture;
    u16 scale_by_depth;
    Ptr32<const i32> depth_bias;
};
static_assert(sizeof(FxStreakWork) == 108 && offsetof(FxStreakWork, depth_bias) == 104);

struct FxBillboardWork {
    PacketFT4 quads[2];
    Ptr32<const LongVector> position;
    Ptr32<const i32> size;  // half side
    Ptr32<const u32> colors;
    Ptr32<const Ptr32<const TextureRect>> texture;
    u16 scale_by_depth;
    Ptr32<const i32> depth_bias;
};
static_assert(sizeof(FxBillboardWork) == 104 && offsetof(FxBillboardWork, depth_bias) == 100);

// The block holds two halves of 136 bytes, one per buffer, each beginning
// with the buffer's four textured triangles. No depth scaling, no bias.
struct FxPlateWork {
    Ptr32<u8> block;  // init
    Ptr32<const LongVector> position;
    Ptr32<const i16> half_size;
    Ptr32<const u32> colors;
    Ptr32<const Ptr32<const TextureRect>> texture;
    Ptr32<const i16> rotation;  // nine i16, 4.12, row-major
    Ptr32<const u32> flags;     // FX_FLAG_WORLD
};
static_assert(sizeof(FxPlateWork) == 28);

inline constexpr u32 kFxPlateHalfBytes = 136;

u32 fx_flare_init(void* work);
// The streak's and both billboards' init: the two quads' codes.
u32 fx_quad_init(void* work);
// 0 when the block cannot be allocated (block stays null).
u32 fx_plate_init(void* work);

void fx_flare_draw(void* work);
// The long axis points on screen from the tail's projection to the head's
// (along +x when they coincide); the head gives the depth.
void fx_streak_draw(void* work);
void fx_billboard_draw(void* work);
// The colour word moved toward the far colour by the fog table at the
// biased depth (the geometry unit's depth-cue colour operation).
void fx_billboard_fog_draw(void* work);
// The plate's corners are turned by its rotation, then projected through
// the eye (or world-eye) matrix at the centre; the centre is the shared
// vertex of the four triangles. A failed corner projection draws nothing.
void fx_plate_draw(void* work);
