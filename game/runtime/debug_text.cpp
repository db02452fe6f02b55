/*
 * Turns strings into chains of 8 x 8 sprite packets and hangs them on the current top ordering
 * table. The number printers format into a local buffer and end in debug_text, which takes packets
 * from the running frame's pool half and moves the shared pen. debug_text_init has to run first,
 * and debug_text_begin_frame after each frame's buffer swap and table clear, or its draw-mode
 * links would be wiped or land in the wrong table.
 */
#include "game/runtime/debug_text.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "host/ptr32.h"

i16 g_debug_text_x = 0;
i16 g_debug_text_y = 0;
u16 g_debug_text_ot_entry = 3;
u32 g_debug_text_colour = 0;

const u16 g_debug_text_cluts[6][2] = {
    {0x5030, 0x5030}, {0x5070, 0x5130}, {0x50B0, 0x5170}, {0x5031, 0x50F1}, {0x5071, 0x5131}, {0x5030, 0x50F0},
};

namespace {

// Code 65 is 33 past the first: column 1, row 2, so u = 8, v = 139 and the entry is 0x8B08.
constexpr std::array<u16, kDebugGlyphLast - kDebugGlyphFirst + 1> debug_glyph_table() {
    std::array<u16, kDebugGlyphLast - kDebugGlyphFirst + 1> t{};
    for (int c = kDebugGlyphFirst; c <= kDebugGlyphLast; ++c)
        t[c - kDebugGlyphFirst] = u16(((c - 32) % 16) * 8 | (123 + 8 * ((c - 32) / 16)) << 8);
    return t;
}

struct DebugText {
    PacketSprite8 pool[2][kDebugTextPoolSize];
    u32 top_mode[2][2];   // per ordering-table buffer, into g_top_ot[4]
    u32 root_mode[2][2];  // per draw buffer, into g_root_ot[2]
    PacketSprite8* current = nullptr;
    PacketSprite8* end = nullptr;
};
DebugText s;

constexpr u32 kPage = 0x1A;

// Links a prim at the head of an entry, unless it is there already (a second
// begin in one frame would otherwise link it onto itself).
void link_once(PacketTag* entry, u32* prim) {
    if (*entry != addr32(prim)) ot_add_packet(entry, prim);
}

bool has_glyph(u8 c) { return c > kDebugGlyphFirst && c <= kDebugGlyphLast; }

}  // namespace

const std::array<u16, kDebugGlyphLast - kDebugGlyphFirst + 1> g_debug_glyphs = debug_glyph_table();

void debug_text_init() {
    for (auto& half : s.pool) {
        for (PacketSprite8& p : half) {
            p.tag = 3u << 24;
            // Word 1 is the same for each glyph, so it is written once here; debug_text fills in
            // only the link, position, texture and CLUT.
            set_word1(&p, 0x75808080u);
        }
    }
    for (int b = 0; b < 2; ++b) {
        set_draw_mode_prim(s.top_mode[b], kPage);
        set_draw_mode_prim(s.root_mode[b], kPage);
    }
    g_debug_text_ot_entry = 3;
    g_debug_text_colour = u32(g_debug_text_cluts[0][0]) << 16;
    s.current = s.pool[0];
    s.end = s.pool[0] + kDebugTextPoolSize;
}

void debug_text_begin_frame() {
    const u32 b = g_ot_buffer_index & 1;
    s.current = s.pool[b];
    s.end = s.pool[b] + kDebugTextPoolSize;
    g_debug_text_ot_entry = 3;
    link_once(&g_top_ot[4], s.top_mode[b]);
    link_once(&g_root_ot[2], s.root_mode[g_draw_buffer & 1]);
}

// The column is picked at the time of the call, so a colour whose two CLUTs differ has to be set
// again after a buffer swap.
void debug_text_set_colour(i32 index) {
    const i32 row = index >= 0 && index <= 5 ? index : 5;
    g_debug_text_colour = u32(g_debug_text_cluts[row][g_ot_buffer_index & 1]) << 16;
}

void debug_text(const char* text) {
    PacketSprite8* first = nullptr;
    PacketSprite8* last = nullptr;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p) {
        if (s.current == s.end) break;  // the pool half is full: the rest is cut
        if (has_glyph(*p)) {
            PacketSprite8* q = s.current++;
            q->tag = addr32(s.current);
            q->xy = {g_debug_text_x, g_debug_text_y};
            const u16 uv = g_debug_glyphs[*p - kDebugGlyphFirst];
            q->uv = {u8(uv), u8(uv >> 8)};
            q->clut = u16(g_debug_text_colour >> 16);
            if (!first) first = q;
            last = q;
        }
        g_debug_text_x = i16(g_debug_text_x + 8);
    }
    // A string of spaces leaves first null and links nothing.
    if (first) ot_add_packet_run(&g_top_ot[g_debug_text_ot_entry], first, last);
}

void debug_text_centred(const char* text) {
    // x = 0 is the middle of the screen, so five characters run from -20 to 20.
    g_debug_text_x = i16(-4 * i32(std::strlen(text)));
    debug_text(text);
}

void debug_uint(u32 value) {
    // Room for the ten digits of 4294967295 and the closing zero.
    char digits[11];
    char* p = digits + sizeof digits - 1;
    *p = 0;
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value);
    debug_text(p);
}

void debug_int(i32 value) {
    if (value < 0) {
        debug_text("-");
        // Negating as unsigned keeps -2147483648 in range: 2147483648 follows the sign.
        debug_uint(0u - u32(value));
        return;
    }
    debug_uint(u32(value));
}

namespace {

// Keeps the low digits only: 0x12345 at 4 digits prints 2345. The buffer allows at most 8.
void debug_hex(u32 value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[9];
    for (int i = 0; i < digits; ++i) text[i] = kHex[(value >> (4 * (digits - 1 - i))) & 15];
    text[digits] = 0;
    debug_text(text);
}

}  // namespace

void debug_hex_digit(u32 value) { debug_hex(value, 1); }
void debug_hex16(u32 value) { debug_hex(value, 4); }
void debug_hex32(u32 value) { debug_hex(value, 8); }
