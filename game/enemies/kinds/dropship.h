// The dropship: a lockable ship that comes down to a hovering height, shows
// two coloured rings while it carries enemies (stage 3 only: stage 2's
// effect list has no ring), releases them one by one and then accelerates
// away up the screen. Only lock-on weapons damage it; shots make it flash.
// Copies in stage 2 (it carries the global item carrier) and stage 3 (the
// stage's row 6); neither has a generator row.
//
// Spawn parameter: bits 0-3 the entry mode (0 from z -16,384 at the screen
// row 184, 1 turned and at its spawn point, 2 from z -16,384 at row 376);
// bits 8-15 the carried count; bits 16-19 the row of the release table
// (above 5: the dropship ends unseen and uncounted); bits 20-27 the release
// interval (45 when 0); bits 28-31 go to the last released enemy.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/pools/object_pool.h"

enum DropshipCopy { kDropshipStage2, kDropshipStage3, kDropshipCopyCount };
struct DropshipRow {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
    i16 model_entry;
    u16 released_type;  // a global type below 4,096
    i32 hover_height;   // z of the hover
    i32 sphere_radius;
    i32 hit_points;
    u16 target_radius;
    i16 draw_bias;
};
inline constexpr DropshipRow kDropshipRows[] = {
    {.stage = kStage2, .enemy_row = 27, .model_file = 19, .model_entry = 1681, .released_type = 0,
     .hover_height = -16384, .sphere_radius = 6144, .hit_points = 1023, .target_radius = 24, .draw_bias = -128},
    {.stage = kStage3, .enemy_row = 17, .model_file = 19, .model_entry = 2, .released_type = 4102,
     .hover_height = -98304, .sphere_radius = 13312, .hit_points = 1535, .target_radius = 52, .draw_bias = 0},
};
static_assert(std::size(kDropshipRows) == kDropshipCopyCount);

inline constexpr i16 kDropshipDefaultInterval = 45;
inline constexpr i16 kDropshipFirstRelease = 300;  // hover frames before the first
inline constexpr i16 kDropshipRingFrame = 120;
inline constexpr i16 kDropshipDyingFrames = 80;
inline constexpr u32 kDropshipReleaseRows = 6;

struct DropshipRecord {
    EnemyRecord header;
    ModelInstance model;
    Matrix matrix;           // the object's matrix, written each frame
    CollisionShape sphere;   // at the position: flashes only
    LockTarget target;       // at the position
    i16 flash_state;
    i16 hover_timer;         // also the dying frames
    i16 release_timer;
    i16 carried;
    i16 interval;
    u8 copy;
    u8 pad0;
    ObjectHandle rings[2];   // slot -1: none
    u8 pad1[32];
};
static_assert(offsetof(DropshipRecord, model) == 48 && offsetof(DropshipRecord, target) == 128 &&
              sizeof(DropshipRecord) == 216);

i32 dropship_init(void* record, DropshipCopy copy);
i32 dropship_descend(void* record);
i32 dropship_hover(void* record);
i32 dropship_death_start(void* record);
i32 dropship_dying(void* record);
i32 dropship_end_next_frame(void* record);
// Lock-on damage: 0 when it destroyed the ship.
i32 dropship_damage(DropshipRecord& d);
// 1 when it left the screen and ends.
i32 dropship_offscreen(DropshipRecord& d);
// The next carried enemy, at the ship.
void dropship_release(DropshipRecord& d);
void dropship_move_draw(DropshipRecord& d);

// Its tail (enemy_kind.h): the end-next-frame state.
inline constexpr KindTail<DropshipRecord> kDropshipTail{.free = object_end_free_models1};

// The spawn parameter of a released enemy: the table value (0 for row 0),
// with bits 28-31 of the dropship's for the last one.
u32 dropship_release_parameter(u32 parameter, i32 carried);

extern const std::array<EnemyKindRows, kDropshipCopyCount> g_dropship_rows;
