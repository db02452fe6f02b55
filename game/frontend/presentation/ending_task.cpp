/*
 * Plays the ending that mode selects, one screen after another, then sets the done flag and kills
 * its own task.
 */
#include "game/frontend/presentation.h"
#include "game/frontend/presentation/ending.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"

void ending_presentation_task(void*, u32 mode) {
    switch (mode) {
    case 0:
        ending_white_palette();
        ending_camera_sequence();
        ending_epilogue();
        ending_final_pictures();
        break;
    case 2:
        ending_credits(2);
        ending_sprite_screen();
        break;
    // Modes other than 0 and 2 all land here.
    default:
        ending_credits(1);
        ending_slideshow();
        break;
    }
    g_presentation_done = 1;
    task_kill(kTaskSelSelf);
    // Keeps the function from returning, even if task_kill does.
    for (;;) task_wait(1);
}
