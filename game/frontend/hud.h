// The in-game HUD: player 1's encroachment gauge with its warnings, the
// score, lives and ship icon, the lock marks, the special gauge, the fixed
// frame, the message ticker and the bonus pop-ups.
//
// hud_init sets it up when the entry task (kTaskPlayerEntry) starts; that
// task calls hud_draw once every frame and is its only driver. Every packet
// exists once per ordering-table buffer; the set of g_ot_buffer_index is
// written and linked at the head of entry 3 of the front table, element by
// element in the order of hud_draw. Positions are pixels about the 2D
// overlay's drawing offset; the HUD's text runs along y toward smaller y.
// Palette words are buffer 0's; buffer 1 uses the word + 0xC0.
//
// Timers of the ticker count g_vblank_total (two counts a frame); the rest
// counts frames. While g_pause_request is set the timers and motions stand
// still and everything keeps being drawn.
#pragma once
#include <array>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr u32 kHudEntry = 3;        // front-table entry of the HUD
inline constexpr u16 kHudPage = 26;        // font, digits, score, lives
inline constexpr u16 kHudPage2 = 27;       // frame, gauge bar, lock marks, special gauge
inline constexpr u16 kHudSecondBuffer = 0xC0;
inline constexpr u32 kHudNoScore = 0x7FFFFFFF;

// ---- HUD font and digit cells -------------------------------------------------
// One glyph cell of the characters 0x20..0x5F: 16 wide, advance (height) 10;
// the advance less the trim is the pitch of a line of text (8).
struct HudGlyph {
    u8 u, v, width, advance, trim, unused;
};
static_assert(sizeof(HudGlyph) == 6);
extern const std::array<HudGlyph, 64> g_hud_font;
// The cell of a character (characters outside 0x20..0x5F take the blank's).
const HudGlyph& hud_glyph(u8 c);

struct HudDigitCell {
    u8 u, v;
};
inline constexpr u8 kLargeDigitW = 24, kLargeDigitH = 14, kSmallDigitW = 12, kSmallDigitH = 10;
extern const HudDigitCell g_hud_large_digits[10];
extern const HudDigitCell g_hud_small_digits[10];

// A textured sprite (colour 128) of a cell, its CLUT word and position.
void hud_sprite_set(PacketSprite* s, u8 u, u8 v, u16 w, u16 h, u16 clut, i32 x, i32 y);

// ---- HUD state ----------------------------------------------------------------
struct SpecialBar {
    u8 shown, target;      // fill 0..75
    u8 flash;              // 0..128
    u8 flash_falling;
    u8 anim;               // 0 normal, 1..4 the special attack's animation
    u8 anim_frames;
    i16 phase;             // ramp B's phase, or the fall's timer
    i32 acceleration, velocity, position;
};

struct HudState {
    u8 gauge_visible;
    u8 warning;            // percent >= 90
    i16 warning_frames;    // frames spent at 90..99 %
    u8 voice90_played, voice100_played;
    i16 voice_wait;        // frames before another warning voice
    u32 last_score;        // what the digits show (kHudNoScore none)
    u8 score_force;
    u8 score_fell;         // the score went down in this frame
    u8 lock_shown;         // lock marks lit
    u8 lock_key;           // ship type + 16 x second set of the last layout (99 none)
    u8 lock_relink, lock_limit_shown;
    u8 special_owner_seen;
    u32 special_blink;
    SpecialBar bar;
};
extern HudState g_hud;

// Sets the HUD up (once per start of the entry task): the warning state,
// then each element in turn (gauge, score, message, special gauge, frame,
// lives, lock marks, pop-ups). Each element's set-up clears its state and
// builds the packets of both buffers that its drawing does not change; the
// gauge's also makes it visible.
void hud_init();
void hud_gauge_init();
void hud_score_init();
void hud_special_init();
void hud_frame_init();
void hud_lives_init();
void hud_lock_init();
// Draws the HUD (once a frame, from the entry task).
void hud_draw();
void hud_gauge_show();
void hud_gauge_hide();
// Clear the lock marks' and the special bar's state (the ship window calls
// them when it closes; only player index 0 has a HUD).
void hud_lock_reset(i32 player);
void hud_special_reset(i32 player);

// ---- Message ticker -----------------------------------------------------------
// Characters enter one by one at the top of a 106-pixel band beside the
// score and run down it; a depth-clear rectangle confines them to the band.
inline constexpr u32 kMessageCells = 20;
inline constexpr u32 kMessageTextMax = 64;
inline constexpr i16 kMessageCentre = 6, kMessageHalf = 53;
enum MessageState : u8 { kMessageIdle = 0, kMessageNext = 1, kMessageSpacing = 2, kMessageReset = 3, kMessageDrain = 99 };
enum MessageCellState : u8 { kCellFree = 0, kCellNew = 1, kCellMoving = 3, kCellBlank = 5 };
// MessageWindow::set_flags.
inline constexpr u8 kMessageReplace = 1, kMessageRepeat = 2;

struct MessageCell {
    PacketSprite sprite[2];
    i16 position;          // along y
    i16 age;
    u8 state;
    u8 advance;
};

struct MessageWindow {
    MessageCell cells[kMessageCells];
    u32 mode[2][2];
    PacketDepthClip band[2], full[2];
    i16 centre, half;
    char text[kMessageTextMax];  // a copy: the caller's text need not outlive it
    u8 spacing;
    u8 index;              // the next character of the text
    u8 state;
    u8 repeat;
    u8 last_cell;          // the cell placed last
    u16 last_counter;      // g_vblank_total at the last step
};
extern MessageWindow g_hud_message;

void hud_message_init();
// Replaces what shows by text (flag kMessageRepeat: start over when it has
// run out); 1. The player argument is not used: there is one window.
i32 hud_message_set(i32 player, const char* text, i32 flags);
// Frees every cell and makes the window idle at once.
void hud_message_clear(i32 player, i32 flags);
// The ticker's steps of this frame (min(counts, 3), 1 when the count did not
// move or wrapped); links the live cells in the last step. 1 while it runs.
i32 hud_message_step();

// ---- Bonus pop-ups ------------------------------------------------------------
// One slot near the top left: the laser volley's bonus (level 4), a
// single-target attack's bonus (level 3) and ship type 2's running chain
// count with its bonus (level 1). A request is refused while a pop-up of the
// same or a higher level shows; a higher one replaces a lower one at once.
struct HudPopup;
// A pop-up state: nonzero = it changed the state, run again now.
using PopupState = i32(HudPopup* popup);

struct PopupMotion {
    i32 acceleration, velocity, position;  // position x 4096
    i16 steps, delay;
};

inline constexpr u32 kPopupDigits = 7;
struct HudPopup {
    u32 digit_mode[2][2];
    PacketSprite digits[2][kPopupDigits];
    u8 level;              // 0 none, 1 chain counter, 3 attack bonus, 4 volley bonus
    u8 player;
    u8 flags;              // bit 0 started, bit 1 set up
    u8 buffer;
    u32 label_mode[2][2];
    PacketSprite labels[2][3];
    u32 entry;             // front-table entry of this frame
    Fn32<PopupState> state;
    i16 timer;
    u8 digit_count;
    u8 redraw;
    u8 enabled;
    u8 kind;               // the bonus pop-up's level
    i16 chain_shown;       // chain counter: the value shown
    u32 chain_bonus;       // chain counter: the saved chain bonus
    u8 chain_redraw_last;  // chain counter: the value changed in the previous frame
    u8 result_frames;      // chain result: buffers written
    u16 label_page;        // texture page of the label row shown
    PopupMotion a, b;
};
extern HudPopup g_hud_popup;

inline constexpr u8 kPopupStarted = 1, kPopupSetUp = 2;
inline constexpr u8 kPopupChain = 1, kPopupAttack = 3, kPopupVolley = 4;

// The player index is not used: there is one pop-up slot, player 1's.
void hud_popup_volley_bonus(i32 player_index);
void hud_popup_chain_bonus();
void hud_popup_disable();
void hud_popup_init();
void hud_popup_run(u32 entry, u32 buffer);

void popup_motion_set(PopupMotion* m, i32 from, i32 to, i32 steps, i32 delay, i32 from_current);
void popup_motion_step(PopupMotion* m);
// Small digits of value (at most 9,999,999), units first at x, x - 11, ...
// into both packets of the buffer's run; the count written.
i32 popup_digits_set(u32 value, i32 x, i32 y, PacketSprite* packets, u32 buffer);
