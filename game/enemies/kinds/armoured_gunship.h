// The armoured gunship: a body, two side parts that turn about the body's
// x axis and carry eight glows, and a rotor. On its first pass it climbs up
// through the screen armoured (it can be neither locked nor hurt); unless it
// is the fly-by it comes back down from the top, blows its side parts off as
// debris and, now vulnerable, fires fans of aimed shots from two guns,
// swings and rolls from side to side, and climbs out of the top again. No
// generator row. Copies: stage 2 twice (two rows, two gauge weights) and
// stage 5; they differ in the model file only.
//
// Spawn parameter: the variant: 0 the full run; 1 the fly-by (armoured
// throughout, leaves at the top with the gauge lowered); 2 a plain body
// without side parts, never armoured. A nonzero spawn x is a camera-local
// position; x 0 starts it below the playfield.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/pools/object_pool.h"
#include "game/render/centroid.h"

enum ArmouredCopy { kArmouredStage2, kArmouredStage2FlyBy, kArmouredStage5, kArmouredCopyCount };
struct ArmouredRow {
    StageId stage;
    u16 enemy_row;
    u32 weight;
    i16 model_file;
};
inline constexpr ArmouredRow kArmouredRows[] = {
    {.stage = kStage2, .enemy_row = 25, .weight = 0xF0000, .model_file = 121},
    {.stage = kStage2, .enemy_row = 41, .weight = 0x50000, .model_file = 121},
    {.stage = kStage5, .enemy_row = 20, .weight = 0xF0000, .model_file = 180},
};
static_assert(std::size(kArmouredRows) == kArmouredCopyCount);

inline constexpr i32 kArmouredHitPoints = 16383, kArmouredHitPointsPlain = 20479;
inline constexpr u16 kArmouredFlashClut = 0x4239;
enum ArmouredVariant : u32 { kArmouredFull = 0, kArmouredFlyBy = 1, kArmouredPlain = 2 };

struct ArmouredGunshipRecord {
    EnemyRecord header;
    ModelInstance models[4];  // body, first side part, rotor, second side part
    CoordNode nodes[4];       // 0 root; 1, 2, 3 its children
    CollisionShape shape;     // sphere of 8,192; armoured at first outside variant 2
    LockTarget target;
    i32 base_y;               // centre of the bob in the first sweeps
    i16 flash_state;
    u16 frame_counter;        // frames in the current state
    u16 fire_timer;           // frames since the last volley
    u16 first_sweep, second_sweep;
    u16 volley_count;         // pairs per sweep; later the final-volley switch
    u16 gun_angles[2];
    u16 volley_interval;
    u16 swing_counter;        // frames of the swing; also the debris timer
    i16 spin;                 // the side parts' turn (4,096 per turn); later the roll
    u16 side_parts_gone;
    u16 rotor_angle;
    i16 side;
    u16 attack_phase;
    u16 unused0;
    Ptr32<DebrisList> debris[2];
    i32 gun_points[2][4];     // from the position
    ObjectHandle glows[8];
    ClutLevel damage_level;
    u8 unused[6];
};
static_assert(offsetof(ArmouredGunshipRecord, shape) == 400 && offsetof(ArmouredGunshipRecord, base_y) == 468 &&
              offsetof(ArmouredGunshipRecord, debris) == 504 && offsetof(ArmouredGunshipRecord, glows) == 544 &&
              sizeof(ArmouredGunshipRecord) == 588);

i32 armoured_gunship_init(void* record, ArmouredCopy copy);

// States, one body for every copy.
i32 armoured_gunship_approach(void* record);
i32 armoured_gunship_return(void* record);
i32 armoured_gunship_attack(void* record);
i32 armoured_gunship_leave(void* record);
i32 armoured_gunship_death_spin(void* record);
i32 armoured_gunship_death_fall(void* record);
// Frees what debris is left and installs object_end_free_models4.
i32 armoured_gunship_end(void* record);

void armoured_gunship_move_draw(ArmouredGunshipRecord* g);
// 0 when destroyed.
i32 armoured_gunship_damage(ArmouredGunshipRecord* g);
// 0 when it left the top and ended as escaped.
i32 armoured_gunship_offscreen(ArmouredGunshipRecord* g);
i32 armoured_gunship_death_start(ArmouredGunshipRecord* g);
void armoured_gunship_aim_guns(ArmouredGunshipRecord* g);
bool armoured_gunship_armoured(const ArmouredGunshipRecord& g);

extern const std::array<EnemyKindRows, kArmouredCopyCount> g_armoured_gunship_rows;
