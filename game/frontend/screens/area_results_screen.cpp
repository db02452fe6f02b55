/*
 * Plays the results shown after an area: it works out a boss bonus, lowers the encroachment by it,
 * and animates labels, numbers, gauge bars, grade, points and rank until a wipe closes the screen.
 * area_results_task does the sums once, then loops a turn at a time, passing one work area to the
 * step functions. Labels run on counters that start negative; the later values follow rank_clock,
 * which rank_step updates first in a turn. The phase in g_area_results moves from 0 to 1 when the
 * interstitial state allows it, and to 2 when the wipe ends.
 */
#include "game/frontend/area_results_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/sprite_pair.h"
#include "game/frontend/hud.h"
#include "game/frontend/loading_screens.h"
#include "game/frontend/records/area_results.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"

namespace {

// The task casts the raw block from screen_work_area_take to this struct and clears it with one
// memset, so a struct larger than the block has to fail the build.
static_assert(sizeof(AreaResultsScreen) <= kScreenWorkAreaSize);

constexpr i32 kParSeconds[3] = {30, 50, 70};  // every area 2..6 alike, by route index
constexpr u16 kMediumShimmer = 0x7FB4, kSmallShimmer = 0x7F34, kImageShimmer = 0x7EB4, kDigitShimmer = 0x7E34,
              kConditionShimmer = 0x7DB4;
// Entry 0 is for an encroachment of 90 % or more; below that the index is 1 plus the tier held
// before this area's bonus, so 55 % at tier 0 picks entry 1.
constexpr u16 kConditionCluts[4] = {0x5073, 0x5037, 0x5077, 0x50B7};
// Indexed by area number; 0 means the area has no map pack, and area_results_textures_load skips
// it.
constexpr i32 kMapPacks[10] = {0, 228, 229, 230, 231, 232, 233, 0, 228, 228};
constexpr i32 kNetworkPack = 11;
constexpr VramRect kRampRow = {768, 267, 256, 1};
constexpr VramRect kMaskRow = {768, 326, 256, 1};
constexpr VramRect kGaugeRow = {768, 327, 256, 1};
constexpr u16 kGaugeEmpty = 0x8008;

// Element start frames of the loop.
enum ElementStart : i32 {
    // Counted in turns of the loop. element_init stores the negative, so an element that starts at
    // 16 goes through 16 turns before its counter reads 0.
    kStartResults = 0,
    kStartEncroachment = 16,
    kStartBoss = 24,
    kStartCondition = 32,
    kStartEmblem = 72,
    kStartConnect = 88,
    kStartBand = 112,
    kStartRank = 128,
};

PacketTag* front(u32 entry) { return &g_front_ot[entry]; }
u32 buf() { return g_ot_buffer_index & 1; }
// Drops the fraction, so 39.9 % counts as 39 in the tier test and on the bars.
i32 whole(i32 percent_16_16) { return percent_16_16 / 65536; }
i32 sin90(i32 num, i32 den) { return fixed_sin(num * 1024 / den); }  // sin(90 deg x num / den), 4.12

// ---- Elements --------------------------------------------------------------------

void element_init(ResultsElement& e, i32 start) {
    // Clears the glyph runs and the position too, so this has to come before label_text fills
    // them.
    std::memset(&e, 0, sizeof e);
    e.counter = -start;
}

// The underline bar and the values of a row start 31 frames after its
// label; the bar's own counter starts at -12.
constexpr i32 kValuesAfter = 31;
// Turns the label's counter into the bar's: 31 gives -12, the start of the slide, and 43 gives 0,
// the start of the colour change.
i32 bar_clock(const ResultsElement& e) { return e.counter - kValuesAfter - 12; }

// A text run for both buffers (the second's CLUTs 0xC0 further on).
void element_text(ResultsElement& e, PacketSprite* last) {
    // The text functions return the last sprite written, not the one after it, hence the + 1. Null
    // means no sprites, and a count of 0 makes element_link draw nothing.
    e.count = last ? i32(last - e.glyphs[0]) + 1 : 0;
    if (e.count) sprite_list_copy_clut_offset(e.glyphs[1], e.glyphs[0], e.count, kHudSecondBuffer);
}

void element_link(ResultsElement& e, u16 page) {
    if (!e.count) return;
    const u32 b = buf();
    // The draw mode is linked after the run because a packet added later to an ordering table
    // entry is reached first; the page must be set before the glyphs are drawn.
    ot_add_packet_run(front(4), e.glyphs[b], &e.glyphs[b][e.count - 1]);
    set_draw_mode_prim(e.mode[b], page);
    ot_add_packet(front(4), e.mode[b]);
}

// A label: at its counter 0 its panel opens on the text; the text is drawn
// once the panel has left its first state, shimmering in.
void label_step(ResultsElement& e, WindowPanel& panel, u16 shimmer, u16 page) {
    if (e.counter < 0) return;
    // Opened by an equality test, so the counter has to pass through 0 exactly once; a step of
    // more than one could jump over it and the label would never show. The panel takes its centre,
    // while e.x is the left edge.
    if (e.counter == 0) window_panel_open(&panel, e.x + e.width / 2, e.y, e.width);
    if (panel.state == 0) return;
    prims_fade_in_shimmer(e.counter, shimmer, e.count, e.glyphs[buf()]);
    element_link(e, page);
}

// The underline bar below a label: 12 frames of sliding in, then 60 of
// white to green.
void underline_step(ResultsElement& e, i32 y) {
    const i32 c = bar_clock(e);
    if (c < -12) return;
    PacketTile& t = e.bar[buf()];
    init_tile_packet(&t);
    i32 x = -115, w = 114;
    u32 colour;
    if (c < 0) {
        // At c = -12 the sine is 0 and s is 4096: x = 144, w = 144, green 64. At c = -1 s is about
        // 35, which leaves x near -113, w at 114 and green near 190, so the bar comes in from the
        // right, shrinking as it brightens.
        const i32 s = 4096 - sin90(c + 12, 12);  // 1 - sin, 4.12
        x = -115 + 259 * s / 4096;
        w = 114 + 30 * s / 4096;
        colour = u32(64 + 128 * (4096 - s) / 4096) << 8;
    } else if (c < 60) {
        // At c = 0 the sine is 4096, so k and e2 are 0 and the bar is white. As c nears 60, e2
        // nears 4096, red and blue fall to 0 and green to 192, which meets the constant colour of
        // the last branch without a jump.
        const i32 k = 4096 - sin90(60 - c, 60);  // eased twice toward green
        const i32 e2 = k * k / 4096;
        const u32 r = u32(255 - 255 * e2 / 4096), g = u32(255 - 63 * e2 / 4096);
        colour = r | g << 8 | r << 16;
    } else {
        colour = 192u << 8;
    }
    set_word1(&t, 0x60000000u | colour);
    t.xy = {i16(x), i16(y)};
    t.wh = {i16(w), 2};
    ot_add_packet(front(4), &t);
}

// ---- The screen's numbers ----------------------------------------------------------

// Digit sprites into a run (HUD digit cells); the next free packet.
PacketSprite* digit(PacketSprite* s, bool large, i32 d, u16 clut, i32 x, i32 y) {
    const HudDigitCell& c = large ? g_hud_large_digits[d % 10] : g_hud_small_digits[d % 10];
    hud_sprite_set(s, c.u, c.v, large ? kLargeDigitW : kSmallDigitW, large ? kLargeDigitH : kSmallDigitH, clut, x, y);
    // Points at the next slot before anything is known to fill it, so a run is unfinished until
    // run_close puts the end tag on its last packet.
    s->tag = addr32(s + 1);
    return s + 1;
}

void run_close(ResultsElement& e, PacketSprite* next, u32 b) {
    // next is one past the last packet, so the difference is the count. An empty run has no packet
    // to end and is left alone.
    e.count = i32(next - e.glyphs[b]);
    if (e.count) e.glyphs[b][e.count - 1].tag = kEndTag;
}

// The signs of a number (decimal point, percent) are HUD cells of the
// second HUD page: a run of their own under its draw mode.
PacketSprite* sign(PacketSprite* s, u8 u, u8 v, u16 w, u16 h, u16 clut, i32 x, i32 y) {
    hud_sprite_set(s, u, v, w, h, clut, x, y);
    s->tag = addr32(s + 1);
    return s + 1;
}
PacketSprite* percent_sign(PacketSprite* s, u16 clut, i32 x, i32 y) { return sign(s, 192, 227, 10, 8, clut, x, y); }

void runs_finish(ResultsElement& digits, PacketSprite* digits_end, ResultsElement& signs, PacketSprite* signs_end,
                 u32 colour) {
    const u32 b = buf();
    // The two runs need separate draw modes because their cells lie on different HUD pages. Each
    // is closed first, since colouring and linking both rely on its count.
    for (auto [e, end, page] : {std::tuple{&digits, digits_end, kHudPage}, std::tuple{&signs, signs_end, kHudPage2}}) {
        run_close(*e, end, b);
        prims_set_colour(0x64000000u | colour, e->count, e->glyphs[b]);
        element_link(*e, page);
    }
}

// The live gauge as "ddd.dddd%" at (x, y).
void encroachment_number(ResultsElement& e, ResultsElement& signs, i32 x, i32 y, u16 clut, u32 colour) {
    const u32 b = buf();
    PacketSprite* s = e.glyphs[b];
    PacketSprite* m = signs.glyphs[b];
    // The clamp keeps the number to three whole digits. The hundreds digit is left out below 100,
    // but the tens digit is not, so 7 % reads as 07.
    const i32 p = std::clamp(whole(g_encroachment), 0, 999);
    const u16 cl = u16(clut + (b ? kHudSecondBuffer : 0));
    if (p >= 100) s = digit(s, true, p / 100, cl, x, y);
    s = digit(s, true, p / 10 % 10, cl, x + 18, y);
    s = digit(s, true, p % 10, cl, x + 38, y);
    m = sign(m, 202, 231, 6, 4, cl, x + 60, y + 9);
    // Four decimals from the 16-bit fraction: times 10000 / 65536 reduces to times 625 / 4096. A
    // fraction of 0x8000 gives 5000, and the largest product, 65535 x 625, still fits 32 bits.
    const i32 f = i32((u32(g_encroachment) & 0xFFFF) * 625 >> 12);
    const i32 fd[4] = {f / 1000 % 10, f / 100 % 10, f / 10 % 10, f % 10};
    for (i32 i = 0; i < 4; ++i) s = digit(s, false, fd[i], cl, x + 66 + 11 * i, y + 4);
    m = percent_sign(m, cl, x + 111, y + 5);
    runs_finish(e, s, signs, m, colour);
}

// Black before the bar starts, then a linear rise over its 12 slide turns (c = -6 gives 48, c = -1
// gives 88), then a fixed 128 from c = 0.
u32 value_grey(const ResultsElement& e) {
    const i32 c = bar_clock(e);
    if (c < -12) return 0;
    if (c < 0) return grey(u32(96 * (c + 12) / 12));
    return grey(128);
}

// A picture of the row into a run of the HUD's first page.
PacketSprite* picture(PacketSprite* s, const ResultsPictureCell& c, u16 clut, i32 x, i32 y) {
    return sign(s, c.u, c.v, c.w, c.h, clut, x, y);
}

// The boss time "m'ss"hh" and the bonus line "TIME BONUS - nn %": the
// digits and marks, the percent glyph, and the label and sign pictures.
void boss_values(AreaResultsScreen& s, ResultsElement& e, ResultsElement& signs, ResultsElement& pictures,
                 u32 colour) {
    const u32 b = buf();
    const u16 second = b ? kHudSecondBuffer : 0;
    const u16 cl = u16(0x5033 + second);
    PacketSprite* p = e.glyphs[b];
    const u32 t = g_area_results.boss_time;
    // boss_time counts sixtieths of a second. For 3930: 3930 / 3600 = 1 minute, 65 % 60 = 5
    // seconds, and 30 x 100 / 60 = 50 hundredths, shown as 1'05"50.
    const i32 minutes = i32(t / 3600 % 60), seconds = i32(t / 60 % 60), hundredths = i32(t % 60 * 100 / 60);
    if (minutes >= 10) p = digit(p, false, minutes / 10, cl, 37, -55);
    p = digit(p, false, minutes % 10, cl, 48, -55);
    // The time marks share the digits' page and CLUT, so they can sit in the digit run; the
    // percent glyph is on the second page and goes into the signs run.
    p = picture(p, kBossTimeMarks[0], cl, 60, -57);
    p = digit(p, false, seconds / 10, cl, 63, -55);
    p = digit(p, false, seconds % 10, cl, 74, -55);
    p = picture(p, kBossTimeMarks[1], cl, 85, -57);
    p = digit(p, false, hundredths / 10, cl, 92, -55);
    p = digit(p, false, hundredths % 10, cl, 103, -55);
    const i32 bonus = s.boss_bonus;
    if (bonus >= 100) p = digit(p, true, bonus / 100, cl, 42, -44);
    p = digit(p, true, bonus / 10 % 10, cl, 62, -44);
    p = digit(p, true, bonus % 10, cl, 82, -44);
    runs_finish(e, p, signs, percent_sign(signs.glyphs[b], cl, 105, -39), colour);
    const u16 image_clut = u16(kBossBonusImageClut + second);
    PacketSprite* q = picture(pictures.glyphs[b], kBossBonusLabel, image_clut, -36, -40);
    // These pictures use a CLUT of their own, but lie on the first HUD page and take the same fade
    // colour as the digits.
    q = picture(q, kBossBonusSign, image_clut, 46, -40);
    run_close(pictures, q, b);
    prims_set_colour(0x64000000u | colour, pictures.count, pictures.glyphs[b]);
    element_link(pictures, kHudPage);
}

// ---- Gauge rows ------------------------------------------------------------------

void gauge_rows_write(AreaResultsScreen& s, i32 area_index, i32 current_percent) {
    u16 ramp[256];
    // The ramp is read back from VRAM, so the bars take their colours from whatever row is loaded
    // there.
    copy_vram_to_memory(&kRampRow, ramp);
    std::fill(std::begin(s.mask_row), std::end(s.mask_row), u16(0));
    std::fill(std::begin(s.gauge_row), std::end(s.gauge_row), u16(0));
    for (i32 i = 0; i < i32(kAreaResultsAreas); ++i) {
        u16* mask = s.mask_row + 16 + kGaugeSegment * i;
        std::fill(mask, mask + kGaugeSegment, u16(i <= area_index ? 0xFFFF : 0));
        // Areas before the current one show their stored result, the current one its falling
        // value, and later ones 100, which is the shortest bar. Later areas are also masked out by
        // zeros in the mask row.
        const i32 p = i < area_index ? whole(g_area_results.encroachment[i]) : i == area_index ? current_percent : 100;
        area_results_gauge_segment(p, ramp, s.gauge_row + 16 + kGaugeSegment * i);
    }
    load_vram_rect(&kMaskRow, s.mask_row, 0);
    load_vram_rect(&kGaugeRow, s.gauge_row, 0);
}

// The RANK element: the gauge bars, the award, the rank clock; the current
// area's bar value (100 before it falls).
i32 rank_step(AreaResultsScreen& s, i32 area_index) {
    ResultsElement& e = s.rank;
    if (e.counter < 0) return 100;
    // The current bar waits 10 turns per area up to and including this one, so for area_index 2 k
    // is 0 at counter 30, the turn its percentage first appears in percentages_step.
    const i32 k = e.counter - 10 * (area_index + 1);
    const i32 v = whole(s.encroachment_after);
    i32 shown = 100;
    if (k >= 50) {
        shown = v;
    } else if (k >= 0) {
        // With v = 70 and k = 25 the sine is about 2896, so 30 x 2896 rounds up to a drop of 22
        // and the bar shows 78. At k = 0 the drop is 0.
        const i32 drop = ((100 - v) * sin90(k, 50) + 4095) / 4096;  // rounded up
        shown = 100 - drop;
    }
    // Turn 50 is included so that the final value reaches VRAM; after it the rows no longer change
    // and are not uploaded again.
    if (k >= 0 && k <= 50) gauge_rows_write(s, area_index, shown);
    if (k >= 0) {
        s.rank_clock = i16(k);
        // gauge_drive is called later in the same turn, so the real gauge starts to move together
        // with the bar.
        if (k == 0) s.gauge_drive_started = 1;
        // k grows by one a turn, so the equality adds the score once.
        if (k == kResultsPointsClock && s.award_points) player_add_score(&g_players[0], s.condition_points);
    }
    return shown;
}

// The ENCROACHMENT element drives the real gauge once its bar falls.
void gauge_drive(AreaResultsScreen& s) {
    // Runs 51 times after the start flag is set: steps 0 to 49 ease, step 50 writes the exact end
    // value, and the counter then stays at 51.
    if (!s.gauge_drive_started || s.drive_step > 50) return;
    if (s.drive_step < 50) {
        // Scaling by sine / 4096 is split into / 256 and / 16, because a fall of 20 % (1310720 in
        // 16.16) times 4096 would overflow 32 bits. The rounding lost here is why the last step
        // sets the target directly.
        const i32 d = (s.encroachment_after - s.encroachment_before) / 256;
        encroachment_set(s.encroachment_before + d * sin90(s.drive_step, 50) / 16);
    } else {
        encroachment_set(s.encroachment_after);
    }
    ++s.drive_step;
}

// The closing wipe; true on the turn that ends it.
bool wipe_step(AreaResultsScreen& s) {
    if (s.wipe < 0) {
        // Arming takes up this turn, so the first stripes appear on the next one.
        if (g_area_results.phase != 0) s.wipe = 0;  // armed
        return false;
    }
    const i32 c = s.wipe++;
    const u32 b = buf();
    const i32 e = area_results_wipe_edge(std::min(c, 48));
    // The band is 192 high and the screen runs from -120 to 120. The edge goes from 0 to 432, so
    // the band starts wholly above the screen and finishes with its top at 120, just past the
    // bottom.
    const i32 bottom = e - 120, top = bottom - 192;
    // Five edge colours for four stripes: each stripe blends from edge i to edge i + 1, so
    // neighbours share a colour and the band runs black, magenta, white, magenta, black.
    static constexpr u32 kEdges[5] = {0, 0xFF00FF, 0xFFFFFF, 0xFF00FF, 0};
    for (i32 i = 0; i < 4; ++i) {
        PacketG4& q = s.wipe_stripes[b][i];
        init_gouraud_quad_packet(&q);
        const i16 y0 = i16(top + 48 * i), y1 = i16(top + 48 * (i + 1));
        set_word1(&q, 0x38000000u | kEdges[i]);
        q.xy0 = {-160, y0};
        set_rgb(&q.rgb1, kEdges[i]);
        q.xy1 = {160, y0};
        set_rgb(&q.rgb2, kEdges[i + 1]);
        q.xy2 = {-160, y1};
        set_rgb(&q.rgb3, kEdges[i + 1]);
        q.xy3 = {160, y1};
        ot_add_packet(front(5), &q);
    }
    // e - 96 is the band's middle measured from the top of the screen, so this rectangle covers
    // what lies below the middle. At e = 216 the middle is at y = 0 and h is 120; it shrinks to 0
    // before the wipe ends.
    const i32 h = std::min<i32>(240 - std::clamp(e - 96, 0, 240), s.clip.h);
    const VramRect below = {s.clip.x, i16(s.clip.y + s.clip.h - h), s.clip.w, i16(h)};
    init_depth_clear_packet(&s.wipe_clip[b][0], &below);
    init_depth_clear_packet(&s.wipe_clip[b][1], &s.clip);
    ot_add_packet(front(5), &s.wipe_clip[b][0]);
    ot_add_packet(front(4), &s.wipe_clip[b][1]);
    // The edge is already at its end at 48; one more turn is drawn there before the wipe reports
    // that it has ended.
    return c == 49;
}

enum LabelFont { kMedium, kSmallSpaced };
void label_text(ResultsElement& e, i32 x, i32 y, const char* text, LabelFont font, i32 spacing = 0) {
    e.x = i16(x);
    e.y = i16(y);
    if (font == kMedium) {
        e.width = i16(text_width_medium(text));
        element_text(e, text_sprites_medium(x, y, text, 0x50B2, 0x808080u, e.glyphs[0]));
    } else {
        e.width = i16(text_width_small_spaced(text, spacing));
        element_text(e, text_sprites_small_spaced(x, y, text, 0x5032, 0x808080u, e.glyphs[0], spacing));
    }
}

void elements_setup(AreaResultsScreen& s) {
    element_init(s.results, kStartResults);
    element_init(s.encroachment, kStartEncroachment);
    element_init(s.boss, kStartBoss);
    element_init(s.condition, kStartCondition);
    element_init(s.emblem, kStartEmblem);
    element_init(s.connect, kStartConnect);
    element_init(s.area, kStartConnect + 8);
    element_init(s.band, kStartBand);
    element_init(s.rank, kStartRank);
    label_text(s.results, -128, -101, "RESULTS", kMedium);
    label_text(s.encroachment, -115, -83, "ENCROACHMENT", kSmallSpaced, -1);
    label_text(s.boss, -115, -51, "BOSS DESTROYED", kSmallSpaced);
    label_text(s.condition, -115, -19, "NETWORK CONDITION", kSmallSpaced);
    label_text(s.connect, -136, 24, "CONNECT", kMedium);
    char area[16];
    std::snprintf(area, sizeof area, "AREA %s", area_results_short_name(s.next_area));
    label_text(s.area, -132, 41, area, kMedium);
}

// The values after the labels, which live in the elements' second halves.
struct ValueRuns {
    ResultsElement number, time, grade, points, rank_word, rank_grade;
    ResultsElement number_signs, time_signs, time_pictures;
    ResultsElement percent[kAreaResultsAreas];
};
// Lives outside the work area, so the task's memset does not clear it. Its runs must therefore be
// built before they are linked: the numbers each time they are drawn, and grade, points and rank
// on the turn rank_clock reaches 50, 60 and 70.
ValueRuns g_values;

// The areas' percentages beside the map, each from 10 + 10 i frames into the
// RANK element, fading in over 30 frames; the current one follows its bar.
void percentages_step(const AreaResultsScreen& s, i32 area_index, i32 current) {
    static constexpr i16 kAt[kAreaResultsAreas][2] = {{76, 20}, {108, 34}, {108, 54}, {108, 76}, {92, 88}};
    for (i32 i = 0; i <= area_index && i < i32(kAreaResultsAreas); ++i) {
        const i32 t = s.rank.counter - (10 + 10 * i);
        if (t < 0) continue;
        ResultsElement& e = g_values.percent[i];
        const i32 v = i == area_index ? current : whole(g_area_results.encroachment[i]);
        char text[8];
        // A leading space pads one-digit values, so the percent sign stays in the same cell as for
        // two digits.
        std::snprintf(text, sizeof text, v < 10 ? " %d%%" : "%d%%", v);
        element_text(e, text_sprites_small_cells(kAt[i][0], kAt[i][1], text, 0x5032, 0x808080u, e.glyphs[0], 10));
        const i32 f = sin90(std::min(t, 30), 30);
        const bool past = i < area_index;
        // Finished areas settle at a dimmer, bluish 96, 96, 112 and the current one at 128 grey,
        // both scaled by the same sine.
        const u32 r = u32((past ? 96 : 128) * f / 4096), bl = u32((past ? 112 : 128) * f / 4096);
        prims_set_colour(0x64000000u | r | r << 8 | bl << 16, e.count, e.glyphs[buf()]);
        element_link(e, kFontPage);
    }
}

void grade_run(ResultsElement& e, const char* text, i32 right_x, i32 y, u16 clut, bool large) {
    const i32 w = large ? text_width_large(text) : text_width_medium(text);
    // Right-aligned: the text's width is taken off the right edge, so grades of different lengths
    // end at the same x.
    const i32 x = right_x - w;
    e.count = 0;
    PacketSprite* last = large ? text_sprites_large(x, y, text, clut, 0x808080u, e.glyphs[0])
                               : text_sprites_medium(x, y, text, clut, 0x808080u, e.glyphs[0]);
    element_text(e, last);
}

}  // namespace

// ---- Calculations -------------------------------------------------------------------

i32 area_results_boss_bonus(i32 cleared_area, i32 area_index, u32 boss_time) {
    // The boss time earns a bonus after areas 2 to 6; any other area gives 0, and the encroachment
    // stays as it was.
    if (cleared_area < 2 || cleared_area > 6) return 0;
    const u32 par = 60u * u32(kParSeconds[std::clamp(area_index, 0, 2)]);
    if (boss_time <= par) return 20;
    if (boss_time >= par + 1200) return 0;
    // Falls from 19 to 1 over the 1200 ticks (20 seconds) past par. With area_index 1 par is 3000,
    // so a time of 3600 gives 19 - 19 x 600 / 1200 = 10. The subtraction is unsigned and relies on
    // the check against par above.
    return i32(19 - 19 * (boss_time - par) / 1200);
}

void area_results_set_tier(i32 whole_percent) {
    // Lower encroachment means a higher tier: 40 gives 0, 39 and 20 give 1, 19 gives 2.
    g_encroachment_tier = whole_percent >= 40 ? 0 : whole_percent >= 20 ? 1 : 2;
}

const char* area_results_short_name(i32 area) {
    static constexpr const char* kNames[10] = {"", "SL-F", "IT-G", "M-EM", "EM-T", "CN-C", "CN-D", "", "", "SL-F"};
    return kNames[area >= 0 && area <= 9 ? area : 0];
}

void area_results_gauge_segment(i32 percent, const u16* ramp, u16* out) {
    const i32 d = 100 - std::clamp(percent, 0, 100);
    // The filled length grows as the percentage falls, faster in the second half: 75 % gives n =
    // 9, 50 % gives 18 and 0 % gives 45. Both formulas give 18 at d = 50, so the bar does not jump
    // there.
    const i32 n = std::min(d < 50 ? 18 * d / 50 : 9 * (3 * d - 150) / 50 + 18, 45);
    // Three ramp cells are kept even at 100 %, so a full encroachment still shows a stub.
    for (i32 i = 0; i < kGaugeSegment; ++i) out[i] = i < 3 + n ? ramp[i] : kGaugeEmpty;
}

i32 area_results_wipe_edge(i32 c) {
    // One minus cosine applied twice gives a slow start: the edge is 0 at c = 0, only about 45 at
    // c = 24, and 432 at c = 48. The caller limits c to 48, where both angles reach 90 degrees.
    const i32 inner = 4096 - fixed_cos(c * 1024 / 48);
    return 432 * (4096 - fixed_cos(inner * 1024 / 4096)) / 4096;
}

void area_results_textures_load(i32 area) {
    if (g_game_mode != kGameModeOriginal) return;
    texture_pack_load(kNetworkPack);
    if (area >= 0 && area <= 9 && kMapPacks[area]) texture_pack_load(kMapPacks[area]);
}

void area_results_task(void* params, u32) {
    const i32* args = static_cast<const i32*>(params);
    const i32 level = args[0];
    AreaResultsScreen& s = *static_cast<AreaResultsScreen*>(screen_work_area_take());
    std::memset(&s, 0, sizeof s);
    AreaResultsBlock& r = g_area_results;
    // Level 1 gives -1, which resets the tier and shows no screen. Indexes past the mode's last
    // one skip the screen as well, but still report done below.
    const i32 area_index = level - 2;
    r.area_index = i16(area_index);
    const i32 last_index = g_game_mode == kGameModeOriginal ? 2 : 4;
    if (area_index == -1) g_encroachment_tier = 0;
    if (area_index >= 0 && area_index <= last_index) {
        s.cleared_area = i16(args[1]);
        s.next_area = i16(args[2]);
        static constexpr ClutFadePair kFades[4] = {
            {0x50B2, kMediumShimmer}, {0x5032, kSmallShimmer}, {0x5039, kImageShimmer}, {0x5033, kDigitShimmer}};
        clut_fade_build_list(kFades, 4);
        s.tier_copy = g_encroachment_tier;
        // Uses the tier from before this area, since area_results_set_tier runs further down;
        // moving that call up would change the digits' colour.
        const i32 condition = whole(g_encroachment) >= 90 ? 0 : 1 + std::min<i32>(s.tier_copy, 2);
        const ClutFadePair digits = {kConditionCluts[condition], kConditionShimmer};
        clut_fade_build_list(&digits, 1);

        s.boss_bonus = u8(area_results_boss_bonus(s.cleared_area, area_index, r.boss_time));
        s.encroachment_before = g_encroachment;
        // The bonus is in whole percent and the encroachment in 16.16, hence the factor. A bonus
        // larger than what is left stops at 0.
        s.encroachment_after = std::max(0, s.encroachment_before - s.boss_bonus * 65536);
        r.encroachment[area_index] = s.encroachment_after;
        s.condition_points = grade_points(s.encroachment_after);
        i64 sum = 0;
        for (i32 i = 0; i <= area_index; ++i) sum += r.encroachment[i];
        // The average covers the areas up to this one and feeds the RANK grade, while the NETWORK
        // CONDITION grade and points use this area's value alone.
        r.encroachment_average = i32(sum / (area_index + 1));

        window_panels_init(s.panels, 6);
        elements_setup(s);
        hud_gauge_hide();
        s.tier_copy = g_encroachment_tier;
        area_results_set_tier(whole(s.encroachment_after));

        const PlayerRecord& p = g_players[0];
        s.gauge_drive_started = 0;
        // Decided once, before the loop, so a player who drops out during the screen does not
        // change the award.
        s.award_points = p.present && p.active ? 1 : 0;
        s.countdown = kResultsDoneDelay;
        s.frame = 0;
        // -1 keeps the values that wait for rank_clock hidden until rank_step starts the clock; in
        // wipe it means not armed.
        s.rank_clock = -1;
        s.wipe = -1;
        const u16 number_clut = kConditionCluts[condition];

        while (r.phase != 2) {
            // Waits before reading the draw environment, so the clip and offset belong to the turn
            // about to be drawn.
            task_wait(1);
            const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
            s.clip = env.clip;
            const i16 offset[2] = {env.offset_x, env.offset_y};
            window_panel_draw(s.panels, 6, &s.clip, offset);

            // RANK, RESULTS, ENCROACHMENT, BOSS DESTROYED, NETWORK CONDITION,
            // CONNECT, band, emblem, closing.
            const i32 bar = rank_step(s, area_index);
            percentages_step(s, area_index, bar);
            label_step(s.results, s.panels[0], kMediumShimmer, kMediumFontPage);
            label_step(s.encroachment, s.panels[1], kSmallShimmer, kFontPage);
            if (s.encroachment.counter >= kValuesAfter) {
                underline_step(s.encroachment, -77);
                encroachment_number(g_values.number, g_values.number_signs, -6, -91, number_clut,
                                    value_grey(s.encroachment));
            }
            gauge_drive(s);
            label_step(s.boss, s.panels[2], kSmallShimmer, kFontPage);
            if (s.boss.counter >= kValuesAfter) {
                underline_step(s.boss, -45);
                boss_values(s, g_values.time, g_values.time_signs, g_values.time_pictures, value_grey(s.boss));
            }
            label_step(s.condition, s.panels[3], kSmallShimmer, kFontPage);
            if (s.condition.counter >= kValuesAfter) {
                underline_step(s.condition, -13);
            }
            // Turn 50 is when the current bar lands. The text is laid out on this one turn and
            // linked on it and the following ones.
            if (s.rank_clock == 50) grade_run(g_values.grade, grade_text(s.encroachment_after), 115, -22, 0x50B2, false);
            if (s.rank_clock >= 50) {
                prims_fade_in_shimmer(s.rank_clock - 50, kMediumShimmer, g_values.grade.count, g_values.grade.glyphs[buf()]);
                element_link(g_values.grade, kMediumFontPage);
            }
            if (s.rank_clock == 60) {
                char points[16];
                std::snprintf(points, sizeof points, "%d", s.condition_points);
                const i32 x = 115 - text_width_small(points);
                element_text(g_values.points, text_sprites_small(x, -5, points, 0x5032, 0x808080u, g_values.points.glyphs[0]));
            }
            if (s.rank_clock >= 60) {
                prims_fade_in_shimmer(s.rank_clock - 60, kSmallShimmer, g_values.points.count, g_values.points.glyphs[buf()]);
                element_link(g_values.points, kFontPage);
            }
            label_step(s.connect, s.panels[4], kMediumShimmer, kMediumFontPage);
            label_step(s.area, s.panels[5], kMediumShimmer, kMediumFontPage);
            if (s.rank_clock == 70) {
                element_text(g_values.rank_word, text_sprites_fixed7(38, 28, "RANK", 0x50B2, 0x808080u, g_values.rank_word.glyphs[0]));
                grade_run(g_values.rank_grade, grade_text(r.encroachment_average), 44 + 32, 48, 0x50B2, true);
            }
            if (s.rank_clock >= 70) {
                const i32 t = s.rank_clock - 70;
                // Rises linearly from 0 to 128 in 16 turns, so t = 8 gives 64, then holds.
                prims_set_colour(0x64000000u | grey(u32(std::min(t, 16) * 128 / 16)), g_values.rank_word.count,
                                 g_values.rank_word.glyphs[buf()]);
                element_link(g_values.rank_word, kFontPage);
                prims_fade_in_shimmer(t, kMediumShimmer, g_values.rank_grade.count, g_values.rank_grade.glyphs[buf()]);
                element_link(g_values.rank_grade, kLargeFontPage);
            }
            const bool closed = wipe_step(s);
            // Advanced after drawing, so an element is drawn once with counter 0, the turn on
            // which label_step opens its panel.
            for (ResultsElement* e : {&s.results, &s.encroachment, &s.boss, &s.condition, &s.emblem, &s.connect,
                                      &s.area, &s.band, &s.rank})
                ++e->counter;

            // Both conditions must hold: the interstitial state has reached 2 and the screen has
            // been up for its minimum time. wipe_step has already run this turn, so it arms on the
            // next.
            if (r.phase == 0 && g_interstitial_state == 2 && s.frame >= kResultsMinimumFrames) r.phase = 1;
            if (r.phase != 0 && !s.done_reported) {
                // A delay of n takes n + 1 turns to pass below zero, and the report goes out on
                // the turn after that; done_reported keeps the script task from being created
                // twice.
                if (s.countdown >= 0) {
                    --s.countdown;
                } else {
                    r.done = 1;
                    g_interstitial_state = 0;
                    task_create(kTaskCallScript, fn_addr32(&loading_screen_exit), 0);
                    s.done_reported = 1;
                }
            }
            if (!r.done && s.frame % kResultsSoundPeriod == 0) se_play(1, 63);
            s.frame = i16(s.frame + 1);
            if (closed) r.phase = 2;
        }
        // Set again here, so the flag holds on leaving the loop whether or not the countdown got
        // to its report.
        r.done = 1;
        g_interstitial_state = 0;
        task_wait(12);
        hud_gauge_show();
    }
    // Reached with or without a screen, so whoever waits on done is released for levels that show
    // no results too.
    r.done = 1;
    g_interstitial_state = 0;
    task_wait(3);
    task_kill(kTaskSelSelf);
}
