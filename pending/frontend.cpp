#include "pending/pending.h"

#include "game/frontend/attract.h"
#include "game/frontend/entry.h"
#include "game/frontend/presentation.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/select_screen.h"

VT_PENDING void attract_task(void*, u32) { pending_note("attract_task"); }
VT_PENDING void ranking_display_task(void*, u32) { pending_note("ranking_display_task"); }
VT_PENDING void player_entry_task(void*, u32) { pending_note("player_entry_task"); }
VT_PENDING void select_screen_task(void*, u32) { pending_note("select_screen_task"); }
VT_PENDING void ending_presentation_task(void*, u32) { pending_note("ending_presentation_task"); }
VT_PENDING i32 skip_button_pressed() {
    pending_note("skip_button_pressed");
    return 0;
}
VT_PENDING void panel_grid_task(void*, u32) { pending_note("panel_grid_task"); }
VT_PENDING void area_results_task(void*, u32) { pending_note("area_results_task"); }
