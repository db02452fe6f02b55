// What the scenery objects of the stage sections share: the one-frame end
// that frees their model, the world-frame draw of one instance and the
// off-screen exit.
//
// Scenery stands in the world frame: its matrix is built from the record's
// angles (>> 4) with the translation position >> 5 and loaded with
// setup_object_world_lit.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/model.h"
#include "host/types.h"

// Installs object_end_free_model and returns 0: the next frame frees the
// model after the header and ends the record.
i32 object_end_next_frame_model(void* record);

// M = Rx(x) Ry(y) Rz(z) of the record's angles >> 4, translation =
// position >> 5; M = Rz(z) Ry(y) Rx(x) for the zyx form.
void scenery_matrix_xyz(const EnemyRecord& e, Matrix* m);
void scenery_matrix_zyx(const EnemyRecord& e, Matrix* m);
// Loads the matrix lit for the world and draws the instance (with the bias
// for the biased form).
void scenery_draw(const Matrix& m, ModelInstance* model);
void scenery_draw_biased(const Matrix& m, ModelInstance* model, i32 bias);

// The off-screen exit of a scenery object that was not drawn: on frames
// with g_frame_mod4 != 0, true when object_on_screen fails too (the object
// is to end); false otherwise.
bool scenery_gone(const Matrix& m, const i16 box[6]);
