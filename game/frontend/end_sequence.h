// The end of a game: the PLAY RESULT screen of the original mode and the
// final results of the special mode, with their shared work block.
#pragma once
#include "host/types.h"

// The figures of player 1 that the PLAY RESULT screen shows, taken once.
struct PlayerSummary {
    u32 name;          // three letters, first in the low byte
    u32 score;         // the game's best score
    u32 ship;          // profile ship index of that score
    u32 best;          // the working record's best for this mode and ship
    u8 new_best;       // best == score, score not 0
    u32 top;           // max(score, first place of the ship's table)
    u16 launches;
    u8 lock_ratio;     // lock kills x 100 / enemies appeared, low 8 bits; 1 for a non-zero kill count that rounds to 0
    u8 medal_flags;    // 1 special medal, 2 three ship medals, 4 the option function flag
    u8 routes_flown[16];
    u8 route;
};

inline constexpr i8 kNoMessage = -1;
inline constexpr i8 kMessageNewShip = 0, kMessageNewBest = 2, kMessageRanked = 3;
inline constexpr i32 kTickerTextSize = 96;

struct EndSequenceWork {
    u8 special;
    u8 no_profile;
    PlayerSummary summary;
    i8 message;
    i32 frame;         // frames of the main loop (of the final results' intro, then tallies)
    u8 closing;
    i32 closing_frames;
    char ticker[kTickerTextSize];
    i32 ticker_x;
    i32 ticker_delay;
    const char* ticker_current;
    const char* ticker_start;
    // The final results.
    u8 no_bonus;
    u8 ship;
    u32 encroachment_bonus;
    u32 lock_count;
    u32 lock_rate;
    u32 lock_bonus;
    u16 lives;
    u32 lives_rate;
    u32 lives_bonus;
    u32 total;
    u32 bonus_sum;      // what was added to the score
    u8 curtains_done;   // the intro's curtains have covered the screen
};

// The running sequence's work block (null outside it).
extern EndSequenceWork* g_end_sequence;

// The end-of-game panels and results; returns when done (tasks only).
void game_end_sequence(i32 mode);
// Copies a message into the ticker (index >= 0), or records none (-1).
void unlock_message_show(EndSequenceWork* work, i32 index);
// The summary of player 1 and the message chosen from it.
void end_summary_fill(PlayerSummary* summary);
i8 end_message_choose(const PlayerSummary& summary);
extern const char* const g_end_messages[4];

// The special mode's final results: the intro, then (for a completed game)
// the bonuses added to the score and their tallies (tasks only).
void final_results_screen(EndSequenceWork* work, i32 arg);
// The bonuses from the gauge, the lock tally and the lives; fills the work
// block and returns their sum, at most 1,000,000,000.
u32 final_bonuses_compute(EndSequenceWork* work, i32 gauge, i32 ship_type, u32 lock_tally, i8 lives);
