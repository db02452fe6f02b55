// The ranking display task.
#include "game/frontend/ranking_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/panel.h"
#include "game/draw2d/sprite_pair.h"
#include "game/frontend/hud.h"
#include "game/frontend/presentation.h"
#include "game/frontend/records.h"
#include "game/frontend/screens/band_line.h"
#include "game/frontend/screens/screen_sprite.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"

// The task clears this flag when it starts and sets it once the display has run its time, or
// straight away when it gets no memory.
u8 g_ranking_display_done = 0;
// Table, 0 to 9, that the next display opens on. It outlives the task, so a new display opens one
// table after the one the last display opened on.
u8 g_ranking_cycle = 0;
RankingDisplayWork* g_ranking_display = nullptr;

namespace {

constexpr i32 kTables = 10;
constexpr i32 kLife = 1200;
// From this frame on neither the page timer nor a button is looked at, so the last 180 frames,
// 1020 to 1200, run out undisturbed.
constexpr i32 kLastChange = 1020;
// A page turns when its timer passes 600. A display left alone therefore turns once, at frame 601;
// the next turn would fall at 1202, after kLastChange.
constexpr i32 kPageFrames = 600;
constexpr i32 kBusyFrames = 30;
constexpr i32 kFadeOut = 18;

constexpr i32 kPanels = 11;
constexpr u16 kTitleFade = 0x49F0, kRowFade = 0x49F8, kHighlightFade = 0x4A78, kOrdinalFade = 0x4A70,
              kDecorationFade = 0x4AF0;

// c counts frames since the element appeared and is negative while it fades out or waits, so one
// comparison covers fading out, waiting and the first 30 frames of showing.
bool busy(const RankingElement& e) { return e.c < kBusyFrames; }
void restart(RankingElement& e, i32 delay) {
    // c and out advance together in elements_step. With a delay of 40, c starts at -58; after 18
    // frames out is 0 and c is -40, and the element stays hidden until c reaches 0.
    e.c = -(kFadeOut + delay);
    e.out = kFadeOut;
}

// Text and decorations go into entry 4 and the backdrop into entry 5, which puts the backdrop
// behind them.
PacketTag* front(u32 entry) { return &g_front_ot[entry]; }
// Red is the low byte, as the packets want it: rgb(248, 72, 0) gives 0x0048F8.
constexpr u32 rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

// ---- Text elements ---------------------------------------------------------------

constexpr i32 kRunMax = 32;
// One line of text, kept once per display buffer. The longest built here is a row's: 2 place
// digits, 3 name letters and 10 score digits, 15 characters against room for 32.
struct TextRun {
    PacketSprite glyphs[2][kRunMax];
    u32 mode[2][2];
    i32 count;
};

void run_close(TextRun& r, PacketSprite* first, PacketSprite* last) {
    // A null last means that no glyph was made; the count of 0 then makes run_link skip the run.
    // The copy for buffer 1 uses colour tables 0xC0 further on, which is three VRAM rows lower.
    r.count = last ? i32(last - first) + 1 : 0;
    if (r.count) sprite_list_copy_clut_offset(r.glyphs[1], r.glyphs[0], r.count, 0xC0);
}

// Fading in (a shimmer over the element's palette, or a plain fade for a
// fade of 0), shown, or fading out.
void run_link(TextRun& r, const RankingElement& e, u16 fade, u16 page) {
    if (!r.count) return;
    const u32 b = screen_buffer();
    if (e.out > 0) {
        // Fading out is tested first because c is negative during it. The grey falls with out: 18
        // gives 96, 9 gives 48.
        prims_set_colour(0x66000000u | grey(u32(e.out * 96 / kFadeOut)), r.count, r.glyphs[b]);
    } else if (e.c >= 0 && fade == 0) {
        // A copy in its own colours: a plain fade-in.
        const u32 code = e.c < 8 ? 0x66000000u : 0x64000000u;
        // Brightness rises by 16 a frame, so c = 4 gives 64. From c = 8 the run is opaque at 128.
        prims_set_colour(code | grey(u32(std::min(e.c, 8) * 128 / 8)), r.count, r.glyphs[b]);
    } else if (e.c >= 0) {
        prims_fade_in_shimmer(std::min(e.c, 69), fade, r.count, r.glyphs[b]);
    } else {
        // Neither fading out nor started yet: nothing is linked, so the text is invisible while it
        // waits.
        return;
    }
    ot_add_packet_run(front(4), r.glyphs[b], &r.glyphs[b][r.count - 1]);
    // Packets added later to an entry are drawn earlier, so the mode is linked after the glyphs to
    // take effect before them.
    set_draw_mode_prim(r.mode[b], page);
    ot_add_packet(front(4), r.mode[b]);
}

struct RowRuns {
    TextRun text, ordinal;
};

// Packets that are rebuilt or recoloured while drawing come in pairs indexed by screen_buffer(),
// so that a frame does not write into the packets of the other buffer.
struct DisplayDraw {
    WindowPanel panels[kPanels];
    TextRun title, ship_name, ranking, designation[2];
    RowRuns rows[kRankingRowsPerPage];
    PacketTile line[2], bar[2];
    u32 tile_mode[2][2];
    // The backdrop: the sweep of the band line over its points.
    PacketG4 quads[2][12];
    PacketG3 triangle[2];
    i32 sweep;  // frames of the current sweep
    u32 from, to, line_colour;
    // Mode the present sweep was started for; backdrop_draw compares it with the work's mode to
    // notice a change.
    u8 swept_special;
};
DisplayDraw g_draw;

enum Panel { kPanelTitle, kPanelRow0, kPanelShip = kPanelRow0 + kRankingRowsPerPage, kPanelRanking, kPanelDesignation };
// Title, seven rows, ship name, heading and designation make 11 panels. The assertion ties
// kRankingRowsPerPage to 7, so adding a row means raising kPanels too.
static_assert(kPanelDesignation + 1 == kPanels);

const char* const kShipNames[5] = {"WR", "WR", "WR", "RG", "RG"};
const char* const kDesignations[5] = {"01R", "02R", "03", "01", "02"};
const char* const kOrdinals[4] = {"ST", "ND", "RD", "TH"};
const char* mode_title(bool special) { return special ? "SPECIAL MODE" : "ORIGINAL MODE"; }

void title_build(RankingElement& e, bool special) {
    run_close(g_draw.title, g_draw.title.glyphs[0],
              text_sprites_medium(-134, -96, mode_title(special), 0x50B2, 0x808080u, g_draw.title.glyphs[0]));
    // The title has no table of its own; 5 or 0 merely marks which mode's text was built, in the
    // form elements_rebuild tests.
    e.table = u8(special ? 5 : 0);
}

void ship_build(RankingElement& name, RankingElement& designation, i32 ship) {
    run_close(g_draw.ship_name, g_draw.ship_name.glyphs[0],
              text_sprites_large(68, 58, kShipNames[ship], 0x5035, 0x808080u, g_draw.ship_name.glyphs[0]));
    // The same text is built twice with different colour tables. elements_draw lays run 1, with a
    // plain fade, over run 0, which shimmers.
    for (i32 k = 0; k < 2; ++k) {
        TextRun& r = g_draw.designation[k];
        run_close(r, r.glyphs[0],
                  text_sprites_medium(88, 78, kDesignations[ship], k ? 0x50F5 : 0x5035, 0x808080u, r.glyphs[0]));
    }
    // Both elements are marked, since elements_rebuild looks at the name alone and counts on the
    // designation being rebuilt with it.
    name.table = designation.table = u8(ship);
}

// Row i of the current page: place, name, score and the ordinal letters.
void row_build(RankingDisplayWork& w, i32 i) {
    RankingElement& e = w.rows[i];
    e.table = w.table;
    e.page = w.page;
    // Tables 0 to 4 are the five ships in original mode and 5 to 9 the same ships in special mode:
    // table 7 is ship 2 of the special set.
    const RankingTable& table = g_ranking_tables[w.table > 4][w.table % 5];
    // Zero-based place in the table: row 2 of page 1 is 7 + 2 = 9, shown as place 10.
    const i32 n = kRankingRowsPerPage * w.page + i;
    char name[4], score[11], place[12];
    ranking_row_texts(table[n], name, score);
    std::snprintf(place, sizeof place, "%d", n + 1);
    const i32 x0 = 4 * i, y = 16 * i - 64;
    RowRuns& r = g_draw.rows[i];
    PacketSprite* first = r.text.glyphs[0];
    PacketSprite* next = first;
    // Adds a text to the row's run. When it yields no sprite, next stays put, so the run has no
    // gap.
    auto part = [&](i32 x, const char* text, i32 cell) {
        PacketSprite* last = text_sprites_small_cells(x, y, text, 0x5032, 0x808080u, next, cell);
        if (last) next = last + 1;
    };
    // A two-digit place starts one 10-pixel cell further left, which keeps the units digits in one
    // column.
    part(x0 - (n + 1 < 10 ? 128 : 138), place, 10);
    part(x0 - 96, name, 11);
    // Right-aligned: a five-digit score starts at x0 - 2, and its last cell ends at x0 + 48
    // whatever its length.
    part(x0 + 48 - 10 * i32(std::strlen(score)), score, 10);
    // The three parts were built by separate calls, so their sprites are chained here into one
    // list that can be linked as a single run.
    for (PacketSprite* p = first; p + 1 < next; ++p) p->tag = addr32(p + 1);
    run_close(r.text, first, next > first ? next - 1 : nullptr);
    // The ordinal letters sit 4 pixels below the top of the place's digits,
    // which the small font draws from above its pen line.
    const i32 text_top = y + g_glyphs_small[place[0] - 32].y_offset;
    run_close(r.ordinal, r.ordinal.glyphs[0],
              text_sprites_fixed7(x0 - 118, text_top + 4, kOrdinals[std::min(n, 3)], 0x5031, 0x808080u,
                                  r.ordinal.glyphs[0]));
}

// The elements' texts as they are now.
void elements_build(RankingDisplayWork& w) {
    title_build(w.title, w.special);
    ship_build(w.ship_name, w.designation, w.ship);
    run_close(g_draw.ranking, g_draw.ranking.glyphs[0],
              text_sprites_large(-112, 68, "Ranking", 0x5035, 0x808080u, g_draw.ranking.glyphs[0]));
    for (i32 i = 0; i < kRankingRowsPerPage; ++i) row_build(w, i);
}

void elements_start(RankingDisplayWork& w) {
    w.title.c = 0;
    // Negative counters stagger the entrance after the title: rows from frame 26 in steps of 3,
    // the line at 30, then ship name, heading, designation, and the bar at 104.
    w.line.c = -30;
    for (i32 i = 0; i < kRankingRowsPerPage; ++i) w.rows[i].c = -(26 + 3 * i);
    w.ship_name.c = -54;
    w.ranking.c = -74;
    w.designation.c = -90;
    w.bar.c = -104;
}

// The panel opens on counter 0 (the counters rise after the drawing).
void panel_open(const RankingElement& e, WindowPanel& panel, i32 x, i32 y, i32 width) {
    // The counter goes up by one a frame, so it is 0 on a single frame of each entrance and the
    // panel opens once. x is the text's left edge, hence the half width to reach the centre.
    if (e.c == 0) window_panel_open(&panel, x + width / 2, y, width);
}

void elements_step(RankingDisplayWork& w) {
    for (RankingElement* e : {&w.title, &w.line, &w.ship_name, &w.ranking, &w.designation, &w.bar}) {
        ++e->c;
        if (e->out > 0) --e->out;
    }
    for (RankingElement& e : w.rows) {
        ++e.c;
        if (e.out > 0) --e.out;
    }
}

// A fade-out has ended: the text follows the state. Runs ahead of the
// frame's drawing, so that no run is rewritten after it was linked.
void elements_rebuild(RankingDisplayWork& w) {
    // The stored table is what the glyphs show and the work holds what they should show. Waiting
    // for out to reach 0 lets the old text finish fading before it is overwritten.
    if (w.title.out == 0 && w.title.table != (w.special ? 5 : 0)) title_build(w.title, w.special);
    // The designation waits 53 frames and the name 40, but both fade out over the same 18, so both
    // are hidden when their texts are replaced here.
    if (w.ship_name.out == 0 && w.ship_name.table != w.ship) ship_build(w.ship_name, w.designation, w.ship);
    for (i32 i = 0; i < kRankingRowsPerPage; ++i)
        if (w.rows[i].out == 0 && (w.rows[i].table != w.table || w.rows[i].page != w.page)) row_build(w, i);
}

void panels_open(const RankingDisplayWork& w) {
    WindowPanel* p = g_draw.panels;
    const char* title = mode_title(w.special);
    panel_open(w.title, p[kPanelTitle], -134, -96, text_width_medium(title));
    for (i32 i = 0; i < kRankingRowsPerPage; ++i) panel_open(w.rows[i], p[kPanelRow0 + i], 4 * i - 138, 16 * i - 64, 196);
    panel_open(w.ship_name, p[kPanelShip], 68, 58, text_width_large(kShipNames[w.ship]));
    panel_open(w.ranking, p[kPanelRanking], -112, 68, text_width_large("Ranking"));
    panel_open(w.designation, p[kPanelDesignation], 88, 78, text_width_medium(kDesignations[w.ship]));
}

// A decoration: a flat bar in the decorations' colour that fades in.
void decoration_draw(const RankingElement& e, PacketTile* tiles, i32 x, i32 y, i32 width, i32 height) {
    if (e.c < 0) return;
    const u32 b = screen_buffer();
    PacketTile& t = tiles[b];
    init_tile_packet(&t);
    // The mix goes from black to the full colour over 30 frames; c = 15 gives 2048 of 4096, half
    // way.
    set_word1(&t, 0x62000000u | colour_mix(0, rgb(160, 120, 248), std::min(e.c, 30) * 4096 / 30));
    t.xy = {i16(x), i16(y)};
    t.wh = {i16(width), i16(height)};
    ot_add_packet(front(4), &t);
}

void elements_draw(const RankingDisplayWork& w) {
    run_link(g_draw.title, w.title, kTitleFade, kMediumFontPage);
    for (i32 i = 0; i < kRankingRowsPerPage; ++i) {
        const RankingElement& e = w.rows[i];
        // After a page change the old text fades out while the work already names the new page.
        // Comparing both keeps the highlight off a row that still shows another entry.
        const bool lit = e.table == w.table && e.page == w.page && ranking_row_highlighted(w, i);
        run_link(g_draw.rows[i].text, e, lit ? kHighlightFade : kRowFade, kFontPage);
        run_link(g_draw.rows[i].ordinal, e, kOrdinalFade, kFontPage);
    }
    run_link(g_draw.ship_name, w.ship_name, kTitleFade, kLargeFontPage);
    run_link(g_draw.ranking, w.ranking, kTitleFade, kLargeFontPage);
    run_link(g_draw.designation[1], w.designation, 0, kMediumFontPage);
    run_link(g_draw.designation[0], w.designation, kTitleFade, kMediumFontPage);
    decoration_draw(w.line, g_draw.line, -136, -108, 176, 4);
    decoration_draw(w.bar, g_draw.bar, -104, 48, 152, 8);
    const u32 b = screen_buffer();
    // Tiles carry no page, so their blending comes from this packet. 0x20 selects additive
    // blending, and being linked last it is drawn ahead of the bars and of the texts above them.
    set_draw_mode_prim(g_draw.tile_mode[b], kFontPage | 0x20);
    ot_add_packet(front(4), g_draw.tile_mode[b]);
}

// ---- Backdrop ----------------------------------------------------------------------

constexpr i32 kPoints = 33, kSweepFrames = 90, kSweepLast = 69;
// Points from 30 on are the bottom row, which backdrop_draw turns grey.
constexpr i32 kGreyFrom = 30;
// Three columns of eleven rows: point 3r + c at x -128 + 128c.
i32 point_x(i32 k) { return -128 + 128 * (k % 3); }
// The integer division spreads eleven rows from -116 to 120: row 4 lies at -116 + 94 = -22.
i32 point_y(i32 k) { return -116 + 236 * (k / 3) / 10; }
// The first ten quads cut the left half into strips. The right half is coarser: the triangle, a
// large quad down to row 9 and a last strip. Corners run left to right, then down.
constexpr u8 kQuads[12][4] = {{0, 1, 3, 4},     {3, 4, 6, 7},     {6, 7, 9, 10},    {9, 10, 12, 13},
                              {12, 13, 15, 16}, {15, 16, 18, 19}, {18, 19, 21, 22}, {21, 22, 24, 25},
                              {24, 25, 27, 28}, {27, 28, 30, 31}, {28, 29, 31, 32}, {1, 14, 28, 29}};
constexpr u8 kTriangle[3] = {1, 2, 14};
constexpr u32 kOriginalColour = rgb(112, 32, 248), kSpecialColour = rgb(248, 72, 0);

void backdrop_init(const RankingDisplayWork& w) {
    // The first sweep runs from black with a black line.
    g_draw.swept_special = w.special;
    g_draw.from = 0;
    g_draw.to = w.special ? kSpecialColour : kOriginalColour;
    g_draw.line_colour = 0;
    g_draw.sweep = 0;
}

void backdrop_draw(const RankingDisplayWork& w) {
    if (w.special != g_draw.swept_special) {
        // The mode changed: a new sweep from the old colour to the new.
        g_draw.swept_special = w.special;
        // The old target becomes the start, so the colour already on screen is what the band
        // sweeps away.
        g_draw.from = g_draw.to;
        g_draw.to = w.special ? kSpecialColour : kOriginalColour;
        g_draw.line_colour = grey(192);
        g_draw.sweep = 0;
    }
    i32 ax, ay;
    band_anchor(g_draw.sweep, kSweepLast, kSweepFrames, 240, -180, 1479, 600, &ax, &ay);
    // The count stops at 90, which holds the band at its end position until the mode changes.
    if (g_draw.sweep < kSweepFrames) ++g_draw.sweep;
    const BandLine line = band_line(ax, ay, 455);
    u32 colours[kPoints];
    for (i32 k = 0; k < kPoints; ++k) {
        u32 to = g_draw.to, from = g_draw.from;
        if (k >= kGreyFrom) {
            // Black stays black in the bottom row, so the first sweep brings the grey in together
            // with the colour.
            if (to) to = grey(128);
            if (from) from = grey(128);
        }
        colours[k] = band_colour(line, point_x(k), point_y(k), to, from, g_draw.line_colour);
    }
    const u32 b = screen_buffer();
    auto xy = [](i32 k) { return PacketXY{i16(point_x(k)), i16(point_y(k))}; };
    for (i32 q = 0; q < 12; ++q) {
        PacketG4& p = g_draw.quads[b][q];
        const u8* v = kQuads[q];
        init_gouraud_quad_packet(&p);
        set_word1(&p, 0x38000000u | colours[v[0]]);
        p.xy0 = xy(v[0]);
        set_rgb(&p.rgb1, colours[v[1]]);
        p.xy1 = xy(v[1]);
        set_rgb(&p.rgb2, colours[v[2]]);
        p.xy2 = xy(v[2]);
        set_rgb(&p.rgb3, colours[v[3]]);
        p.xy3 = xy(v[3]);
        ot_add_packet(front(5), &p);
    }
    PacketG3& t = g_draw.triangle[b];
    init_gouraud_triangle_packet(&t);
    set_word1(&t, 0x30000000u | colours[kTriangle[0]]);
    t.xy0 = xy(kTriangle[0]);
    set_rgb(&t.rgb1, colours[kTriangle[1]]);
    t.xy1 = xy(kTriangle[1]);
    set_rgb(&t.rgb2, colours[kTriangle[2]]);
    t.xy2 = xy(kTriangle[2]);
    ot_add_packet(front(5), &t);
}

bool any_busy(const RankingDisplayWork& w) {
    // The bar enters last, at frame 104, so after the start no page can change before frame 134.
    for (const RankingElement* e : {&w.title, &w.line, &w.ship_name, &w.ranking, &w.designation, &w.bar})
        if (busy(*e)) return true;
    for (const RankingElement& e : w.rows)
        if (busy(e)) return true;
    return false;
}

}  // namespace

void ranking_row_texts(const RankingEntry& entry, char name[4], char score[11]) {
    if (ranking_name_allowed(entry.name)) {
        // Characters outside 0x20 to 0x5F become spaces, lower-case letters among them. The stored
        // name is read as exactly three characters.
        for (i32 i = 0; i < 3; ++i) name[i] = char(entry.name[i] < 0x20 || entry.name[i] > 0x5F ? ' ' : entry.name[i]);
    } else {
        name[0] = name[1] = name[2] = '*';
    }
    name[3] = 0;
    // Eleven bytes hold the largest 32-bit score, 4294967295, with its terminator.
    std::snprintf(score, 11, "%u", entry.score);
}

i32 ranking_row_highlighted(const RankingDisplayWork& w, i32 row) {
    if (!w.entry_mode || w.place < 0) return 0;
    const i32 table = w.place_ship + (w.played_special ? 5 : 0);
    // Place 9 lights row 2 of page 1, and only while the table of the ship and mode that were
    // played is showing.
    return w.table == table && w.page == w.place / kRankingRowsPerPage &&
           row == w.place % kRankingRowsPerPage;
}

void ranking_display_open(RankingDisplayWork* work, u32 flags) {
    RankingDisplayWork& w = *work;
    w.place = -1;
    if (flags & 1) {
        w.played_special = g_game_mode == kGameModeSpecial;
        u8 best = kNoPlace;
        // Finds the best place any ship gained. The strict comparison keeps the lower-numbered
        // ship on a tie, and kNoPlace as the start lets a real place win.
        for (u32 s = 0; s < kProfileShips; ++s)
            if (g_record_keeping.ranking_place[s] < best) {
                best = g_record_keeping.ranking_place[s];
                w.place_ship = u8(s);
            }
        const PlayerRecord& p = g_players[0];
        if (best == kNoPlace || best >= kRankingPlaces) {
            // No place gained: the display opens on the table of the ship just flown. Type 1 of
            // the second set in special mode gives 5 + 3 + 1 = 9.
            g_ranking_cycle = u8((w.played_special ? 5 : 0) + (p.ship_set ? 3 : 0) + p.ship_type);
        } else {
            w.place = i8(best);
            w.entry_mode = 1;
            g_ranking_cycle = u8(w.place_ship + (w.played_special ? 5 : 0));
            // Places 7 and up are on the second page. Marking the first page as done makes the
            // next change go on to another table.
            if (w.place > 6) {
                w.page = 1;
                w.first_page_done = 1;
            }
        }
    }
    w.table = u8(g_ranking_cycle % kTables);
    // Stored now, not at the end, because the task is killed from outside and has no closing step.
    g_ranking_cycle = u8((w.table + 1) % kTables);
    if (w.entry_mode) {
        w.ship = w.place_ship;
        w.special = w.played_special;
    } else {
        w.page = 0;
        w.ship = u8(w.table % 5);
        w.special = w.table > 4;
    }
}

i32 ranking_page_change(RankingDisplayWork* work) {
    RankingDisplayWork& w = *work;
    // Refuses while an element is still moving, so a fade is not restarted half way and no text is
    // replaced before it was seen.
    if (any_busy(w)) return 0;
    if (w.entry_mode && !w.first_page_done) {
        w.page = 1;
        w.first_page_done = 1;
    } else if (++w.page > 1) {
        w.page = 0;
        w.table = u8((w.table + 1) % kTables);
        w.ship = u8(w.table % 5);
        const u8 special = w.table > 4;
        // Compared before w.special is overwritten. The title fades only where the mode changes,
        // from table 4 to 5 or from 9 to 0.
        if (special != w.special) restart(w.title, 0);
        w.special = special;
        restart(w.ship_name, 40);
        restart(w.designation, 3 + 50);
    }
    // Rows change on each page turn and come back one after another: row 0 after 18 + 3 = 21
    // frames, row 6 after 39.
    for (i32 i = 0; i < kRankingRowsPerPage; ++i) restart(w.rows[i], 3 + 3 * i);
    ++w.changes;
    return 1;
}

void ranking_display_task(void*, u32 arg) {
    auto* w = static_cast<RankingDisplayWork*>(mem_alloc(sizeof(RankingDisplayWork)));
    if (!w) {
        // Without its memory the display is over at once: the attract loop
        // waits for it.
        g_ranking_display_done = 1;
        return;
    }
    *w = {};
    // A display ends when the attract loop kills its task: its block is
    // given back when the next one starts.
    if (g_ranking_display) mem_free(g_ranking_display);
    g_ranking_display = w;
    g_ranking_display_done = 0;
    // Needs the cleared block, since it sets just some of the fields, and must precede
    // elements_build, which reads the table, page, ship and mode chosen here.
    ranking_display_open(w, arg);
    hud_gauge_hide();
    hud_popup_disable();
    window_panels_init(g_draw.panels, kPanels);
    static constexpr ClutFadePair kFades[5] = {{0x50B2, kTitleFade},
                                               {0x5032, kRowFade},
                                               {0x50BC, kHighlightFade},
                                               {0x5031, kOrdinalFade},
                                               {0x50B3, kDecorationFade}};
    clut_fade_build_list(kFades, 5);
    elements_build(*w);
    elements_start(*w);
    backdrop_init(*w);
    for (;;) {
        if (w->frame < kLastChange) {
            bool force = false;
            // A press also restarts the display's life, so someone paging through the tables is
            // not cut off.
            if (pad_port_buttons(1) != 0) {
                w->frame = 0;
                force = true;
            }
            if (w->page_timer > kPageFrames || force) {
                ranking_page_change(w);
                // Reset even when the change was refused, so the next timed turn is a full page
                // time away.
                w->page_timer = 0;
            }
        }
        // Rebuild, open and draw must keep this order: on the frame a counter reaches 0 the new
        // text has to be in place before its panel opens and its run is linked.
        elements_rebuild(*w);
        panels_open(*w);
        backdrop_draw(*w);
        elements_draw(*w);
        const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
        const i16 offset[2] = {env.offset_x, env.offset_y};
        window_panel_draw(g_draw.panels, kPanels, &env.clip, offset);
        elements_step(*w);
        ++w->frame;
        ++w->page_timer;
        task_wait(1);
        // The loop goes on drawing after the flag is set, so the picture stays up until the task
        // is killed.
        if (w->frame > kLife - 1) g_ranking_display_done = 1;
    }
}

// Presentations that may be cut short ask this: a button newly pressed on
// player 1's pad.
i32 skip_button_pressed() { return pad_port_buttons(1) != 0; }
