// The twin-claw enemy of stage 3: a large body that flies in from one side
// of the screen, hovers while a turret and two claws attack, and flies out
// on the other side. The turret is the part whose destruction kills it; two
// arms each end in a claw of two jaws that opens, fires fans of homing
// missiles (homing_missile.h) and closes on the body's requests; a
// three-segment tail sways against the body's sideways speed. A claw is
// lockable and hit by shots; an arm becomes lockable only once its claw is
// broken, and destroying an arm also kills the enemy. Eleven models of one
// bank: 0 turret, 1 body, 2 and 3 the arms, 4 and 5 the first jaws, 6 and 7
// the second jaws, 8 to 10 the tail segments.
//
// Spawn parameter: bit 0 the side (0 enters on the left and travels toward
// +x, 1 the other way); bit 12 lets the claws fire below rank 96; bit 13
// keeps them from firing; bit 23 narrows the scatter of its explosions and
// debris; bits 28-31 double the turret's score and name the dropped item.
// It has no generator row.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/draw2d/keyframe.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/player/player.h"
#include "game/render/ot_links.h"

enum TwinClawCopy { kTwinClawStage3, kTwinClawCopyCount };
struct TwinClawRow {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
};
inline constexpr TwinClawRow kTwinClawRows[] = {
    {.stage = kStage3, .enemy_row = 16, .model_file = 140},
};
static_assert(std::size(kTwinClawRows) == kTwinClawCopyCount);

inline constexpr i32 kTwinClawModels = 11;
inline constexpr i32 kTwinClawTurretHitPoints = 8703;
inline constexpr i32 kTwinClawArmHitPoints = 1535;
inline constexpr i32 kTwinClawClawHitPoints = 3583;
inline constexpr i16 kTwinClawTurretLimit = 14563;  // the turret's reach either side of the body

// Spawn parameter bits.
inline constexpr u32 kTwinClawRightSide = 1u << 0;
inline constexpr u32 kTwinClawEarlyMissiles = 1u << 12;
inline constexpr u32 kTwinClawNoMissiles = 1u << 13;
inline constexpr u32 kTwinClawNarrowScatter = 1u << 23;

// The flag bits every part shares.
inline constexpr u32 kPartEntered = 1u << 0;
inline constexpr u32 kPartNoLockDamage = 1u << 1;
inline constexpr u32 kPartHidden = 1u << 2;
inline constexpr u32 kPartNoShapeDamage = 1u << 3;
inline constexpr u32 kPartSealed = kPartNoLockDamage | kPartNoShapeDamage;
inline constexpr u32 kPartRightSide = 1u << 5;
inline constexpr u32 kPartWorldHeld = 1u << 6;
inline constexpr u32 kPartByLock = 1u << 26;
// Body flags.
inline constexpr u32 kBodyRightArmFirst = 1u << 5;
inline constexpr u32 kBodyTurretHit = 1u << 27;
// Turret flags.
inline constexpr u32 kTurretBurst = 0x100;
inline constexpr u32 kTurretSalvo = 0x200;
inline constexpr u32 kTurretTracking = 0x400;
inline constexpr u32 kTurretExplode = 0x1000;
// Arm flags.
inline constexpr u32 kArmLeftBody = 0x20000;
inline constexpr u32 kArmFinal = 0x80000;
inline constexpr u32 kArmDropAway = 0x100000;
// Claw flags.
inline constexpr u32 kClawOpen = 0x2000;
inline constexpr u32 kClawClose = 0x4000;
inline constexpr u32 kClawFire = 0x8000;
inline constexpr u32 kClawBrokenByPlayer = 0x10000;
// Tail flags.
inline constexpr u32 kTailFrozen = 1u << 21;
inline constexpr u32 kTailHiddenFirst = 1u << 22;  // + segment
inline constexpr u32 kTailBreak = 1u << 25;

struct TwinClawRecord;
struct TwinClawArm;
struct TwinClawClaw;
struct TwinClawTail;
using TwinClawClawState = i32(TwinClawClaw* claw, TwinClawRecord* t);
using TwinClawArmState = i32(TwinClawArm* arm, TwinClawRecord* t);
using TwinClawTailState = i32(TwinClawTail* tail, TwinClawRecord* t);
using TwinClawTurretState = i32(TwinClawRecord* t);

struct TwinClawClaw {
    Fn32<TwinClawClawState> state;
    ModelInstance jaws[2];
    CoordNode jaw_nodes[2];     // children of the arm node
    u16 jaw_angle[2];
    i16 jaw_speed[2];
    u32 flags;
    i32 position[3];            // sphere and target
    LockTarget target;
    CollisionShape sphere;
    i16 flash_state;
    i16 counter;
    u8 phase;
    u8 broken;
    u8 visible;                 // bit 0 jaw 0, bit 1 jaw 1
    u8 pad;
    i16 missiles_left;
    u16 missile_angle;
    i16 missile_delay;
    u16 missile_step;
    i16 missile_index;
    u16 pad2;
};
static_assert(sizeof(TwinClawClaw) == 292);

struct TwinClawArm {
    Fn32<TwinClawArmState> state;
    i32 position[3];            // once it has left the body
    i32 velocity[3];
    u16 angles[3];
    u16 pad;
    i32 world_held[3];
    ModelInstance model;
    CoordNode node;             // a child of the body node until it leaves
    LockTarget target;
    i32 target_position[3];
    u32 flags;
    TwinClawClaw claw;
    i16 flash_state;
    u16 spare_target;
    i16 angle_speed[3];
    i16 counter;
    i16 trail_offset;
    i16 spare;
    u8 phase;
    u8 next_phase;
    u8 wait;
    u8 smoke;                   // 0 none, 1 smoking, 2 done
    i16 smoke_counter;
    u16 pad2;
};
static_assert(sizeof(TwinClawArm) == 504);

struct TwinClawTail {
    Fn32<TwinClawTailState> state;
    ModelInstance segments[3];
    CoordNode nodes[3];         // a chain from the body node
    KeyframeTracks tracks[3];
    u32 flags;
    i16 flash_state;
    u16 angle[3];
    u16 target[3];
    i16 speed[3];
    u16 break_timer;
};
static_assert(sizeof(TwinClawTail) == 428);

struct TwinClawRecord {
    EnemyRecord header;         // angles: x the bank, z the model's heading
    ModelInstance body_model[2];  // the second is never built
    CoordNode body_node;        // the root of the whole enemy
    LockTarget body_target;     // never updated: the owner of the body's explosions
    i32 body_target_position[3];
    i32 world_held[3];
    u32 body_flags;
    // The turret.
    Fn32<TwinClawTurretState> turret_state;
    i32 turret_position[3];
    ModelInstance turret_model;
    CoordNode turret_node;
    LockTarget turret_target;
    CollisionShape turret_sphere;
    Ptr32<PlayerRecord> aim;
    u32 turret_flags;
    u16 turret_angle;           // relative to the body, within +-14,563
    i16 turret_speed;
    i16 turret_flash;
    i16 aim_wait;
    i16 explode_timer;
    i16 shots_left;
    i16 shot_delay;
    i16 salvo_wait;
    i16 salvo_volley;
    u16 pad0;
    TwinClawArm arms[2];        // left, right
    TwinClawTail tail;
    // Motion.
    i16 screen[3][2];           // the +840 end, the -840 end, the centre
    StepScriptCursor cursor;
    i16 body_flash;
    i16 step_timer;
    u16 heading;
    i16 smoothing;
    u16 frame_counter;
    u8 death_phase;
    u8 model_index;
    u8 next_death_phase;
    u8 death_wait;
    u8 side;
    u8 kill_reported;
    i16 bank_speed;
    i16 angle_y_speed;
    i16 angle_z_speed;
    u16 bank_target;
    u8 bank_mode;
    u8 hover;
    i16 death_counter;
    u16 travel_speed;
    i32 height_accumulator;     // 8 fraction bits
    i32 height_velocity;
    i32 height_acceleration;
    i16 height_frames;
    u16 smoke;
    u8 recoil_phase;
    u8 pad1[91];
};
static_assert(sizeof(TwinClawRecord) == 2016);

i32 twinclaw_init(void* record, TwinClawCopy copy);
i32 twinclaw_run(void* record);
i32 twinclaw_core_death(void* record);
i32 twinclaw_arm_loss_death(void* record);
i32 twinclaw_end(void* record);

// Its tail (enemy_kind.h): the end-next-frame state.
inline constexpr KindTail<TwinClawRecord> kTwinClawTail{.free = twinclaw_end};

i32 twinclaw_step_enter(StepScriptCursor* cursor, void* record);
i32 twinclaw_step_hover(StepScriptCursor* cursor, void* record);
i32 twinclaw_step_leave(StepScriptCursor* cursor, void* record);

// Sub-states.
i32 twinclaw_turret_init(TwinClawRecord* t);
i32 twinclaw_turret_wait(TwinClawRecord* t);
i32 twinclaw_turret_idle(TwinClawRecord* t);
i32 twinclaw_turret_burst(TwinClawRecord* t);
i32 twinclaw_turret_salvo(TwinClawRecord* t);
i32 twinclaw_turret_return(TwinClawRecord* t);
i32 twinclaw_turret_destroyed(TwinClawRecord* t);
i32 twinclaw_turret_silence(TwinClawRecord* t);
i32 twinclaw_turret_explode(TwinClawRecord* t);
i32 twinclaw_tail_init(TwinClawTail* tail, TwinClawRecord* t);
i32 twinclaw_tail_sway(TwinClawTail* tail, TwinClawRecord* t);
i32 twinclaw_tail_break(TwinClawTail* tail, TwinClawRecord* t);
i32 twinclaw_tail_breaking(TwinClawTail* tail, TwinClawRecord* t);
i32 twinclaw_arm_init(TwinClawArm* arm, TwinClawRecord* t);
i32 twinclaw_arm_idle(TwinClawArm* arm, TwinClawRecord* t);
i32 twinclaw_arm_destroyed(TwinClawArm* arm, TwinClawRecord* t);
i32 twinclaw_arm_wreck(TwinClawArm* arm, TwinClawRecord* t);
i32 twinclaw_arm_release(TwinClawArm* arm, TwinClawRecord* t);
i32 twinclaw_arm_fall(TwinClawArm* arm, TwinClawRecord* t);
i32 twinclaw_arm_drop_start(TwinClawArm* arm, TwinClawRecord* t);
i32 twinclaw_arm_drop(TwinClawArm* arm, TwinClawRecord* t);
i32 twinclaw_claw_init(TwinClawClaw* claw, TwinClawRecord* t);
i32 twinclaw_claw_idle(TwinClawClaw* claw, TwinClawRecord* t);
i32 twinclaw_claw_open(TwinClawClaw* claw, TwinClawRecord* t);
i32 twinclaw_claw_close(TwinClawClaw* claw, TwinClawRecord* t);
i32 twinclaw_claw_fire(TwinClawClaw* claw, TwinClawRecord* t);
i32 twinclaw_claw_destroyed(TwinClawClaw* claw, TwinClawRecord* t);
i32 twinclaw_claw_break_silent(TwinClawClaw* claw, TwinClawRecord* t);
i32 twinclaw_claw_explode(TwinClawClaw* claw, TwinClawRecord* t);

// Seals every part (no lock or shape damage) and releases all six locks.
void twinclaw_seal(TwinClawRecord* t);
// Left the screen: sealed, counted escaped, ending.
void twinclaw_escape(TwinClawRecord& t);
i32 twinclaw_end_next_frame(void* record);
// A released arm's fall: the length of its smoke trail, and the trail's
// puffs of one frame.
void twinclaw_arm_fall_timer(TwinClawArm& a);
void twinclaw_arm_smoke(TwinClawArm& a, TwinClawRecord& t);

// A point of a part in world units: rotation x (32x, 32y, 32z) (64-bit
// products >> 12) + translation x 32.
void part_point_to_world(i32 x, i32 y, i32 z, const Matrix* node, LongVector* out);
// An explosion of kind 0 or 1 (flags & 15; others spawn nothing) at a
// point of a part. Flags: bit 31 flying (a random outward velocity, bit 23
// narrows its cone), bit 28 the special-attack variant through the lock
// target, bit 29 also a flash, bit 27 no sound. The effect, or null.
EffectRecord* part_explosion_spawn(i32 x, i32 y, i32 z, const Matrix* node, const LongVector* velocity, u32 size,
                                   u32 flags, const LockTarget* target);

extern const std::array<EnemyKindRows, kTwinClawCopyCount> g_twin_claw_rows;
