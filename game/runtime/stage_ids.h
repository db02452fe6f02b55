// The stage ids: g_stage_id's values, the rows of the stage script table and
// of every per-stage table (the pools' stage lists and areas, the boss task
// table). Area n's boss stage is n + 10.
#pragma once
#include "host/types.h"

enum StageId : i32 {
    kStageNone0 = 0,
    kStageOpening = 1,
    kStageArea2 = 2,
    kStageArea3 = 3,
    kStageArea4 = 4,
    kStageArea5 = 5,
    kStageArea6 = 6,
    kStageNone7 = 7,
    kStageFinal1 = 8,
    kStageFinal2 = 9,
    kStageEndingBackdrop = 10,
    kStageNone11 = 11,
    kStageBoss2 = 12,
    kStageBoss3 = 13,
    kStageBoss4 = 14,
    kStageBoss5 = 15,
    kStageBoss6 = 16,
    kStageNone17 = 17,
    kStageNone18 = 18,
    kStageLast = 19,
    kStageNone20 = 20,
    kStageIdCount = 21,
};
