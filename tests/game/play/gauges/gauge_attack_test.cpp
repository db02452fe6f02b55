// The special attack: the gauge's announcement, the bonus, the nova's disc
// and blast ring damage, the volley's end.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/gauge_attack_draw.h"
#include "game/runtime/heap.h"
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using play_test::g_fakes;

// The attack lives in globals that outlast a test, so hooks and volley are cleared both before and
// after each one. The screen position starts at 0, which the boss test relies on for its first x.
class SpecialTest : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        scratch_reset();
        special_hooks_init();
        special_hooks_clear();
        special_volley_reset();
        g_special_state.screen_x = g_special_state.screen_y = 0;
    }
    void TearDown() override {
        special_hooks_clear();
        special_volley_reset();
        PlayTest::TearDown();
    }
    // One frame of the hooks with this frame's blast list.
    void frame() {
        // The blast list is emptied before the hooks run, so afterwards blasts() returns this
        // frame's entries alone.
        g_special_blasts.count = 0;
        special_hook_run();
        ++g_frame_counter;
    }
    std::vector<SpecialBlast> blasts() const {
        return {g_special_blasts.entries, g_special_blasts.entries + g_special_blasts.count};
    }
};

TEST_F(SpecialTest, TheGaugeLandsOnFullAndIsAnnouncedOncePerFilling) {
    PlayerRecord& p = player_in_play();
    p.gauge_announced = 0;
    p.special_gauge = kSpecialGaugeFull - 1000;
    // The gauge is 1000 short and gets 4096; the surplus 3096 is lost and the gauge stops exactly
    // at full. Reaching full sets the announced flag.
    special_gauge_add(&p, 4096);
    EXPECT_EQ(p.special_gauge, kSpecialGaugeFull);
    EXPECT_EQ(p.gauge_announced, 1);
    special_gauge_add(&p, 4096);
    EXPECT_EQ(p.special_gauge, kSpecialGaugeFull);
    special_gauge_add(&p, -5000);
    EXPECT_EQ(p.special_gauge, kSpecialGaugeFull - 5000) << "no lower cap";

    g_special_score = 777;
    g_special_tally = 5;
    // Starting an attack empties the gauge and clears the announced flag, so that the next filling
    // can be announced again. It also drops the score and tally left from before.
    special_attack_start(&p);
    EXPECT_EQ(g_special_score, 0) << "a new attack's own kills";
    EXPECT_EQ(g_special_tally, 0);
    // Zero means that no attack is running, which is why the tests below wait for the owner to
    // become 0.
    EXPECT_EQ(g_special_owner, 1);
    EXPECT_EQ(p.special_running, 1);
    EXPECT_EQ(p.special_gauge, 0);
    EXPECT_EQ(p.gauge_announced, 0);
    special_gauge_add(&p, kSpecialGaugeFull);
    EXPECT_EQ(p.gauge_announced, 0) << "not announced while the attack runs";
}

// The factor is the whole part of the tally's square root plus one, and the product is cut down to
// a multiple of 100. Tally 3 and score 1234 give 2 x 1234 = 2468, so 2400. The cut comes after the
// multiplication: 15 and 99 give 4 x 99 = 396, so 300, where cutting first would leave 0.
TEST_F(SpecialTest, TheBonusMultipliesByTheTallysRootAndDropsTheHundredsRemainder) {
    struct Case {
        u16 tally;
        i32 score, bonus;
    } cases[] = {{3, 1234, 2400}, {0, 0, 0}, {0, 1234, 1200}, {4, 1234, 3700}, {15, 99, 300}, {16, 1000, 5000}};
    for (const Case& c : cases) EXPECT_EQ(special_bonus(c.tally, c.score), c.bonus) << c.tally << " " << c.score;
}

// Shape 0 is the disc and shape 1 the blast ring. The disc's first eight entries are kept to show
// the damage changing from 1 to 64 after four of them.
TEST_F(SpecialTest, TheNovasDiscDealsOneThenSixtyFourAndItsBlastRing512) {
    PlayerRecord& p = player_in_play();
    p.special_gauge = kSpecialGaugeFull;
    special_attack_start(&p);
    std::vector<u32> disc;
    bool ring = false;
    ASSERT_TRUE(test_support::wait_for("the attack's end", 200, [&] { return !g_special_owner; }, [&] {
        frame();
        for (const SpecialBlast& b : blasts()) {
            if (b.shape == 0 && disc.size() < 8) disc.push_back(b.damage);
            if (b.shape == 1) {
                ring = true;
                EXPECT_EQ(b.damage, 512u);
                // Both are squared distances, so the ring is a band with a hole in the middle.
                EXPECT_LT(b.radius2, b.outer2);
            }
        }
    }));
    ASSERT_EQ(disc.size(), 8u);
    EXPECT_EQ(disc, (std::vector<u32>{1, 1, 1, 1, 64, 64, 64, 64}));
    EXPECT_TRUE(ring);
    EXPECT_EQ(g_special_owner, 0) << "the attack ended";
    EXPECT_EQ(p.special_running, 0);
    // The closing pop-up is requested exactly once, even for a bonus of zero.
    EXPECT_EQ(g_fakes.volley_popups, std::vector<i32>{0});
    EXPECT_EQ(g_special_score, 0) << "nothing destroyed pays nothing";
}

TEST_F(SpecialTest, TheBonusIsPaidWhenThePresentationEnds) {
    PlayerRecord& p = player_in_play();
    p.score = 0;
    special_attack_start(&p);
    // Set after the start, because special_attack_start clears both values.
    g_special_score = 1234;
    g_special_tally = 3;
    ASSERT_TRUE(test_support::wait_for("the attack's end", 400, [&] { return !g_special_owner; }, [&] {
        frame();
    }));
    EXPECT_EQ(g_special_owner, 0);
    // Tally 3 doubles 1234 to 2468, cut to 2400. The result replaces the attack's score and is
    // added to the player's.
    EXPECT_EQ(g_special_score, 2400);
    EXPECT_EQ(p.score, 2400u);
}

// With a boss present the nova's disc closes onto the boss's screen
// position and, once small, sends the stage's boss shot along with it.
TEST_F(SpecialTest, WithABossTheNovaClosesOnIt) {
    // Static because the stage table keeps a pointer to the row while the attack runs.
    static const ObjectTypeEntry boss_shot_row[1] = {{play_test::state_log, 128}};
    StageTableDescriptor& shots = g_shot_stage_tables[12];
    // The shot table is shared by the whole test program, so the stage's entry is copied here and
    // put back after the run.
    const StageTableDescriptor saved = shots;
    shots.rows = boss_shot_row;
    shots.row_count = 1;
    stage(12);
    // The boss is seen through the world's eye matrix, here as the
    // playfield's: on screen at (80, 40).
    const Matrix saved_world_eye = g_world_eye_matrix;
    g_world_eye_matrix = g_eye_matrix;
    // Positions are in 1/256 pixel. Being static, the array can be returned by a lambda without a
    // capture and stays valid for the hook's callers.
    static const i32 boss[3] = {80 * 256, 40 * 256, 0};
    g_play_hooks.boss_position = [] { return boss; };
    PlayerRecord& p = player_in_play();
    special_attack_start(&p);
    g_special_boss_flag = 1;
    std::vector<i16> xs;
    u32 boss_shots = 0;
    bool rings = false;  // both converging rings with the shot
    ASSERT_TRUE(test_support::wait_for("the attack's end", 600, [&] { return !g_special_owner; }, [&] {
        frame();
        xs.push_back(g_special_state.screen_x);
        const u32 n = u32(play_test::shots_of(kStageTypeBase).size());
        // The largest number of boss shots alive in one frame is kept; a final value of 1 means
        // that one was sent and that there were never two together.
        boss_shots = std::max(boss_shots, n);
        // Stays true once a single frame has had the shot and both rings active together.
        rings |= n && g_special_state.rings[0].state && g_special_state.rings[1].state;
    }));
    shots = saved;
    g_world_eye_matrix = saved_world_eye;
    EXPECT_EQ(g_special_owner, 0) << "the attack ended";
    EXPECT_EQ(xs.front(), 0);
    EXPECT_EQ(xs.back(), 80) << "on the boss";
    // A sorted path that ends at 80 never steps back and never passes the boss.
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_EQ(boss_shots, 1u);
    EXPECT_TRUE(rings);
}

// Ship set 1 gets the volley where the tests above get the nova. The attack is over only when its
// lasers are gone, so the end state shows all of them launched and their pointers cleared.
TEST_F(SpecialTest, TheVolleyLaunchesThirtyTwoLasersThatBurstAndThenPays) {
    PlayerRecord& p = player_in_play();
    p.ship_set = 1;
    p.y = -8192;
    special_attack_start(&p);
    u32 bursts = 0;
    i32 frames = 0;
    ASSERT_TRUE(test_support::wait_for("the volley's end", 600, [] { return !g_special_owner; }, [&] {
        frame();
        // Damage 18 is what tells a laser's burst from other blasts in the list.
        for (const SpecialBlast& b : blasts())
            if (b.damage == 18) ++bursts;
        if (frames == 3) {
            EXPECT_EQ(g_volley.launched, 0) << "four frames' start delay";
        }
        // The frame number counts from 0 and is raised after the checks, so 4 is the fifth frame,
        // the first after the delay.
        if (frames == 4) {
            EXPECT_EQ(g_volley.launched, 2) << "two a frame";
        }
        ++frames;
    }));
    EXPECT_EQ(g_special_owner, 0);
    EXPECT_EQ(g_volley.launched, kVolleyLasers);
    EXPECT_GT(bursts, 0u);
    EXPECT_TRUE(std::all_of(std::begin(g_volley.lasers), std::end(g_volley.lasers), [](auto& l) { return !l; }));
    EXPECT_EQ(g_fakes.volley_popups, std::vector<i32>{0});
}

// Clearing the hooks in mid-attack removes the main hook and idles the rings and the blast. The
// closing step never runs, so no pop-up is requested and no bonus paid.
TEST_F(SpecialTest, AStageResetEndsTheAttackWithoutABonus) {
    PlayerRecord& p = player_in_play();
    special_attack_start(&p);
    for (i32 f = 0; f < 20; ++f) frame();
    special_hooks_clear();
    EXPECT_FALSE(g_special_state.main);
    EXPECT_FALSE(g_special_state.rings[0].state || g_special_state.rings[1].state || g_special_state.blast.state);
    EXPECT_TRUE(g_fakes.volley_popups.empty());
}

// Triangle i joins the centre to rim points i and i + 1, spaced evenly round the circle. With four
// triangles of radius 100 about (10, 20), point 0 is (110, 20) and point 1 is (10, 120).
TEST(TriangleFan, LaysTheDiscFromTheCentre) {
    PacketG3 tris[4]{};
    triangle_fan_set(4, 100, 10, 20, tris);
    EXPECT_EQ(tris[0].xy0.x, 10);
    EXPECT_EQ(tris[0].xy1.x, 110);
    EXPECT_EQ(tris[0].xy1.y, 20);
    EXPECT_EQ(tris[1].xy1.x, 10);
    EXPECT_EQ(tris[1].xy1.y, 120);
    EXPECT_EQ(tris[3].xy2.x, 110) << "the last closes on rim point 0";
    PacketG3 one{};
    // With one triangle the next rim point is a full turn on, so both rim corners share the same
    // x.
    triangle_fan_set(1, 50, 0, 0, &one);
    EXPECT_EQ(one.xy1.x, one.xy2.x);
}

}  // namespace
