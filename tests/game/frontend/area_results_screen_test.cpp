// The area results screen: the boss bonus and the grade of the gauge after
// it, the record, the gauge strips, and the screen's timeline with the
// flow's hand-over.
#include <cstring>
#include <map>

#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/area_results_screen.h"
#include "game/frontend/records/area_results.h"
#include "game/draw2d/sprite_pair.h"
#include "tests/game/frontend/play_screen_fixture.h"

namespace frontend_test {
namespace {

TEST(AreaResultsScreenMaths, TheBossBonusFallsFromTwentyAfterThePar) {
    struct Case {
        i32 area, index;
        u32 time;
        i32 bonus;
    } cases[] = {
        {2, 0, 30 * 60, 20},             // within the par
        {2, 0, 30 * 60 + 1, 19},
        {3, 0, 30 * 60 + 19 * 60, 1},    // 19 s after it
        {4, 0, 30 * 60 + 20 * 60, 0},    // 20 s or more
        {5, 1, 50 * 60, 20},             // the second area's par
        {6, 2, 70 * 60 + 600, 10},       // the third's, 10 s after
        {1, 0, 0, 0},                    // areas outside 2..6 earn none
        {9, 2, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(area_results_boss_bonus(c.area, c.index, c.time), c.bonus) << c.time;
}

TEST(AreaResultsScreenMaths, GradesTiersNamesAndStrips) {
    struct Grade {
        i32 percent;
        const char* text;
        i32 points;
    } grades[] = {{0, "S", 1000000}, {kGaugeOnePercent / 2, "A", 500000}, {92 * kGaugeOnePercent, "E", 400000},
                  {97 * kGaugeOnePercent, "E", 500000}, {99 * kGaugeOnePercent, "E", 1000000},
                  {85 * kGaugeOnePercent, "D-", 100000}};
    for (const Grade& g : grades) {
        EXPECT_STREQ(grade_text(g.percent), g.text) << g.percent;
        EXPECT_EQ(grade_points(g.percent), g.points) << g.percent;
    }
    for (auto [p, tier] : std::map<i32, u8>{{40, 0}, {39, 1}, {20, 1}, {19, 2}, {0, 2}}) {
        area_results_set_tier(p);
        EXPECT_EQ(g_encroachment_tier, tier) << p;
    }
    EXPECT_STREQ(area_results_short_name(9), "SL-F");
    EXPECT_STREQ(area_results_short_name(7), "");
    EXPECT_STREQ(area_results_short_name(12), "");
    EXPECT_STREQ(area_results_short_name(4), "EM-T");

    u16 ramp[256];
    for (u16 i = 0; i < 256; ++i) ramp[i] = u16(i + 1);
    for (auto [p, lit] : std::map<i32, i32>{{100, 3}, {75, 12}, {50, 21}, {0, 48}, {-5, 48}, {120, 3}}) {
        u16 out[kGaugeSegment];
        area_results_gauge_segment(p, ramp, out);
        EXPECT_EQ(out[lit - 1], lit) << p;
        if (lit < kGaugeSegment) {
            EXPECT_EQ(out[lit], 0x8008) << p;
        }
    }
    EXPECT_EQ(area_results_wipe_edge(0), 0);
    EXPECT_EQ(area_results_wipe_edge(48), 432);
}

class ResultsScreen : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        task_system_init();
        saved_block_ = g_area_results;
        // The screen clears its work when its task starts; the frame count
        // read before that must not be an earlier screen's.
        std::memset(screen_work_area(), 0, kScreenWorkAreaSize);
        area_results_reset();
        g_interstitial_state = 1;
        g_game_mode = kGameModeOriginal;
        player1.present = player1.active = 1;
        player1.score = 0;
    }
    void TearDown() override {
        g_area_results = saved_block_;
        g_interstitial_state = 0;
        PlayScreenTest::TearDown();
    }
    AreaResultsScreen& screen() { return *static_cast<AreaResultsScreen*>(screen_work_area()); }
    // Runs the screen until its task has ended; `ready` is the screen
    // frame at which the flow reports the next stage loaded.
    struct Timeline {
        i32 phase1 = -1, done = -1, phase2 = -1, points = -1, end = -1;
    };
    Timeline run(i32 ready) {
        Timeline t;
        for (i32 f = 0; f < 2000; ++f) {
            if (g_area_results.phase == 0 && screen().frame >= ready) g_interstitial_state = 2;
            tables();
            task_run_all();
            task_tidy();
            g_vblank_total = u16(g_vblank_total + 2);
            ++g_frame_counter;
            const i32 sf = screen().frame;
            if (t.phase1 < 0 && g_area_results.phase == 1) t.phase1 = sf;
            if (t.done < 0 && g_area_results.done) {
                t.done = sf;
                EXPECT_EQ(g_interstitial_state, 0);
            }
            if (t.phase2 < 0 && g_area_results.phase == 2) t.phase2 = sf;
            if (t.points < 0 && player1.score != 0) t.points = screen().rank_clock;
            bool alive = false;
            for (const Ptr32<TaskSlot>& slot : g_task_active)
                alive |= slot && slot->task_id == kTaskCallOverlay;
            if (!alive) {
                t.end = f;
                break;
            }
        }
        return t;
    }
    AreaResultsBlock saved_block_{};
};

TEST_F(ResultsScreen, TheFirstAreaTakesItsBonusGradeAndPointsOnTheScreensTimeline) {
    set_gauge(35 * kGaugeOnePercent + kGaugeOnePercent / 4);
    g_encroachment_target = g_encroachment;
    g_area_results.boss_time = 30 * 60 + 19 * 60;  // 1 % of bonus
    ASSERT_NE(area_results_start(2, 2, 4), nullptr);
    const Timeline t = run(100);
    const AreaResultsScreen& s = screen();
    EXPECT_EQ(s.boss_bonus, 1);
    EXPECT_EQ(s.encroachment_after, 34 * kGaugeOnePercent + kGaugeOnePercent / 4);
    EXPECT_EQ(g_area_results.area_index, 0);
    EXPECT_EQ(g_area_results.encroachment[0], s.encroachment_after);
    EXPECT_EQ(g_area_results.encroachment_average, s.encroachment_after);
    EXPECT_EQ(s.condition_points, 200000);  // "C+"
    EXPECT_EQ(g_encroachment, s.encroachment_after);  // the real gauge was driven down
    EXPECT_EQ(g_encroachment_tier, 1);
    // The next stage was ready early: the screen still stays 308 frames.
    EXPECT_EQ(t.phase1, kResultsMinimumFrames + 1);
    EXPECT_EQ(t.done, t.phase1 + 37);
    EXPECT_EQ(t.phase2, t.phase1 + 51);
    EXPECT_EQ(t.points, kResultsPointsClock);
    EXPECT_EQ(player1.score, 200000u);
    EXPECT_EQ(g_hud.gauge_visible, 1);
}

TEST_F(ResultsScreen, ALateStageKeepsTheScreenAndAnAbsentPlayerEarnsNothing) {
    g_area_results.encroachment[0] = 40 * kGaugeOnePercent;
    g_area_results.encroachment[1] = 21 * kGaugeOnePercent + 1;
    set_gauge(10 * kGaugeOnePercent);
    g_area_results.boss_time = 0;  // 20 % of bonus: below 0 becomes 0
    player1.present = 0;
    ASSERT_NE(area_results_start(4, 6, 9), nullptr);
    const Timeline t = run(500);
    EXPECT_EQ(screen().encroachment_after, 0);
    EXPECT_EQ(screen().condition_points, 1000000);  // an exact 0: "S"
    EXPECT_EQ(g_area_results.area_index, 2);
    EXPECT_EQ(g_area_results.encroachment_average, (61 * kGaugeOnePercent + 1) / 3);
    EXPECT_GE(t.phase1, 501);
    EXPECT_LE(t.phase1, 502);
    EXPECT_EQ(player1.score, 0u);
    // The gauge strips: three areas lit in the mask, the second at 21 %.
    u16 mask[256], gauge[256], ramp[256];
    const VramRect mask_row = {768, 326, 256, 1}, gauge_row = {768, 327, 256, 1}, ramp_row = {768, 267, 256, 1};
    copy_vram_to_memory(&mask_row, mask);
    copy_vram_to_memory(&gauge_row, gauge);
    copy_vram_to_memory(&ramp_row, ramp);
    EXPECT_EQ(mask[15], 0);
    EXPECT_EQ(mask[16 + 2 * 48], 0xFFFF);
    EXPECT_EQ(mask[16 + 3 * 48], 0);
    u16 expected[48];
    area_results_gauge_segment(21, ramp, expected);
    EXPECT_TRUE(std::equal(expected, expected + 48, gauge + 16 + 48));
    EXPECT_EQ(std::string(area_results_short_name(screen().next_area)), "SL-F");
}

// Beside the map each area so far shows its percentage, fading in one after
// the other; the current one follows its falling bar, the past ones end
// bluish grey.
TEST_F(ResultsScreen, TheAreasPercentagesStandBesideTheMap) {
    g_area_results.encroachment[0] = 40 * kGaugeOnePercent;
    g_area_results.encroachment[1] = 5 * kGaugeOnePercent + 1;
    set_gauge(30 * kGaugeOnePercent);
    g_area_results.boss_time = 0;  // 20 % of bonus: 10 % after it
    ASSERT_NE(area_results_start(4, 6, 9), nullptr);
    // The glyphs of the text set in 10-pixel cells from (x, y).
    auto run_at = [](const std::vector<const PacketSprite*>& sprites, i32 x, i32 y) {
        std::vector<const PacketSprite*> out;
        for (const PacketSprite* s : sprites)
            if (s->xy.x >= x && s->xy.x < x + 40 && s->xy.y >= y - 10 && s->xy.y < y + 10) out.push_back(s);
        return out;
    };
    u32 hundred = 0;
    for (i32 f = 0; f < 300; ++f) {
        tables();
        task_run_all();
        task_tidy();
        g_vblank_total = u16(g_vblank_total + 2);
        ++g_frame_counter;
        const i32 c = screen().rank.counter - 1;  // the RANK element's clock of this frame
        const auto sprites = linked_sprites(4);
        if (c == 9) {
            EXPECT_TRUE(run_at(sprites, 76, 20).empty());
        }
        if (c == 30) hundred = u32(run_at(sprites, 108, 54).size());  // "100%"
        if (c == 90) {
            const auto first = run_at(sprites, 76, 20), second = run_at(sprites, 108, 34), current = run_at(sprites, 108, 54);
            EXPECT_EQ(first.size(), 3u);    // "40%"
            EXPECT_EQ(second.size(), 2u);   // " 5%"
            ASSERT_EQ(current.size(), 3u);  // "10%"
            EXPECT_EQ(first[0]->r, 96);
            EXPECT_EQ(first[0]->b, 112);
            EXPECT_EQ(current[0]->r, 128);
            EXPECT_EQ(current[0]->b, 128);
            break;
        }
    }
    EXPECT_EQ(hundred, 4u);
}

// The texture page in effect for the sprite at (x, y) of a front-table entry
// (-1 none): the draw mode met last before it along the list.
i32 page_at(u32 entry, i32 x, i32 y) {
    i32 page = -1;
    for (u32 a = g_front_ot[entry]; !is_end_tag(a) && !ot_is_table_entry(a); a = *from32<u32>(a)) {
        const u32 word = from32<u32>(a)[1];
        if (word >> 24 == 0xE1) page = i32(word & 0x1F);
        const auto* s = from32<const PacketSprite>(a);
        if ((word >> 24 & 0xFC) == 0x64 && s->xy.x == x && s->xy.y == y) return page;
    }
    return -1;
}

// The gauge number's point and percent sign and the bonus's percent sign are
// cells of the HUD's second page; the digits are on the first.
TEST_F(ResultsScreen, TheNumbersSignsComeFromTheSecondHudPage) {
    set_gauge(35 * kGaugeOnePercent);
    ASSERT_NE(area_results_start(2, 2, 4), nullptr);
    for (i32 f = 0; f < 100; ++f) {
        tables();
        task_run_all();
        task_tidy();
        ++g_frame_counter;
    }
    EXPECT_EQ(page_at(4, -6 + 38, -91), kHudPage);        // the units digit
    EXPECT_EQ(page_at(4, -6 + 60, -91 + 9), kHudPage2);   // the point
    EXPECT_EQ(page_at(4, -6 + 111, -91 + 5), kHudPage2);  // the percent sign
    EXPECT_EQ(page_at(4, 82, -44), kHudPage);             // the bonus's units
    EXPECT_EQ(page_at(4, 105, -39), kHudPage2);           // its percent sign
}

TEST_F(ResultsScreen, AnAreaIndexOutsideTheRouteEndsAtOnce) {
    ASSERT_NE(area_results_start(1, 1, 2), nullptr);
    g_encroachment_tier = 2;
    const Timeline t = run(0);
    EXPECT_EQ(g_area_results.area_index, -1);
    EXPECT_EQ(g_encroachment_tier, 0);
    EXPECT_EQ(g_area_results.done, 1);
    EXPECT_LE(t.end, 5);
}

}  // namespace
}  // namespace frontend_test
