// The shot pool: enemy shots and other short-lived actors that move by angle
// and speed, created by type id and run once a frame by the stage update
// (after the enemies, before the effects). The pool follows the rules of
// game/play/pools/object_pool.h; a shot's second word is its cancel state, which
// a cancelling run installs as its state.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/pools/object_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct ShotRecord {
    Fn32<ObjectState> state;
    Fn32<ObjectState> cancel_state;  // installed by the next cancelling run; 0 = none
    u16 slot;
    u16 serial;
    u32 parameter;     // bit 31 also takes bit 31 of the type id
    i32 position[3];   // world units
    i32 velocity[3];
    u16 zero;          // 0 at spawn
    u16 pair_second;   // second word of the caller's angle pair
    u16 angle;         // 65,536 per turn
    u16 type_id;
    i16 speed;         // world units a frame
    u16 extra;         // the depth bias of the shot's drawing, by convention
};
static_assert(sizeof(ShotRecord) == 52 && offsetof(ShotRecord, slot) == 8 && offsetof(ShotRecord, position) == 16 &&
              offsetof(ShotRecord, angle) == 44 && offsetof(ShotRecord, extra) == 50);

// The header of the records spawn_shot_ex creates.
struct ShotRecordEx {
    ShotRecord shot;
    u32 anchor;          // anchor record; 0 = none
    i32 base[3];         // base position
    u32 type_word;       // left to the shot type
    u16 extra2;
    u16 aim_kind;        // 0..4
};
static_assert(sizeof(ShotRecordEx) == 76 && offsetof(ShotRecordEx, anchor) == 52 && offsetof(ShotRecordEx, extra2) == 72);

// The caller's angle word and a second word copied into the record.
struct AnglePair {
    u16 angle;
    u16 second;
};

// The global shot types (Fn32 rows, installed by the game's top floor).
enum ShotTypeId : u32 {
    kShotSpinningBullet = 0,
    kShotDepthBullet = 1,
    kShotStretchingBeam = 2,
    kShotHomingTrail = 3,
    kShotDestructibleBullet = 4,
    kShotMissile = 5,
    kShotHomingMissile = 6,
    kShotAcceleratingTrail = 7,
    kShotMine = 8,
    kShotBurst = 9,
    kShotSpreadShell = 10,
    kShotTypeCount = 11,
};
extern ObjectTypeEntry g_shot_types[kShotTypeCount];
// Per stage id: the stage's shot rows and the pool's memory.
extern StageTableDescriptor g_shot_stage_tables[kStageIdCount];

struct ShotPoolState {
    Ptr32<u8> heap;                     // the root of the current area
    Ptr32<const ObjectTypeEntry> rows;  // the current stage's list
    u32 row_count;
    u16 serial;                         // runs on across stages
    u16 cancel;                         // set: the next run cancels
};
extern ShotPoolState g_shot_pool;

// Pool set-up for g_stage_id (the area is not cleared; cancel flag off).
void shot_pool_clear();
// Between stages: keeps the stage's rows, points the pool at an area with
// no room, so every spawn fails until the stage set-up runs.
void shot_pool_init_empty();
// One frame of every shot. In a cancelling run each shot's cancel state (if
// any) becomes its state after its turn; with a special attack running the
// count goes to g_special_tally.
void shot_pool_run();
// The next run cancels every shot (once, however often it is called);
// large enemies and bosses call it as they die.
void shot_pool_cancel_all();

ShotRecord* shot_pool_alloc(u32 size);
ShotRecord* shot_from_slot(i32 slot);
ShotRecord* shot_from_handle(const ObjectHandle* handle);
void shot_handle_store(ObjectHandle* out, const ShotRecord* shot);

// Speeds of the classes 0..7 by row g_rank >> 4 (a class above 7 is a
// speed of its own): spawn_shot's and spawn_shot_ex's.
struct ShotSpeedTable {
    i16 rows[17][8];
};
extern const ShotSpeedTable g_shot_speeds;
extern const ShotSpeedTable g_shot_ex_speeds;

// Aim bytes: 0..4 aimed by the low bits (0 = not aimed) with the visibility
// and target checks and the near cancel; 5..9 the same less 5 without the
// near cancel; 10 and more the same less 10 without any check.
ShotRecord* spawn_shot(i32 id, const LongVector* position, u8 aim, const AnglePair* pair, i16 speed_class, u16 extra,
                       u32 parameter);
// The same with an anchor record (0 = none) that the aim and the shot type
// measure from; a null pair stands for {0, 0} here too.
ShotRecordEx* spawn_shot_ex(i32 id, void* anchor, const LongVector* position, u8 aim, const AnglePair* pair,
                            i16 speed_class, u16 extra2, u16 extra, u32 parameter);
// The shot bursts (global effect 22, silent) and ends. A common cancel state.
i32 shot_explode(void* shot);
