// The texture cache: turns a console texture page (with its CLUT and its
// semi-transparency treatment) into a device texture, converting the
// console's pixels and transparency rules into the device's 16-bit formats,
// and keeps it until the video memory under it is rewritten or it has gone
// unused for 120 walks.
//
// Entries are filed in 32 lists, one per video-memory cell (64 x 256 pixels,
// index (y >> 8) x 16 + (x >> 6)), in the list of the cell holding the page
// origin, at the end; lookups scan a list from the front and the first match
// wins. Keys:
//   CLUT pages (colour modes 0, 1): page, CLUT word, region, semi, and the
//     CLUT's current colours (so palette animation, which rewrites a CLUT
//     without marking cells, yields a new texture per palette);
//   direct pages (modes 2, 3): page, region, semi.
// Staleness: an entry goes stale when any cell its pixels cover was written
// (texture_cache_consume_dirty_cells). A page of 256 texels spans one cell in
// 4-bit mode, two in 8-bit mode and four in direct mode; a page at the right
// edge of video memory wraps to its left edge, as its reads do. A stale entry
// is refilled in place at its next lookup.
//
// Texel conversions (m = semi-transparency mode (page >> 5) & 3):
//   slot 5 (1-5-5-5): colour 0 -> 0 (transparent), others 0x8000 | 5-5-5;
//   slot 6 (4-4-4-4): colour 0 -> 0, masked colours alphaMasked[m] | 4-4-4,
//     others alphaPlain[m] | 4-4-4 (inverted for mode 2 in CLUT pages); a
//     visible colour never comes out as the transparent or the key value
//     (see the .cpp for the exact nudges).
// Memory: every entry holds a device surface of its whole page, 256 x 256
// texels of 16 bits (128 KiB and its row padding), and a CLUT page makes one
// entry per CLUT and per palette drawn from it. The brightness steps of the
// 2D screens' fades (clut_fade_build: each step a CLUT of its own, in both
// buffers' rows) thus make dozens of entries of one page within a second,
// each kept until 121 walks without a bind: in the sample attract sequence
// the ranking screen's fade-in holds some 55 of them, about 7 MiB, the
// largest part of the program's peak memory. The surfaces of up to eight
// released entries are kept (1 MiB) for new entries of their size and
// format, which then need no new surface; texture_cache_flush releases them.
// Main thread only (inside the walk).
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

namespace host {
class Surface;
}

// Device pixel-format slots used here (the numbering of the device's texture
// formats and of g_primary_format).
inline constexpr i32 kSlot24Bit = 4;
inline constexpr i32 kSlot1555 = 5;
inline constexpr i32 kSlot4444 = 6;
inline constexpr i32 kSlot32Bit = 7;

// Alpha nibbles (bits 12-15 of a 4-4-4-4 texel) by semi-transparency mode.
extern const u16 g_alpha_masked[4];  // texels with the mask bit set
extern const u16 g_alpha_plain[4];   // texels without it

struct TextureCacheEntry {
    u32 page;               // texture page word of the lookup
    i32 x, y;               // region origin in video-memory pixels
    i32 width, height;      // texture size in texels
    i32 key_width, key_height;  // region w and h as looked up
    u16 clut;               // CLUT word (CLUT textures only)
    u32 frames_unused;      // walks since last bound; bind_texture sets 0
    u32 stale;              // 1: video memory under it was written since it was filled
    host::Surface* surface; // the device texture
    u16* clut_copy;         // the 16 or 256 colours it was built from, or null
    i32 colour_mode;        // (page >> 7) & 3
    u32 semi;               // 0 or 2: the packet's semi-transparency bit (part of the key)
    i32 format_slot;        // 5 1-5-5-5, 6 4-4-4-4, 4 24-bit, 7 32-bit (or the primary's class)
    u32 cells;              // bit per video-memory cell the texture's pixels cover
};

inline constexpr u32 kTextureMaxIdleWalks = 120;

// CLUT pages (colour modes 0 and 1; null for others). region: x, y in
// video-memory pixels, w, h in texels. Null when the surface cannot be made.
TextureCacheEntry* texture_cache_clut(const VramRect* region, u32 page, u16 clut, u32 semi);
// Direct pages (colour modes 2 and 3; null for others).
TextureCacheEntry* texture_cache_direct(const VramRect* region, u32 page, u32 semi);
// One ageing step, at the start of every walk: in each list, the first entry
// idle for more than 120 walks is released and the rest of that list waits
// for the next step; the others age by one.
void texture_cache_age();
// Releases every entry and every kept surface.
void texture_cache_flush();
// The walk's dirty-cell step: every cell word of g_vram_dirty_cells that is
// set is cleared, and every entry covering such a cell goes stale.
void texture_cache_consume_dirty_cells();

// Inspection, for tests and diagnostics.
int texture_cache_count();
int texture_cache_list_size(int cell);
TextureCacheEntry* texture_cache_list_entry(int cell, int index);
