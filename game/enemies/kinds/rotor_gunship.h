// The rotor gunship: a body and a rotor that spins about the body's vertical
// axis. It flies in below the player's plane from a side of the field,
// settles at a station point, rises to the plane turning its nose toward
// player 1, fires one aimed shot when the rank allows, hovers and flies
// off. Shot down, it falls as a spinning wreck trailing debris for 60
// frames before it explodes. Its generator releases formations from the
// scripted lists. Copies in stages 1 and 6 (the same tables; their own
// model files and palettes).
//
// Gunship spawn parameter: bits 0-7 the point (0-24) of its start and
// station tables, bits 8-15 the frame of the aim phase at which it fires,
// bits 16-23 the exit (0 swerve, else loop back), bits 28-31 the item kind.
// Generator spawn parameter: bits 0-7 the formation list (0-5), bits 28-31
// the item kind of the list's first gunship.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum RotorCopy { kRotorStage1, kRotorStage6, kRotorCopyCount };
struct RotorRow {
    StageId stage;
    u16 enemy_row;    // the generator row follows it
    i16 model_file;
    u16 flash_clut;   // the hit flash's CLUT; the item carrier's is 0x80 above it
};
inline constexpr RotorRow kRotorRows[] = {
    {.stage = kStage1, .enemy_row = 6, .model_file = 63, .flash_clut = 0x413D},
    {.stage = kStage6, .enemy_row = 17, .model_file = 198, .flash_clut = 0x4232},
};
static_assert(std::size(kRotorRows) == kRotorCopyCount);

inline constexpr i16 kRotorHitPoints = 255;
inline constexpr i32 kRotorPoints = 25;
inline constexpr i32 kRotorLists = 6;

enum RotorPhase : i16 {
    kRotorApproach = 1,
    kRotorRise = 2,
    kRotorAim = 3,
    kRotorHover = 4,
    kRotorExit = 5,
};

// Angles: x the roll, y the pitch, z the heading (65,536 per turn). The
// third word of the station holds the height; in the exit the station
// holds follow x - x and the heading at the exit's start, and in the wreck
// the rise start's third word is the spin speed.
struct RotorGunshipRecord {
    EnemyRecord header;
    ModelInstance models[2];  // body (object 0) and rotor (object 1)
    CoordNode nodes[2];       // body node (a root) and rotor node (its child)
    LockTarget target;        // 255 hit points, radius 16
    CollisionShape shape;     // sphere of 4,096 on the position
    i16 hit_points;           // the kind's own count beside the target's
    i16 phase;                // RotorPhase; 0 and 1 in the wreck
    i16 phase_frame;
    i16 exit_speed;
    i32 station[3];
    i32 rise_start[3];
    u16 rotor_angle;
    i16 flash_state;
    u16 hover_time;           // frames of the hover, from the generator's list
    u8 copy;                  // RotorCopy
    u8 unused;
};
static_assert(offsetof(RotorGunshipRecord, models) == 48 && offsetof(RotorGunshipRecord, target) == 224 &&
              offsetof(RotorGunshipRecord, shape) == 260 && offsetof(RotorGunshipRecord, station) == 300 &&
              offsetof(RotorGunshipRecord, hover_time) == 328 && sizeof(RotorGunshipRecord) == 332);

struct RotorGeneratorRecord {
    EnemyRecord header;
    i16 frame;          // stands still on a release frame
    i16 list_position;
};
static_assert(sizeof(RotorGeneratorRecord) == 52);

// A formation list record; a release frame of 0xFFFF ends the list.
struct RotorRelease {
    u16 point, release_frame, fire_frame, hover_time, exit_style;
};
inline constexpr u16 kRotorListEnd = 0xFFFF;

i32 rotor_gunship_init(void* record, RotorCopy copy);
i32 rotor_generator_init(void* record, RotorCopy copy);

// States and steps, shared by all copies.
i32 rotor_generator_run(void* record);
i32 rotor_gunship_run(void* record);
i32 rotor_gunship_wreck(void* record);
void rotor_gunship_approach(RotorGunshipRecord* r);
void rotor_gunship_rise(RotorGunshipRecord* r);
void rotor_gunship_aim(RotorGunshipRecord* r);
void rotor_gunship_fire(RotorGunshipRecord* r);
void rotor_gunship_exit_swerve(RotorGunshipRecord* r);
void rotor_gunship_exit_loop(RotorGunshipRecord* r);
void rotor_gunship_damage(RotorGunshipRecord* r);
void rotor_gunship_draw(RotorGunshipRecord* r);

// Its tail (enemy_kind.h): the bounds of the exit and the end of a lock
// kill or an escape; the hit check (a shot kill wrecks it) is its own.
inline constexpr KindTail<RotorGunshipRecord> kRotorTail{.bounds = {-176, 176, -136, 136},
                                                        .free = object_end_free_models2};

// The lists and point tables (playfield points), shared by the copies.
extern const RotorRelease* const g_rotor_lists[kRotorLists];
struct RotorPoint {
    i16 x, y;
};
extern const RotorPoint g_rotor_start_points[kRotorPoints];
extern const RotorPoint g_rotor_station_points[kRotorPoints];

extern const std::array<EnemyKindRows, kRotorCopyCount> g_rotor_gunship_rows;
