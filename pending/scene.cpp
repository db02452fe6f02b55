#include "pending/pending.h"

#include "game/scene/launch.h"

VT_PENDING void launch_cutscene_task(void*, u32) { pending_note("launch_cutscene_task"); }
VT_PENDING void ship_model_draw(PlayerRecord*, const Matrix*) { pending_note("ship_model_draw"); }
