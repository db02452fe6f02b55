#include "pending/pending.h"

#include "game/frontend/presentation.h"
#include "game/frontend/presentation/ending.h"

// The ending's screens not built yet end at once: the task goes on with the
// next one.
VT_PENDING void ending_sprite_screen() { pending_note("ending_sprite_screen"); }
VT_PENDING void ending_white_palette() { pending_note("ending_white_palette"); }
VT_PENDING void ending_camera_sequence() { pending_note("ending_camera_sequence"); }
