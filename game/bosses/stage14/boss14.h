// The boss of stage 14: a flying machine of 42 jointed parts drawn with 40
// model instances. It flies in while the player is held, then fights in
// three phases, each choosing one attack pattern at a time from tables of
// the area level; two side cannons, two wing guns and two hatches can be
// shot off on their own. It falls when its hit points run out, or
// withdraws when its two minutes are up.
//
// States return 1 to be called again at once (after storing their
// successor) and 0 when done for the frame; the task ends when the state
// word becomes 0.
#pragma once
#include <cstddef>
#include "game/bosses/boss_framework.h"
#include "game/draw2d/keyframe.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/object_pool.h"
#include "game/render/model.h"
#include "game/render/transform.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kBoss14Parts = 42;
inline constexpr i32 kBoss14Instances = 40;
inline constexpr i32 kBoss14Animations = 22;
inline constexpr i32 kBoss14AnimatedParts = 32;
inline constexpr i32 kBoss14RestPoses = 10;  // parts 32-41
inline constexpr i32 kBoss14BodyShapes = 8;
inline constexpr i32 kBoss14FightFrames = 7200;
inline constexpr i32 kBoss14ModelFile = 85;  // r14/boss4.bin
inline constexpr i32 kBoss14ModelEntry = 2;

// Boss14Work::flags.
inline constexpr u32 kB14WingGunLeftGone = 0x0001;
inline constexpr u32 kB14WingGunRightGone = 0x0002;
inline constexpr u32 kB14CannonLeftGone = 0x0004;
inline constexpr u32 kB14CannonRightGone = 0x0008;
inline constexpr u32 kB14NoCannon = 0x0010;
inline constexpr u32 kB14Dead = 0x0020;
inline constexpr u32 kB14HatchLeftGone = 0x0040;
inline constexpr u32 kB14HatchRightGone = 0x0080;
inline constexpr u32 kB14Hidden = 0x0100;
inline constexpr u32 kB14Phase1 = 0x0200;
inline constexpr u32 kB14Phase2 = 0x0400;
inline constexpr u32 kB14Phase3 = 0x0800;
inline constexpr u32 kB14PhaseHeld = 0x1000;
inline constexpr u32 kB14OrbitFired = 0x2000;
inline constexpr u32 kB14Invulnerable = 0x4000;
inline constexpr u32 kB14Withdrawn = 0x8000;

// Weapon flags.
inline constexpr u16 kB14WeaponDestroyed = 0x01;
inline constexpr u16 kB14WeaponFalling = 0x02;  // the hatch: break pending
inline constexpr u16 kB14WeaponPending = 0x04;
inline constexpr u16 kB14ChargeLive = 0x08;

enum Boss14CannonState : u16 {
    kCannonIdle = 0,
    kCannonCharging = 1,
    kCannonFastCharging = 2,
    kCannonDischarging = 3,
    kCannonFiringStarts = 4,
    kCannonFiring = 5,
    kCannonFalling = 6,
};
enum Boss14HatchState : u16 {
    kHatchClosed = 0,
    kHatchOpen = 1,
    kHatchOpening = 2,
    kHatchClosing = 3,
    kHatchBroken = 4,
    kHatchBreaking = 5,
};

// What breaks off a cannon or a wing gun: the piece that falls.
struct Boss14Falling {
    i32 source[3];  // lock position while intact; falling velocity once destroyed
    i16 spin[3];    // 4,096 per turn, per frame
    i16 counter;
    i32 flash;
    u16 state;
    u16 flags;
    CoordNode node;
};

struct Boss14Cannon {
    i32 hit_points;
    LockTarget target;
    CollisionShape shape;
    Boss14Falling piece;
    ObjectHandle charge;
    i16 glow;  // 0..255
    i16 pad;
};
struct Boss14WingGun {
    i32 hit_points;
    LockTarget target;
    Boss14Falling piece;
};
struct Boss14Hatch {
    i32 hit_points;
    LockTarget target;
    i32 source[3];
    i32 flash;
    i16 counter;
    u16 state;
    u16 flags;
    u16 pad;
};

// A jet or a glow that follows a point of a part.
struct Boss14Follower {
    ObjectHandle handle;  // slot -1: none
    i16 part;
    i16 offset[3];
};

struct Boss14Work {
    BossWork head;  // state, position x, y, z
    i32 velocity[3];
    i16 roll, pitch, heading;
    i16 pad0;
    ModelInstance instances[kBoss14Instances];
    CoordNode parts[kBoss14Parts];
    CoordNode root;
    KeyframeTracks tracks[kBoss14Parts];
    u8 draw_modes[kBoss14Instances];
    i16 sway_x, sway_y;
    i16 sway_applied_x, sway_applied_y;
    Boss14Follower jets[6];
    Boss14Follower glows[2];
    u16 counter;
    u16 animation;
    u16 group_mask;
    i16 sequence;
    i16 step;
    i16 speed;
    i32 hit_points;
    LockTarget target;
    CollisionShape shapes[kBoss14BodyShapes];
    i32 lock_position[3];
    i32 flash;
    Boss14Cannon cannons[2];
    Boss14WingGun wing_guns[2];
    Boss14Hatch hatches[2];
    u32 flags;
    ObjectHandle arm_shots[4];
    ObjectHandle beams[2];
    i32 target_x, target_y;
    u8 defeat_signal;
    u8 debug;
    u8 pad1[2];
    i32 a, b, c, d;
    i32 time_left;
};
static_assert(offsetof(Boss14Work, head) == 0 && offsetof(Boss14Work, velocity) == 16);

inline Boss14Work* boss14(BossWork* b) { return reinterpret_cast<Boss14Work*>(b); }

// ---- Data ---------------------------------------------------------------------

extern const i8 g_boss14_part_parent[kBoss14Parts];  // -1: the root
extern const u8 g_boss14_instance_part[kBoss14Instances];
extern const u8 g_boss14_shape_parts[kBoss14BodyShapes];
// The 22 keyframe animations of the body (32 track pairs each); the game
// starts from still poses of the stated lengths, tests may install others.
const void** boss14_animations();
inline constexpr u16 kBoss14AnimationFrames[kBoss14Animations] = {60, 40, 30, 30, 50, 40, 50, 50, 40, 40, 30,
                                                                  30, 30, 30, 130, 190, 130, 190, 60, 60, 60, 60};
// Rest poses of parts 32-41: rotation x, y, z (4,096 per turn), then
// translation x, y, z (geometry units).
extern const i16 g_boss14_rest_poses[kBoss14RestPoses][6];
// The collision point list of the body shapes and the cannons.
const CollisionPolygonList* boss14_shape_points();

// ---- Task, states, chooser -------------------------------------------------------

void boss_task_stage14(void* params, u32 arg);
// The same fight as a framework task row (record size; build and init, 1
// when the models cannot be built; the chooser; one frame, 1 once the
// state word is 0): the boss harness drives the boss through it.
extern const BossTaskRow g_boss14_task_row;
// The task's state loop: each frame the state, again at once while it
// returns 1, then task_wait(1); returns once the state word is 0.
void boss14_run_states(Boss14Work* b);
// One frame of that loop without the wait (the framework row and tests
// drive it): 0 once the state word is 0.
i32 boss14_run_frame(Boss14Work* b);
i32 boss14_init(BossWork* boss);
i32 boss14_choose_attack(BossWork* boss);
i32 boss14_death(BossWork* boss);
i32 boss14_entry(BossWork* boss);
i32 boss14_attack_sweep(BossWork* boss);
i32 boss14_attack_scatter(BossWork* boss);
i32 boss14_attack_orbit(BossWork* boss);
i32 boss14_attack_arms(BossWork* boss);
i32 boss14_attack_dive(BossWork* boss);
i32 boss14_attack_beams(BossWork* boss);
i32 boss14_attack_strafe(BossWork* boss);


// 1 when the phase may change now (by area level, hit points and pods).
i32 boss14_phase_change_due(const Boss14Work* b);
void boss14_break_all_pods(Boss14Work* b);
// 1 (and the death state installed) when the time is up.
i32 boss14_time_up(Boss14Work* b);
void boss14_tick(Boss14Work* b);
// The work after a pattern's own step; `tick` 0 for the entry, `animate` 0
// for the death.
void boss14_tail(Boss14Work* b, bool tick, bool animate = true);

// ---- Body, weapons, motion ------------------------------------------------------

void boss14_body_damage(Boss14Work* b);
void boss14_cannon_step(Boss14Work* b, i32 side);
void boss14_wing_gun_step(Boss14Work* b, i32 side);
void boss14_hatch_step(Boss14Work* b, i32 side);
void boss14_hatch_open(Boss14Work* b, i32 side);
void boss14_hatch_close(Boss14Work* b, i32 side);
// The lid's rotation y for a counter of 0..60.
i16 boss14_lid_angle(i32 counter);
void boss14_animate(Boss14Work* b);
void boss14_draw(Boss14Work* b);
void boss14_jets_update(Boss14Work* b);
// The world point (world units) of an offset (geometry units) on a part.
void boss14_part_point(const Boss14Work* b, i32 part, i32 x, i32 y, i32 z, LongVector* out);
// Writes a grey level into every vertex colour of both packets of every
// primitive of an instance, so that a cannon's glow shines with its charge.
void boss14_instance_set_brightness(ModelInstance* instance, u8 level);
// The glow instance of a cannon (0 left, 1 right).
inline constexpr i32 boss14_cannon_glow(i32 side) { return side ? 32 : 33; }

void boss14_move_forward(Boss14Work* b);
void boss14_spring_to(Boss14Work* b, i32 x, i32 y);
void boss14_spring_soft(Boss14Work* b, i32 x, i32 y);
void boss14_damp(Boss14Work* b);
i32 boss14_ease(i32 current, i32 target, i32 velocity);
void boss14_sway(Boss14Work* b);
void boss14_turret_aim(Boss14Work* b, i16 s, i16 r);
void boss14_turn_to_player(Boss14Work* b, i16 s, i16 r);
// The heading turns toward t (s, r) and the neck's rotation z (x 16) toward
// t minus the new heading (2s, 2r), clamped to +-1,024.
void boss14_turn_heading_and_neck(Boss14Work* b, i32 t, i16 s, i16 r);
// The cannon the orbit uses: 0 left, 1 right, -1 none.
i32 boss14_pick_cannon(const Boss14Work* b);
void boss14_turret_swing(Boss14Work* b, i16 s, i16 r);
i16 boss14_turn(i16 angle, i32 target, i16 s, i16 r);
// The angle to player 1 (heading_to_player of the position).
i16 boss14_angle_to_player(const Boss14Work* b);
// Rotation of a part's track (4,096 per turn): x, y or z.
inline i16& boss14_rotation(Boss14Work* b, i32 part, i32 axis) { return b->tracks[part].rotation.values[axis]; }

// The playfield reference x of the camera.
i32 boss14_ref_x();
