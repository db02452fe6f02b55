// The cross rotor of stage 9: a hub with a pulsing core and four arms at
// quarter turns, swinging to and fro while the whole spins. It spirals in
// for 128 frames, then homes on player 1 while it descends to the player's
// plane within 120 frames; reaching the plane it turns into a blast shot
// and counts as escaped. Its flight follows a three-row move script. One
// copy; no generator row.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/six_part_hub.h"

enum CrossRotorCopy { kCrossRotorStage9, kCrossRotorCopyCount };
struct CrossRotorRow {
    StageId stage;
    u16 enemy_row;
};
inline constexpr CrossRotorRow kCrossRotorRows[] = {{.stage = kStage9, .enemy_row = 2}};
static_assert(std::size(kCrossRotorRows) == kCrossRotorCopyCount);

inline constexpr i32 kCrossRotorModelFile = 217;
inline constexpr i32 kCrossRotorParts = kHubParts;
// By g_game_mode: the original mode, the special mode.
inline constexpr i16 kCrossRotorHitPoints[2] = {1023, 511};

struct CrossRotorRecord {
    EnemyRecord header;
    ModelInstance models[kCrossRotorParts];  // hub, core, four arms (object 2 four times)
    CoordNode nodes[kCrossRotorParts];       // node 0 the root, the others its children
    LockTarget target;
    CollisionShape shape;
    i16 hp;
    i16 step;              // sub-state of the script row
    ClutLevel clut_level;
    i16 flash_state;
    i16 counter;           // frames in the row
    i32 scale[3];          // the core's, 4096 = 1.0
    i16 pulse_phase;       // -29..30
    u16 swing;             // the arms' swing, 65,536 a turn
    i16 swing_phase;       // -27..28
    i16 script_index;
    Ptr32<const u32> debris_colour;
    u8 pad[36];            // the row's record size
};
static_assert(offsetof(CrossRotorRecord, nodes) == 144 && offsetof(CrossRotorRecord, target) == 576 &&
              offsetof(CrossRotorRecord, shape) == 612 && offsetof(CrossRotorRecord, hp) == 644 &&
              offsetof(CrossRotorRecord, scale) == 660 && offsetof(CrossRotorRecord, debris_colour) == 680 &&
              sizeof(CrossRotorRecord) == 720);
static_assert(offsetof(CrossRotorRecord, models) == offsetof(HubRecordPrefix, models) &&
              offsetof(CrossRotorRecord, nodes) == offsetof(HubRecordPrefix, nodes));

i32 enemy_cross_rotor_init(void* record, CrossRotorCopy copy);

i32 enemy_cross_rotor_script_next(void* record);
i32 enemy_cross_rotor_state_spiral(void* record);
i32 enemy_cross_rotor_state_home(void* record);
void enemy_cross_rotor_hit_check(CrossRotorRecord* r);
void enemy_cross_rotor_animate(CrossRotorRecord* r);
void enemy_cross_rotor_draw(CrossRotorRecord* r);
void enemy_cross_rotor_burst(CrossRotorRecord* r);

// Its tail (enemy_kind.h): the bounds (not tested once it ends) and the
// end, also the last step of its script; the hit check keeps hit points of
// its own.
inline constexpr KindTail<CrossRotorRecord> kCrossRotorTail{.bounds = {-176, 176, -136, 136},
                                                           .free = object_end_free_models6};

extern const std::array<EnemyKindRows, kCrossRotorCopyCount> g_enemy_cross_rotor_rows;
