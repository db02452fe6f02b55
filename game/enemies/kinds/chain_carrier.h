// The chain carrier of stage 2: a head followed by two segments, each part a
// lockable body of its own with its own model, hit points and lock target,
// all three flying fixed keyframe tracks in the world. The first segment
// can carry a twin-arm gunship (the cargo) and lets it go at a scripted
// moment. Destroying the head destroys the chain one part after another;
// destroying a segment destroys it and the part behind it.
//
// One enemy-pool record holds the three parts one after another; a segment
// is no pool record of its own: the part in front runs its state (again
// while it returns nonzero) and reads its finished flag.
//
// Spawn parameter: bits 0-1 the variant (0 or 1; others end the record at
// once, uncounted), bit 4 carries a cargo, bits 28-31 the item the head
// drops. No generator row.
#pragma once
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/motion.h"
#include "game/play/pools/object_pool.h"

inline constexpr StageId kChainStage = kStage2;
inline constexpr u16 kChainRow = 24;
inline constexpr u32 kChainWeight = 0x50000;
inline constexpr i32 kChainModelFile = 120;

// One step of a part's death burst script (ended by a negative frame).
struct DeathBurstEntry {
    i16 frame;  // counted from the death start
    u8 effect;
    u8 flags;   // kBurst*
    u16 scale;
    i16 bias;
};
static_assert(sizeof(DeathBurstEntry) == 8);
inline constexpr u8 kBurstKindMask = 0x03;  // 0 an effect of the type, 1 a sprite effect, 2 and 3 nothing
inline constexpr u8 kBurstHide = 0x04;
inline constexpr u8 kBurstFixedOffset = 0x08;
inline constexpr u8 kBurstDestruction = 0x10;
inline constexpr u8 kBurstSound = 0x20;
inline constexpr u8 kBurstBigSound = 0x40;

// One step of a part's death swing (a list ended by a negative duration).
struct DeathSwingStep {
    i16 speed;
    i16 heading_offset;  // 65,536 per turn
    i16 unused[2];
    i16 duration;        // frames
};
static_assert(sizeof(DeathSwingStep) == 10);

// ChainPart::flags.
inline constexpr u32 kChainStarted = 0x1;
inline constexpr u32 kChainSpent = 0x2;          // hit points exhausted this frame (segments)
inline constexpr u32 kChainChained = 0x4;        // the part in front asks it to die; bits 11-18 the delay
inline constexpr u32 kChainDying = 0x8;          // no damage, no lock target
inline constexpr u32 kChainSlowing = 0x10;
inline constexpr u32 kChainLeft = 0x20;          // the path ended: counted as escaped
inline constexpr u32 kChainFinished = 0x40;
inline constexpr u32 kChainOffscreenTest = 0x400;
inline constexpr u32 kChainHidden = 0x80000;
inline constexpr u32 kChainMirrored = 0x200000;
inline constexpr u32 kChainCarrying = 0x400000;
inline constexpr u32 kChainQuietDeath = 0x800000;  // chained: no destruction effect
inline constexpr u32 chain_request(u32 delay) { return kChainChained | delay << 11; }

// Motion flag bits the parts' scripts set.
inline constexpr u32 kChainMotionOffscreen = 1u << 2, kChainMotionEnd = 1u << 3, kChainMotionDrop = 1u << 4;

enum ChainPartIndex : u8 { kChainHead = 1, kChainSegment1 = 2, kChainSegment2 = 3 };

struct ChainPart {
    EnemyRecord header;  // the head's is the record's; a segment uses state, parameter, position, velocity, angles
    u32 flags;
    Ptr32<const DeathBurstEntry> burst_cursor;
    u16 burst_counter;
    u16 swing_speed;
    i16 swing_heading;
    i16 part_timer;
    Ptr32<const DeathSwingStep> swing_cursor;
    u8 part_index;  // ChainPartIndex
    u8 death_state;
    u8 slowdown_counter;
    u8 slowdown_stage;
    MotionScriptCursor motion;
    Ptr32<ChainPart> previous;
    LockTarget target;
    i32 lock_point[3];
    ModelInstance model;
    CoordNode node;
    i16 flash_state;
    u8 chain_delay;
    u8 carrying;
    // What the death swing and fall have moved the part off its path.
    i32 drift[3];
};

struct ChainCarrierRecord {
    ChainPart head;
    ChainPart segment1;
    ObjectHandle cargo;
    ChainPart segment2;
};
static_assert(sizeof(ChainCarrierRecord) <= 796);
inline constexpr u32 kChainRecordSize = 796;

i32 chain_carrier_entry(void* record);
// 1 (run the head now) on success; 0 after ending the record.
i32 chain_carrier_init(void* record);

// The parts' states (a part's address).
i32 chain_head_state(void* part);
i32 chain_segment1_state(void* part);
i32 chain_segment2_state(void* part);
i32 chain_head_end(void* part);
i32 chain_head_free(void* part);
i32 chain_segment_end(void* part);
i32 chain_segment_free(void* part);

void chain_cargo_release(ChainPart* segment1);
void chain_part_death_start(ChainPart* p);
// 1 while the swing lasts.
i32 chain_part_swing_step(ChainPart* p);
void chain_part_burst_step(ChainPart* p);
// 1 while the burst lasts.
i32 chain_part_burst_run(ChainPart* p);
void chain_part_slowdown(ChainPart* p);
bool chain_part_offscreen(const ChainPart* p);
bool chain_part_in_near_window(const ChainPart* p);

// The six tracks: by variant, head, first and second segment.
const SplineTrack* chain_track(u32 variant, u32 part);

extern const std::array<EnemyKindRows, 1> g_chain_carrier_rows;
