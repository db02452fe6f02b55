// The funnel beam of stage 15: two stage-local effect types. The boss
// spawns a spawner (row 0) and fills its fields; on its only run the
// spawner launches two funnels (row 1), each a flat fan of additive gouraud
// quads that opens out from its point along its angle, narrows from its
// start radius toward its end radius, and fades out from timer 120. The
// first funnel is the harmful one: it owns the beam sound (bank 10,
// program 7) and, at full strength (timers 36-124) and unless stopped,
// submits four hulls of the matrix-points kind along the beam. A stop
// request (the owner's stop byte set) before timer 120 jumps to the fade.
//
// Both types are created with spawn_effect only: their own fields follow
// the header's type id, where the depth bias, scale and flags would be.
//
// The stop pointer points into the owner's record (the boss's): the owner
// detaches the funnels (effect_funnels_detach) before that record goes.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

// Rows of stage 15's effect list.
enum Stage15EffectRow : u16 {
    kFunnelSpawnerRow = 0,
    kFunnelRow = 1,
};

struct FunnelSpawnerEffect {
    EffectRecordHead header;
    i32 position[3];      // playfield, world units
    i32 handed_on;        // passed to the funnels unchanged
    i16 angle;            // 4,096 a turn: the beam's direction in the plane
    i16 pad;
    Ptr32<const u8> stop; // the owner's stop byte, or null
};
static_assert(offsetof(FunnelSpawnerEffect, position) == 44 && offsetof(FunnelSpawnerEffect, stop) == 64 &&
              sizeof(FunnelSpawnerEffect) == 68);

// One half of a fan segment: a draw-mode packet (additive) governing a
// gouraud quad.
struct FunnelPacket {
    u32 mode[2];
    PacketG4 quad;
};
static_assert(sizeof(FunnelPacket) == 44);
inline constexpr u32 kFunnelSegments = 24;
// Per packet buffer, per segment: quads P (upper half) and Q (lower half).
struct FunnelPackets {
    FunnelPacket segments[2][kFunnelSegments][2];
};
static_assert(sizeof(FunnelPackets) == 4224);

// A hull shape with the transform it is tested through.
struct FunnelHull {
    CollisionShape shape;
    Matrix transform;
};
inline constexpr u32 kFunnelHulls = 4;

struct FunnelEffect {
    EffectRecordHead header;
    i32 timer;            // frames since init
    i32 radius;           // the current half-width scale
    i32 narrowing;        // +1,024 a frame
    i32 rows;             // segments drawn: 1, then +4 a frame up to 24
    Ptr32<FunnelPackets> packets;
    Ptr32<FunnelHull> hulls;
    i32 position[3];
    i32 handed_on;
    i16 angle;
    i16 start_radius, end_radius;
    i16 spare;
    i16 harmful;          // owns the beam sound and the hulls
    i16 stopped;
    Ptr32<const u8> stop;
    u32 reserve;
};
static_assert(offsetof(FunnelEffect, timer) == 44 && offsetof(FunnelEffect, position) == 68 &&
              offsetof(FunnelEffect, stop) == 96 && sizeof(FunnelEffect) == 104);

// Harmful funnels that started the beam sound and have not released it.
extern i32 g_funnel_sound_users;
inline constexpr i32 kFunnelSoundBank = 10, kFunnelSoundProgram = 7;

// The two hull shapes (stage data): hull 0 for the first shape, hull 1 for
// the three others.
extern const CollisionPolygonList* const g_funnel_hulls[2];

i32 effect_funnel_spawner_run(void* record);
i32 effect_funnel_init(void* record);
i32 effect_funnel_run(void* record);
i32 effect_funnel_end(void* record);

// The owner's end: every funnel holding a stop pointer into [owner, owner
// + bytes) forgets it and, unless already fading, fades as after a stop
// request.
void effect_funnels_detach(const void* owner, u32 bytes);
