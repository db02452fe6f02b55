// The launch cut-scene.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// Task entry (kTaskLaunchCutscene).
void launch_cutscene_task(void* params, u32 arg);

struct PlayerRecord;
// Draws player 1's ship in the launch cut-scene's way while g_launch_view is
// nonzero (the player task calls it during the stage-1 launch).
void ship_model_draw(PlayerRecord* player, const Matrix* matrix);
