/*
 * Turns a stage number into its enumerator's spelling for messages: 12 gives "kStage12", 7
 * "kStageNone7" and 21 "stage 21".
 */
#include "game/runtime/stage_ids.h"

std::string stage_id_name(i32 stage) {
    const std::string n = std::to_string(stage);
    if (stage < 0 || stage >= kStageIdCount) return "stage " + n;
    switch (stage) {
    case kStageNone0: case kStageNone7: case kStageNone11: case kStageNone17: case kStageNone18: case kStageNone20:
        return "kStageNone" + n;
    default:
        return "kStage" + n;
    }
}
