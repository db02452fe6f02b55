// The debug-text printer: upper-case text and numbers as 8 x 8 sprites in
// the top ordering table, for data errors, the pause and continue screens'
// debug lines and the boss debug overlays.
//
// Callers set the pen (g_debug_text_x, g_debug_text_y) directly; every byte
// advances it by 8. Codes 33-95 and the extra symbols 96-100 (the continue
// prompt's, in the font's fifth row) draw a glyph; the space and every other
// byte draw nothing and only advance. Each string becomes one chain, in
// reading order, at the head of the top table's debug entry.
#pragma once
#include <array>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

extern i16 g_debug_text_x;
extern i16 g_debug_text_y;
extern u16 g_debug_text_ot_entry;  // entry of g_top_ot; 3
extern u32 g_debug_text_colour;    // the CLUT word in the upper half

inline constexpr i32 kDebugTextPoolSize = 512;  // packets per ordering-table buffer
inline constexpr u8 kDebugGlyphFirst = 32, kDebugGlyphLast = 100;

// u | v << 8 of codes 32-100: u = ((code - 32) mod 16) x 8,
// v = 123 + 8 x ((code - 32) div 16).
extern const std::array<u16, kDebugGlyphLast - kDebugGlyphFirst + 1> g_debug_glyphs;
// CLUT words for buffer 0 / buffer 1 of colours 0-5 (5 is also the default).
extern const u16 g_debug_text_cluts[6][2];

// At game start: fills both pools, sets the draw-mode prims to page 0x1A and
// the entry to 3.
void debug_text_init();
// Once per frame before any printing: takes this frame's pool half, resets
// the entry to 3 and links the draw-mode prims (top table entry 4, root table
// entry 2).
void debug_text_begin_frame();
void debug_text_set_colour(i32 index);
void debug_text(const char* text);
void debug_text_centred(const char* text);
void debug_uint(u32 value);
void debug_int(i32 value);
void debug_hex_digit(u32 value);
void debug_hex16(u32 value);
void debug_hex32(u32 value);
