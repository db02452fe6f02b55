#include "pending/frontend.h"

#include "pending/pending.h"

VT_PENDING void attract_task(void*, u32) { pending_note("attract_task"); }
VT_PENDING void ranking_display_task(void*, u32) { pending_note("ranking_display_task"); }
VT_PENDING void player_entry_task(void*, u32) { pending_note("player_entry_task"); }
VT_PENDING void select_screen_task(void*, u32) { pending_note("select_screen_task"); }
VT_PENDING void ending_presentation_task(void*, u32) { pending_note("ending_presentation_task"); }
