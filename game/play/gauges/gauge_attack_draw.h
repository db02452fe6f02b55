// The special attack's drawing pieces, shared by the nova, the volley and
// the large effects: the three-band rings, screen rings of gouraud quads,
// and the hand-over between the nova and volley files.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/gauges/gauge_attack.h"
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

// The special attack's last state: pays the bonus and ends the attack.
i32 special_bonus_pay(SpecialState* state, SpecialWork* work);
// The volley's main hook.
i32 laser_volley_update(SpecialState* state, SpecialWork* work);
