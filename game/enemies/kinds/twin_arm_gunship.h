// The twin-arm gunship: a body with two jointed arms (shoulder and forearm,
// each arm a lockable target of its own) and two three-bladed rotors with
// glows. It hangs at an anchor until it is let go (held by the chain
// carrier, or fixed in the world) or enters from a side of the screen; it
// rises to the play plane facing player 1, circles while both arms fire
// bursts of aimed shots, and leaves. A destroyed arm breaks off in two
// spinning pieces and knocks the body aside; with both arms gone the body
// fires from a gun of its own. Copies in stages 2, 4 and 6 (their own model
// file and flash CLUT); no generator row.
//
// Spawn parameter: bits 0-3 the variant (0 and 1 anchored, launching toward
// 0xE000 and 0xA000; 2 and 3 enter from the side, at screen rows -136 and
// -150; variant 2 is tougher in the body, its arms tougher still, and it
// rises and slows faster); bits 16-19 nonzero: it leaves once it reaches
// the play plane, without attacking. Other variants end the record at once,
// uncounted.
//
// The cargo contract (the chain carrier): while `released` is 0 the holder
// writes `anchor` (world units) and the header angles every frame; setting
// `released` to 1 lets the gunship go. A held gunship whose holder is gone
// lets go by itself after 361 frames.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum TwinArmCopy { kTwinArmStage2, kTwinArmStage4, kTwinArmStage6, kTwinArmCopyCount };
struct TwinArmRow {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
    u16 flash_clut;
};
inline constexpr TwinArmRow kTwinArmRows[] = {
    {.stage = kStage2, .enemy_row = 26, .model_file = 122, .flash_clut = 0x417A},
    {.stage = kStage4, .enemy_row = 19, .model_file = 158, .flash_clut = 0x4236},
    {.stage = kStage6, .enemy_row = 28, .model_file = 199, .flash_clut = 0x4239},
};
static_assert(std::size(kTwinArmRows) == kTwinArmCopyCount);

inline constexpr i32 kTwinArmBodyHitPoints = 6143, kTwinArmBodyHitPointsTough = 5119;
inline constexpr i32 kTwinArmArmHitPoints = 511, kTwinArmArmHitPointsTough = 1535;
inline constexpr i16 kTwinArmHoldFrames = 361;
inline constexpr i16 kTwinArmBreakFrames = 64;

// TwinArmGunshipRecord::released.
enum TwinArmRelease : u8 { kTwinArmHeld = 0, kTwinArmLetGo = 1, kTwinArmLaunched = 2, kTwinArmAttacking = 3 };
// TwinArmGunshipRecord::arm_state: 0 intact, 1..64 breaking (frames), -1 gone.
inline constexpr i16 kTwinArmIntact = 0, kTwinArmGone = -1;

// While an arm breaks, its angle record holds the two pieces' flight.
struct TwinArmPieces {
    u16 speed[2];
    u16 fall[2];
};
static_assert(sizeof(TwinArmPieces) == sizeof(AngleApproach));

struct TwinArmGunshipRecord {
    EnemyRecord header;
    ModelInstance models[7];  // body; shoulder, forearm, rotor; shoulder, forearm, rotor
    CoordNode nodes[7];       // 0 root; 1, 3, 4, 6 under 0; 2 under 1; 5 under 4
    CollisionShape shape;     // sphere of 8,192 on the position
    LockTarget body_target;
    LockTarget arm_targets[2];  // hit points -1 (not targetable) until the attack
    i32 speed;
    i16 flash_state[3];  // body, arm 0, arm 1
    i16 timer;
    i16 volley_timer;
    i16 shots_left, burst_size;
    i16 shot_interval;
    u16 rotor_angle;   // 65,536 per turn
    u16 forearm_spin;  // 4,096 per turn
    i16 firing;
    u16 heading;
    i16 arm_state[2];
    u8 variant;   // the side flag once a side-entry gunship attacks
    u8 released;  // TwinArmRelease
    AngleApproach tilt_x, tilt_y, facing;
    AngleApproach arm_angle[2];  // TwinArmPieces while the arm breaks
    u8 copy;                     // TwinArmCopy
    u8 unused0;
    i32 anchor[3];
    i32 arm_point[2][4];
    ObjectHandle rotor_glows[6];
    ObjectHandle muzzle_glows[2];
    u8 unused[4];
};
static_assert(offsetof(TwinArmGunshipRecord, models) == 48 && offsetof(TwinArmGunshipRecord, shape) == 664 &&
              offsetof(TwinArmGunshipRecord, body_target) == 696 && offsetof(TwinArmGunshipRecord, speed) == 804 &&
              offsetof(TwinArmGunshipRecord, tilt_x) == 838 && offsetof(TwinArmGunshipRecord, anchor) == 880 &&
              sizeof(TwinArmGunshipRecord) == 960);

inline TwinArmPieces& twin_arm_pieces(TwinArmGunshipRecord& g, i32 arm) {
    return reinterpret_cast<TwinArmPieces&>(g.arm_angle[arm]);
}

i32 twin_arm_gunship_init(void* record, TwinArmCopy copy);

// States, one body for every copy.
i32 twin_arm_gunship_anchored(void* record);
i32 twin_arm_gunship_side_entry(void* record);
i32 twin_arm_gunship_launched(void* record);
i32 twin_arm_gunship_rise(void* record);
i32 twin_arm_gunship_attack(void* record);
i32 twin_arm_gunship_leave(void* record);
i32 twin_arm_gunship_death_fall(void* record);

// 0 when the body has just been destroyed, else 1.
i32 twin_arm_gunship_damage(TwinArmGunshipRecord* g);
void twin_arm_gunship_arm_damage(TwinArmGunshipRecord* g);
// 0 when the gunship has left the screen and ended as escaped.
i32 twin_arm_gunship_offscreen(TwinArmGunshipRecord* g);
i32 twin_arm_gunship_death_start(TwinArmGunshipRecord* g);
void twin_arm_gunship_arm_aim(TwinArmGunshipRecord* g);
// The arm's muzzle on the playfield (world units).
void twin_arm_gunship_arm_muzzle(TwinArmGunshipRecord* g, LongVector* out, i32 arm);
void twin_arm_gunship_arm_break(TwinArmGunshipRecord* g, i32 arm);
void twin_arm_gunship_arm_sparks(TwinArmGunshipRecord* g, i32 arm);
void twin_arm_gunship_steer(TwinArmGunshipRecord* g);
void twin_arm_gunship_draw(TwinArmGunshipRecord* g);

// Its tail (enemy_kind.h): the end-next-frame state.
inline constexpr KindTail<TwinArmGunshipRecord> kTwinArmTail{.free = object_end_free_models7};

extern const std::array<EnemyKindRows, kTwinArmCopyCount> g_twin_arm_gunship_rows;
