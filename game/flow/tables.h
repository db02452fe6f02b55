// The game's tables, filled in once at start-up by the top floor: the task
// table of the scheduler and the hooks of the libraries that call up into
// the game (the camera's player follow, the trails' player hit test), and the
// type rows of the object pools. The boss table joins them as it is built.
#pragma once

// Fills g_task_table from the task rows (task_table.cpp).
void task_table_install();
// Fills the global type rows and the stages' own lists of the shot, effect
// and enemy pools (object_tables.cpp) from their registration lines
// (type_rows.h; the kinds' lines in enemy_rows.cpp), checked first in debug
// builds.
void object_tables_install();
// Points the hooks of the lower libraries at the game's functions.
void game_hooks_install();
// The boss task of each boss stage (g_boss_task_table).
void boss_table_install();
// All four: the process entry does it once, before the application frame
// starts (and the tests' main function before the tests).
void game_tables_install();
