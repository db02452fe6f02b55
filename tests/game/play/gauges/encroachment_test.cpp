// The encroachment gauge: start values, weights and factors, the shown
// gauge's rise and fall, the full gauge by mode, and the tallies.
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace play_test;

// Gives each test one live enemy whose type row carries the weight 65,536. The drops and rises
// expected below are worked out from that weight, so changing it in SetUp changes them too.
class GaugeTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        enemy_row(0, state_log, sizeof(EnemyRecord), 65536);
        enemy_ = spawn_enemy(0);
        ASSERT_NE(enemy_, nullptr);
    }
    EnemyRecord* enemy_ = nullptr;
};

TEST_F(GaugeTest, StartValuesByMode) {
    struct Case {
        u8 mode;
        i32 shown;
        u8 tier;
    };
    // Modes other than 0 and 1 start as the special mode does.
    for (const Case c : {Case{0, kGaugeFull / 2, 0}, Case{1, 0, 2}, Case{2, 0, 2}}) {
        g_game_mode = c.mode;
        // Values that no mode starts with, so a field the reset leaves out shows up in the checks.
        g_encroachment = 12345;
        g_end_flag = 1;
        g_enemy_tallies.appeared = 9;
        encroachment_reset();
        EXPECT_EQ(g_encroachment, c.shown) << int(c.mode);
        EXPECT_EQ(g_encroachment_target, c.shown);
        EXPECT_EQ(g_encroachment_percent, c.shown / kGaugeOnePercent);
        EXPECT_EQ(g_encroachment_tier, c.tier);
        EXPECT_EQ(g_end_flag, 0);
        EXPECT_EQ(g_enemy_tallies.appeared, 0);
    }
}

TEST_F(GaugeTest, ADestroyedEnemyLowersBothByItsScaledWeight) {
    struct Case {
        u8 mode, tier;
        i32 target;
        i32 drop;
    };
    // The weight loses its low 8 bits before it is scaled and gets them back after: 65,536 becomes
    // 256, 256 x 819 / 1,024 truncates to 204, and 204 x 256 is 52,224. Scaling the whole weight
    // would give 52,416.
    const Case cases[] = {
        {0, 0, 40 * kGaugeOnePercent, 65536},
        {1, 0, 40 * kGaugeOnePercent, 131072},  // the special mode doubles it
        {0, 2, 25 * kGaugeOnePercent, 52224},   // factor 819
        {2, 2, 25 * kGaugeOnePercent, 52224},   // other modes score as the original
    };
    for (const Case& c : cases) {
        g_game_mode = c.mode;
        encroachment_set(c.target);
        // Written by hand because the tier picks the factor: 25 % in mode 0 would be tier 1 by the
        // tier rule, and these cases want tier 2.
        g_encroachment_tier = c.tier;
        enemy_destroyed_by_shot(enemy_, 0, 0);
        EXPECT_EQ(g_encroachment, c.target - c.drop) << int(c.mode) << " " << int(c.tier);
        EXPECT_EQ(g_encroachment_target, c.target - c.drop);
    }
    // The appear factor at tier 0, 50 %: 747 of 1,024.
    g_game_mode = 0;
    g_encroachment_tier = 0;
    encroachment_set(50 * kGaugeOnePercent);
    enemy_appeared(enemy_);
    // 256 x 747 / 1,024 truncates to 186, so the target rises by 47,616.
    EXPECT_EQ(g_encroachment_target, 50 * kGaugeOnePercent + ((256 * 747 / 1024) << 8));
    EXPECT_EQ(g_encroachment, 50 * kGaugeOnePercent) << "appearing moves only the target";
}

TEST_F(GaugeTest, TheShownGaugeRisesByARateAndFallsByATenth) {
    encroachment_set(50 * kGaugeOnePercent);
    g_encroachment_target = 75 * kGaugeOnePercent;
    encroachment_update();
    // The gap is 25 %, but only 10 % of the gauge counts toward the rate: 655,360 / 180 gives
    // 3,640 for this frame.
    EXPECT_EQ(g_encroachment, 50 * kGaugeOnePercent + 655360 / 180);  // at most 10 % over the divisor
    g_encroachment_target = g_encroachment + 100;
    encroachment_update();
    EXPECT_EQ(g_encroachment_target - g_encroachment, 100 - 6) << "at least 6 a frame";
    // The 94 left take 16 updates: 15 steps of 6 leave 4, and the last step is cut to fit. The
    // other four updates must not move the gauge.
    for (int i = 0; i < 20; ++i) encroachment_update();
    EXPECT_EQ(g_encroachment, g_encroachment_target) << "never past the goal";

    const i32 from = g_encroachment, goal = 20 * kGaugeOnePercent;
    g_encroachment_target = goal;
    encroachment_update();
    // Falling has no cap like the rise: the step is a tenth of the whole remaining distance, so it
    // gets smaller each frame. Under a distance of 10 that tenth truncates to 0, which is why the
    // exact landing is checked further down.
    EXPECT_EQ(g_encroachment, from + (goal - from) / 10);
    int frames = 1;
    EXPECT_TRUE(test_support::wait_for("the gauge at its target", 499, [&] { return g_encroachment == goal; }, [&] {
        encroachment_update();
        ++frames;
    }));
    EXPECT_EQ(g_encroachment, goal) << "lands exactly";
}

TEST_F(GaugeTest, TheTargetMayExceedTheFullGauge) {
    encroachment_set(90 * kGaugeOnePercent);
    // Both sums come to 130 %. The target stops at its own maximum, the shown gauge at full.
    encroachment_target_add(40 * kGaugeOnePercent);
    EXPECT_EQ(g_encroachment_target, kGaugeTargetMax);
    encroachment_shown_add(40 * kGaugeOnePercent);
    EXPECT_EQ(g_encroachment, kGaugeFull);
}

TEST_F(GaugeTest, AFullGaugeEndsTheOriginalGameExceptInTheFinalArea) {
    PlayerRecord& p = player_in_play();
    // Static because the pass for area 5 leaves the lock held, so the target's address must
    // outlast the test body.
    static LockTarget target;
    target = {};
    for (const i16 area : {1, 5}) {
        SCOPED_TRACE(area);
        g_area_level = area;
        g_end_flag = 0;
        // The first pass leaves the stop flag set, which would freeze the gauge in the second one.
        g_encroachment_control = {};
        lock_slots_clear(&p);
        lock_slot_acquire(&p, &target);
        encroachment_set(kGaugeFull - 5);  // the minimum step of 6 reaches the goal
        g_encroachment_target = kGaugeFull;
        encroachment_update();
        EXPECT_EQ(g_encroachment, kGaugeFull);
        EXPECT_EQ(g_encroachment_control.stop, 1);
        EXPECT_EQ(g_end_flag, area == 5 ? 0 : 1);
        EXPECT_EQ(!p.lock_head, area != 5) << "the locks are released";
        // Stopped: nothing changes the gauge any more.
        encroachment_lower(655360);
        EXPECT_EQ(g_encroachment, kGaugeFull);
    }
    // In the final area the target does not move either.
    g_encroachment_control = {};
    // The area is still 5 from the loop and the stop flag was just cleared, so it is the area
    // alone that keeps the target at 0.
    encroachment_set(0);
    encroachment_raise(655360);
    EXPECT_EQ(g_encroachment_target, 0);
}

TEST_F(GaugeTest, AFullGaugeCostsTheSpecialModeEveryFrame) {
    g_game_mode = kGameModeSpecial;
    g_area_level = 3;
    PlayerRecord& p = player_in_play();
    p.score = 5000;
    encroachment_set(kGaugeFull);
    // Each update at the full gauge takes 1,000 points, so three bring 5,000 down to 2,000. The
    // lock kill below then lowers the gauge, and the fourth update takes nothing.
    for (int i = 0; i < 3; ++i) encroachment_update();
    EXPECT_EQ(p.score, 2000u);
    EXPECT_EQ(g_end_flag, 0);
    EXPECT_EQ(g_encroachment_control.stop, 0);
    enemy_destroyed_by_lock(enemy_, 0x04, 0);
    encroachment_update();
    EXPECT_LT(g_encroachment, kGaugeFull);
    EXPECT_EQ(p.score, 2000u);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
}

TEST_F(GaugeTest, SpecialModeUpdateRules) {
    g_game_mode = kGameModeSpecial;
    // A direct change: its goal holds for 11 frames, whatever the target.
    encroachment_set(50 * kGaugeOnePercent);
    encroachment_add_direct(-5 * kGaugeOnePercent);
    EXPECT_EQ(g_encroachment_target, 45 * kGaugeOnePercent);
    // Puts the target back above the goal of 45 %, so a gauge that followed the target would not
    // fall. Eleven steps of a tenth shrink the distance of 5 % to about 1.6 %, which leaves the
    // gauge near 46.6 %.
    g_encroachment_target = 50 * kGaugeOnePercent;
    for (int i = 0; i < 11; ++i) encroachment_update();
    EXPECT_EQ(g_encroachment_control.direct_flag, 0);
    EXPECT_LT(g_encroachment, 47 * kGaugeOnePercent);  // a tenth of the distance a frame
    const i32 low = g_encroachment;
    encroachment_update();
    EXPECT_GT(g_encroachment, low) << "back toward the target";

    // The stage end state turning from 0 to 1 snaps the target to the gauge;
    // stage 8 holds the gauge.
    g_encroachment_target = 70 * kGaugeOnePercent;
    g_stage_end_state = 1;
    encroachment_update();
    EXPECT_EQ(g_encroachment_target, g_encroachment);
    g_stage_id = 8;
    // Well above the gauge, so that any movement in stage 8 would show.
    g_encroachment_target = 70 * kGaugeOnePercent;
    const i32 held = g_encroachment;
    encroachment_update();
    EXPECT_EQ(g_encroachment, held);

    // The full gauge's cost: area 7 only in stage 9, and only while the
    // stage runs.
    struct Case {
        i16 area, stage, end_state;
        bool costs;
    };
    // The second case differs from the first only in its area, and the third from the second only
    // in its stage, so each flip of the result has one cause.
    const Case cases[] = {{6, 3, 0, true}, {7, 3, 0, false}, {7, 9, 0, true}, {3, 3, -1, false}};
    PlayerRecord& p = player_in_play();
    for (const Case& c : cases) {
        p.score = 5000;
        g_area_level = c.area;
        g_stage_id = c.stage;
        g_stage_end_state = c.end_state;
        // Previous and current end state are made equal, so the update sees no change of state and
        // the stage end rule stays out of these cases.
        g_encroachment_control.last_stage_end_state = c.end_state;
        encroachment_set(kGaugeFull);
        encroachment_update();
        EXPECT_EQ(p.score, c.costs ? 4000u : 5000u) << c.area << " " << c.stage;
    }
}

TEST_F(GaugeTest, TiersFollowTheShownPercentByMode) {
    struct Case {
        u8 mode;
        u16 percent;
        u8 tier;
    };
    // Each pair sits on both sides of a limit: 20 and 40 in mode 0, 30 and 70 in mode 1. A lower
    // gauge gives a higher tier. Mode 3 at 69 % gives 1 as mode 1 does, where mode 0 would give 0.
    const Case cases[] = {{0, 19, 2}, {0, 20, 1}, {0, 39, 1}, {0, 40, 0},
                          {1, 29, 2}, {1, 30, 1}, {1, 69, 1}, {1, 70, 0}, {3, 69, 1}};
    for (const Case& c : cases) {
        g_game_mode = c.mode;
        g_encroachment_percent = c.percent;
        encroachment_tier_update();
        EXPECT_EQ(g_encroachment_tier, c.tier) << int(c.mode) << " " << c.percent;
    }
    // At 0 % the rule would choose tier 2, so the 1 left by the last case proves that this phase
    // skips the update.
    g_phase = -2;
    g_encroachment_percent = 0;
    encroachment_tier_update();
    EXPECT_EQ(g_encroachment_tier, 1) << "left alone";
}

// Both kills count as destroyed, overall and in the group, although their flags keep them out of
// the shot and lock tallies. Both escape calls raise the overall count, but only one of them
// reaches the group.
TEST_F(GaugeTest, TalliesAndGroupCounts) {
    const u16 id = enemy_group_alloc();
    enemy_group_add(id, enemy_);
    enemy_appeared(enemy_);
    enemy_destroyed_by_shot(enemy_, 0x02, 0);  // neither weapon bit: not a shot kill
    enemy_destroyed_by_lock(enemy_, 0x24, 0);  // bit 5: not a lock kill
    enemy_escaped(enemy_);
    enemy_escaped_gauge(enemy_);
    const EnemyTallies& t = g_enemy_tallies;
    EXPECT_EQ(t.appeared, 1);
    EXPECT_EQ(t.destroyed_by_shots, 0);
    EXPECT_EQ(t.destroyed_by_locks, 0);
    EXPECT_EQ(t.destroyed, 2);
    EXPECT_EQ(t.escaped, 2);
    const EnemyGroup* g = enemy_group_find(id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->appeared, 1);
    EXPECT_EQ(g->destroyed, 2);
    EXPECT_EQ(g->escaped, 1);
    EXPECT_EQ(enemy_type_column(0, 0), 65536u);
    EXPECT_EQ(enemy_type_column(4096 + 999, 0), 0u);  // past every stage's list
}

TEST(PiecewiseLookup, InterpolatesAndRounds) {
    const u32 t[11] = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    const u32 u[11] = {870, 849, 819, 798, 768, 747, 716, 686, 665, 645, 624};
    struct Case {
        const u32* table;
        i32 value, want;
    };
    // From 100 on the last segment is reused with the remainder: 100 reads
    // the 90 % entry.
    const Case cases[] = {{t, 0, 0}, {t, 5, 50}, {t, 99, 990}, {t, 100, 900}, {t, 105, 950},
                          {t, -3, -30}, {u, 25, 809}, {u, 7, 855}};
    for (const Case& c : cases) EXPECT_EQ(piecewise_lookup(c.value, c.table, 10), c.want) << c.value;
}

}  // namespace
