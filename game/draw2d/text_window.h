// The typewriter text window: types a text glyph by glyph into a rectangle,
// scrolls it up line by line and fades it out. Each glyph on screen is a
// SpritePair in the front ordering table.
//
// Text bytes: 0 ends the text; 1, 2 and 3 select colours 0-2; 8 is a tab of
// eight spaces; 10 breaks the line; 13 is skipped; other bytes up to 32 are
// spaces; 33-95 are glyphs; bytes from 96 on are taken as spaces.
#pragma once
#include <array>
#include "game/draw2d/sprite_pair.h"
#include "host/ptr32.h"
#include "host/types.h"

// Window flags.
inline constexpr u8 kWindowLoop = 0x01;
inline constexpr u8 kWindowTopRow = 0x02;       // start on the top row (else the bottom row)
inline constexpr u8 kWindowCursor = 0x04;       // blinking cursor
inline constexpr u8 kWindowOwnBuffer = 0x08;    // the caller supplied the buffers
inline constexpr u8 kWindowFastScroll = 0x10;   // two pixels a frame

// Typing and fade states.
inline constexpr u8 kTypeTyping = 0, kTypeScrollStart = 10, kTypeScrolling = 11;
inline constexpr u8 kWindowFadeNone = 0, kWindowFadeRequested = 20, kWindowFadeRunning = 21, kWindowFadeDone = 22;

struct TextWindowRect {
    i16 x, y, w, h;
};

struct TextWindow {
    i16 left, top, width, height;
    Ptr32<SpritePair> glyphs;
    Ptr32<u8> in_use;  // bit i of byte i / 8
    Ptr32<const u8> cursor;  // null once the text has ended
    Ptr32<const u8> text;
    i16 pen_x;
    i16 row_count;
    i16 row;
    i16 capacity;
    u8 typing_state;
    u8 scroll_counter;
    u8 line_height;
    u8 glyph_height;
    u8 chars_per_step;  // 0 means 255
    u8 brightness;
    u8 colour;
    u8 flags;
    Ptr32<const SpriteImage> glyph_set;  // 64 rows, codes 32-95
    i16 fade_counter;
    i16 fade_duration;
    u8 fade_state;
    u8 fade_start_brightness;
    u8 blink_counter;
    u8 pad;
    SpritePair cursor_sprite;
};
static_assert(offsetof(TextWindow, glyphs) == 8 && offsetof(TextWindow, pen_x) == 24 &&
              offsetof(TextWindow, typing_state) == 32 && offsetof(TextWindow, glyph_set) == 40 &&
              offsetof(TextWindow, fade_state) == 48 && offsetof(TextWindow, cursor_sprite) == 52 &&
              sizeof(TextWindow) == 176);

// Glyph sets (texture page 0x1F, CLUT 0x503F): 6 x 4 and 4 x 6 pixels.
extern const std::array<SpriteImage, 64> g_window_glyphs_wide;
extern const std::array<SpriteImage, 64> g_window_glyphs_tall;

struct TextColour {
    u16 clut;
    u8 shadow_factor;
    u8 unused;  // 120, never read
};
extern const TextColour g_text_colours[3];

// Returns the bytes the buffers take (capacity sprites and the in-use bits
// rounded up to 4 bytes), or -1 when an allocation failed. With a caller
// buffer (in-use bits first, then the sprites) nothing is allocated.
i32 text_window_open(TextWindow* window, const TextWindowRect* rect, i32 capacity, i32 line_height, i32 glyph_set,
                     i32 chars_per_step, i32 brightness, u8 flags, const u8* text, void* buffer);
// 1 when the window opened, 0 when not.
i32 text_window_begin(TextWindow* window, const TextWindowRect* rect, i32 capacity, i32 line_height, i32 glyph_set,
                      i32 chars_per_step, i32 brightness, u8 flags, const u8* text);
void text_window_begin_buffer(TextWindow* window, const TextWindowRect* rect, i32 capacity, i32 line_height,
                              i32 glyph_set, i32 chars_per_step, i32 brightness, u8 flags, const u8* text,
                              void* buffer);
// Result bits of placing one byte.
inline constexpr i32 kPutScroll = 1, kPutEnd = 2, kPutConsumed = 4, kPutControl = 8;
i32 text_window_put_char(TextWindow* window, u8 byte);
// Once per frame: 1 normally; 0 in the frame in which a non-looping text
// ends, once the fade-out has finished, and in any unknown typing state.
i32 text_window_step(TextWindow* window);
void text_window_set_text(TextWindow* window, const u8* text);
void text_window_fade_out(TextWindow* window, i32 frames);
void text_window_fade_out_default(TextWindow* window);
void text_window_close(TextWindow* window);
