// The special attack's drawing pieces, shared by the nova, the volley and
// the large effects: the three-band rings, screen rings of gouraud quads
// and triangle fans.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// A ring of 24 points in three bands: black at the inner circle to the
// colour, flat colour, the colour to black at the outer circle.
inline constexpr u32 kRingPoints = 24;
struct RingBands {
    PacketG4 inner[kRingPoints];
    PacketF4 middle[kRingPoints];
    PacketG4 outer[kRingPoints];
    u32 mode[2];
};
struct RingGeometry {
    RingBands buffers[2];
};
// The four circles' screen points; a clipped point or a quad whose four
// depths are 0 is left out.
struct RingPoints {
    ScreenXY xy[4][kRingPoints];
    i32 depth[4][kRingPoints];
    bool clipped[4][kRingPoints];
};
void ring_geometry_init(RingGeometry* g);
// Colours and links the bands: at `entry`, or (null) each quad at the sum of
// its four depths / 64 with the draw mode before the farthest.
void ring_bands_link(RingBands* b, const RingPoints& pts, const u8 colour[3], PacketTag* entry);

// Lays n gouraud quads as a ring between two radii (pixels) around a
// centre, rim points 4,096 / n apart: quad k joins outer points k and k + 1
// (vertices 0, 1) and inner points k and k + 1 (vertices 2, 3).
void ring_quads_set(PacketG4* quads, u32 n, i32 inner, i32 outer, i16 centre_x, i16 centre_y);

// Lays n triangles as a disc of the radius (pixels) around the centre:
// vertex 0 the centre, vertices 1 and 2 rim points k and k + 1.
void triangle_fan_set(u32 n, i32 radius, i16 centre_x, i16 centre_y, PacketG3* triangles);
