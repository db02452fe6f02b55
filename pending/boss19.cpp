#include "pending/pending.h"

#include "game/bosses/boss_framework.h"
#include "game/bosses/boss_tasks.h"

// No stage-19 boss yet: its stage ends as a boss that cannot start does,
// so that the game goes on. (Its own file: only the stage scripts, which
// already bring the boss framework in, pull it into a program.)
VT_PENDING void boss_task_stage19() {
    pending_note("boss_task_stage19");
    boss_start_failed();
}
