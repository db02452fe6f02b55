// The final boss's homing object: a shot-pool object of stage 9 (stage shot
// type 4101) with a long tail of segments. It flies from its launch point
// to a start point, then homes on player 1 with a speed that grows with its
// age and a turn that tightens and then loosens, until it leaves the
// screen or grows old. A glow of the stage's effect library marks the start
// point as it begins to home.
//
// Spawn parameter (u32): bit 31 = given (else 0x80E06080); byte 0 =
// segments n, byte 1 = speed divisor s, byte 2 = the start point's screen-y
// offset (signed), byte 3 flags. n <= 1 or s = 0 shows an error text for
// 180 frames, then the object ends.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/scene/effects/effect_library.h"
#include "game/scene/effects/fx_rings.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr u32 kHomingObjectDefaultParameter = 0x80E06080u;
inline constexpr u32 kHomingObjectLaunchParameter = 0x80D04020u;
inline constexpr u16 kHomingObjectShotRow = 5;  // stage 9's list
inline constexpr i32 kHomingObjectErrorFrames = 180;

struct HomingObjectSegment {
    i32 position[3];
    ScreenXY screen;
    u32 flags;      // the projection's; bit 31: off the screen
    i32 depth;
    i16 ribbon;     // the angle toward the next segment (65,536 a turn)
    i16 pad;
    PacketFT4 sprites[2];  // one per packet buffer
};
static_assert(sizeof(HomingObjectSegment) == 108);

struct HomingObject {
    ShotRecord header;  // cancel_state: the deferred next state
    i32 launch_counter;
    i32 age;
    i32 launch_point[4];
    i32 start_point[4];
    i16 launch_frames;
    i16 end_wait;
    u8 homing;
    u8 ending;
    u8 n;
    u8 released;
    Ptr32<HomingObjectSegment> segments;
    Ptr32<PlayerRecord> target;
    i32 heading;  // 1/256 of the 4,096-a-turn unit
    Ptr32<EffectInstance> fx;
    LongVector fx_position;
    GlowRingShape shape;
    u32 colours[10];
    u32 fx_flags;
    i16 depth;
    i16 scale;
    u32 parameter;
};
static_assert(offsetof(HomingObject, launch_counter) == sizeof(ShotRecord));

i32 homing_init(void* record);
i32 homing_fly(void* record);
i32 homing_finish(void* record);
i32 homing_parameter_error(void* record);

// Speed (world units a frame) by age and rank.
i32 homing_object_speed(i32 age, i32 rank);
// The turn divisor by age (the heading closes 1/d of its error a frame).
i32 homing_object_turn_divisor(i32 age);
