// The boss of stage 13: one large machine of 37 parts on 68 coordinate
// nodes: a body with two segmented arms, eight fins, two sliding jaw plates,
// six arm groups (pods) that can be shot off, two energy beams, an energy
// web spun between the arm tips with a shield, two burning wounds and two
// exhaust flames.
//
// The fight: an entrance while the player is held; a first phase that
// repeats sweeps with a spray of shots, a dive with drones, a climb, a web
// attack and a retreat until the body is worn down to its threshold, all
// but three pods are gone or 5,400 frames have passed; a knock-down that
// strips the remaining pods; a last phase of a seven-step strafing pattern,
// roaming sweeps and a climbing stream of shots until the body's life runs
// out (or, with player 1 in the game, 7,200 frames pass: no bonus). Then the
// defeat presentation, the area bonus and the end of the stage.
//
// States return 0 to be called again at once (after storing their
// successor) and a positive value when done for the frame.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/bosses/boss_framework.h"
#include "game/draw2d/keyframe.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/object_pool.h"
#include "game/render/model.h"
#include "game/render/transform.h"
#include "game/scene/effects/effect_library.h"
#include "game/scene/effects/fx_rings.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kBoss13Parts = 37;
inline constexpr i32 kBoss13Nodes = 68;
inline constexpr i32 kBoss13ArmTracks = 18;
inline constexpr i32 kBoss13ArmFrames = 50;
inline constexpr i32 kBoss13Slots = 16;
inline constexpr i32 kBoss13Pods = 6;
inline constexpr i32 kBoss13Strands = 6;
inline constexpr i32 kBoss13BeamSegments = 8;
inline constexpr i32 kBoss13BeamDots = 8;

// The boss file r13/boss3.bin: the body model (8 objects), the two arm
// models (11 objects each, the same layout) and the two beam frames.
inline constexpr i32 kBoss13ModelFile = 78;
inline constexpr i32 kBoss13BodyEntry = 2000;
inline constexpr i32 kBoss13ArmAEntry = 6000;
inline constexpr i32 kBoss13ArmBEntry = 10000;
inline constexpr i32 kBoss13BeamFrameAEntry = 14000;
inline constexpr i32 kBoss13BeamFrameBEntry = 14100;
inline constexpr i32 kBoss13BodyObjects = 8;
inline constexpr i32 kBoss13ArmObjects = 11;

// Nodes.
inline constexpr i32 kBoss13Root = 67;
inline constexpr i32 kBoss13PodRoot0 = 37;
inline constexpr i32 kBoss13ArmNode0 = 49;  // 49..66 receive the arm animation
inline constexpr i32 kBoss13ArmPart0 = 17;  // ... and drive nodes 17..34
// Parts.
inline constexpr i32 kBoss13Body = 0;
inline constexpr i32 kBoss13JawUpper = 7;
inline constexpr i32 kBoss13JawLower = 8;
inline constexpr i32 kBoss13BeamA = 35;
inline constexpr i32 kBoss13BeamB = 36;
inline constexpr u32 kBoss13PartScore = 1000;
inline constexpr i32 kBoss13KeyLife = 12287;

// Stage 13's own rows: the drone (enemy 4096), the light streak of the web
// sweep (shot 4096), the part blast (effect 4096), the defeat sequence.
inline constexpr u32 kBoss13DroneType = 0x1000;
inline constexpr u32 kBoss13StreakShot = 0x1000;
inline constexpr u32 kBoss13PartBlast = 0x1000;
inline constexpr u32 kBoss13DefeatSequence = 0x1002;

// Attack byte values, read by the drones.
enum Boss13Attack : u8 { kB13AttackNone = 0, kB13AttackBreakOff = 1, kB13AttackSelfDestruct = 2 };

// ---- Records -----------------------------------------------------------------

struct Boss13Part {
    u8 hit;
    u8 hit_last;
    u8 flash[2];  // per packet buffer
    u8 lockable;
    u8 hittable;
    u8 detached;
    i8 owner;     // -1: its own life, else the part whose life it uses
    i32 life;
    LockTarget target;
    CollisionShape shape;
    u32 score;
    Ptr32<const ShortVector> lock_point;
    LongVector lock_world;  // the target's source (playfield world units)
    Matrix saved_local;     // kept when its pod detaches
};

struct Boss13Pod {
    u8 active;
    u8 smoke;
    u8 pad[2];
    i32 frame;
    i32 position[3];  // node units
    i32 spin;         // 4,096 x 256 per turn
    i32 direction;
    i32 offset[3];
    i32 fall_velocity;
    ShortVector blast_offset;  // the smoke trail's point on the arm root
};

struct Boss13Beam {
    Ptr32<const struct Boss13BeamSegment> segments;
    i16 tail_window, head_window;
    i16 segment_count;
    i16 ready;
    Ptr32<PacketFT4> quads;  // segment_count x 2 buffers
    i16 dot_count[2];
    Ptr32<PacketFT4> dots[2];  // a row of dots x 2 buffers, per cut edge
    Ptr32<CoordNode> node;
};
struct Boss13Beams {
    i32 command;  // 1 extend, 2 withdraw; consumed when read
    u8 head_moving, head_done, tail_moving, tail_done;
    i16 head_progress, tail_progress;  // 0..4,096
    i16 tail_window, head_window;
    Boss13Beam beams[2];
    u8 head_grey, tail_grey;
    u8 pad[2];
};

struct Boss13Strand {
    Ptr32<CoordNode> node;
    Ptr32<const ShortVector> offset;
    i16 part;  // the arm-tip part it hangs on
    i16 pad;
    ScreenXY screen;
    i32 depth;
    LongVector world;  // the strand point (geometry units)
    i32 strength;      // 4,096 at set-up
    PacketFT4 glow[2];
    PacketGT3 triangles[2][2];
    PacketGT4 quads[2][2];
};
struct Boss13Web {
    i32 command;  // 1 charge, 2 release
    u8 charging, charged, releasing, released;
    u8 shield_up;
    u8 pad[3];
    i16 charge_progress, release_progress;
    i32 strand_count;
    i32 colour_counter;  // 0..15
    i32 full_length;
    ScreenXY centre;
    i32 centre_depth;
    u8 colour[3];
    u8 pad2;
    i32 grow, length;
    Boss13Strand strands[kBoss13Strands];
    CollisionShape shield;
};

struct Boss13Jaw {
    i32 command;  // 1 open, 2 close
    u8 opening, open, closing, closed;
    i16 opening_progress, closing_progress;
};
struct Boss13Fire {
    i16 previous;
    i16 strength;  // 0 off, 100 or 200
    ObjectHandle explosion;
};

// An angle with its velocity and ease word (4,096 x 256 per turn), and for
// pitch and roll the easing step and two divisors of their own.
struct Boss13Angle {
    i32 value, velocity, ease, target;
    i32 step, divisor, smoothing;
};

struct Boss13Camera {
    i32 scroll;  // camera y per frame
    i32 distance_target, distance, distance_ease;
    i32 pitch_target, pitch, pitch_ease;
    i32 angle_target, angle, angle_ease;
};

// The glow sphere of the entrance: a glow ring of the stage's effect
// library, with its position, shape and colour pairs.
struct Boss13Glow {
    Ptr32<EffectInstance> instance;  // null: the entrance runs without it
    i32 position[4];
    GlowRingShape shape;
    u32 colours[8];
    u32 flags;
};

struct Boss13Work {
    BossWork head;  // state, position x, y, z (playfield world units)
    i32 velocity[3];
    i32 velocity_ease[3];
    ModelInstance instances[kBoss13Parts];
    CoordNode nodes[kBoss13Nodes];
    KeyframeTracks tracks[kBoss13ArmTracks];
    i32 clock;
    i32 timer;
    i32 timer2;
    CommandSlotBlock<kBoss13Slots> commands;
    Boss13Angle pitch, yaw, roll;
    i32 heading, heading_velocity, heading_ease, heading_target;
    i32 fall_heading;
    i32 roll_speed, roll_speed_ease, roll_speed_target;
    Ptr32<CommandSlot> attack;
    Boss13Beams beams;
    Boss13Web web;
    Boss13Part parts[kBoss13Parts];
    Boss13Pod pods[kBoss13Pods];
    Boss13Camera camera;
    Boss13Jaw jaw;
    Boss13Fire fires[2];
    i16 flames[2];
    Boss13Glow glow;
    u8 step, side, sub_step;
    u8 defeat_signal;
    u8 attack_byte;
    u8 invulnerable;
    u8 debug;
    u8 pad;
    i32 saved_side;
    i32 timed_out;
    i32 defeat_at[4];  // the presentation's position words
    i32 life;
    i32 threshold;
};
static_assert(offsetof(Boss13Work, head) == 0);

inline Boss13Work* boss13(BossWork* b) { return reinterpret_cast<Boss13Work*>(b); }

// The beam's segment data: corners A0, B0 (near edge) and A1, B1 (far
// edge), their texture coordinates, the page and colour table, and the
// stretch of the beam's 0..4,096 length it covers.
struct Boss13BeamSegment {
    ShortVector corners[4];
    PacketUV uv[4];
    u16 tpage, clut;
    i16 start, end;
};
extern const Boss13BeamSegment g_boss13_beam_segments[2][kBoss13BeamSegments];

// ---- Data ------------------------------------------------------------------

// The part table's defaults.
struct Boss13PartRow {
    u8 lockable;
    u8 hittable;
    i8 owner;
    i32 life;  // -1: the body life
    ShortVector lock_point;
    u32 score;
};
extern const Boss13PartRow g_boss13_part_rows[kBoss13Parts];
extern const i8 g_boss13_parents[kBoss13Nodes];
extern const i8 g_boss13_pod_of_part[kBoss13Parts];  // -1: none
inline constexpr i32 kBoss13KeyParts[kBoss13Pods] = {18, 21, 23, 27, 30, 32};
// The two arm animations (A the attack pose, B the spread of the retreat):
// 50 frames, 18 tracks (nodes 49..57 the first arm, 58..66 the second, whose
// keys mirror the first's).
const void* boss13_arm_animation(i32 which);
// The collision points of a hittable part (null for the others) and of the
// web shield.
const CollisionPolygonList* boss13_part_points(i32 part);
const CollisionPolygonList* boss13_shield_points();
// Body life and threshold by mode and area level.
void boss13_life_for(i32 mode, i32 area_level, i32* life, i32* threshold);

// ---- Task, set-up, frame ---------------------------------------------------

void boss_task_stage13(void* params, u32 arg);
extern const BossTaskRow g_boss13_task_row;
i32 boss13_init(BossWork* boss);
i32 boss13_frame(BossWork* boss);

// ---- Body --------------------------------------------------------------------

void boss13_nodes_init(Boss13Work* b);
void boss13_parts_init(Boss13Work* b);
void boss13_update_parts(Boss13Work* b);
void boss13_part_damage(Boss13Work* b);
// Nodes 49..66 into nodes 17..34 (the arm pose), detached parts kept.
void boss13_arm_pose(Boss13Work* b);
void boss13_arm_start(Boss13Work* b, i32 which);
void boss13_arm_advance(Boss13Work* b);
void boss13_hit_flash(Boss13Work* b);
void boss13_parts_release_locks(Boss13Work* b);
void boss13_camera_init(Boss13Work* b);
void boss13_camera_scroll(Boss13Work* b);
// A point (geometry units) of a node into playfield world units.
LongVector boss13_node_point(const CoordNode* node, const ShortVector& offset);
// The pods whose key part is not detached.
i32 boss13_pods_intact(const Boss13Work* b);
bool boss13_phase1_holds(const Boss13Work* b);

// ---- States -------------------------------------------------------------------

i32 boss13_state_enter(BossWork* boss);
i32 boss13_state_entrance(BossWork* boss);
i32 boss13_state_sweep_begin(BossWork* boss);
i32 boss13_state_sweep_turn(BossWork* boss);
i32 boss13_state_sweep(BossWork* boss);
i32 boss13_state_dive_begin(BossWork* boss);
i32 boss13_state_dive(BossWork* boss);
i32 boss13_state_climb_begin(BossWork* boss);
i32 boss13_state_climb(BossWork* boss);
i32 boss13_state_return_begin(BossWork* boss);
i32 boss13_state_return(BossWork* boss);
i32 boss13_state_web_begin(BossWork* boss);
i32 boss13_state_web_sweep(BossWork* boss);
i32 boss13_state_retreat_begin(BossWork* boss);
i32 boss13_state_retreat(BossWork* boss);
i32 boss13_state_descend_begin(BossWork* boss);
i32 boss13_state_descend(BossWork* boss);
i32 boss13_state_knockdown_begin(BossWork* boss);
i32 boss13_state_knockdown(BossWork* boss);
i32 boss13_state_phase2_begin(BossWork* boss);
i32 boss13_state_shed(BossWork* boss);
i32 boss13_state_final_begin(BossWork* boss);
i32 boss13_state_final_pattern(BossWork* boss);
i32 boss13_state_final_end(BossWork* boss);
i32 boss13_state_roam_turn(BossWork* boss);
i32 boss13_state_roam(BossWork* boss);
i32 boss13_state_rise_begin(BossWork* boss);
i32 boss13_state_rise(BossWork* boss);
i32 boss13_state_death(BossWork* boss);
i32 boss13_state_defeat(BossWork* boss);
i32 boss13_state_defeated(BossWork* boss);
i32 boss13_state_end(BossWork* boss);

void boss13_glow_init(Boss13Work* b);
void boss13_glow_release(Boss13Work* b);

void boss13_award_bonus(Boss13Work* b);
void boss13_drop_items(Boss13Work* b);
void boss13_commands_stop(Boss13Work* b);

// ---- Devices ----------------------------------------------------------------------

// The four emission points (geometry units, body frame).
extern const ShortVector g_boss13_emission_points[4];
extern const i16 g_boss13_fan_offsets[4][4];

struct Boss13CommandHead {
    Ptr32<Boss13Work> boss;
    i32 frame;
    Ptr32<const ShortVector> points;
};
struct Boss13Spray {
    Boss13CommandHead head;
    i16 shots;
};
struct Boss13Fan {
    Boss13CommandHead head;
    i16 fire_frames[4];
    i16 offsets[4];
    i32 length;
};
struct Boss13Stream {
    Boss13CommandHead head;
    Ptr32<PlayerRecord> target;
    i16 accumulator;
    i16 rate;
    i16 speed;
    i16 shots;
};

CommandSlot* boss13_cmd_spray_start(Boss13Work* b, const ShortVector* points);
CommandSlot* boss13_cmd_fan_start(Boss13Work* b, const ShortVector* points, i32 n);
CommandSlot* boss13_cmd_stream_start(Boss13Work* b, const ShortVector* points, i32 rate);
i32 boss13_cmd_spray(CommandSlot* slot);
i32 boss13_cmd_fan(CommandSlot* slot);
i32 boss13_cmd_stream(CommandSlot* slot);
// A stream shot's direction (4,096 per turn): every 20th straight at the
// player, the others spread +-512 about a direction a quarter of the way
// from the player toward the boss's facing (r: a random 0..32,767).
i32 boss13_stream_angle(i32 to_player, i32 roll, i32 shot, i32 r);
// The final pattern's four aimed shots.
void boss13_aimed_volley(Boss13Work* b);
// The web sweep's light streak from the body's nose.
void boss13_web_sweep_shot(Boss13Work* b);
// The direction (4,096 per turn) from a playfield point to player 1.
i32 boss13_direction_to_player(const LongVector& from);

void boss13_pod_detach(Boss13Work* b, i32 pod, bool smoke);
void boss13_pods_step(Boss13Work* b);
void boss13_pods_check(Boss13Work* b);
void boss13_pods_clear(Boss13Work* b);

void boss13_beams_init(Boss13Work* b);
void boss13_beams_reset(Boss13Work* b);
void boss13_beams_step(Boss13Work* b);
// A progress (0..4,096) into its grey level and its window.
u8 boss13_beam_grey(i32 progress);
i16 boss13_beam_window(i32 progress);

void boss13_web_init(Boss13Work* b);
void boss13_web_step(Boss13Work* b);
void boss13_jaw_reset(Boss13Work* b);
void boss13_jaw_step(Boss13Work* b);
void boss13_fires_reset(Boss13Work* b);
void boss13_fires_set(Boss13Work* b, i16 strength);
void boss13_fires_step(Boss13Work* b);
void boss13_flames_reset(Boss13Work* b);
void boss13_flames_step(Boss13Work* b);
