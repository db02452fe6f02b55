/*
 * Keeps the gauge figures that outlast the results screen and starts that screen as a task.
 * Callers pass three words through the task's parameter block and then poll the done byte.
 */
#include "game/frontend/records/area_results.h"

#include "game/runtime/task.h"
#include "host/ptr32.h"

AreaResultsBlock g_area_results;

void area_results_reset() {
    g_area_results.area_index = -1;
    for (i32& e : g_area_results.encroachment) e = 0;
    g_area_results.encroachment_average = 0;
}

void* area_results_start(i32 level, i32 cleared_area, i32 next_area) {
    // Both bytes are cleared before the task is made, so with no free slot done stays 0 and the
    // null result is the sole sign of failure.
    g_area_results.phase = 0;
    g_area_results.done = 0;
    auto* words = static_cast<i32*>(task_create(kTaskCallOverlay, fn_addr32(&area_results_task), 0));
    if (words) {
        words[0] = level;
        words[1] = cleared_area;
        words[2] = next_area;
    }
    return words;
}

u8 area_results_done() { return g_area_results.done; }
void area_results_phase_clear() { g_area_results.phase = 0; }
i32 area_results_area_index() { return g_area_results.area_index; }

i32 area_results_encroachment(i32 i) {
    return i >= 0 && u32(i) < kAreaResultsAreas ? g_area_results.encroachment[i] : 0;
}

i32 area_results_average() { return g_area_results.encroachment_average; }
