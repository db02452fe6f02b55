// The root game flow: boot, the attract loop, the mode menu, the selection,
// the stage sequence of both modes with its music, the after-stage screens,
// the endings and the end of a game.
//
// game_flow_task is the root of the task tree (task 1), created by game
// start-up and again after a soft reset. It runs the whole game as one
// coroutine and alone creates and kills the stage tasks; the front-end
// screens run as tasks of their own or as calls inside it, and hand back
// through the game state words (game/runtime/game_state.h). g_phase is -1
// exactly from a new game until its end.
#pragma once
#include "host/types.h"

// Task entries (kTaskGameFlow, kTaskBgmChange, kTaskNextStageLoader).
void game_flow_task(void* params, u32 arg);
// Fades the music in over 12 frames, then plays the track (the argument);
// nothing outside a game.
void bgm_change_task(void* params, u32 arg);
// Loads the stage's resource set (the argument) and clears the busy flag.
void next_stage_loader_task(void* params, u32 arg);

// The front-end screens that the flow runs as calls of its own: the card
// load dialog at boot, the option mode behind the mode menu and the save
// dialog at the end of a game. (Tests may replace rows; save and restore
// them.)
struct FlowScreens {
    void (*card_load_dialog)();
    void (*option_mode)();
    void (*card_save_dialog)();
};
extern FlowScreens g_flow_screens;

// The music list of the game: a track by stage index.
extern const u8* g_bgm_list;

// (bgm_play_in_game and bgm_fade_in_game are in game/runtime/music.h.)
// Texture pack 8, then 30 in the special mode or 29.
void common_textures_load();
// The next of the three title pictures (by g_attract_cycle), with the
// backdrop's colour table word.
void title_background_load();
// Loads the stage's resources on the loader task; busy until it is done.
void next_stage_loader_start(i32 stage);
u8 next_stage_loader_busy();
void boss_timer_stop();
void boss_timer_tick();

// True while a special attack runs or player 1's weapons are still busy:
// the flow waits for it before the next stage.
bool player_weapons_busy();
// The gauge filled: the game jumps to stage 9 for the final run; 1 when it
// ended with the ending, 0 when player 1 did not continue (tasks only).
i32 final_sequence();
// The stage-end camera sequence of the kind, then the stage tasks stop and,
// in the original mode, the ending plays (tasks only).
void ending_run(i32 kind);
