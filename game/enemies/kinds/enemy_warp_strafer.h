// The warp strafer of stage 3: it materialises near player 1 inside three
// converging beams (drawn and hittable only on the warp-in's flicker
// frames), drifts, strafes across the screen firing fans of shots for 180
// frames, then turns away from the player and leaves. Destroyed, it bursts
// at once or, with even chance, tumbles trailing smoke and explodes before
// it falls out of the screen. Its generator makes a formation of three: the
// leader (variant 0: 1535 hit points, its own colours, the item) and two
// escorts (variants 1 and 2). One copy.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum WarpStraferCopy { kWarpStraferStage3, kWarpStraferCopyCount };
struct WarpStraferRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr WarpStraferRow kWarpStraferRows[] = {{.stage = kStage3, .enemy_row = 2}};
static_assert(std::size(kWarpStraferRows) == kWarpStraferCopyCount);

inline constexpr i32 kWarpStraferModelFile = 133;
inline constexpr i32 kWarpStraferLeaderHitPoints = 1535, kWarpStraferHitPoints = 511;
inline constexpr i32 kWarpInFrames = 50;
inline constexpr i32 kWarpStraferGuns = 8;
// Spawn parameter: bits 0-7 the variant (0 the leader), bits 28-31 item.
// Generator: bits 0-7 interval, 28-31 item (to the leader); always three.

struct WarpStraferRecord {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;
    LockTarget target;
    i32 speed;            // the settle's length, then the strafe's push, then the leave's speed
    i16 flash_state;
    i16 timer;
    i16 shot_timer;       // also the warp-in's flicker divisor
    i16 shot_count;
    i16 shot_interval;    // after the kill: the death path (0 lock, 1 shot), then the crash time
    i16 side;             // +-1
    u8 variant;
    AngleApproach roll;   // angle x
    AngleApproach yaw;    // angle y
    AngleApproach heading;
    ObjectHandle beams[3];  // effect type 6
    ClutLevel clut_level;
};
static_assert(offsetof(WarpStraferRecord, shape) == 136 && offsetof(WarpStraferRecord, target) == 168 &&
              offsetof(WarpStraferRecord, speed) == 204 && offsetof(WarpStraferRecord, variant) == 220 &&
              offsetof(WarpStraferRecord, roll) == 222 && offsetof(WarpStraferRecord, beams) == 246 &&
              offsetof(WarpStraferRecord, clut_level) == 258 && sizeof(WarpStraferRecord) == 264);

i32 enemy_warp_strafer_init(void* record, WarpStraferCopy copy);
i32 enemy_warp_strafer_generator_init(void* record, WarpStraferCopy copy);

i32 enemy_warp_strafer_state_warp_in(void* record);
i32 enemy_warp_strafer_state_settle(void* record);
i32 enemy_warp_strafer_state_strafe(void* record);
i32 enemy_warp_strafer_state_leave(void* record);
i32 enemy_warp_strafer_state_explode(void* record);
i32 enemy_warp_strafer_state_crash(void* record);
i32 enemy_warp_strafer_generator_run(void* record);
void enemy_warp_strafer_move_draw(WarpStraferRecord* w);
// 0 when destroyed this frame (the death path noted), else 1.
i32 enemy_warp_strafer_hit_check(WarpStraferRecord* w);
// 1 inside, 0 when the crash fell out of the screen (no tally).
i32 enemy_warp_strafer_fall_check(WarpStraferRecord* w);
// The kill: the explode or the crash, run at once (1).
i32 enemy_warp_strafer_start_explode(WarpStraferRecord* w);

// Its tail (enemy_kind.h): the bounds of the leave and the end; the hit
// check and the explosion are its own.
inline constexpr KindTail<WarpStraferRecord> kWarpStraferTail{.bounds = {-192, 192, -152, 0x7FFF},
                                                             .free = object_end_free_models1};

extern const std::array<EnemyKindRows, kWarpStraferCopyCount> g_enemy_warp_strafer_rows;
