// Stage 6's plated field: nine lockable plates set into the structure in
// three columns. The original mode shows them as flip panels, the special
// mode as hatches (the same body: some of them shoot). Shot down, a plate
// sparks, tilts a quarter turn open in one of four random directions,
// belches flames and vanishes; a plate never destroyed ends once it is off
// screen after its first 300 frames. Neither counts on the gauge. Each has
// a spawner row that places all nine and ends.
//
// Also here: the starter that the stage-6 carrier leaves behind when it is
// destroyed, which starts one enemy generator of the stage.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/section_burst.h"
#include "game/enemies/sections/stage6_parts.h"
#include "game/play/pools/object_pool.h"

inline constexpr u16 kFlipPanelSpawnerRow = 32, kFlipPanelRow = 33;
inline constexpr u16 kStage6StarterRow = 41, kStage6HatchSpawnerRow = 46, kStage6HatchRow = 47;
inline constexpr i32 kPlateVariants = 9;
inline constexpr i32 kPlateHitPoints = 511;
inline constexpr u32 kPlateScore = 300;
// The hatch's shot: global shot type 3.
inline constexpr u32 kStage6HatchShotType = 3;

// The generator the starter starts (the F10 generator of stage 6, row 14),
// with its parameter, and the clock after which a failed start is given up.
inline constexpr u16 kStage6StartedGeneratorRow = 14;
inline constexpr u32 kStage6StartedParameter = 0x30440;
inline constexpr i32 kStage6StarterLastClock = 3540;

// The body both plates share (the hatch's whole record). The models sit
// after a 40-byte block (object_end_free_models2_b).
struct Stage6PlateRecord {
    EnemyRecord header;
    LockTarget target;        // source: pivot (world)
    u32 pad;
    ModelInstance models[2];
    i32 pivot[3];             // position + (0, 0, 10240), world units
    i32 flip_speed;           // 16.16 angle step of the opening flip
    i32 ot_bias;
    i16 timer;                // 300 at the init; at 0 the plate may leave
    SectionBurst burst;
    i16 flash;                // model_parts_flash_pairs' state
    i16 shooter_counter;      // hatch: > 0 when it shoots, frames since the last shot
    Ptr32<const i8> draw_cursor;
    u8 may_leave;
    u8 exploding;
    u8 flip_dir;              // 0 -y, 1 +x, 2 +y, 3 -x
    u8 alive;
    ObjectHandle charge;      // hatch: the type-27 charge glow, slot -1 when none
    u8 kind;                  // Stage6PlateKind
    u8 reserved[15];
};
static_assert(offsetof(Stage6PlateRecord, target) == 48 && offsetof(Stage6PlateRecord, models) == 88 &&
              offsetof(Stage6PlateRecord, pivot) == 120 && offsetof(Stage6PlateRecord, burst) == 142 &&
              offsetof(Stage6PlateRecord, draw_cursor) == 152 && offsetof(Stage6PlateRecord, charge) == 160 &&
              sizeof(Stage6PlateRecord) == 180);
using Stage6HatchRecord = Stage6PlateRecord;
struct FlipPanelRecord {
    Stage6PlateRecord body;
    u8 spare[8];
};
static_assert(sizeof(FlipPanelRecord) == 188);

enum Stage6PlateKind : u8 { kPlateFlipPanel, kPlateHatch, kPlateKindCount };

// Entries.
i32 flip_panel_spawner(void* record);
i32 flip_panel_init(void* record);
i32 stage6_hatch_spawner(void* record);
i32 stage6_hatch_init(void* record);
i32 stage6_generator_starter(void* record);

// Panel states: idle, then (destroyed) burning with the sparks, opening
// with the flames, end.
i32 flip_panel_idle(void* record);
i32 flip_panel_burning(void* record);
i32 flip_panel_opening(void* record);
// Installs object_end_free_models2_b, returns 0.
i32 flip_panel_end(void* record);
// Hatch states, the same course; run also shoots.
i32 stage6_hatch_run(void* record);
i32 stage6_hatch_opening(void* record);
i32 stage6_hatch_open(void* record);
i32 stage6_hatch_end(void* record);
// The starter's last frame: installs object_end.
i32 stage6_generator_starter_end(void* record);

// Steps of both plates.
void flip_panel_damage(Stage6PlateRecord* p);
void flip_panel_draw(Stage6PlateRecord* p);
void flip_panel_target_update(Stage6PlateRecord* p);
void flip_panel_flip(Stage6PlateRecord* p);
void flip_panel_burst1(Stage6PlateRecord* p);
void flip_panel_burst2(Stage6PlateRecord* p);
// The hatch's gun: the charge glow for the last 60 frames of its interval,
// then an aimed shot.
void stage6_hatch_shoot(Stage6PlateRecord* h);

// Variants that shoot at each encroachment tier (1 shoots).
extern const u8 kStage6HatchShooters[3][kPlateVariants];
inline constexpr i16 kStage6HatchIntervals[kPlateVariants] = {150, 200, 250, 350, 300, 400, 450, 500, 550};

extern const std::array<EnemyKindRows, 2> g_flip_panel_rows;
extern const std::array<EnemyKindRows, 3> g_stage6_hatch_rows;
