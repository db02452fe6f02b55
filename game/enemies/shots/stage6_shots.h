// Stage 6's homing dart and spinning bar, fired by the stage-6 carrier (the
// bar) and its pods (the dart). Both burst into small explosions when they
// touch the player, and the cancel mode bursts them too.
//
// The dart is a small sprite that can home on the player for a while.
// Spawn parameter: bits 0-3 the homing mode (0 none, 1 home then turn to the
// top of the screen, 2 weak homing then straight), bits 4-15 the homing
// frames (180 when 0), bit 31 no sound.
//
// The bar is a bar of light that grows to full length and turns about its
// centre as it flies, with two glow lines from its ends to its middle.
// Spawn parameter: bits 0-7 the spin period (96 when 0), bits 16-27 the
// length / 32 (128 when 0), bits 28-31 non-zero: the glow lines end deep
// below the plane instead of at the bar, bit 30 no muzzle spark, bit 31 no
// sound.
#pragma once
#include <cstddef>
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/pools/shots.h"
#include "host/types.h"

enum DartMode : u8 { kDartStraight = 0, kDartHomeThenUp = 1, kDartWeakHoming = 2 };

struct HomingDartRecord {
    ShotRecord header;
    AnimSprite sprite;      // one frame, turned by its corner table
    i32 target[3];
    i16 turn_step;
    i16 turn_rate;          // 128
    i16 counter;
    i16 homing_frames;
    u8 done;
    u8 mode;                // DartMode
    u8 aim_selector;        // 1: at the player
    u8 pad;
};
static_assert(offsetof(HomingDartRecord, target) == 152 && offsetof(HomingDartRecord, done) == 172 &&
              sizeof(HomingDartRecord) == 176);

i32 homing_dart_init(void* record);
i32 homing_dart_run(void* record);
i32 homing_dart_burst(void* record);

struct SpinningBarRecord {
    ShotRecord header;      // heading: the spin
    AnimSprite sprite;      // an eight-frame cycle; its quad is the bar
    ShortVector corners[4]; // geometry units
    i16 full_half_length;
    i16 half_length;
    i16 period;             // frames a turn
    i16 period_counter;
    u8 growing;
    u8 pad[3];
    ObjectHandle lines[2];  // the glow lines (effect 6)
};
static_assert(offsetof(SpinningBarRecord, corners) == 152 && offsetof(SpinningBarRecord, growing) == 192 &&
              sizeof(SpinningBarRecord) == 204);

i32 spinning_bar_init(void* record);
i32 spinning_bar_run(void* record);
i32 spinning_bar_burst(void* record);
// The spin's step and the bar's corners for the half extents (x, y) of the
// stage's bar.
void spinning_bar_corners(SpinningBarRecord* bar, const i16 half_extents[2]);
