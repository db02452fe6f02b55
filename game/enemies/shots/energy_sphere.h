// Stage 19's energy sphere and looping mine, and what the stage-9 tethered
// orb draws like the sphere: the two layers of quadrant sprites and the
// palette cycle (one copy per stage).
//
// The energy sphere is a large pulsing ball that a phase of the special
// attack spawns (aim mode 10) and steers: it charges in place, then rolls
// toward the player faster and faster; fire poured into it slows it, and it
// dies with a huge score when its hit points run out or when it leaves the
// screen. It is the target of every homing weapon fired without a lock,
// through the lock-on system's dummy target.
//
// The looping mine flies out, brakes, swings through a vertical loop and
// fires one bullet (global shot type 2) at its end. Spawn parameter: bits
// 0-3 the aimed flag (0: the bullet is aimed by the spawner's aim mode 8,
// else here with a random spread) and the sprite; bits 4-11 the loop frames
// (150 when 0); bits 12-27 the distance out (4,096 plus a random distance
// below 65,536 when 0).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/shots.h"
#include "host/types.h"

inline constexpr i32 kSphereQuadrants = 4;
// The sphere's and the orb's two layers of quadrant sprites.
struct SphereLayers {
    AnimSprite front[kSphereQuadrants];
    AnimSprite back[kSphereQuadrants];
};
static_assert(sizeof(SphereLayers) == 800);
void sphere_layers_init(SphereLayers* layers);
// Both layers around the screen point at the size (s = size x screen
// factor / 64), linked at the ordering depth; with `dim` set their colour
// is (size, size, size) by its low byte.
void sphere_layers_draw(SphereLayers* layers, const ScreenXY& centre, i32 size, i32 factor, i32 depth, bool dim);
// The position through g_eye_matrix: the screen point, the screen factor
// (5,767,168 / (4 x depth), 100 when the depth is 0) and the depth
// (screen depth / 4). False when the projection failed.
struct SphereView {
    ScreenXY xy;
    i32 factor;
    i32 depth;
};
SphereView sphere_view(const i32 position[3]);

// The palette cycle of stages 19 (the sphere's) and 9 (the orb's): the 29
// colours rotated left by the copy's step index, the first 15 uploaded to
// video memory at (769, 283); the index then counts down through 28..0.
enum SphereCycleCopy { kSphereCycleStage19, kSphereCycleStage9, kSphereCycleCopyCount };
inline constexpr i32 kSphereCycleColours = 29;
extern const u16 g_sphere_cycle_palette[kSphereCycleColours];
extern i32 g_sphere_cycle_index[kSphereCycleCopyCount];
void sphere_palette_cycle();
void orb_palette_cycle();

enum SpherePhase : i16 { kSphereCharge = 0, kSphereRoll = 1, kSphereDie = 2 };

struct EnergySphereRecord {
    ShotRecord header;
    SphereLayers layers;
    CollisionShape shape;   // radius size x 64
    i16 counter;
    i16 size;
    i16 phase;              // SpherePhase
    i16 shrink_step;        // 10 at the start
    i16 glow;               // the hit flash, 0..1,792
    i16 pad;
    ObjectHandle burst;     // the particle burst (slot -1: none)
};
static_assert(offsetof(EnergySphereRecord, layers) == 52 && offsetof(EnergySphereRecord, shape) == 852 &&
              offsetof(EnergySphereRecord, counter) == 884 && offsetof(EnergySphereRecord, burst) == 896 &&
              sizeof(EnergySphereRecord) == 900);

i32 energy_sphere_init(void* record);
i32 energy_sphere_run(void* record);

enum LoopingMinePhase : i16 { kLoopOut = 0, kLoopLoop = 1, kLoopFire = 2 };

struct LoopingMineRecord {
    ShotRecord header;      // zero (the first angle): the loop's angle
    AnimSprite sprite;
    CollisionShape box;
    i32 remaining;          // distance still to fly out
    i32 hit_points;         // g_rank + 220
    i32 full;               // the distance out; in the loop its centre's y
    i32 centre_z;
    i32 radius;
    i16 counter;
    u16 loop_frames;
    i16 phase;              // LoopingMinePhase
    u16 bullet_speed;
    u8 aimed;
    u8 loop_start;          // the counter's low byte as the loop began
    u8 pad[2];
};
static_assert(offsetof(LoopingMineRecord, box) == 152 && offsetof(LoopingMineRecord, remaining) == 184 &&
              offsetof(LoopingMineRecord, counter) == 204 && sizeof(LoopingMineRecord) == 216);

i32 looping_mine_init(void* record);
i32 looping_mine_run(void* record);
