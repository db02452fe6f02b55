// The encroachment warning squad: global enemy types 1 (the flyer) and 2
// (the squad spawner). While the shown gauge stands at 90-99 %, the
// warning spawner (game/play/gauges/feedback.h) starts a squad every 300 frames in
// a free slot; the squad releases its flyers from one point, one every
// interval + 1 frames. Each flyer sweeps an accelerating spiral across the
// play area, fading out in the lower part of the field and back in above
// it, can be shot down for a small score and a drop of the gauge, and
// leaves silently off screen. A flyer lowers its slot's alive counter when
// it is freed, and so does a flyer that could not be made.
//
// Squad spawn parameter: bits 0-7 the interval, bits 8-15 the count (at
// most 5), bits 16-23 the side (0-3), bits 24-27 the slot. Flyer spawn
// parameter: bit 0 the slot, bits 8-9 the side.
#pragma once
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"

inline constexpr i32 kWarningFlyerHitPoints = 256;
inline constexpr i32 kWarningModelFile = 14;
inline constexpr i32 kWarningBodyEntry = 2;
inline constexpr i32 kWarningWingEntry = 262;  // a word offset into the file
inline constexpr u16 kWarningFadeMax = 248;

struct WarningSquadRecord {
    EnemyRecord header;
    u16 timer;      // frames until the next release
    u16 remaining;  // flyers still to release
    u16 side;       // 0-3
    u16 slot;       // 0-15; the flyers keep bit 0
    u8 unused[4];
};
static_assert(sizeof(WarningSquadRecord) == 60);

// The flyer's modes: 0 visible and hittable, 1 fading out, 2 invisible (no
// shape, no damage), 3 fading in.
enum WarningMode : u16 { kWarningVisible = 0, kWarningFadingOut = 1, kWarningHidden = 2, kWarningFadingIn = 3 };

// Angles: only z, the heading, turns.
struct WarningFlyerRecord {
    EnemyRecord header;
    ModelInstance models[3];  // body, first wing, second wing
    CoordNode nodes[3];       // a root and two children
    CollisionShape shape;     // sphere of 2,048 on the position
    LockTarget target;        // 256 hit points; never offered to the lock-on system
    i16 screen_x, screen_y;   // last frame's projection
    i32 speed;                // 512, +1 a frame
    i16 flash_state;
    i16 spin;                 // the wings' turn (4,096 per turn)
    u16 fade;                 // 0 opaque .. 248
    u8 slot;                  // g_warning_squad_alive's counter
    u8 side;
    u16 mode;                 // WarningMode
    ClutLevel clut_level;
};
static_assert(offsetof(WarningFlyerRecord, nodes) == 96 && offsetof(WarningFlyerRecord, shape) == 312 &&
              offsetof(WarningFlyerRecord, target) == 344 && offsetof(WarningFlyerRecord, speed) == 384 &&
              sizeof(WarningFlyerRecord) == 404);

// Squad.
i32 warning_squad_init(void* record);
i32 warning_squad_run(void* record);
// Flyer: states, then the steps of its run.
i32 warning_flyer_init(void* record);
i32 warning_flyer_run(void* record);
i32 warning_flyer_explode_start(void* record);
i32 warning_flyer_explode(void* record);
i32 warning_flyer_end_wait(void* record);
i32 warning_flyer_free(void* record);
void warning_flyer_move_draw(WarningFlyerRecord* f);
// 1 while the flyer lives, 0 when it was destroyed.
i32 warning_flyer_damage(WarningFlyerRecord* f);
// 1 on screen; 0 when it left (locks released, the state its end).
i32 warning_flyer_onscreen(WarningFlyerRecord* f);

// The flat textured triangles and quads of the instance's current packet
// buffer drawn semi-transparent in the colour (red in the low byte).
void model_packets_set_blend(ModelInstance* instance, u32 colour);
// count words `stride` bytes apart from `first` set to value.
void fill_words_strided(u32* first, u32 stride, u32 count, u32 value);
