// The game's tables, filled in once at start-up by the top floor: the task
// table of the scheduler and the hooks of the libraries that call up into
// the game (the camera's player follow, the trails' player hit test), and the
// type rows of the object pools. The boss table joins them as it is built.
#pragma once
#include "host/types.h"

// Fills g_task_table from the task rows (task_table.cpp).
void task_table_install();
// Fills the global type rows and the stages' own lists of the shot, effect
// and enemy pools (object_tables.cpp) from their registration lines
// (type_rows.h; the kinds' lines come out of kind_list.h, the shots' and
// effects' are in shot_rows.cpp and effect_rows.cpp), checked first in
// debug builds, and keeps what the lines bring beside their rows:
void object_tables_install();
// the types' resets, run at every stage's reset before the pools are
// emptied,
void line_stage_resets_run();
// and their checks of an enemy record the pool frees (debug builds).
void line_record_freed_checks(const void* record, u32 bytes);
// Points the hooks of the lower libraries at the game's functions.
void game_hooks_install();
// The boss task of each boss stage (g_boss_task_table).
void boss_table_install();
// All four: the process entry does it once, before the application frame
// starts (and the tests' main function before the tests).
void game_tables_install();
