// The boss of stage 15: a flying machine of 24 model objects on a two-level
// node hierarchy, with sixteen damage parts: the core (a hull shape and a
// lock-on target of its own), two side units that blow off and grow back,
// and eight flapping pods that are shot off, thrown away and regrown. Its
// task runs a fixed sequence of phases, each a loop around one per-frame
// state:
//   intro -> (A, leap, B, C) x up to 3 -> [not area level 2: D -> E] ->
//   defeat -> bonus -> the task ends.
// The leave-rounds flag (the core worn down or broken) cuts rounds and
// phases short. The attacks are commands in the record's 16 command slots
// (boss15_attacks.cpp), the homing missile a stage shot type and the drone
// a stage enemy type (boss15_objects.cpp).
//
// The record is allocated by the task and never freed (the framework's
// rule), so the pointers that children hold into it stay valid; the
// commands and the children are stopped at the defeat all the same.
#pragma once
#include <array>
#include <cstddef>
#include "game/bosses/boss_framework.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/shots.h"
#include "game/render/transform.h"
#include "game/scene/effects/effect_library.h"
#include "game/scene/effects/fx_flat.h"
#include "host/ptr32.h"
#include "host/types.h"

struct CentroidList;
struct Ribbon;

// ---- Data ----------------------------------------------------------------------

inline constexpr i32 kBoss15ModelFile = 92;  // r15/boss1.bin
inline constexpr i32 kBoss15ModelEntry = 295;
inline constexpr i32 kBoss15MissileEntry = 5245;
inline constexpr i32 kBoss15DroneEntry = 2;
inline constexpr i32 kBoss15Instances = 24;
inline constexpr i32 kBoss15Parts = 16;
inline constexpr i32 kBoss15Slots = 16;
inline constexpr i32 kBoss15Pods = 8;
inline constexpr i32 kBoss15Bolts = 8;
inline constexpr i32 kBoss15BoltPoints = 40;
inline constexpr i32 kBoss15AuraSlices = 60;

// The model object of each instance.
inline constexpr u8 kBoss15Objects[kBoss15Instances] = {0, 1, 2, 3, 5, 4, 9, 8, 7, 7, 7, 7,
                                                         6, 6, 6, 6, 7, 7, 7, 7, 6, 6, 6, 6};

enum Boss15PartId : u8 {
    kBoss15Hull = 0,
    kBoss15Head = 2,  // the core's lock-on target; damage goes to the hull
    kBoss15SideA = 4,
    kBoss15SideB = 5,
    kBoss15FirstPod = 8,
};

inline constexpr i32 kBoss15SideHitPoints = 16383;
inline constexpr i32 kBoss15PodHitPoints = 4607;
inline constexpr i32 kBoss15Unbreakable = 0x7fffffff;
// The core's first form by area level 0..5, and in the special mode.
inline constexpr i32 kBoss15CoreHitPoints[6] = {76799, 76799, 76799, 81919, 102399, 102399};
inline constexpr i32 kBoss15CoreHitPointsSpecial = 81919;

// Flags word.
inline constexpr u32 kBoss15NoAttacks = 1u << 0;  // also: phase C draws normally
inline constexpr u32 kBoss15SideLostInC = 1u << 1;
inline constexpr u32 kBoss15CoreBroken = 1u << 30;
inline constexpr u32 kBoss15SideLostNow = 1u << 31;

// Draw modes of the body update.
inline constexpr i32 kBoss15DrawNone = 1;
inline constexpr i32 kBoss15DrawShaded = 2;
inline constexpr i32 kBoss15DrawFlashing = 4;

// The floor under the fight: muzzles below it hold fire, thrown-off pods
// vanish 65,536 below it. The stage keeps no floor level of its own.
inline constexpr i32 kBoss15Floor = -32768;

inline constexpr u16 kBoss15Vulnerable = 0;
inline constexpr u16 kBoss15Invulnerable = 2;

// Stage 15's own rows used by the fight.
inline constexpr u32 kBoss15ShotMissile = 0x1000;
inline constexpr u32 kBoss15EnemyDrone = 0x1000;
inline constexpr u16 kBoss15DroneEnemyRow = 0;
inline constexpr u32 kBoss15EffectDroneShot = 0x1000;  // the funnel beam's spawner
inline constexpr u32 kBoss15EffectDefeat = 0x1002;
inline constexpr u32 kBoss15EffectDust = 0x1004;
inline constexpr u32 kBoss15EffectDebris = 0x1005;

// ---- Records -------------------------------------------------------------------

struct Boss15Part {
    u8 lockable;
    u8 shootable;
    u8 flashed;
    u8 hidden;
    u8 hit;  // this frame
    u8 pad[3];
    i32 hit_points;
    LongVector lock_point;  // playfield, world units
    LockTarget target;
    CollisionShape shape;
};

struct Boss15Oscillator {
    i16 value;
    i16 change;
    u16 phase;  // 65,536 a turn
    i16 speed;
    u16 delay;
};

struct Boss15SideUnit {
    u16 lost;
    u16 frames_lost;
    u16 scale;  // 0..4096
    u16 shape_back;
    u16 target_back;
};

struct Boss15EjectedPod {
    u16 active;
    u16 age;
    i32 spin;
    i32 spin_speed;
    Matrix matrix;
    i32 position[3];
    i32 velocity[3];
};

// One laid bolt: the muzzle, 40 curve points with a flat quad and its draw
// mode per packet buffer, and their world positions.
struct Boss15BoltQuad {
    FxModePacket mode;
    PacketF4 quad;
};
struct Boss15BoltCurve {
    LongVector muzzle;
    Boss15BoltQuad packets[kBoss15BoltPoints][2];
    LongVector points[kBoss15BoltPoints];
    i32 count;
};
// The pool: sized for a whole volley by the sizes of this host.
struct Boss15BoltPool {
    i32 laid;
    i32 cursor;  // the next free curve
    Boss15BoltCurve curves[kBoss15Bolts];
};

struct Boss15AuraSlice {
    i16 home_x, home_y;
    i32 wobble_target, wobble, wobble_velocity;
    u16 angle;  // 4096 a turn
    i16 growth;  // 0..128
    i16 delay;
    i16 pad;
    FxModePair<PacketFT4> packets[2];
};

struct Boss15Work {
    BossWork head;
    // Motion values ({value, velocity}; angles x 256, 0x100000 a turn).
    i32 pitch, pitch_velocity;
    i32 roll, roll_velocity, roll_target;
    i32 roll2, roll2_velocity;
    i32 angles[3];  // X, Y, Z (the heading)
    i32 heading_velocity;
    i32 forward_speed;
    i32 vertical_speed;
    i32 velocity[3];  // x, y, z easing velocities
    u16 banking;
    u16 debug;
    ModelInstance instances[kBoss15Instances];
    CoordNode nodes[kBoss15Instances];
    CoordNode root;
    Ptr32<CentroidList> centroids[kBoss15Instances];
    u32 flags;
    u32 clock;
    i32 phase_timer;
    i32 cycle_timer;
    i32 cycle_count;
    i32 run_count;
    i32 sub_phase;
    i32 target_x, target_y;
    i32 target_heading;
    i32 head_aim, head_aim_velocity;
    Boss15Oscillator oscillators[kBoss15Pods];
    Boss15BoltPool bolts;
    LongVector aura_centre;
    Boss15AuraSlice aura[kBoss15AuraSlices];
    CommandSlotBlock<kBoss15Slots> commands;
    u16 summon_done;
    u16 lightning_done;
    Ptr32<CommandSlot> lightning_slot;
    Ptr32<CommandSlot> missile_slot;
    u16 puff_countdown;
    u16 pad0;
    i32 floor;
    Boss15Part parts[kBoss15Parts];
    u16 side_lost_last;  // 4 or 5
    u16 pad1;
    Boss15SideUnit sides[2];
    u16 damage_mode;
    u16 leave_rounds;
    u16 round_count;
    i16 grid_previous, grid_current;
    u16 run_side;
    i32 scatter_offset[3];
    u16 scatter_request;
    u16 presentation_done_pad;
    Boss15EjectedPod ejected[kBoss15Pods];
    u16 pod_scales[kBoss15Pods];
    u16 palette_offsets[kBoss15Parts];
    u8 presentation_done;
    u8 no_bonus;
    u8 pad2[2];
    i32 presentation_position[4];
};
static_assert(offsetof(Boss15Work, head) == 0);

inline Boss15Work* boss15(BossWork* b) { return reinterpret_cast<Boss15Work*>(b); }

// ---- Task, init, states ------------------------------------------------------

void boss_task_stage15(void* params, u32 arg);
// 0, or 1 when the instances could not be built.
i32 boss15_init(BossWork* boss);
// Builds the 24 instances and their centroid lists: 1, or 0 (none left
// built) when an instance could not be built.
i32 boss15_instances_build(Boss15Work* b);
// The state loop, then the encroachment tick while the stage runs.
i32 boss15_step(BossWork* boss);

i32 boss15_intro_setup(BossWork* boss);
i32 boss15_intro(BossWork* boss);
i32 boss15_phase_a_setup(BossWork* boss);
i32 boss15_phase_a(BossWork* boss);
i32 boss15_leap_setup(BossWork* boss);
i32 boss15_leap(BossWork* boss);
i32 boss15_phase_b_setup(BossWork* boss);
i32 boss15_phase_b(BossWork* boss);
i32 boss15_phase_c_setup(BossWork* boss);
i32 boss15_phase_c(BossWork* boss);
i32 boss15_phase_d_setup(BossWork* boss);
i32 boss15_phase_d(BossWork* boss);
i32 boss15_phase_e_setup(BossWork* boss);
i32 boss15_phase_e(BossWork* boss);
i32 boss15_defeat_setup(BossWork* boss);
i32 boss15_defeat(BossWork* boss);
i32 boss15_bonus(BossWork* boss);
i32 boss15_end_wait(BossWork* boss);

// ---- Body (boss15_body.cpp) ----------------------------------------------------

// Nodes, parts, shapes and targets of a freshly built record.
void boss15_body_init(Boss15Work* b);
// The frame's damage, flash, motion, oscillators, side units, drawing in
// `draw_mode`, targets and shapes, dust and scattered explosions.
void boss15_body_update(Boss15Work* b, i32 draw_mode);
void boss15_commands_stop(CommandSlotArray* array);
void boss15_parts_release_locks(Boss15Work* b);
void boss15_wings_init(Boss15Work* b);
void boss15_wings_setup(Boss15Work* b);
void boss15_wings_update(Boss15Work* b);
void boss15_wings_apply(Boss15Work* b);
void boss15_pods_update(Boss15Work* b);
// Throws pod k (0..7) off its node.
void boss15_pod_eject(Boss15Work* b, i32 k);
// A random cell at Manhattan distance min..max from `current` in a w x h
// grid, neither `previous` nor `current`; `current` when there is none.
i32 boss15_grid_pick(i32 w, i32 h, i32 min, i32 max, i32 previous, i32 current);
// The world position (x 32) of an offset on a node.
LongVector boss15_node_point(const CoordNode* node, const ShortVector& offset);
LongVector boss15_matrix_point(const Matrix& m, const ShortVector& offset);
bool boss15_core_broken(const Boss15Work* b);
// A dust puff on the floor under a playfield point.
void boss15_dust_puff(const i32 at[3], i32 floor);
void boss15_bonus_award(Boss15Work* b);
// The special mode's eight items at a playfield position (the framework's
// table).
void boss15_item_drop(const LongVector* position);

// ---- Attacks (boss15_attacks.cpp) ----------------------------------------------

// Muzzles.
inline constexpr ShortVector kBoss15MuzzleSideA = {50, 230, -10, 0};
inline constexpr ShortVector kBoss15MuzzleSideB = {-50, 230, -10, 0};
inline constexpr ShortVector kBoss15MuzzleHead = {0, 140, 50, 0};

struct Boss15Sweep {
    Ptr32<Boss15Work> owner;
    i16 node;
    i16 pad;
    i32 offset;
    i32 step;
    i16 count;
    i16 interval;
    i16 frame;
    u16 speed;
};
struct Boss15Stream {
    Ptr32<Boss15Work> owner;
    i16 node;
    i16 frame;
};
struct Boss15Missiles {
    Ptr32<Boss15Work> owner;
    i16 frame;
    i16 count;
    i16 interval;
    u16 speed;
    u16 sharp;
    u16 spread;
};
struct Boss15Summon {
    Ptr32<Boss15Work> owner;
    ObjectHandle last_drone;  // slots are reused: held by handle
    Ptr32<u16> done;
    i16 quadrant;
    i16 to_come;
    i16 frame;
    i16 interval;
    u16 signal;
    u16 pad;
};
struct Boss15LightningEntry {
    u16 delay;
    i16 node;  // -1 ends the script
    i32 bend;
    i16 angle;
    i16 pad;
};
struct Boss15Lightning {
    Ptr32<Boss15Work> owner;
    Ptr32<Ptr32<CommandSlot>> bolts;  // kBoss15Bolts
    Ptr32<const Boss15LightningEntry> entry;
    LongVector target;
    i32 bend;
    Ptr32<u16> done;
    i16 frame;
    i16 delay;
    i16 started;
    i16 pad;
};
struct Boss15Bolt {
    Ptr32<Boss15Work> owner;
    Ptr32<Boss15BoltCurve> curve;
    u8 colour[3];
    u8 pad;
    u16 released;
    u16 strength;
    i16 frame;
    i16 shown;
    i16 first;
    i16 pad2;
};
struct Boss15Ring {
    Ptr32<Boss15Work> owner;
    i32 frame;
};

CommandSlot* boss15_sweep_start(Boss15Work* b, i32 node, i32 start, i32 sweep, i32 count, i32 interval, u16 speed);
i32 boss15_sweep_step(CommandSlot* slot);
CommandSlot* boss15_stream_start(Boss15Work* b, i32 node);
i32 boss15_stream_step(CommandSlot* slot);
CommandSlot* boss15_missiles_start(Boss15Work* b, i32 interval, i32 count, u16 speed, u16 sharp, u16 spread);
i32 boss15_missiles_step(CommandSlot* slot);
CommandSlot* boss15_summon_start(Boss15Work* b, u16* done);
i32 boss15_summon_step(CommandSlot* slot);
i32 boss15_summon_wait(CommandSlot* slot);
CommandSlot* boss15_lightning_start(Boss15Work* b, u16* done);
i32 boss15_lightning_step(CommandSlot* slot);
void boss15_lightning_stop(CommandSlot* slot);
void boss15_bolt_pool_reset(Boss15Work* b);
CommandSlot* boss15_bolt_start(Boss15Work* b, const LongVector& muzzle, const LongVector& target, i32 angle, i32 length,
                               i32 bend);
// The control points of a bolt's curve (step 1 to 4 of its lay-out).
void boss15_bolt_controls(const LongVector& muzzle, const LongVector& target, i32 angle, i32 length, i32 bend,
                          LongVector out[8]);
// The parameter of curve point k (1..40): k(k + 1)(k + 2) / 3.
constexpr i32 boss15_bolt_t(i32 k) { return k * (k + 1) * (k + 2) / 3; }
i32 boss15_bolt_grow(CommandSlot* slot);
i32 boss15_bolt_hold(CommandSlot* slot);
void boss15_bolt_draw(CommandSlot* slot, i32 last, const u8* colour, bool hit_test, i32 strength);
CommandSlot* boss15_ring_start(Boss15Work* b);
i32 boss15_ring_step(CommandSlot* slot);
void boss15_aura_init(Boss15Work* b);
void boss15_aura_draw(Boss15Work* b);

// The fan sweeps of phases A and E at frame t (from side units 4 and 5).
void boss15_sweeps_at(Boss15Work* b, i32 t);
// A muzzle's world position (x 32), false when it lies below the floor.
bool boss15_muzzle(Boss15Work* b, i32 node, const ShortVector& offset, LongVector* out);

extern const Boss15LightningEntry g_boss15_lightning_scripts[3][9];
struct Boss15RingRow {
    u8 pod;
    i16 angle;
    i16 frame;
};
extern const Boss15RingRow g_boss15_ring_rows[8];

// ---- The missile and the drone (boss15_objects.cpp) ----------------------------

struct Boss15Missile {
    ShotRecord header;
    i32 velocity[3];
    u16 heading;  // 4096 a turn
    i16 speed;
    i16 depth_bias;
    i16 hit_points;
    ModelInstance model;
    CollisionShape shape;
    LockTarget target;
    i32 frame;
    u16 flashed;
    u16 roll;
    Ptr32<Ribbon> ribbon;
    u16 sharp;
    u16 pad;
    Matrix matrix;
};
i32 boss15_missile_init(void* record);
i32 boss15_missile_fly(void* record);
i32 boss15_missile_end(void* record);

struct Boss15Drone {
    EnemyRecord header;
    i32 timer;
    u16 puff_countdown;
    u8 targets_on;
    u8 dead;
    ModelInstance model;
    Ptr32<CentroidList> centroids;
    Matrix matrix;
    Ptr32<EffectInstance> glow;
    i32 glow_radii[2];
    LongVector glow_position;
    i32 glow_pad;
    u32 colours[6];
    i32 glow_bias;
    CollisionShape shape;
    LockTarget target;
    i16 flash;
    u16 spin;
    i32 tilt;
    i32 fall_speed;
    Ptr32<u16> signal;  // the summon's last-drone signal, or null
    LongVector muzzle;
};
i32 boss15_drone_init(void* record);
i32 boss15_drone_start(void* record);
i32 boss15_drone_descend(void* record);
i32 boss15_drone_active(void* record);
i32 boss15_drone_leave_start(void* record);
i32 boss15_drone_leave(void* record);
i32 boss15_drone_destroyed_by_lock(void* record);
i32 boss15_drone_destroyed_by_shot(void* record);
i32 boss15_drone_explode(void* record);
i32 boss15_drone_effect_end(void* record);
i32 boss15_drone_free(void* record);
// The glow's colour byte at frame t of a ramp of n frames from `from` to `to`.
i32 boss15_drone_glow_byte(i32 from, i32 to, i32 t, i32 n);

// The stage-15 row (weight 0).
inline constexpr EnemyKindRows kBoss15DroneRow{kStage15, kBoss15DroneEnemyRow, boss15_drone_init, sizeof(Boss15Drone), 0,
                                               nullptr, 0};
extern const std::array<EnemyKindRows, 1> g_boss15_drone_rows;
