/*
 * A weak angle routine that ignores its matrix and returns zeros.
 */
#include "pending/pending.h"

#include "game/render/projection.h"

VT_PENDING void vector_to_angles_playfield(const Matrix*, i16 out[2]) {
    pending_note("vector_to_angles_playfield");
    out[0] = 0;
    out[1] = 0;
}

