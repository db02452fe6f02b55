// The game's tables, filled in once at start-up by the top floor: the task
// table of the scheduler and the hooks of the libraries that call up into
// the game (the camera's player follow, the trails' player hit test). The
// object, enemy and boss type tables join them as they are built.
#pragma once

// Fills g_task_table from the task rows (task_table.cpp).
void task_table_install();
// Points the hooks of the lower libraries at the game's functions.
void game_hooks_install();
// Both: the process entry does it once, before the application frame
// starts (and the tests' main function before the tests).
void game_tables_install();
