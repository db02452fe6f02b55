// The laser volley of ship set 1's special attack: 32 lasers launched two a
// frame fly to random points ahead of the ship and burst into double rings
// that blast what they cover; a launch flash at the ship.
//
// A volley laser's state returns 0 to be run again at once and nonzero to
// end its turn.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

struct SpecialState;
struct SpecialWork;

struct VolleyLaser;
using VolleyLaserState = i32(Ptr32<VolleyLaser>* slot, VolleyLaser* laser);

inline constexpr u32 kVolleyLasers = 32;
inline constexpr u32 kVolleyTrail = 8;
inline constexpr u32 kVolleyTrailQuads = 6;
inline constexpr u32 kFanTriangles = 12;

struct VolleyLaser {
    Fn32<VolleyLaserState> state;
    u16 index;
    i16 age;
    i32 x, y, z;
    i32 vx, vy, vz;
    i16 target[3];           // geometry units
    i16 coast;               // frames left coasting, -1 before
    i16 trail[kVolleyTrail][3];
    u8 slots, points, alternate, newest;
    PacketGT4 quads[2][kVolleyTrailQuads];
    u32 trail_mode[2][2];
    PacketG3 fans[2][2][kFanTriangles];  // per buffer: first and second fan
    u32 fan_mode[2][2][2];
    u8 fan_second[2][2];     // per buffer and fan: switched to its second colours
    i16 burst;               // 0..62
};

struct LaunchFlash {
    u32 mode[2][2];
    PacketG4 ring[2][32];
    PacketG3 rays[2][6];
};

struct VolleyBlock {
    Ptr32<LaunchFlash> flash;      // null once finished
    Ptr32<VolleyLaser> lasers[kVolleyLasers];
    u8 start_delay;
    u8 flash_frame;
    u16 launched;                  // 32 when idle
    u16 angle_a, angle_b;
};
extern VolleyBlock g_volley;

// Per stage and at each volley: the lasers cleared, start delay 4, launch
// count 32, no launch flash.
void special_volley_reset();
void laser_volley_start();
// Launches volley laser n: 1 when its slot was free and its record made.
i32 laser_launch(i32 n);
// The volley's main hook.
i32 laser_volley_update(SpecialState* state, SpecialWork* work);

// The laser-volley task: nothing creates it any more, and an entry that
// does run ends itself at once.
void laser_volley_task(void* params, u32 arg);
