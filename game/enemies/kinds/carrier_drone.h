// The carrier drone: a small spinning drone that the stage-5 launch carrier
// drops from its wings. It falls away on the carrier's course, turns and
// pitches down toward the player's plane, levels out on it and homes on the
// player. It is lockable and destructible for 100 points but is no counted
// enemy: no appearance, kill or escape reports, nothing on the gauge. Only
// the carrier spawns it; the carrier writes its position, flight speed,
// spin speed, roll and the two turn records before its first run.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/motion/steering.h"

inline constexpr StageId kCarrierDroneStage = kStage5;
inline constexpr u16 kCarrierDroneRow = 23;
inline constexpr u32 kCarrierDroneRecordSize = 328;
inline constexpr i32 kCarrierDroneModelFile = 184;
inline constexpr i32 kCarrierDroneHitPoints = 131;
inline constexpr u32 kCarrierDroneScore = 100;
// The window of the drone's screen point (a drone leaves outside it).
inline constexpr i16 kDroneLeftEdge = -176, kDroneRightEdge = 176, kDroneTopEdge = -136;

struct CarrierDroneRecord {
    EnemyRecord header;    // playfield; velocity x the flight speed; angles x the spin
    CollisionShape shape;  // the box of the model, turned with the drone's matrix
    LockTarget target;     // at the position
    Matrix matrix;         // flight rotation x spin, translation position / 32
    i32 exhaust[3];
    ModelInstance model;
    i16 draw_bias;
    i16 spare0;
    u16 kill_counter;      // random start; picks the debris colour
    i16 spare1;
    i16 spin_speed;
    i16 spare2[2];
    i16 flash_state;
    u16 roll;
    AngleApproach pitch;
    AngleApproach heading;
    u8 alive;
    u8 spare3;
};
static_assert(offsetof(CarrierDroneRecord, shape) == 48 && offsetof(CarrierDroneRecord, target) == 80 &&
              sizeof(CarrierDroneRecord) <= kCarrierDroneRecordSize);

i32 carrier_drone_init(void* record);
i32 carrier_drone_drop(void* record);
i32 carrier_drone_turn(void* record);
i32 carrier_drone_dive(void* record);
i32 carrier_drone_level(void* record);
i32 carrier_drone_home(void* record);
i32 carrier_drone_end(void* record);
i32 carrier_drone_end_next_frame(void* record);
// What every flying state ends with: the exit and damage test (1 when it
// installed the end), the move along the flight rotation, the drawing (and
// the exhaust puff), and the target and hull for this frame while alive.
i32 carrier_drone_damage(CarrierDroneRecord& d);
void carrier_drone_move(CarrierDroneRecord& d);
void carrier_drone_draw(CarrierDroneRecord& d);
void carrier_drone_shape(CarrierDroneRecord& d);

// Its tail (enemy_kind.h): the end-next-frame state.
inline constexpr KindTail<CarrierDroneRecord> kCarrierDroneTail{.free = carrier_drone_end};

// The 16 debris colours of the launch carrier and its drones.
extern const u32 g_carrier_debris_colours[16];

extern const std::array<EnemyKindRows, 1> g_carrier_drone_rows;
