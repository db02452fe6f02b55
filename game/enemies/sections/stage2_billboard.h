// Stage 2's two screen-space effects, rows 1 and 2 of its shot list and,
// as the effect list begins one row later in the same table, effect types
// 4096 and 4097:
// - the billboard: an animated, depth-scaled, semi-transparent explosion
//   sprite playing a 25-entry script over a 5 x 5 grid of texture cells
//   (the bursting capsule spawns it as effect 4096 and sets its size);
// - the shard cloud: thirty small textured triangles that fly apart and
//   tumble. Nothing in stage 2 spawns it: its spawner sets the direction
//   flag and the life before its first run.
// Both keep the effect header's position (world units).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr u16 kStage2BillboardShotRow = 1;
inline constexpr u16 kStage2ShardCloudShotRow = 2;
inline constexpr u16 kStage2EffectTail = 1;  // effect row n = shot row n + 1

// One entry of the explosion script; a first value of -1 ends it.
struct BillboardEntry {
    i16 page, duration, u, v, width, height, x_offset, y_offset, clut;
};
static_assert(sizeof(BillboardEntry) == 18);
inline constexpr u32 kBillboardEntries = 25;
extern const BillboardEntry g_billboard_script[kBillboardEntries + 1];

struct BillboardRecord {
    EffectRecordHead header;
    PacketFT4 quads[2];  // by packet buffer
    Ptr32<const BillboardEntry> entry;
    u16 countdown;
    u16 size;  // set by the spawner
};
static_assert(sizeof(BillboardRecord) == 132 && offsetof(BillboardRecord, quads) == 44);

i32 stage2_billboard_init(void* record);
i32 stage2_billboard_run(void* record);

inline constexpr u32 kShardCloudShards = 30;
struct ShardRecord {
    i32 position[3];  // world units
    i32 velocity[3];
    u16 angles[3];
    u16 pad;
    PacketFT3 tris[2];  // by packet buffer
    Ptr32<const PacketUV> front;
    Ptr32<const PacketUV> back;
    ShortVector vertices[3];
    u16 spin[3];
    u16 pad2;
};
inline constexpr u32 kShardWords = 36;  // one allocation a shard
static_assert(sizeof(ShardRecord) <= kShardWords * 4);

struct ShardCloudRecord {
    EffectRecordHead header;
    Ptr32<ShardRecord> shards[kShardCloudShards];
    i32 count;
    u16 direction;  // set by the spawner: nonzero tilts the shards the other way
    i16 life;       // set by the spawner
};
static_assert(sizeof(ShardCloudRecord) == 172);

i32 stage2_shard_cloud_init(void* record);
i32 stage2_shard_cloud_run(void* record);
// Frees every shard and ends the cloud.
i32 stage2_shard_cloud_end(void* record);
