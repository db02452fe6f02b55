// The launch cut-scene of the first stage: the launch task (task 8) around
// the flight, on the second copy of the corridor (scene_player.h, copy B),
// and the ship's drawing in scripted scenes.
//
// The launch task, in its first pass: clears the area-results phase, sets
// up its two fade tiles, saves the seven palette rows the flight fades,
// and sets up copy B (distance 0, near 49152: copy B keeps its near bound
// unless the flight moves it). Then the flight runs (launch_flight.h) and
// returns when the launch is over. After it: the second ordering table is
// no longer presented; two frames later (at once when the launch was cut
// short) the palette rows are restored; a frame later the progress word
// becomes 4 (unless cut short) and the task ends itself.
//
// g_launch_state, the hand-over word with the stage flow: 0 at the start;
// the flight sets 1 (the stage may be prepared; the stage-1 start answers
// 2) and 3 (the stage may begin); negative when the launch was cut short;
// 4 once the task is finished.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/render/model.h"
#include "host/types.h"

struct PlayerRecord;

inline constexpr u32 kLaunchPalettes = 7;

// The ship's part instances drawn by ship type (4: none).
inline constexpr u8 g_launch_part_counts[4] = {2, 2, 2, 0};
// The palette rows the flight fades, 16 x 1 each.
extern const VramRect g_launch_palette_rects[kLaunchPalettes];
// Texture packs by ship type + 3 x ship set.
inline constexpr i16 g_launch_texture_packs[6] = {22, 23, 24, 25, 26, 0};

// The launch task's block, passed to the flight.
struct LaunchContext {
    u16 saved_palettes[kLaunchPalettes][16];
    // The flight's own fields.
    u16 faded_palettes[kLaunchPalettes][16];
    // Per packet buffer: a draw-mode packet (subtractive) and a full-screen
    // tile whose colour the flight modulates.
    u32 fade_tiles[2][6];
    i32 camera[12];              // eye, look-at, then the six velocities
    u8 ship_shown;
    ModelInstance ships[3];
    i32 ship_position;
    i32 ship_speed;
};
static_assert(offsetof(LaunchContext, fade_tiles) == 448);

// What the launch task needs of the front end above it; the game's top
// floor installs it (a null hook does nothing).
struct LaunchHooks {
    void (*area_results_phase_clear)();
    // Whether the entry screen of player n waits for a start (1).
    u8 (*entry_waiting)(i32 n);
    // Uploads a ship's colour variant as its palette row.
    void (*ship_palette_load)(i32 ship, i32 variant);
    // The STARTUP screen the flight runs beside it in stage 1 (task 21).
    void (*startup_task)(void* params, u32 arg);
};
extern LaunchHooks g_launch_hooks;

// The texture pack of a ship choice (0 for none).
i16 launch_texture_pack(i32 ship_type, i32 ship_set);
// Called once by the stage-1 start: loads player 1's launch texture pack,
// clears g_launch_state and creates task 8 with argument -1; what
// task_create returns.
void* launch_cutscene_start();

// Task entry (kTaskLaunchCutscene).
void launch_cutscene_task(void* params, u32 arg);
void launch_cutscene_body(void* params, u32 arg);

// Draws player 1's ship by g_launch_view, with the ship's object matrix;
// every instance drawn is re-lit. Modes 1 and 3 draw the part instances
// the record points at, and nothing while it points at none.
void ship_model_draw(PlayerRecord* player, const Matrix* matrix);
