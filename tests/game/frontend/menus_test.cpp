// The mode menu, the selection screen, the end of a game, the final results
// and the ranking display: their timings, inputs and figures, with the
// screens run as tasks over scripted pads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include "game/frontend/end_sequence.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/records.h"
#include "game/frontend/screens/motion.h"
#include "game/frontend/select_screen.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"
#include "tests/game/frontend/records_fixture.h"

namespace {

using frontend_test::RecordsTest;

// Tasks run frame by frame with player 1's pad scripted per frame.
class MenusTest : public RecordsTest {
protected:
    // The base fixture is set up first and torn down last. Clearing the pad here matters because
    // frame() works out new presses from the buttons left in the state, so a button held at the
    // end of an earlier test would otherwise hide the first press of this one.
    void SetUp() override {
        RecordsTest::SetUp();
        display_init_320();
        display_reset_frame_state();
        task_system_init();
        g_pad_ports[0].status = 0;
        g_pad_ports[0].type = 0x42;
        g_pad_state[0] = {};
        g_enemy_tallies = {};
        // The selection screen clears its record when its task starts; a
        // test that looks at it from the first frame must not see an
        // earlier screen's map.
        g_select_screen = {};
    }
    void TearDown() override {
        task_system_init();
        g_pad_state[0] = {};
        display_reset_frame_state();
        RecordsTest::TearDown();
    }
    // Only creates the task. Its body first runs inside the next frame(), so a test can still set
    // globals between start() and the first frame.
    void start(void (*body)(void*, u32)) { task_create(-kTaskCallOverlay, fn_addr32(body), 0); }
    // One frame with these buttons held (new presses from the last frame).
    void frame(u16 held = 0) {
        PadState& s = g_pad_state[0];
        // This must come before `buttons` is overwritten, as it still needs the last frame's set.
        // Cross held for two frames gives `pressed` = Cross, then 0, which is why the scripts
        // below let go on every other frame.
        s.pressed = u16(held & ~s.buttons);
        s.new_actions = 0;
        s.buttons = held;
        swap_frame_buffers();
        // The tables are cleared before the tasks run. Cleared afterwards, they would lose
        // whatever the tasks had put in them during this frame.
        clear_ordering_tables();
        task_run_all();
        task_tidy();
    }
    // Frames until `done` (at most `limit`); the buttons by frame number.
    i32 run_until(const std::function<bool()>& done, const std::function<u16(i32)>& keys, i32 limit = 5000) {
        // `done` is tested before each frame, so the result is the number of frames already run,
        // and 0 if the condition held from the start. Tests therefore use ASSERT_GT(frames, 0) to
        // reject both that and the -1 of a run that reached the limit.
        for (i32 f = 0; f < limit; ++f) {
            if (done()) return f;
            // The script is called before the frame's tasks run, so it sees the state the previous
            // frame left. Some tests rely on this to steer by the screen's state or to record it.
            frame(keys(f));
        }
        return -1;
    }
};

// ---- Eased motion -----------------------------------------------------------------

TEST(Motion, EveryModeLandsExactlyOnItsLastFrame) {
    struct Case {
        i32 start, distance, frames, mode;
    };
    for (const Case c : {Case{-354, 198, 14, kEaseOut}, Case{0, 200, 28, kEaseOut}, Case{10, -37, 6, kEaseIn},
                         Case{-360, 239, 28, kEaseOut}, Case{5, 7, 3, kLinear}, Case{0, 1, 9, kEaseOut}}) {
        Motion m;
        motion_init(&m, c.start, c.distance, c.frames, c.mode);
        // A motion of n frames returns 1 from its first n - 1 steps and 0 from the last. The first
        // case returns 1 thirteen times, then 0 on the fourteenth step with the value at -354 +
        // 198 = -156. A further step must leave it there.
        for (i32 f = 1; f < c.frames; ++f) EXPECT_EQ(motion_step(&m), 1) << c.distance << " frame " << f;
        EXPECT_EQ(motion_step(&m), 0) << c.distance;
        EXPECT_EQ(motion_value(m), c.start + c.distance);
        EXPECT_EQ(motion_step(&m), 0);
        EXPECT_EQ(motion_value(m), c.start + c.distance);
    }
    // The ease-out is fast first, the ease-in slow first.
    Motion out, in;
    motion_init(&out, 0, 100, 10, kEaseOut);
    motion_init(&in, 0, 100, 10, kEaseIn);
    motion_step(&out);
    motion_step(&in);
    // Even motion would stand at 10 after one of ten frames, so a value above 15 and a value of 0
    // lie clearly on either side of it.
    EXPECT_GT(motion_value(out), 15);
    EXPECT_EQ(motion_value(in), 0);
}

// ---- Key repeat -------------------------------------------------------------------

TEST(KeyRepeat, FirstRepeatAfterFifteenFramesThenByThePagesStep) {
    for (const u16 next : {u16(25), u16(10)}) {
        KeyRepeat k{};
        std::vector<i32> hits;
        for (i32 f = 0; f < 70; ++f) {
            // The third argument is the delay before the first repeat and the fourth the gap
            // between later ones. With 15 and 25 the hits fall on 0, 15, 15 + 25 = 40 and 65.
            key_repeat_update(&k, padbit::Left, 15, next);
            if (k.repeated & padbit::Left) hits.push_back(f);
            EXPECT_EQ(k.pressed != 0, f == 0);
        }
        const std::vector<i32> expected =
            next == 25 ? std::vector<i32>{0, 15, 40, 65} : std::vector<i32>{0, 15, 25, 35, 45, 55, 65};
        EXPECT_EQ(hits, expected) << next;
    }
    // Another button joining restarts the delay.
    KeyRepeat k{};
    for (i32 f = 0; f < 10; ++f) key_repeat_update(&k, padbit::Left, 15, 25);
    key_repeat_update(&k, padbit::Left | padbit::Cross, 15, 25);
    EXPECT_EQ(k.pressed, padbit::Cross);
    // The joining call counts as frame 0 of the new delay, so fourteen more calls stay silent and
    // the fifteenth repeats both buttons. Had the old delay run on, Left would have repeated on
    // the fifth pass of this loop.
    for (i32 f = 0; f < 14; ++f) {
        key_repeat_update(&k, padbit::Left | padbit::Cross, 15, 25);
        EXPECT_EQ(k.repeated, 0) << f;
    }
    key_repeat_update(&k, padbit::Left | padbit::Cross, 15, 25);
    EXPECT_EQ(k.repeated, padbit::Left | padbit::Cross);
}

// ---- Mode menu ------------------------------------------------------------------

i32 g_menu_result = -1;
// The result stays at -1 until mode_menu returns, so a value of 0 or more tells the tests that the
// menu has closed.
void menu_body(void*, u32) { g_menu_result = mode_menu(); }

TEST_F(MenusTest, ModeMenuTimesOutAfter1200FramesWhateverElseIsPressed) {
    g_menu_result = -1;
    start(menu_body);
    // START and circle again and again; the 16 opening frames, 1,200 idle
    // frames, the frame that times out, then 16 + 1 closing frames (the
    // task starts in the first frame).
    const i32 frames = run_until([] { return g_menu_result >= 0; },
                                 [](i32 f) { return u16(f % 2 ? padbit::Start | padbit::Circle : 0); });
    EXPECT_EQ(g_menu_result, kMenuTimeout);
    // The sum is 1,234. If START or circle restarted the idle count, the menu would never time out
    // under this script and run_until would give -1.
    EXPECT_EQ(frames, 16 + 1200 + 1 + 16 + 1);
    EXPECT_EQ(g_title_backdrop_show, 0);
}

TEST_F(MenusTest, ModeMenuMovesRestartTheIdleCountAndTriangleConfirms) {
    g_menu_result = -1;
    start(menu_body);
    // Down at frame 600: the idle count restarts, so 1,200 frames after the
    // opening the menu is still open.
    for (i32 f = 0; f < 1300; ++f) frame(f == 600 ? padbit::Down : 0);
    // 1,300 frames are more than the 1,234 in which an untouched menu closes, so a result still at
    // -1 shows that the move at frame 600 restarted the count.
    EXPECT_EQ(g_menu_result, -1);
    EXPECT_EQ(g_mode_menu.cursor, 1);
    // Up and down together cancel out.
    frame(padbit::Up | padbit::Down);
    EXPECT_EQ(g_mode_menu.cursor, 1);
    // A frame with nothing held is needed here. Down was held in the frame before, so without a
    // release the next Down would not appear in `pressed`.
    frame();
    // The words light up on the fourth frame after a move.
    frame(padbit::Down);
    EXPECT_EQ(g_mode_menu.cursor, 2);
    // The level goes up by one a frame from the move itself: 1 now, 4 after three more frames,
    // while the entry that was left falls back to 0.
    EXPECT_EQ(g_mode_menu.level[2], 1);
    frame();
    frame();
    frame();
    EXPECT_EQ(g_mode_menu.level[2], 4);
    EXPECT_EQ(g_mode_menu.level[1], 0);
    frame(padbit::Start);
    frame();
    frame(padbit::Triangle);
    // These are the same 16 + 1 closing frames as after a timeout, counted from the triangle
    // press. Had START confirmed two frames earlier, only 15 would be left.
    EXPECT_EQ(run_until([] { return g_menu_result >= 0; }, [](i32) { return u16(0); }), 17);
    EXPECT_EQ(g_menu_result, kMenuOptions);
}

// ---- Map select ------------------------------------------------------------------

TEST(MapSelect, SuggestionsComeOnlyFromTheFirst42Routes) {
    library_srand(1);
    std::vector<bool> seen(kRouteCount, false);
    MapSelect m{};
    for (i32 i = 0; i < 3000; ++i) {
        map_route_suggest(&m);
        // A suggestion leaves the player at step 1 with nothing chosen there; it is kept apart
        // from the route being built.
        EXPECT_EQ(m.step, 1);
        EXPECT_EQ(m.route[1], kRouteUnset);
        // Suggestions count map positions from 0 while route rows count areas from 1, hence the +
        // 1: position 2 is area 3. The last stage is 9 in each row looked up here.
        const RouteRow row = {{u8(m.suggestion[0] + 1), u8(m.suggestion[1] + 1), u8(m.suggestion[2] + 1),
                               u8(m.suggestion[3] + 1), 9}};
        const i32 r = route_find(&row);
        // Both range checks are ASSERTs because `r` indexes `seen` just below; a negative result
        // must end the test first.
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 42);
        seen[r] = true;
    }
    // Staying below 42 is not enough: each of the 42 routes must also turn up. 3,000 draws give
    // about 71 for each if they are spread evenly, and the fixed seed makes the outcome
    // repeatable.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 42);
}

void select_body(void*, u32) { select_screen_task(nullptr, 0); }

TEST_F(MenusTest, SpecialModeSkipsTheMapPageAndKeepsTheRoute) {
    g_game_mode = kGameModeSpecial;
    g_players[0].present = 1;
    g_route = {{1, 6, 6, 6, 9}};
    // Set before the task starts, because run_until takes 0 as the end of the screen and would
    // otherwise stop before its first frame.
    g_select_running = 1;
    start(select_body);
    bool map_seen = false;
    const i32 frames = run_until([] { return g_select_running == 0; },
                                 [&](i32 f) {
                                     // Sampled before every frame and accumulated, so even a brief
                                     // opening of the map page is caught, not just its state at
                                     // the end.
                                     map_seen |= g_select_screen.map.state != 0 || g_select_screen.map.step != 0;
                                     return u16(f % 2 ? padbit::Cross : 0);
                                 });
    ASSERT_GT(frames, 0);
    EXPECT_FALSE(map_seen);
    EXPECT_EQ(g_route.stages[1], 6);
    EXPECT_EQ(g_route.stages[3], 6);
}

TEST_F(MenusTest, MapPageBuildsARouteWithRepeatsThenRetryAndAccept) {
    g_game_mode = kGameModeOriginal;
    g_players[0].present = 1;
    g_select_running = 1;
    select_profile(0, "ABC");
    start(select_body);
    MapSelect& m = g_select_screen.map;
    // Steer every step to area 3 (map position 2), retry once at the
    // question, then accept.
    bool retried = false;
    i32 toggle = 0;
    const i32 frames = run_until([] { return g_select_running == 0; }, [&](i32) -> u16 {
        // Nothing is held on every other call, so each button returned below arrives as a new
        // press.
        if (++toggle % 2) return 0;
        // The ship is confirmed only when the map page waits to close or has not been started; a
        // Cross at other times could answer the map instead.
        if (g_select_screen.ship.state == kShipChoosing && g_select_screen.leaving == 0 &&
            (m.state == kMapCloseWait || (m.state == 0 && m.step == 0)))
            return padbit::Cross;
        if (m.state == kMapQuestion) {
            // Answer 1 is retry and answer 0 accepts. The first time, Right moves from 0 to 1 and
            // Cross confirms the retry; the second time, Left moves back if needed and Cross
            // accepts.
            if (!retried) {
                if (m.answer == 0) return padbit::Right;
                retried = true;
                return padbit::Cross;
            }
            return m.answer == 1 ? padbit::Left : padbit::Cross;
        }
        // The test of `step` comes before the array access, so a step beyond 3 is never used as an
        // index. An unset step gets no press, since there is no position to steer from yet.
        if (m.state != kMapChoosing || m.step > 3 || m.route[m.step] == kRouteUnset) return 0;
        return m.route[m.step] == 2 ? padbit::Cross : padbit::Right;
    });
    ASSERT_GT(frames, 0);
    EXPECT_TRUE(retried);
    EXPECT_EQ(g_route.stages[1], 3);
    EXPECT_EQ(g_route.stages[2], 3);
    EXPECT_EQ(g_route.stages[3], 3);
    const RouteRow row = {{1, 3, 3, 3, 9}};
    EXPECT_EQ(g_record_keeping.profile.last_route, route_find(&row));
}

// ---- Ship select -----------------------------------------------------------------

TEST_F(MenusTest, ShipCursorSkipsTheSecondSetWithoutTheMedals) {
    for (const u8 medals : {u8(0), u8(1)}) {
        SelectScreen& s = g_select_screen;
        s = {};
        ship_select_init(&s);
        s.ship.second_set = medals;
        std::vector<i32> cursors;
        // The limit of 400 frames keeps a stuck cursor from hanging the test: the list then stays
        // short and the comparison fails.
        for (i32 f = 0; f < 400 && cursors.size() < 5; ++f) {
            // A press is given only when the view and all four panels are at rest. The page is
            // stepped directly, without frame(), so only `buttons` is written and the odd frames
            // alone supply the press and release.
            const bool idle = s.ship.view.state == kViewIdle && s.ship.panels[0].state == 0 &&
                              s.ship.panels[1].state == 0 && s.ship.panels[2].state == 0 && s.ship.panels[3].state == 0;
            g_pad_state[0].buttons = idle && f % 2 ? padbit::Right : 0;
            const i32 before = s.ship.cursor;
            ship_select_step(&s);
            if (s.ship.cursor != before) cursors.push_back(s.ship.cursor);
        }
        // With the second set the cursor runs over five ships and wraps from 4 to 0; without it,
        // it wraps from 2 to 0.
        const std::vector<i32> expected = medals ? std::vector<i32>{1, 2, 3, 4, 0} : std::vector<i32>{1, 2, 0, 1, 2};
        EXPECT_EQ(cursors, expected) << int(medals);
    }
    // L1 and R2 together: variant 3.
    SelectScreen& s = g_select_screen;
    s = {};
    ship_select_init(&s);
    // The first 59 frames hold nothing, so the page has opened before both shoulder buttons go
    // down together in the last one.
    for (i32 f = 0; f < 60; ++f) {
        g_pad_state[0].buttons = f == 59 ? padbit::L1 | padbit::R2 : 0;
        ship_select_step(&s);
    }
    EXPECT_EQ(s.ship.variant, 3);
}

// ---- End of a game ----------------------------------------------------------------

TEST_F(MenusTest, LockRatio) {
    struct Case {
        u16 kills, appeared;
        u8 ratio;
    };
    // The ratio is kills * 100 / appeared in whole percent, but at least 1 once there is a kill: 1
    // of 200 shows 1. With none appeared it is kills * 100 kept to one byte: 3 gives 300 - 256 =
    // 44, and 256 gives 0, raised to 1.
    for (const Case c : {Case{50, 100, 50}, Case{1, 200, 1}, Case{0, 0, 0}, Case{0, 10, 0}, Case{3, 0, 44},
                         Case{256, 0, 1}, Case{200, 200, 100}}) {
        g_enemy_tallies.destroyed_by_locks = c.kills;
        g_enemy_tallies.appeared = c.appeared;
        PlayerSummary s;
        end_summary_fill(&s);
        EXPECT_EQ(s.lock_ratio, c.ratio) << c.kills << " / " << c.appeared;
    }
}

TEST_F(MenusTest, MessagePriorities) {
    select_profile(0, "ABC");
    struct Case {
        u16 medals;
        u8 unlock_status;
        u32 score, best;
        i8 message;
    };
    // 140,000 .. 10,000 fill the built-in table: 200,000 ranks, 5,000 does not.
    for (const Case c : {
             // The order is new ship, then ranked, then new best. All three medal bits announce
             // the ship only while the unlock status does not already hold it; the second case has
             // that status and falls through to the ranking, though its score is also a new best.
             Case{0x07, 0, 200000, 200000, kMessageNewShip},
             Case{0x07, kUnlockAllMedals, 200000, 200000, kMessageRanked},
             Case{0x03, 0, 200000, 100, kMessageRanked},
             Case{0x03, 0, 5000, 5000, kMessageNewBest},
             Case{0x03, 0, 5000, 9000, kNoMessage},
             Case{0x00, 0, 0, 0, kNoMessage},
         }) {
        // Loaded afresh for each case, and before the fields below are written, so that the load
        // cannot replace the case's own values.
        profile_load();
        g_record_keeping.unlock_status = c.unlock_status;
        g_record_keeping.not_ranked = 0;
        g_record_keeping.profile.medals = c.medals;
        g_record_keeping.profile.best_by_mode[0][0] = c.best;
        g_record_keeping.top_ship = 0;
        g_players[0].game_best = c.score;
        g_players[0].ship_type = 0;
        PlayerSummary s;
        end_summary_fill(&s);
        // The stored best is compared for equality, so it is expected to include this game's score
        // already. Two zeros are equal but do not count as a new best.
        EXPECT_EQ(s.new_best, c.best == c.score && c.score != 0);
        EXPECT_EQ(end_message_choose(s), c.message) << c.medals << " " << c.score;
    }
}

void end_body(void*, u32) { game_end_sequence(0); }

TEST_F(MenusTest, EndOfGameTakesNoPressBeforeFrame181) {
    select_profile(0, "ABC");
    profile_load();
    g_record_keeping.profile.last_route = 12;
    g_game_mode = kGameModeOriginal;
    start(end_body);
    g_frame_counter = 0;
    i32 closing_frame = -1;
    // g_end_sequence is null before the task opens it as well as after it closes. The counter,
    // which the script advances, keeps the first frames from being taken for the end.
    const i32 frames = run_until([] { return g_end_sequence == nullptr && g_frame_counter > 5; },
                                 [&](i32 f) {
                                     // Recorded once, at the first call that sees the closing; the
                                     // `closing_frame < 0` test keeps later frames from replacing
                                     // it.
                                     if (g_end_sequence && g_end_sequence->closing && closing_frame < 0)
                                         closing_frame = g_end_sequence->frame;
                                     ++g_frame_counter;
                                     return u16(f % 2 ? padbit::Cross : 0);
                                 });
    ASSERT_GT(frames, 0);
    // Presses on every other frame: the first one after frame 180.
    EXPECT_EQ(closing_frame, 182);
    // Routes are marked one bit each, eight to a byte: route 12 = 1 * 8 + 4 is bit 4 of byte 1.
    EXPECT_EQ(g_record_keeping.profile.routes_flown[1], 1 << 4);
}

TEST_F(MenusTest, EndOfGameWithoutAProfileClosesAtOnceAndMarksNoRoute) {
    profile_load();
    g_record_keeping.profile.last_route = 12;
    start(end_body);
    g_frame_counter = 0;
    const i32 frames = run_until([] { return g_end_sequence == nullptr && g_frame_counter > 5; }, [](i32) {
        ++g_frame_counter;
        return u16(0);
    });
    // 2 + 1 frames of set-up, 41 of the closing, 320 + 60 of the banner, 2.
    EXPECT_EQ(frames, 3 + 41 + 380 + 2);
    // Route 12 would be marked in this byte, so 0 shows that nothing was recorded.
    EXPECT_EQ(g_record_keeping.profile.routes_flown[1], 0);
}

// ---- Final results -----------------------------------------------------------------

TEST(FinalBonus, GaugeLocksLivesAndTheirCaps) {
    struct Case {
        i32 gauge, ship;
        u32 tally;
        i8 lives;
        u32 encroachment, lock_count, lock_bonus, lives_bonus, sum;
    };
    const i32 pc = kGaugeOnePercent;
    for (const Case c : {
             Case{0, 0, 0, 0, 10000000, 0, 0, 1000000, 11000000},
             Case{12 * pc + pc / 2, 0, 10, 2, 8750000, 10, 100000, 3000000, 11850000},
             Case{kGaugeFull, 1, 40000, -1, 0, 33333, 999990000, 0, 999990000},
             Case{kGaugeFull + 5 * pc, 0, 200000, 0, 0, 100000, 1000000000, 1000000, 1000000000},
             Case{-pc, 0, 0, 0, 10000000, 0, 0, 1000000, 11000000},
             Case{50 * pc, 2, 5000, 0, 5000000, 1000, 1000000000, 1000000, 1000000000},
             Case{50 * pc, 2, 0x10005, 0, 5000000, 5, 5000000, 1000000, 11000000},
         }) {
        EndSequenceWork w{};
        // The sum is capped at 1,000,000,000: 5,000,000 + 1,000,000,000 + 1,000,000 still gives
        // 1,000,000,000. The second case stays below it: 8,750,000 + 100,000 + 3,000,000 =
        // 11,850,000.
        EXPECT_EQ(final_bonuses_compute(&w, c.gauge, c.ship, c.tally, c.lives), c.sum) << c.gauge << " " << c.ship;
        // Each percent of the gauge takes 100,000 from 10,000,000, and half percents count: 12.5
        // leaves 8,750,000. A gauge below 0 counts as empty and one above full gives 0.
        EXPECT_EQ(w.encroachment_bonus, c.encroachment) << c.gauge;
        // A lock is worth 10,000, 30,000 or 1,000,000 for ships 0, 1 and 2, and the count is
        // capped so that the bonus stays within 1,000,000,000: 33,333 * 30,000 = 999,990,000. For
        // ship 2 only the low 16 bits of the tally count, so 0x10005 gives 5; ship 0's 200,000 is
        // not cut that way.
        EXPECT_EQ(w.lock_count, c.lock_count) << c.tally;
        EXPECT_EQ(w.lock_bonus, c.lock_bonus) << c.tally;
        // The bonus is 1,000,000 * (lives + 1), so 0 lives still earn 1,000,000 and -1 earns
        // nothing.
        EXPECT_EQ(w.lives_bonus, c.lives_bonus) << int(c.lives);
    }
}

// ---- Ranking display ---------------------------------------------------------------

TEST_F(MenusTest, TenDisplaysShowTheTenTables) {
    g_ranking_cycle = 0;
    for (i32 i = 0; i < 10; ++i) {
        RankingDisplayWork w{};
        ranking_display_open(&w, 0);
        // Each opening takes the next table, ordinary mode first: table 7 is ship 7 % 5 = 2 in
        // special mode. After the tenth the cycle is back at 0.
        EXPECT_EQ(w.table, i);
        EXPECT_EQ(w.ship, i % 5);
        EXPECT_EQ(w.special, i > 4);
        EXPECT_EQ(w.page, 0);
    }
    EXPECT_EQ(g_ranking_cycle, 0);
}

TEST_F(MenusTest, ANewPlaceOpensItsTableAndPage) {
    g_game_mode = kGameModeOriginal;
    std::memset(g_record_keeping.ranking_place, kNoPlace, sizeof g_record_keeping.ranking_place);
    g_record_keeping.ranking_place[2] = 8;  // ninth place with ship 2
    // A second place, further on, shows that opening takes the first table with a place and that
    // the next change goes on to table 3, not straight to this one.
    g_record_keeping.ranking_place[4] = 11;
    RankingDisplayWork w{};
    ranking_display_open(&w, 1);
    EXPECT_EQ(w.table, 2);
    // Places count from 0 and a page has seven rows: 8 = 1 * 7 + 1 is page 1, row 1.
    EXPECT_EQ(w.page, 1);
    EXPECT_TRUE(w.entry_mode);
    for (i32 row = 0; row < kRankingRowsPerPage; ++row) EXPECT_EQ(ranking_row_highlighted(w, row), row == 1) << row;
    // Nothing changes while an element fades; then table 3, page 0.
    EXPECT_EQ(ranking_page_change(&w), 0);
    // The fades are ended by hand. The page turns only once these elements and all the rows have
    // reached 100, which lets the test do without running the display's frames.
    for (RankingElement* e : {&w.title, &w.line, &w.ship_name, &w.ranking, &w.designation, &w.bar}) e->c = 100;
    for (RankingElement& e : w.rows) e.c = 100;
    EXPECT_EQ(ranking_page_change(&w), 1);
    EXPECT_EQ(w.table, 3);
    EXPECT_EQ(w.page, 0);
    EXPECT_EQ(ranking_row_highlighted(w, 1), 0);

    // A place on the first page: the first change turns to page 1 of the
    // same table; no place: the table of the ship flown.
    g_record_keeping.ranking_place[2] = 3;
    RankingDisplayWork first{};
    ranking_display_open(&first, 1);
    EXPECT_EQ(first.page, 0);
    EXPECT_EQ(ranking_row_highlighted(first, 3), 1);
    for (RankingElement& e : first.rows) e.c = 100;
    for (RankingElement* e : {&first.title, &first.line, &first.ship_name, &first.ranking, &first.designation, &first.bar})
        e->c = 100;
    ranking_page_change(&first);
    EXPECT_EQ(first.table, 2);
    EXPECT_EQ(first.page, 1);
    std::memset(g_record_keeping.ranking_place, kNoPlace, sizeof g_record_keeping.ranking_place);
    g_game_mode = kGameModeSpecial;
    g_players[0].ship_type = 1;
    g_players[0].ship_set = 1;
    RankingDisplayWork none{};
    ranking_display_open(&none, 1);
    // Type 1 of the second set is ship 3 + 1 = 4, and special mode adds 5, giving table 9. With no
    // place to show, entry mode stays off even though the display was opened with 1.
    EXPECT_EQ(none.table, 9);
    EXPECT_FALSE(none.entry_mode);
    // The player record is global and was changed by this test, so it is cleared for the tests
    // that follow.
    g_players[0] = {};
}

TEST(RankingRows, BlockedNamesAndAZeroScore) {
    // Room for three letters and for the ten digits of the largest 32-bit score, each with its
    // terminating zero.
    char name[4], score[11];
    ranking_row_texts(RankingEntry{0, {'K', 'K', 'K'}, kNoProfile}, name, score);
    EXPECT_STREQ(name, "***");
    EXPECT_STREQ(score, "0");
    // The two unprintable codes become spaces, so the name keeps its three columns. The score is
    // above 2,147,483,647 and would come out negative if it were printed as signed.
    ranking_row_texts(RankingEntry{4000000000u, {'A', 0x7E, 0x10}, 0}, name, score);
    EXPECT_STREQ(name, "A  ");
    EXPECT_STREQ(score, "4000000000");
}

}  // namespace
