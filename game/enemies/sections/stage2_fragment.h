// The fragments of stage 2's bursting capsule (row 33; stage2_capsule.h).
// A fragment is a lockable, shootable piece of one of eight shapes (its
// variant, written by the capsule) that flies off in a spread, spins,
// slows and ends when its life of 540 frames has run out, when it has
// flown too far from the camera, or when destroyed: 300 points, by lock or
// by shot, paid once even when both kill it on one frame.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"

inline constexpr i32 kStage2FragmentFile = 124;  // r2/piece.bin
inline constexpr u16 kStage2FragmentRow = 33;

// The fragments' eight shapes.
inline constexpr u32 kFragmentVariants = 8;
struct FragmentVariant {
    u16 entry;
    i16 spin_base;
    u16 radius;       // lock-on target radius
    u16 burst_scale;  // the destruction effect's scale
};
inline constexpr FragmentVariant kFragmentVariantRows[kFragmentVariants] = {
    {2, 256, 24, 8192},    {381, 256, 24, 8192},  {781, 512, 16, 6144},  {994, 512, 16, 6144},
    {1210, 512, 16, 6144}, {1391, 768, 8, 4096},  {1518, 768, 8, 4096},  {1645, 768, 8, 4096},
};
inline constexpr i16 kFragmentLife = 540;
inline constexpr i32 kFragmentHitPoints = 511;
inline constexpr u32 kFragmentScore = 300;
// The greatest distance from the camera (in the turned y-z plane).
inline constexpr i64 kFragmentRange = 32768;

struct FragmentRecord {
    EnemyRecord header;
    ModelInstance model;
    CollisionShape shape;    // matrix points on the camera-space matrix
    LockTarget target;       // at the record position
    u8 target_active;
    u8 pad0;
    i16 rotation[3][3];      // its own turn
    i32 world[3];            // geometry units
    Matrix camera;           // camera-space pose
    Ptr32<const CollisionPolygonList> points;
    i16 spin[3];             // x, y, z
    i16 life;
    u16 variant;             // written by the capsule
    u16 pad1;
    i32 drift[3];
};
static_assert(sizeof(FragmentRecord) == 224 && offsetof(FragmentRecord, model) == 48 &&
              offsetof(FragmentRecord, target) == 96 && offsetof(FragmentRecord, camera) == 164);

// The point list of a variant's collision shape.
const CollisionPolygonList* fragment_points(u32 variant);

i32 stage2_fragment_init(void* record);
i32 stage2_fragment_run(void* record);
// A camera-space position (world units) back into the world: with K =
// g_camera_rotation, position = K x position + K's translation x 32.
void camera_pose_to_world(i32 position[3]);

extern const std::array<EnemyKindRows, 1> g_stage2_fragment_rows;
