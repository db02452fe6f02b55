#include "pending/pending.h"

#include "game/play/shots.h"

VT_PENDING void shot_pool_count_transitions() { pending_note("shot_pool_count_transitions"); }
