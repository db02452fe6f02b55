#include "pending/pending.h"

#include "game/frontend/presentation.h"
#include "game/runtime/game_state.h"

// Ends at once, so the flow that waits for it goes on to the results.
VT_PENDING void ending_presentation_task(void*, u32) {
    pending_note("ending_presentation_task");
    g_presentation_done = 1;
}
