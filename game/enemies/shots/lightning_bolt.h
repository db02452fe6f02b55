// Stage 9's lightning bolt, which the final boss fires (aim mode 10) and the
// special attack spawns as the stage's shot row 0. It snakes out in steps
// toward a point beside the player ship, on the side the ship is moving
// to, then races on along its last direction off the screen, lingers a few
// frames and fades. It is drawn as a ribbon of 15 jagged gouraud-shaded
// quads along a smooth spline through its recent steps, and it hurts the
// player along its whole length. Its path and samples live in two buffers
// of the general allocator, freed as it ends; every run state is also its
// cancel state, so the cancel mode leaves it alone.
//
// Spawn parameter: bits 8-11 the side distance (0: 12,800; 1: 11,264; 2:
// 9,216; 3 and more: 7,168); bit 31 no sound.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/motion/motion.h"
#include "game/play/pools/shots.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;

inline constexpr i32 kBoltPathPoints = 12;
inline constexpr i32 kBoltSamples = 16;

// The path: a count and its control points, with room for the point an
// open spline reads past the last.
struct LightningPath {
    i32 count;
    LongVector points[kBoltPathPoints + 1];
};
static_assert(offsetof(LightningPath, points) == 4 && sizeof(LightningPath) == 160);

struct LightningSample {
    PacketGT4 quads[2];  // per packet buffer
    i32 point[3];        // on the spline
    i32 projected[3];    // its playfield projection (the hit polyline's point)
    u8 flags;            // entry 0 bit 0: the head is off screen
    u8 pad[3];
};
static_assert(offsetof(LightningSample, point) == 104 && offsetof(LightningSample, projected) == 116 &&
              sizeof(LightningSample) == 132);
inline constexpr u8 kBoltHeadOff = 0x01;

struct LightningBoltRecord {
    ShotRecord header;
    u32 flags;                 // bit 0: the current state has run its first frame
    i32 head;                  // spline parameter of the head, 12 fraction bits
    i32 span;                  // spline parameter the ribbon covers
    Ptr32<PlayerRecord> target;
    Ptr32<PlayerRecord> second_target;
    Ptr32<LightningPath> path;
    Ptr32<LightningSample> samples;  // kBoltSamples of them
    CollisionShape shape;      // a polyline over the samples
    i16 speed;                 // spline parameter added a frame (5,000)
    i16 frames;                // frames in the current state
    i16 flash_counter;         // frames drawn
    i16 brightness;            // 256 = full
    u8 flash;
    u8 pad;
    u16 aim;                   // from the start toward the target point, 65,536 a turn
    i32 target_point[2];
    i32 origin[2];
};
static_assert(offsetof(LightningBoltRecord, flags) == 52 && offsetof(LightningBoltRecord, samples) == 76 &&
              offsetof(LightningBoltRecord, shape) == 80 && offsetof(LightningBoltRecord, aim) == 122 &&
              offsetof(LightningBoltRecord, origin) == 132 && sizeof(LightningBoltRecord) == 140);

i32 lightning_bolt_init(void* record);
i32 lightning_bolt_strike(void* record);
i32 lightning_bolt_fly_off(void* record);
i32 lightning_bolt_linger(void* record);
i32 lightning_bolt_fade(void* record);
i32 lightning_bolt_release(void* record);

void lightning_bolt_path_init(LightningBoltRecord* bolt);
void lightning_bolt_push_point(LightningBoltRecord* bolt, i32 x, i32 y, i32 z);
void lightning_bolt_sample(LightningBoltRecord* bolt);
void lightning_bolt_collide(LightningBoltRecord* bolt);
void lightning_bolt_flash(LightningBoltRecord* bolt);
void lightning_bolt_draw(LightningBoltRecord* bolt);
// The point beside the player on side 0 or 1, perpendicular to the line
// from the bolt's start to the player.
void lightning_bolt_side_point(const LightningBoltRecord* bolt, const PlayerRecord* player, i32 out[2], i32 side);
bool lightning_bolt_near(i32 x1, i32 y1, i32 x2, i32 y2, i32 limit);
void lightning_bolt_packets_init(LightningBoltRecord* bolt);
void lightning_bolt_free(LightningBoltRecord* bolt);
// The jag's seed: a generator value, 884,165 in place of 0 (a xorshift
// never leaves 0).
u32 lightning_bolt_jag_seed();
