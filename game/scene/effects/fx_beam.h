// The beam type of the effect library (effect_library.h): a band of textured
// semi-transparent quads (FX_KIND_FT4) between two points, split into count
// equal steps of which the steps first to last are drawn. The band always
// faces the viewer: its width runs across the beam's direction on screen
// and shrinks with depth. The first quad takes the head texture, the last
// the tail texture and those between the body texture (whose page and CLUT
// all quads use).
//
// Per frame nothing is drawn (and no colour written) when the span leaves
// 0 <= first < last <= count - 1, or when both ends lie on one line of
// sight; a step that fails to project drops the quads on both sides of it.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/scene/effects/effect_library.h"
#include "host/ptr32.h"

// The two end points in world units (5 fraction bits), four words apart.
struct BeamEnds {
    LongVector start;
    u32 start_pad;
    LongVector end;
    u32 end_pad;
};
static_assert(sizeof(BeamEnds) == 32 && offsetof(BeamEnds, end) == 16);

// half_width: half the band width before depth scaling (on screen
// 11 x half_width / (16 x d) pixels at depth index d).
struct BeamSpan {
    i16 half_width;
    i16 first;
    i16 last;
};
static_assert(sizeof(BeamSpan) == 6);

struct FxBeamWork {
    Ptr32<u8> block;                               // init: 2 x count FT4 quads
    Ptr32<const BeamEnds> ends;                    // owner
    Ptr32<const BeamSpan> span;                    // owner
    Ptr32<const u32> colors;                       // owner: one word per packet buffer (code 0x2E)
    Ptr32<const Ptr32<const TextureRect>> textures;  // owner: head, body, tail
    Ptr32<const u32> flags;                        // owner: FX_FLAG_WORLD, FX_FLAG_COLORS
    u8 count;                                      // owner: steps between the ends
};
static_assert(sizeof(FxBeamWork) == 28 && offsetof(FxBeamWork, count) == 24);

// 1 when ready; 0 when the block cannot be allocated or a texture is missing.
u32 fx_beam_init(void* work);
void fx_beam_draw(void* work);
