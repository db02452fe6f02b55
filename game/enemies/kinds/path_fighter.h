// The path fighter squad of stage 6: a launcher releases seven fighters
// that come in from far away in the world as glowing red points of light,
// fly a scripted path, drop toward the camera, take up stations on an arc
// in front of the player, unfold their wings, chase and fire at player 1
// for about a second and a half, fold their wings and leave. Each fighter
// is a four-part model (body, a swivelling hull and two wings) flown by a
// step script; a second, smaller script on the hull opens and closes the
// wings. Both rows end at once outside stage 6.
//
// Launcher spawn parameter: bits 28-31, the item of the schedule's fourth
// fighter where both carry one. Fighter spawn parameter: bits 0-3 the
// flight script (0-7; 0 keeps still, 8 and above end the fighter unseen),
// bits 28-31 the item.
#pragma once
#include <cstddef>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/step_script_words.h"

struct PlayerRecord;

enum PathCopy { kPathStage6, kPathCopyCount };
struct PathRow {
    StageId stage;
    u16 enemy_row;     // the fighter; the launcher is the row after it
    i16 model_file;
    u16 clut;
    u16 carrier_clut;
};
inline constexpr PathRow kPathRows[] = {
    {.stage = kStage6, .enemy_row = 19, .model_file = 193, .clut = 0x4233, .carrier_clut = 0x42B3},
};
static_assert(std::size(kPathRows) == kPathCopyCount);

inline constexpr i32 kPathHitPoints = 511;
inline constexpr i32 kPathScripts = 8;
inline constexpr i32 kPathStations = 7;

// PathFighterRecord::flags.
inline constexpr u32 kPathAlive = 1;
inline constexpr u32 kPathLockKill = 2;
inline constexpr u32 kPathLight = 4;      // drawn as the glowing quad
inline constexpr u32 kPathWorld = 8;      // the position is in the world
inline constexpr u32 kPathWingsOpen = 16;
inline constexpr u32 kPathLeaving = 32;   // the escape test is on
inline constexpr u32 kPathHit = 64;       // hit this frame

// The speed profile of a move: accelerate, cruise, decelerate.
struct SpeedProfile {
    i16 accelerate, cruise, decelerate;
    i16 speed, step_up, step_down;
};
// The total frames (cruise + accelerate + decelerate). A zero top speed or
// frame count cruises nowhere and steps by nothing.
i32 speed_profile_init(i32 accelerate, i32 decelerate, i32 distance, i32 top_speed, SpeedProfile* profile);
// 1, 2, 3 while accelerating, cruising, decelerating; 0 when done.
i32 speed_profile_step(SpeedProfile* profile);

// A 64-bit count kept at 4-byte alignment, so that the record's alignment
// and size stay those of its 32-bit words.
typedef i64 PathWideCount __attribute__((aligned(4)));

// The flight steps' locals.
struct PathStepLocals {
    SpeedProfile profile;
    i16 frame;
    i16 saved_bias;
    u16 direction;
    i16 delay, divisor, station;
    i16 frame_a, frame_b;
    i16 pitch_speed;
    i32 target[2];
    i32 acceleration, climb;
    PathWideCount accumulator;  // a drop's height in 1/256 units: 2^23 units and more pass 32 bits
    i32 start_height;
};

struct PathFighterRecord;
// A hull or wing: a state taking (part, fighter), its pose relative to its
// parent node, its node and, on the hull, the wings' script.
struct PathPartRecord {
    Fn32<EmbeddedState> state;
    i32 position[3];
    u16 angles[3];
    i16 turn_speed;
    CoordNode node;
    u32 flags;  // bit 0 started
    StepScriptCursor cursor;
    u8 wing_phase;
    u8 wing_mode;
    u8 unused[2];
    Ptr32<PathFighterRecord> owner;
};

// Angles of the header: x the roll, y the pitch, z the heading.
struct PathFighterRecord {
    EnemyRecord header;
    ModelInstance models[4];  // body, hull, left and right wing (objects 0-3)
    CoordNode node;           // the body's, a root
    CollisionShape shape;     // sphere of 3,200 on the lock-on record's position
    LockTarget target;        // 511 hit points, radius 16
    PacketFT4 light[2];       // one per packet buffer
    u8 light_state, brightness, countdown, unused;
    u32 flags;                // kPath*
    i16 flash_state;
    u16 frames;
    i16 bias;
    i16 heading_speed, pitch_speed;
    StepScriptCursor cursor;
    PathStepLocals step;
    Ptr32<PlayerRecord> target_player;
    PathPartRecord parts[3];  // hull, left wing, right wing
    Ptr32<EnemyRecord> launcher;
    u8 pad[140];
};
static_assert(sizeof(PathFighterRecord) == 932);

struct PathLauncherRecord {
    EnemyRecord header;
    u16 position;   // in the schedule
    u16 frame;
    u16 alive;      // fighters released and not yet ended
    u8 reference_set;
    u8 unused;
    i32 x_reference;
    u8 pad[4];
};
static_assert(sizeof(PathLauncherRecord) == 64);

// The launch schedule: {frame, fighter parameter}, ended by frame 0xFFFF.
struct PathLaunch {
    u16 frame;
    u32 parameter;
};
inline constexpr u16 kPathScheduleEnd = 0xFFFF;
extern const PathLaunch g_path_schedule[8];

i32 path_fighter_init(void* record, PathCopy copy);
i32 path_launcher_init(void* record, PathCopy copy);
i32 path_launcher_run(void* record);
i32 path_launcher_wait(void* record);

i32 path_fighter_run(void* record);
i32 path_fighter_explode(void* record);
i32 path_fighter_release_wait(void* record);
i32 path_fighter_release(void* record);
i32 path_fighter_free(void* record);
// 1 when it installed another state.
i32 path_fighter_damage(PathFighterRecord* f);
// A kill's item: dropped in world space or in play space by the fighter's mode.
void path_fighter_item_drop(PathFighterRecord* f, u32 score);
void path_fighter_free_models(PathFighterRecord* f);
i32 path_fighter_onscreen(PathFighterRecord* f);
void path_fighter_draw(PathFighterRecord* f);
void path_fighter_draw_light(PathFighterRecord* f);
// The squad's one x reference: half the camera's follow x when the first
// fighter asks.
i32 path_fighter_x_reference(PathFighterRecord* f);
void path_fighter_to_play_space(PathFighterRecord* f);

i32 path_hull_run(void* part, void* fighter);
i32 path_wing_left_run(void* part, void* fighter);
i32 path_wing_right_run(void* part, void* fighter);
// A hull's or wing's pose into its node, then its model drawn lit (nothing
// in light mode).
void path_part_draw(PathPartRecord* part, PathFighterRecord* fighter, ModelInstance* model);

i32 path_step_place(StepScriptCursor* cursor, void* record);
i32 path_step_bias(StepScriptCursor* cursor, void* record);
i32 path_step_move(StepScriptCursor* cursor, void* record);
i32 path_step_drop(StepScriptCursor* cursor, void* record);
i32 path_step_station(StepScriptCursor* cursor, void* record);
i32 path_step_approach(StepScriptCursor* cursor, void* record);
i32 path_step_chase(StepScriptCursor* cursor, void* record);
i32 path_step_leave(StepScriptCursor* cursor, void* record);
i32 path_step_wings(StepScriptCursor* cursor, void* hull);

extern const std::array<EnemyKindRows, kPathCopyCount> g_path_fighter_rows;
