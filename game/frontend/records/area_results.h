// The area-results record: what the area results screen measured at the end
// of each area of the original mode (the encroachment gauge after the boss
// bonus and its running average), the length of the last boss fight, and
// the two bytes by which the screen and the game flow wait for each other.
// It lives for the whole run and is not saved.
#pragma once
#include <cstddef>
#include "host/types.h"

inline constexpr u32 kAreaResultsAreas = 5;
inline constexpr u32 kBossTimeMax = 36000;  // ten minutes at 60 frames a second

struct AreaResultsBlock {
    u8 phase;                 // 0 showing, 1 closing, 2 closed (the screen writes 1 and 2)
    u8 done;                  // 1: the flow may go on to the next stage
    i16 area_index;           // route index 0..2 of the last area taken, -1 none yet
    i32 encroachment[kAreaResultsAreas];  // per area, 16.16 percent after the boss bonus, never below 0
    i32 encroachment_average; // sum of entries 0..area_index / (area_index + 1), toward zero
    u32 boss_time;            // frames of the last boss fight, 0..kBossTimeMax; kept across games
};
static_assert(sizeof(AreaResultsBlock) == 32 && offsetof(AreaResultsBlock, boss_time) == 28);

extern AreaResultsBlock g_area_results;

// Once for each game, before the mode menu: area_index -1, the gauge entries
// and the average 0 (phase, done and boss_time are kept).
void area_results_reset();
// Starts the area results screen (task 21) with {level, cleared area, next
// area} as the first three words of its parameter block, which it returns
// (null when no task slot is free); phase and done become 0.
void* area_results_start(i32 level, i32 cleared_area, i32 next_area);
u8 area_results_done();
// phase = 0 (the next stage's launch cut-scene begins).
void area_results_phase_clear();
i32 area_results_area_index();
// Entry i (0..4) of the gauge record; 0 for any other i.
i32 area_results_encroachment(i32 i);
i32 area_results_average();

// The area results screen's task body (kTaskCallOverlay), built with the
// screen.
void area_results_task(void* params, u32 arg);
// At the start of a boss stage of the original mode: the results screen's
// textures for the next area (a route entry).
void area_results_textures_load(i32 route_entry);
