// The boss of stage 12 (and its copy on stage 16): a jointed machine of 35
// parts on 37 coordinate nodes, drawn from 45 model objects, with a motion
// controller of two channels, six hatches, five lockable parts of which four
// can be destroyed, an escort of one or two bits, three attacks in seven
// phases, a second form and the defeat. It drives the stage camera.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/bosses/boss_framework.h"
#include "game/draw2d/keyframe.h"
#include "game/enemies/boss_parts/boss_bit.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/transform.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- The two copies ------------------------------------------------------------

enum Boss12Copy : u8 { kBoss12Stage12, kBoss12Stage16, kBoss12CopyCount };
struct Boss12Row {
    i32 special_core_hit_points;    // first form, special mode
    i32 special_second_hit_points;  // second form, special mode
    bool attack_bits_original_only; // attack A draws from 3, 5, 6 in every mode
    bool two_bits_always;
    u32 special_spark_colour;
    void (*clut_rotate)();
};
extern const Boss12Row g_boss12_rows[kBoss12CopyCount];

inline constexpr i32 kBoss12Parts = 35;
inline constexpr i32 kBoss12Nodes = 37;
inline constexpr i32 kBoss12Models = 45;
inline constexpr i32 kBoss12Hatches = 6;
inline constexpr i32 kBoss12Slots = 16;
inline constexpr i32 kBoss12ModelFile = 9;  // com/boss2.bin, entry 2
inline constexpr i32 kBoss12Ground = -1441792;

enum Boss12PartId : u8 {
    kBoss12Core = 1,
    kBoss12CoreCover = 4,
    kBoss12PodLeft = 5,
    kBoss12PodRight = 8,
    kBoss12Launcher = 17,
    kBoss12GunLeft = 21,
    kBoss12GunRight = 28,
};

// Attack kinds ("ETYPE").
enum Boss12Attack : i16 {
    kBoss12KindEntry = 0,
    kBoss12KindStart = 1,
    kBoss12KindSecondForm = 2,
    kBoss12KindDefeat = 9,
    kBoss12KindA = 11,
    kBoss12KindB = 12,
    kBoss12KindC = 13,
};

// Triggers of the bit block.
inline constexpr u8 kBitTriggerLaunch = 1;
inline constexpr u8 kBitTriggerNewMode = 2;
inline constexpr u8 kBitTriggerReturn = 4;
inline constexpr u8 kBitTriggerEnd = 8;

// ---- Records ---------------------------------------------------------------------

// An eased quantity in 8.8: stepped by ease_toward_target with minimum step
// 16 (the sway's amplitude 48) and the two divisors.
struct EaseChannel {
    i32 value;
    i32 velocity;
    i32 target;
    i16 divisor;
    i16 smoothing;
};

struct Boss12Part {
    u8 hit;
    u8 hit_last;
    u8 flashed[2];  // per packet buffer
    Ptr32<ModelInstance> model;  // null: nothing drawn
    Ptr32<CoordNode> node;
    u8 variant;  // 0, 1 (open) or 2 (destroyed)
    u8 lockable;
    u8 destroyed;
    u8 lock_tracked;
    u8 shootable;
    u8 shootable_copy;
    u8 hidden;
    u8 pad;
    LockTarget target;
    CollisionShape shape;
    LongVector lock_point;
    Ptr32<const ShortVector> lock_offset;
    i32 hit_points;
    i32 start_hit_points;
};

struct Boss12Channel {
    u8 current;
    u8 requested;
    u8 finished;
    u8 pad;
    Ptr32<KeyframeTracks> tracks;  // one per node of the channel's list
};
struct Boss12Motion {
    u8 request;  // motion 2..12, 0 none
    u8 pad[3];
    Boss12Channel channels[2];
};

struct Boss12Hatch {
    i8 command;  // +1 opening, -1 closing, 0 none
    i8 pending;
    u16 speed;
    u16 speed_start;
    u16 pad;
    i32 opening;  // 0..4096
    u8 frozen;
    u8 pad2[3];
};

struct Boss12Work {
    BossWork head;
    EaseChannel body_angles[3];
    u32 clock;
    u32 timer;
    u8 work[8];
    i16 work_shown;
    i16 attack_kind;
    u8 copy;  // Boss12Copy
    u8 pad[3];
    ModelInstance instances[kBoss12Models];
    CoordNode nodes[kBoss12Nodes];
    Boss12Motion motion;
    Boss12Part parts[kBoss12Parts];
    Boss12Hatch hatches[kBoss12Hatches];
    EaseChannel camera[6];        // x, y velocity, z, angle 2, angle 3, eye pitch
    EaseChannel camera_start[6];  // as the fight began
    // Bits.
    u8 bit_triggers;
    i8 bit_mode;
    i8 bit_second;
    u8 pad4;
    BitControl bits[2];
    // Flags.
    u8 debug;
    u8 body_drawn;
    u8 walking;
    u8 phase;
    u8 presentation_done;
    u8 targets_active;
    u8 shapes_active;
    u8 timed_out;
    i32 core_world[4];
    KeyframeTracks walk_tracks;
    CoordNode walk_node;
    CommandSlotBlock<kBoss12Slots> commands;
    // Second form.
    u16 sway_phase;
    u16 pad5;
    i32 sway_x, sway_y, sway_velocity;
    EaseChannel sway_amplitude;
    Ptr32<EffectRecord> core_fire;
    u8 core_fire_stop;
    u8 pad6[3];
};
static_assert(offsetof(Boss12Work, head) == 0);

inline const Boss12Row& boss12_row(const Boss12Work* b) { return g_boss12_rows[b->copy]; }
inline Boss12Work* boss12(BossWork* b) { return reinterpret_cast<Boss12Work*>(b); }

// The camera channels.
enum Boss12Camera { kCamX, kCamYVelocity, kCamZ, kCamAngle2, kCamAngle3, kCamEyePitch };

// The motion animations of a copy: per channel-0 motion 1..11 and the
// channel-1 motion 12 a keyframe animation table (frame count, then a
// rotation and a position track per node of the channel's list), and the
// walking motion's root track. The game starts from still poses of the
// motions' lengths; tests may install authored ones.
struct Boss12Motions {
    const void* channel0[12];  // index = motion number (0 unused)
    const void* channel1;      // motion 12
    const void* walk_root;     // one node: the body's walking translation
};
Boss12Motions& boss12_motions(u8 copy);
inline constexpr u8 kBoss12Channel0Nodes[] = {11, 1, 0, 12, 13, 14, 15, 16, 17, 18, 19, 21, 25, 26, 27, 28, 32, 33, 34};
inline constexpr u8 kBoss12Channel1Nodes[] = {11, 1, 0, 12, 16, 21, 28};
inline constexpr u16 kBoss12MotionLengths[13] = {0, 149, 149, 60, 180, 180, 200, 90, 90, 10, 120, 120, 140};

// ---- Task, init, frame -------------------------------------------------------

void boss_task_stage12(void* params, u32 arg);
void boss_task_stage16(void* params, u32 arg);
// Each copy's task row: the record size, the init (which sets the copy),
// the first state and the frame step.
extern const BossTaskRow g_boss12_task_rows[kBoss12CopyCount];
i32 boss12_init(BossWork* boss);
i32 boss12_frame(BossWork* boss);

// ---- States --------------------------------------------------------------------

i32 boss12_entry_setup(BossWork* boss);
i32 boss12_entry(BossWork* boss);
i32 boss12_fight_start(BossWork* boss);
i32 boss12_next_phase(BossWork* boss);
i32 boss12_attack_a_setup(BossWork* boss);
i32 boss12_attack_a(BossWork* boss);
i32 boss12_attack_b_setup(BossWork* boss);
i32 boss12_attack_b(BossWork* boss);
i32 boss12_attack_c_setup(BossWork* boss);
i32 boss12_attack_c(BossWork* boss);
i32 boss12_core_broken(BossWork* boss);
i32 boss12_second_form(BossWork* boss);
i32 boss12_defeat_setup(BossWork* boss);
i32 boss12_defeat(BossWork* boss);

// ---- Body --------------------------------------------------------------------------

void boss12_body_init(Boss12Work* b);  // nodes and parts
void boss12_part_models_init(ModelInstance* instances, Boss12Part* parts);
void boss12_motion_init(Boss12Work* b, Boss12Motion* motion);
void boss12_hatches_init(Boss12Work* b, Boss12Hatch* hatches);
void boss12_part_damage(Boss12Work* b);
void boss12_damage_flash(Boss12Work* b);
void boss12_body_update(Boss12Work* b);
void boss12_motion_update(Boss12Work* b, Boss12Motion* motion);
void boss12_hatches_update(Boss12Work* b, Boss12Hatch* hatches);
void boss12_part_variant_apply(ModelInstance* instances, Boss12Part* parts, i32 part);
// The world position of an offset on a node (world units).
LongVector boss12_node_point(const CoordNode* node, const ShortVector& offset);
// Hatch of each part: 5, 8, core, 21, 28 and the core cover 4.
inline constexpr i16 kBoss12HatchParts[kBoss12Hatches] = {5, 8, 1, 21, 28, 4};
inline constexpr u16 kBoss12HatchSpeeds[kBoss12Hatches] = {64, 64, 64, 64, 64, 128};
enum Boss12HatchId { kHatchPodLeft, kHatchPodRight, kHatchCore, kHatchGunLeft, kHatchGunRight, kHatchCover };

// ---- Attacks and commands -----------------------------------------------------

extern const u8 g_boss12_strike_patterns[32][10];
i32 boss12_strike_pattern_pick();
CommandSlot* boss12_strike_start(Boss12Work* b, i32 launch_point, u32 launch_parameter, u32 impact_parameter, i32 mode);
i32 boss12_strike_launch(CommandSlot* slot);
i32 boss12_strike_fall(CommandSlot* slot);
CommandSlot* boss12_part_destroy(Boss12Work* b, i32 part);
i32 boss12_part_destroy_step(CommandSlot* slot);

// The sparks of a burning part: a spark emitter (stage effect 0x1004) on
// the part's lock point, following it, until the stop byte rises. Values in
// the emitter's order: scale, parameter, rate, mode, spread, threshold.
struct Boss12FireValues {
    i16 scale, parameter, rate, mode, spread, threshold;
};
EffectRecord* boss12_fire_start(Boss12Work* b, i32 part, const u8* stop, const Boss12FireValues& values);
// The second form's core shots for this frame of its sway.
void boss12_second_form_shots(Boss12Work* b);

struct Boss12Strike {
    u32 spare;
    Ptr32<Boss12Work> owner;
    LongVector position;
    u8 launch_done;
    u8 impact;
    u8 marker_stop;
    u8 mode;
    u32 frame;
    i16 launch_point;
    u16 pad;
    u32 launch_parameter;
    u32 impact_parameter;
};
struct Boss12Destroy {
    u32 spare;
    Ptr32<Boss12Work> owner;
    i16 part;
    i16 frame;
    u8 stop;
};

// ---- Fight helpers -----------------------------------------------------------------

void boss12_bits_init(Boss12Work* b);
void boss12_bits_update(Boss12Work* b);
void boss12_nodes_detach(Boss12Work* b);
void boss12_core_break_parts(Boss12Work* b);
void boss12_parts_release_locks(Boss12Work* b);
void boss12_bonus_award(Boss12Work* b);
void boss12_item_drop(const LongVector* position, i32 form);
// Eases every camera channel and writes the camera.
void boss12_camera_update(Boss12Work* b);
// The sets of a state: a target, and its two divisors (0: kept).
void boss12_camera_set(Boss12Work* b, Boss12Camera c, i32 target, i16 divisor = 0, i16 smoothing = 0);
// Starts a state: timer 0, work bytes cleared, `shown` shown.
void boss12_state_begin(Boss12Work* b, i16 shown);
