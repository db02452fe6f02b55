// The boss of stage 19, the extra last stage: two halves around a core,
// flying over the stage's tunnel on a spline. It fights mostly through
// others: six satellite units (its pods, driven through the pod records
// below), two energy beams whose width follows two groups of three pods,
// rings of eight turrets, a pulsing glow at its core and, in the last phase,
// charges that burst into rings of sparks. Only the core can be locked on
// and hurt, only in the final phase and only by lock-on weapons.
//
// The stage-19 script calls boss_task_stage19 inside its own task; the boss
// never ends that task: it ends the stage through g_stage_end_state. Phases:
//   descent -> flight -> assault -> flight -> assault -> final
//   -> (core destroyed, or the pattern run out) sub-phase 11 -> defeat
//   presentation -> g_stage_end_state -1.
// The beams and rings are commands in the record's 16 command slots
// (boss19_commands.cpp); the flash, charge, sparks, pod rays and muzzle
// flashes are the stage's own effect types (s19_effects.h).
//
// The record is allocated by the task and never freed, so the pointers the
// pods, turrets and effects hold into it stay valid for the whole stage.
#pragma once
#include <cstddef>
#include "game/bosses/boss_framework.h"
#include "game/enemies/boss_parts/satellite.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/object_pool.h"
#include "game/render/transform.h"
#include "game/scene/effects/effect_library.h"
#include "game/scene/effects/fx_rings.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- Data ----------------------------------------------------------------------

inline constexpr i32 kBoss19ModelFile = 105;  // r19/boss19.bin
inline constexpr i32 kBoss19ModelEntry = 1742;
inline constexpr i32 kBoss19Instances = 3;  // two built, the third row empty
inline constexpr i32 kBoss19Nodes = 4;
inline constexpr i32 kBoss19Parts = 3;
inline constexpr i32 kBoss19Pods = 6;
inline constexpr i32 kBoss19Slots = 16;
inline constexpr i32 kBoss19LifeUnhurt = 0x7FFFFFFF;
inline constexpr i32 kBoss19CoreLife = 30719;
inline constexpr i32 kBoss19PatternFrames = 3365;  // the final pattern, 70 + 60 + 5 x 315 + 2 x 30 + 2 x 800

// Stage-19 list rows the boss spawns.
inline constexpr u16 kBoss19RingMemberRow = 0;  // enemy row 0 (ring turret)
inline constexpr u16 kBoss19PodRow = 1;         // enemy row 1 (satellite unit)
inline constexpr u16 kBoss19AssaultShotRow = 1;  // shot row 1 (looping mine)
inline constexpr u16 kBoss19BeamShotRow = 2;     // shot row 2 (the beam object)

// Effect rows of the stage (type id = stage_type_id(row)).
enum Boss19EffectRow : u16 {
    kS19Flash = 0,
    kS19Charge = 1,
    kS19Spark = 2,
    kS19Ray = 3,
    kS19Muzzle = 4,
    kS19BeamParticles = 5,
    kS19Defeat = 6,
    kS19DefeatFade = 7,
};

enum Boss19NodeId : u8 { kB19HalfA = 0, kB19HalfB = 1, kB19Core = 2, kB19Root = 3 };
enum Boss19PartId : u8 { kB19PartHalfA = 0, kB19PartHalfB = 1, kB19PartCore = 2 };

// The phase number (Boss19Work::phase).
enum Boss19Phase : i16 { kB19Descent = 0, kB19Flight = 1, kB19Assault = 2, kB19Final = 3 };

// One motion channel: value, rate, rate of rate, target.
struct Boss19Channel {
    i32 value, rate, rate2, target;
};
enum Boss19ChannelId : u8 { kB19AngleX, kB19AngleY, kB19AngleZ, kB19PosX, kB19PosY, kB19PosZ, kB19ChannelCount };

struct Boss19Part {
    Ptr32<ModelInstance> instance;  // null: none
    Ptr32<CoordNode> node;
    u8 lockable;       // its target is updated
    u8 lockable_copy;  // its target position is computed
    u8 pad[2];
    LockTarget target;
    LongVector target_position;  // world units
    Ptr32<const ShortVector> offset;
    i32 life;
    i32 initial_life;
};

// The halves' opening: mode 0 idle, 1 opening, -1 closing.
struct Boss19Opening {
    i8 mode;
    i8 request;
    i16 value;  // 0..4,096
    i16 step;
    i16 pad;
};

// The core glow: a depth-scaled glow ring of the stage's effect library.
struct Boss19Glow {
    Ptr32<EffectInstance> instance;  // null: no glow
    GlowRingShape shape;             // {0, brightness, 0, size}
    u32 colours[10];
    u32 flags;       // 8: depth-scaled
    i16 depth_bias;  // 0
    i16 pad;
    LongVector position;  // world units
    u32 pulse_timer;
    u8 pulse_active;
    u8 pulse_request;
    u8 ring_index;  // 0..3
    u8 pad2;
};

struct Boss19Work {
    BossWork head;
    Fn32<BossState> next_state;
    Boss19Channel channels[kB19ChannelCount];
    u32 clock;
    i32 phase_counter;
    i32 second_counter;  // frames since leaving began; -1 before
    i32 sub_counter;
    u8 phase_flags[2];
    i16 flag_count;
    i16 phase;  // Boss19Phase
    i16 pad0;
    ModelInstance instances[kBoss19Instances];
    CoordNode nodes[kBoss19Nodes];
    Boss19Part parts[kBoss19Parts];
    Boss19Opening opening;
    Boss19Glow glow;
    // The pods: each one's record, and the handle that tells whether it still
    // lives (a unit that cannot build frees itself in its first run).
    SatelliteSlot pods[kBoss19Pods];
    ObjectHandle pod_handles[kBoss19Pods];
    u8 hit_sound_timer;
    u8 loop_sound_now;
    u8 loop_sound_last;
    u8 pad1;
    LongVector control[4];  // spline control points, world units
    i16 spline_t;           // 4,096 a segment
    i16 quadrant;           // 0..3
    Boss19Channel speed;
    i32 weights[4];
    u8 debug;
    u8 draw;
    u8 presentation_done;
    u8 targets_active;
    u8 assault_count;
    u8 finished;
    u8 sub_phase;
    u8 pattern_row;
    u8 pattern_column;
    u8 core_destroyed;
    u8 beam_charging;
    u8 beam_firing;
    CommandSlotBlock<kBoss19Slots> commands;
    u16 pod_shared[16];  // the pods' shared block (unit 0's palette)
    Boss19Channel terrain;  // value, rate, -, target
    i32 presentation_position[4];
    u8 records_linked;  // the pods point at this record
    u8 pad2[3];
};
static_assert(offsetof(Boss19Work, next_state) == 16 && offsetof(Boss19Work, channels) == 20 &&
              sizeof(Boss19Channel) == 16 && sizeof(SatelliteSlot) == 128);

inline Boss19Work* boss19(BossWork* boss) { return reinterpret_cast<Boss19Work*>(boss); }

// The final phase's pattern table: eight rows of seven values 0..4.
extern const u8 g_boss19_patterns[8][7];
// The tables of the core pulse (89), the beam growth (93) and stop (28).
inline constexpr i32 kBoss19PulseLength = 89;
inline constexpr i32 kBoss19GrowthLength = 93;
inline constexpr i32 kBoss19StopLength = 28;
extern const i16 g_boss19_pulse[kBoss19PulseLength];
extern const i16 g_boss19_growth[kBoss19GrowthLength];
extern const i16 g_boss19_stop[kBoss19StopLength];
// The two 32-colour tables of the palette cycle.
extern const u16 g_boss19_palettes[2][32];
// The ring parameters the glow pulses hand to the ring commands.
inline constexpr i16 kBoss19RingParameters[4] = {2048, 768, 1280, 2560};

// ---- Task and frame ------------------------------------------------------------

// Called by the stage-19 script: runs the fight; never returns while the
// stage runs. A boss that cannot build its model ends the stage (the
// script's task goes on to its end).
void boss_task_stage19();
i32 boss19_init(BossWork* boss);
i32 boss19_frame(BossWork* boss);
// The task's row for the boss harness (init also sets the next state).
extern const BossTaskRow g_boss19_task_row;
// Frees the model instances and the glow (tests; the game keeps them).
void boss19_release(BossWork* boss);

// States.
i32 boss19_state_descend_setup(BossWork* boss);
i32 boss19_state_descend(BossWork* boss);
i32 boss19_state_flight_setup(BossWork* boss);
i32 boss19_state_flight(BossWork* boss);
i32 boss19_state_assault_setup(BossWork* boss);
i32 boss19_state_assault(BossWork* boss);
i32 boss19_state_final_setup(BossWork* boss);
i32 boss19_state_final(BossWork* boss);

// The assault's shot interval at phase counter c (110 <= c < 500).
i32 boss19_assault_interval(i32 c);

// ---- Services ------------------------------------------------------------------

void boss19_parts_update(Boss19Work* b);
void boss19_parts_damage(Boss19Work* b);
void boss19_flare_step(Boss19Work* b);
void boss19_loop_sound_step(Boss19Work* b);
void boss19_palette_cycle(Boss19Work* b);
// The weights of spline basis 0..4 at t (4,096 a segment).
void boss19_spline_weights(i32 t, i32* weights, i32 basis);
// One coordinate of the four points (stride 3 words) under the weights.
i32 boss19_spline_eval(const i32* column, const i32* weights);
// ORs bits into the looping-sound request of the current boss.
void boss19_loop_sound_request(u8 bits);
// Pod record n of the current boss (null without a boss).
SatelliteSlot* boss19_pod_record(i32 n);
// Every pod that lives gets the command.
void boss19_pods_command(Boss19Work* b, u8 command);
// 1 while pod n lives, is linked and is in pod states 0-4.
i32 boss19_pod_in_play(Boss19Work* b, i32 n);

// ---- Commands (boss19_commands.cpp) --------------------------------------------

CommandSlot* boss19_beam_command(Boss19Work* b, const Matrix* origin_frame, const ShortVector* offset,
                                 const Matrix* direction_frame, const Matrix* half, const u8* stop_flag, i32 angle,
                                 i32 first_pod);
CommandSlot* boss19_ring_command(Boss19Work* b, i16 parameter);
i32 boss19_beam_step(CommandSlot* slot);
i32 boss19_ring_step(CommandSlot* slot);

// The beam command's fields (the slot's data).
struct Boss19BeamCommand {
    Ptr32<Boss19Work> boss;
    Ptr32<const Matrix> origin_frame;
    ShortVector offset;
    Ptr32<const Matrix> direction_frame;
    Ptr32<const Matrix> half;  // the half's local matrix: its translation
    Ptr32<const u8> stop_flag;
    i32 angle;  // 4,096 a turn
    u8 first_pod;
    u8 growing;
    u8 stopping;
    u8 held;  // kBeamHolds*: the sound counters this beam holds
    ObjectHandle beam;
    ObjectHandle burst;
    i32 width, width_rate, width_target;
    i32 timer;
    i32 frame;
    i16 profile;
    i16 particle_size;
    Matrix matrix;
};
static_assert(sizeof(Boss19BeamCommand) <= sizeof(CommandSlot::data));
inline constexpr u8 kBeamHoldsCharging = 1, kBeamHoldsFiring = 2;

// The ring command's block (35 words, mem_alloc_words): the members'
// handles, the ring matrix and scale, and tilt, roll and spin channels.
struct Boss19RingBlock {
    ObjectHandle members[8];
    Matrix matrix;
    i16 scale;
    i16 pad;
    Boss19Channel tilt, roll, spin;
    u8 spare[24];
};
static_assert(sizeof(Boss19RingBlock) == 35 * 4);
struct Boss19RingCommand {
    Ptr32<Boss19Work> boss;
    Ptr32<Boss19RingBlock> block;
    i32 timer;
};
