// The ranking display (task kTaskRankingDisplay): one ranking table, a mode
// and a ship, as two pages of seven places. Successive displays step through
// the ten tables; right after a game (argument bit 0) the display opens on
// the table and page of player 1's new place and highlights its row.
//
// The display sets g_ranking_display_done after 1,200 frames (a button
// press starts them again and turns the page); the attract loop then ends
// the task. A display that cannot get its memory is done at once.
#pragma once
#include "host/types.h"

struct RankingEntry;

extern u8 g_ranking_display_done;
// The table that the next display opens on (0..9: original mode ships 0-4,
// then special mode ships 0-4).
extern u8 g_ranking_cycle;

inline constexpr i32 kRankingRowsPerPage = 7;

struct RankingElement {
    i32 c;        // counter: negative while waiting, busy below 30
    i32 out;      // frames of its fade-out left
    u8 table;     // what it shows (taken when it is rebuilt)
    u8 page;
};

struct RankingDisplayWork {
    i32 frame;
    i32 page_timer;
    u8 ship;
    u8 page;
    u8 entry_mode;
    u8 special;
    u8 played_special;
    i8 place;
    u8 place_ship;
    u8 table;
    u8 first_page_done;
    u32 changes;  // page changes made
    RankingElement title, rows[kRankingRowsPerPage], ship_name, designation, ranking, line, bar;
};

// The running display's work block (null outside it).
extern RankingDisplayWork* g_ranking_display;

// Task entry; arg bit 0: open on player 1's new place.
void ranking_display_task(void* params, u32 arg);
// Chooses the table and page (steps 2 and 4 of the start).
void ranking_display_open(RankingDisplayWork* work, u32 flags);
// 1 when the page changed (nothing was fading).
i32 ranking_page_change(RankingDisplayWork* work);
// 1 when row i shows player 1's new place.
i32 ranking_row_highlighted(const RankingDisplayWork& work, i32 row);
// A row's texts: "***" for a name the ranking does not show; the score in
// decimal without leading zeros.
void ranking_row_texts(const RankingEntry& entry, char name[4], char score[11]);
