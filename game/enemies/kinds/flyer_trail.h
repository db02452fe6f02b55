// The ribbon trail of the stage-3 script flyer: a ring of up to 30 points
// sampled every third frame, each drifting on with the velocity it was
// sampled with, drawn as a strip of Gouraud quads from the newest point
// back, fading over its last ten segments.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

struct ScriptFlyerRecord;

inline constexpr i32 kFlyerTrailPoints = 30;
inline constexpr i32 kFlyerTrailColourRows = 14;

struct FlyerTrailPoint {
    i32 position[3];  // world units
    u32 pad0;
    i32 geometry[3];  // position >> 5
    u32 pad1;
    ShortVector edge_a, edge_b;  // the ribbon's edges, from the position (geometry units)
    i32 velocity[3];
    u32 pad2;
    u16 brightness;
    u16 pad3;
};
static_assert(sizeof(FlyerTrailPoint) == 68);

// One segment of the ribbon, per packet buffer: a draw mode (the trail's
// blend) and the Gouraud quad it governs.
struct FlyerTrailHalf {
    PacketTag mode_tag;
    u32 mode;
    PacketG4 quad;
};
static_assert(sizeof(FlyerTrailHalf) == 44);
struct FlyerTrailSegment {
    FlyerTrailHalf half[2];
};

using FlyerTrailState = i32(void* record);

// Its states take the flyer's record.
i32 flyer_trail_init(ScriptFlyerRecord* r);  // 0 when memory is short
void flyer_trail_free(ScriptFlyerRecord* r);
void flyer_trail_substate_run(ScriptFlyerRecord* r);
i32 flyer_trail_run(void* record);
i32 flyer_trail_fade_start(void* record);
i32 flyer_trail_fade(void* record);
i32 flyer_trail_dissolve_start(void* record);
i32 flyer_trail_dissolve(void* record);
void flyer_trail_add_point(ScriptFlyerRecord* r);
void flyer_trail_point_edges(ScriptFlyerRecord* r, FlyerTrailPoint* p);
void flyer_trail_integrate(ScriptFlyerRecord* r);
void flyer_trail_draw(ScriptFlyerRecord* r, bool sampling);
