// The hopping gun pod and its generator.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include "game/enemies/kinds/hop_pod.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

class HopPod : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        for (const HopRow& r : kHopRows) model_file(r.model_file, 1, r.clut);
        stage(kStage2);
        player_at(0, -60000);
    }
    static u32 pod_type(HopCopy c = kHopStage2) { return kind_type_id(kHopRows[c]); }
    static u32 generator_type(HopCopy c = kHopStage2) { return kind_generator_id(kHopRows[c]); }
    HopPodRecord* pod(u32 parameter = 0) {
        auto* p = spawn<HopPodRecord>(pod_type(), {0, 0, 0}, parameter);
        frame();
        return p;
    }
    // Frames until the pod's script stands on the step (at most n).
    void run_until(HopPodRecord* p, StepFunction* step, u32 n = 400) {
        ASSERT_TRUE(frames_until("the pod's step", n, [&] { return p->script.cursor.step == step; }));
    }
};

TEST_F(HopPod, SetupDrawsOnceAndThrowsItAwayBeforeTheFirstHop) {
    const u32 before = rand_draws();
    auto* p = pod();
    // Setup: 1; the hop's first frame: the side draw, x, y, the frames and
    // the two spins.
    EXPECT_EQ(rand_draws() - before, 7u);
    EXPECT_EQ(p->hops, 1);
    EXPECT_EQ(p->hop_limit, 2);
    EXPECT_EQ(p->header.position[2], 0);
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
}

// The parabola per axis: a = ((position - target) << 9) / T^2, v = -aT - a/2,
// P = position << 8; T whole steps of v += a, P += v land within truncation
// of the target, still moving at -a/2.
TEST_F(HopPod, OneHopsTrajectory) {
    auto* p = pod();
    ASSERT_TRUE(p->script.cursor.step == hop_step_hop);
    const HopLocals h = p->script.hop;
    // The first frame has moved once already; rebuild the start.
    const i32 t = h.frames + 1;
    i32 a[2], v[2], at[2], seen[2][200] = {};
    for (int i = 0; i < 2; ++i) {
        a[i] = h.accel[i];
        v[i] = h.speed[i] - a[i];
        at[i] = h.at[i] - h.speed[i];
        seen[i][0] = p->header.position[i];
    }
    const i32 start[2] = {at[0] >> 8, at[1] >> 8};
    ASSERT_GE(t, 44);
    ASSERT_LE(t, 57);
    for (i32 k = 1; k < t; ++k) {
        frame();
        for (int i = 0; i < 2; ++i) seen[i][k] = p->header.position[i];
    }
    EXPECT_TRUE(p->script.cursor.step == hop_step_pause);
    for (int i = 0; i < 2; ++i) {
        i32 pv = v[i], pp = at[i];
        for (i32 k = 0; k < t; ++k) {
            pv += a[i];
            pp += pv;
            EXPECT_EQ(seen[i][k], pp >> 8) << i << " step " << k;
        }
        EXPECT_EQ(pv, -(a[i] / 2)) << i;
        EXPECT_EQ(p->header.velocity[i], pv >> 8) << i;
        // Target = start - a T^2 / 512, within the truncation of a.
        const i64 target = start[i] - i64(a[i]) * t * t / 512;
        EXPECT_LE(std::abs(p->header.position[i] - target), t * t / 512 + 2) << i;
    }
}

TEST_F(HopPod, CountModeReleasesTwoPods17FramesApartTheItemOnTheFirst) {
    auto* g = spawn(generator_type(), {}, 0x30001012, 1);
    std::vector<std::pair<u32, EnemyRecord*>> seen;
    for (u32 f = 1; f <= 60; ++f) {
        frame();
        for (EnemyRecord* e : enemies(pod_type()))
            if (std::none_of(seen.begin(), seen.end(), [&](auto& s) { return s.second == e; })) seen.push_back({f, e});
    }
    EXPECT_FALSE(alive(g));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first - seen[0].first, 17u);
    EXPECT_EQ(seen[0].second->parameter, 0x30000010u);  // bit 4 to both, the nibble to the first
    EXPECT_EQ(seen[1].second->parameter, 0x10u);
}

// A hover's budget is rank_lerp (3, 9) less one: 2 shots at rank 0, 5 at
// 128; at 128 the fifth comes only when the 22..26-frame gaps fit the 90
// frames. Outside the firing window nothing is fired.
TEST_F(HopPod, HoverShotsByRankOnlyInsideTheFiringWindow) {
    struct Case {
        u16 rank;
        bool outside;
        size_t low, high;
    } cases[] = {{0, false, 2, 2}, {128, false, 4, 5}, {128, true, 0, 0}};
    for (const Case& c : cases) {
        stage(kStage2);
        player_at(0, -60000);
        g_rank = c.rank;
        auto* p = pod();
        run_until(p, hop_step_hover);
        const size_t before = shots(5).size();
        i16 budget = -1;
        for (int i = 0; i < 91 && p->script.cursor.step == hop_step_hover; ++i) {
            if (c.outside) screen_at(&p->target, i % 2 ? 151 : -20, i % 2 ? 0 : 111);
            frame();
            if (budget < 0) budget = p->script.hover.shots_left;
        }
        const size_t fired = shots(5).size() - before;
        EXPECT_GE(fired, c.low) << c.rank << " " << c.outside;
        EXPECT_LE(fired, c.high) << c.rank << " " << c.outside;
        if (!c.outside) {
            EXPECT_EQ(budget + 1, rank_lerp(3, 9)) << c.rank;  // read after the first shot
            // Toward the player: the aim (within 15 degrees) and a side's spread.
            const std::vector<ShotRecord*> fired_shots = shots(5);
            for (size_t i = before; i < fired_shots.size(); ++i) {
                const ShotRecord& s = *fired_shots[i];
                const double to_player = std::atan2(-60000.0 - s.position[1], 0.0 - s.position[0]) * 32768 / M_PI;
                EXPECT_LE(std::abs(i16(s.angle - u16(i32(std::lround(to_player))))), 2731 + 2184 + 800) << c.rank;
            }
        }
        EXPECT_TRUE(p->script.cursor.step == hop_step_hop) << c.rank;
    }
}

TEST_F(HopPod, ThreeHopsTwoHoversThenTheWaitAndTheEscape) {
    auto* p = pod();
    run_until(p, script_step_wait, 800);
    EXPECT_EQ(p->hops, 3);
    frame(61);
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    frame(2);
    EXPECT_FALSE(alive(p));
}

TEST_F(HopPod, TwoLocksOfDamageAndOneMoreDestroy) {
    auto* p = pod(0x20000000);
    const u32 score = g_players[0].score;
    lock_hit(&p->target, 1024);
    frame();
    EXPECT_TRUE(p->flags & kHopAlive);
    EXPECT_EQ(p->target.hit_points, 0);
    lock_hit(&p->target, 1);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_EQ(g_players[0].score - score, 1000u);  // a carrier's double
    EXPECT_EQ(items().size(), 1u);
    frame(2);
    EXPECT_FALSE(alive(p));
}

TEST_F(HopPod, NoEscapeTestInTheFirst60Frames) {
    auto* p = pod();
    for (int i = 0; i < 59; ++i) {
        screen_at(&p->target, 300, 0);
        frame();
    }
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    screen_at(&p->target, 300, 0);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
}

TEST_F(HopPod, EachCopySpawnsFromItsOwnRowWithItsCarrierClut) {
    for (u32 c = 0; c < kHopCopyCount; ++c) {
        const HopRow& row = kHopRows[c];
        stage(row.stage);
        spawn(kind_generator_id(row), {}, 0x10000001, 1);
        frame();
        const std::vector<EnemyRecord*> pods = enemies(kind_type_id(row));
        ASSERT_EQ(pods.size(), 1u) << c;
        auto* p = reinterpret_cast<HopPodRecord*>(pods[0]);
        EXPECT_EQ(p->copy, c);
        for (u16 clut : packet_cluts(p->model, 1)) EXPECT_EQ(clut, row.carrier_clut) << c;
    }
    test_support::expect_distinct_addresses({{"hopping gun pod", g_hop_pod_rows}});
}

}  // namespace
