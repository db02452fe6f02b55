/*
 * Draws a list of text lines as glyph sprites that move up the screen. Setup measures the whole
 * list and derives the scroll speed from it, while the per-frame step walks the list again from
 * its start; both take heights from staff_line_height, so the two agree on where a line lies. The
 * step turns the lines in view into packets of the current buffer and then moves the position. A
 * roll has to be initialised before it is stepped, and its list is kept by pointer, so the list
 * must outlive it.
 */
#include "game/frontend/presentation/staff_roll.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"

namespace {

inline constexpr i32 kStaffEntry = 3;
inline constexpr i32 kCellWidth = 8, kCellHeight = 20, kCellsPerRow = 32;
inline constexpr i32 kLetterHeight = 18, kTallHeight = 20, kBlankHeight = 10;
inline constexpr char kTallLetter = 'Q';

// Widths of characters 33 .. 95, the space between glyphs not counted.
// Letters are narrow (5 texels, I 3) so that the roll, which runs from x
// -140, stays left of the story passages beside it.
constexpr u8 kInkWidth[63] = {
    1, 3, 5, 5, 5, 5, 2, 3, 3, 5, 5, 2, 5, 2, 5,           // ! .. /
    5, 3, 5, 5, 5, 5, 5, 5, 5, 5, 2, 2, 4, 5, 4, 5,        // 0 .. ?
    5, 5, 5, 5, 5, 5, 5, 5, 5, 3, 5, 5, 5, 5, 5, 5,        // @ .. O
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 3, 5, 3, 5, 5,        // P .. _
};

// The glyph cells lie in rows of 32 cells of 8 x 20 texels from the top of
// the page, in character order, each glyph at its cell's left edge; a glyph
// advances by its width and one texel.
constexpr std::array<GlyphRow, 64> staff_glyphs() {
    // Row i stands for character i + 32. 'Q' is row 49, which is column 17 of the second cell row:
    // u 136 in the low byte, v 20 in the high byte.
    std::array<GlyphRow, 64> rows{};
    for (i32 i = 1; i < 64; ++i) {
        const i32 u = (i % kCellsPerRow) * kCellWidth, v = (i / kCellsPerRow) * kCellHeight;
        const u8 width = kInkWidth[i - 1];
        rows[i] = {u16(u | v << 8), width, u8(i + 32 == kTallLetter ? kTallHeight : kLetterHeight), u8(width + 1), 0};
    }
    // The space has no ink, yet it is 10 high and advances 10, so a line holding one space takes
    // 10 + 3 = 13 pixels and serves as a gap.
    rows[0] = {0, 0, u8(kBlankHeight), u8(kBlankHeight), 0};
    return rows;
}

// clang-format off
const char* const kStaffText[kStaffLines] = {
    "VANTERROW", " STAFF",
    " ", " ", "DIRECTOR", " H. ASHFORD",
    " ", " ", "PLANNING SUPPORT", " R. MERCER", " T. OKADA",
    " ", " ", "CHARACTER GRAPHICS", " L. BRANDT", " S. KOVAC", " M. IWATA", " P. DELANEY", " Y. SORENSEN",
    " ", " ", "CHARACTER GRAPHICS SUPPORT", " E. NAVARRO", " K. LINDGREN", " D. FARROW",
    " ", " ", "SOFTWARE", " J. HARTLEY", " N. MORIMOTO", " A. VESELY", " G. RAMIREZ",
    " ", " ", "SOFTWARE SUPPORT", " B. CALLOWAY", " I. HALVORSEN", " F. TANAKA",
    " ", " ", "MUSIC DIRECTOR", " C. WHITLOCK",
    " ", " ", "MUSIC COMPOSER", " O. BERGMAN", " V. STRAND",
    " ", " ", "SOUND EFFECTS", " U. MARSH", " W. KEMPTON",
    " ", " ", "DESIGN WORKS", " X. ALDANA", " Z. FENWICK",
    " ", " ", "HARDWARE SUPPORT", " R. OSTROM", " M. BELLAMY", " H. KURODA",
    " ", " ", "CP MARKETING SECT.", " T. GARLAND", " S. NORDIN", " E. PARISI",
    " ", " ", "SPECIAL THANKS", " A. WINTERS", " J. DALTON", " K. MORAN", " L. FINCH", " P. ROWE",
    " D. SATO", " AND", " ALL DEVELOPMENT STAFF",
};
// clang-format on

struct StaffLines {
    // The loop below leaves the extra last element untouched; it is the null that ends a walk over
    // the list.
    Ptr32<const char> lines[kStaffLines + 1] = {};
    StaffLines() {
        for (i32 i = 0; i < kStaffLines; ++i) lines[i] = kStaffText[i];
    }
};
const StaffLines g_lines;

const GlyphRow* glyph(u8 c) {
    // Characters below 32 wrap to a huge value, so the one comparison rejects them along with
    // those above 95.
    const u32 r = u32(c) - 32u;
    return r < g_staff_glyphs.size() ? &g_staff_glyphs[r] : nullptr;
}

// The packets a line takes: its drawn glyphs.
i32 line_packets(const char* text) {
    i32 n = 0;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p) {
        const GlyphRow* g = glyph(*p);
        // The space must be ruled out by its row, because its height of 10 would let it pass the
        // size test.
        if (g && g != &g_staff_glyphs[0] && (g->width != 0 || g->height != 0)) ++n;
    }
    return n;
}

}  // namespace

const std::array<GlyphRow, 64> g_staff_glyphs = staff_glyphs();
const Ptr32<const char> (&g_staff_lines)[kStaffLines + 1] = g_lines.lines;

i32 staff_line_height(const char* text) {
    i32 h = 0;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p)
        if (const GlyphRow* g = glyph(*p)) h = std::max<i32>(h, g->height);
    // " STAFF" gives 18 + 3 = 21 pixels. Characters without a glyph add no height.
    return (h + 3) << 16;
}

void staff_roll_init_list(StaffRoll* roll, const Ptr32<const char>* lines, i32 duration) {
    if (!roll) return;
    roll->lines = lines;
    // Offset 0 of the list starts level with the bottom edge, one screen height below the top.
    roll->position = -kStaffScreen << 16;
    for (PacketDrawMode& m : roll->mode) init_draw_mode_packet(&m, 0, 0, kStaffPage);
    // Two lines of 21 pixels give 240 + 42 = 282 pixels, so a run of 282 frames moves one pixel a
    // frame.
    i32 total = kStaffScreen << 16;
    for (const Ptr32<const char>* l = lines; *l; ++l) total += staff_line_height(l->get());
    roll->total = total;
    roll->active = 1;
    // A duration below one frame is taken as one.
    roll->speed = total / std::max(duration, 1);
}

void staff_roll_init(StaffRoll* roll, i32 duration) { staff_roll_init_list(roll, g_staff_lines, duration); }

i32 staff_roll_step(StaffRoll* roll) {
    if (!roll) return 0;
    const u32 b = g_packet_buffer_index & 1;
    PacketTag* entry = &g_front_ot[kStaffEntry];
    PacketSprite* next = roll->packets[b];
    PacketSprite* const end = next + kStaffPackets;
    const i32 top = roll->position;
    const i32 bottom = top + (kStaffScreen << 16);
    i32 o = 0;
    for (const Ptr32<const char>* l = roll->lines.get(); l && *l && o < bottom; ++l) {
        const char* text = l->get();
        const i32 h = staff_line_height(text);
        const i32 n = line_packets(text);
        // A line is kept until its lower edge has passed the top. Blank lines take no packets, and
        // a line is drawn whole or not at all, so the packet area cannot overrun.
        if (o >= top - h && o <= bottom + h && n > 0 && n <= end - next) {
            const i32 y = (o - top - (120 << 16)) >> 16;
            PacketSprite* last = text_sprites(kStaffX, y, text, kStaffClut, grey(128), next, g_staff_glyphs.data(),
                                              i32(g_staff_glyphs.size()), 0);
            if (last) {
                ot_add_packet_run(entry, next, last);
                next = last + 1;
            }
        }
        o += h;
    }
    // Packets added later to an entry are drawn earlier, so the texture page goes in after the
    // glyphs that need it.
    ot_add_packet(entry, &roll->mode[b]);
    roll->position += roll->speed;
    return 1;
}
