// The flat types of the effect library (effect_library.h): untextured
// semi-transparent shapes whose blend mode comes from their colour words.
// The screen tile is a rectangle in screen coordinates (flashes and fades),
// the wedge a gouraud triangle spreading from a projected point, and the
// halo (stage 15 only) a gouraud disc with a ring around it that fades to
// black.
//
// Colour words (one per packet buffer, read at g_packet_buffer_index): the
// low 24 bits are the RGB, the low two bits of the top byte the
// semi-transparency mode (0 half back plus half front, 1 back plus front,
// 2 back minus front, 3 back plus a quarter of front), which the draw writes
// into bits 5-6 of the draw-mode word that precedes the primitive.
//
// The wedge and the halo start with the anchor projection and its size and
// depth steps (fx_sprites.h); radii are in screen units. The tile has no
// projection and no drop rule.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/scene/effects/effect_library.h"
#include "host/ptr32.h"

// A draw-mode packet: its link word and one draw-mode word.
struct FxModePacket {
    PacketTag tag;
    u32 mode;
};
static_assert(sizeof(FxModePacket) == 8);

// A draw-mode packet and the primitive it governs, linked with ot_link_pair
// so that the draw mode comes first.
template <class Primitive>
struct FxModePair {
    FxModePacket mode;
    Primitive prim;
};

// ---- Screen tile -------------------------------------------------------------

// Draw mode 0xE1000420 and a tile (code 0x62).
using FxModeTile = FxModePair<PacketTile>;
static_assert(sizeof(FxModeTile) == 24);

// Screen position and the ordering-table entry of the tile; an entry outside
// 0..4095 is taken as the nearer end of the table.
struct FxTileOrigin {
    i16 x, y, entry;
};
// Relative to the origin. The full-screen fade is (-160, -120, 320, 240) at
// origin (0, 0, 1).
struct FxTileRect {
    i16 x, y, width, height;
};

struct FxTileWork {
    FxModeTile packets[2];
    Ptr32<const FxTileOrigin> origin;
    Ptr32<const FxTileRect> rect;
    Ptr32<const u32> colors;  // two colour words
};
static_assert(sizeof(FxTileWork) == 60);

u32 fx_tile_init(void* work);
void fx_tile_draw(void* work);

// ---- Wedge -----------------------------------------------------------------
//
// Vertex 0 at the projected position; vertices 1 and 2 at the radius in the
// directions a + b and a - b (4096 a turn): angles[0] is the direction a,
// angles[1] the half-width b.

// Draw mode 0xE1000400 and a gouraud triangle (code 0x32).
using FxModeTriangle = FxModePair<PacketG3>;
static_assert(sizeof(FxModeTriangle) == 36);

struct FxWedgeWork {
    FxModeTriangle packets[2];
    Ptr32<const LongVector> position;  // playfield coordinates
    Ptr32<const i32> radius;
    Ptr32<const u16> angles;
    Ptr32<const u32> colors;  // [b] tip colour, [2 + b] edge colour of buffer b
    u16 scale_by_depth;
    Ptr32<const i32> depth_bias;
};
static_assert(sizeof(FxWedgeWork) == 96 && offsetof(FxWedgeWork, depth_bias) == 92);

u32 fx_wedge_init(void* work);
void fx_wedge_draw(void* work);

// ---- Halo ------------------------------------------------------------------
//
// n disc triangles (rim point i, rim point i + 1, centre) and n ring quads
// (rim i, rim i + 1, outer i, outer i + 1) at angles i x 4096 / n, all in one
// entry behind the buffer's draw-mode packet; the ring fades from its inner
// colour to black at radius r0 + w. With n < 1 only the draw-mode packet is
// linked. n must not change after init (the blocks are sized by it).

struct FxHaloWork {
    Ptr32<PacketG3> disc;       // init: 2n triangles, triangle i of buffer b at 2i + b
    Ptr32<FxModePacket> modes;  // init: one per buffer
    Ptr32<PacketG4> ring;       // init: 2n quads, quad i of buffer b at 2i + b
    Ptr32<const LongVector> position;  // playfield coordinates
    Ptr32<const i32> radii;     // disc radius r0, ring width w
    Ptr32<const u32> colors;    // [b] rim, [2 + b] centre, [4 + b] ring inner colour
    i16 segments;               // n
    u16 scale_by_depth;
    Ptr32<const i32> depth_bias;
};
static_assert(sizeof(FxHaloWork) == 32 && offsetof(FxHaloWork, segments) == 24);

// 0 at the first allocation that fails (and for a negative n); the blocks
// already got stay for the term.
u32 fx_halo_init(void* work);
void fx_halo_draw(void* work);
// The halo's term frees its three blocks: the library's three-block term.
inline constexpr auto& fx_halo_term = fx_term_free_blocks3;
