// The staff roll: the credits text that scrolls up the screen during the
// ending's credits. A list of lines, a 16.16 scroll position and a speed
// chosen so that the whole list, followed by one empty screen height,
// passes in the given number of frames. Lines are drawn in the credits'
// proportional glyph set (texture page 12, colour table at x 816, y 312)
// into entry 3 of the front table, from packet areas of 200 glyphs per
// buffer; a line that would not fit in what is left of the area is not
// drawn (the stored list never shows more than 175 glyphs at once).
#pragma once
#include <array>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/glyph_text.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kStaffPackets = 200;
inline constexpr i32 kStaffLines = 80;
inline constexpr u16 kStaffPage = 12;
inline constexpr u16 kStaffClut = 20019;  // x 816, y 312
inline constexpr i32 kStaffX = -140;
inline constexpr i32 kStaffScreen = 240;

struct StaffRoll {
    PacketDrawMode mode[2];
    PacketSprite packets[2][kStaffPackets];
    i32 position;  // 16.16 pixels
    i32 speed;     // 16.16 pixels a frame
    i32 total;     // 16.16 pixels: the lines and one screen height
    Ptr32<const Ptr32<const char>> lines;  // ended by null
    u8 active;
    u8 pad[3];
};

// Characters 32 .. 95: {u, v, width, height, advance, y offset}.
extern const std::array<GlyphRow, 64> g_staff_glyphs;
// The stored list, ended by null.
extern const Ptr32<const char> (&g_staff_lines)[kStaffLines + 1];

// Height of one line in 16.16 pixels: 3 for an empty text, else the
// tallest glyph's height + 3.
i32 staff_line_height(const char* text);
// Sets the roll up for a run of `duration` frames over the stored list
// (nothing without a record).
void staff_roll_init(StaffRoll* roll, i32 duration);
// The same over another list.
void staff_roll_init_list(StaffRoll* roll, const Ptr32<const char>* lines, i32 duration);
// Draws the visible lines and advances; 0 without a record, else 1.
i32 staff_roll_step(StaffRoll* roll);
