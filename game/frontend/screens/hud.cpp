/*
 * Draws the play screen's gauges, score, lives, lock marks and frame for the first player. Each
 * display buffer has its own packets: hud_init fills in the fields that stay the same, and
 * hud_draw then steps the state in g_hud and links the current buffer's packets into one ordering
 * table entry. A packet added to an entry goes ahead of those already there, so each element links
 * its draw mode after its sprites, and elements linked later lie beneath. hud_init must therefore
 * run before the first hud_draw.
 */
#include "game/frontend/hud.h"

#include <algorithm>
#include <array>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"

HudState g_hud;

namespace {

// ---- Font --------------------------------------------------------------------

constexpr HudGlyph kBlankGlyph = {240, 20, 16, 10, 2, 1};

// Covers character codes 0x20 to 0x5F. Every entry starts as the blank cell, so codes without a
// picture, such as the space, draw nothing visible instead of a stray glyph.
constexpr std::array<HudGlyph, 64> build_font() {
    std::array<HudGlyph, 64> f{};
    for (auto& g : f) g = kBlankGlyph;
    auto cell = [&f](char c, u8 u, u8 v) { f[u8(c) - 0x20] = {u, v, 16, 10, 2, 1}; };
    for (int i = 0; i < 16; ++i) cell(char('A' + i), u8(16 * i), 0);
    for (int i = 0; i < 10; ++i) cell(char('Q' + i), u8(16 * i), 10);
    cell('[', 160, 10);
    cell(']', 176, 10);
    cell('0', 224, 10);
    cell('1', 240, 10);
    for (int d = 2; d <= 9; ++d) cell(char('0' + d), u8(16 * (d - 2)), 20);
    cell('<', 192, 10);
    cell('>', 208, 10);
    for (int i = 0; i < 5; ++i) cell(char(0x21 + i), u8(128 + 16 * i), 20);
    return f;
}
}  // namespace

const std::array<HudGlyph, 64> g_hud_font = build_font();

const HudDigitCell g_hud_large_digits[10] = {{208, 166}, {232, 166}, {208, 180}, {232, 180}, {208, 194},
                                             {232, 194}, {208, 208}, {232, 208}, {208, 222}, {232, 222}};
const HudDigitCell g_hud_small_digits[10] = {{192, 236}, {204, 236}, {216, 236}, {228, 236}, {240, 236},
                                             {192, 246}, {204, 246}, {216, 246}, {228, 246}, {240, 246}};

// Codes outside the table, lower-case letters among them, fall back to entry 0, the blank of the
// space.
const HudGlyph& hud_glyph(u8 c) { return c >= 0x20 && c < 0x60 ? g_hud_font[c - 0x20u] : g_hud_font[0]; }

// Rewrites the whole packet, so a caller that wants another colour or semi-transparency must set
// word 1 afterwards. Code 0x64 is an opaque textured sprite of free size, and grey 128 leaves the
// texture's colours unchanged.
void hud_sprite_set(PacketSprite* s, u8 u, u8 v, u16 w, u16 h, u16 clut, i32 x, i32 y) {
    init_sprite_packet(s);
    set_word1(s, 0x64000000u | grey(128));
    s->xy = {i16(x), i16(y)};
    s->uv = {u, v};
    s->clut = clut;
    s->wh = {i16(w), i16(h)};
}

namespace {

// ---- Packets, one set per buffer --------------------------------------------

struct GaugePackets {
    // The digits are on kHudPage and the other gauge sprites on kHudPage2, hence two draw modes.
    u32 digit_mode[2];
    PacketSprite large[3];
    PacketSprite small[4];
    u32 mode[2];
    PacketSprite point, percent, marker, bar;
};
struct ScorePackets {
    u32 mode[2];
    // Ten digits hold the largest 32-bit score, 4294967295.
    PacketSprite digits[10];
};
struct LivesPackets {
    u32 mode[2];
    PacketSprite digit, icon;
};
inline constexpr u32 kLockMarks = 12;
struct LockPackets {
    u32 mode[2];
    PacketSprite marks[kLockMarks];
};
inline constexpr u32 kBarSegments = 25;
// One unit is one pixel of bar length; 25 segments of three units make 75.
inline constexpr i32 kBarUnits = 75;
struct SpecialPackets {
    u32 mode[2];
    PacketSprite ready, frame;
    PacketG4 segments[kBarSegments];
    PacketTile tiles[kBarSegments + 1];
};
struct FramePackets {
    u32 mode[2];
    PacketSprite sprites[7];
};
struct HudPackets {
    GaugePackets gauge;
    ScorePackets score;
    LivesPackets lives;
    LockPackets lock;
    SpecialPackets special;
    FramePackets frame;
};
// One set can be rebuilt while the other is still being drawn.
HudPackets g_hud_packets[2];

PlayerRecord& player1() { return g_players[0]; }
bool confirmed() { return player1().active != 0; }
bool paused() { return g_pause_request != 0; }
// Each palette has a counterpart for the second buffer at a fixed distance, so every palette set
// per frame must pass through here.
u16 clut_of(u16 clut, u32 buffer) { return u16(clut + (buffer ? kHudSecondBuffer : 0)); }
HudPackets& packets() { return g_hud_packets[g_ot_buffer_index & 1]; }
PacketTag* hud_entry() { return &g_front_ot[kHudEntry]; }
void link(void* packet) { ot_add_packet(hud_entry(), packet); }
// Call this after linking the sprites that need the page: being added last, the mode is executed
// before them.
void link_mode(u32* mode, u16 page) {
    set_draw_mode_prim(mode, page);
    ot_add_packet(hud_entry(), mode);
}

void digit_large(PacketSprite* s, i32 d, u16 clut, i32 x, i32 y) {
    const HudDigitCell& c = g_hud_large_digits[std::clamp(d, 0, 9)];
    hud_sprite_set(s, c.u, c.v, kLargeDigitW, kLargeDigitH, clut, x, y);
}
void digit_small(PacketSprite* s, i32 d, u16 clut, i32 x, i32 y) {
    const HudDigitCell& c = g_hud_small_digits[std::clamp(d, 0, 9)];
    hud_sprite_set(s, c.u, c.v, kSmallDigitW, kSmallDigitH, clut, x, y);
}
// The glyph's advance serves as the sprite's height here.
void glyph_sprite(PacketSprite* s, u8 c, u16 clut, i32 x, i32 y) {
    const HudGlyph& g = hud_glyph(c);
    hud_sprite_set(s, g.u, g.v, g.width, g.advance, clut, x, y);
}

// ---- Encroachment gauge ------------------------------------------------------

constexpr i32 kLargeX[3] = {71, 91, 113};
constexpr i32 kSmallX[4] = {97, 108, 119, 130};

// Steps the warning and its two voices, and runs even while the gauge is hidden. Each voice plays
// once until the percentage falls below 90, so a dip from 100 to 95 and back does not repeat the
// second one. The first needs 60 counted calls between 90 and 99 %.
void gauge_warning_step(i32 p) {
    HudState& h = g_hud;
    if (p < 90) {
        h.warning = 0;
        h.warning_frames = 0;
        h.voice90_played = h.voice100_played = 0;
    } else if (p < 100) {
        h.warning = 1;
        ++h.warning_frames;
        if (h.warning_frames >= 60 && !h.voice90_played && h.voice_wait == 0) {
            se_play(2, 4);
            h.voice90_played = 1;
            h.voice_wait = 150;
        }
    } else {
        h.warning = 1;
        if (!h.voice100_played && h.voice_wait == 0) {
            se_play(2, 5);
            h.voice100_played = 1;
            h.voice_wait = 600;
        }
    }
    // The wait separates the voices: after the first sets 150, the second can start 150 calls
    // later at the earliest. It keeps counting down below 90 %, too.
    if (h.voice_wait) --h.voice_wait;
}

// The warning palette overrides the tier's; tiers above 2 use the last entry.
u16 gauge_clut() {
    static constexpr u16 kTier[3] = {0x5037, 0x5077, 0x50B7};
    return g_hud.warning ? 0x5073 : kTier[std::min<u32>(g_encroachment_tier, 2)];
}

void hud_gauge_draw() {
    const i32 p = g_encroachment_percent;
    gauge_warning_step(p);
    if (!g_hud.gauge_visible) return;
    const u32 b = g_ot_buffer_index & 1;
    GaugePackets& g = packets().gauge;
    const u16 clut = clut_of(gauge_clut(), b);
    // The bar always; the marker blinks below 100 %.
    link(&g.bar);
    // Of every 64 frames the marker shows during 0-7 and 16-23, when bits 3 and 5 are both clear.
    // It is hidden while paused.
    if (p < 100 && (g_frame_counter & 0x28) == 0 && !paused()) link(&g.marker);
    // From 100 % on, the figures vanish for the first 16 of every 60 frames. A pause keeps them
    // visible.
    const bool blink_off = p >= 100 && g_frame_counter % 60 <= 15 && !paused();
    if (!blink_off) {
        g.point.clut = g.percent.clut = clut;
        link(&g.point);
        link(&g.percent);
    }
    link_mode(g.mode, kHudPage2);
    if (blink_off) return;
    // Only the drawn number is capped, to fit three digits; the tests around it use the true
    // percentage.
    const i32 whole = std::min(p, 999);
    if (p >= 100) {
        digit_large(&g.large[0], whole / 100 % 10, clut, kLargeX[0], -103);
        link(&g.large[0]);
    }
    // The tens digit is drawn even when zero, so 5 % reads 05; the hundreds digit appears only
    // from 100 % on.
    digit_large(&g.large[1], whole / 10 % 10, clut, kLargeX[1], -103);
    digit_large(&g.large[2], whole % 10, clut, kLargeX[2], -103);
    link(&g.large[1]);
    link(&g.large[2]);
    // The low 16 bits are the fraction of a percent, scaled to four decimals: 0x4000 gives 16384 *
    // 10000 / 65536 = 2500. The loop then takes digits from the right, so leading zeros are kept.
    i32 fraction = i32((u32(g_encroachment) & 0xFFFF) * 10000u / 65536u);
    for (int i = 3; i >= 0; --i, fraction /= 10) {
        digit_small(&g.small[i], fraction % 10, clut, kSmallX[i], -89);
        link(&g.small[i]);
    }
    link_mode(g.digit_mode, kHudPage);
}

// ---- Score -------------------------------------------------------------------

void score_digits_build(u32 score, u32 buffer) {
    // Digits are taken from the right, index 9 being the units. Score 120 fills 9, 8 and 7 in the
    // normal palette and 6 to 0 with zeros in the other one; the units digit stays normal even for
    // score 0.
    ScorePackets& s = g_hud_packets[buffer].score;
    u32 v = score;
    for (int i = 9; i >= 0; --i) {
        // The number runs up the screen, from y 36 for the highest digit to y -36 for the units.
        const i32 y = 36 - 8 * i;
        if (v != 0 || i == 9)
            glyph_sprite(&s.digits[i], u8('0' + v % 10), clut_of(0x5032, buffer), 140, y);
        else
            glyph_sprite(&s.digits[i], '0', clut_of(0x5072, buffer), 140, y);
        v /= 10;
    }
}

void hud_score_draw(i32 show) {
    HudState& h = g_hud;
    const PlayerRecord& p = player1();
    if (!show || !confirmed()) {
        // The digits are rebuilt when the score next shows. Forgetting the last score of an
        // inactive player keeps a new, lower score from counting as a fall.
        h.score_force = 1;
        if (!confirmed()) h.last_score = kHudNoScore;
        return;
    }
    // Compared before last_score is updated below, so the flag holds only for a frame in which the
    // score has just dropped.
    h.score_fell = h.last_score != kHudNoScore && p.score < h.last_score;
    if (p.score != h.last_score || h.score_force) {
        // Both buffers are built at once, because the next frame uses the other set and sees no
        // change of score.
        for (u32 b = 0; b < 2; ++b) score_digits_build(p.score, b);
        h.last_score = p.score;
        h.score_force = 0;
    }
    u32 colour = grey(128);
    if (g_game_mode == kGameModeSpecial && g_encroachment_percent >= 100 && h.score_fell) {
        // 32 frames make one full turn of 4096, swinging red between 56 and 152.
        const i32 phase = i32(g_frame_counter & 31) * 128;
        colour = u32(104 + 48 * fixed_sin(phase) / 4096) | 16u << 8 | 16u << 16;
    }
    ScorePackets& s = packets().score;
    for (PacketSprite& d : s.digits) {
        set_word1(&d, 0x64000000u | colour);
        link(&d);
    }
    link_mode(s.mode, kHudPage);
}

// ---- Lives and ship icon ---------------------------------------------------------

constexpr HudDigitCell kShipIcons[5] = {{146, 96}, {186, 96}, {162, 128}, {226, 96}, {202, 128}};

void hud_lives_draw() {
    const PlayerRecord& p = player1();
    LivesPackets& l = packets().lives;
    if (!confirmed()) {
        link_mode(l.mode, kHudPage);
        return;
    }
    // The second set starts at index 3. Type 2 of that set would be 5 and is capped to 4, so it
    // shares the icon of type 1.
    const i32 ship = std::clamp<i32>(p.ship_type, 0, 2) + (p.ship_set ? 3 : 0);
    const HudDigitCell& icon = kShipIcons[std::min(ship, 4)];
    const HudDigitCell& digit = g_hud_large_digits[std::clamp<i32>(p.lives, 0, 9)];
    // Only the texture cells change here; size, palette and position remain from hud_lives_init.
    l.icon.uv = {icon.u, icon.v};
    l.digit.uv = {digit.u, digit.v};
    link(&l.icon);
    link(&l.digit);
    link_mode(l.mode, kHudPage);
}

// ---- Lock marks --------------------------------------------------------------

void hud_lock_layout(u8 key) {
    const i32 type = key & 15;
    // Type 2 has room for twelve marks, from y 34 to 78 in steps of 4. The others use eight, from
    // 37 to 72 in steps of 5.
    const i32 base = type == 2 ? 34 : 37, step = type == 2 ? 4 : 5;
    for (u32 b = 0; b < 2; ++b) {
        for (u32 k = 0; k < kLockMarks; ++k) {
            PacketSprite& s = g_hud_packets[b].lock.marks[k];
            hud_sprite_set(&s, 192, 40, 15, 3, 0, -151, base + i32(k) * step);
            // The two buffers differ slightly in brightness, so the marks shimmer as the buffers
            // alternate.
            set_word1(&s, 0x64000000u | grey(b ? 128 : 120));
        }
    }
}

// r is the number of free locks counted from this mark on; zero or less means the mark is used up.
// For types 1 and 2 a count beyond one full row gives a third palette: type 1 with 12 free locks
// draws marks 0-3 in 0x503F and marks 4-7 in 0x507F.
u16 lock_mark_clut(i32 type, i32 r) {
    switch (type) {
        case 0: return r >= 1 ? 0x5079 : 0x507A;
        case 1: return r > 8 ? 0x503F : r >= 1 ? 0x507F : 0x50BF;
        default: return r > 12 ? 0x5036 : r >= 1 ? 0x5076 : 0x50B6;
    }
}

void hud_lock_draw() {
    HudState& h = g_hud;
    const PlayerRecord& p = player1();
    LockPackets& l = packets().lock;
    if (!confirmed()) {
        // Starting again from zero makes the marks fill up one by one once the player becomes
        // active.
        h.lock_shown = 0;
        return;
    }
    const i32 type = std::clamp<i32>(p.ship_type, 0, 2);
    const u8 key = u8(type + 16 * (p.ship_set ? 1 : 0));
    // Positions depend only on the ship, so the layout is redone just when the key changes or a
    // reset asks for it.
    if (key != h.lock_key || h.lock_relink) {
        hud_lock_layout(key);
        h.lock_key = key;
        h.lock_relink = 0;
    }
    const i32 marks = std::min<i32>(p.lock_limit, type == 2 ? 12 : 8);
    h.lock_limit_shown = u8(marks);
    const i32 want = std::max(0, i32(p.lock_limit) - i32(p.lock_count));
    // The shown count moves one step per call towards the free locks, so a sudden change runs
    // through the marks.
    if (h.lock_shown < want) ++h.lock_shown;
    else if (h.lock_shown > want) --h.lock_shown;
    const u32 b = g_ot_buffer_index & 1;
    for (i32 k = 0; k < marks; ++k) {
        l.marks[k].clut = clut_of(lock_mark_clut(type, h.lock_shown - k), b);
        link(&l.marks[k]);
    }
    link_mode(l.mode, kHudPage2);
}

// ---- Special gauge -----------------------------------------------------------

struct Rgb {
    i32 r, g, b;
};
constexpr Rgb kRampA[6] = {{144, 24, 120}, {248, 32, 0}, {248, 104, 88}, {248, 248, 88}, {0, 248, 96}, {88, 104, 248}};
// Entries 0 and 3 are equal, so the running phase can jump from 0x300 back to 0 without a visible
// break.
constexpr Rgb kRampB[6] = {{248, 80, 16}, {248, 248, 0}, {248, 248, 224}, {248, 80, 16}, {248, 248, 0}, {248, 248, 224}};

// Position 0..0x4FF along a six-entry ramp, each component plus the
// brightness, clamped to 0..255.
u32 colour_ramp_lookup(const Rgb* ramp, i32 position, i32 brightness) {
    // The upper limit keeps e at 4 or less. Position 0x180 gives e = 1 and t = 128, halfway
    // between entries 1 and 2.
    const i32 pos = std::clamp(position, 0, 0x4FF);
    const i32 e = pos / 256, t = pos % 256;
    const Rgb& a = ramp[e];
    const Rgb& n = ramp[std::min(e + 1, 5)];
    auto ch = [&](i32 x, i32 y) { return u32(std::clamp(x + (y - x) * t / 256 + brightness, 0, 255)); };
    return ch(a.r, n.r) | ch(a.g, n.g) << 8 | ch(a.b, n.b) << 16;
}

// Blends each colour byte n/d of the way from a to b. n must lie within 0..d and d must not be
// zero, or a component could spill into its neighbour.
u32 colour_lerp(u32 a, u32 b, i32 n, i32 d) {
    u32 out = 0;
    for (int s = 0; s < 24; s += 8) {
        const i32 x = i32(a >> s & 0xFF), y = i32(b >> s & 0xFF);
        out |= u32(x + (y - x) * n / d) << s;
    }
    return out;
}

// Steps the bar and returns the colours for its two ends. anim 0 follows the gauge, 1 starts the
// special, 2 shows a full cycling bar, 3 prepares the drain and 4 runs it. The tests stand in this
// order so that 1 passes into 2, and 3 into 4, within the same call.
void special_bar_state(u32* start, u32* end) {
    SpecialBar& bar = g_hud.bar;
    const PlayerRecord& p = player1();
    const bool running = g_special_owner != 0;
    if (bar.anim == 1) {
        bar.phase = 0;
        bar.anim_frames = 0;
        bar.anim = 2;
    }
    if (bar.anim == 2) {
        if (!running) {
            // A special that ends before the 50 frames are over goes straight to the drain below.
            bar.anim = 3;
        } else {
            bar.shown = kBarUnits;
            const i32 bright = g_frame_counter % 3 == 0 ? 32 : 0;
            *start = colour_ramp_lookup(kRampB, bar.phase + 255, bright);
            *end = colour_ramp_lookup(kRampB, bar.phase, bright);
            if (!paused()) {
                bar.phase = i16(bar.phase + 16);
                if (bar.phase > 0x300) bar.phase = 0;
                if (++bar.anim_frames >= 50) bar.anim = 3;
            }
            return;
        }
    }
    if (bar.anim == 3) {
        // 76800 is 75 units in 1/1024 steps. The first step moves it by -5788 to 71012, shown as
        // 69; the speed then shrinks until, after 26 steps, only 87 is left, shown as 0.
        bar.phase = 26;
        bar.acceleration = 227;
        bar.velocity = -6015;
        bar.position = 76800;
        bar.anim = 4;
    }
    if (bar.anim == 4) {
        if (!paused()) {
            bar.velocity += bar.acceleration;
            --bar.phase;
            bar.position += bar.velocity;
        }
        bar.shown = u8(std::clamp(bar.position / 1024, 0, kBarUnits));
        *start = colour_ramp_lookup(kRampA, 0x200, 0);
        *end = colour_ramp_lookup(kRampA, 0x300, 0);
        // The phase counts from 26 to -1, so the drain takes 27 unpaused calls before the bar
        // follows the gauge again.
        if (bar.phase < 0) bar.anim = 0;
        return;
    }
    // Normal: the fill follows the gauge; a ready gauge flashes.
    bar.target = u8(std::clamp<i64>(i64(p.special_gauge) * kBarUnits >> 20, 0, kBarUnits));
    // A falling gauge is followed at once, a rising one by a single unit per unpaused call. A full
    // gauge is 1 << 20; half of it gives a target of 37.
    if (bar.shown > bar.target) bar.shown = bar.target;
    else if (bar.shown < bar.target && !paused()) ++bar.shown;
    // Two units are the least that hud_special_bar draws, so a nearly empty gauge still shows.
    if (p.special_gauge != 0 && bar.shown < 2) bar.shown = 2;
    if (p.gauge_announced && !running) {
        if (!paused()) {
            // The brightness climbs by 8 to 128 and back to 0, 16 calls each way; a pause freezes
            // it.
            if (!bar.flash_falling) {
                bar.flash = u8(std::min(bar.flash + 8, 128));
                if (bar.flash >= 128) bar.flash_falling = 1;
            } else {
                bar.flash = u8(std::max(bar.flash - 8, 0));
                if (bar.flash == 0) bar.flash_falling = 0;
            }
        }
    } else {
        bar.flash = 0;
        bar.flash_falling = 0;
    }
    // The fill picks the place on the ramp: 30 units give q = 511, so the colours run from
    // position 256 to 511.
    const i32 q = bar.shown * 0x4FF / kBarUnits;
    *start = colour_ramp_lookup(kRampA, q - 255, bar.flash);
    *end = colour_ramp_lookup(kRampA, q, bar.flash);
}

// Draws the filled units leftwards from x -53, then tiles the rest. Colours are spread over all 75
// units, so a partly filled bar does not reach the end colour.
void hud_special_bar(SpecialPackets& s, u32 start, u32 end) {
    const i32 shown = g_hud.bar.shown;
    u32 near = start;
    u32 k = 0;
    for (; k < kBarSegments && i32(k) * 3 < shown; ++k) {
        const i32 covered = std::min(3, shown - i32(k) * 3);
        const u32 far = colour_lerp(start, end, i32(k) * 3 + covered, kBarUnits);
        // A place with a single covered unit gets no quad.
        if (covered < 2) break;
        PacketG4& q = s.segments[k];
        init_gouraud_quad_packet(&q);
        const i16 x_near = i16(-53 - 3 * i32(k)), x_far = i16(x_near - covered);
        set_word1(&q, 0x38000000u | near);
        q.xy0 = {x_near, 96};
        set_rgb(&q.rgb1, far);
        q.xy1 = {x_far, 96};
        set_rgb(&q.rgb2, near);
        q.xy2 = {x_near, 106};
        set_rgb(&q.rgb3, far);
        q.xy3 = {x_far, 106};
        link(&q);
        // Each segment starts in the colour the last one ended with, so no step shows between
        // them.
        near = far;
    }
    // The empty places: semi-transparent tiles.
    const u32 colour = g_game_mode == kGameModeSpecial ? (104u | 136u << 8 | 102u << 16) : (104u | 104u << 8 | 136u << 16);
    u32 t = 0;
    i32 x = -53 - shown;
    // Fills up the place the bar ends in, so that the loop below starts on a three-unit border.
    // With 31 units shown, w is 2 and x moves from -84 to -86, 33 units from the start.
    if (shown % 3 && shown < kBarUnits) {
        const i32 w = 3 - shown % 3;
        PacketTile& tile = s.tiles[t++];
        init_tile_packet(&tile);
        set_word1(&tile, 0x62000000u | colour);
        tile.xy = {i16(x - w), 96};
        tile.wh = {i16(w), 9};
        link(&tile);
        x -= w;
    }
    // Each tile is two wide in a three-unit place, leaving a one-pixel gap. An empty bar takes 25
    // tiles.
    for (; x > -53 - kBarUnits && t < kBarSegments + 1; x -= 3) {
        PacketTile& tile = s.tiles[t++];
        init_tile_packet(&tile);
        set_word1(&tile, 0x62000000u | colour);
        tile.xy = {i16(x - 2), 96};
        tile.wh = {2, 9};
        link(&tile);
    }
}

void hud_special_draw() {
    HudState& h = g_hud;
    const PlayerRecord& p = player1();
    // Only the change to owner 1 starts the animation. This is tracked before the activity test,
    // so a change seen while the player is inactive is not taken for a new one later.
    if (g_special_owner != h.special_owner_seen && g_special_owner == 1) h.bar.anim = 1;
    h.special_owner_seen = g_special_owner;
    if (!confirmed()) return;
    const u32 b = g_ot_buffer_index & 1;
    SpecialPackets& s = packets().special;
    u32 start = 0, end = 0;
    special_bar_state(&start, &end);
    hud_special_bar(s, start, end);
    // The sign waits until the bar has caught up with the gauge. Its counter advances only while
    // these conditions hold, giving 50 frames on and 10 off.
    const bool blink = h.bar.shown == h.bar.target && p.gauge_announced && g_special_owner == 0 &&
                       g_player_hold_mask == 0 && g_stage_end_state == 0 && !paused();
    if (blink) {
        if (h.special_blink % 60 < 50) link(&s.ready);
        ++h.special_blink;
    }
    // The two ship sets use frames of different width, so the packet is rebuilt on every draw.
    if (p.ship_set)
        hud_sprite_set(&s.frame, 142, 156, 80, 3, clut_of(0x5038, b), -129, 92);
    else
        hud_sprite_set(&s.frame, 0, 156, 66, 3, clut_of(0x5038, b), -129, 92);
    link(&s.frame);
    link_mode(s.mode, kHudPage2);
}

// ---- Frame -------------------------------------------------------------------

struct FrameRow {
    u8 u, v;
    u16 w, h;
    i16 x, y;
};
constexpr FrameRow kFrame[7] = {{232, 176, 16, 78, -158, 31}, {72, 162, 108, 21, -142, 97},
                                {216, 160, 32, 16, 126, -120}, {0, 168, 72, 16, 86, -104},
                                {136, 192, 24, 39, 135, -88},  {252, 145, 2, 108, 154, -48},
                                {214, 200, 18, 54, 139, 64}};

void hud_frame_draw() {
    const u32 b = g_ot_buffer_index & 1;
    FramePackets& f = packets().frame;
    // Replaces the palette from hud_frame_init each frame. The warning is the one hud_gauge_draw
    // has just set, and it applies even while the gauge is hidden.
    const u16 clut = clut_of(g_hud.warning ? 0x5078 : 0x5038, b);
    for (PacketSprite& sprite : f.sprites) {
        sprite.clut = clut;
        link(&sprite);
    }
    link_mode(f.mode, kHudPage2);
}

}  // namespace

// ---- Set-up of each element: its state, and the packets of both buffers
// that every frame draws the same ------------------------------------------------

void hud_gauge_init() {
    hud_gauge_show();
    for (u32 b = 0; b < 2; ++b) {
        GaugePackets& g = g_hud_packets[b].gauge;
        hud_sprite_set(&g.bar, 68, 156, 72, 3, clut_of(0x5038, b), 63, -105);
        hud_sprite_set(&g.marker, 200, 0, 8, 8, clut_of(0x5034, b), 79, -99);
        // The point and the percent sign take the digits' palette each frame.
        hud_sprite_set(&g.point, 202, 231, 6, 4, 0, 91, -84);
        hud_sprite_set(&g.percent, 192, 227, 10, 8, 0, 142, -88);
    }
}

void hud_score_init() {
    // Without a last score the first one shown cannot count as a fall, and the force flag has its
    // digits built.
    g_hud.last_score = kHudNoScore;
    g_hud.score_force = 1;
    g_hud.score_fell = 0;
}

void hud_special_init() {
    g_hud.special_owner_seen = 0;
    g_hud.special_blink = 0;
    g_hud.bar = SpecialBar{};
    for (u32 b = 0; b < 2; ++b)
        hud_sprite_set(&g_hud_packets[b].special.ready, 184, 137, 34, 15, clut_of(0x50B8, b), -57, 93);
}

void hud_frame_init() {
    for (u32 b = 0; b < 2; ++b) {
        for (u32 i = 0; i < std::size(kFrame); ++i) {
            const FrameRow& r = kFrame[i];
            hud_sprite_set(&g_hud_packets[b].frame.sprites[i], r.u, r.v, r.w, r.h, clut_of(0x5038, b), r.x, r.y);
        }
    }
}

void hud_lives_init() {
    // The icon is semi-transparent; its cell and the digit's follow the ship
    // and the lives each frame.
    for (u32 b = 0; b < 2; ++b) {
        LivesPackets& l = g_hud_packets[b].lives;
        hud_sprite_set(&l.icon, 0, 0, 22, 32, clut_of(0x503D, b), -160, 77);
        set_word1(&l.icon, 0x66000000u | grey(128));
        hud_sprite_set(&l.digit, 0, 0, kLargeDigitW, kLargeDigitH, clut_of(0x5034, b), -158, 91);
    }
}

void hud_lock_init() {
    g_hud.lock_shown = 0;
    // No ship gives key 99, as keys are 0-2 or 16-18, so the first draw lays the marks out.
    g_hud.lock_key = 99;
    g_hud.lock_relink = 1;
    g_hud.lock_limit_shown = 0;
}

// ---- Entry points ------------------------------------------------------------

void hud_gauge_show() { g_hud.gauge_visible = 1; }
void hud_gauge_hide() { g_hud.gauge_visible = 0; }

// The key is kept, so the relink flag alone brings about the new layout.
void hud_lock_reset(i32) {
    g_hud.lock_shown = 0;
    g_hud.lock_relink = 1;
    g_hud.lock_limit_shown = 0;
}

// Leaves anim and its motion values alone, so an animation under way continues and sets the shown
// length again on the next draw.
void hud_special_reset(i32) {
    SpecialBar& bar = g_hud.bar;
    bar.shown = bar.target = bar.flash = bar.flash_falling = 0;
}

void hud_init() {
    HudState& h = g_hud;
    h.warning = 0;
    h.warning_frames = 0;
    h.voice90_played = h.voice100_played = 0;
    h.voice_wait = 0;
    g_overlay_screen_on = 0;
    hud_gauge_init();
    hud_score_init();
    hud_message_init();
    hud_special_init();
    hud_frame_init();
    hud_lives_init();
    hud_lock_init();
    hud_popup_init();
}

// The gauge comes first because its warning decides the frame's palette in the same call. The
// frame is linked after the elements above it, so it is drawn beneath them.
void hud_draw() {
    hud_gauge_draw();
    const i32 busy = hud_message_step();
    // The score gives way while hud_message_step reports that it is busy, and is rebuilt when it
    // returns.
    hud_score_draw(busy ? 0 : 1);
    hud_lives_draw();
    hud_lock_draw();
    hud_special_draw();
    hud_frame_draw();
    hud_popup_run(kHudEntry, g_ot_buffer_index & 1);
}
