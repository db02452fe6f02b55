// The boss of stage 9, the last fight of a game: a machine of 38 parts on 56
// coordinate nodes that drives the camera itself. It rises into view,
// opens (flares, two beams, the volley), spreads its net and launches
// homing tails, breaks its shell, fights in an attack loop of sweeps with
// two side turrets, breaks apart, and then either ends the game or ends the
// stage so that the game goes on to stage 19.
//
// Its attacks run as commands in its sixteen command slots (flare, beam,
// net, homing launch; final_boss_commands.cpp), beside the homing object
// they launch (final_boss_homing.cpp). The companion is the stage's
// satellite ring, commanded through the record's ring block.
//
// Units: positions in world units (5 fraction bits of a geometry unit);
// easing blocks {value, velocity, target} in 8.8 (value >> 8 is used);
// body and camera angles in 8.8 of the 4,096-per-turn unit.
#pragma once
#include <cstddef>
#include "game/bosses/boss_framework.h"
#include "game/draw2d/keyframe.h"
#include "game/enemies/boss_parts/stage9_satellites.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/object_pool.h"
#include "game/render/model.h"
#include "game/render/transform.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kFinalBossParts = 38;
inline constexpr i32 kFinalBossNodes = 56;
inline constexpr i32 kFinalBossSlots = 16;
inline constexpr i32 kFinalBossChannels = 10;
inline constexpr i32 kFinalBossModelFile = 216;  // r9/boss9.bin
inline constexpr i32 kFinalBossModelEntry = 1000;
inline constexpr i32 kFinalBossIndestructible = 0x7FFFFFFF;

// Parts and nodes by name.
enum FinalBossPartId : u8 {
    kFbCore = 0,
    kFbShell = 1,
    kFbFlareFirst = 2,  // 2-5, on the shell
    kFbPodFirst = 6,    // 6-9
    kFbTurretLeft = 10,
    kFbTurretRight = 14,
    kFbHatchFirst = 18,  // 18, 23, 28, 33, each with four children
};
enum FinalBossNodeId : u8 {
    kFbNodeBody = 38,   // the body's root: rotation blocks, body centre
    kFbNodeMountFirst = 41,  // 41-50, fixed mounts
    kFbNodeFreeFirst = 51,   // 51-55, pieces that broke off
};
inline constexpr u8 kFbHatches[4] = {18, 23, 28, 33};
inline constexpr u8 kNoLink = 255;

// One row of the part table.
struct FinalBossPartRow {
    u8 lockable;
    u8 shape;
    u8 link;  // the part that also takes this part's damage; kNoLink none
    u8 pad;
    ShortVector lock_offset;
    u32 score;
};
extern const FinalBossPartRow g_final_boss_part_rows[kFinalBossParts];
// The parent of each node (-1: a root).
extern const i8 g_final_boss_parents[kFinalBossNodes];
// The translations of nodes 0-5 (geometry units).
extern const ShortVector g_final_boss_node_translations[6];
// The fight's hit points that the break sets, by part (0: left as it is).
extern const i32 g_final_boss_fight_hit_points[kFinalBossParts];

// An easing block.
// An easing block. In value form the value eases toward the target with
// the velocity; in velocity form the velocity eases toward the target with
// the rate, and the value moves by velocity >> 8.
struct EaseBlock {
    i32 value;
    i32 velocity;
    i32 rate;
    i32 target;
};

struct FinalBossPart {
    u8 hit;
    u8 hit_last;
    u8 flash;
    u8 lockable;
    u8 shape_on;
    u8 destroyed;
    u8 link_hit;
    u8 pad;
    i32 hit_points;
    LongVector lock_position;
    LockTarget target;
    CollisionShape shape;
    Ptr32<const FinalBossPartRow> row;
};

// A pose channel: the pose its parts show, the one they play toward, the
// pose whose tracks are loaded, and its track buffer (one KeyframeTracks per
// node it moves; allocated at init, freed with the boss).
struct FinalBossChannel {
    u8 current;
    u8 target;
    u8 playing;  // the pose whose animation the tracks hold (0: none)
    u8 pad;
    Ptr32<KeyframeTracks> tracks;
};

// The nodes a pose channel moves: its lead part (a destroyed lead stops the
// channel) first, then the parts that move with it.
inline constexpr i32 kFinalBossChannelNodesMax = 5;
inline constexpr i32 kFinalBossPoses = 9;
struct FinalBossChannelRow {
    u8 part;
    u8 kind;  // which pose animations it plays (FinalBossPoseKind)
    u8 count;
    u8 nodes[kFinalBossChannelNodesMax];
};
enum FinalBossPoseKind : u8 { kFbPoseTurret, kFbPoseSidePod, kFbPoseBeamPod, kFbPoseHatch, kFbPoseKindCount };
extern const FinalBossChannelRow g_final_boss_channel_rows[kFinalBossChannels];

// The animation a channel plays toward a pose: a keyframe-track table with
// one animation per node of the channel (keyframe.h), or null when the
// channel has no animation for that pose (the pose is taken without a move).
const void* final_boss_pose_animation(i32 channel, i32 pose);

// The shape point list of a part (one convex box around its model, in its
// node's frame), or null for a part without a shape.
const CollisionPolygonList* final_boss_part_points(i32 part);

// A piece that broke off and drifts.
struct FinalBossPiece {
    u8 part;
    u8 node;
    u8 active;
    u8 pad;
    i16 frames;
    i16 pad2;
    i32 drift[3];  // geometry units a frame
};
inline constexpr i32 kFinalBossPieces = 5;

// The groups that break off (each flag: 0 whole, 1 breaking, 2 done).
enum FinalBossGroup : u8 { kFbGroupShellPods, kFbGroupHatches, kFbGroupPods, kFbGroupTurrets, kFbGroupShell, kFbGroupCount };

struct FinalBossWork {
    BossWork head;               // position = the body's (EPOS)
    i32 velocity[3];             // 8.8 (ESPD)
    i32 velocity_target[3];      // (EDSP)
    i32 velocity_rate[3];
    EaseBlock offset[3];         // body centre = position + offset value >> 8
    EaseBlock rotation[3];       // (MDG)
    ModelInstance instances[kFinalBossParts];
    CoordNode nodes[kFinalBossNodes];
    u32 clock;
    i32 counter[3];              // (CNT)
    u8 flags[13];                // (LF)
    u8 flag_count;
    u8 debug;
    u8 fog_draw;
    FinalBossPart parts[kFinalBossParts];
    // Camera rig.
    i32 camera_position[3];      // (SPOS)
    i32 camera_motion[3];
    EaseBlock camera_offset[3];  // (SOPOS, SOSPD, SODSP)
    EaseBlock camera_angle[3];
    EaseBlock eye_pitch;
    EaseBlock eye_distance;
    i32 screen[4];               // the body centre in the playfield (world units)
    i32 centre_world[4];         // the body centre (world units), and a 0
    // Companion: the satellite ring.
    ObjectHandle ring;
    RingCommandBlock ring_block;
    i16 ring_argument;
    i16 pad0;
    Matrix ring_orientation;
    CommandSlotBlock<kFinalBossSlots> commands;
    // Pose cues.
    u8 cue;
    u8 pad1[3];
    FinalBossChannel channels[kFinalBossChannels];
    FinalBossPiece pieces[kFinalBossPieces];
    u8 beam_sounds[2];           // charge users, beam users
    u8 groups[kFbGroupCount];
    u8 rank_mode;                // 1 or 3
    u8 passes;                   // attack-loop passes
    u8 beam_stop;                // the phase's beam stop flag
    u8 net_result;               // 0 running, 1 ended, 2 stop request
    u8 presentation_signal;
    u8 no_bonus;
    u8 special_flag_set;
    u8 pad2[1];
    i16 effective_rank;
    i16 pad3;
    i32 net_anchors[4][3];       // the net's four points (the net reads them)
};
static_assert(offsetof(FinalBossWork, head) == 0);

inline FinalBossWork* final_boss(BossWork* b) { return reinterpret_cast<FinalBossWork*>(b); }

// ---- Task, init, frame -------------------------------------------------------

void boss_task_stage9(void* params, u32 arg);
extern const BossTaskRow g_final_boss_task_row;
i32 final_boss_init(BossWork* boss);
// Frees what the init built: the part instances and the channels' track
// buffers (the record itself is its allocator's).
void final_boss_release(BossWork* boss);
i32 final_boss_frame(BossWork* boss);

// The effective rank: g_rank while g_end_flag is positive, else
// g_rank x 2,560 / 4,096 + 96.
i16 final_boss_effective_rank();
// The camera's last motion of the current boss record (stage-end camera);
// zero unless the current boss record is this boss's.
void final_boss_position(LongVector* out);
extern Ptr32<FinalBossWork> g_final_boss_record;

// ---- States --------------------------------------------------------------------

i32 final_boss_start(BossWork* boss);
i32 final_boss_rise(BossWork* boss);
i32 final_boss_phase2(BossWork* boss);
i32 final_boss_phase3(BossWork* boss);
i32 final_boss_phase4(BossWork* boss);
i32 final_boss_phase6_enter(BossWork* boss);
i32 final_boss_attack_loop(BossWork* boss);
i32 final_boss_phase6(BossWork* boss);
i32 final_boss_phase7(BossWork* boss);
i32 final_boss_defeat_enter(BossWork* boss);
i32 final_boss_defeat(BossWork* boss);
i32 final_boss_end(BossWork* boss);

// The attack loop's move lists and the index the tail of a move jumps to.
extern const i8 g_final_boss_move_lists[2][10];
// The index after a sweep move at `index` (move `move`): 8 after moves 1 and
// 0x21, 6 after 2 and 0x12 once both side turrets are destroyed, else
// index + 1.
u8 final_boss_tail_index(const FinalBossWork* b, i32 move, u8 index);
// Frames between fans: max(2, 8 - rank x 5 / 256 - sweeps / 2 - passes).
i32 final_boss_fan_interval(i32 rank, i32 sweeps, i32 passes);

// ---- Body ----------------------------------------------------------------------

void final_boss_body_init(FinalBossWork* b);
// The channels' track buffers: false (and none kept) when memory is short.
bool final_boss_channels_alloc(FinalBossWork* b);
void final_boss_channels_free(FinalBossWork* b);
void final_boss_part_damage(FinalBossWork* b);
void final_boss_part_flash(FinalBossWork* b);
void final_boss_update_parts(FinalBossWork* b);
void final_boss_camera_update(FinalBossWork* b);
// A point on a node (local offset, geometry units) in world units.
LongVector final_boss_node_point(const FinalBossWork* b, i32 node, const ShortVector& offset);
// The same, then into the playfield (camera-relative world units).
LongVector final_boss_node_playfield(const FinalBossWork* b, i32 node, const ShortVector& offset);
void final_boss_group_break(FinalBossWork* b, FinalBossGroup group);
void final_boss_part_break(FinalBossWork* b, i32 part, bool drift);
void final_boss_set_fight_hit_points(FinalBossWork* b);

// ---- Commands --------------------------------------------------------------------

struct FinalBossLaunchRow {
    i16 x, y, z;
    u8 node;
    u8 pad;
};
extern const FinalBossLaunchRow g_final_boss_launch_rows[4];
extern const FinalBossLaunchRow g_final_boss_net_rows[4];
extern const ShortVector g_final_boss_flare_rows[4];
extern const u16 g_final_boss_beam_charge[103];
extern const u16 g_final_boss_beam_stop[28];

CommandSlot* final_boss_flare_start(FinalBossWork* boss, i32 node, const ShortVector* offset, u8 lightning);
CommandSlot* final_boss_beam_start(FinalBossWork* boss, i32 source_node, const ShortVector* offset, i32 aim_node,
                                   const u8* pod_stop, const u8* phase_stop, u8* sounds);
CommandSlot* final_boss_net_start(FinalBossWork* boss, u8* result);
CommandSlot* final_boss_homing_start(FinalBossWork* boss, i32 launch, i32 delay);
LongVector final_boss_launch_point_screen(const FinalBossWork* boss, i32 index);
i32 final_boss_flare_step(CommandSlot* slot);
i32 final_boss_beam_step(CommandSlot* slot);
// The beam's turn in the playfield (4,096 per turn): the way from its source
// point toward the aim node's axis as the two points show on the screen.
i32 final_boss_beam_heading(const FinalBossWork* b, i32 source_node, const ShortVector& offset, i32 aim_node);
i32 final_boss_net_step(CommandSlot* slot);
i32 final_boss_homing_step(CommandSlot* slot);

// The stage-9 shot and effect rows the boss and its commands use.
inline constexpr u32 kFbShotBolt = 4096;
inline constexpr u32 kFbShotNet = 4098;
inline constexpr u32 kFbShotBeam = 4099;
inline constexpr u32 kFbShotVolley = 4100;
inline constexpr u32 kFbShotHomingObject = 4101;
inline constexpr u32 kFbEffectDefeatParticles = 4097;
inline constexpr u32 kFbEffectBeamParticles = 4098;
inline constexpr u32 kFbEffectDefeat = 4099;
inline constexpr u32 kFbEnemyRing = 4096;
inline constexpr u32 kFbEnemyWave = 4098;
