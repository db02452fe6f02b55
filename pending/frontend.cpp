#include "pending/pending.h"

#include "game/frontend/presentation.h"
#include "game/frontend/presentation/ending.h"

// The ending's screens not built yet end at once: the task goes on with the
// next one.
VT_PENDING void ending_epilogue() { pending_note("ending_epilogue"); }
VT_PENDING void ending_final_pictures() { pending_note("ending_final_pictures"); }
