#include "pending/frontend.h"

#include "pending/pending.h"

VT_PENDING void attract_task(void*, u32) { pending_note("attract_task"); }
VT_PENDING void ranking_display_task(void*, u32) { pending_note("ranking_display_task"); }
VT_PENDING void player_entry_task(void*, u32) { pending_note("player_entry_task"); }
VT_PENDING void select_screen_task(void*, u32) { pending_note("select_screen_task"); }
VT_PENDING void ending_presentation_task(void*, u32) { pending_note("ending_presentation_task"); }
VT_PENDING SettingsBlock g_settings = {{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 75, 75, 0};
VT_PENDING u8 g_save_image[2688];
VT_PENDING i8 g_card_status;
VT_PENDING void ranking_places_clear() { pending_note("ranking_places_clear"); }
