#include "pending/pending.h"

#include "game/bosses/boss_defeat.h"
#include "game/bosses/boss_tasks.h"

VT_PENDING void final_boss_position(LongVector* out) {
    pending_note("final_boss_position");
    *out = {0, 0, 0};
}
VT_PENDING void boss_task_stage19() { pending_note("boss_task_stage19"); }

VT_PENDING EffectRecord* boss_defeat_spawn(u32, const i32*, u8*) {
    pending_note("boss_defeat_spawn");
    return nullptr;
}
