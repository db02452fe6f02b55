// The in-game HUD: the encroachment readout and its warning voices, the
// score, the special bar, the message ticker, and the bonus pop-ups.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

class Hud : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        player1.active = 1;
        player1.present = 1;
    }
    struct Readout {
        std::string whole;     // the large digits, left to right
        std::string fraction;  // the four small digits
    };
    static Readout readout() {
        const auto s = linked_sprites(kHudEntry);
        Readout r;
        for (i32 x : {71, 91, 113}) {
            const i32 d = digit_of(sprite_at(s, x, -103), g_hud_large_digits);
            if (d >= 0) r.whole += char('0' + d);
        }
        for (i32 x : {97, 108, 119, 130}) {
            const i32 d = digit_of(sprite_at(s, x, -89), g_hud_small_digits);
            if (d >= 0) r.fraction += char('0' + d);
        }
        return r;
    }
};

TEST_F(Hud, TheGaugeReadsWholePercentAndFourPlaces) {
    struct Case {
        i32 gauge;
        const char* whole;
        const char* fraction;
    } cases[] = {
        {kGaugeFull, "100", "0000"},
        {9 * kGaugeOnePercent + kGaugeOnePercent / 2, "09", "5000"},  // the tens show '0'
        {12 * kGaugeOnePercent + 1, "12", "0000"},                    // 10,000 / 65,536 truncates
        {12 * kGaugeOnePercent + 0xFFFF, "12", "9999"},
        {0, "00", "0000"},
    };
    for (const Case& c : cases) {
        set_gauge(c.gauge);
        g_frame_counter = 30;  // outside the blink's dark part
        hud_frame();
        const Readout r = readout();
        EXPECT_EQ(r.whole, c.whole) << c.gauge;
        EXPECT_EQ(r.fraction, c.fraction) << c.gauge;
    }
}

TEST_F(Hud, AFullGaugeBlinksUnlessPaused) {
    set_gauge(kGaugeFull);
    g_frame_counter = 15;
    hud_frame();
    EXPECT_EQ(readout().whole, "");
    g_frame_counter = 16;
    hud_frame();
    EXPECT_EQ(readout().whole, "100");
    g_pause_request = 1;
    g_frame_counter = 60;
    hud_frame();
    EXPECT_EQ(readout().whole, "100");
    g_pause_request = 0;
    g_hud.gauge_visible = 0;
    g_frame_counter = 30;
    hud_frame();
    EXPECT_EQ(readout().whole, "");
}

TEST_F(Hud, TheNinetyPercentVoiceWaitsSixtyFramesAndAJumpToFullGivesOnlyTheFullVoice) {
    set_gauge(91 * kGaugeOnePercent);
    for (int f = 1; f < 60; ++f) hud_frame();
    EXPECT_EQ(g_hud.voice90_played, 0);
    EXPECT_EQ(g_hud.warning, 1);
    hud_frame();
    EXPECT_EQ(g_hud.voice90_played, 1);
    EXPECT_EQ(g_hud.voice_wait, 149);  // the frame that starts it counts
    // 100 % while the wait runs: no voice yet.
    set_gauge(kGaugeFull);
    hud_frame();
    EXPECT_EQ(g_hud.voice100_played, 0);

    hud_init();
    set_gauge(80 * kGaugeOnePercent);
    hud_frame();
    EXPECT_EQ(g_hud.warning, 0);
    set_gauge(kGaugeFull);
    hud_frame();
    EXPECT_EQ(g_hud.voice100_played, 1);
    EXPECT_EQ(g_hud.voice90_played, 0);
    EXPECT_EQ(g_hud.voice_wait, 599);
    set_gauge(50 * kGaugeOnePercent);
    hud_frame();
    EXPECT_EQ(g_hud.voice100_played, 0);
    EXPECT_EQ(g_hud.warning_frames, 0);
}

TEST_F(Hud, TheWarningStartsAtNinetyPercent) {
    for (const i32 percent : {89, 90, 99, 100}) {
        hud_init();
        set_gauge(percent * kGaugeOnePercent);
        g_frame_counter = 30;
        hud_frame();
        EXPECT_EQ(g_hud.warning, percent >= 90 ? 1 : 0) << percent;
        const PacketSprite* units = sprite_at(linked_sprites(kHudEntry), 113, -103);
        ASSERT_NE(units, nullptr);
        const u16 buffer = g_ot_buffer_index & 1 ? 0xC0 : 0;
        EXPECT_EQ(units->clut, (percent >= 90 ? 0x5073 : 0x5037) + buffer) << percent;
    }
    // Back below 90 %: the warning goes, and its 60 frames start again.
    hud_init();
    set_gauge(95 * kGaugeOnePercent);
    for (int f = 0; f < 59; ++f) hud_frame();
    set_gauge(89 * kGaugeOnePercent);
    hud_frame();
    EXPECT_EQ(g_hud.warning, 0);
    set_gauge(95 * kGaugeOnePercent);
    for (int f = 0; f < 59; ++f) hud_frame();
    EXPECT_EQ(g_hud.voice90_played, 0);
    hud_frame();
    EXPECT_EQ(g_hud.voice90_played, 1);
}

TEST_F(Hud, TheShipIconAndTheLivesDigit) {
    struct Case {
        i16 type;
        u8 set;
        i8 lives;
        u8 u, v;     // the icon's cell
        i32 digit;
    } cases[] = {{0, 0, 2, 146, 96, 2}, {1, 0, 0, 186, 96, 0}, {2, 0, 9, 162, 128, 9},
                 {0, 1, 12, 226, 96, 9}, {1, 1, -1, 202, 128, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + 3 * c.set);
        player1.ship_type = c.type;
        player1.ship_set = c.set;
        player1.lives = c.lives;
        hud_frame();
        const auto s = linked_sprites(kHudEntry);
        const PacketSprite* icon = sprite_at(s, -160, 77);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->uv.u, c.u);
        EXPECT_EQ(icon->uv.v, c.v);
        EXPECT_EQ(icon->wh.w, 22);
        EXPECT_EQ(icon->wh.h, 32);
        EXPECT_EQ(reinterpret_cast<const u8*>(icon)[7], 0x66) << "semi-transparent";
        EXPECT_EQ(rgb_of(icon), grey(128));
        const PacketSprite* digit = sprite_at(s, -158, 91);
        EXPECT_EQ(digit_of(digit, g_hud_large_digits), c.digit);
        EXPECT_EQ(page_for(kHudEntry, icon), kHudPage);
        EXPECT_EQ(page_for(kHudEntry, digit), kHudPage);
    }
    // Without a confirmed ship neither shows.
    player1.active = 0;
    hud_frame();
    const auto s = linked_sprites(kHudEntry);
    EXPECT_EQ(sprite_at(s, -160, 77), nullptr);
    EXPECT_EQ(sprite_at(s, -158, 91), nullptr);
}

// Ship types 1 and 2 show eight and twelve marks for their 16 and 24 locks:
// above half a mark's first colour stands for two locks. Buffer 0's marks
// are a little darker.
TEST_F(Hud, LockMarksOfEachShipType) {
    struct Case {
        i16 type;
        u8 limit, count;
        i32 y0, step;
        std::vector<u16> cluts;  // mark by mark
    };
    const Case cases[] = {
        {0, 8, 3, 37, 5, {0x5079, 0x5079, 0x5079, 0x5079, 0x5079, 0x507A, 0x507A, 0x507A}},
        {1, 16, 4, 37, 5, {0x503F, 0x503F, 0x503F, 0x503F, 0x507F, 0x507F, 0x507F, 0x507F}},
        {1, 6, 6, 37, 5, {0x50BF, 0x50BF, 0x50BF, 0x50BF, 0x50BF, 0x50BF}},
        {1, 9, 8, 37, 5, {0x507F, 0x50BF, 0x50BF, 0x50BF, 0x50BF, 0x50BF, 0x50BF, 0x50BF}},
        {2, 24, 10, 34, 4,
         {0x5036, 0x5036, 0x5076, 0x5076, 0x5076, 0x5076, 0x5076, 0x5076, 0x5076, 0x5076, 0x5076, 0x5076}},
        {2, 10, 3, 34, 4, {0x5076, 0x5076, 0x5076, 0x5076, 0x5076, 0x5076, 0x5076, 0x50B6, 0x50B6, 0x50B6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << int(c.limit) << " " << int(c.count));
        hud_init();
        player1.ship_type = c.type;
        player1.lock_limit = c.limit;
        player1.lock_count = c.count;
        for (int f = 0; f < 29; ++f) hud_frame();  // the lit count steps one a frame
        for (int f = 0; f < 2; ++f) {               // one frame in each buffer
            hud_frame();
            const auto s = linked_sprites(kHudEntry);
            const bool second = g_ot_buffer_index & 1;
            std::vector<u16> cluts;
            for (i32 k = 0; k < 12; ++k) {
                const PacketSprite* m = sprite_at(s, -151, c.y0 + k * c.step);
                if (!m) continue;
                cluts.push_back(u16(m->clut - (second ? 0xC0 : 0)));
                EXPECT_EQ(rgb_of(m), grey(second ? 128 : 120)) << k;
                EXPECT_EQ(m->uv.u, 192);
                EXPECT_EQ(m->uv.v, 40);
                EXPECT_EQ(m->wh.w, 15);
                EXPECT_EQ(m->wh.h, 3);
                EXPECT_EQ(page_for(kHudEntry, m), kHudPage2);
            }
            EXPECT_EQ(cluts, c.cluts) << "buffer " << second;
        }
    }
}

// The lit marks follow the free locks one a frame, down as locks are taken
// and up as they come free; without a confirmed ship they start from none.
TEST_F(Hud, LitLockMarksStepOneAFrame) {
    player1.ship_type = 0;
    player1.lock_limit = 8;
    player1.lock_count = 0;
    const auto lit = [] {
        i32 n = 0;
        for (const PacketSprite* m : linked_sprites(kHudEntry))
            if (m->xy.x == -151 && u16(m->clut - (g_ot_buffer_index & 1 ? 0xC0 : 0)) == 0x5079) ++n;
        return n;
    };
    for (int f = 0; f < 10; ++f) hud_frame();
    EXPECT_EQ(lit(), 8);
    player1.lock_count = 3;
    hud_frame();
    EXPECT_EQ(lit(), 7);
    hud_frame();
    hud_frame();
    EXPECT_EQ(lit(), 5);
    hud_frame();
    EXPECT_EQ(lit(), 5);
    player1.lock_count = 1;
    hud_frame();
    EXPECT_EQ(lit(), 6);
    player1.active = 0;
    hud_frame();
    EXPECT_EQ(lit(), 0);
    player1.active = 1;
    hud_frame();
    EXPECT_EQ(lit(), 1);
}

// The ticker's glyphs are drawn inside a band 106 pixels high, 6 pixels
// past the screen's middle: its clip rectangle goes first, the glyphs, then
// the whole area's.
TEST_F(Hud, TheTickerDrawsInsideItsBand) {
    hud_message_set(0, "AB", kMessageReplace);
    for (int f = 0; f < 12; ++f) hud_frame();
    const u32 b = g_ot_buffer_index & 1;
    std::vector<u32> chain;
    for (u32 a = g_front_ot[kHudEntry]; !is_end_tag(a) && !ot_is_table_entry(a) && chain.size() < 4096;
         a = *from32<u32>(a))
        chain.push_back(a);
    auto at = [&](const void* packet) {
        return std::find(chain.begin(), chain.end(), addr32(packet)) - chain.begin();
    };
    const auto band = at(&g_hud_message.band[b]), full = at(&g_hud_message.full[b]);
    ASSERT_LT(band, full);
    ASSERT_LT(full, i64(chain.size()));
    i32 glyphs = 0;
    for (auto k = band + 1; k < full; ++k)
        if (from32<u8>(chain[k])[7] == 0x64) {
            ++glyphs;
            EXPECT_EQ(page_for(kHudEntry, from32<const void>(chain[k])), kHudPage);
        }
    EXPECT_EQ(glyphs, 2) << "both characters between the two";
    const VramRect& clip = g_draw_envs[g_draw_buffer & 1].clip;
    const PacketDepthClip& r = g_hud_message.band[b];
    EXPECT_EQ(r.x, clip.x);
    EXPECT_EQ(r.y, clip.y + 120 + 6 - 53);
    EXPECT_EQ(r.w, clip.w);
    EXPECT_EQ(r.h, 106);
    const PacketDepthClip& w = g_hud_message.full[b];
    EXPECT_EQ(w.y, clip.y);
    EXPECT_EQ(w.h, clip.h);
    // A frame of a single step (the blank count has not moved) keeps both.
    tables();
    g_hud_message.last_counter = g_vblank_total;
    hud_draw();
    std::vector<u32> one;
    for (u32 a = g_front_ot[kHudEntry]; !is_end_tag(a) && !ot_is_table_entry(a) && one.size() < 4096;
         a = *from32<u32>(a))
        one.push_back(a);
    const u32 now = g_ot_buffer_index & 1;
    EXPECT_NE(std::find(one.begin(), one.end(), addr32(&g_hud_message.band[now])), one.end());
    EXPECT_NE(std::find(one.begin(), one.end(), addr32(&g_hud_message.full[now])), one.end());
}

TEST_F(Hud, AZeroScoreShowsItsUnitsAndNineDimZeros) {
    player1.score = 0;
    hud_frame();
    const auto s = linked_sprites(kHudEntry);
    for (int i = 0; i < 10; ++i) {
        const PacketSprite* d = sprite_at(s, 140, 36 - 8 * i);
        ASSERT_NE(d, nullptr) << i;
        EXPECT_EQ(glyph_of(d), '0');
        EXPECT_EQ(d->clut, i == 9 ? 0x5032 : 0x5072) << i;
    }
    player1.score = 9021;
    hud_frame();
    const auto t = linked_sprites(kHudEntry);
    std::string digits;
    for (int i = 6; i < 10; ++i) digits += glyph_of(sprite_at(t, 140, 36 - 8 * i));
    EXPECT_EQ(digits, "9021");
    EXPECT_EQ(sprite_at(t, 140, 36 - 8 * 6)->clut, 0x5032 + 0xC0);  // the second buffer
}

TEST_F(Hud, AFallingScorePulsesRedInTheSpecialModeAtFullGauge) {
    g_game_mode = kGameModeSpecial;
    set_gauge(kGaugeFull);
    player1.score = 5000;
    hud_frame();
    player1.score = 4000;
    g_frame_counter = 8;  // a quarter of the pulse: sin = 1
    hud_frame();
    const PacketSprite* units = sprite_at(linked_sprites(kHudEntry), 140, -36);
    ASSERT_NE(units, nullptr);
    u32 w;
    std::memcpy(&w, reinterpret_cast<const u8*>(units) + 4, 4);
    EXPECT_EQ(w & 0xFFFFFF, 152u | 16u << 8 | 16u << 16);
    player1.score = 6000;  // rising: neutral
    hud_frame();
    std::memcpy(&w, reinterpret_cast<const u8*>(sprite_at(linked_sprites(kHudEntry), 140, -36)) + 4, 4);
    EXPECT_EQ(w & 0xFFFFFF, 0x808080u);
}

TEST_F(Hud, TheSpecialBarShowsTwoUnitsOfAnyGaugeAndBlinksReadyWhenFull) {
    player1.special_gauge = 1;
    player1.gauge_announced = 0;
    hud_frame();
    EXPECT_EQ(g_hud.bar.shown, 2);
    player1.special_gauge = kSpecialGaugeFull;
    player1.gauge_announced = 1;
    for (int f = 0; f < 80; ++f) hud_frame();
    EXPECT_EQ(g_hud.bar.shown, 75);
    g_hud.special_blink = 0;
    int lit = 0;
    for (int f = 0; f < 60; ++f) {
        hud_frame();
        lit += sprite_at(linked_sprites(kHudEntry), -57, 93) != nullptr;
    }
    EXPECT_EQ(lit, 50);
    // A special attack runs: no ready sprite, the bar's animation.
    g_special_owner = 1;
    hud_frame();
    EXPECT_EQ(g_hud.bar.anim, 2);
    EXPECT_EQ(sprite_at(linked_sprites(kHudEntry), -57, 93), nullptr);
}

TEST_F(Hud, TheTickerCopiesItsTextAndANewTextStartsOver) {
    char text[16] = "ABC";
    hud_message_set(0, text, kMessageReplace);
    text[0] = 'X';
    hud_frame();
    EXPECT_EQ(g_hud_message.state, kMessageSpacing);
    const auto s = linked_sprites(kHudEntry);
    // The first character entered at -57 and moved one step (the blank
    // count has not moved since the set-up).
    const PacketSprite* a = sprite_at(s, 140, -56);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(glyph_of(a), 'A');
    // While it runs, the score is hidden.
    EXPECT_EQ(sprite_at(s, 140, -36), nullptr);
    for (int f = 0; f < 3; ++f) hud_frame();
    EXPECT_EQ(g_hud_message.index, 1);  // a character every 8 steps
    hud_frame();
    EXPECT_EQ(g_hud_message.index, 2);
    hud_message_set(0, "Z", kMessageReplace);
    hud_frame();
    const auto t = linked_sprites(kHudEntry);
    int live = 0;
    for (const MessageCell& c : g_hud_message.cells) live += c.state != kCellFree;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(glyph_of(sprite_at(t, 140, -55)), 'Z');  // two steps a frame
    // Run out: the window drains and goes idle; the score comes back.
    for (int f = 0; f < 70; ++f) hud_frame();
    EXPECT_EQ(g_hud_message.state, kMessageIdle);
    EXPECT_NE(sprite_at(linked_sprites(kHudEntry), 140, -36), nullptr);
}

TEST_F(Hud, TheTickerStepsByTheBlankCount) {
    struct Case {
        u16 counts;
        i16 moved;
    } cases[] = {{2, 2}, {1, 1}, {5, 3}, {0, 1}, {u16(65000), 1}};
    for (const Case& c : cases) {
        hud_message_set(0, "A", kMessageReplace);
        g_hud_message.last_counter = g_vblank_total;
        tables();
        hud_message_step();  // d = 0: one step puts the character
        g_vblank_total = u16(g_vblank_total + c.counts);
        const i16 before = g_hud_message.cells[g_hud_message.last_cell].position;
        tables();
        hud_message_step();
        EXPECT_EQ(g_hud_message.cells[g_hud_message.last_cell].position - before, c.moved) << c.counts;
    }
}

// ---- Pop-ups --------------------------------------------------------------------

TEST_F(Hud, APopUpMotionEasesOutOverItsSteps) {
    PopupMotion m{};
    popup_motion_set(&m, -130, -99, 6, 0, 0);
    std::vector<i32> path;
    for (int i = 0; i < 7; ++i) {
        popup_motion_step(&m);
        path.push_back(m.position / 4096);
    }
    EXPECT_EQ(path, (std::vector<i32>{-120, -112, -106, -102, -99, -99, -99}));
    popup_motion_set(&m, -130, -99, 6, 4, 0);
    for (int i = 0; i < 4; ++i) popup_motion_step(&m);
    EXPECT_EQ(m.position / 4096, -130);
    popup_motion_set(&m, 0, -264, 10, 0, 1);  // from where it stands
    EXPECT_EQ(m.position / 4096, -130);
}

TEST_F(Hud, AVolleyBonusReplacesAnAttackBonusAndNotTheReverse) {
    hud_popup_chain_bonus();
    EXPECT_EQ(g_hud_popup.level, kPopupAttack);
    hud_popup_volley_bonus(0);
    EXPECT_EQ(g_hud_popup.level, kPopupVolley);
    hud_popup_chain_bonus();
    EXPECT_EQ(g_hud_popup.level, kPopupVolley);
    EXPECT_EQ(g_hud_popup.kind, kPopupVolley);
}

TEST_F(Hud, ABonusPopUpReadsItsValueOnItsSecondFrameAndEndsWithTheShip) {
    player1.attack.collected = 1;
    hud_popup_chain_bonus();
    hud_frame();  // first frame: nothing
    player1.attack.collected = 4321;
    hud_frame();  // set-up: the value is read now
    EXPECT_EQ(g_hud_popup.digit_count, 4);
    hud_frame();
    const auto s = linked_sprites(kHudEntry);
    // Units first at -84, to the left by 11; the digits wait 4 frames at -130.
    EXPECT_EQ(digit_of(sprite_at(s, -84, -130), g_hud_small_digits), 1);
    EXPECT_EQ(digit_of(sprite_at(s, -117, -130), g_hud_small_digits), 4);
    player1.active = 0;  // a continue begins
    hud_frame();
    EXPECT_TRUE(g_hud_popup.state == nullptr);
    hud_frame();
    EXPECT_EQ(g_hud_popup.level, 0);
}

TEST_F(Hud, ABonusPopUpStandsStillWhilePausedAndEndsAfterItsTimers) {
    hud_popup_volley_bonus(0);
    hud_frame();
    hud_frame();
    const i32 x = g_hud_popup.a.position;
    g_pause_request = 1;
    hud_frame();
    EXPECT_EQ(g_hud_popup.a.position, x);
    EXPECT_EQ(g_hud_popup.timer, 120);
    g_pause_request = 0;
    int frames = 0;
    ASSERT_TRUE(test_support::wait_for("the pop-up's end", 400, [] { return g_hud_popup.level == 0; }, [&] {
        hud_frame();
        ++frames;
    }));
    // 121 frames shown, 21 leaving, then the level clears on the next run.
    EXPECT_EQ(frames, 121 + 21 + 1);
}

TEST_F(Hud, TheChainCounterTurnsToLargeDigitsAtFifty) {
    player1.ship_type = 2;
    for (u8 chain : {u8(49), u8(50), u8(120)}) {
        hud_popup_init();
        g_chain2_counter = chain;
        hud_frame();  // the counter starts
        hud_frame();  // set-up
        hud_frame();
        EXPECT_EQ(g_hud_popup.level, kPopupChain);
        EXPECT_EQ(g_hud_popup.chain_shown, chain);
        const PacketSprite& units = g_hud_popup.digits[g_ot_buffer_index & 1][0];
        if (chain < 50) {
            EXPECT_EQ(units.wh.w, kSmallDigitW);
            EXPECT_EQ(units.xy.x, -96);
        } else {
            EXPECT_EQ(units.wh.w, kLargeDigitW);
            EXPECT_EQ(units.xy.x, chain >= 100 ? -68 : -88);
        }
    }
    // The chain ends: 30 frames later the result shows.
    g_chain2_counter = 0;
    for (int f = 0; f < 31; ++f) hud_frame();
    EXPECT_EQ(g_hud_popup.level, kPopupChain);
    EXPECT_EQ(g_hud_popup.timer, 119);
}

// The sprite at (x, y) of this frame's HUD, as cell, size and palette.
struct Seen {
    i32 u, v, w, h, clut;
    bool operator==(const Seen&) const = default;
};
Seen seen(i32 x, i32 y) {
    const PacketSprite* s = sprite_at(linked_sprites(kHudEntry), x, y);
    if (!s) return {-1, -1, -1, -1, -1};
    return {s->uv.u, s->uv.v, s->wh.w, s->wh.h, s->clut};
}

// The set-up, element by element: each clears its own state and builds the
// packets of both buffers that its drawing then only links (with the
// palette or cell of the frame).
TEST_F(Hud, EachElementSetsUpItsOwnStateAndPackets) {
    // State left by an earlier game.
    hud_gauge_hide();
    g_hud.last_score = 777;
    g_hud.score_force = 0;
    g_hud.special_blink = 41;
    g_hud.bar.shown = 30;
    g_hud.lock_key = 2;
    g_hud.lock_relink = 0;
    g_hud.lock_shown = 5;
    hud_gauge_init();
    EXPECT_EQ(g_hud.gauge_visible, 1);
    hud_score_init();
    EXPECT_EQ(g_hud.last_score, kHudNoScore);
    EXPECT_EQ(g_hud.score_force, 1);
    hud_special_init();
    EXPECT_EQ(g_hud.special_blink, 0u);
    EXPECT_EQ(g_hud.bar.shown, 0);
    hud_lock_init();
    EXPECT_EQ(g_hud.lock_key, 99);
    EXPECT_EQ(g_hud.lock_relink, 1);
    EXPECT_EQ(g_hud.lock_shown, 0);
    hud_frame_init();
    hud_lives_init();

    player1.lives = 3;
    player1.ship_type = 1;
    for (u32 frame = 0; frame < 2; ++frame) {  // both buffers
        hud_frame();
        const i32 second = (g_ot_buffer_index & 1) ? 0xC0 : 0;
        EXPECT_EQ(seen(63, -105), (Seen{68, 156, 72, 3, 0x5038 + second})) << "the gauge's bar";
        EXPECT_EQ(seen(-158, 31), (Seen{232, 176, 16, 78, 0x5038 + second})) << "the frame";
        EXPECT_EQ(seen(139, 64), (Seen{214, 200, 18, 54, 0x5038 + second})) << "the frame";
        EXPECT_EQ(seen(-160, 77), (Seen{186, 96, 22, 32, 0x503D + second})) << "ship 1's icon";
        EXPECT_EQ(seen(-158, 91), (Seen{232, 180, 24, 14, 0x5034 + second})) << "three lives";
    }
    // Under the warning the frame takes its warning palette.
    set_gauge(95 * kGaugeOnePercent);
    hud_frame();
    EXPECT_EQ(seen(154, -48).clut, 0x5078 + ((g_ot_buffer_index & 1) ? 0xC0 : 0));
}

}  // namespace
}  // namespace frontend_test
