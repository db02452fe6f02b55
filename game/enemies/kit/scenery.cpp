/*
 * Builds the world matrix of a scenery record, loads it with world lighting to draw one model, and
 * decides when an undrawn object may end.
 */
#include "game/enemies/kit/scenery.h"

#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/render/visibility.h"
#include "game/runtime/display.h"

i32 object_end_next_frame_model(void* record) {
    static_cast<EnemyRecord*>(record)->state = object_end_free_model;
    return 0;
}

namespace {
void translate(const EnemyRecord& e, Matrix* m) {
    // The shift turns world units into geometry units, rounding down: 3200 gives 100 and -33 gives
    // -2.
    for (i32 i = 0; i < 3; ++i) m->t[i] = e.position[i] >> 5;
}
}  // namespace

void scenery_matrix_xyz(const EnemyRecord& e, Matrix* m) {
    rot_matrix_xyz(e.angles[0] >> 4, e.angles[1] >> 4, e.angles[2] >> 4, m);
    translate(e, m);
}

void scenery_matrix_zyx(const EnemyRecord& e, Matrix* m) {
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, m);
    translate(e, m);
}

void scenery_draw(const Matrix& m, ModelInstance* model) {
    // model_draw takes no matrix, so the transform must be loaded before it.
    setup_object_world_lit(&m);
    model_draw(model);
}

void scenery_draw_biased(const Matrix& m, ModelInstance* model, i32 bias) {
    setup_object_world_lit(&m);
    model_draw_biased(model, bias);
}

bool scenery_gone(const Matrix& m, const i16 box[6]) {
    // While g_frame_mod4 is 0 the box is not tested and the object stays.
    return g_frame_mod4 != 0 && !object_on_screen(&m, box);
}
