// Stage 6's weapons platform: the large structure that follows the carrier
// onto the screen on a keyframe track, turning a quarter turn about z as it
// comes. By the encroachment tier at its spawn it carries either missile
// hatches (tiers 0 and 1) or eight pop-up gun turrets (tier 2), of which it
// keeps at most four active at a time, waking them in random order. It
// writes its position, velocity x and angles into its children every frame
// and counts them; once they are spent it falls away along its track's
// last step.
//
// A pop-up turret hides in the deck until the platform wakes it: it then
// counts as appeared, rises, unfolds its gun and spins its gun head while
// firing from one of four muzzles, reversing its spin after each salvo.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/section_burst.h"
#include "game/enemies/sections/stage6_parts.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/motion.h"

inline constexpr u16 kS6PlatformRow = 36, kS6PlatformHatchRow = 37, kS6MissileCradleRow = 38,
                     kS6PopupTurretRow = 39, kS6CradleMissileRow = 40;
inline constexpr i16 kS6PlatformPathEnd = 4560;
inline constexpr i32 kS6PopupTurretHitPoints = 511;

// A part of the turret in platform space (world units) and its turn.
struct TurretPart {
    i32 x, y, z, spare;
    u8 unread[8];
    u16 angles[4];
    u8 cleared[8];
};
static_assert(sizeof(TurretPart) == 40);

struct PopupTurretRecord {
    EnemyRecord header;
    CollisionShape shape;   // sphere around view: rams the ship only
    LockTarget target;      // source pivot
    ModelInstance models[8];
    TurretPart base_part;   // its y rises
    TurretPart gun_part;    // its yaw spins
    i32 pivot[3];           // world
    i32 view[3];            // camera space
    i32 ot_bias;
    i16 timer;
    i16 spin_speed;
    SectionBurst burst;
    i16 flash;
    i16 fire_timer;
    Ptr32<const i8> draw_cursor;
    u8 may_leave;
    u8 destroyed;           // read by the platform
    u8 exploding;
    u8 reverse;
    u8 alive;
    u8 active;              // written by the platform
    i8 shots_left;
    u8 pad[9];
};
static_assert(offsetof(PopupTurretRecord, models) == 116 && offsetof(PopupTurretRecord, base_part) == 244 &&
              offsetof(PopupTurretRecord, draw_cursor) == 368 && sizeof(PopupTurretRecord) == 388);

struct PlatformRecord {
    EnemyRecord header;
    ModelInstance models[5];
    ObjectHandle cradles[16];   // group h for hatch h
    ObjectHandle hatches[4];
    ObjectHandle turrets[8];
    ObjectHandle missiles[16];  // group h for hatch h
    Ptr32<const SplineTrack> path;
    i32 z_offset;
    i32 ot_bias;
    i16 timer;
    i16 to_arm;
    i16 capacity;               // activation places this frame
    i16 picks_left;
    i16 live_a, live_b;         // children counted this frame
    u16 tier;
    u8 may_leave;
    u8 falling;
    u8 turret_mode;
    i8 pick_list[9];            // ended by -1
    u8 children_out;
    u8 pad[57];
};
static_assert(offsetof(PlatformRecord, cradles) == 128 && offsetof(PlatformRecord, path) == 304 &&
              offsetof(PlatformRecord, pick_list) == 333 && sizeof(PlatformRecord) == 400);

// A bay door of the platform in missile mode. The platform writes its
// position, velocity x and angles every frame; an armed hatch waits out its
// open timer and then swings open over 60 frames.
struct PlatformHatchRecord {
    EnemyRecord header;
    ModelInstance models[1];
    Ptr32<PlatformRecord> platform;  // written by the platform
    i32 mount[4];                    // door offset in platform space, spare word
    u16 mount_angles[8];             // z swings open
    i32 ot_bias;
    i16 timer;                       // open timer from the platform, then the swing
    u8 may_leave;                    // seen on screen once
    u8 armed;                        // set by the platform
    u8 pad[12];
};
static_assert(offsetof(PlatformHatchRecord, platform) == 64 && offsetof(PlatformHatchRecord, timer) == 104 &&
              sizeof(PlatformHatchRecord) == 120);

i32 platform_hatch_init(void* record);
i32 platform_hatch_closed(void* record);
i32 platform_hatch_opening(void* record);
i32 platform_hatch_open(void* record);
i32 platform_hatch_end(void* record);
void platform_hatch_draw(PlatformHatchRecord* h);
// The armed hatch's load as it starts opening: four missile cradles and
// four cradle missiles into its groups of the platform's slots.
void platform_hatch_load(PlatformHatchRecord* h);

// The door's swing: sideways, up and its turn, by the remaining count.
extern const u16 kHatchSwingX[60];
extern const u16 kHatchSwingY[60];
extern const u8 kHatchSwingAngle[60];

i32 platform_init(void* record);
i32 platform_enter(void* record);
i32 platform_cruise(void* record);
i32 platform_fall(void* record);
i32 platform_end(void* record);
// Frees the platform's five instances and ends it.
inline constexpr auto& platform_free = object_end_free_models_of<PlatformRecord, 0>;
void platform_move(PlatformRecord* p);
void platform_draw(PlatformRecord* p);
i32 platform_pick_hatch(PlatformRecord* p);
i32 platform_pick_turret(PlatformRecord* p);

i32 popup_turret_init(void* record);
i32 popup_turret_hidden(void* record);
i32 popup_turret_rise(void* record);
i32 popup_turret_unfold1(void* record);
i32 popup_turret_unfold2(void* record);
i32 popup_turret_unfold3(void* record);
i32 popup_turret_spinup(void* record);
i32 popup_turret_fire_state(void* record);
i32 popup_turret_reverse(void* record);
i32 popup_turret_wreck(void* record);
i32 popup_turret_drift(void* record);
i32 popup_turret_end(void* record);
// Frees the turret's eight instances and ends it.
inline constexpr auto& popup_turret_free = object_end_free_models_of<PopupTurretRecord, 0>;
void popup_turret_draw(PopupTurretRecord* t);
void popup_turret_spin(PopupTurretRecord* t);
void popup_turret_damage(PopupTurretRecord* t);
void popup_turret_fire(PopupTurretRecord* t);
void popup_turret_turn(PopupTurretRecord* t);
void popup_turret_spin_down(PopupTurretRecord* t);
void popup_turret_burst(PopupTurretRecord* t);
void popup_turret_target_update(PopupTurretRecord* t);

// The camera-space point of a point in the platform's frame (world units),
// raised by dy along the platform's y.
void stage6_platform_point(const EnemyRecord& platform, const i32 at[3], i32 dy, i32 out[3]);

// The platform's track (16 keys, frames 3720 to 4560).
const SplineTrack* stage6_platform_path();

// The turret's rise, by the remaining count; its spin-up and its turn.
extern const i16 kPopupTurretRise[60];
extern const u8 kPopupTurretSpin1[120];
extern const u8 kPopupTurretSpin2[120];

extern const std::array<EnemyKindRows, 3> g_stage6_platform_rows;
