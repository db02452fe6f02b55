// The stage ids: g_stage_id's values, the rows of the stage script table and
// of every per-stage table (the pools' stage lists and areas, the boss task
// table). A stage is named by its number everywhere (kStage12, the folder
// r12, boss12, Boss12Work):
// - 1, the opening stage, with the launch;
// - 2 to 6, the first stages of areas 2 to 6; area n's boss stage is n + 10
//   (12 to 16);
// - 8 and 9, the final run (9 is the final boss's);
// - 10, the ending's backdrop;
// - 19, the last stage, for a game of few continues.
// The other rows have no stage.
#pragma once
#include <string>
#include "host/types.h"

enum StageId : i32 {
    kStageNone0 = 0,
    kStage1 = 1,
    kStage2 = 2,
    kStage3 = 3,
    kStage4 = 4,
    kStage5 = 5,
    kStage6 = 6,
    kStageNone7 = 7,
    kStage8 = 8,
    kStage9 = 9,
    kStage10 = 10,
    kStageNone11 = 11,
    kStage12 = 12,
    kStage13 = 13,
    kStage14 = 14,
    kStage15 = 15,
    kStage16 = 16,
    kStageNone17 = 17,
    kStageNone18 = 18,
    kStage19 = 19,
    kStageNone20 = 20,
    kStageIdCount = 21,
};

// The id's name as the code writes it ("kStage12", "kStageNone7"), for
// messages; "stage n" for a number outside the table.
std::string stage_id_name(i32 stage);

// Area n's boss stage: its first stage + 10.
inline constexpr i32 kAreaBossOffset = kStage12 - kStage2;
constexpr bool boss_stage(i32 stage) { return stage >= kStage12 && stage <= kStage16; }
// The final run's stages and the last stage run at 50 frames a second.
constexpr bool fifty_hertz_stage(i32 stage) { return stage == kStage9 || stage == kStage19; }
