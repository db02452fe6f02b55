// The boss-defeat presentation: a 651-frame effect-pool sequence around the
// boss, one source for every boss stage (stage ids 12, 13, 14, 15, 16, 19
// and 9; the copies differ in their effect library copy, kind indexes and
// effect rows).
//
// A glowing sphere swells, collapses and bursts while particles stream into
// it; four light rays sweep once; a red dome, a white shock sphere and three
// textured shock rings (fade items) expand from the boss; the screen flashes
// white and fades; the pad vibrates, the music fades out and four explosion
// sounds play. Timeline, in frames of the sequence's counter f (its first run
// is f = 0):
//   0      the sphere starts (its own counter c = f); particles from c = 20
//          to 109, two a frame, each drawn 81 frames
//   50     dome                 139  music fade-out (9 frames)
//   158    the four rays (11 frames)      160  shock sphere
//   170, 180, 190  shock rings  172, 181  explosion sounds
//   180    the flash starts; 182 its peak: the signal byte reads 1
//   190    the sphere is no longer drawn  401  the flash's last frame
//   435    the last vibration request; on the 652nd run everything is
//          released and the record freed.
// The sequence writes the spawner's signal byte 0 at the start of every
// timeline frame and 1 on the flash peak, or at once when its set-up fails;
// it never ends the stage itself. It reads the spawner's four position words
// every frame, so it follows a moving boss; fade items keep the position
// they were given.
//
// Every drawn element but the spark is an EffectInstance of the stage's
// effect library copy (game/scene/effects/effect_library.h), bound to fields
// of the owning record and changed between draws through them.
#pragma once
#include <cstddef>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/stage_ids.h"
#include "game/scene/effects/effect_library.h"
#include "game/scene/effects/fx_flat.h"
#include "game/scene/effects/fx_rings.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- The copies --------------------------------------------------------------

enum BossDefeatCopy : u8 {
    kDefeatStage12,
    kDefeatStage13,
    kDefeatStage14,
    kDefeatStage15,
    kDefeatStage16,
    kDefeatStage19,
    kDefeatStage9,
    kDefeatCopyCount
};

// A kind index or effect row a copy does not have.
inline constexpr u8 kDefeatNoKind = 0xFF;
inline constexpr u16 kDefeatNoRow = 0;

// One copy: its effect library copy, the index of each library kind in that
// copy, and the effect type ids under which its types are registered.
struct BossDefeatRow {
    i16 stage_id;
    FxCopy library;
    u8 sphere, screen_fill, particle, ray, dome, ring, puff;
    u16 sequence_row, fade_item_row, puff_row, spark_row;
};
inline constexpr BossDefeatRow kBossDefeatRows[] = {
    {.stage_id = kStage12, .library = kFxStage12, .sphere = 2, .screen_fill = 4, .particle = 6, .ray = 7, .dome = 1,
     .ring = 0, .puff = 8, .sequence_row = 0x1009, .fade_item_row = 0x100A, .puff_row = 0x100B,
     .spark_row = kDefeatNoRow},
    {.stage_id = kStage13, .library = kFxStage13, .sphere = 0, .screen_fill = 1, .particle = 3, .ray = 4, .dome = 5,
     .ring = 6, .puff = kDefeatNoKind, .sequence_row = 0x1002, .fade_item_row = 0x1003, .puff_row = kDefeatNoRow,
     .spark_row = 0x1004},
    {.stage_id = kStage14, .library = kFxStage14, .sphere = 0, .screen_fill = 1, .particle = 3, .ray = 4, .dome = 5,
     .ring = 6, .puff = kDefeatNoKind, .sequence_row = 0x1004, .fade_item_row = 0x1005, .puff_row = kDefeatNoRow,
     .spark_row = kDefeatNoRow},
    {.stage_id = kStage15, .library = kFxStage15, .sphere = 1, .screen_fill = 2, .particle = 4, .ray = 5, .dome = 6,
     .ring = 7, .puff = 8, .sequence_row = 0x1002, .fade_item_row = 0x1003, .puff_row = 0x1004,
     .spark_row = 0x1005},
    {.stage_id = kStage16, .library = kFxStage16, .sphere = 2, .screen_fill = 4, .particle = 6, .ray = 7, .dome = 1,
     .ring = 0, .puff = 8, .sequence_row = 0x1009, .fade_item_row = 0x100A, .puff_row = 0x100B,
     .spark_row = kDefeatNoRow},
    {.stage_id = kStage19, .library = kFxStage19, .sphere = 1, .screen_fill = 3, .particle = 5, .ray = 6, .dome = 7,
     .ring = 0, .puff = kDefeatNoKind, .sequence_row = 0x1006, .fade_item_row = 0x1007, .puff_row = kDefeatNoRow,
     .spark_row = kDefeatNoRow},
    {.stage_id = kStage9, .library = kFxStage9, .sphere = 2, .screen_fill = 3, .particle = 5, .ray = 6, .dome = 7,
     .ring = 8, .puff = kDefeatNoKind, .sequence_row = 0x1003, .fade_item_row = 0x1004, .puff_row = kDefeatNoRow,
     .spark_row = kDefeatNoRow},
};
static_assert(std::size(kBossDefeatRows) == kDefeatCopyCount);
// The kind indexes are those of the library's own tables.
static_assert([] {
    for (const BossDefeatRow& r : kBossDefeatRows) {
        const auto same = [&](u8 kind, FxType type) {
            return kind == kDefeatNoKind || kind == fx_type_number(r.library, type);
        };
        if (!same(r.sphere, kFxGlowRing) || !same(r.screen_fill, kFxTile) || !same(r.particle, kFxStreak) ||
            !same(r.ray, kFxWedge) || !same(r.dome, kFxTieredRing) || !same(r.ring, kFxPlaneRing) ||
            !same(r.puff, kFxPlate))
            return false;
    }
    return true;
}());

// The effect library copy each copy creates its instances from
// (effect_instance_create and its copies, in copy order). Tests point an
// entry at a recording library and restore it.
using BossDefeatCreate = EffectInstance*(u32 kind);
extern BossDefeatCreate* g_boss_defeat_library[kDefeatCopyCount];

// ---- Records -----------------------------------------------------------------

// The state of the sphere and flash blocks.
inline constexpr i16 kDefeatBlockEnded = 0;
inline constexpr i16 kDefeatBlockRunning = 1;
inline constexpr i16 kDefeatBlockCreated = -1;

// Five colours of a sphere, dome or shock sphere, two words each (one per
// packet buffer): the bands' colours in band order.
inline constexpr u32 kDefeatColourWords = 10;

struct DefeatSphere {
    i16 state;
    i16 depth_bias;                  // -150 x radius / 3584
    i32 position[4];                 // the boss's four words, copied every frame
    u32 colours[kDefeatColourWords];  // flat (0x2A), then four gouraud (0x3A)
    GlowRingShape shape;             // {0, radius, 0, 1024}
    i32 counter;                     // c: frames since the sphere started
    Ptr32<EffectInstance> instance;
    u32 flags;                       // FX_FLAG_COLORS while running
};

struct DefeatFlash {
    i16 state;
    i16 pad;
    u32 colours[2];  // grey b, mode 1 (additive)
    i32 counter;     // k
    Ptr32<EffectInstance> instance;
};

inline constexpr u32 kDefeatParticles = 192;
struct DefeatParticle {
    i16 active;
    i16 yaw, pitch;    // 4,096 per turn
    i16 pad;
    i32 position[4];
    u32 colours[2];
    i32 size;          // 2 every frame
    i32 start_distance;
    i32 progress;      // 0..4097
    Ptr32<const TextureRect> sprite;
    Ptr32<EffectInstance> instance;
};

inline constexpr u32 kDefeatRays = 4;
struct DefeatRay {
    i16 active;
    i16 speed;         // per frame, 4,096 per turn
    i32 length;
    u16 angles[3];     // angle, half-width, third value
    i16 pad;
    u32 colours[4];    // tip white (two buffers), edge grey 191 (two buffers), mode 1
    i32 progress;
    Ptr32<EffectInstance> instance;
};

struct BossDefeatSequence {
    EffectRecord header;
    i32 frame;                        // f
    Ptr32<u8> signal;                 // the spawner's byte
    Ptr32<DefeatParticle> particles;  // kDefeatParticles
    Ptr32<DefeatSphere> sphere;
    Ptr32<DefeatFlash> flash;
    Ptr32<DefeatRay> rays;            // kDefeatRays
    Ptr32<const i32> position;        // the spawner's four words
    u8 copy;                          // BossDefeatCopy
};

// Fade item kinds.
enum DefeatFadeKind : i32 { kFadeDome = 0, kFadeShockSphere = 1, kFadeShockRing = 2 };

struct BossDefeatFadeItem {
    EffectRecord header;
    i32 progress;    // p: 0..4096
    i32 kind;        // DefeatFadeKind, written by the spawner
    Ptr32<EffectInstance> instance;
    i32 position[4];  // written by the spawner
    Matrix rotation;
    u32 colours[kDefeatColourWords];
    GlowRingShape sphere_shape;   // the shock sphere
    TieredRingShape dome_shape;   // the dome
    PlaneRingShape ring_shape;    // the ring
    i16 ring_radius;              // R
    i16 yaw;                      // the ring's, written by the spawner
    Ptr32<const TextureRect> texture;
    u32 flags;                    // FX_FLAG_COLORS while colours change
    u8 copy;
};

struct BossDefeatPuff {
    EffectRecord header;
    i32 progress;
    i16 drift[3];     // {x, y, z} x 4096, written by the spawner
    i16 size;         // half side
    Ptr32<EffectInstance> instance;
    i32 position[4];  // written by the spawner
    Matrix rotation;  // the identity
    u32 colours[2];
    Ptr32<const TextureRect> texture;
    u32 flags;        // 0
    u8 copy;
};

// A draw-mode packet (page 0x20: additive) and a one-pixel dot (code 0x6A),
// one pair per packet buffer.
using DefeatSparkPackets = FxModePair<PacketTile1>;
static_assert(sizeof(DefeatSparkPackets) == 20);

struct BossDefeatSpark {
    EffectRecord header;
    i32 frame;               // n
    Ptr32<DefeatSparkPackets> packets;  // two, one per buffer
    i32 position[4];         // written by the spawner
    i32 velocity[3];         // written by the spawner
    i32 fade;                // L, written by the spawner
};

// ---- Entry states --------------------------------------------------------------

// The bodies, taking the record's copy; the entries below store it first.
i32 boss_defeat_sequence_setup(BossDefeatSequence* s);
i32 boss_defeat_fade_item_setup(BossDefeatFadeItem* item);
i32 boss_defeat_puff_setup(BossDefeatPuff* puff);

template <BossDefeatCopy C>
i32 boss_defeat_sequence_n(void* record) {
    auto* s = static_cast<BossDefeatSequence*>(record);
    s->copy = C;
    return boss_defeat_sequence_setup(s);
}
template <BossDefeatCopy C>
i32 boss_defeat_fade_item_n(void* record) {
    auto* item = static_cast<BossDefeatFadeItem*>(record);
    item->copy = C;
    return boss_defeat_fade_item_setup(item);
}
template <BossDefeatCopy C>
i32 boss_defeat_puff_n(void* record) {
    auto* puff = static_cast<BossDefeatPuff*>(record);
    puff->copy = C;
    return boss_defeat_puff_setup(puff);
}
inline constexpr auto& boss_defeat_sequence = boss_defeat_sequence_n<kDefeatStage12>;
inline constexpr auto& boss_defeat_sequence_copy2 = boss_defeat_sequence_n<kDefeatStage13>;
inline constexpr auto& boss_defeat_sequence_copy3 = boss_defeat_sequence_n<kDefeatStage14>;
inline constexpr auto& boss_defeat_sequence_copy4 = boss_defeat_sequence_n<kDefeatStage15>;
inline constexpr auto& boss_defeat_sequence_copy5 = boss_defeat_sequence_n<kDefeatStage16>;
inline constexpr auto& boss_defeat_sequence_copy6 = boss_defeat_sequence_n<kDefeatStage19>;
inline constexpr auto& boss_defeat_sequence_copy7 = boss_defeat_sequence_n<kDefeatStage9>;
inline constexpr auto& boss_defeat_fade_item = boss_defeat_fade_item_n<kDefeatStage12>;
inline constexpr auto& boss_defeat_fade_item_copy2 = boss_defeat_fade_item_n<kDefeatStage13>;
inline constexpr auto& boss_defeat_fade_item_copy3 = boss_defeat_fade_item_n<kDefeatStage14>;
inline constexpr auto& boss_defeat_fade_item_copy4 = boss_defeat_fade_item_n<kDefeatStage15>;
inline constexpr auto& boss_defeat_fade_item_copy5 = boss_defeat_fade_item_n<kDefeatStage16>;
inline constexpr auto& boss_defeat_fade_item_copy6 = boss_defeat_fade_item_n<kDefeatStage19>;
inline constexpr auto& boss_defeat_fade_item_copy7 = boss_defeat_fade_item_n<kDefeatStage9>;
// Only stages 12, 15 and 16 list a puff row (nothing spawns it in 12 and 16).
inline constexpr auto& boss_defeat_puff = boss_defeat_puff_n<kDefeatStage12>;
inline constexpr auto& boss_defeat_puff_copy4 = boss_defeat_puff_n<kDefeatStage15>;
inline constexpr auto& boss_defeat_puff_copy5 = boss_defeat_puff_n<kDefeatStage16>;
// The spark uses no library: one entry serves the rows of stages 13 and 15.
i32 boss_defeat_spark(void* record);

// The states after set-up, shared by all copies.
i32 boss_defeat_sequence_run(void* record);
i32 boss_defeat_sequence_end(void* record);
i32 boss_defeat_fade_item_run(void* record);
i32 boss_defeat_puff_run(void* record);
i32 boss_defeat_spark_run(void* record);

// One row of a stage's effect list: its type id, entry state and size.
struct BossDefeatTypeRow {
    i16 stage_id;
    u16 effect_id;
    ObjectState* entry;
    u32 size;
};
// Every copy's rows, for the stages' effect lists.
extern const BossDefeatTypeRow g_boss_defeat_type_rows[];
extern const u32 g_boss_defeat_type_row_count;

// ---- What the bosses call ------------------------------------------------------

// Spawns the presentation as the current stage's effect `effect_id` (the
// copy's sequence row, e.g. 0x1009 on stage 12), following the spawner's
// four position words and raising *signal for one frame at the flash peak.
// Null when it cannot be spawned (the pool is full, or the row is not a
// defeat sequence); *signal is then 1 at once, and the caller counts the
// presentation as done. The spawner's position and signal byte must outlive
// the presentation (652 frames).
EffectRecord* boss_defeat_spawn(u32 effect_id, const i32* position, u8* signal);

// The sphere's segment: bounds = {start, s0, s1, .., sn}; 0 while t is before
// the start, otherwise how many of s1..sn are at most t - start.
i32 boss_defeat_segment_index(const i32* bounds, i32 n, i32 t);

// The stage-15 boss's smoke: a puff (stage 15's puff row) at every record of
// the centroid list whose mark byte is 1, at the record's stored position
// with depth_offset - 65,536 added to its third word, drifting {2048, 2048,
// 0}; stops after `limit` puffs. 1 when at least one was spawned.
struct CentroidList;
i32 boss_defeat_puffs_spawn(CentroidList* list, i32 depth_offset, i32 limit);
