// The in-game HUD: the encroachment readout and its warning voices, the
// score, the special bar, the message ticker, and the bonus pop-ups.
#include <string>

#include "tests/game/frontend/play_screen_fixture.h"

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
    while (g_hud_popup.level != 0 && frames < 400) {
        hud_frame();
        ++frames;
    }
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
