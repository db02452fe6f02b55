#include "pending/pending.h"

#include "game/frontend/attract.h"
#include "game/frontend/end_sequence.h"
#include "game/frontend/entry.h"
#include "game/frontend/hud.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/presentation.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/select_screen.h"
#include "game/runtime/game_state.h"

VT_PENDING void attract_task(void*, u32) { pending_note("attract_task"); }
VT_PENDING void ranking_display_task(void*, u32) { pending_note("ranking_display_task"); }
// No selection screen yet: areas 2, 3 and 4, at once.
VT_PENDING void select_screen_task(void*, u32) {
    pending_note("select_screen_task");
    g_route = {{1, 2, 3, 4, 9}};
    g_select_running = 0;
}
VT_PENDING void ending_presentation_task(void*, u32) { pending_note("ending_presentation_task"); }
VT_PENDING i32 mode_menu() {
    pending_note("mode_menu");
    return kMenuOriginal;
}
VT_PENDING void game_end_sequence(i32) { pending_note("game_end_sequence"); }
VT_PENDING i32 skip_button_pressed() {
    pending_note("skip_button_pressed");
    return 0;
}
VT_PENDING void panel_grid_task(void*, u32) { pending_note("panel_grid_task"); }
