// The presentation screens of the endings.
#pragma once
#include "host/types.h"

// Task entry (kTaskEnding): the presentation in mode 0, 1 or 2.
void ending_presentation_task(void* params, u32 arg);

// The attract loop's opening film, run to its end inside the calling task
// (it reads no buttons).
void opening_sequence();
// Frees what a film cut short (its task killed) left behind; nothing when
// none was.
void opening_release_leftovers();

// Nonzero while a button of pad 1 is down (the ending's skip).
i32 skip_button_pressed();
// Body of a function task (kTaskCallScene): the grid of flying panels of
// the camera-path sequence of stage 8.
void panel_grid_task(void* params, u32 arg);
