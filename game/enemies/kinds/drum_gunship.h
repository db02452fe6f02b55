// The drum gunship: a large enemy of six models (a body, a revolving drum of
// six gun barrels under it and four flapping fins). It drops in from the top
// of the playfield on the side away from the camera's follow position,
// follows player 1 sideways while the drum turns and fires pairs of aimed
// shots, brakes, lights two jets and climbs off the top of the screen. The
// first 4,096 points of damage break the drum away (it tumbles down
// trailing smoke and explodes, and the volleys stop); the body takes 1,024
// more. Copies in stages 1 and 4 (the same tables; their own model files).
// It has no generator row.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum DrumCopy { kDrumStage1, kDrumStage4, kDrumCopyCount };
struct DrumRow {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
};
inline constexpr DrumRow kDrumRows[] = {
    {.stage = kStage1, .enemy_row = 8, .model_file = 64},
    {.stage = kStage4, .enemy_row = 22, .model_file = 161},
};
static_assert(std::size(kDrumRows) == kDrumCopyCount);

inline constexpr i32 kDrumHitPoints = 4095;
inline constexpr i32 kDrumBodyHitPoints = 1023;
inline constexpr u16 kDrumFlashClut = 16762;

enum DrumState : i16 { kDrumGone = -1, kDrumFalling = 0, kDrumAttached = 1 };

// The drum's node: the kind never resolves its world matrix, so the place
// of the world matrix's translation holds the falling drum's motion.
struct DrumNode {
    u32 valid;
    Ptr32<CoordNode> parent;
    Matrix local;          // the drum's transform (translation in geometry units)
    i16 unused_world[10];
    i32 fall_spin;         // z-turn per frame (4,096 per turn)
    i32 fall_step;         // y step per frame (geometry units)
    i32 fall_timer;        // frames
};
static_assert(sizeof(DrumNode) == sizeof(CoordNode) && offsetof(DrumNode, local) == offsetof(CoordNode, local) &&
              offsetof(DrumNode, fall_spin) == offsetof(CoordNode, world) + offsetof(Matrix, t));

struct DrumGunshipRecord {
    EnemyRecord header;
    ModelInstance models[6];  // body, drum, four fins; each linked to its node
    CoordNode body_node;      // a root
    DrumNode drum_node;       // children of the body node
    CoordNode fin_nodes[4];
    CollisionShape shape;     // sphere of 8,192 on the position
    LockTarget target;        // its hit points are the kind's
    i32 saved_vy, saved_vx;   // the strafe's last velocity; saved_vx the climb speed in the leave
    i16 flash_state;
    i16 timer;                // frames in the current state
    i16 fire_count;           // frames since the last volley
    i16 volleys;              // of one strafe, by rank
    i16 muzzle;               // volley index 0-5; the smoke's point while the drum falls
    i16 side;                 // +-1: player 1's side at the strafe's start
    i16 fire_interval;
    i16 drum_spin;            // drum turn per frame (4,096 per turn)
    i16 drum_angle;
    i16 fin_angle[4];
    i16 fin_step[4];
    i16 facing;               // +-1: player 1's side this frame
    i16 drum_state;           // DrumState
    ObjectHandle jets[2];
    ClutLevel clut_level;
    u8 unused[2];
};
static_assert(offsetof(DrumGunshipRecord, models) == 48 && offsetof(DrumGunshipRecord, body_node) == 144 &&
              offsetof(DrumGunshipRecord, shape) == 576 && offsetof(DrumGunshipRecord, target) == 608 &&
              offsetof(DrumGunshipRecord, saved_vy) == 644 && offsetof(DrumGunshipRecord, jets) == 690 &&
              sizeof(DrumGunshipRecord) == 708);

i32 drum_gunship_init(void* record, DrumCopy copy);

// States and steps, shared by both copies.
i32 drum_gunship_descend(void* record);
i32 drum_gunship_strafe(void* record);
i32 drum_gunship_brake(void* record);
i32 drum_gunship_leave(void* record);
i32 drum_gunship_destroyed(void* record);
i32 drum_gunship_dying(void* record);
void drum_gunship_move_draw(DrumGunshipRecord* d);
// 0 when the gunship has just been destroyed, else 1.
i32 drum_gunship_damage(DrumGunshipRecord* d);
// 0 when it has left the screen and ended as escaped, else 1.
i32 drum_gunship_exit_check(DrumGunshipRecord* d);
void drum_gunship_jet_debris(DrumGunshipRecord* d, i32 jet);

// Its tail (enemy_kind.h): the bounds (it leaves over the top edge) and
// the end-next-frame state.
inline constexpr KindTail<DrumGunshipRecord> kDrumTail{.bounds = {-32768, 32767, -152, 32767},
                                                      .free = object_end_free_models6};

extern const std::array<EnemyKindRows, kDrumCopyCount> g_drum_gunship_rows;
