// Ribbons: glowing bands that follow a moving point in 3D. The owner pushes
// the point's world position each frame and advances the tail to keep the
// length; the ribbon draws as a strip of additive gouraud quads whose width
// scales with perspective and whose joints bend along the bisector of
// neighbouring directions on screen.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

struct RibbonSegment {
    i32 position[3];  // world units
    i16 width;
    i16 pad;
    struct {
        u32 mode[2];  // page word 0x20 (additive), linked to the quad
        PacketG4 quad;
    } block[2];       // per packet buffer
};
static_assert(sizeof(RibbonSegment) == 104 && offsetof(RibbonSegment, block) == 16);

struct Ribbon {
    u16 n;                // points, at least 3
    u16 advance_count;    // tail advances since creation
    i16 head;             // next point to write
    i16 tail;             // oldest point; -1 while empty
    i32 depth_bias;
    Ptr32<RibbonSegment> segments;
};
static_assert(sizeof(Ribbon) == 16 && offsetof(Ribbon, segments) == 12);

// One entry per packet buffer: start r, g, b, a pad byte, end r, g, b, a pad.
struct RibbonColours {
    u8 start[4];
    u8 end[4];
};
static_assert(sizeof(RibbonColours) == 8);

// One allocation (mem_alloc) with the segments; null when it failed or when
// n is below 3.
Ribbon* ribbon_create(i32 n, i32 start_width, i32 end_width, const RibbonColours colours[2], i32 depth_bias);
// 1 when the head wrapped to index 0, else 0.
i32 ribbon_push(Ribbon* ribbon, const i32 world[3]);
// 1 when the ribbon has become empty (tail = head), else 0.
i32 ribbon_advance_tail(Ribbon* ribbon);
// Once per frame, into g_current_ot in the copy of g_packet_buffer_index.
void ribbon_draw(Ribbon* ribbon);
void ribbon_free(Ribbon* ribbon);
