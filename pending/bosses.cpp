/*
 * A weak final boss position that notes its call and reports the origin.
 */
#include "pending/pending.h"

#include "game/bosses/boss_tasks.h"

VT_PENDING void final_boss_position(LongVector* out) {
    pending_note("final_boss_position");
    *out = {0, 0, 0};
}
