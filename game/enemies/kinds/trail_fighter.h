// The trail fighter of stage 6: it flies scripted manoeuvres, each of its
// twelve patterns a list of up to five timed segments that give new
// targets for roll, pitch, yaw and heading, a new speed and climb rate,
// reached smoothly through angle followers; two engine trails come on by
// segment. After its last segment it accelerates away along its heading.
// Destroyed, it throws a small burst of shots at player 1.
//
// Fighter spawn parameter: bits 0-7 the pattern (0-11; others end the
// fighter unseen), bits 28-31 the item. Generator spawn parameter: bits
// 0-7 the frames between fighters less one, bits 8-15 the count (at most
// 8), bits 16-19 the pattern, bits 20-23 the placement mode (0: at the
// generator's position; 1 on the plane, 2 and up 512 units below it, at
// the placement points of patterns 0-2), bits 24-27 the first placement
// row, bits 28-31 the last fighter's item.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum TrailCopy { kTrailStage6, kTrailCopyCount };
struct TrailRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;
    u16 carrier_clut;
};
inline constexpr TrailRow kTrailRows[] = {
    {.stage = kStage6, .enemy_row = 23, .model_file = 195, .clut = 0x4235, .carrier_clut = 0x42B5},
};
static_assert(std::size(kTrailRows) == kTrailCopyCount);

inline constexpr i32 kTrailHitPoints = 511;
inline constexpr i32 kTrailPatterns = 12;
inline constexpr i32 kTrailSegments = 5;
inline constexpr i32 kTrailPlacements = 3;

struct TrailSegment {
    u16 end_frame;  // counted from the fighter's creation; 0: no such segment
    i16 roll, pitch, yaw, heading;                      // targets
    u16 roll_speed, pitch_speed, yaw_speed, heading_speed;  // the followers' maximum speeds
    i16 speed, climb;
    u8 trails;
};
extern const TrailSegment g_trail_segments[kTrailPatterns][kTrailSegments];

// Angles of the header: x the roll, y the pitch, z the yaw.
struct TrailFighterRecord {
    EnemyRecord header;
    ModelInstance model;
    CollisionShape shape;  // sphere of 3,072 on the position
    LockTarget target;     // 511 hit points, radius 12
    i16 flash_state;
    u16 frames;
    u16 segment;
    u16 pattern;
    i16 speed;
    AngleApproach roll, pitch, yaw, heading;  // heading: the direction of flight
    ObjectHandle trails[2];                   // slot -1: none
    u8 unused[66];
};
static_assert(offsetof(TrailFighterRecord, roll) == 142 && sizeof(TrailFighterRecord) == 248);

struct TrailGeneratorRecord {
    GeneratorRecord base;  // index: the next placement row
    u16 placement_mode;
    u16 unused;
};
static_assert(sizeof(TrailGeneratorRecord) == 60);

i32 trail_fighter_init(void* record, TrailCopy copy);
i32 trail_generator_init(void* record, TrailCopy copy);

i32 trail_generator_run(void* record);
i32 trail_fighter_manoeuvre(void* record);
i32 trail_fighter_cruise(void* record);
i32 trail_fighter_death_burst(void* record);
i32 trail_fighter_explode(void* record);
// 0 when destroyed.
i32 trail_fighter_damage(TrailFighterRecord* f);
void trail_fighter_move_draw(TrailFighterRecord* f);

// Its tail (enemy_kind.h): the bounds and the end; the hit check, the death
// burst and the explosion are its own.
inline constexpr KindTail<TrailFighterRecord> kTrailTail{.bounds = {-192, 192, -152, 152},
                                                        .free = object_end_free_models1};

extern const std::array<EnemyKindRows, kTrailCopyCount> g_trail_fighter_rows;
