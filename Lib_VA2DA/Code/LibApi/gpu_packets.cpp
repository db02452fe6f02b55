/*
 * Fills in the fixed-layout packets that the ordering-table walk later executes, and packs the
 * texture-page and CLUT words stored in them. Drawing packets share one head initialiser, while
 * command packets have word 1 written whole. Initialise first, then set flags, fill the payload
 * and link, because a later initialiser call wipes the flags and, for drawing kinds, the link.
 * Nothing is allocated or kept here: the caller owns the memory.
 */
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"

#include <cstring>

namespace {

// Clears the tag and stores the code byte; the colour bytes stay.
template <class P>
P* init_head(P* p, PacketKind kind) {
    p->tag = 0;
    // Kind codes have their two low bits clear, so this also drops any raw-texture or
    // semi-transparent flag left from an earlier use.
    p->code = static_cast<u8>(kind);
    return p;
}

void set_code_bit(void* packet, u8 bit, i32 on) {
    PrimitivePacket* h = packet_head(packet);
    h->code = on ? u8(h->code | bit) : u8(h->code & ~bit);
}

}  // namespace

void set_packet_semi_transparent(void* packet, i32 on) { set_code_bit(packet, kCodeSemiTransparent, on); }
void set_packet_raw_texture(void* packet, i32 on) { set_code_bit(packet, kCodeRawTexture, on); }

i32 set_draw_mode_chained(void* packet) {
    // Bit 25 lies in the code byte, and both draw mode initialisers overwrite it, so call this
    // after them.
    static_cast<PacketDrawMode*>(packet)->word1 |= kDrawModeChained;
    return 0;
}

PacketF3* init_flat_triangle_packet(PacketF3* p) { return init_head(p, PacketKind::F3); }
PacketFT3* init_textured_triangle_packet(PacketFT3* p) { return init_head(p, PacketKind::FT3); }
PacketF4* init_flat_quad_packet(PacketF4* p) { return init_head(p, PacketKind::F4); }
PacketFT4* init_textured_quad_packet(PacketFT4* p) { return init_head(p, PacketKind::FT4); }
PacketG3* init_gouraud_triangle_packet(PacketG3* p) { return init_head(p, PacketKind::G3); }
PacketGT3* init_gouraud_textured_triangle_packet(PacketGT3* p) { return init_head(p, PacketKind::GT3); }
PacketG4* init_gouraud_quad_packet(PacketG4* p) { return init_head(p, PacketKind::G4); }
PacketGT4* init_gouraud_textured_quad_packet(PacketGT4* p) { return init_head(p, PacketKind::GT4); }
PacketLF2* init_line_packet(PacketLF2* p) { return init_head(p, PacketKind::LF2); }

PacketLF3* init_polyline3_packet(PacketLF3* p) {
    init_head(p, PacketKind::LF3);
    p->end = kPolylineEndWord;
    return p;
}

PacketLF4* init_polyline4_packet(PacketLF4* p) {
    init_head(p, PacketKind::LF4);
    p->end = kPolylineEndWord;
    return p;
}

PacketLG2* init_gouraud_line_packet(PacketLG2* p) { return init_head(p, PacketKind::LG2); }

PacketLG3* init_gouraud_polyline3_packet(PacketLG3* p) {
    init_head(p, PacketKind::LG3);
    p->rgb2.unused = 0;
    p->end = kPolylineEndWord;
    return p;
}

PacketLG4* init_gouraud_polyline4_packet(PacketLG4* p) {
    init_head(p, PacketKind::LG4);
    p->rgb2.unused = 0;
    p->rgb3.unused = 0;
    p->end = kPolylineEndWord;
    return p;
}

PacketTile* init_tile_packet(PacketTile* p) { return init_head(p, PacketKind::TILE); }
PacketSprite* init_sprite_packet(PacketSprite* p) { return init_head(p, PacketKind::SPRITE); }
// The three fixed-size tiles share one struct, as do the two fixed-size sprites, so only the code
// byte sets the size and the compiler accepts a mismatched initialiser.
PacketTile1* init_tile1_packet(PacketTile1* p) { return init_head(p, PacketKind::TILE1); }
PacketTile8* init_tile8_packet(PacketTile8* p) { return init_head(p, PacketKind::TILE8); }
PacketSprite8* init_sprite8_packet(PacketSprite8* p) { return init_head(p, PacketKind::SPRITE8); }
PacketTile16* init_tile16_packet(PacketTile16* p) { return init_head(p, PacketKind::TILE16); }
PacketSprite16* init_sprite16_packet(PacketSprite16* p) { return init_head(p, PacketKind::SPRITE16); }

namespace {

// The page mask leaves out bits 9 and 10, so a page value cannot disturb the two flags. Both flags
// on with page 0x1F give 0xE100061F.
u32 draw_mode_word(i32 draw_to_display, i32 dither, i32 page) {
    return 0xE1000000u | u32(dither != 0) << 9 | u32(draw_to_display != 0) << 10 | (u32(page) & 0x9FFu);
}

}  // namespace

// Leaves the word at offset 8 untouched, since in the 8-byte form it may belong to a chained
// packet.
void init_draw_mode_packet(PacketDrawMode* p, i32 draw_to_display, i32 dither, i32 page) {
    p->word1 = draw_mode_word(draw_to_display, dither, page);
}

void init_draw_mode_window_packet(PacketDrawMode* p, i32 draw_to_display, i32 dither, i32 page,
                                  const VramRect* window) {
    p->word1 = draw_mode_word(draw_to_display, dither, page);
    if (!window) {
        p->window = 0;
        return;
    }
    const u32 wx = u32(window->x) & 0xFF, wy = u32(window->y) & 0xFF;
    // Sizes become inverted masks in 8-pixel steps: 64 gives 0xC0, then 0x18, while 256 gives 0. A
    // 64 x 64 window at (128, 32) yields 0xE2024318.
    const u32 mw = ~u32(window->w - 1) & 0xFF, mh = ~u32(window->h - 1) & 0xFF;
    p->window = 0xE2000000u | (wy >> 3) << 15 | (wx >> 3) << 10 | (mh >> 3) << 5 | (mw >> 3);
}

u32 init_image_load_packet(PacketImageLoad* p, const VramRect* rect) {
    // The product is formed in 32 bits from the two i16, as the console does.
    const i32 n = (i32(rect->w) * i32(rect->h) + 1) / 2;
    // Tested before any write. 8 x 3 pixels make 12 words and pass, with the end word in data[12],
    // the last element; 5 x 5 make 13 and are refused.
    if (n + 4 > 16) return 0;
    p->word1 = u32(PacketKind::IMAGE_LOAD) << 24;
    p->rect = *rect;
    // A rectangle of negative area (the game never builds one) would put the
    // end word before the pixels, or before the packet itself; it goes to
    // offset 16 instead.
    p->data[n > 0 ? n : 0] = kImageLoadEndWord;
    return kImageLoadEndWord;
}

void init_depth_clear_packet(PacketDepthClip* p, const VramRect* rect) {
    p->word1 = u32(PacketKind::DEPTH_CLIP) << 24;
    p->x = rect->x;
    p->y = rect->y;
    p->w = rect->w;
    p->h = rect->h;
}

void init_draw_offset_packet(PacketDrawOffset* p, const PacketXY* xy) {
    p->word1 = u32(PacketKind::DRAW_OFFSET) << 24;
    p->x = xy->x;
    p->y = xy->y;
}

void init_vram_move_packet(PacketVramMove* p, const VramRect* source, i32 x, i32 y) {
    p->word1 = u32(PacketKind::VRAM_MOVE) << 24;
    // The packet holds height first, unlike VramRect, so the rectangle cannot be copied whole.
    p->h = source->h;
    p->w = source->w;
    p->src_x = source->x;
    p->src_y = source->y;
    p->dst_x = i16(x);
    p->dst_y = i16(y);
}

u16 make_texture_page_word(i32 colour_mode, i32 semi_mode, i32 x, i32 y) {
    const u32 c = u32(colour_mode) & 3, s = u32(semi_mode) & 3, ux = u32(x), uy = u32(y);
    // x rounds down to a multiple of 64 and y to 256. Colour mode 1, semi mode 1 at (640, 256)
    // gives 0xBA, which page_origin_x and page_origin_y turn back into 640 and 256.
    return u16(c << 7 | s << 5 | (uy & 0x100) >> 4 | (ux & 0x3FF) >> 6 | (uy & 0x200) << 2);
}

// x rounds down to a multiple of 16 and wraps at 1024; y keeps its low ten bits. (320, 480) gives
// 0x7814.
u16 make_clut_word(i32 x, i32 y) { return u16(u32(y) << 6 | ((u32(x) >> 4) & 0x3F)); }
