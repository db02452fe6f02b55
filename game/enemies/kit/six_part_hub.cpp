/*
 * Builds a hub's six model instances from a three-object model, links their nodes under node 0 and
 * poses the four arms through the local matrices of nodes 2 to 5.
 */
#include "game/enemies/kit/six_part_hub.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/render/model.h"
#include "game/render/rotation.h"

static_assert(ends_through<ModelsAfterHeader<kHubParts>>(offsetof(HubRecordPrefix, models)),
              "object_end_free_models6 frees the hub");

bool hub_build(HubRecordPrefix& hub, ModelData* model) {
    if (!model_build_all(hub.models, model)) {
        model_instances_free(hub.models, 3);
        hub.header.state = nullptr;
        return false;
    }
    for (int k = 3; k < kHubParts; ++k) {
        if (!model_instance_build(&hub.models[k], model, 2)) {
            // The count k + 1 takes in the instance whose build has just failed.
            model_instances_free(hub.models, k + 1);
            hub.header.state = nullptr;
            return false;
        }
    }
    // Linking waits until all six instances exist, so a failed build returns before any node is
    // set up.
    for (int k = 0; k < kHubParts; ++k) {
        hub.models[k].node = &hub.nodes[k];
        coord_init(k == 0 ? nullptr : &hub.nodes[0], &hub.nodes[k]);
    }
    return true;
}

void hub_set_arms(HubRecordPrefix& hub, const i32 (&arm_translations)[4][3], i32 swing) {
    for (int k = 0; k < 4; ++k) {
        Matrix& m = hub.nodes[2 + k].local;
        // With 4,096 a turn, k * 1024 gives 0, 90, 180 and 270 degrees.
        rot_matrix_xyz(k * 1024, swing, 0, &m);
        for (int i = 0; i < 3; ++i) m.t[i] = arm_translations[k][i];
    }
}
