// The special mode's final results: the intro, then the end bonuses of a
// completed game and their tallies.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/panel.h"
#include "game/draw2d/sprite_pair.h"
#include "game/draw2d/transition.h"
#include "game/frontend/end_sequence.h"
#include "game/frontend/hud.h"
#include "game/frontend/records.h"
#include "game/frontend/screens/band_line.h"
#include "game/frontend/screens/motion.h"
#include "game/frontend/screens/result_pictures.h"
#include "game/frontend/screens/screen_sprite.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"

const SpriteImage g_end_pictures[kEndPictureCount] = {
    {0, 0, 256, 80, 0x4131, 0x0A},  // video memory x 640
    {0, 0, 256, 80, 0x4132, 0x0B},  // x 704
};

namespace {

constexpr u32 kBonusMax = 1000000000;
constexpr i32 kIntroCompleted = 360, kIntroNotCompleted = 480;
constexpr i32 kIntroClosing = 50;
constexpr i32 kCurtainColumns = 52, kCurtainFrames = 28;
// Closing by itself at frame 1110 leaves exactly the 90 closing frames before the limit of 1200.
constexpr i32 kTallyFrames = 1200, kTallyAutoClose = 1110, kNoPressFrames = 180, kTallyClosing = 90;

// final_bonuses_compute pays min(tally & mask, cap) * rate.
struct LockRule {
    u32 mask;   // bits of the tally counted
    // The caps hold the product to kBonusMax and so within 32 bits: 100000 * 10000 and 1000 *
    // 1000000 give 1000000000, and 33333 * 30000 gives 999990000.
    u32 cap;
    u32 rate;
};
// By ship type; ship type 2 counts its chain hits.
constexpr LockRule kLockRules[3] = {{0xFFFFFFFFu, 100000, 10000}, {0xFFFFFFFFu, 33333, 30000}, {0xFFFFu, 1000, 1000000}};

void clear_colour(u8 v) { g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = v; }

PacketTag* front(u32 entry) { return &g_front_ot[entry]; }
// A quarter turn is 1024 angle units and 1.0 is 4096, so callers multiply by the result first and
// then divide by 4096.
i32 sin90(i32 num, i32 den) { return fixed_sin(num * 1024 / den); }  // sin(90 deg x num / den), 4.12
// Red sits in the low byte, as GPU packets expect, and the top byte stays free for the packet code
// that is OR-ed in.
constexpr u32 rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

// ---- Intro ------------------------------------------------------------------------

constexpr i32 kCrosses = 48, kCurtains = 2 * kCurtainColumns, kTipHeight = 8;
constexpr i32 kPictureFrom = 70, kBandFrom = 50;

struct Curtain {
    Motion top;    // the top edge, pixels
    i32 delay;     // frames before it moves
    i16 x;
    u8 from_below;
    u8 alive;
};

struct IntroDraw {
    // Packets are kept once per screen buffer, so building a frame does not overwrite those of the
    // frame before, which the GPU may still be reading.
    PacketLG3 cross[2][kCrosses][2];
    PacketTile body[2][kCurtains];
    PacketG4 tip[2][kCurtains][2];
    SpriteEntry picture[2][2];  // [buffer][additive, subtractive]
    Curtain curtains[kCurtains];
    u32 tip_colour;
    u32 band_colour;
    // Becomes 1 once curtains_step has reported a live curtain; intro() accepts "none alive" as
    // the end only after that.
    u8 any_alive;
};
IntroDraw g_intro;

void curtains_init(bool completed) {
    g_intro.tip_colour = completed ? rgb(255, 160, 255) : rgb(160, 255, 255);
    for (i32 k = 0; k < kCurtainColumns; ++k) {
        // Both halves of a column share r. Their 240-pixel tiles start just outside the screen,
        // above and below, and end edge to edge because the two targets differ by that height; r
        // only moves the seam.
        const i32 r = library_rand() * 240 / 32768;
        for (i32 half = 0; half < 2; ++half) {
            Curtain& c = g_intro.curtains[2 * k + half];
            // Columns run from right to left: column 0 is at 246 and column 51 at -264, each 10
            // wide, so they adjoin without gaps.
            c.x = i16(246 - 10 * k);
            c.from_below = u8(half);
            // Each curtain starts one frame after the one before it, the upper half of a column
            // first; the last of the 104 waits 103 frames.
            c.delay = 2 * k + half;
            c.alive = 1;
            if (half == 0) motion_init(&c.top, -360, r, kCurtainFrames, kEaseOut);
            else motion_init(&c.top, 120, r - 240, kCurtainFrames, kEaseOut);
        }
    }
    g_intro.any_alive = 0;
}

// A vertical gradient quad from colour a (top) to b (bottom).
void gradient(PacketG4& q, i32 x, i32 y, i32 w, i32 h, u32 a, u32 b) {
    init_gouraud_quad_packet(&q);
    // The first corner's colour shares its word with the packet code, while the other three
    // corners have colour fields of their own.
    set_word1(&q, 0x38000000u | a);
    q.xy0 = {i16(x), i16(y)};
    set_rgb(&q.rgb1, a);
    q.xy1 = {i16(x + w), i16(y)};
    set_rgb(&q.rgb2, b);
    q.xy2 = {i16(x), i16(y + h)};
    set_rgb(&q.rgb3, b);
    q.xy3 = {i16(x + w), i16(y + h)};
}

// Moves and draws the curtains; true while one is alive.
bool curtains_step() {
    const u32 b = screen_buffer();
    bool alive = false;
    for (i32 i = 0; i < kCurtains; ++i) {
        Curtain& c = g_intro.curtains[i];
        // A waiting curtain is not drawn, but it counts as alive; otherwise the set could be taken
        // as finished before the last column has started.
        if (c.delay > 0) {
            --c.delay;
            alive = true;
            continue;
        }
        // A curtain that has ended stays where it stopped.
        if (c.alive) c.alive = u8(motion_step(&c.top));
        alive = alive || c.alive;
        const i32 top = motion_value(c.top);
        PacketTile& t = g_intro.body[b][i];
        init_tile_packet(&t);
        set_word1(&t, 0x60000000u);
        t.xy = {c.x, i16(top)};
        t.wh = {10, 240};
        ot_add_packet(front(2), &t);
        // The tip: black to the curtain colour, then that colour to white,
        // ahead of the leading edge.
        const u32 tint = g_intro.tip_colour, white = rgb(255, 255, 255);
        // The tip is two quads of 4 pixels. A curtain from below leads with its top edge, so they
        // lie above it; one from above leads with its bottom edge, 240 pixels under its top.
        const i32 half = kTipHeight / 2;
        if (c.from_below) {
            gradient(g_intro.tip[b][i][0], c.x, top - half, 10, half, tint, 0);
            gradient(g_intro.tip[b][i][1], c.x, top - kTipHeight, 10, half, white, tint);
        } else {
            gradient(g_intro.tip[b][i][0], c.x, top + 240, 10, half, 0, tint);
            gradient(g_intro.tip[b][i][1], c.x, top + 240 + half, 10, half, tint, white);
        }
        ot_add_packet(front(2), &g_intro.tip[b][i][0]);
        ot_add_packet(front(2), &g_intro.tip[b][i][1]);
    }
    return alive;
}

// The grid of crosses, coloured by the band from its frame on.
void crosses_step(i32 frame) {
    i32 ax, ay;
    // The anchor takes the frame relative to kBandFrom, so it is given negative values during the
    // first 50 frames.
    band_anchor(frame - kBandFrom, 79, 80, 240, -180, 1706, 700, &ax, &ay);
    const BandLine line = band_line(ax, ay, 682);
    const u32 b = screen_buffer();
    for (i32 i = 0; i < kCrosses; ++i) {
        // Eight columns by six rows, centred on the screen: cross 9 is column 1, row 1, at (-160,
        // -60).
        const i32 x = -224 + 64 * (i % 8), y = -100 + 40 * (i / 8);
        // The arms reach 32 and 20 pixels, half the grid spacing, so neighbouring crosses touch
        // and form unbroken lines. The middle point lets the band colour peak at the centre as
        // well as at the ends.
        const i32 arms[2][6] = {{x - 32, y, x, y, x + 32, y}, {x, y - 20, x, y, x, y + 20}};
        for (i32 a = 0; a < 2; ++a) {
            PacketLG3& p = g_intro.cross[b][i][a];
            init_gouraud_polyline3_packet(&p);
            const i32* v = arms[a];
            auto colour = [&](i32 k) { return band_colour(line, v[2 * k], v[2 * k + 1], 0, 0, g_intro.band_colour); };
            set_word1(&p, 0x58000000u | colour(0));
            p.xy0 = {i16(v[0]), i16(v[1])};
            set_rgb(&p.rgb1, colour(1));
            p.xy1 = {i16(v[2]), i16(v[3])};
            set_rgb(&p.rgb2, colour(2));
            p.xy2 = {i16(v[4]), i16(v[5])};
            ot_add_packet(front(4), &p);
        }
    }
}

// The ending picture: additive at level l, subtractive at l / 2.
void picture_init(bool completed) {
    const SpriteImage& image = g_end_pictures[completed ? kEndPictureCompleted : kEndPictureNotCompleted];
    for (u32 b = 0; b < 2; ++b) {
        SpriteImage add = image, sub = image;
        // 0x20 and 0x40 select additive and subtractive blending in the page word. OR is enough
        // because both table entries leave these bits clear.
        add.tpage = u16(image.tpage | 0x20);
        sub.tpage = u16(image.tpage | 0x40);
        screen_sprite_set(&g_intro.picture[b][0], add, kSemiTransparent);
        screen_sprite_set(&g_intro.picture[b][1], sub, kSemiTransparent);
    }
}

void picture_step(i32 frame) {
    if (frame < kPictureFrom) return;
    // The level climbs along a quarter sine from 0 at frame 70 to 128 at frame 160, passing about
    // 64 at frame 100; the min holds it there, as the sine would fall again past 90 degrees.
    const u32 level = u32(128 * sin90(std::min(frame - kPictureFrom, 90), 90) / 4096);
    const u32 b = screen_buffer();
    screen_sprite_colour(&g_intro.picture[b][0], kSemiTransparent | grey(level));
    screen_sprite_colour(&g_intro.picture[b][1], kSemiTransparent | grey(level / 2));
    // The subtractive copy is linked first and is therefore drawn second, over the additive one.
    screen_sprite_link(&g_intro.picture[b][1], front(5), -128, -32);
    screen_sprite_link(&g_intro.picture[b][0], front(5), -128, -32);
}

// Runs a fixed number of frames, longer without bonuses, and yields once in each. Picture, crosses
// and curtains are all driven from the same frame number or step.
void intro(EndSequenceWork& w) {
    const i32 n = w.no_bonus ? kIntroNotCompleted : kIntroCompleted;
    for (i32 f = 0; f < n; ++f) {
        w.frame = f;
        if (f == n - kIntroClosing) {
            transition_start(1, kIntroClosing, 1);
            // Without bonuses no tally follows, so the music must fade here; otherwise tallies()
            // fades it at its own close.
            if (w.no_bonus) bgm_fade(48, 0);
        }
        picture_step(f);
        crosses_step(f);
        if (!w.curtains_done) {
            const bool alive = curtains_step();
            g_intro.any_alive = u8(g_intro.any_alive | alive);
            if (!alive && g_intro.any_alive) {
                // Once all curtains have stopped, a black clear colour takes over from their black
                // tiles, and their packets need no longer be built.
                w.curtains_done = 1;
                clear_colour(0);
            }
        }
        task_wait(1);
    }
    clear_colour(0);
}

// ---- Tallies -----------------------------------------------------------------------

enum TallyRow { kRowResults, kRowEncroachment, kRowLock, kRowLives, kRowTotal, kTallyRows };
// Frames before each row appears. label_build stores the negated value as the row's counter, which
// tally_step raises by one a frame, so TOTAL SCORE opens 82 frames after RESULTS.
constexpr i32 kRowStarts[kTallyRows] = {2, 34, 42, 50, 84};
constexpr u16 kTextFade = 0x49F0, kRowFade = 0x49F8, kDigitFade = 0x4A78;
// Both offsets count from the row's own start: its line begins at 21 and its value at 41.
constexpr i32 kLineFrom = 21, kValueFrom = 41, kRunMax = 24;

struct TextRun {
    // The text builders write only [0][0]; run_close derives the other three copies from it.
    PacketSprite glyphs[2][2][kRunMax];  // [buffer][additive, subtractive]
    u32 mode[2][2][2];
    i32 count;
};

struct Tally {
    // The row's clock: negative while waiting, 0 in the frame its window opens, then the age that
    // drives fade, line and value.
    i32 c;
    i32 x, y, width;
    u16 page;
    TextRun label, value;
    PacketTile line[2];
};

struct TallyDraw {
    WindowPanel panels[kTallyRows];
    Tally rows[kTallyRows];
    TextRun zeros;  // TOTAL SCORE's leading zeros
};
TallyDraw g_tally;

void run_close(TextRun& r, PacketSprite* last) {
    // `last` points at the final sprite, not past it, hence the + 1. A null means no text was
    // built, and count 0 makes the link functions skip the run.
    r.count = last ? i32(last - r.glyphs[0][0]) + 1 : 0;
    if (!r.count) return;
    // The second buffer's copy must exist before the loop, which copies each buffer's glyphs into
    // the shadow set and then replaces the palette there.
    sprite_list_copy_clut_offset(r.glyphs[1][0], r.glyphs[0][0], r.count, kHudSecondBuffer);
    for (u32 b = 0; b < 2; ++b) {
        sprite_list_copy(r.glyphs[b][1], r.glyphs[b][0], r.count);
        prims_set_clut(kShadowClut, r.count, r.glyphs[b][1]);
    }
}

// One copy of a run under a draw mode of its page.
void run_link(TextRun& r, i32 copy, u16 page) {
    if (!r.count) return;
    const u32 b = screen_buffer();
    ot_add_packet_run(front(4), r.glyphs[b][copy], &r.glyphs[b][copy][r.count - 1]);
    set_draw_mode_prim(r.mode[b][copy], page);
    // Linked after the glyphs so that it is drawn before them and its page and blend mode apply to
    // them.
    ot_add_packet(front(4), r.mode[b][copy]);
}

// The value text: additive up to 128, then the white copy subtractive up
// to 64, both over 40 frames.
void value_link(TextRun& r, i32 t, u16 page) {
    if (t < 0 || !r.count) return;
    const u32 b = screen_buffer();
    const i32 k = std::min(t, 40);
    // Both levels rise together and then hold: at t 20 they are 64 and 32, from t 40 on 128 and
    // 64.
    prims_set_colour(0x66000000u | grey(u32(128 * k / 40)), r.count, r.glyphs[b][0]);
    prims_set_colour(0x66000000u | grey(u32(64 * k / 40)), r.count, r.glyphs[b][1]);
    // The subtractive copy is linked first because later links are drawn earlier, which puts the
    // additive copy underneath.
    run_link(r, 1, u16(page | 0x40));
    run_link(r, 0, u16(page | 0x20));
}

// The gauge in the area results' form: "dd.dddd%" with large integer and
// small fraction digits.
PacketSprite* gauge_sprites(PacketSprite* s, i32 gauge, i32 x, i32 y, u16 clut) {
    // Chains each sprite to the next slot, so the caller can link the digits as one run. The last
    // sprite ends the chain and is returned, from which the caller gets the count.
    auto put = [&](const HudDigitCell& c, bool large, i32 dx, i32 dy) {
        hud_sprite_set(s, c.u, c.v, large ? kLargeDigitW : kSmallDigitW, large ? kLargeDigitH : kSmallDigitH, clut,
                       x + dx, y + dy);
        s->tag = addr32(s + 1);
        ++s;
    };
    const i32 g = std::clamp(gauge, 0, kGaugeFull);
    // The gauge is a 16.16 percentage. 0x0C8000 splits into p = 12 and f = 5000 and shows
    // 12.5000%; further decimals are cut off, not rounded.
    const i32 p = g >> 16, f = i32(u32(g & 0xFFFF) * 10000 >> 16);
    // Only the hundreds digit is dropped when it is zero. The tens digit is always written, so 7 %
    // shows as 07.0000%.
    if (p >= 100) put(g_hud_large_digits[p / 100 % 10], true, 0, 0);
    put(g_hud_large_digits[p / 10 % 10], true, 22, 0);
    put(g_hud_large_digits[p % 10], true, 44, 0);
    hud_sprite_set(s, 202, 231, 6, 4, clut, x + 66, y + 10);
    s->tag = addr32(s + 1);
    ++s;
    const i32 fd[4] = {f / 1000, f / 100 % 10, f / 10 % 10, f % 10};
    for (i32 i = 0; i < 4; ++i) put(g_hud_small_digits[fd[i]], false, 72 + 11 * i, 4);
    hud_sprite_set(s, 192, 227, 10, 8, clut, x + 116, y + 5);
    s->tag = kEndTag;
    return s;
}

enum Font { kLarge, kMedium, kSmall };
i32 width_of(const char* t, Font f) {
    return f == kLarge ? text_width_large(t) : f == kMedium ? text_width_medium(t) : text_width_small(t);
}
PacketSprite* sprites_of(i32 x, i32 y, const char* t, Font f, u16 clut, PacketSprite* out) {
    return f == kLarge    ? text_sprites_large(x, y, t, clut, 0x808080u, out)
           : f == kMedium ? text_sprites_medium(x, y, t, clut, 0x808080u, out)
                          : text_sprites_small(x, y, t, clut, 0x808080u, out);
}

// A label left-aligned at x (centred on x 0 when `centred`).
void label_build(Tally& t, TallyRow row, const char* text, Font font, u16 clut, i32 x, i32 y, bool centred) {
    // The counter is set here, so each build of the labels restarts the rows' timing.
    t.c = -kRowStarts[row];
    t.width = width_of(text, font);
    t.x = centred ? -t.width / 2 : x;
    t.y = y;
    t.page = font == kLarge ? kLargeFontPage : font == kMedium ? kMediumFontPage : kFontPage;
    run_close(t.label, sprites_of(t.x, y, text, font, clut, t.label.glyphs[0][0]));
}

void value_build(TextRun& r, const char* text, Font font, u16 clut, i32 y) {
    run_close(r, sprites_of(-width_of(text, font) / 2, y, text, font, clut, r.glyphs[0][0]));
}

void tallies_build(EndSequenceWork& w) {
    window_panels_init(g_tally.panels, kTallyRows);
    // Clears glyph counts too, which leaves RESULTS, a row that gets no value, with an empty run
    // that value_link skips.
    std::memset(g_tally.rows, 0, sizeof g_tally.rows);
    Tally* r = g_tally.rows;
    label_build(r[kRowResults], kRowResults, "RESULTS", kLarge, 0x5035, 0, -93, true);
    label_build(r[kRowEncroachment], kRowEncroachment, "ENCROACHMENT", kMedium, 0x50B2, -208, -61, false);
    label_build(r[kRowLock], kRowLock, w.ship == 2 ? "MAX CHAIN HIT BONUS" : "FULL LOCK-ON BONUS", kMedium, 0x50B2,
                -208, -21, false);
    label_build(r[kRowLives], kRowLives, "LEFT PLAYER BONUS", kMedium, 0x50B2, -208, 19, false);
    label_build(r[kRowTotal], kRowTotal, "TOTAL SCORE", kLarge, 0x5035, 0, 70, true);
    char text[48];
    std::snprintf(text, sizeof text, "%u", w.encroachment_bonus);
    value_build(r[kRowEncroachment].value, text, kSmall, 0x5032, -43);
    std::snprintf(text, sizeof text, "%u * %u = %u", w.lock_count, w.lock_rate, w.lock_bonus);
    value_build(r[kRowLock].value, text, kSmall, 0x5032, -3);
    std::snprintf(text, sizeof text, "%u * %u = %u", u32(w.lives), w.lives_rate, w.lives_bonus);
    value_build(r[kRowLives].value, text, kSmall, 0x5032, 37);
    // The total in ten digits; its leading zeros in their own colour.
    std::snprintf(text, sizeof text, "%010u", w.total);
    const i32 width = text_width_medium(text);
    i32 zeros = 0;
    // A total of 1234 prints as 0000001234 and splits into six zeros and "1234". Below 10 nothing
    // is split, and all ten digits take the main colour.
    if (w.total >= 10)
        while (zeros < 9 && text[zeros] == '0') ++zeros;
    char head[12] = {};
    std::memcpy(head, text, size_t(zeros));
    // The width is that of all ten digits, so the total keeps its place however many zeros are
    // split off; the rest starts after the width of the zeros.
    const i32 x = -width / 2;
    run_close(r[kRowTotal].value,
              text_sprites_medium(x + text_width_medium(head), 94, text + zeros, 0x5032, 0x808080u,
                                  r[kRowTotal].value.glyphs[0][0]));
    // The zeros run lies outside the rows cleared above, so with no zeros the null is needed to
    // reset its count from an earlier build.
    run_close(g_tally.zeros,
              zeros ? text_sprites_medium(x, 94, head, 0x5072, 0x808080u, g_tally.zeros.glyphs[0][0]) : nullptr);
}

// The row's line: its ends ease out to the full width over 16 frames while
// its green rises, then it turns from white to green over 5.
void line_step(Tally& t, i32 k, i32 y, i32 half_width) {
    if (k < 0) return;
    const u32 b = screen_buffer();
    i32 x0 = -half_width, x1 = half_width;
    u32 colour = rgb(0, 128, 0);
    if (k < 16) {
        const i32 s = sin90(k, 16);
        // The ends start at 44 and 244 for any row. With a half width of 208 they move to -208 and
        // 208, but with TOTAL SCORE's 122 the right end travels inwards.
        x0 = 44 + (-half_width - 44) * s / 4096;
        x1 = 244 + (half_width - 244) * s / 4096;
        colour = rgb(0, u32(std::min(12 * k, 255)), 0);
    } else if (k < 21) {
        // The weight goes from 819 at k 16 to the full 4096 at k 20, so the last mixing frame
        // already matches the steady green.
        colour = colour_mix(rgb(255, 255, 255), rgb(0, 128, 0), (k - 16 + 1) * 4096 / 5);
    }
    PacketTile& p = t.line[b];
    init_tile_packet(&p);
    set_word1(&p, 0x60000000u | colour);
    p.xy = {i16(x0), i16(y)};
    p.wh = {i16(x1 - x0), 1};
    ot_add_packet(front(4), &p);
}

// Advances one row by a frame and draws what its age allows. A line_y of 0 means no line and a
// negative gauge means no gauge digits; the counter rises even while the row is still waiting.
void tally_step(Tally& t, WindowPanel& panel, u16 fade, i32 line_y, i32 half_width, bool centred, i32 gauge) {
    if (t.c >= 0) {
        // Opening depends on the counter being exactly 0, which happens once per build; the window
        // is given the middle of the label and its width.
        if (t.c == 0) window_panel_open(&panel, centred ? t.width / 2 : t.x + t.width / 2, t.y, t.width);
        prims_fade_in_shimmer(t.c, fade, t.label.count, t.label.glyphs[screen_buffer()][0]);
        run_link(t.label, 0, t.page);
        if (line_y != 0) line_step(t, t.c - kLineFrom, line_y, half_width);
        const i32 v = t.c - kValueFrom;
        // The total is written in the medium font, the other values in the small one.
        const bool total = &t == &g_tally.rows[kRowTotal];
        value_link(t.value, v, total ? kMediumFontPage : kFontPage);
        if (total) value_link(g_tally.zeros, v, kMediumFontPage);
        if (gauge >= 0 && v >= 0) {
            // The final gauge, shimmering in with the value.
            static PacketSprite digits[2][12];
            static u32 mode[2][2];
            const u32 b = screen_buffer();
            PacketSprite* last = gauge_sprites(digits[b], gauge, 84, -66, 0x5033);
            // The returned sprite is included in the run, so the count is the difference plus one;
            // the longest reading, with a hundreds digit, uses 9 of the 12 slots.
            const i32 n = i32(last - digits[b]) + 1;
            prims_fade_in_shimmer(std::min(v, 69), kDigitFade, n, digits[b]);
            ot_add_packet_run(front(4), digits[b], last);
            set_draw_mode_prim(mode[b], kHudPage);
            ot_add_packet(front(4), mode[b]);
        }
    }
    ++t.c;
}

void tallies(EndSequenceWork& w) {
    tallies_build(w);
    bool closing = false;
    i32 closing_frames = 0;
    Tally* r = g_tally.rows;
    for (w.frame = 0; w.frame < kTallyFrames; ++w.frame) {
        // Buttons are ignored up to frame 180. The `closing` latch makes the transition and the
        // music fade start once, even if a button stays down or frame 1110 comes during the close.
        if (!closing && ((w.frame > kNoPressFrames && pad_port_buttons(1) != 0) || w.frame == kTallyAutoClose)) {
            closing = true;
            w.closing = 1;
            transition_start(1, kTallyClosing, 1);
            bgm_fade(kTallyClosing, 0);
        }
        // Counting starts in the frame that begins the close, so 90 frames are still shown before
        // the loop ends.
        if (closing && ++closing_frames > kTallyClosing) break;
        tally_step(r[kRowTotal], g_tally.panels[kRowTotal], kTextFade, 83, 122, true, -1);
        tally_step(r[kRowLives], g_tally.panels[kRowLives], kTextFade, 27, 208, false, -1);
        tally_step(r[kRowLock], g_tally.panels[kRowLock], kTextFade, -13, 208, false, -1);
        tally_step(r[kRowEncroachment], g_tally.panels[kRowEncroachment], kTextFade, -53, 208, false,
                   g_encroachment);
        tally_step(r[kRowResults], g_tally.panels[kRowResults], kTextFade, 0, 0, true, -1);
        const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
        const i16 offset[2] = {env.offset_x, env.offset_y};
        // Drawn after the row steps, so a window opened in this frame is included.
        window_panel_draw(g_tally.panels, kTallyRows, &env.clip, offset);
        task_wait(1);
    }
}

}  // namespace

// Fills the work block with each bonus, its factors for display and the capped sum, which it also
// returns. It does not touch the score; the caller decides whether the sum is paid.
u32 final_bonuses_compute(EndSequenceWork* work, i32 gauge, i32 ship_type, u32 lock_tally, i8 lives) {
    EndSequenceWork& w = *work;
    // A gauge beyond its range pays as the range's end (a gauge above 100 %
    // would wrap the unsigned bonus to its largest value).
    const u32 g = u32(std::clamp(gauge, 0, kGaugeFull));
    const u32 p = g >> 16, f = g & 0xFFFF;
    // Pays 100000 points per percent left: a gauge of 0 gives 10000000, 25.5 % gives 10 * (750000
    // - 5000) = 7450000, and a full gauge gives 0.
    w.encroachment_bonus = 10 * (10000 * (100 - p) - 10000 * f / 65536);
    const LockRule& rule = kLockRules[std::clamp(ship_type, 0, 2)];
    w.lock_count = std::min(lock_tally & rule.mask, rule.cap);
    w.lock_rate = rule.rate;
    w.lock_bonus = w.lock_count * w.lock_rate;
    // One more than the stored number is paid: 2 gives 3 * 1000000, and -1 gives nothing.
    w.lives = u16(i32(lives) + 1);
    w.lives_rate = 1000000;
    w.lives_bonus = u32(w.lives) * w.lives_rate;
    u32 sum = w.lives_bonus + w.lock_bonus;
    // An unsigned sum that wraps comes out smaller than its addends, so both additions are checked
    // before the limit is. With the lock bonus already at 1000000000, three paid lives push the
    // sum over and it is cut back to kBonusMax.
    const bool wrapped1 = sum < w.lives_bonus;
    const u32 sum2 = sum + w.encroachment_bonus;
    if (wrapped1 || sum2 < sum || sum2 > kBonusMax) return w.bonus_sum = kBonusMax;
    return w.bonus_sum = sum2;
}

// Settles the score first, then prepares the fades, picture and curtains, and plays the intro and,
// for a completed game, the tallies. It returns only when the whole sequence is over, as the parts
// wait frame by frame.
void final_results_screen(EndSequenceWork* work, i32) {
    EndSequenceWork& w = *work;
    PlayerRecord& p = g_players[0];
    w.no_bonus = g_ending_request == 0;
    w.ship = u8(p.ship_type);
    // Computed in both cases so that the work block is filled, but added to the score only when
    // bonuses are due.
    const u32 sum = final_bonuses_compute(&w, g_encroachment, p.ship_type, p.full_lock_count, p.lives);
    if (!w.no_bonus) {
        const i16 phase = g_phase;
        // The score and the best-score record are updated under phase -1 whatever the current
        // phase, which is put back afterwards.
        g_phase = -1;
        player_add_score(&p, i32(sum));
        profile_note_best_score();
        g_phase = phase;
    }
    // Read after the bonuses have been added, so the TOTAL SCORE row includes them.
    w.total = p.score;
    static constexpr ClutFadePair kFades[4] = {
        {0x50B2, kTextFade}, {0x5032, kRowFade}, {0x5031, 0x4A70}, {0x5033, kDigitFade}};
    // The fade palettes must be built before tallies() runs, since its labels and gauge digits
    // shimmer in through kTextFade and kDigitFade.
    clut_fade_build_list(kFades, 4);
    picture_init(!w.no_bonus);
    g_intro.band_colour = w.no_bonus ? rgb(64, 0, 0) : rgb(0, 64, 0);
    curtains_init(!w.no_bonus);
    task_wait(60);
    intro(w);
    if (!w.no_bonus) tallies(w);
    // Both paths have started a fade to 0 by now, in intro() without bonuses or in tallies() with
    // them.
    bgm_stop();
}
