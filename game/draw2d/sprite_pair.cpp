/*
 * Builds and links the sprite packets of 2D screens and looks up result grades. A SpritePair gets
 * its packets from sprite_pair_init or sprite_pair_set_image; sprite_pair_draw then advances a
 * running fade, picks the buffer copy by layer, writes colour and position, and links the main
 * sprite and, when blended, its shadow. The prims_ functions change plain runs of sprites and link
 * nothing. The grade lookups and the shared work area are independent of the sprites.
 */
#include "game/draw2d/sprite_pair.h"

#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/task.h"

void sprite_pair_set_image(SpritePair* pair, const SpriteImage* image, u32 buffer, u16 clut) {
    if (clut == 0) clut = image->clut;
    // A CLUT row is 64 apart in this field, so 0xC0 is three rows down: 0x503F becomes 0x50FF in
    // buffer 1.
    if ((pair->flags & kSpriteClutShift) && buffer == 1) clut = u16(clut + 0xC0);
    for (int e = 0; e < 2; ++e) {
        SpriteEntry& entry = pair->entry[buffer & 1][e];
        PacketSprite& s = entry.sprite;
        s.tag = 4u << 24;
        set_word1(&s, 0x64808080u);
        s.uv = {image->u, image->v};
        s.clut = e == 0 ? clut : kShadowClut;
        s.wh = {i16(image->width), i16(image->height)};
        // Page bit 0x20 makes the main copy add to the picture, 0x40 makes the shadow subtract
        // from it.
        set_draw_mode_prim_linked(entry.mode, image->tpage | (e == 0 ? 0x20u : 0x40u), addr32(&s));
    }
}

void sprite_pair_init(SpritePair* pair, const SpriteImage* image, u16 flags, u8 brightness, u8 shadow_factor) {
    pair->flags = flags;
    pair->brightness = brightness;
    pair->shadow_factor = shadow_factor;
    pair->x = pair->y = 0;
    pair->fade_steps = pair->fade_counter = pair->fade_target = 0;
    // The flags have to be stored before this call, because sprite_pair_set_image reads
    // kSpriteClutShift from them.
    sprite_pair_set_image(pair, image, 0, image->clut);
    sprite_pair_set_image(pair, image, 1, image->clut);
}

void sprite_pair_fade_start(SpritePair* pair, u8 start, u8 target, u8 steps, u8 shadow_factor) {
    pair->fade_steps = steps;
    pair->fade_target = target;
    pair->fade_counter = 0;
    pair->flags |= kSpriteBlend | kSpriteFading;
    pair->brightness = start;
    pair->shadow_factor = shadow_factor;
}

void sprite_pair_fade_step(SpritePair* pair) {
    // With zero steps the first call goes straight to the target, so the division below never sees
    // a zero.
    if (pair->fade_counter < pair->fade_steps) {
        pair->fade_counter = u8(pair->fade_counter + 1);
        pair->flags |= kSpriteBlend;
        // The ramp rises from zero: target 128 in 7 steps gives 18, 36, 54, 73, 91, 109 and 128.
        // One more call then clears kSpriteFading, while kSpriteBlend stays set.
        pair->brightness = u8(u32(pair->fade_target) * pair->fade_counter / pair->fade_steps);
    } else {
        pair->flags &= u16(~kSpriteFading);
        pair->brightness = pair->fade_target;
    }
}

void sprite_pair_draw(SpritePair* pair) {
    // Stepping before the hidden test lets a fade run on while the sprite is not shown.
    if (pair->flags & kSpriteFading) sprite_pair_fade_step(pair);
    if (pair->flags & kSpriteHidden) return;
    const bool world = pair->flags & kSpriteWorldLayer;
    const u32 buffer = (world ? g_packet_buffer_index : g_ot_buffer_index) & 1;
    SpriteEntry& main = pair->entry[buffer][0];
    const bool blended = (pair->flags & kSpriteBlend) && pair->brightness != 128;
    set_word1(&main.sprite, 0x64000000u | grey(pair->brightness) | (blended ? 0x02000000u : 0));
    i16 x = pair->x, y = pair->y;
    if (!(pair->flags & kSpriteTopLeft)) {
        x = i16(x - main.sprite.wh.w / 2);
        y = i16(y - main.sprite.wh.h / 2);
    }
    main.sprite.xy = {x, y};
    PacketTag* entry = world ? &g_current_ot[4094] : &g_front_ot[4];
    ot_link_pair(entry, &main);
    if (blended) {
        SpriteEntry& shadow = pair->entry[buffer][1];
        shadow.sprite.xy = {x, y};
        // The shadow darkens in proportion to the sprite: factor 120 at brightness 64 gives 30.
        set_word1(&shadow.sprite, 0x66000000u | grey((u32(pair->shadow_factor) * pair->brightness) >> 8));
        ot_link_pair(entry, &shadow);
    }
}

void prims_set_colour(u32 colour, i32 n, PacketSprite* sprites) {
    for (i32 i = 0; i < n; ++i) set_word1(&sprites[i], colour);
}

void prims_set_clut(u16 clut, i32 n, PacketSprite* sprites) {
    for (i32 i = 0; i < n; ++i) sprites[i].clut = clut;
}

void prims_fade_in_shimmer(i32 t, u16 base_clut, i32 n, PacketSprite* sprites) {
    if (t < 0 || t > 69) return;
    if (t < 8)
        prims_set_colour(0x66000000u | grey(u32(t * 96 / 8)), n, sprites);
    else if (t < 10)
        prims_set_colour(0x64808080u, n, sprites);
    // Strip entry 7 is used before step 8 and again from step 68, on both sides of the shimmer.
    i32 k = 7;
    if (t >= 8 && t < 68) {
        // The sine half of the shared sine/cosine table; within this quarter
        // turn it equals the geometry library's quarter-wave table.
        const i32 s1 = g_sincos_table[((t - 8) * 1024 / 60) & 4095].sin;
        // Applying the sine twice makes k rise fast and then level off: step 8 gives 0, and step
        // 38 gives angle 512, s1 about 2896, angle 724, s2 about 3670 and k = 5.
        const i32 s2 = g_sincos_table[((s1 & 0x3FFC) / 4) & 4095].sin;
        k = 6 * s2 / 4096;
    }
    prims_set_clut(u16(base_clut + 64 * (g_ot_buffer_index & 1) + k), n, sprites);
}

const GradeRow g_grade_table[14] = {
    {"S", 1000000}, {"A", 500000}, {"B+", 400000}, {"B", 300000}, {"B-", 250000}, {"C+", 200000}, {"C", 180000},
    {"C-", 160000}, {"D+", 140000}, {"D", 120000}, {"D-", 100000}, {"E", 400000}, {"E", 500000}, {"E", 1000000},
};
// Indexed by five-percent band. The values stay within 1..12, so rows 0 and 13 of the grade table
// are not reached from here.
const u8 g_grade_map[20] = {1, 1, 2, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 12};

namespace {

// Row of the grade table, or -1 for the two ends that have no row.
i32 grade_row(i32 percent) {
    // The fraction is dropped first: 47.9 percent is band 9, row 6, "C" with 180000 points. From
    // 99 percent on there is no row, and both ends score 1000000.
    if (percent <= 0 || (percent >> 16) > 98) return -1;
    return g_grade_map[(percent >> 16) / 5];
}

}  // namespace

const char* grade_text(i32 percent) {
    if (percent <= 0) return "S";
    const i32 row = grade_row(percent);
    return row < 0 ? "E" : g_grade_table[row].text;
}

i32 grade_points(i32 percent) {
    const i32 row = grade_row(percent);
    return row < 0 ? 1000000 : g_grade_table[row].points;
}

void* screen_work_area() {
    // Successive users get the same bytes with the previous contents still in them, so each must
    // set up its own records.
    alignas(16) static u8 area[kScreenWorkAreaSize];
    return area;
}

void* screen_work_area_take() {
    if (task_kill(kTaskSelSameId) > 0) task_wait(1);
    return screen_work_area();
}
