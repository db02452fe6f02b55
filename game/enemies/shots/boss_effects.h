// The stage-local effects of the boss stages 12 and 16: rings, beams and
// flashes that drive one primitive of the effect library each, the spark
// emitter and the target marker. Their owners (the boss, the bit, the orb,
// the strike beam) spawn them by type id and set the owner fields before
// the first run.
#pragma once
#include <array>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/enemies/shots/boss_stage_copies.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/effect_pool.h"
#include "game/scene/effects/fx_beam.h"
#include "game/scene/effects/fx_rings.h"
#include "host/ptr32.h"
#include "host/types.h"

// Rows of the stage's effect list (type id = stage_type_id(row)).
enum BossEffectRow : u16 {
    kBossEffectShockRing = 0,
    kBossEffectWorldBeam = 1,
    kBossEffectStrikeBeam = 2,
    kBossEffectFlashRing = 3,
    kBossEffectSparks = 4,
    kBossEffectCrashRing = 5,
    kBossEffectTargetMarker = 6,
    kBossEffectSplitFlash = 7,
    kBossEffectGroundWave = 8,
    kBossEffectRowCount = 9,
};

// Each record drives one instance of its copy's library; rows 0, 1, 2, 3, 5 and 8 release it three
// frames after their last draw, when neither packet buffer is drawn any
// more.

// Row 0: a tiered ring that springs up and spreads from a point.
struct BossShockRingEffect {
    EffectRecord header;  // position: owner (playfield)
    CollisionShape shape;
    Ptr32<EffectInstance> instance;
    TieredRingShape ring;
    Matrix rotation;
    u32 colors[8];
    Ptr32<const TextureRect> textures[3];
    u32 flags;
    i16 timer;
    i16 count;
    i32 spring_height, spring_velocity;
};

// Rows 1 and 2: a beam rising from a base point; row 2 (the strike beam)
// raises a shock ring where it lands.
struct BossBeamEffect {
    EffectRecord header;
    Ptr32<EffectInstance> instance;
    BeamSpan span;
    u32 colors[2];
    Ptr32<const TextureRect> textures[3];
    u32 flags;
    BeamEnds ends;
    Ptr32<const LongVector> base;  // owner: read every frame
    i32 length;                    // owner: added to the base's z for the end
    Ptr32<u8> done;                // owner: set to 1 once the beam is gone
    u16 timer;
    i16 count;
};

// Rows 3 and 7: a glow flash around a point (row 3 the owner's, row 7 its
// own position).
struct BossFlashEffect {
    EffectRecord header;
    Ptr32<EffectInstance> instance;
    GlowRingShape ring;
    u32 colors[10];
    u32 flags;
    i16 depth_bias;
    Ptr32<const LongVector> centre;  // owner (row 3)
    i16 timer;
    i16 count;
};

// Row 4: sparks strewn between two of the owner's points until it says stop.
struct SparkSpawnerEffect {
    EffectRecord header;
    Ptr32<const LongVector> end_a, end_b;  // owner: world units
    i16 scale;                             // owner
    i16 parameter;                         // owner
    i16 rate;                              // owner: 4,096 = one spark a frame
    i16 accumulator;
    i16 frame;
    i16 mode;                              // owner: 0 on the segment, 1 in the box
    i16 spread;                            // owner: geometry units
    i16 threshold;                         // owner: 0..4,096
    Ptr32<const u8> stop;                  // owner
};
static_assert(sizeof(SparkSpawnerEffect) == 80);

// Row 5: a ring spreading on the ground where a bit crashed.
struct CrashRingEffect {
    EffectRecord header;  // position: owner (world)
    Ptr32<EffectInstance> instance;
    PlaneRingShape ring;
    Matrix rotation;
    u32 colors[4];
    Ptr32<const TextureRect> texture;
    u32 flags;
    i16 timer;
    i16 count;
    i32 start_delay;  // owner: frames before it shows
    u8 reserve[4];
};
static_assert(sizeof(CrashRingEffect) == 132);

// Row 6: four red marks closing in on a point and pulsing until released.
struct TargetMarkerEffect {
    EffectRecord header;  // position: owner
    PacketFT4 packets[4][2];  // a textured quad per mark and packet buffer
    i32 radius, phase, pulse_on, pulse;
    i32 timer;
    Ptr32<const u8> stop;  // owner: starts the fade
};
static_assert(sizeof(TargetMarkerEffect) == 396);

// Row 8: a wave ring spreading over the ground (red at the top rank).
struct GroundWaveEffect {
    EffectRecord header;  // position: owner (world)
    Ptr32<EffectInstance> instance;
    PlaneRingShape ring;
    Matrix rotation;
    u32 colors[2];
    Ptr32<const TextureRect> texture;
    u32 flags;
    i16 timer;
    i16 count;
    i32 spring_height, spring_velocity;
    i32 red_only;
    u8 reserve[40];
};
static_assert(sizeof(GroundWaveEffect) == 168);

// Entries, one body per row taking the copy.
i32 shock_ring_init_body(void* record, BossStageCopy copy);
i32 world_beam_init_body(void* record, BossStageCopy copy);
i32 strike_beam_init_body(void* record, BossStageCopy copy);
i32 flash_ring_init_body(void* record, BossStageCopy copy);
i32 spark_spawner_init_body(void* record, BossStageCopy copy);
i32 crash_ring_init_body(void* record, BossStageCopy copy);
i32 target_marker_init_body(void* record, BossStageCopy copy);
i32 split_flash_init_body(void* record, BossStageCopy copy);
i32 ground_wave_init_body(void* record, BossStageCopy copy);

// States shared by both copies.
i32 shock_ring_run(void* record);
i32 shock_ring_end(void* record);
i32 beam_run(void* record);
i32 beam_end(void* record);
i32 flash_ring_run(void* record);
i32 flash_ring_end(void* record);
i32 split_flash_run(void* record);
i32 spark_spawner_run(void* record);
i32 crash_ring_run(void* record);
i32 crash_ring_end(void* record);
i32 target_marker_run(void* record);
i32 target_marker_fade(void* record);
i32 ground_wave_run(void* record);
i32 ground_wave_end(void* record);

// Owners keep raw pointers in these records (base, centre, end points,
// flags): an owner that ends before its effects detaches each of them
// first. Beams and flashes then go on from where the owner last was (a
// beam's done flag is no longer written), the spark emitter ends and the
// target marker fades out. Other rows are left alone.
void boss_effect_detach(EffectRecord* effect);

// The owner's field of a crash ring.
void boss_crash_ring_set_delay(EffectRecord* ring, i32 delay);

// The effect list rows of one copy, in row order.
extern const std::array<ObjectTypeEntry, kBossEffectRowCount> g_boss_effect_rows[kBossStageCopyCount];
