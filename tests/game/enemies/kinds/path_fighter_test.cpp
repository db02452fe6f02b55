// The path fighter squad of stage 6: its launcher, speed profile and chase.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/enemies/kinds/path_fighter.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr ScriptStep kChaseOnly[] = {script_step(path_step_chase)};
StepScriptWords<kChaseOnly> g_chase_only;

class PathFighter : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_file(kPathRows[kPathStage6].model_file, 4, kPathRows[kPathStage6].clut);
        stage(kStage6);
        player_at(0, -60000);
    }
    static u32 fighter_type() { return kind_type_id(kPathRows[kPathStage6]); }
    static u32 launcher_type() { return kind_generator_id(kPathRows[kPathStage6]); }
    // A fighter in play space that starts the chase on its next run.
    PathFighterRecord* chaser() {
        auto* f = spawn<PathFighterRecord>(fighter_type(), {0, 20000, 0}, 0);
        frame();
        f->flags &= ~(kPathLight | kPathWorld);
        step_script_init(&f->cursor, g_chase_only.start());
        return f;
    }
};

TEST_F(PathFighter, SpeedProfileTotalsAndPhases) {
    struct Case {
        i32 a, b, d, v;
        i32 total;
        std::vector<i32> phases;
        std::vector<i16> speeds;
    } cases[] = {
        {2, 2, 40, 4, 12, {1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 0}, {2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 0, 0}},
        {3, 3, 6, 4, 6, {1, 1, 1, 3, 3, 3, 0}, {1, 2, 3, 2, 1, 0, 0}},  // too short to cruise
        {2, 2, 40, 0, 4, {1, 1, 3, 3, 0}, {0, 0, 0, 0, 0}},             // no top speed: no division
        {0, 0, 40, 4, 10, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SpeedProfile p{};
        EXPECT_EQ(speed_profile_init(c.a, c.b, c.d, c.v, &p), c.total) << c.a << " " << c.v;
        std::vector<i32> phases;
        std::vector<i16> speeds;
        for (size_t i = 0; i < c.phases.size(); ++i) {
            phases.push_back(speed_profile_step(&p));
            speeds.push_back(p.speed);
        }
        EXPECT_EQ(phases, c.phases) << c.a << " " << c.v;
        EXPECT_EQ(speeds, c.speeds) << c.a << " " << c.v;
    }
}

TEST_F(PathFighter, LauncherReleasesFiveThenTwoTheNibbleOnlyWhereBothCarryIt) {
    for (u32 nibble : {0u, 0xF0000000u}) {
        stage(kStage6);
        auto* l = spawn<PathLauncherRecord>(launcher_type(), {}, nibble, 1);
        frame();
        std::vector<u32> parameters;
        for (EnemyRecord* e : enemies(fighter_type())) parameters.push_back(e->parameter);
        std::sort(parameters.begin(), parameters.end(), [](u32 a, u32 b) { return (a & 15) < (b & 15); });
        EXPECT_EQ(parameters, (std::vector<u32>{1, 2, 3, 4 | nibble, 5})) << nibble;
        frame(119);
        EXPECT_EQ(enemies(fighter_type()).size(), 5u);
        frame();
        EXPECT_EQ(enemies(fighter_type()).size(), 7u);
        EXPECT_EQ(l->alive, 7);
        EXPECT_TRUE(l->header.state == path_launcher_wait);
    }
}

TEST_F(PathFighter, TheSquadSharesOneXReference) {
    spawn(launcher_type(), {}, 0, 1);
    frame();
    std::vector<EnemyRecord*> squad = enemies(fighter_type());
    ASSERT_EQ(squad.size(), 5u);
    follow_x(3001);
    EXPECT_EQ(path_fighter_x_reference(reinterpret_cast<PathFighterRecord*>(squad[0])), 1500);
    follow_x(9000);
    for (EnemyRecord* e : squad) EXPECT_EQ(path_fighter_x_reference(reinterpret_cast<PathFighterRecord*>(e)), 1500);
}

// The chase counts only frames with the wings open: 90 at rank 0, 98 at
// 128; a shot every 33, 25, 23 or 18 of them at rank 0, 64, 128, 256.
TEST_F(PathFighter, ChaseLengthAndShotsByRank) {
    struct Case {
        u16 rank;
        i32 counted;
        size_t shots;
    } cases[] = {{0, 90, 2}, {64, 94, 3}, {128, 98, 4}, {256, 105, 5}};
    for (const Case& c : cases) {
        stage(kStage6);
        player_at(0, -60000);
        g_rank = c.rank;
        auto* f = chaser();
        i32 closed = 0;
        for (int n = 0; n < 400 && (n == 0 || f->cursor.step); ++n) {
            if (!(f->flags & kPathWingsOpen)) {
                ++closed;
                EXPECT_EQ(f->step.frame, 0);
            }
            frame();
        }
        EXPECT_GT(closed, 1) << c.rank;  // the wings took their time
        EXPECT_EQ(f->step.frame, c.counted + 1) << c.rank;  // the frame past the last ends it
        EXPECT_EQ(shots(0).size(), c.shots) << c.rank;
    }
}

TEST_F(PathFighter, NoChaseShotInAFrameItWasHit) {
    g_rank = 0;
    auto* f = chaser();
    for (int n = 0; n < 400 && f->step.frame < 32; ++n) frame();
    ASSERT_EQ(f->step.frame, 32);
    shot_hit(&f->shape, 1);
    frame();
    EXPECT_TRUE(shots(0).empty());
    EXPECT_EQ(f->target.hit_points, kPathHitPoints - 1);
}

TEST_F(PathFighter, ScriptsPastTheTableAndOtherStagesEndUncounted) {
    auto* f = spawn(fighter_type(), {}, 8);
    frame();
    EXPECT_FALSE(alive(f));
    g_stage_id = kStage5;
    auto* l = spawn(launcher_type(), {}, 0, 1);
    frame();
    EXPECT_FALSE(alive(l));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

}  // namespace
