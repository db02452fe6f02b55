// The homing missile: a lockable, destructible missile of the shot pool,
// row 0 of the shot lists of stages 2 and 3. It drifts out of its launcher
// while turning toward the player, then homes on the player for a time that
// grows with the rank and flies on straight, trailing a coloured ribbon. Its
// flight is a step script of two steps (launch, home). The claws of the
// twin-claw enemy fire it in fans; other kinds of the two stages fire it by
// the same type id. It is no enemy: nothing is tallied.
//
// Spawn parameter: bits 8-15 the high byte of the first heading (heading =
// parameter & 0xFF00); bits 0-7 the launch step's frames (0: 30); bit 31 no
// launch sound.
#pragma once
#include <cstddef>
#include "game/draw2d/ribbon.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "game/render/ot_links.h"
#include "host/ptr32.h"
#include "host/types.h"

// The missile's model: object 0 of entry 2 of resource 21.
inline constexpr i32 kHomingMissileModelFile = 21;
// Its row in the shot lists of stages 2 and 3.
inline constexpr u16 kHomingMissileShotRow = 0;

inline constexpr i32 kHomingMissileHitPoints = 43;
inline constexpr i16 kHomingMissileLaunchFrames = 30;  // for a zero low byte
inline constexpr u16 kHomingMissileFlashClut = 0x463C;

// HomingMissileRecord::flags.
inline constexpr u32 kHomingMissileEntered = 1u << 0;
inline constexpr u32 kHomingMissileRibbonOn = 1u << 1;
inline constexpr u32 kHomingMissileLeftScreen = 1u << 2;  // else destroyed

struct HomingMissileRecord {
    ShotRecord header;            // angle: the heading; zero: the spin; pair_second: the second angle
    ModelInstance model;
    LockTarget target;            // at the position
    CollisionShape box;           // 1,536 a side, its corner at the position - 768
    u32 flags;
    i16 end_counter;
    i16 age;                      // frames flown
    i16 flash_state;
    u16 pad0;
    Ptr32<Ribbon> ribbon;         // none when its allocation failed
    StepScriptCursor cursor;
    i16 timer;                    // the steps' locals
    i16 speed;
    Ptr32<PlayerRecord> aim;      // player 1
    i16 turn_speed;
    u16 wanted;
    u16 ribbon_counter;
    u8 pad1[18];
};
static_assert(offsetof(HomingMissileRecord, model) == 52 && offsetof(HomingMissileRecord, target) == 68 &&
              offsetof(HomingMissileRecord, box) == 104 && offsetof(HomingMissileRecord, flags) == 136 &&
              offsetof(HomingMissileRecord, cursor) == 152 && offsetof(HomingMissileRecord, aim) == 168 &&
              sizeof(HomingMissileRecord) == 196);

i32 homing_missile_init(void* record);
i32 homing_missile_fly(void* record);
// The cancel state: a burst, no score.
i32 homing_missile_cancel(void* record);
i32 homing_missile_end(void* record);
// The per-frame parts of the flight: 1 when damage destroyed it, 1 when
// it flew off the screen (both install the end state); the drawing also
// submits its hit box and feeds its ribbon.
i32 homing_missile_damage(HomingMissileRecord* missile);
i32 homing_missile_offscreen(HomingMissileRecord* missile);
void homing_missile_draw(HomingMissileRecord* missile);
i32 homing_missile_step_launch(StepScriptCursor* cursor, void* record);
i32 homing_missile_step_home(StepScriptCursor* cursor, void* record);
