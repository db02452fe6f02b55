// The end-of-game sequence: the PLAY RESULT screen of the original mode,
// and the frame of the special mode's final results.
#include "game/frontend/end_sequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/sprite_pair.h"
#include "game/draw2d/transition.h"
#include "game/frontend/records.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/screens/band_line.h"
#include "game/frontend/screens/result_pictures.h"
#include "game/frontend/screens/screen_sprite.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/records.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"

// Points at the heap block of the running sequence and is null outside game_end_sequence.
EndSequenceWork* g_end_sequence = nullptr;

// Indexed by the message number that end_message_choose returns. A null entry makes
// unlock_message_show settle on no message. The spaces at the end leave a gap before the ticker
// starts over.
const char* const g_end_messages[4] = {
    "Congratulations!  You can now have a new player ship for the next game.     ",
    nullptr,
    "Congratulations!  You have broken your previous record.     ",
    "Congratulations!  Your record has been registered in the top ranking.     ",
};

namespace {

// The loop length leaves just enough room for an automatic close: closing starts at frame 1160,
// its 40 frames last through frame 1199, and the loop ends at 1200. Moving one of these numbers
// means moving the others.
constexpr i32 kEndFrames = 1200;
constexpr i32 kEndAutoClose = 1160;
constexpr i32 kNoPressFrames = 180;  // presses count from the frame after
constexpr i32 kClosingFrames = 40;
// Counted in closing frames. By the 20th the background has faded to level 0, so the banner comes
// up as the picture behind it goes.
constexpr i32 kBannerStart = 20;

void clear_colour(u8 r, u8 g, u8 b) {
    g_clear_colour[0] = r;
    g_clear_colour[1] = g;
    g_clear_colour[2] = b;
}

// Higher entries lie further back: 5 holds the background, 4 the outlines, boxes and map, 3 the
// labels and values, 2 the ticker, 1 the banner and the fade. Within an entry the packet added
// last is processed first, and the drawing code relies on that order.
PacketTag* front(u32 entry) { return &g_front_ot[entry]; }
constexpr u32 rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

}  // namespace

// {u, v, width, height, clut, page}, in the order of the enum.
const SpriteImage g_result_pictures[kResultPictureCount] = {
    {0, 0, 82, 9, kClutLabels, kPageLabels},
    {0, 10, 92, 9, kClutLabels, kPageLabels},
    {0, 20, 136, 9, kClutLabels, kPageLabels},
    {0, 30, 108, 9, kClutLabels, kPageLabels},
    {0, 40, 120, 9, kClutLabels, kPageLabels},
    {0, 50, 124, 9, kClutLabels, kPageLabels},
    {0, 60, 48, 9, kClutLabels, kPageLabels},
    {0, 70, 90, 9, kClutLabels, kPageLabels},
    {100, 70, 48, 9, kClutLabels, kPageLabels},
    {0, 80, 74, 20, kClutLabels, kPageLabels},
    {0, 101, 158, 11, kClutLabels, kPageLabels},
    {200, 0, 14, 9, kClutLabels, kPageLabels},
    {0, 113, 180, 14, kClutNewRecord, kPageLabels},
    {0, 128, 68, 10, kClutLabels, kPageLabels},
    {0, 139, 56, 12, kClutLabels, kPageLabels},
    {0, 0, 94, 71, kClutMapA, kPageMap},
    {0, 152, 34, 11, kClutLabels, kPageLabels},
    {0, 0, 256, 27, kClutLabels, kPagePictures},
    {0, 28, 32, 27, kClutLabels, kPagePictures},
    {40, 28, 84, 14, kClutLabels, kPagePictures},
    {0, 56, 256, 38, kClutLabels, kPagePictures},
    {0, 95, 92, 38, kClutLabels, kPagePictures},
    {0, 134, 256, 30, kClutLabels, kPagePictures},
    {0, 165, 152, 30, kClutLabels, kPagePictures},
    {0, 0, 256, 83, kClutLabels, kPageBanner},
    {0, 84, 224, 83, kClutLabels, kPageBanner},
    {0, 0, 256, 160, kClutBack, kPageBackLeft},
    {0, 0, 192, 160, kClutBack, kPageBackRight},
    {0, 196, 44, 28, kClutShips, kPagePictures},
};

namespace {

// ---- Drawing ----------------------------------------------------------------------

// A sprite with its page for each buffer.
struct Picture {
    // Indexed by screen_buffer(), so that building this frame's sprite does not overwrite the one
    // linked for the other buffer.
    SpriteEntry e[2];
};

// Below 128 the sprite is semi-transparent with the level as its brightness; from 128 on it is
// opaque at its normal colours. A clut of 0 keeps the image's own colour table. The second buffer
// takes its tables 0xC0 further on, the same offset that run_close gives to glyphs.
void picture_draw(Picture& p, const SpriteImage& image, i32 x, i32 y, u32 level, u32 entry, u16 clut = 0) {
    const u32 b = screen_buffer();
    SpriteImage im = image;
    if (clut) im.clut = clut;
    if (b) im.clut = u16(im.clut + 0xC0);
    screen_sprite_set(&p.e[b], im, level >= 128 ? grey(128) : kSemiTransparent | grey(level));
    screen_sprite_link(&p.e[b], front(entry), x, y);
}

// Label fade-in: 128 over 46 frames.
u32 label_level(i32 c) { return c < 0 ? 0 : c < 46 ? u32(c * 128 / 46) : 128; }

// The eased growth of a value box: after k frames of its n, a share of
// the whole in 1/4096 (the speed falls linearly to 0).
i32 box_share(i32 k, i32 n) {
    // The quotient equals 1 - (1 - k/n)^2 in 1/4096: with n = 10, k = 5 gives 3072, three quarters
    // of the way at half time. The clamp holds the share at 4096 after frame n; without it the box
    // would shrink again.
    const i32 kk = std::clamp(k, 0, n);
    return (4096 * (2 * n + 1) * kk - 4096 * kk * (kk + 1)) / (n * n);
}

constexpr i32 kBoxWidthFrames = 22, kBoxHeightFrames = 10;
constexpr i32 kValueMax = 16, kTickerGlyphs = 30;

struct Box {
    i16 x, y, w, h;
    // The loop frame in which the box begins to grow; x, y, w and h describe it fully open.
    i32 start;
};

// The glyphs are laid out once in buffer 0 and copied to buffer 1 by run_close, so both must hold
// the same count. A count of 0 draws nothing.
struct ValueRun {
    PacketSprite glyphs[2][kValueMax];
    u32 mode[2][2];
    i32 count;
};

struct BoxDraw {
    PacketTile edge[2][4];
    PacketFT4 pop[2][kValueMax];
    PacketG4 curtain[2];
    PacketDepthClip clip[2][2];
};

// The three name letters must stay first: box_step picks the large font for ids up to kValueName2
// and the medium font for the rest.
enum ValueId {
    kValueName0,
    kValueName1,
    kValueName2,
    kValueScore,
    kValueBest,
    kValueTop,
    kValueGauge,
    kValueGrades,
    kValueOverall,
    kValueLaunches,
    kValueLock,
    kValueCount,
};

// Not every pair here is one per buffer. The title, ticker bar and background pairs are left and
// right halves, the medal pairs a base and the medal, and the map route and text pairs two offset
// copies. The eight markers match the eight rows of kLabels that have first set.
struct ResultDraw {
    Box boxes[kValueCount];
    BoxDraw box_draw[kValueCount];
    ValueRun values[kValueCount];
    Picture labels[kResultPictureCount];
    Picture markers[8];
    Picture medals[3][2];
    Picture ship, map, map_route[2], new_record;
    Picture title[2], player, ticker_bar[2], banner[4], back[2];
    ValueRun map_text[2], route_text[2], title_text;
    PacketSprite ticker[2][kTickerGlyphs];
    u32 ticker_mode[2][2];
    PacketTile frames[2][8];
    PacketF4 fade[2];
    u32 fade_mode[2][2];
    PacketDepthClip ticker_clip[2][2];
    i32 back_level;
    i32 banner_c;   // -1 until the banner starts
    i32 fade_c;     // -1 until the closing
    u16 map_clut[2][256];
};
// This storage outlives a single end sequence, so elements_build has to refill the runs and reset
// the counters each time.
ResultDraw g_draw;

// Takes the last glyph written, or null for an empty run. The count comes from the distance to
// glyphs[0], so the glyphs must lie without gaps from the start of the array.
void run_close(ValueRun& r, PacketSprite* last) {
    r.count = last ? i32(last - r.glyphs[0]) + 1 : 0;
    if (r.count) sprite_list_copy_clut_offset(r.glyphs[1], r.glyphs[0], r.count, 0xC0);
}

void run_link(ValueRun& r, u32 colour, u16 page, u32 entry) {
    if (!r.count) return;
    const u32 b = screen_buffer();
    prims_set_colour(colour, r.count, r.glyphs[b]);
    // The colour is written again on each call because it changes as the value flashes and
    // settles. The draw mode is added after the glyphs so that it is processed before them and
    // selects their font page.
    ot_add_packet_run(front(entry), r.glyphs[b], &r.glyphs[b][r.count - 1]);
    set_draw_mode_prim(r.mode[b], page);
    ot_add_packet(front(entry), r.mode[b]);
}

// The screen's texts stand with their tops at the places given, inside
// their boxes, the title's plate and the ticker's bar: the line a font is
// drawn on lies this far below the top of its capitals.
template <std::size_t N>
i32 on_line(const std::array<GlyphRow, N>& font, i32 top) {
    // The font tables begin at the space, character 32, so the letter's code less 32 is its row.
    return top - font['A' - 32].y_offset;
}

// Digits in the digit font, right-aligned to `right` in 18-pixel cells.
PacketSprite* digits_right(i32 right, i32 y, const char* text, u16 clut, PacketSprite* out) {
    // Four digits take 72 pixels, so with right at -59 they start at -131.
    const i32 n = i32(std::strlen(text));
    return text_sprites_cells(right - 18 * n, on_line(g_glyphs_medium, y), text, clut, 0x808080u, out,
                              g_glyphs_medium.data(), kMediumRows, 18);
}

void number_run(ValueRun& r, u32 value, i32 right, i32 y) {
    char text[12];
    std::snprintf(text, sizeof text, "%u", value);
    run_close(r, digits_right(right, y, text, kClutLabels, r.glyphs[0]));
}

// A number right-aligned to x with "%" after it.
void percent_run(ValueRun& r, u32 value, i32 x, i32 y) {
    char text[12];
    std::snprintf(text, sizeof text, "%u", value);
    PacketSprite* last = digits_right(x, y, text, kClutLabels, r.glyphs[0]);
    PacketSprite* next = last ? last + 1 : r.glyphs[0];
    PacketSprite* pct = text_sprites_medium(x, on_line(g_glyphs_medium, y), "%", kClutLabels, 0x808080u, next);
    // The two text calls build separate packet chains. Pointing the last digit's tag at the
    // percent glyph joins them, and placing that glyph directly after the digits keeps the array
    // free of gaps for run_close.
    if (last && pct) last->tag = addr32(next);
    run_close(r, pct ? pct : last);
}

constexpr const char* kNotPlayed = "/";

void values_build(const EndSequenceWork& w) {
    const PlayerSummary& s = w.summary;
    ValueRun* v = g_draw.values;
    // The name is packed with its first letter in the low byte, as end_summary_fill stores it.
    u8 name[3] = {u8(s.name), u8(s.name >> 8), u8(s.name >> 16)};
    const bool shown = ranking_name_allowed(name);
    for (i32 i = 0; i < 3; ++i) {
        char letter[2] = {'*', 0};
        // Letters are brought into the font's range: codes below 0x20 become a space and codes
        // above 0x5F become 0x60. A name that ranking_name_allowed turns down shows three stars.
        if (shown) letter[0] = char(name[i] < 0x20 ? 0x20 : name[i] > 0x5F ? 0x60 : name[i]);
        run_close(v[kValueName0 + i], text_sprites_cells(-226 + 37 * i, on_line(g_glyphs_large, -67), letter,
                                                         kClutLabels, 0x808080u,
                                                         v[kValueName0 + i].glyphs[0], g_glyphs_large.data(),
                                                         kLargeRows, 34));
    }
    number_run(v[kValueScore], s.score, -59, -30);
    // A new best leaves its box to the NEW RECORD! picture: empty, not the
    // number an earlier game's screen left in it.
    if (!s.new_best) number_run(v[kValueBest], s.best, -59, 4);
    else run_close(v[kValueBest], nullptr);
    number_run(v[kValueTop], s.top, -59, 38);
    // The digits end at x 201 and the percent sign starts there.
    percent_run(v[kValueGauge], u32(std::clamp(g_encroachment / kGaugeOnePercent, 0, 100)), 201, -68);
    // The grades of the areas played, the mark for the others.
    const i32 index = area_results_area_index();
    ValueRun& g = v[kValueGrades];
    PacketSprite* next = g.glyphs[0];
    PacketSprite* last = nullptr;
    constexpr i32 kGradeX[3] = {90, 146, 204};
    // With index 1, areas 0 and 1 show grades and area 2 the mark; a negative index puts the mark
    // everywhere, the overall box included. The texts share one array, so each is written after
    // the last and chained to it as in percent_run.
    for (i32 i = 0; i < 3; ++i) {
        const char* text = i > index ? kNotPlayed : grade_text(area_results_encroachment(i));
        PacketSprite* l = text_sprites_medium(kGradeX[i], on_line(g_glyphs_medium, -22), text, kClutGrades,
                                              0x808080u, next);
        if (!l) continue;
        if (last) last->tag = addr32(next);
        last = l;
        next = l + 1;
    }
    run_close(g, last);
    run_close(v[kValueOverall],
              text_sprites_medium(204, on_line(g_glyphs_medium, -5),
                                  index < 0 ? kNotPlayed : grade_text(area_results_average()), kClutGrades, 0x808080u,
                                  v[kValueOverall].glyphs[0]));
    number_run(v[kValueLaunches], s.launches, 135, 38);
    percent_run(v[kValueLock], s.lock_ratio, 213, 40);
    // The boxes: rows start 5 frames apart.
    const i32 pct = text_width_medium("%");
    // The last box starts at frame 79, is open 22 + 10 frames later at 111, and its value settles
    // 45 frames after the width is done, at 146. The screen is therefore complete before key
    // presses begin to count.
    Box* b = g_draw.boxes;
    for (i32 i = 0; i < 3; ++i) b[kValueName0 + i] = {i16(-226 + 37 * i), -67, 35, 24, 44 + 5 * i};
    b[kValueScore] = {-239, -30, 180, 18, 49};
    b[kValueBest] = {-239, 4, 180, 18, 54};
    b[kValueTop] = {-239, 38, 180, 18, 59};
    b[kValueGauge] = {147, -68, i16(pct + 54), 18, 64};
    b[kValueGrades] = {57, -22, 180, 18, 69};
    b[kValueOverall] = {159, -5, 79, 18, 69};
    b[kValueLaunches] = {63, 38, 72, 18, 74};
    b[kValueLock] = {159, 40, i16(pct + 54), 18, 79};
}

// The pop-in: each glyph as a textured quad that opens from its middle line
// to its full height over 10 frames (1 - cos).
constexpr i32 kPopInFrames = 10;
void pop_in_link(ValueRun& r, BoxDraw& d, i32 t, u32 colour, u16 page) {
    const u32 b = screen_buffer();
    // 1024 is a quarter turn, so the share runs from 0 towards 4096 and gathers speed. At t = 5 it
    // is about 1200, which opens a 16-pixel glyph by 2 pixels on either side of its middle.
    const i32 share = 4096 - fixed_cos(t * 1024 / kPopInFrames);
    // Bit 0x02000000 of the sprite colour asks for semi-transparency; it is carried over to the
    // quad's own code, so the flash looks the same in both forms.
    const u32 code = colour & 0x02000000u ? 0x2E000000u : 0x2C000000u;
    for (i32 i = 0; i < r.count; ++i) {
        const PacketSprite& g = r.glyphs[b][i];
        PacketFT4& q = d.pop[b][i];
        init_textured_quad_packet(&q);
        set_word1(&q, code | (colour & 0x00FFFFFFu));
        const i32 x0 = g.xy.x, x1 = g.xy.x + g.wh.w, mid = g.xy.y + g.wh.h / 2, half = g.wh.h * share / 8192;
        // The far texture coordinates stop at the glyph's last texel, one less than its width and
        // height, so the neighbouring glyph does not show.
        const u8 u0 = g.uv.u, v0 = g.uv.v, u1 = u8(g.uv.u + g.wh.w - 1), v1 = u8(g.uv.v + g.wh.h - 1);
        q.xy0 = {i16(x0), i16(mid - half)};
        q.uv0 = {u0, v0};
        q.clut = g.clut;
        q.xy1 = {i16(x1), i16(mid - half)};
        q.uv1 = {u1, v0};
        q.tpage = page;
        q.xy2 = {i16(x0), i16(mid + half)};
        q.uv2 = {u0, v1};
        q.xy3 = {i16(x1), i16(mid + half)};
        q.uv3 = {u1, v1};
        ot_add_packet(front(3), &q);
    }
}

// A value box and what it holds, k frames after its start.
void box_step(i32 id, i32 k, const i16 offset[2], const VramRect& clip) {
    if (k < 0) return;
    const Box& box = g_draw.boxes[id];
    BoxDraw& d = g_draw.box_draw[id];
    const u32 b = screen_buffer();
    // The box grows in width first and in height afterwards. The score box, 180 wide, measures 135
    // at k = 11 and 180 from k = 22, when the height starts from 0.
    const i32 w = box.w * box_share(k, kBoxWidthFrames) / 4096;
    const i32 h = k < kBoxWidthFrames ? 0 : box.h * box_share(k - kBoxWidthFrames, kBoxHeightFrames) / 4096;
    // The frame: top and bottom edges as wide as it has grown, the sides once
    // it opens downwards.
    const PacketXY at[4] = {{box.x, box.y}, {box.x, i16(box.y + h)}, {box.x, box.y}, {i16(box.x + w), box.y}};
    const PacketWH size[4] = {{i16(w + 1), 1}, {i16(w + 1), 1}, {1, i16(h + 1)}, {1, i16(h + 1)}};
    // While the height is 0 the top and bottom edges would coincide, so the top one is drawn
    // alone.
    for (i32 e = 0; e < (h > 0 ? 4 : 1); ++e) {
        PacketTile& t = d.edge[b][e];
        init_tile_packet(&t);
        set_word1(&t, 0x60000000u | rgb(200, 120, 220));
        t.xy = at[e];
        t.wh = size[e];
        ot_add_packet(front(4), &t);
    }
    if (h <= 0) return;
    // The curtain: black at the top to purple at the growing edge.
    PacketG4& q = d.curtain[b];
    init_gouraud_quad_packet(&q);
    // The low three bytes of this word are the first corner's colour, black here. The other three
    // corners get theirs below.
    set_word1(&q, 0x38000000u);
    q.xy0 = {box.x, box.y};
    set_rgb(&q.rgb1, 0);
    q.xy1 = {i16(box.x + box.w), box.y};
    set_rgb(&q.rgb2, rgb(128, 0, 128));
    q.xy2 = {box.x, i16(box.y + h)};
    set_rgb(&q.rgb3, rgb(128, 0, 128));
    q.xy3 = {i16(box.x + box.w), i16(box.y + h)};
    ot_add_packet(front(4), &q);
    // The value: a flash in additive light, then a level that settles at
    // 128; clipped to the box while it opens.
    const i32 t = k - kBoxWidthFrames;
    const bool flash = t < 30;
    // The level climbs from 8 at t = 0 to 255 at t = 29, continues at 247 when the additive light
    // ends, and falls to 128 at t = 45.
    const u32 level = flash ? u32(std::min(255, 255 * (t + 1) / 30)) : t < 45 ? u32(247 - (247 - 128) * (t - 30) / 15) : 128;
    ValueRun& r = g_draw.values[id];
    const bool opening = k < kBoxWidthFrames + kBoxHeightFrames;
    // Packets of one entry are processed in reverse order of adding. The full clip goes in before
    // the value and the box's clip after it, so the value is drawn inside the box and the full
    // area is restored behind it.
    if (opening) {
        init_depth_clear_packet(&d.clip[b][1], &clip);
        ot_add_packet(front(3), &d.clip[b][1]);
    }
    // The letters are in the large font, the numbers and grades in the medium one.
    const u16 page = id <= kValueName2 ? kLargeFontPage : kMediumFontPage;
    // Code 0x66 is the semi-transparent form of the sprite and 0x64 the opaque one; page bit 0x20
    // turns the blending into addition.
    const u32 colour = (flash ? 0x66000000u : 0x64000000u) | grey(level);
    if (t < kPopInFrames) pop_in_link(r, d, t, colour, flash ? u16(page | 0x20) : page);
    else run_link(r, colour, flash ? u16(page | 0x20) : page, 3);
    if (opening) {
        // A clip rectangle is in frame-buffer coordinates, so the drawing offset is added here
        // though the primitives do without it. The extra pixel takes in the right and bottom
        // edges.
        const VramRect inside = {i16(offset[0] + box.x), i16(offset[1] + box.y), i16(box.w + 1), i16(h + 1)};
        init_depth_clear_packet(&d.clip[b][0], &inside);
        ot_add_packet(front(3), &d.clip[b][0]);
    }
}

struct LabelPlace {
    ResultPicture picture;
    i16 x, y;
    u8 first;  // the row's first label: a marker before it
};
constexpr LabelPlace kLabels[] = {
    {kPicLabelName, -240, -79, 1},     {kPicLabelScore, -240, -39, 1},  {kPicLabelBest, -240, -6, 1},
    {kPicLabelTop, -240, 28, 1},       {kPicLabelGauge, 76, -80, 1},    {kPicLabelGrades, 76, -46, 1},
    {kPicLabelAreas, 72, -34, 0},      {kPicLabelArea, 70, -1, 0},      {kPicLabelLaunches, 34, 26, 1},
    {kPicLabelTimes, 101, 57, 0},      {kPicLabelLockRatio, 143, 17, 1},
};

// The colour table of the map: the routes flown lit, and in the second
// copy the route of this game as it was, so that it blinks.
void map_tables_build(const PlayerSummary& s) {
    const VramRect source = {768, 257, 256, 1};
    copy_vram_to_memory(&source, g_draw.map_clut[0]);
    // Entry 2 + r of the table colours route r. The colour is saved before the loop below lights
    // the route. A route of 42 or more has no entry, so nothing is saved and no route will blink.
    const u16 route_colour = s.route < 42 ? g_draw.map_clut[0][2 + s.route] : 0;
    for (i32 r = 0; r < 42; ++r)
        if ((s.routes_flown[r >> 3] >> (r & 7) & 1) || r == s.route) g_draw.map_clut[0][2 + r] = 0xA5A0;
    // The copy is taken after all flown routes are lit, so the two tables differ in nothing but
    // this game's route, which is put back next.
    std::memcpy(g_draw.map_clut[1], g_draw.map_clut[0], sizeof g_draw.map_clut[1]);
    if (s.route < 42) g_draw.map_clut[1][2 + s.route] = route_colour;
    const VramRect a = {768, 295, 256, 1}, b = {768, 296, 256, 1};
    load_vram_rect(&a, g_draw.map_clut[0], 0);
    load_vram_rect(&b, g_draw.map_clut[1], 0);
}

void map_text_build(const PlayerSummary& s) {
    char route[8];
    std::snprintf(route, sizeof route, "%u", u32(s.route));
    // Copy 0 is centred and drawn in grey; copy 1 lies 3 pixels right and 2 down and is drawn in
    // black.
    for (i32 k = 0; k < 2; ++k) {
        const i32 dx = 3 * k, dy = 2 * k;
        run_close(g_draw.map_text[k], text_sprites_medium(-text_width_medium("MAP") / 2 + dx, -30 + dy, "MAP",
                                                          kClutLabels, 0x808080u, g_draw.map_text[k].glyphs[0]));
        run_close(g_draw.route_text[k], text_sprites_medium(-text_width_medium(route) / 2 + dx, -3 + dy, route,
                                                            kClutLabels, 0x808080u, g_draw.route_text[k].glyphs[0]));
    }
}

// Reads the summary, so end_summary_fill must have run. The two counters start at -1, which
// closing_elements_step takes as not yet started.
void elements_build(EndSequenceWork& w) {
    values_build(w);
    map_tables_build(w.summary);
    map_text_build(w.summary);
    run_close(g_draw.title_text,
              text_sprites_large(-text_width_large("PLAY RESULT") / 2, on_line(g_glyphs_large, -110), "PLAY RESULT",
                                 kClutLabels, 0x808080u, g_draw.title_text.glyphs[0]));
    g_draw.back_level = 0;
    g_draw.banner_c = -1;
    g_draw.fade_c = -1;
}

// The two framed panels as outlines.
void frames_draw(u32 level) {
    const u32 b = screen_buffer();
    // A level of 128 times 32 is 4096, the full blend from black to the line colour.
    const u32 colour = colour_mix(0, rgb(160, 160, 200), i32(level * 32));
    const i16 x0[2] = {-256, 2}, x1[2] = {-2, 256};
    for (i32 p = 0; p < 2; ++p) {
        // The sides are 174 high to reach from row -96 to row 77 inclusive, where the bottom line
        // lies.
        const PacketXY at[4] = {{x0[p], -96}, {x0[p], 77}, {x0[p], -96}, {i16(x1[p] - 1), -96}};
        const PacketWH size[4] = {{i16(x1[p] - x0[p]), 1}, {i16(x1[p] - x0[p]), 1}, {1, 174}, {1, 174}};
        for (i32 e = 0; e < 4; ++e) {
            PacketTile& t = g_draw.frames[b][4 * p + e];
            init_tile_packet(&t);
            set_word1(&t, 0x60000000u | colour);
            t.xy = at[e];
            t.wh = size[e];
            ot_add_packet(front(4), &t);
        }
    }
}

// Everything but the banner and the fade; c is the loop frame.
void result_elements_draw(EndSequenceWork& w) {
    const i32 c = w.frame;
    const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
    const i16 offset[2] = {env.offset_x, env.offset_y};
    // Background.
    if (!w.closing) g_draw.back_level = std::min(g_draw.back_level + 4, 128);
    else g_draw.back_level = std::max(0, 128 - 128 * w.closing_frames / 20);
    picture_draw(g_draw.back[0], g_result_pictures[kPicBackLeft], -224, -40, u32(g_draw.back_level), 5);
    picture_draw(g_draw.back[1], g_result_pictures[kPicBackRight], 32, -40, u32(g_draw.back_level), 5);
    // Frame, title, labels.
    const u32 level = label_level(c);
    frames_draw(level);
    picture_draw(g_draw.player, g_result_pictures[kPicPlayer], -245, -104, level, 3);
    picture_draw(g_draw.title[0], g_result_pictures[kPicTitleLeft], -144, -111, level, 3);
    picture_draw(g_draw.title[1], g_result_pictures[kPicTitleRight], 112, -111, level, 3);
    run_link(g_draw.title_text, (level < 128 ? 0x66000000u : 0x64000000u) | grey(level), kLargeFontPage, 3);
    // Counts the markers used in this frame. A label with a marker moves 16 pixels right to make
    // room for it.
    i32 marker = 0;
    for (const LabelPlace& l : kLabels) {
        const i32 dx = l.first ? 16 : 0;
        if (l.first) picture_draw(g_draw.markers[marker++], g_result_pictures[kPicMarker], l.x, l.y, level, 3);
        picture_draw(g_draw.labels[l.picture], g_result_pictures[l.picture], l.x + dx, l.y, level, 3);
    }
    // Ship, medals, map.
    if (c >= 89) {
        const SpriteImage& ships = g_result_pictures[kPicShips];
        SpriteImage ship = ships;
        // The ship pictures stand side by side, 44 pixels apart: ship 2 is at u 88. The limit of 4
        // keeps the address on the fifth picture.
        ship.u = u8(ships.u + 44 * std::min<u32>(w.summary.ship, 4));
        picture_draw(g_draw.ship, ship, -117, -67, label_level(c - 89), 3);
    }
    for (i32 i = 0; i < 3; ++i) {
        if (c < 84 + 3 * i) continue;
        // The medals follow each other by 3 frames, and the factor 4 brings each to full level in
        // 12 frames instead of 46.
        const u32 l = label_level((c - 84 - 3 * i) * 4);
        picture_draw(g_draw.medals[i][0], g_result_pictures[kPicMedalBase], -74, -82 + 12 * i, l, 3);
        if (w.summary.medal_flags >> i & 1)
            picture_draw(g_draw.medals[i][1], g_result_pictures[kPicMedal], -68, -83 + 12 * i, l, 3);
    }
    // From frame 94 on the map changes its colour table every 16 frames, first to the second table
    // at frame 110.
    const bool second = c >= 94 && (c - 94) / 16 % 2 == 1;
    picture_draw(g_draw.map, g_result_pictures[kPicMap], -47, -43, level, 4, second ? kClutMapB : kClutMapA);
    if (c >= 94) {
        // The black copy is linked first so that it comes out on top of the grey one.
        for (i32 k = 1; k >= 0; --k) {
            const u32 colour = k ? 0x64000000u : 0x64000000u | grey(96);
            run_link(g_draw.map_text[k], colour, kMediumFontPage, 3);
            run_link(g_draw.route_text[k], colour, kMediumFontPage, 3);
            picture_draw(g_draw.map_route[k], g_result_pictures[kPicMapRoute], -17 + 3 * k, 2 + 2 * k, k ? 0 : 96, 3);
        }
    }
    // The values in their boxes.
    for (i32 id = 0; id < kValueCount; ++id) box_step(id, c - g_draw.boxes[id].start, offset, env.clip);
    // The picture waits for the box to reach its full width, frame 54 + 22 = 76. Its place is free
    // because values_build leaves the best value empty for a new best.
    if (w.summary.new_best && c >= g_draw.boxes[kValueBest].start + kBoxWidthFrames)
        picture_draw(g_draw.new_record, g_result_pictures[kPicNewRecord], -239, 6, 128, 3);
}

// The ticker's text from its current character, clipped to its window.
void ticker_draw(EndSequenceWork& w) {
    if (w.message < 0 || w.frame < 44) return;
    const u32 b = screen_buffer();
    picture_draw(g_draw.ticker_bar[0], g_result_pictures[kPicTickerLeft], -175, 74, 128, 2);
    picture_draw(g_draw.ticker_bar[1], g_result_pictures[kPicTickerRight], 81, 74, 128, 2);
    if (w.ticker_delay > 0) return;
    char shown[kTickerGlyphs + 1];
    // At most 30 characters are laid out, the number of sprites a buffer holds. strncpy adds no
    // terminator when it cuts the text, hence the next line.
    std::strncpy(shown, w.ticker_current, kTickerGlyphs);
    shown[kTickerGlyphs] = 0;
    const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
    // The window spans x -167 to 167, the same limits that unlock_message_show and ticker_step
    // work with.
    const VramRect inside = {i16(env.offset_x - 167), i16(env.offset_y + 74), 334, 38};
    init_depth_clear_packet(&g_draw.ticker_clip[b][1], &env.clip);
    ot_add_packet(front(2), &g_draw.ticker_clip[b][1]);
    // The text is laid out anew each frame in the current buffer's own sprites, so the colour
    // table offset of the second buffer is added here and not by run_close.
    PacketSprite* last = text_sprites_large(w.ticker_x, on_line(g_glyphs_large, 81), shown,
                                            u16(kClutLabels + (b ? 0xC0 : 0)), 0x808080u, g_draw.ticker[b]);
    if (last) {
        ot_add_packet_run(front(2), g_draw.ticker[b], last);
        set_draw_mode_prim(g_draw.ticker_mode[b], kLargeFontPage);
        ot_add_packet(front(2), g_draw.ticker_mode[b]);
    }
    init_depth_clear_packet(&g_draw.ticker_clip[b][0], &inside);
    ot_add_packet(front(2), &g_draw.ticker_clip[b][0]);
}

// The banner (once started) and the full-screen fade (once closing).
void closing_elements_step(bool with_fade) {
    if (g_draw.banner_c >= 0) {
        const u32 level = u32(std::min(g_draw.banner_c, 60) * 128 / 60);
        picture_draw(g_draw.banner[0], g_result_pictures[kPicBannerTop], -204, -15, level, 1);
        picture_draw(g_draw.banner[1], g_result_pictures[kPicBannerTopRight], 52, -15, level, 1);
        picture_draw(g_draw.banner[2], g_result_pictures[kPicBannerLeft], -240, -41, level, 1);
        picture_draw(g_draw.banner[3], g_result_pictures[kPicBannerRight], 16, -41, level, 1);
        // The counters advance while drawing, so this function must be called once a frame to keep
        // the timing.
        ++g_draw.banner_c;
    }
    // The fade is linked after the banner in the same entry and so is drawn before it: the screen
    // darkens while the banner stays bright.
    if (with_fade && g_draw.fade_c >= 0) {
        const u32 b = screen_buffer();
        const u32 level = u32(std::min(255, g_draw.fade_c * 255 / 40));
        PacketF4& q = g_draw.fade[b];
        init_flat_quad_packet(&q);
        set_word1(&q, 0x2A000000u | grey(level));
        q.xy0 = {-256, -120};
        q.xy1 = {256, -120};
        q.xy2 = {-256, 120};
        q.xy3 = {256, 120};
        ot_add_packet(front(1), &q);
        // Page bits 0x40 select subtractive blending. The quad takes its grey away from the
        // picture, and at level 255, after 40 frames, nothing but black is left.
        set_draw_mode_prim(g_draw.fade_mode[b], 0x40);
        ot_add_packet(front(1), g_draw.fade_mode[b]);
        ++g_draw.fade_c;
    }
}

// The ticker: when its first glyph has left the window the text moves
// on by one character, back to the start at its end.
void ticker_step(EndSequenceWork& w) {
    if (w.message < 0 || w.frame < 44) return;
    if (w.ticker_delay > 0) {
        --w.ticker_delay;
        return;
    }
    w.ticker_x -= 2;
    const char first[2] = {*w.ticker_current, 0};
    const i32 advance = text_width_large(first);
    // Adding the dropped glyph's width keeps the remaining text where it was. With a width of 20
    // and x at -188 the glyph ends at -168, outside the window, so x becomes -168 and the next
    // character leads.
    if (w.ticker_x + advance < -167) {
        w.ticker_x += advance;
        // The text starts over at the window's left edge, where the last character left, and not
        // from the right as on its first pass.
        if (*++w.ticker_current == 0) w.ticker_current = w.ticker_start;
    }
}

void original_mode_results(EndSequenceWork& w) {
    clear_colour(0, 0, 0);
    task_wait(2);
    display_set_512();
    task_wait(1);
    ProfileRecord& record = g_record_keeping.profile;
    // An empty name means no profile is in use: the result elements are skipped, closing starts at
    // frame 0, and just the banner and the fade are shown.
    w.no_profile = record.name[0] == 0 && record.name[1] == 0 && record.name[2] == 0;
    // This must come before end_summary_fill, which copies the flown routes for the map. The range
    // check keeps the index inside the bit array; route 10 sets bit 2 of byte 1.
    if (!w.no_profile && record.last_route < kRouteCount)
        record.routes_flown[record.last_route >> 3] = u8(record.routes_flown[record.last_route >> 3] |
                                                        1u << (record.last_route & 7));
    end_summary_fill(&w.summary);
    unlock_message_show(&w, end_message_choose(w.summary));
    elements_build(w);

    for (w.frame = 0; w.frame < kEndFrames; ++w.frame) {
        // The closing flag makes this fire once, so a further press cannot restart the fade.
        if (!w.closing && ((w.frame > kNoPressFrames && pad_port_buttons(1) != 0) || w.frame == kEndAutoClose ||
                           w.no_profile)) {
            w.closing = 1;
            g_draw.fade_c = 0;
        }
        if (w.closing && ++w.closing_frames > kClosingFrames) break;
        // closing_frames goes up by one a frame, so it equals 20 once and the banner's counter is
        // set once.
        if (w.closing_frames == kBannerStart) g_draw.banner_c = 0;
        closing_elements_step(true);
        if (!w.no_profile) {
            ticker_step(w);
            result_elements_draw(w);
            ticker_draw(w);
        }
        task_wait(1);
    }
    // The fade quad can be dropped now, as nothing but the banner is drawn over the black clear
    // colour.
    for (i32 i = 0; i < 320; ++i) {
        closing_elements_step(false);
        task_wait(1);
    }
    transition_start(1, 60, 1);
    bgm_fade(48, 0);
    // The banner has to be linked in each frame to stay visible under the transition, which runs
    // for the same 60 frames.
    for (i32 i = 0; i < 60; ++i) {
        closing_elements_step(false);
        task_wait(1);
    }
    bgm_stop();
    task_wait(2);
}

}  // namespace

void end_summary_fill(PlayerSummary* summary) {
    PlayerSummary& s = *summary;
    s = {};
    const ProfileRecord& record = g_record_keeping.profile;
    const PlayerRecord& p = g_players[0];
    const u32 mode = g_game_mode == kGameModeSpecial ? 1 : 0;
    s.name = u32(record.name[0]) | u32(record.name[1]) << 8 | u32(record.name[2]) << 16;
    s.score = p.game_best;
    // The ship number indexes the record and ranking tables below, so it is limited to the last
    // profile ship.
    s.ship = std::min<u32>(g_record_keeping.top_ship, kProfileShips - 1);
    s.best = record.best_by_mode[mode][s.ship];
    // The test is for equality, so it relies on the record already holding this game's score.
    // Reaching the old best exactly also counts; a score of 0 does not.
    s.new_best = s.best == s.score && s.score != 0;
    // The own score can lie above the table's first entry, in which case it is shown as the top.
    s.top = std::max(s.score, g_ranking_tables[mode][s.ship][0].score);
    s.launches = record.launches;
    const u32 kills = g_enemy_tallies.destroyed_by_locks;
    // At least 1, so that a game in which nothing appeared does not divide by zero.
    const u32 appeared = std::max<u32>(g_enemy_tallies.appeared, 1);
    s.lock_ratio = u8(kills * 100 / appeared);
    // One lock kill in 300 would round down to 0 percent; a ratio above nothing shows as 1.
    if (s.lock_ratio == 0 && kills > 0) s.lock_ratio = 1;
    // Bits 0 to 2 are the three medal rows from top to bottom. The second needs every bit of the
    // ship mask, not just one of them.
    s.medal_flags = u8(((record.medals & kMedalSpecial) ? 1 : 0) |
                       ((record.medals & kMedalShipMask) == kMedalShipMask ? 2 : 0) |
                       ((g_settings.flags & kSettingsUnlockCard) ? 4 : 0));
    std::memcpy(s.routes_flown, record.routes_flown, sizeof s.routes_flown);
    s.route = record.last_route;
}

// The first match wins: the new ship, then the ranking, then the best score. The ship message
// appears while the all-medals unlock is not yet recorded, so the status must not be updated
// before this call.
i8 end_message_choose(const PlayerSummary& s) {
    const u16 medals = g_record_keeping.profile.medals;
    if (!(g_record_keeping.unlock_status & kUnlockAllMedals) && (medals & kMedalShipMask) == kMedalShipMask)
        return kMessageNewShip;
    if (ranking_score_qualifies() && s.score != 0) return kMessageRanked;
    if (s.new_best && s.score != 0) return kMessageNewBest;
    return kNoMessage;
}

void unlock_message_show(EndSequenceWork* w, i32 index) {
    if (index < 0 || index > 3 || !g_end_messages[index]) {
        w->message = kNoMessage;
        return;
    }
    w->message = i8(index);
    // The text is cut to the buffer, and the line after ends it by hand because strncpy does not
    // when it cuts.
    std::strncpy(w->ticker, g_end_messages[index], kTickerTextSize - 1);
    w->ticker[kTickerTextSize - 1] = 0;
    // Both pointers lead into the work block itself, so the block must not be copied or moved
    // while the ticker runs.
    w->ticker_current = w->ticker_start = w->ticker;
    w->ticker_x = 167;
    w->ticker_delay = 20;
}

void game_end_sequence(i32 arg) {
    auto* w = static_cast<EndSequenceWork*>(mem_alloc(sizeof(EndSequenceWork)));
    // Without memory the sequence is skipped and the caller goes on at once.
    if (!w) return;
    *w = {};
    // Needed after the clearing because 0 is a real message number.
    w->message = kNoMessage;
    g_end_sequence = w;
    task_create(-kTaskTransition, 0, 0);
    bgm_play(4);
    if (g_game_mode == kGameModeSpecial) {
        clear_colour(255, 255, 255);
        task_wait(2);
        display_set_512();
        task_wait(1);
        w->special = 1;
        final_results_screen(w, arg);
        task_wait(2);
    } else {
        original_mode_results(*w);
    }
    // Cleared before the block is freed, so that the global does not point at released memory.
    g_end_sequence = nullptr;
    mem_free(w);
}
