/*
 * Turns byte strings into runs of textured sprite packets and measures such strings. text_sprites
 * and text_sprites_cells look each byte up in a glyph table, place a sprite at a moving pen and
 * step the pen; the large, medium and small functions only bind a table and its row count to them.
 * Packets fill the caller's array in order, one slot per drawn glyph, and the returned last packet
 * is where the caller joins the run to others.
 */
#include "game/draw2d/glyph_text.h"

#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/runtime/packet_words.h"
#include "host/ptr32.h"

namespace {

// The tag leads to the following slot even for the last sprite of a run, so the caller must end or
// relink that one. Command 0x64 is an opaque textured rectangle; colour is OR-ed in whole, so its
// bit 25 makes the sprite semi-transparent (0x66).
void put_sprite(PacketSprite* p, i32 x, i32 y, u16 uv, u16 clut, u32 colour, i32 w, i32 h) {
    p->tag = addr32(p + 1);
    set_word1(p, colour | 0x64000000u);
    p->xy = {i16(x), i16(y)};
    p->uv = {u8(uv), u8(uv >> 8)};
    p->clut = clut;
    p->wh = {i16(w), i16(h)};
}

// The row of byte c, or null when the font has none (r = c - 32 unsigned).
const GlyphRow* row_of(u8 c, const GlyphRow* rows, i32 row_count) {
    // Codes below 32 wrap to huge values, so one comparison rejects them along with codes past the
    // table: 10 gives 0xFFFFFFEA.
    const u32 r = u32(c) - 32u;
    return r < u32(row_count) ? &rows[r] : nullptr;
}

bool drawable(const GlyphRow& g) { return g.width != 0 || g.height != 0; }

}  // namespace

PacketSprite* text_sprites_fixed7(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets) {
    PacketSprite* last = nullptr;
    i32 pen = x;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p) {
        const u32 r = u32(*p) - 32u;
        // Codes outside the font leave no gap: 'A' (65) gives r 33 and is drawn, 'a' (97) gives 65
        // and does not move the pen.
        if (r >= 64) continue;
        if (r != 0) {
            last = packets++;
            put_sprite(last, pen, y, g_glyphs_fixed7[r], clut, colour, 7, 7);
        }
        pen += 7;
    }
    return last;
}

PacketSprite* text_sprites(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets,
                           const GlyphRow* rows, i32 row_count, i32 spacing) {
    PacketSprite* last = nullptr;
    i32 pen = x;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p) {
        const GlyphRow* g = row_of(*p, rows, row_count);
        if (!g) continue;
        if (g == rows) {  // the space: its advance, no spacing
            pen += g->advance;
            continue;
        }
        if (drawable(*g)) {
            last = packets++;
            put_sprite(last, pen, y + g->y_offset, g->uv, clut, colour, g->width, g->height);
        }
        pen += g->advance + spacing;
    }
    return last;
}

PacketSprite* text_sprites_cells(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets,
                                 const GlyphRow* rows, i32 row_count, i32 cell_width) {
    PacketSprite* last = nullptr;
    i32 pen = x;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p) {
        const GlyphRow* g = row_of(*p, rows, row_count);
        if (!g) continue;
        if (g != rows && drawable(*g)) {
            // Centres a narrow glyph, rounding to the left: advance 5 in a cell of 8 starts 1 in.
            // A glyph wider than its cell starts at the pen and runs into the next cell.
            const i32 gx = g->advance < cell_width ? pen + (cell_width - g->advance) / 2 : pen;
            last = packets++;
            put_sprite(last, gx, y + g->y_offset, g->uv, clut, colour, g->width, g->height);
        }
        pen += cell_width;
    }
    return last;
}

// Spacing is counted for the space and the last glyph too, while text_sprites moves the pen by the
// bare advance at a space.
i32 text_width(const char* text, const GlyphRow* rows, i32 row_count, i32 spacing) {
    i32 width = 0;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p) {
        if (const GlyphRow* g = row_of(*p, rows, row_count)) width += g->advance + spacing;
    }
    return width;
}

PacketSprite* text_sprites_large(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets) {
    return text_sprites(x, y, text, clut, colour, packets, g_glyphs_large.data(), kLargeRows, 0);
}
i32 text_width_large(const char* text) { return text_width(text, g_glyphs_large.data(), kLargeRows, 0); }
PacketSprite* text_sprites_medium(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets) {
    return text_sprites(x, y, text, clut, colour, packets, g_glyphs_medium.data(), kMediumRows, 0);
}
i32 text_width_medium(const char* text) { return text_width(text, g_glyphs_medium.data(), kMediumRows, 0); }
PacketSprite* text_sprites_small(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets) {
    return text_sprites(x, y, text, clut, colour, packets, g_glyphs_small.data(), kSmallRows, 0);
}
i32 text_width_small(const char* text) { return text_width(text, g_glyphs_small.data(), kSmallRows, 0); }
PacketSprite* text_sprites_small_spaced(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets,
                                        i32 spacing) {
    return text_sprites(x, y, text, clut, colour, packets, g_glyphs_small.data(), kSmallRows, spacing);
}
i32 text_width_small_spaced(const char* text, i32 spacing) {
    return text_width(text, g_glyphs_small.data(), kSmallRows, spacing);
}
PacketSprite* text_sprites_small_cells(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets,
                                       i32 cell_width) {
    return text_sprites_cells(x, y, text, clut, colour, packets, g_glyphs_small.data(), kSmallRows, cell_width);
}

void sprite_list_copy_clut_offset(PacketSprite* destination, const PacketSprite* source, i32 n, i32 offset) {
    for (i32 i = 0; i < n; ++i) {
        destination[i] = source[i];
        // The copied tag would still lead into the source run. The last copy points at
        // destination[n], which is not written here.
        destination[i].tag = addr32(&destination[i + 1]);
        // A CLUT word counts 16-pixel steps in its low six bits and lines above them: offset 1
        // moves 16 pixels right, 64 one line down.
        destination[i].clut = u16(destination[i].clut + offset);
    }
}

void sprite_list_copy(PacketSprite* destination, const PacketSprite* source, i32 n) {
    sprite_list_copy_clut_offset(destination, source, n, 0);
}

void white_clut_upload() {
    static u16 row[256];
    row[0] = 0x0000;
    for (int i = 1; i < 256; ++i) row[i] = 0xFFFF;
    const VramRect rect{768, 302, 256, 1};
    load_vram_rect(&rect, row, 1);
}
