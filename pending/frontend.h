// Placeholders of the front end and presentation screens: task entries.
#pragma once
#include "host/types.h"

void attract_task(void* params, u32 arg);
void ranking_display_task(void* params, u32 arg);
void player_entry_task(void* params, u32 arg);
void select_screen_task(void* params, u32 arg);
void ending_presentation_task(void* params, u32 arg);
