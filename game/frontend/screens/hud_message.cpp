// The HUD's message ticker.
#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/frontend/hud.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"

// Scrolls a line of text through a band of the screen, with y as the direction of travel and one
// sprite cell per character. hud_message_set stores the text and asks for a reset;
// hud_message_step then runs one to three steps per call, in which type_step feeds the next
// character into a free cell and cells_move shifts the cells and frees those that have crossed the
// band. All of this state sits in g_hud_message, so hud_message_init has to run before the first
// step.
MessageWindow g_hud_message;

namespace {

constexpr i32 kCellX = 156 - 16;
constexpr u16 kGlyphClut = 0x5032;

void cells_reset(MessageWindow& w) {
    for (MessageCell& c : w.cells) c.state = kCellFree;
}

// Puts character c into the first free cell; false when none is free.
bool cell_put(MessageWindow& w, u8 c) {
    for (MessageCell& cell : w.cells) {
        if (cell.state != kCellFree) continue;
        const HudGlyph& g = hud_glyph(c);
        cell.state = c == ' ' ? kCellBlank : kCellNew;
        cell.age = 0;
        cell.advance = g.advance;
        // The cell starts just outside the band and slides in: with centre 0, half 60 and advance
        // 12 it begins at -72.
        cell.position = i16(w.centre - w.half - g.advance);
        for (u32 b = 0; b < 2; ++b)
            hud_sprite_set(&cell.sprite[b], g.u, g.v, g.width, g.advance, u16(kGlyphClut + (b ? kHudSecondBuffer : 0)),
                           kCellX, cell.position);
        w.spacing = u8(g.advance - g.trim);
        w.last_cell = u8(&cell - w.cells);
        return true;
    }
    return false;
}

// One step of the typing states.
void type_step(MessageWindow& w) {
    // The checks stand in this order so that a reset or a finished gap places the next character
    // within the same step.
    if (w.state == kMessageReset) {
        cells_reset(w);
        w.state = kMessageNext;
    }
    if (w.state == kMessageSpacing) {
        if (w.cells[w.last_cell].age >= w.spacing) w.state = kMessageNext;
    }
    if (w.state == kMessageNext) {
        const u8 c = w.index < kMessageTextMax ? u8(w.text[w.index]) : 0;
        if (c == 0) {
            if (w.repeat) {
                w.index = 0;
            } else {
                w.state = kMessageDrain;
            }
        } else if (cell_put(w, c)) {
            w.state = kMessageSpacing;
            // The index moves on after a cell was found; with no free cell the same character is
            // tried again at the next step.
            ++w.index;
        }
    }
}

// Ages and moves the cells; links the drawn ones when `link` is set.
bool cells_move(MessageWindow& w, bool link, PacketTag* entry) {
    bool live = false;
    const u32 b = g_ot_buffer_index & 1;
    for (MessageCell& c : w.cells) {
        if (c.state == kCellFree) continue;
        ++c.age;
        ++c.position;
        // Advance plus band height is the full crossing: with advance 12 and half 60 the cell is
        // freed at age 132.
        if (c.age >= c.advance + 2 * w.half) {
            c.state = kCellFree;
            continue;
        }
        live = true;
        if (c.state == kCellNew) c.state = kCellMoving;
        if (link && c.state != kCellBlank) {
            PacketSprite& s = c.sprite[b];
            s.xy.y = c.position;
            set_word1(&s, 0x64000000u | grey(128));
            ot_add_packet(entry, &s);
        }
    }
    return live;
}

}  // namespace

void hud_message_init() {
    MessageWindow& w = g_hud_message;
    cells_reset(w);
    w.centre = kMessageCentre;
    w.half = kMessageHalf;
    w.text[0] = 0;
    w.spacing = 0;
    w.index = 0;
    w.last_cell = 0;
    w.state = kMessageIdle;
    w.repeat = 0;
    w.last_counter = g_vblank_total;
}

i32 hud_message_set(i32, const char* text, i32 flags) {
    MessageWindow& w = g_hud_message;
    std::strncpy(w.text, text ? text : "", kMessageTextMax - 1);
    // strncpy writes no terminator when the text reaches the limit.
    w.text[kMessageTextMax - 1] = 0;
    w.index = 0;
    w.repeat = (flags & kMessageRepeat) ? 1 : 0;
    w.state = kMessageReset;
    return 1;
}

void hud_message_clear(i32, i32 flags) {
    if (!(flags & kMessageReplace)) return;
    MessageWindow& w = g_hud_message;
    cells_reset(w);
    w.state = kMessageIdle;
}

i32 hud_message_step() {
    MessageWindow& w = g_hud_message;
    // The 16-bit difference survives a wrap: 65530 to 4 gives 10, cut to 3 steps. A value from
    // 60000 up, as after a counter set back slightly, counts as one step.
    const u16 d = u16(g_vblank_total - w.last_counter);
    const i32 steps = d == 0 || d >= 60000 ? 1 : std::min<i32>(d, 3);
    w.last_counter = g_vblank_total;
    if (w.state == kMessageIdle) return 0;

    const u32 b = g_ot_buffer_index & 1;
    PacketTag* entry = &g_front_ot[kHudEntry];
    for (i32 i = 0; i < steps && w.state != kMessageIdle; ++i) {
        // Packets are linked in the last step alone, because linking one twice would break the
        // table's chain.
        const bool last = i == steps - 1;
        // The glyphs go between the band and the full rectangle, which
        // confine them to the band: the full one is linked first (drawn last).
        if (last) {
            const VramRect& clip = g_draw_envs[g_draw_buffer & 1].clip;
            const VramRect full = clip;
            const VramRect band = {clip.x, i16(clip.y + 120 + w.centre - w.half), clip.w, i16(2 * w.half)};
            init_depth_clear_packet(&w.full[b], &full);
            init_depth_clear_packet(&w.band[b], &band);
            ot_add_packet(entry, &w.full[b]);
        }
        type_step(w);
        const bool live = cells_move(w, last, entry);
        if (last) {
            set_draw_mode_prim(w.mode[b], kHudPage);
            ot_add_packet(entry, w.mode[b]);
            ot_add_packet(entry, &w.band[b]);
        }
        // This also ends a repeating message that holds no characters.
        if (!live) w.state = kMessageIdle;
    }
    return w.state != kMessageIdle ? 1 : 0;
}
