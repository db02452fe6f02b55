// The resource sets: the lists of files that a screen or a stage loads at
// once with resource_set_load (kinds as in data_files.h).
#pragma once
#include "game/runtime/data_files.h"
#include "host/types.h"

extern const u16 g_resource_set_attract[];
extern const u16 g_resource_set_title[];
extern const u16 g_resource_set_options[];
extern const u16 g_resource_set_select[];
extern const u16 g_resource_set_results[];
extern const u16 g_resource_set_ranking[];
// The two ending sets: the first ending, and the second ending with the
// stage-10 backdrop.
extern const u16 g_resource_set_ending1[];
extern const u16 g_resource_set_ending2[];
// The two sets of the memory-card screens: the first picture, and the
// auto-save dialog.
extern const u16 g_resource_set_card1[];
extern const u16 g_resource_set_card2[];

// The stage sets by game mode (0 original, 1 special) and stage id; null for
// the stage ids that are never played.
inline constexpr u32 kStageSetIds = 21;
extern const u16* const g_stage_resource_sets[2][kStageSetIds];
