// The ship window of a player who joins or continues during a game.
#include <algorithm>
#include <cstdio>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/entry.h"
#include "game/frontend/hud.h"
#include "game/frontend/ship_window.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"

// Slides a small window onto the screen, shows the picture, name and text of the current ship in
// it, and slides it out again when closed. All state sits in this one global, so only one such
// window exists at a time. ship_window_open resets it, ship_window_step is then called once a
// frame, and ship_window_close is called repeatedly until it returns 0. Both pass through
// window_step, the master sequence, which starts the smaller state machines of picture, name, text
// and bar by writing their state numbers. Packets are kept in two sets, one per display buffer,
// and each frame links the set of the current buffer.
ShipWindow g_ship_window;

namespace {

// Texture cells and label of one ship. The picture size (40 by 32) and the name height (16) are
// the same for every ship, so only the name's width is stored.
struct ShipRow {
    u8 picture_u, picture_v;
    u8 name_u, name_v, name_w;
    const char* text;
};
constexpr ShipRow kShips[kShipChoices] = {
    {128, 96, 70, 120, 60, "WIDE SHOT\n   8 LOCK."}, {168, 96, 70, 136, 60, "LASER\n16 LOCK."},
    {144, 128, 130, 136, 50, "HOMING-M\n 24 LOCK."}, {208, 96, 0, 120, 70, "WIDE SHOT\n   8 LOCK."},
    {184, 128, 0, 136, 70, "LASER\n16 LOCK."},
};
constexpr char kRebooting[] = "\n\nREBOOTING.\n\n\n";
constexpr u16 kPictureCluts[4] = {0x4F36, 0x4F76, 0x4FB6, 0x4FF6};
// The column depends on the ship alone and the row is fixed, so the four variants of a ship share
// one place in video memory: loading one replaces the variant loaded there before.
constexpr u16 kShipPaletteX[kShipChoices] = {928, 896, 912, 944, 960};
constexpr i16 kShipPaletteY = 316;
constexpr u32 kSemi = 0x01000000u;

// Indexed by ship, then variant, then colour. The ship order must match kShips and kShipPaletteX,
// since the same ship number indexes all three.
const u16 kShipPalettes[kShipChoices][4][16] = {
    {{0x2929, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x14B4, 0x1098, 0x14BE, 0x2D9F, 0x3E3F, 0x4ABF, 0x069F, 0x0B09, 0x93F2},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x4D07, 0x5948, 0x598A, 0x5DEC, 0x664F, 0x6ED2, 0x035F, 0x3BA4, 0xC7E9},
     {0x2D6B, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x016E, 0x05B1, 0x0DF4, 0x1A58, 0x22BC, 0x2EFF, 0x33F1, 0x7709, 0x93F2},
     {0x2D6B, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x0C63, 0x18C6, 0x294A, 0x2529, 0x3DEF, 0x56B5, 0x02DF, 0x03D3, 0x93F2}},
    {{0x2929, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x14B4, 0x1098, 0x14BE, 0x2D9F, 0x3E3F, 0x4ABF, 0x069F, 0x0B09, 0x93F2},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x4D07, 0x5948, 0x598A, 0x5DEC, 0x664F, 0x6ED2, 0x035F, 0x3BA4, 0xC7E9},
     {0x2929, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x016E, 0x05B1, 0x0DF4, 0x1A58, 0x22BC, 0x2EFF, 0x33F1, 0x7709, 0x93F2},
     {0x2929, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x0C63, 0x18C6, 0x294A, 0x2529, 0x3DEF, 0x56B5, 0x02DF, 0x03D3, 0x93F2}},
    {{0x2929, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x14B4, 0x1098, 0x14BE, 0x2D9F, 0x3E3F, 0x4ABF, 0x069F, 0x0B09, 0x93F2},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x4D07, 0x5948, 0x598A, 0x5DEC, 0x664F, 0x6ED2, 0x035F, 0x3BA4, 0xC7E9},
     {0x2929, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x016E, 0x05B1, 0x0DF4, 0x1A58, 0x22BC, 0x2EFF, 0x33F1, 0x7709, 0x93F2},
     {0x2929, 0x35AD, 0x4210, 0x5294, 0x5EF7, 0x6F7B, 0x7FFF, 0x0C63, 0x18C6, 0x294A, 0x2529, 0x3DEF, 0x56B5, 0x02DF, 0x03D3, 0x93F2}},
    {{0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x14B4, 0x1098, 0x14BE, 0x2D9F, 0x3E3F, 0x4ABF, 0x7C00, 0x7DC9, 0x7E8A},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x4D07, 0x5948, 0x598A, 0x5DEC, 0x664F, 0x6ED2, 0x3360, 0x3BA4, 0x47E9},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x016E, 0x05B1, 0x0DF4, 0x1637, 0x26DD, 0x3B5F, 0x7C00, 0x7DC9, 0x7E8A},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x0C63, 0x18C6, 0x294A, 0x2529, 0x3DEF, 0x56B5, 0x7C00, 0x7DC9, 0x7E8A}},
    {{0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x0013, 0x0057, 0x047B, 0x08BF, 0x2DFF, 0x633F, 0x7C00, 0x7DC9, 0x7E8A},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x5481, 0x7C61, 0x7D21, 0x7DC8, 0x7EB0, 0x7F99, 0x3360, 0x3BA4, 0x47E9},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x016E, 0x05B1, 0x0DF4, 0x1637, 0x26DD, 0x3B5F, 0x7C00, 0x7DC9, 0x7E8A},
     {0x35AD, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x7FFF, 0x0C63, 0x18C6, 0x294A, 0x2529, 0x3DEF, 0x56B5, 0x7C00, 0x7DC9, 0x7E8A}},
};

// Out-of-range ships fall back to the nearest row: -1 gives row 0 and 9 gives row 4.
const ShipRow& row_of(i32 ship) { return kShips[std::clamp(ship, 0, i32(kShipChoices) - 1)]; }
u32 buffer() { return g_ot_buffer_index & 1; }
PacketTag* window_entry() { return &g_front_ot[4]; }

// A draw-mode packet and its sprite; colour components cut to multiples
// of 4, a nonzero top byte makes the sprite semi-transparent.
void pair_set(WindowPair* p, u8 u, u8 v, u16 w, u16 h, u16 clut, u32 colour, u16 page) {
    hud_sprite_set(&p->sprite, u, v, w, h, clut, 0, 0);
    // Colour and command code share one packet word, so both must be written together. 0x64 is the
    // opaque textured sprite of variable size, and 0x66 is its semi-transparent form.
    const u32 code = colour >> 24 ? 0x66000000u : 0x64000000u;
    set_word1(&p->sprite, code | (colour & 0x00FCFCFCu));
    set_draw_mode_prim(p->mode, page);
}

// The ordering table puts a newly added packet in front of those already in the entry. The mode is
// therefore added after the sprite, so that it is executed first and the sprite is drawn with its
// own texture page.
void pair_link(WindowPair* p, i32 x, i32 y) {
    p->sprite.xy = {i16(x), i16(y)};
    ot_add_packet(window_entry(), &p->sprite);
    ot_add_packet(window_entry(), p->mode);
}

// Has to apply the same code and mask rule as pair_set. A caller that leaves out kSemi here would
// turn a semi-transparent sprite opaque.
void pair_colour(WindowPair* p, u32 colour) {
    const u32 code = colour >> 24 ? 0x66000000u : 0x64000000u;
    set_word1(&p->sprite, code | (colour & 0x00FCFCFCu));
}

// ---- Elements ------------------------------------------------------------------

void picture_build(ShipWindow& w) {
    const ShipRow& r = row_of(w.ship);
    for (u32 b = 0; b < 2; ++b)
        pair_set(&w.picture[b], r.picture_u, r.picture_v, 40, 32, u16(kPictureCluts[w.variant & 3] + b),
                 kSemi | grey(128), kHudPage);
}

// 1 while busy.
i32 picture_step(ShipWindow& w) {
    i32 busy = 0;
    switch (w.picture_state) {
        case 10:
            w.picture_counter = 0;
            w.picture_state = 11;
            [[fallthrough]];
        case 11:
            picture_build(w);
            if (++w.picture_counter >= 2) w.picture_state = 12;
            busy = 1;
            break;
        case 12:
        case 20: break;
        default: return 0;
    }
    // The variant may change while the picture shows.
    for (u32 b = 0; b < 2; ++b) w.picture[b].sprite.clut = u16(kPictureCluts[w.variant & 3] + b);
    pair_link(&w.picture[buffer()], w.x + 20, w.y + 12);
    return busy;
}

// Two sprites use the same texture cell with different palettes and draw modes. The second has 3/8
// of the first's brightness, 48 against 128, and name_step keeps that ratio while fading.
void name_build(ShipWindow& w) {
    const ShipRow& r = row_of(w.ship);
    for (u32 b = 0; b < 2; ++b) {
        pair_set(&w.name[b][0], r.name_u, r.name_v, r.name_w, 16, u16(0x5032 + (b ? kHudSecondBuffer : 0)),
                 kSemi | grey(128), 59);
        pair_set(&w.name[b][1], r.name_u, r.name_v, r.name_w, 16, 0x4BB0, kSemi | grey(48), 91);
    }
}

// There are three ways in: 5 builds the name and fades it in, 10 rebuilds it at full brightness
// for a ship change, and 20 fades it out. The first two settle in 7, which keeps drawing but is
// not busy. The fade out ends in 0, which window_step waits for in state 23.
i32 name_step(ShipWindow& w) {
    i32 busy = 0;
    switch (w.name_state) {
        case 5:
            name_build(w);
            w.name_counter = 0;
            w.name_state = 6;
            [[fallthrough]];
        case 6:
            if (w.name_counter < 10) {
                // Ten steps: counter 0 gives 0, counter 5 gives 64. The call that finds the
                // counter at 10 only moves on to state 7.
                w.name_brightness = u8(128 * w.name_counter / 10);
                ++w.name_counter;
                busy = 1;
            } else {
                w.name_state = 7;
            }
            break;
        case 10:
            w.name_counter = 0;
            w.name_state = 11;
            [[fallthrough]];
        case 11:
            name_build(w);
            busy = 1;
            if (++w.name_counter >= 2) {
                w.name_brightness = 128;
                w.name_state = 7;
            }
            break;
        case 7: break;
        case 20:
            w.name_counter = 0;
            w.name_state = 21;
            [[fallthrough]];
        case 21:
            if (w.name_counter < 10) {
                w.name_brightness = u8(128 - 128 * w.name_counter / 10);
                ++w.name_counter;
                busy = 1;
            } else {
                // Returns before the links below, so the name disappears on this very call.
                w.name_state = 0;
                return 0;
            }
            break;
        default: return 0;
    }
    const u32 b = buffer();
    pair_colour(&w.name[b][0], kSemi | grey(w.name_brightness));
    pair_colour(&w.name[b][1], kSemi | grey(w.name_brightness * 3 / 8));
    pair_link(&w.name[b][0], w.x + 56, w.y + 8);
    pair_link(&w.name[b][1], w.x + 56, w.y + 8);  // linked after: drawn before the first
    return busy;
}

void text_open(ShipWindow& w, const char* text) {
    // The copy is cut to the size of text_buffer. The window is given this buffer, which state 20
    // of text_step later overwrites with the rebooting message.
    std::snprintf(w.text_buffer, sizeof w.text_buffer, "%s", text);
    const TextWindowRect rect = {i16(w.x + 60), i16(w.y + 26), 96, 15};
    w.text_open = text_window_begin(&w.text, &rect, 32, 5, 0, 1, 112, kWindowTopRow | kWindowCursor,
                                    reinterpret_cast<const u8*>(w.text_buffer)) != 0;
}

// Can be called when no window is open; the flag ensures that an opened window is closed once
// only.
void text_close(ShipWindow& w) {
    if (w.text_open) text_window_close(&w.text);
    w.text_open = 0;
}

// Replacing a text takes several calls: 10 finds the old window open, 12 closes it, 13 goes back
// to 10, and 10 then opens the new one. State 11 runs it until text_window_step returns 0. State
// 14 goes on stepping the window but reports idle, so the rest of the sequence can proceed.
i32 text_step(ShipWindow& w) {
    switch (w.text_state) {
        case 10:
            if (w.text_open) {
                w.text_state = 12;
                return 1;
            }
            text_open(w, row_of(w.ship).text);
            // If the window could not be opened, state 14 is entered directly; it then steps
            // nothing and returns 0, so a failure does not hold up the ship window.
            w.text_state = w.text_open ? 11 : 14;
            return 1;
        case 11:
            if (!text_window_step(&w.text)) w.text_state = 14;
            return 1;
        case 12:
            text_close(w);
            w.text_state = 13;
            return 1;
        case 13:
            w.text_state = 10;
            return 1;
        case 14:
            if (w.text_open) text_window_step(&w.text);
            return 0;
        case 20:
            std::snprintf(w.text_buffer, sizeof w.text_buffer, "%s", kRebooting);
            if (w.text_open) text_window_set_text(&w.text, reinterpret_cast<const u8*>(w.text_buffer));
            // With no open window there is no message to wait for, so the text goes straight to 0
            // and the closing sequence continues.
            w.text_state = w.text_open ? 21 : 0;
            return 1;
        case 21:
            if (!text_window_step(&w.text)) {
                text_close(w);
                w.text_state = 0;
                return 0;
            }
            return 1;
        default: return 0;
    }
}

void bar_step(ShipWindow& w) {
    const u32 b = buffer();
    switch (w.bar_state) {
        case 0:
        case 1:
            // The counter runs from 0 to 60 and starts over, a cycle of 61 frames: the bar shows
            // for values 0 to 39 and is hidden for 40 to 60.
            w.bar_counter = u8(w.bar_counter >= 60 ? 0 : w.bar_counter + 1);
            if (w.bar_counter < 40) pair_link(&w.bar[b], 0, 57);
            break;
        case 20:
            ++w.bar_counter;
            // Bit 1 of the counter swaps the palette every two frames. The 8-bit counter may wrap
            // here without upsetting the rhythm, as 256 is a multiple of the four-frame cycle.
            w.bar[b].sprite.clut = kShipWindowBarBlinkCluts[(w.bar_counter & 2) ? 1 : 0];
            pair_link(&w.bar[b], 0, 57);
            break;
        default: break;
    }
}

// The picture, the name and the text; 1 while any is busy.
i32 elements_step(ShipWindow& w) {
    // All three steps are run before their results are combined. Writing this with || would skip
    // the later ones while an earlier one is busy, and their packets would be missing from that
    // frame.
    const i32 p = picture_step(w), n = name_step(w), t = text_step(w);
    return p | n | t;
}

// States 0 and 1 slide in, 2 starts the elements, 3 and 11 are the resting states, 10 restarts the
// elements for a new ship, 20 to 23 shut down the text and then the name, and 30 and 31 slide out.
// Returns nonzero while something is still moving or loading.
i32 window_step(ShipWindow& w) {
    i32 busy = 1;
    switch (w.state) {
        case 0:
            // Speeds and positions are in 1/256 pixel, so px starts at pixel 120 and py at pixel
            // -24.
            w.ax = 45, w.vx = -1147, w.px = 120 * 256;
            w.ay = -22, w.vy = 561, w.py = -24 * 256;
            w.counter = 25;
            w.state = 1;
            [[fallthrough]];
        case 1:
            if (--w.counter <= 0) {
                w.x = 4;
                w.y = 64;
                w.state = 2;
            } else {
                w.vx += w.ax, w.px += w.vx, w.vy += w.ay, w.py += w.vy;
                w.x = i16(w.px / 256);
                w.y = i16(w.py / 256);
                // Steps through the five fade palettes as the counter falls: 19 gives 0, 15 gives
                // 1, 10 gives 2 and 3 gives 4.
                w.fade = u8(w.counter < 20 ? 4 - w.counter * 5 / 20 : 0);
                elements_step(w);
            }
            break;
        case 2:
            w.fade = 4;
            w.name_state = 5;
            w.picture_state = 10;
            w.text_state = 10;
            w.state = 3;
            [[fallthrough]];
        case 3:
        case 11: {
            const i32 e = elements_step(w);
            bar_step(w);
            busy = e;
            break;
        }
        case 10:
            w.picture_state = 10;
            w.name_state = 10;
            w.text_state = 10;
            w.state = 11;
            busy = elements_step(w);
            bar_step(w);
            break;
        case 20:
            w.picture_state = 20;
            w.text_state = 20;
            w.bar_state = 20;
            w.state = 21;
            [[fallthrough]];
        case 21:
            // The name is left alone until the text has shown its message and closed; only then
            // does state 22 start the name's fade out.
            if (!elements_step(w)) w.state = 22;
            bar_step(w);
            break;
        case 22:
            w.name_state = 20;
            w.state = 23;
            [[fallthrough]];
        case 23:
            elements_step(w);
            bar_step(w);
            if (w.name_state == 0) w.state = 30;
            break;
        case 30:
            w.vx = w.vy = 0;
            // Twice the distance as acceleration covers nearly all of it in the 15 moves that
            // follow. From x 4, ax is 248; the moves add 248 * 120 = 29760, about 116 pixels,
            // which ends at x 120.
            w.ax = (128 - w.x) * 2;
            w.ay = (-24 - w.y) * 2;
            w.px = w.x * 256;
            w.py = w.y * 256;
            w.counter = 16;
            w.fade_counter = 0;
            w.state = 31;
            [[fallthrough]];
        case 31:
            if (--w.counter <= 0) {
                w.state = 32;
                busy = 0;
                break;
            }
            // State 30 is one bar_step does not draw, so the bar vanishes on the seventh move.
            // Until then it stays at its fixed place while the frame moves away.
            if (w.counter == 9) w.bar_state = 30;
            w.vx += w.ax, w.px += w.vx, w.vy += w.ay, w.py += w.vy;
            w.x = i16(w.px / 256);
            w.y = i16(w.py / 256);
            ++w.fade_counter;
            w.fade = u8(w.fade_counter < 10 ? 4 - w.fade_counter * 5 / 10 : 0);
            elements_step(w);
            bar_step(w);
            break;
        default: return 0;  // gone
    }
    const u32 b = buffer();
    w.frame[b].sprite.clut = kShipWindowFadeCluts[std::min<u32>(w.fade, 4)][b];
    // Linked last, and therefore drawn first: the frame lies behind the picture, name and bar
    // linked earlier in the same entry.
    pair_link(&w.frame[b], w.x, w.y);
    return busy;
}

}  // namespace

void ship_window_open(PlayerRecord*, i32 ship) {
    ShipWindow& w = g_ship_window;
    // Must come before the states are reset. A text window left open by an earlier use would
    // otherwise still be marked open when the new sequence reaches its text.
    text_close(w);
    for (u32 b = 0; b < 2; ++b) {
        const ShipWindowCell& f = kShipWindowFrameCell;
        const ShipWindowCell& bar = kShipWindowBarCell;
        pair_set(&w.frame[b], f.u, f.v, f.w, f.h, kShipWindowFadeCluts[0][b], grey(128), kHudPage2);
        pair_set(&w.bar[b], bar.u, bar.v, bar.w, bar.h, kShipWindowBarClut, grey(128), kHudPage2);
    }
    w.picture_state = w.name_state = w.text_state = w.bar_state = 0;
    w.bar_counter = 0;
    w.closing = 0;
    w.variant = 0;
    w.fade = 0;
    w.state = 0;
    w.ship = u8(std::clamp<i32>(ship, 0, kShipChoices - 1));
}

// Returns 0 when the window is at rest. A new variant only changes the picture's palette, while a
// new ship restarts picture, name and text through state 10.
i32 ship_window_step(PlayerRecord*, i32 ship, i32 variant) {
    ShipWindow& w = g_ship_window;
    w.variant = u8(variant & 3);
    const u8 s = u8(std::clamp<i32>(ship, 0, kShipChoices - 1));
    if (s != w.ship) {
        w.ship = s;
        w.state = 10;
    }
    return window_step(w);
}

i32 ship_window_close(PlayerRecord* player) {
    ShipWindow& w = g_ship_window;
    // The resets, the palette upload and the jump to state 20 happen on the first call only; later
    // calls just advance the animation. ship_window_open clears the flag again. A null player
    // resets the HUD of index 0.
    if (!w.closing) {
        hud_lock_reset(player ? player->index : 0);
        hud_special_reset(player ? player->index : 0);
        ship_palette_load(w.ship, w.variant);
        w.state = 20;
        w.closing = 1;
    }
    return window_step(w);
}

// Uploads one row of 16 colours. The ship is clamped but the variant wraps, so 5 selects variant
// 1.
void ship_palette_load(i32 ship, i32 variant) {
    const i32 s = std::clamp<i32>(ship, 0, kShipChoices - 1);
    const VramRect rect = {i16(kShipPaletteX[s]), kShipPaletteY, 16, 1};
    load_vram_rect(&rect, kShipPalettes[s][variant & 3], 0);
}

// Picks the same colours and place as ship_palette_load but leaves the upload to the caller; the
// clamping and wrapping in the two must stay alike.
ShipPaletteRow ship_palette_row(i32 ship, i32 variant) {
    const i32 s = std::clamp<i32>(ship, 0, kShipChoices - 1);
    return {kShipPalettes[s][variant & 3], i16(kShipPaletteX[s]), kShipPaletteY};
}
