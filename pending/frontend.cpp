#include "pending/pending.h"

#include "game/frontend/attract.h"
#include "game/frontend/end_sequence.h"
#include "game/frontend/entry.h"
#include "game/frontend/hud.h"
#include "game/frontend/loading_screens.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/presentation.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/select_screen.h"
#include "game/runtime/game_state.h"

VT_PENDING void attract_task(void*, u32) { pending_note("attract_task"); }
VT_PENDING void player_entry_task(void*, u32) { pending_note("player_entry_task"); }
VT_PENDING void ending_presentation_task(void*, u32) { pending_note("ending_presentation_task"); }
VT_PENDING void hud_popup_chain_bonus() { pending_note("hud_popup_chain_bonus"); }
VT_PENDING void hud_gauge_hide() { pending_note("hud_gauge_hide"); }
VT_PENDING void hud_popup_disable() { pending_note("hud_popup_disable"); }
// No results screen yet: done at once.
VT_PENDING void area_results_task(void*, u32) {
    pending_note("area_results_task");
    g_area_results.phase = 2;
    g_area_results.done = 1;
}
VT_PENDING void area_results_textures_load(i32) { pending_note("area_results_textures_load"); }
VT_PENDING void loading_screen_task(void*, u32) { pending_note("loading_screen_task"); }
VT_PENDING void generating_screen_task(void*, u32) { pending_note("generating_screen_task"); }
VT_PENDING void entry_player_join(i32) { pending_note("entry_player_join"); }
VT_PENDING i8 entry_ship_choice(i32) {
    pending_note("entry_ship_choice");
    return -1;
}
VT_PENDING i8 entry_ship_variant(i32) {
    pending_note("entry_ship_variant");
    return -1;
}
VT_PENDING void entry_apply_ship_choice(i32, i32, i32) { pending_note("entry_apply_ship_choice"); }
VT_PENDING i32 skip_button_pressed() {
    pending_note("skip_button_pressed");
    return 0;
}
VT_PENDING void panel_grid_task(void*, u32) { pending_note("panel_grid_task"); }
