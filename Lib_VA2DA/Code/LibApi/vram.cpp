/*
 * Keeps video memory as one array of 16-bit pixels and carries out loads, fills, moves and
 * read-backs on it. Writes are clipped to the array first, then mark the cells they touched in
 * g_vram_dirty_cells, unless the caller asks to keep the cache. The texture cache later consumes
 * those marks to turn its entries stale. CLUT and texture-page loads are built on the same
 * rectangle load.
 */
#include "Lib_VA2DA/Code/LibApi/vram.h"

#include <algorithm>
#include <cstring>

#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"

u16 g_vram[kVramWidth * kVramHeight];
u32 g_vram_dirty_cells[kVramCellCount];

namespace {

// A rectangle clipped to video memory: columns [x0, x1), rows [y0, y1).
struct Clip {
    i32 x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// A negative w or h counts as 0, and the far edges are summed in 64 bits so that a large x + w
// cannot overflow before clamping.
Clip clip_to_vram(i32 x, i32 y, i32 w, i32 h) {
    const i64 x1 = i64(x) + std::max(w, 0), y1 = i64(y) + std::max(h, 0);
    Clip c;
    c.x0 = std::clamp<i32>(x, 0, kVramWidth);
    c.y0 = std::clamp<i32>(y, 0, kVramHeight);
    c.x1 = i32(std::clamp<i64>(x1, 0, kVramWidth));
    c.y1 = i32(std::clamp<i64>(y1, 0, kVramHeight));
    return c;
}

// The end is exclusive, hence the - 1: columns 60 to 70 mark cells 0 and 1, columns 0 to 64 only
// cell 0.
void mark_cells(const Clip& c) {
    if (c.empty()) return;
    for (i32 cy = c.y0 >> 8; cy <= (c.y1 - 1) >> 8; ++cy) {
        for (i32 cx = c.x0 >> 6; cx <= (c.x1 - 1) >> 6; ++cx) g_vram_dirty_cells[cy * 16 + cx] = kVramCellDirty;
    }
}

u16* vram_at(i32 x, i32 y) { return &g_vram[y * kVramWidth + x]; }

}  // namespace

i32 load_vram_rect(const VramRect* rect, const u16* pixels, i32 keep_cache) {
    const Clip c = clip_to_vram(rect->x, rect->y, rect->w, rect->h);
    if (c.empty()) return 0;
    const i32 stride = rect->w;
    for (i32 y = c.y0; y < c.y1; ++y) {
        // Source rows keep the unclipped width: with x = -4 and w = 16, each row starts at its
        // fifth pixel and the next row is still 16 on.
        const u16* src = pixels + std::size_t(y - rect->y) * stride + (c.x0 - rect->x);
        std::memcpy(vram_at(c.x0, y), src, std::size_t(c.x1 - c.x0) * 2);
    }
    if (!keep_cache) mark_cells(c);
    return 0;
}

i32 load_vram_rect_default(const VramRect* rect, const u16* pixels) { return load_vram_rect(rect, pixels, 0); }

i32 fill_vram_rect(const VramRect* rect, i32 r, i32 g, i32 b) {
    const u16 colour = u16(((r & 0xFF) >> 3) << 10 | ((g & 0xFF) >> 3) << 5 | ((b & 0xFF) >> 3));
    const Clip c = clip_to_vram(rect->x, rect->y, rect->w, rect->h);
    if (c.empty()) return 0;
    for (i32 y = c.y0; y < c.y1; ++y) std::fill(vram_at(c.x0, y), vram_at(c.x1, y), colour);
    mark_cells(c);
    return 0;
}

i32 move_vram_rect_ex(const VramRect* rect, i32 x, i32 y, i32 keep_cache) {
    const Clip c = clip_to_vram(x, y, rect->w, rect->h);
    if (c.empty()) return 0;
    u16 row[kVramWidth];
    for (i32 dy = c.y0; dy < c.y1; ++dy) {
        // Offsets count from the unclipped destination, so with y = -2 the first row written takes
        // the source's third row.
        const i32 sy = i32(rect->y + (i64(dy) - y));
        // Read the whole row before writing it, so a move along its own row
        // copies what was there.
        for (i32 dx = c.x0; dx < c.x1; ++dx) row[dx - c.x0] = vram_read(i32(rect->x + (i64(dx) - x)), sy);
        std::memcpy(vram_at(c.x0, dy), row, std::size_t(c.x1 - c.x0) * 2);
    }
    if (!keep_cache) mark_cells(c);
    return 0;
}

i32 move_vram_rect(const VramRect* rect, i32 x, i32 y) { return move_vram_rect_ex(rect, x, y, 0); }

// Nothing is clipped here: buffer must hold w x h pixels, even where the rectangle leaves video
// memory.
i32 copy_vram_to_memory(const VramRect* rect, u16* buffer) {
    const i32 w = std::max<i32>(rect->w, 0), h = std::max<i32>(rect->h, 0);
    for (i32 j = 0; j < h; ++j) {
        for (i32 i = 0; i < w; ++i) *buffer++ = vram_read(rect->x + i, rect->y + j);
    }
    return 0;
}

namespace {

u16 load_clut(const u16* pixels, i32 x, i32 y, i16 count) {
    const VramRect r{i16(x), i16(y), count, 1};
    // No cells are marked: the cache compares a CLUT's colours at lookup, so a new palette is
    // noticed anyway.
    load_vram_rect(&r, pixels, 1);
    return make_clut_word(x, y);
}

}  // namespace

u16 load_clut256(const u16* pixels, i32 x, i32 y) { return load_clut(pixels, x, y, 256); }
u16 load_clut16(const u16* pixels, i32 x, i32 y) { return load_clut(pixels, x, y, 16); }

u16 load_texture_page(const u16* pixels, i32 colour_mode, i32 semi_mode, i32 x, i32 y, i32 w, i32 h) {
    const u16 page = make_texture_page_word(colour_mode, semi_mode, x, y);
    // w is in texels, four or two to a 16-bit pixel in modes 0 and 1: 256 texels become 64 or 128
    // pixels.
    const i32 width = colour_mode == 0 ? w / 4 : colour_mode == 1 ? w / 2 : w;
    const VramRect r{i16(x), i16(y), i16(width), i16(h)};
    load_vram_rect_default(&r, pixels);
    g_texture_page = page;
    return page;
}
