// Stage 2's sliding gate: four pieces of the scenery that open on a
// timetable of g_stage_clock. Pieces 0 and 1 slide apart along x between
// frames 2600 and 2660, pieces 2 and 3 along y between 2660 and 2720. The
// wave script spawns the spawner (row 34) at frame 2000 on the generator
// heap; it places the four pieces (row 36) and ends. Nothing hits them.
//
// A piece waits (drawn, no visibility test) until the clock passes its
// start frame, eases toward its open place until the clock passes its end
// frame, then takes its later draw bias and stays until it leaves the
// view. A piece spawned at or after its end frame ends at once, undrawn.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "host/ptr32.h"

inline constexpr i32 kStage2ObjectFile = 125;  // r2/r2obj.bin
inline constexpr u16 kStage2GateSpawnerRow = 34;
inline constexpr u16 kStage2GatePieceRow = 36;
inline constexpr u32 kStage2GatePieces = 4;

// A piece's timetable: where it starts and opens to (geometry units), the
// frames it starts and stops moving, its model, bias before and after,
// and its visibility box.
struct GatePieceRow {
    u16 entry;
    i32 start[3];
    i32 open[3];
    i32 start_frame;
    i32 end_frame;
    i16 bias_before, bias_after;
    i16 box[6];
};
inline constexpr GatePieceRow kGatePieceRows[kStage2GatePieces] = {
    {2, {-20800, 11520, 0}, {-17600, 11520, 0}, 2600, 2660, 128, 256, {2560, -640, 2560, -2560, -2240, -1}},
    {152, {-20800, 11520, 0}, {-24000, 11520, 0}, 2600, 2660, 128, 256, {640, -2560, 2560, -2560, -2240, -1}},
    {374, {-20800, 11520, 0}, {-20800, 8320, 0}, 2660, 2720, 384, 512, {2560, -2560, 640, -2560, -2400, -1}},
    {576, {-20800, 11520, 0}, {-20800, 14720, 0}, 2660, 2720, 384, 512, {2560, -2560, 2560, -640, -2400, -1}},
};

struct GatePieceRecord {
    EnemyRecord header;
    ModelInstance model;
    Ptr32<ModelData> source;    // written by the spawner
    Ptr32<const i16> box;       // written by the spawner
    i16 bias;
    i16 index;                  // 0..3
};
static_assert(sizeof(GatePieceRecord) == 76 && offsetof(GatePieceRecord, model) == 48);

struct GateSpawnerRecord {
    EnemyRecord header;
    u8 unused[28];
};
static_assert(sizeof(GateSpawnerRecord) == 76);

i32 stage2_gate_spawner(void* record);
i32 stage2_gate_piece_init(void* record);
i32 stage2_gate_piece_wait(void* record);
i32 stage2_gate_piece_move(void* record);
i32 stage2_gate_piece_leave(void* record);

extern const std::array<EnemyKindRows, 1> g_stage2_gate_spawner_rows;
extern const std::array<EnemyKindRows, 1> g_stage2_gate_piece_rows;
