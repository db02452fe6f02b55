// The climbing gunship of stage 6: the two-object model of the stage's
// rotor gunship rises from below the player's plane at the bottom of the
// field, climbs up the screen with nose and bank following its velocity,
// hovers three seconds firing at player 1 and peels off to one side. Its
// generator releases two to four in one of three fixed formations.
//
// Gunship spawn parameter: the formation (unused by the gunship), bits
// 28-31 the item. Generator spawn parameter: bits 0-7 the frames between
// gunships less one, bits 8-15 the count (at most 4; 0 still releases
// one), bits 16-23 the formation (0-2), bits 28-31 the last one's item.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum ClimbCopy { kClimbStage6, kClimbCopyCount };
struct ClimbRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;
    u16 carrier_clut;
};
inline constexpr ClimbRow kClimbRows[] = {
    {.stage = kStage6, .enemy_row = 21, .model_file = 198, .clut = 0x4232, .carrier_clut = 0x42B2},
};
static_assert(std::size(kClimbRows) == kClimbCopyCount);

inline constexpr i32 kClimbHitPoints = 511;
inline constexpr i32 kClimbFormations = 3;
inline constexpr i32 kClimbMembers = 4;
// The x offsets from the camera's follow x, by formation and member; all
// start at y -32,768, z -16,384.
extern const i32 g_climb_formations[kClimbFormations][kClimbMembers];

// Angles of the header: x the bank, y the pitch, z 49,152.
struct ClimbGunshipRecord {
    EnemyRecord header;
    ModelInstance models[2];  // body (object 0) and rotor (object 1)
    CoordNode node;           // a root: the body's matrix
    CollisionShape shape;     // sphere of 3,584 on the position
    LockTarget target;        // 511 hit points, radius 14
    i16 flash_state;
    u16 frames;
    u16 shot_timer;
    u16 shot_interval;
    i16 peel_direction;       // -1 or +1
    u16 rotor_angle;          // 4,096 per turn
    AngleApproach bank, pitch;
    u8 unused[68];
};
static_assert(offsetof(ClimbGunshipRecord, shape) == 152 && offsetof(ClimbGunshipRecord, bank) == 232 &&
              sizeof(ClimbGunshipRecord) == 316);

i32 climb_gunship_init(void* record, ClimbCopy copy);

i32 climb_generator_run(void* record);
i32 climb_gunship_rise(void* record);
i32 climb_gunship_hover(void* record);
i32 climb_gunship_peel(void* record);
void climb_gunship_attitude(ClimbGunshipRecord* g);
void climb_gunship_move_draw(ClimbGunshipRecord* g);

// Its tail (enemy_kind.h).
KindLook climb_gunship_look(const ClimbGunshipRecord& g);
inline constexpr KindTail<ClimbGunshipRecord, u16> kClimbTail{
    .parts = kind_parts_unshaded<ClimbGunshipRecord>, .look = climb_gunship_look, .bounds = {-176, 176, -136, 32767},
    .free = object_end_free_models2, .timer = &ClimbGunshipRecord::frames};

extern const std::array<EnemyKindRows, kClimbCopyCount> g_climb_gunship_rows;
