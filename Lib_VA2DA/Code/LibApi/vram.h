// The console's video memory: 1024 x 512 pixels of 16 bits, with its
// transfer operations and the 32 dirty cells that tell the texture cache
// which textures to rebuild.
//
// A pixel holds console 15-bit colour: bits 0-4 red, 5-9 green, 10-14 blue,
// bit 15 the semi-transparency (mask) bit. Texture pages of 4- and 8-bit
// colour mode pack 4 or 2 texel indices per pixel, low bits first.
//
// Edges: reads wrap as the console's do (x modulo 1024, y modulo 512), so a
// page or CLUT near the right edge continues at the left of the same row and
// nothing reads past video memory. Writes (loads, fills, the destination of
// moves) are clipped to video memory: what falls outside is dropped.
//
// Dirty cells: one word per cell of 64 x 256 pixels, index
// (y >> 8) x 16 + (x >> 6). A write marks every cell its (clipped) rectangle
// overlaps with kVramCellDirty, unless the caller keeps the cache (the CLUT
// loads: CLUT textures compare their CLUT contents instead). The walk
// consumes the marks (texture_cache_consume_dirty_cells) and
// renderer_reset_states clears them.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

inline constexpr int kVramWidth = 1024;
inline constexpr int kVramHeight = 512;
inline constexpr int kVramCellCount = 32;
inline constexpr u32 kVramCellDirty = 0xFFFFFFFFu;

// Row-major, 2048 bytes per line; zero at start.
extern u16 g_vram[kVramWidth * kVramHeight];
extern u32 g_vram_dirty_cells[kVramCellCount];

inline int vram_cell_index(i32 x, i32 y) { return ((y >> 8) & 1) * 16 + ((x >> 6) & 15); }
// The pixel at (x, y), wrapping as the console does.
inline u16 vram_read(i32 x, i32 y) { return g_vram[(u32(y) & 511) * kVramWidth + (u32(x) & 1023)]; }

// Copies rect.h rows of rect.w pixels from packed rows at pixels to
// (rect.x, rect.y); marks the cells unless keep_cache is non-zero. Returns 0.
i32 load_vram_rect(const VramRect* rect, const u16* pixels, i32 keep_cache);
i32 load_vram_rect_default(const VramRect* rect, const u16* pixels);
// Sets every pixel to ((r & 0xFF) >> 3) << 10 | ((g & 0xFF) >> 3) << 5 |
// ((b & 0xFF) >> 3), then marks the cells. Returns 0.
// QUIRK: the first colour argument lands in the blue bits 10-14 (a red of 255
// stores 0x7C00); the game's colours were written for this order.
i32 fill_vram_rect(const VramRect* rect, i32 r, i32 g, i32 b);
// Copies the rectangle, row by row from the top, to (x, y); marks the cells
// of the destination unless keep_cache is non-zero. Returns 0.
i32 move_vram_rect_ex(const VramRect* rect, i32 x, i32 y, i32 keep_cache);
i32 move_vram_rect(const VramRect* rect, i32 x, i32 y);
// Copies the rectangle row by row into buffer (packed rows of rect.w
// pixels). Returns 0.
i32 copy_vram_to_memory(const VramRect* rect, u16* buffer);
// Load one row of 256 (16) colours at (x, y) without marking cells; return
// the CLUT word make_clut_word(x, y).
u16 load_clut256(const u16* pixels, i32 x, i32 y);
u16 load_clut16(const u16* pixels, i32 x, i32 y);
// Loads a texture page of w texels (w / 4 pixels per line for colour mode 0,
// w / 2 for mode 1, w otherwise; truncating) and h lines at (x, y), marking
// the cells; sets g_texture_page to the page word and returns it.
u16 load_texture_page(const u16* pixels, i32 colour_mode, i32 semi_mode, i32 x, i32 y, i32 w, i32 h);
