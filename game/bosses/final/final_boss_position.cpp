// The stage-end camera's view of the final boss: how the camera moved in
// the boss's last frame. (A file of its own: the stage tests that drive the
// end camera without the boss bring their own.)
#include "game/bosses/boss_tasks.h"
#include "game/bosses/final/final_boss.h"

void final_boss_position(LongVector* out) {
    // Another boss's record (when this one could not start) has no rig.
    const FinalBossWork* b = g_final_boss_record.get();
    if (!b || g_boss_work.get() != &b->head) {
        *out = {0, 0, 0};
        return;
    }
    *out = {b->camera_motion[0], b->camera_motion[1], b->camera_motion[2]};
}
