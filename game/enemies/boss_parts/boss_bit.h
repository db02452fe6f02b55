// The escort bit of the stage-12 and stage-16 boss: the command block the
// boss owns for each bit, and the links the boss sets when it spawns one.
#pragma once
#include <array>
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/shots/boss_stage_copies.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/render/model.h"
#include "host/ptr32.h"
#include "host/types.h"

// Bit commands (TRIG) and reports (MODE).
enum BitCommand : u8 {
    kBitCommandNone = 0,
    kBitCommandAttack = 2,
    kBitCommandReturn = 3,
    kBitCommandSelfDestruct = 4,
};

struct BitControl {
    u8 trig;            // command from the boss, cleared by the bit when taken
    u8 mode;            // the command taken; 0 again once the bit has ended
    u8 formation_pair;  // 0..2
    u8 side;            // 0 or 1
    u8 mirror;          // nonzero swaps the pair's two points
    u8 spare[3];
    Ptr32<EnemyRecord> record;  // the bit's enemy record, written at spawn; null once it has ended
};
static_assert(sizeof(BitControl) == 12 && offsetof(BitControl, record) == 8);

// Links a freshly spawned bit (stage enemy 0x1000) to its command block, its
// anchor (the boss part's world matrix and an offset in that part's frame)
// and its palette offset, and clears its cancel byte. The palette offset
// (0 for bit A, 15 for bit B) is the bit's delay: the frames it waits
// before it flies out, and again before it flies home.
void boss_bit_link(EnemyRecord* bit, BitControl* control, const Matrix* anchor, const ShortVector* anchor_offset,
                   i32 palette_offset);
// Sets a bit's cancel byte: a bit not yet started ends on its first run
// (the boss uses it when the second bit of a pair cannot be spawned).
void boss_bit_cancel(EnemyRecord* bit);
// Sets a bit's palette offset (its delay) again, with the return command.
void boss_bit_set_palette(EnemyRecord* bit, i32 palette_offset);

// ---- The bit ----------------------------------------------------------------------------------
//
// A three-part model in the indexed layout: parts 0 and 1 move apart along
// z as the bit opens while the vertices morph; part 2 keeps its place.
// From the boss's anchor it flies out to a formation point, opens, spins,
// fires on command and flies home, or falls burning to the ground. It
// holds raw pointers into the boss's record (command block, anchor); the
// boss's record lives until the stage's pools are released with it, and
// debug builds check on every run that the block still names this bit.

inline constexpr i32 kBitHitPoints = 7679;
inline constexpr i32 kBitModelFile = kBossStageModelFile;
inline constexpr u32 kBitModelWord = 11585;     // the three-part model
inline constexpr u32 kBitMorphWord = 12607;     // its morph table, a row per part (indexed_model.h)
inline constexpr i32 kBitMorphRate = 68;
inline constexpr i32 kBitGroundZ = -1441792;    // world z

struct BitPart {
    ModelInstance model;
    ShortVector offset;                 // only z moves
    Ptr32<ShortVector> vertices[2];     // morph buffers per packet buffer
    Ptr32<ShortVector> normals[2];
};
static_assert(sizeof(BitPart) == 40);

// An eased i32: value, velocity, target.
struct BitEase {
    i32 value, velocity, target;
};

struct BitRecord {
    EnemyRecord header;
    BitPart parts[3];
    CollisionShape shape;
    LockTarget target;
    u8 cancel;
    u8 aim_phase;        // 0 idle, 1 lining up the muzzle, 2 firing
    u8 muzzle;
    u8 fire_countdown;
    u8 fire_interval;
    u8 frozen;           // falling: the header position is not recomputed
    u8 collidable;
    u8 copy;             // BossStageCopy
    i16 timer;
    i16 morph_direction; // -1 closing, 0 holding, 1 opening
    i16 morph_weight;    // 0 closed .. 4096 open
    i16 morph_rate;
    i16 morph_last, morph_before_last;
    u8 hit_now, hit_before;
    u8 flash_state[2];
    u16 aim_angle;       // 4,096 per turn
    u16 sweep_sign;
    i16 delay;
    i16 burst_length;
    // The path, world units x 256 (angles 4,096 per turn x 256); after the
    // fall starts, `current` holds world coordinates in world units.
    i32 current[3];
    i32 attack_velocity[2];
    i32 formation[3];
    BitEase pitch;
    i32 roll;
    BitEase spin;
    i16 spin_divisor, spin_smoothing;
    i32 path1[3], path1_velocity[3];
    i32 path2[3], path2_velocity[3];
    BitEase blend;
    i32 path1_target[3];
    i32 hit_points;
    Ptr32<const Matrix> anchor;
    Ptr32<const ShortVector> anchor_offset;
    Matrix matrix;
    i32 aim_point[4];
    ObjectHandle trails[4];
    Ptr32<BitControl> control;
    u8 reserve[144];
};
static_assert(sizeof(BitRecord) == 628);

i32 enemy_bit_init_body(void* record, BossStageCopy copy);

// States, one body for both copies (the record keeps its copy).
i32 enemy_bit_state_launch(void* record);
i32 enemy_bit_state_deploy(void* record);
i32 enemy_bit_state_hold_enter(void* record);
i32 enemy_bit_state_hold(void* record);
i32 enemy_bit_attack_start(void* record);
i32 enemy_bit_state_attack(void* record);
i32 enemy_bit_return_start(void* record);
i32 enemy_bit_state_return(void* record);
i32 enemy_bit_start_fall(void* record);
i32 enemy_bit_state_fall(void* record);
i32 enemy_bit_end_next_frame(void* record);
i32 enemy_bit_end(void* record);

// Per-copy tables (the same values in both copies).
struct BitTables {
    i32 formation[6][4];
    i16 muzzles[2][4];   // x, y, z, angle (4,096 per turn)
    i16 trail_closed[4][8];
    i16 trail_open[4][8];
};
extern const BitTables g_bit_tables[kBossStageCopyCount];

// The bit's rows in the enemy lists of the boss stages (no generator).
extern const std::array<EnemyKindRows, kBossStageCopyCount> g_enemy_bit_rows;
