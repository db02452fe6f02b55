// The entry and continue controller (task kTaskPlayerEntry) and the HUD it
// drives.
//
// The root flow starts the task when the mode menu opens and keeps it for
// the whole game. Each frame the task lets an absent player join with
// START, runs player 1's entry machine (ship choice, waiting for the launch,
// the continue countdown, "GAME OVER") and draws the HUD (hud_draw).
//
// Entry states return nonzero when the block is done for the frame and 0
// after storing a new state, which then runs at once (the reverse of the
// object pools' rule). Two blocks exist, one per player record; only player
// 1's machine runs.
//
// The flow's words: g_demo_play holds the controller before a game (the
// mode menu and the selection), g_entry_lock refuses joins and continues,
// g_launch_hold is set from the end of the selection until the first stage
// is set up, and the continue screen's g_continue_active, g_continue_count
// and g_continue_stamp take over the countdown while it shows. The countdown
// and "GAME OVER" count g_vblank_total (two counts a frame).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct EntryBlock;

using EntryState = i32(EntryBlock* block, PlayerRecord* player);

// EntryBlock::message_kind.
enum EntryMessage : u8 { kMessageNone = 0, kMessageStart = 1, kMessageContinue = 2, kMessageStateText = 3 };

inline constexpr u32 kEntryColumnGlyphs = 8;
inline constexpr i16 kShipChoiceFrames = 480;
inline constexpr i16 kEntryContinueSteps = 20;
inline constexpr u16 kEntryStepCounts = 150;  // blank counts a step (75 frames)
inline constexpr u16 kGameOverCounts = 240;      // 120 frames

struct EntryBlock {
    u8 message_kind;         // EntryMessage
    char message_text[39];   // the prompt built for the ticker
    Fn32<EntryState> state;  // none = nothing to run
    i8 ship_cursor;
    i8 ship_choice;          // -1 none
    u8 variant_cursor;       // 0..3
    i8 variant;              // -1 none
    i16 timer;               // ship choice frames left, or the continue count
    u16 counter_stamp;       // g_vblank_total at the last countdown step
    u8 continuing;           // the latest join was a continue
    u8 waiting;              // behind "PLEASE WAIT    " this frame
    PacketSprite column[2][kEntryColumnGlyphs];  // "GAME OVER", per buffer
    u32 column_mode[2][2];
};
static_assert(offsetof(EntryBlock, state) == 40 && offsetof(EntryBlock, column) == 56);

extern EntryBlock g_entry_blocks[2];

// Task entry (kTaskPlayerEntry); never returns.
void player_entry_task(void* params, u32 arg);

// Puts player n into play: counts a continue (held below 128), marks the
// player present and joined; in a game a first join clears the score and a
// continue counts up its last digit (up to 9); resets the player's lives.
void entry_player_join(i32 n);
// Joins player n on a new press of START while absent.
void entry_check_join(i32 n);
// Stores a ship choice (0..4: ship type choice % 3, the second set from 3)
// and colour variant (0..3) and sets the ship up.
void entry_apply_ship_choice(i32 n, i32 choice, i32 variant);
// The ship choice (-1 none) and colour variant (-1 none) of block n.
i8 entry_ship_choice(i32 n);
i8 entry_ship_variant(i32 n);
// The waiting flag of block n (the launch cut-scene reads it).
u8 entry_waiting(i32 n);
// Refreshes the ticker's prompt for player n.
void entry_show_press_start(i32 n);
// Lays text out as a column of HUD glyphs at x 127 about y, in the block's
// packets of the current buffer, into entry 1 of the front table.
void draw_text_column(EntryBlock* block, PlayerRecord* player, const char* text, i32 y);

i32 entry_state_open_ship_select(EntryBlock* block, PlayerRecord* player);
i32 entry_state_open_ship_window(EntryBlock* block, PlayerRecord* player);
i32 entry_state_choose_ship(EntryBlock* block, PlayerRecord* player);
i32 entry_state_close_ship_window(EntryBlock* block, PlayerRecord* player);
i32 entry_state_wait_for_play(EntryBlock* block, PlayerRecord* player);
i32 entry_state_start_continue(EntryBlock* block, PlayerRecord* player);
i32 entry_state_continue_timer(EntryBlock* block, PlayerRecord* player);
i32 entry_state_start_game_over(EntryBlock* block, PlayerRecord* player);
i32 entry_state_game_over(EntryBlock* block, PlayerRecord* player);
i32 entry_state_idle(EntryBlock* block, PlayerRecord* player);
// The countdown ran out: the credit ends.
void entry_continue_expired(EntryBlock* block, PlayerRecord* player);
// Runs block n's machine for this frame.
void entry_machine_run(EntryBlock* block, PlayerRecord* player);

// ---- Ship window -------------------------------------------------------------
// The window in which a joining player chooses a ship: it flies in, shows
// the ship's picture in its colour variant, its name and a typed weapon
// text, exchanges them when the ship changes, and on closing types
// "REBOOTING.", fades out and flies away. Closing uploads the chosen
// variant's ship palette.
void ship_window_open(PlayerRecord* player, i32 ship);
// Nonzero while the window moves.
i32 ship_window_step(PlayerRecord* player, i32 ship, i32 variant);
// Nonzero while closing.
i32 ship_window_close(PlayerRecord* player);
// Uploads the 16 colours of a ship's variant to row 316 at the ship's x.
void ship_palette_load(i32 ship, i32 variant);
// The colours of a ship's colour variant and where ship_palette_load puts
// them.
struct ShipPaletteRow {
    const u16* colours;  // 16
    i16 x, y;
};
ShipPaletteRow ship_palette_row(i32 ship, i32 variant);
