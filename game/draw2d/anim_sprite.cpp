/*
 * Steps a sprite through its script and turns the current frame into a textured quad linked into
 * the ordering table. Set-up comes first: anim_sprite_init clears the flags, so mode and corner
 * table are set after it and before the first step. Each sprite_anim_step runs
 * sprite_anim_advance, which updates the texture words of the current buffer's quad, then places
 * that quad's corners. The two quads alternate with the packet buffer, so a new frame has to reach
 * both of them over two steps.
 */
#include "game/draw2d/anim_sprite.h"

#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"

namespace {

// A script that jumps in a circle without showing a frame would hang the
// game; past this many opcodes in one fetch the script counts as ended.
constexpr int kOpcodeLimit = 1024;

void set_corners(PacketFT4* q, const i32 x[4], const i32 y[4]) {
    q->xy0 = {i16(x[0]), i16(y[0])};
    q->xy1 = {i16(x[1]), i16(y[1])};
    q->xy2 = {i16(x[2]), i16(y[2])};
    q->xy3 = {i16(x[3]), i16(y[3])};
}

// A frame row's texture words into a quad.
void set_texture(PacketFT4* q, const AnimScriptEntry* e) {
    const u8 u0 = u8(e->w[2]), v0 = u8(u16(e->w[2]) >> 8), u1 = u8(e->w[3]), v1 = u8(u16(e->w[3]) >> 8);
    q->clut = u16(e->w[0]);
    q->tpage = u16(e->w[1]);
    q->uv0 = {u0, v0};
    q->uv1 = {u1, v0};
    q->uv2 = {u0, v1};
    q->uv3 = {u1, v1};
}

// A frame row's corner offsets into the sprite's box.
void set_box(AnimSprite* s, const AnimScriptEntry* e) {
    // The size is the texel difference, so a frame is drawn one pixel per texel at scale 4096: x
    // offset -8 with u 16 to 32 gives a box from -8 to 8.
    const i32 w = u8(u16(e->w[3])) - u8(e->w[2]), h = u8(u16(e->w[3]) >> 8) - u8(u16(e->w[2]) >> 8);
    s->box[0] = i8(u8(e->w[4]));
    s->box[1] = i8(u8(u16(e->w[4]) >> 8));
    s->box[2] = i16(s->box[0] + w);
    s->box[3] = i16(s->box[1] + h);
}

// Fetches the next frame into the packet of `buffer`. False when the script
// ended.
bool fetch(AnimSprite* s, u32 buffer) {
    const AnimScriptEntry* e = s->script.get();
    s->script = e + 1;
    for (int n = 0; e->w[1] <= 0; ++n) {
        if (n == kOpcodeLimit) return false;
        const i16 operand = e->w[0], op = e->w[1];
        const AnimScriptEntry* next;
        if (op == kAnimJump) {
            next = e + operand;
        } else if (op == kAnimSetLoop) {
            s->loop_counter = operand;
            next = e + 1;
        } else if (op == kAnimLoop) {
            // A counter set to 3 plays the body three times: it falls to 2 and 1, jumping back,
            // then to 0 and goes on. There is one counter per sprite, so an inner loop would
            // overwrite an outer one's count.
            s->loop_counter = i16(s->loop_counter - 1);
            next = s->loop_counter != 0 ? e + operand : e + 1;
        } else {
            return false;
        }
        e = next;
        s->script = e + 1;
    }
    set_texture(&s->quads[buffer], e);
    if (!(s->flags & kAnimCornerTable)) set_box(s, e);
    s->timer = e->w[5];
    // Only this buffer's quad has the new texture words; the flag makes the next step copy them to
    // the other.
    s->new_frame = 1;
    return true;
}

}  // namespace

void anim_sprite_init(AnimSprite* sprite, const AnimScriptEntry* script) {
    for (PacketFT4& q : sprite->quads) {
        q.tag = 9u << 24;
        set_word1(&q, 0x2C808080u);
    }
    // The first advance takes 0 to -1, which fetches the first frame at once.
    sprite->timer = 0;
    sprite->flags = 0;
    sprite->new_frame = 0;
    sprite->script = script;
}

void sprite_anim_set_mode(AnimSprite* sprite, u8 mode) { sprite->flags = mode; }

// The table pointer shares its storage with the box, so kAnimCornerTable must be set before a
// frame is read, or set_box writes over the pointer.
void sprite_anim_set_table(AnimSprite* sprite, const AnimCorners* table) { sprite->corners = table; }

// Reads the row without moving the script past it, so the next advance fetches the same row. A
// null script or an opcode row leaves the texture words as they were.
void sprite_quad_init(AnimSprite* sprite) {
    const AnimScriptEntry* e = sprite->script.get();
    if (e && e->w[1] > 0) {
        for (PacketFT4& q : sprite->quads) set_texture(&q, e);
        if (!(sprite->flags & kAnimCornerTable)) set_box(sprite, e);
    }
    sprite->timer = 0;
    sprite->new_frame = 0;
}

i32 sprite_anim_advance(AnimSprite* sprite) {
    const u32 buffer = g_packet_buffer_index & 1;
    PacketFT4* q = &sprite->quads[buffer];
    sprite->timer = i16(sprite->timer - 1);
    // Duration 2 counts 2, 1, 0 and fetches at -1, three steps in all. When the script ends the
    // timer stays at -1, so the next call returns 0 again: the caller must act on the first 1.
    if (sprite->timer == -1) {
        if (!fetch(sprite, buffer)) return 1;
    } else if (sprite->new_frame) {
        const PacketFT4& other = sprite->quads[buffer ^ 1];
        q->clut = other.clut;
        q->tpage = other.tpage;
        q->uv0 = other.uv0;
        q->uv1 = other.uv1;
        q->uv2 = other.uv2;
        q->uv3 = other.uv3;
        sprite->new_frame = 0;
    }
    return 0;
}

i32 sprite_anim_step(AnimSprite* sprite, const i16 position[2], i32 ot_entry, u16 scale, i16 rotation) {
    // The script advances before any culling, so an off-screen sprite keeps its timing.
    if (sprite_anim_advance(sprite)) return 1;
    PacketFT4* q = &sprite->quads[g_packet_buffer_index & 1];
    const i32 x = position[0], y = position[1], s = scale;
    const bool cull = sprite->flags & kAnimCull;
    i32 cx[4], cy[4];
    if (rotation == 0 && !(sprite->flags & kAnimCornerTable)) {
        // Scale 6144 is 1.5: a box edge at -8 lands at x - 12.
        const i32 left = x + ((sprite->box[0] * s) >> 12), right = x + ((sprite->box[2] * s) >> 12);
        const i32 top = y + ((sprite->box[1] * s) >> 12), bottom = y + ((sprite->box[3] * s) >> 12);
        if (cull && (right < -160 || left > 159 || bottom < -120 || top > 119)) return 2;
        cx[0] = cx[2] = left, cx[1] = cx[3] = right;
        cy[0] = cy[1] = top, cy[2] = cy[3] = bottom;
    } else {
        if (sprite->flags & kAnimCornerTable) {
            // Rotation r picks table entry r - 1. Rotation 0 or below takes
            // entry 0: entry r - 1 would lie before the table.
            const AnimCorners& t = sprite->corners[rotation > 0 ? rotation - 1 : 0];
            for (int i = 0; i < 4; ++i) {
                // Table offsets carry 8 fraction bits on top of the scale's 12: 2048 at scale 4096
                // gives 8 pixels.
                cx[i] = x + ((t.xy[i][0] * s) >> 20);
                cy[i] = y + ((t.xy[i][1] * s) >> 20);
            }
        } else {
            // 16384, a quarter turn, becomes table index 1024; the mask wraps negative rotations,
            // so -16384 becomes 3072.
            const i32 a = (rotation >> 4) & 4095;
            const i32 c = (g_sincos_table[a].cos * s) >> 4, sn = (g_sincos_table[a].sin * s) >> 4;
            const i32 bx[4] = {sprite->box[0], sprite->box[2], sprite->box[0], sprite->box[2]};
            const i32 by[4] = {sprite->box[1], sprite->box[1], sprite->box[3], sprite->box[3]};
            for (int i = 0; i < 4; ++i) {
                // The factors carry 20 fraction bits, and at large scales their product with a box
                // offset can pass 32 bits, hence i64.
                cx[i] = x + i32((i64(bx[i]) * c + i64(by[i]) * sn) >> 20);
                cy[i] = y + i32((i64(by[i]) * c - i64(bx[i]) * sn) >> 20);
            }
        }
        if (cull) {
            bool all_x_out = true, all_y_out = true;
            for (int i = 0; i < 4; ++i) {
                all_x_out = all_x_out && (cx[i] < -160 || cx[i] > 160);
                all_y_out = all_y_out && (cy[i] < -120 || cy[i] > 120);
            }
            if (all_x_out || all_y_out) return 2;
        }
    }
    set_corners(q, cx, cy);
    // An entry outside 1 to 4095 leaves the quad unlinked, yet the result is still 0.
    if (ot_entry > 0 && ot_entry < 4096) ot_add_packet(&g_current_ot[ot_entry], q);
    return 0;
}
