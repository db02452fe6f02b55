// The game state words: owned by the root flow and the stage scripts, read
// by most of the game. They live here, at the lowest layer that reads them.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// 0 after start-up, 1 outside a game, -1 while a game is in play (-2 leaves
// the encroachment tier alone).
extern i16 g_phase;
// 1 while a stage is being played.
extern u8 g_stage_running;
// Set by the pad reading when START is newly pressed during a stage.
extern u8 g_pause_request;
// Set by the attract screens: sound effects play outside a game.
extern u8 g_se_in_attract;
// Nonzero while the player's input is not read (scripted camera and
// cut-scenes); 1 also holds the camera's horizontal follow.
extern u8 g_input_freeze;

// The mode-menu result: 0 original mode, 1 special mode, 2 option mode,
// 3 title timeout.
extern u8 g_game_mode;
inline constexpr u8 kGameModeOriginal = 0;
inline constexpr u8 kGameModeSpecial = 1;

// The stage ids of the current game, the index of the current one and its id
// (1 to 19 in play; selects pools, type lists, wave scripts and per-stage
// tables).
inline constexpr u32 kStageSequenceLength = 14;
extern u8 g_stage_sequence[kStageSequenceLength];
extern u8 g_stage_index;
extern i16 g_stage_id;
// min((index + 1) / 2 + 1, 5) in the original mode, min(..., 7) in the
// special mode.
extern i16 g_area_level;
// The dynamic difficulty rank, 0..256; 64 at the start of each game.
extern u16 g_rank;
// -1 before a game; at a stage's start 1 for stage 8, 2 for stage 19, else
// 0; negative once the stage script ends the stage.
extern i16 g_stage_end_state;
// A route of the original mode: stage ids {1, first area, second area,
// third area, 9} (areas 2..6). g_route is the one chosen, written by the map
// select; the front end's route table lists every route.
struct RouteRow {
    u8 stages[5];
};
static_assert(sizeof(RouteRow) == 5);
extern RouteRow g_route;
// 0 none; 1 an after-stage screen was started; 2 the next stage has begun.
extern u8 g_interstitial_state;
// 1 while the select screen runs.
extern u8 g_select_running;
// 1 while players may not join (attract, end of game).
extern u8 g_entry_lock;
// 1 while the title's demo/entry state is armed.
extern u8 g_demo_play;
// The launch cut-scene handshake: 1 ready, 2 go, 3 done, 4 finished,
// negative skipped.
extern i8 g_launch_state;
// How the player task draws the ship in scripted scenes (ship_model_draw):
// 0 not this way, 1 its parts re-lit, 2 the ship and 3 its parts in the
// launch corridor's lights. Set by the launch flight and boss sequences.
extern u8 g_launch_view;
// 1 while the continue countdown runs.
extern u8 g_continue_active;
// Set by a boss when the game has been cleared; read at the stage's end.
extern u8 g_ending_request;
// 1 once the encroachment gauge filled in the original mode (the game ends
// after this stage; no more spawns); -1 during the final sequence.
extern i8 g_end_flag;
// -1 stopped, else counts up by 1 a frame (a boss starts it at 0).
extern i32 g_boss_timer;
// Set by the ending camera sequences.
extern u8 g_ending_done;
// 1 from the end of the selection until the first stage starts.
extern u8 g_launch_hold;
// Cleared at every stage start and by the final sequence.
extern u8 g_ship_cutscene_flag;
// The attract loop's pass, 0, 1, 2 and round again (selects the opening
// or a title picture, and the mode menu's title background).
extern u16 g_attract_cycle;
// 1 while the pause or the continue screen is up (the HUD reads it).
extern u8 g_overlay_screen_on;
// The continue countdown while g_continue_active is set: the count (20 down
// to -1) and the blank count of its last step; the entry controller copies
// both.
extern i16 g_continue_count;
extern u16 g_continue_stamp;
// The title backdrop behind the mode menu and the option mode: drawn while
// the show byte is set, at the brightness byte (128 = neutral). The screens
// that show it set both.
extern u8 g_title_backdrop_show;
extern u8 g_title_backdrop_level;
// The stage script's frame clock: the time base of wave commands with
// negative times, of motion scripts and of the stage objects.
extern i32 g_stage_clock;
// Set by a boss while the special attack's nova may converge on it.
extern u8 g_special_boss_flag;
// The last frame of the stage's path track (the stage script copies it).
extern i32 g_stage_end_clock;
// The camera handed from a stage script to its boss task: each a group of
// x, y, z and a fourth word nobody writes. Position and movement per frame
// in world units (the boss-stage scripts also move the camera by the
// velocity), the three camera angles, and the eye's pitch and two angles.
extern i32 g_boss_camera_position[4];
extern i32 g_boss_camera_velocity[4];
extern i32 g_boss_camera_angles[4];
extern i32 g_boss_camera_eye[4];
// Gate of the stage-object task that also runs the enemy and effect pools
// (the ending's backdrop scene opens and closes it).
extern u16 g_stage_objects_enable;
// The ending presentation: set when it has finished, and while a button
// press may skip it.
extern u8 g_presentation_done;
extern u8 g_presentation_skip_enable;

// Three zero words: the default position of spawns.
extern const LongVector g_zero_vector;
