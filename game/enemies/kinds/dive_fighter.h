// The diving turn fighter: a stage-2 flight of up to four that comes in at
// fixed places of the stage's world, dives at 45 degrees along one of four
// headings while levelling its bank, turns onto heading 16,384 pulling out
// of the dive and banking the other way, and accelerates away until its
// screen y passes -152. It moves in world space carried along with the
// camera, carries no items and does not count toward the gauge.
//
// Fighter spawn parameter: bits 0-7 the flight row (0-3; others end the
// fighter unseen). Generator spawn parameter: bits 0-7 the frames between
// fighters less one, bits 8-15 the count (at most 4; 0 still releases one).
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum DiveCopy { kDiveStage2, kDiveCopyCount };
struct DiveRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;
};
inline constexpr DiveRow kDiveRows[] = {
    {.stage = kStage2, .enemy_row = 20, .model_file = 113, .clut = 0x4232},
};
static_assert(std::size(kDiveRows) == kDiveCopyCount);

inline constexpr i32 kDiveHitPoints = 511;
inline constexpr i32 kDiveFlights = 4;
inline constexpr u16 kDiveTurnHeading = 16384;

// A flight row: where the generator places fighter k and how it dives.
struct DiveFlight {
    i16 bank;
    u16 heading;
    i16 speed;
    u16 dive_frames;
    i32 start[3];  // world units
};
extern const DiveFlight g_dive_flights[kDiveFlights];

// Angles of the header: x the bank, y the pitch, z the heading.
struct DiveFighterRecord {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;        // a root
    CollisionShape shape;  // sphere of 3,584 on the camera-relative position
    LockTarget target;     // 511 hit points, radius 14, on the camera-relative position
    i32 speed;
    i16 flash_state;
    u16 frames;
    AngleApproach bank, pitch, heading;
    i32 camera_position[3];  // recomputed every frame
};
static_assert(offsetof(DiveFighterRecord, shape) == 136 && offsetof(DiveFighterRecord, bank) == 212 &&
              sizeof(DiveFighterRecord) == 248);

i32 dive_fighter_init(void* record, DiveCopy copy);

i32 dive_generator_run(void* record);
i32 dive_fighter_descend(void* record);
i32 dive_fighter_turn(void* record);
i32 dive_fighter_escape(void* record);
i32 dive_fighter_explode(void* record);
void dive_fighter_move_draw(DiveFighterRecord* f);

// Its tail (enemy_kind.h): an explosion of its own; it escapes over the top
// edge (off the screen the target holds 0x7FFF, which is not above it).
KindLook dive_fighter_look(const DiveFighterRecord& f);
inline constexpr KindTail<DiveFighterRecord, u16> kDiveTail{
    .parts = kind_parts_unshaded<DiveFighterRecord>, .look = dive_fighter_look, .bounds = {-32768, 32767, -152, 32767},
    .free = object_end_free_models1, .timer = &DiveFighterRecord::frames, .explode = dive_fighter_explode};

extern const std::array<EnemyKindRows, kDiveCopyCount> g_dive_fighter_rows;
