// Messages a player must read: a damaged or missing data file, music or a
// sound that cannot play, a calibration that cannot be kept, a controller
// file that cannot be used.
//
// Every such message takes one route, tell_player: one line on standard
// error for the person at the terminal and the same fault held on screen
// for the one at the window, once in a run.
//
// A message is one or more lines of text. From the frame that gives it on,
// the frame callback draws every held message over the finished picture,
// in the display device's own font on a dark panel near the top of the
// screen, so it never depends on the game's font or pictures (the very
// files that may be damaged). The game is not held: it goes on under the
// panel as it would without it.
//
// The messages stay for kNoticeFrames frames (six seconds at 60 frames a
// second). Once they have been up for kNoticeReadFrames, a button pressed
// anew (a pad bit of either player that was not set in the frame before)
// takes them down at once, and that press is used up: the game does not see
// it (screen_notice_take_press). A message that comes while others are
// held joins them below and starts the count again; the same text as one
// that is held is not added twice and changes nothing. When the lines
// would not fit in kNoticeLines, the oldest messages go first. A line
// longer than the panel is broken after a space where there is one.
//
// The frame count is the frame callback's, so a headless run shows a
// message over the same frames every time. Main thread only.
#pragma once
#include <string>
#include <vector>
#include "host/types.h"

inline constexpr u32 kNoticeFrames = 360;
inline constexpr u32 kNoticeReadFrames = 180;
inline constexpr u32 kNoticeLines = 8;

// Tells the player of a fault: "vanterrow: <console>" on standard error
// (host::notice, a quiet run included) and the lines held on screen (an
// empty line2: one line). Once in a run for each message, known by its
// screen lines: the same message told again says nothing anywhere. True
// when this call told it. Main thread.
// A fault that answers something the player just did (a save refused) is
// told kEachTime: held on screen at every call, its console line still
// once in a run.
enum class Tell { kOnce, kEachTime };
bool tell_player(const std::string& console, const std::string& line1, const std::string& line2 = {},
                 Tell how = Tell::kOnce);

// The panel alone, without the terminal or the once-a-run rule: holds a
// message of one line, or two (null: one). Messages reach it through
// tell_player.
void screen_notice_show(const char* line1, const char* line2 = nullptr);
// The pad word the game reads this frame, `word`, as the game is to see
// it: a button pressed anew while the messages have been up for
// kNoticeReadFrames takes them down, and its bits are cleared from the word
// from then on until the button is released, so that the press acts
// nowhere else. Where the game reads its pads (a second reading of the same
// word changes nothing).
u32 screen_notice_take_press(u32 word);
// Draws the held messages over the frame and counts the frame. Once a
// frame, after everything else drawn.
void screen_notice_draw();
// The lines held now, as drawn (after breaking); empty when none.
std::vector<std::string> screen_notice_lines();
// Tests and a new start: nothing held.
void screen_notice_reset();

// `text` with a-z upper-cased, as messages on screen are written.
std::string upper_case(std::string text);

// `text` in lines of at most `columns` characters, each broken after its
// last space that fits, or at the column when it has none.
std::vector<std::string> wrap_text(const std::string& text, std::size_t columns);
