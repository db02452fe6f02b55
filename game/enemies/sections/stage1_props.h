// Stage 1's scenery props: a plate that tilts and spins like a settling
// coin (row 9), a turntable that turns slowly (row 10) and a beacon whose
// model cycles through four images (row 11). They stand at fixed places of
// the world the camera flies over, take no hits, carry no lock-on target,
// weigh nothing on the gauge and end by themselves once out of view.
//
// The stage-1 wave script spawns them at frame 0 on the stage heap with
// parameter 0 (the original mode rows 10, 9 and 11, the special mode row 9
// alone). Each init sets its own position; the spawn position is ignored.
// Models come from the stage's scene file of the game mode (entry n:
// resource_entry(file, n)).
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/object_helpers.h"

inline constexpr i32 kStage1SceneFile = 65;         // r1/scr1.bin
inline constexpr i32 kStage1SceneFileSpecial = 66;  // r1/scr1S.bin
inline constexpr u16 kStage1PlateRow = 9;
inline constexpr u16 kStage1TurntableRow = 10;
inline constexpr u16 kStage1BeaconRow = 11;
inline constexpr u32 kStage1BeaconImages = 4;

// What each prop reads: its model entries, start position (world units)
// and visibility box (x from, x to, y from, y to, z from, z to; model
// units).
struct Stage1PropRow {
    u16 entries[kStage1BeaconImages];  // the plate and the turntable use the first
    i32 position[3];
    i16 box[6];
};
enum Stage1Prop { kStage1Plate, kStage1Turntable, kStage1Beacon, kStage1PropCount };
inline constexpr Stage1PropRow kStage1PropRows[kStage1PropCount] = {
    {{2}, {0, 0, 48640}, {-2436, 2464, -2457, 2457, 0, 0}},
    {{262}, {0, 0, 133120}, {-5537, 5600, -5584, 5584, 0, 0}},
    {{522, 548, 574, 600}, {0, 0, 0}, {-2136, 2957, -2873, 2870, 4735, 4871}},
};

struct Stage1PropRecord {
    EnemyRecord header;
    ModelInstance model;
};
static_assert(sizeof(Stage1PropRecord) == 64);

struct Stage1BeaconRecord {
    EnemyRecord header;
    ModelInstance models[kStage1BeaconImages];
    u8 counter;  // 0..7: the image shown is counter / 2
    u8 pad[3];
};
static_assert(sizeof(Stage1BeaconRecord) == 116);

i32 stage1_plate_init(void* record);
i32 stage1_plate_run(void* record);
i32 stage1_turntable_init(void* record);
i32 stage1_turntable_run(void* record);
i32 stage1_beacon_init(void* record);
i32 stage1_beacon_run(void* record);
// The beacon's end: frees the four instances and clears the state word.
inline constexpr auto& object_end_free_models4_b = object_end_free_models_of<ModelsAfterHeader<4>, 1>;

extern const std::array<EnemyKindRows, 1> g_stage1_plate_rows;
extern const std::array<EnemyKindRows, 1> g_stage1_turntable_rows;
extern const std::array<EnemyKindRows, 1> g_stage1_beacon_rows;
