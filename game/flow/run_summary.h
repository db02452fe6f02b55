// What the program says about its run when it ends: one short line on
// standard output (printed also with VANTERROW_QUIET=1), so that a script or
// a test can tell that a game was played and how far it went:
//
//   vanterrow: games=1 end=over mode=original ship=1 stages=3 last_stage=2
//   score=23450 kills=40 enemies=52 continues=1 bosses=12 boss_class=0
//   results=1 ending=- place=4 name=ACE
//
// (one line). games counts the games begun (the selection done) since the
// start; the rest describes the last of them: how it ended (over, finished,
// special, or playing when the program ended during it), the mode, the ship
// type (1..3), the stages entered and the last one's id, the score, the
// enemies destroyed and those that appeared, the continues taken, the
// stages whose boss was shot down, in order ("-" none; a fight that timed
// out does not count), the boss-class enemies destroyed, the area results
// screens shown, the ending presentation shown (final after the final run,
// slideshow after stage 9, sprites after stage 19; "-skipped" added when a
// button cut it short; "-" none), the best ranking place its profile's
// entries took at its end (1..14, "-" none) and the profile's name ("---"
// without one). Figures of an ended game are those
// of its end; of a game in progress, those of the moment. Without a game
// only "games=0" is written. Main thread only.
#pragma once
#include <string>
#include "host/types.h"

// How a game ended.
enum class GameEnd : u8 { Playing, Over, Finished, Special };

struct RunSummary {
    u32 games = 0;
    // The last game.
    GameEnd end = GameEnd::Playing;
    u32 stages = 0;
    i32 last_stage = 0;
    u8 mode = 0;
    i16 ship = 0;
    u32 score = 0;
    u32 kills = 0;
    u32 enemies = 0;
    u32 continues = 0;
    u32 results = 0;
    // The stages whose boss was shot down; bosses_seen is the count of
    // g_bosses_shot_down taken into account.
    static constexpr u32 kBossStages = 8;
    i16 boss_stages[kBossStages] = {};
    u32 boss_count = 0;
    u32 bosses_seen = 0;
    // Boss-class enemies destroyed: g_boss_class_shot_down less its count
    // when the game began.
    u32 boss_class = 0;
    u32 boss_class_before = 0;
    // The ending presentation: its kind (0..2, -1 none) and whether it ran
    // to its end.
    i8 ending = -1;
    u8 ending_whole = 0;
    u8 place = 0xFF;  // 0..13, 0xFF none (kNoPlace)
    u8 name[3] = {};
    // Player 1 as the last frame of play saw it: present, and its score
    // then (the special mode clears the score when its last life goes).
    u8 present_in_play = 1;
    u32 score_in_play = 0;
};
extern RunSummary g_run_summary;

// A new game's stages begin (the flow's selection).
void run_summary_game_begun();
// The flow enters a stage.
void run_summary_stage_begun(i32 stage);
// A frame of play (of a stage or of the final run): player 1 coming back
// after it left play is a continue taken, whichever screen offered it.
void run_summary_play_frame();
// The area results screen starts.
void run_summary_results_shown();
// The ending presentation of the kind has ended, whole or cut short.
void run_summary_ending_shown(i32 kind, bool whole);
// The game has ended and its records are stored.
void run_summary_game_ended(GameEnd end);
// The line, without its newline.
std::string run_summary_line();
// What the game shows now, in a word or two joined by '-' (for the frame
// costs of host/playback.h): "stage-N" while stage N is played (with
// "-boss" once its boss fight has begun, "demo-" first outside a game),
// "continue", "select", "between-stages" (results, loading, endings) or
// "front-end" (the attract loop and the menus).
void run_summary_screen(char* out, u32 size);
