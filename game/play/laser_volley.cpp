#include "game/play/laser_volley.h"

// Returning from a task's entry ends the task.
void laser_volley_task(void*, u32) {}
