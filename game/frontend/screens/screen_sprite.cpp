/*
 * Fills a sprite and its draw-mode packet from an image row, then links both into an ordering
 * table entry for the display buffer in use.
 */
#include "game/frontend/screens/screen_sprite.h"

#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"

void screen_sprite_set(SpriteEntry* e, const SpriteImage& image, u32 colour) {
    init_sprite_packet(&e->sprite);
    e->sprite.uv = {image.u, image.v};
    e->sprite.clut = image.clut;
    e->sprite.wh = {i16(image.width), i16(image.height)};
    set_draw_mode_prim(e->mode, image.tpage);
    screen_sprite_colour(e, colour);
}

void screen_sprite_colour(SpriteEntry* e, u32 colour) {
    // The blending flag sits above the 24 colour bits; here it picks the packet code, and the mask
    // then drops it.
    const u32 code = colour & kSemiTransparent ? 0x66000000u : 0x64000000u;
    set_word1(&e->sprite, code | (colour & 0x00FCFCFCu));
}

void screen_sprite_link(SpriteEntry* e, PacketTag* entry, i32 x, i32 y) {
    e->sprite.xy = {i16(x), i16(y)};
    ot_add_packet(entry, &e->sprite);
    ot_add_packet(entry, e->mode);
}

u32 screen_buffer() { return g_ot_buffer_index & 1; }
