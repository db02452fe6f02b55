// The six-part hub of the cross rotor (stage 9) and the seeker pod (stage
// 5): a hub, a pulsing core and four arms set at quarter turns around the
// hub's x axis. The model holds three objects (hub, core, arm); the arm is
// built four times. Node k carries instance k; node 0 is the root and the
// other five its children.
#pragma once
#include "game/enemies/kit/enemy_kind.h"

inline constexpr i32 kHubParts = 6;
// The record's beginning both kinds share: the six instances right after
// the header, which object_end_free_models6 frees.
struct HubRecordPrefix {
    EnemyRecord header;
    ModelInstance models[kHubParts];
    CoordNode nodes[kHubParts];
};

// Objects 0-2 into instances 0-2, then object 2 into instances 3-5; the
// nodes linked and set up. When a build fails the instances built so far
// (at least the first three) are freed and the record ends (state word 0):
// false.
bool hub_build(HubRecordPrefix& hub, ModelData* model);
// The arms' local matrices: arm k (nodes 2-5) turned by k quarter turns
// about x (4,096 a turn), then by `swing` about y, at its translation.
void hub_set_arms(HubRecordPrefix& hub, const i32 (&arm_translations)[4][3], i32 swing);
