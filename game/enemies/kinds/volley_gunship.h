// The volley gunship: a body and four gun arms. It comes in upside down
// from one side of the playfield and rolls upright while it brakes, opens
// its arms, turns to face player 1 and fires volleys of shot pairs spread in
// a fan, closes its arms and leaves sideways, rolling, with two jet flames.
// Killed, it tumbles for 97 frames with blasts along its arms. Copies in
// stages 3 and 6 (their own model file and gauge weight); no generator row.
//
// Spawn parameter: bit 0 the side (0: enters from the left, moving right);
// bits 8-15 the number of volleys (0: the area level, at most 4).
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum VolleyCopy { kVolleyStage3, kVolleyStage6, kVolleyCopyCount };
struct VolleyRow {
    StageId stage;
    u16 enemy_row;
    u32 weight;
    i16 model_file;
};
inline constexpr VolleyRow kVolleyRows[] = {
    {.stage = kStage3, .enemy_row = 18, .weight = 0x80000, .model_file = 141},
    {.stage = kStage6, .enemy_row = 30, .weight = 0x50000, .model_file = 201},
};
static_assert(std::size(kVolleyRows) == kVolleyCopyCount);

inline constexpr i32 kVolleyHitPoints = 6143;
inline constexpr u16 kVolleyFlashClut = 16762;

struct VolleyGunshipRecord {
    EnemyRecord header;
    ModelInstance models[5];  // body, four gun arms; instance i on node i
    CoordNode nodes[5];       // 0 root, 1-4 its children
    CollisionShape shape;     // sphere of 7,168 on the position
    LockTarget target;
    i16 side_speed;    // sideways speed when leaving
    i16 flash_state;
    i16 timer;
    i16 shot_count;    // pairs fired in the volley; the blast row while dying
    i16 volley_shots;  // by rank; the blast column while dying
    i16 volleys;
    i16 volley;
    i16 volley_pause;
    i16 arm_open;      // 0-48
    i16 closing;
    i16 side;          // +1 from the left, -1 from the right
    i16 roll_step;     // the x-angle change of the frame
    AngleApproach heading;  // the z angle while aiming; its speed and limit roll it when leaving
    ObjectHandle jets[2];
};
static_assert(offsetof(VolleyGunshipRecord, models) == 48 && offsetof(VolleyGunshipRecord, shape) == 488 &&
              offsetof(VolleyGunshipRecord, target) == 520 && offsetof(VolleyGunshipRecord, side_speed) == 556 &&
              offsetof(VolleyGunshipRecord, heading) == 580 && sizeof(VolleyGunshipRecord) == 596);

i32 volley_gunship_init(void* record, VolleyCopy copy);

// States, one body for both copies.
i32 volley_gunship_roll_in(void* record);
i32 volley_gunship_aim(void* record);
i32 volley_gunship_volleys(void* record);
i32 volley_gunship_leave(void* record);
i32 volley_gunship_destroyed(void* record);
i32 volley_gunship_dying(void* record);

// 0 when the gunship has just been destroyed, else 1.
i32 volley_gunship_damage(VolleyGunshipRecord* v);
void volley_gunship_move_draw(VolleyGunshipRecord* v);

// Its tail (enemy_kind.h): the bounds it leaves by and the end-next-frame
// state.
inline constexpr KindTail<VolleyGunshipRecord> kVolleyTail{.bounds = {-192, 192, -152, 32767},
                                                          .free = object_end_free_models5};

extern const std::array<EnemyKindRows, kVolleyCopyCount> g_volley_gunship_rows;
