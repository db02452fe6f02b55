// Messages a player must read: a damaged or missing data file, music that
// cannot play, a calibration file measured again.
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
// anew (an input bit of either player that was not set in the frame
// before) takes them down at once. A message that comes while others are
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

// Holds a message of one line, or two (null: one).
void screen_notice_show(const char* line1, const char* line2 = nullptr);
// Draws the held messages over the frame and counts the frame; `inputs`
// are the input bits held now. Once a frame, after everything else drawn.
void screen_notice_draw(u32 inputs);
// The lines held now, as drawn (after breaking); empty when none.
std::vector<std::string> screen_notice_lines();
// Tests and a new start: nothing held.
void screen_notice_reset();

// `text` in lines of at most `columns` characters, each broken after its
// last space that fits, or at the column when it has none.
std::vector<std::string> wrap_text(const std::string& text, std::size_t columns);
