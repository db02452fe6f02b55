// The indexed model builder of the morphing and scaled objects of the boss
// stages 13 and 19 (the satellite units, the drones): their packets carry
// vertex byte offsets instead of vertex copies, so the object draws the same
// packets over the vertex array it computes each frame. One body, the
// renderer's indexed layout (game/render/model.h).
#pragma once
#include "game/render/model.h"
#include "host/types.h"

// Layout 1, fog state 0, a refresh phase, then allocate and fill: 1. When
// memory is short the instance stays {model, no buffer, object index}: 0.
inline i32 indexed_model_build(ModelInstance* instance, ModelData* model, u32 object) {
    return model_instance_build_indexed(instance, model, object);
}
// The same without touching layout, fog and phase: the drawers call it while
// the instance has no buffer yet and draw nothing while it fails.
inline i32 indexed_model_build_retry(ModelInstance* instance, ModelData* model, u32 object) {
    return model_instance_build_indexed_retry(instance, model, object);
}
// Relocates the model, points the instance at the object and writes the
// packet buffer into `buffer` (model_part_size words).
inline void indexed_model_fill(ModelInstance* instance, ModelData* model, u32* buffer, u32 object) {
    model_build_indexed(instance, model, buffer, object);
}
