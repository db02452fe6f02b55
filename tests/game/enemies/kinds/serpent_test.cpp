// The serpent of stage 4: head and six segments on the script's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/enemies/kinds/serpent.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/runtime/game_state.h"
#include "game/play/lock/collision_shapes.h"
#include "tests/support/kind_harness.h"

namespace {

class Serpent : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kSerpentStage);
        model_file(kSerpentModelFile, 7);
    }
    SerpentRecord* serpent(u32 parameter = 0) {
        auto* s = spawn<SerpentRecord>(stage_type_id(kSerpentRow), {}, parameter);
        frame();
        return s;
    }
    // Frames until the segments break loose (the leave step's first frame).
    void run_to_release(SerpentRecord* s) {
        ASSERT_TRUE(frames_until("the release", 3000, [&] { return (s->flags & kSerpentReleased) != 0; }));
    }
    // Lets the serpent go: everything off screen until it has ended.
    void let_go(SerpentRecord* s) {
        ASSERT_TRUE(frames_until("the serpent's end", 3000, [&] { return !alive(s); }, [&] {
            for (SerpentSegment& g : s->segments) screen_at(&g.target, kTargetOffScreen, kTargetOffScreen);
            screen_at(&s->target, kTargetOffScreen, kTargetOffScreen);
            frame();
        }));
    }
    // Pins every segment over the player's plane, side by side, and on
    // screen, for the next frame.
    static void pin_over_plane(SerpentRecord* s) {
        for (SerpentSegment& g : s->segments) {
            g.position[0] = (g.index - 3) * 8192;
            g.position[1] = 20000;
            g.position[2] = 0;
        }
        segments_on_screen(s);
    }
    // Keeps every released segment on screen for the next frame.
    static void segments_on_screen(SerpentRecord* s) {
        for (SerpentSegment& g : s->segments) screen_at(&g.target, 0, 0);
        screen_at(&s->target, 0, 0);
    }
};

TEST_F(Serpent, ALinkedSegmentsKillingHitScoresTheSegmentNotTheHead) {
    struct Case {
        u32 parameter;
        u32 score;
        bool by_lock;
    };
    for (const Case c : {Case{0, 100, true}, Case{0x10000001, 200, true}, Case{2, 100, false}}) {
        const EnemyTallies tallies = g_enemy_tallies;
        SerpentRecord* s = serpent(c.parameter);
        frame(3);
        const u32 before = g_players[0].score;
        SerpentSegment& g = s->segments[2];
        if (c.by_lock) lock_hit(&g.target, kSerpentHeadHitPoints + 1);
        else shot_hit(&g.shape, kSerpentHeadHitPoints + 1);
        frame();
        // A small target's lock kill counts with its chain multiplier.
        const u32 multiplier = c.by_lock ? g_chain_multipliers_ship0[1] : 1;
        EXPECT_EQ(g_players[0].score - before, c.score * multiplier) << c.parameter;
        EXPECT_EQ(g_enemy_tallies.destroyed, tallies.destroyed + 1);
        EXPECT_EQ(s->header.state, serpent_head_death);
        // The segments burst one after another, 5 frames apart, then the head ends.
        EXPECT_TRUE(frames_until("the head's end", 40, [&] { return !alive(s); }));
        EXPECT_EQ(g_enemy_tallies.destroyed, tallies.destroyed + 1);
        EXPECT_EQ(g_enemy_tallies.escaped, 0);
    }
}

// The head itself: 2,500 (its base, a large target) and the item its
// parameter carries, by lock or by shots; the segments then burst.
TEST_F(Serpent, AHeadKillScores2500AndDropsItsItem) {
    for (bool by_lock : {true, false}) {
        stage(kSerpentStage);
        model_file(kSerpentModelFile, 7);
        const EnemyTallies tallies = g_enemy_tallies;
        SerpentRecord* s = serpent(0x20000001);
        frame(3);
        const u32 before = g_players[0].score;
        const size_t dropped = items().size();
        s->target.flags |= kTargetLarge;
        // Down to exactly 0 it lives on; one more point kills it.
        for (i32 damage : {kSerpentHeadHitPoints, 1}) {
            EXPECT_EQ(s->header.state, serpent_run) << by_lock;
            if (by_lock) lock_hit(&s->target, damage);
            else shot_hit(&s->shape, damage);
            frame();
        }
        EXPECT_EQ(g_players[0].score - before, 2500u) << by_lock;
        EXPECT_EQ(items().size(), dropped + 1) << by_lock;
        EXPECT_EQ(g_enemy_tallies.destroyed, tallies.destroyed + 1) << by_lock;
        EXPECT_EQ(s->header.state, serpent_head_death) << by_lock;
        EXPECT_TRUE(frames_until("the head's end", 40, [&] { return !alive(s); })) << by_lock;
    }
}

TEST_F(Serpent, CarriedSegmentDamageNeverLeavesTheHeadBelowOne) {
    SerpentRecord* s = serpent();
    frame(2);
    s->target.hit_points = 300;
    // 200 + 200 on two segments: the head survives this frame's test (300 -
    // 400 < 0 kills), so keep each frame's sum at the hit points or below.
    lock_hit(&s->segments[0].target, 150);
    lock_hit(&s->segments[1].target, 150);
    frame();
    EXPECT_EQ(s->header.state, serpent_run);
    EXPECT_EQ(s->segment_damage, 300);
    frame();  // the head takes the carried 300: down to 1, not 0
    EXPECT_EQ(s->target.hit_points, 1);
    EXPECT_EQ(s->header.state, serpent_run);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
}

TEST_F(Serpent, AfterTheReleaseTheHeadKeepsAtMost511AndSegmentsHaveTheirOwn) {
    SerpentRecord* s = serpent();
    run_to_release(s);
    EXPECT_EQ(s->target.hit_points, kSerpentReleasedHitPoints);
    EXPECT_FALSE(s->flags & kSerpentWorld);
    segments_on_screen(s);
    frame();
    for (const SerpentSegment& g : s->segments) EXPECT_EQ(g.state, serpent_segment_free);
    // A released segment's kill scores 100 alone and counts no enemy.
    segments_on_screen(s);
    const u32 before = g_players[0].score;
    lock_hit(&s->segments[3].target, kSerpentSegmentHitPoints + 1);
    frame();
    EXPECT_EQ(g_players[0].score - before, 100u * g_chain_multipliers_ship0[1]);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    EXPECT_EQ(s->header.state, serpent_run);
    EXPECT_EQ(s->target.hit_points, kSerpentReleasedHitPoints);
}

TEST_F(Serpent, SegmentsFireTwoToTenShotsAboveRank63AndNoneBelow) {
    struct Case {
        u8 rank;
        u32 low, high;
    };
    for (const Case c : {Case{0, 0, 0}, Case{63, 0, 0}, Case{64, 2, 10}, Case{255, 2, 10}}) {
        g_rank = c.rank;
        SerpentRecord* s = serpent();
        run_to_release(s);
        // Each segment pinned over the player's plane on screen, the ship too
        // far below for the near cancel.
        player_at(0, -40000);
        u32 fired = 0;
        for (int i = 0; i < 1500; ++i) {
            pin_over_plane(s);
            frame();
            for (ShotRecord* shot : shots(0)) {
                ++fired;
                shot->state = nullptr;
            }
            shot_frame();
        }
        // Six segments, each firing its rank's count.
        EXPECT_GE(fired, 6 * c.low) << int(c.rank);
        EXPECT_LE(fired, 6 * c.high) << int(c.rank);
        if (c.rank < 64) {
            EXPECT_EQ(fired, 0u);
        }
        let_go(s);
    }
}

TEST_F(Serpent, TheHeadsDivesAndSurfacingsRumbleTheSegmentsCrossSilently) {
    SerpentRecord* s = serpent();
    frame();
    // The head tests the position the last frame left it.
    const auto head_cross = [&](i32 z, u8 from) {
        s->header.position[2] = z;
        s->surface = from;
        g_vibration = {};
        frame();
    };
    head_cross(kSerpentSurface - 1, kSurfaceAbove);
    EXPECT_EQ(s->dives, 1);
    EXPECT_EQ(g_vibration.big_strength, 104);
    head_cross(kSerpentSurface, kSurfaceBelow);
    EXPECT_EQ(s->surfacings, 1);
    EXPECT_EQ(g_vibration.big_strength, 104);
    // The segments, placed on the path far above the plane, surface from
    // below: counted, silent.
    ASSERT_GT(s->segments[0].position[2], kSerpentSurface);
    for (SerpentSegment& g : s->segments) g.surface = kSurfaceBelow;
    g_vibration = {};
    frame();
    for (const SerpentSegment& g : s->segments) EXPECT_EQ(g.surfacings, 1);
    EXPECT_EQ(g_vibration.big_strength, 0);
    EXPECT_EQ(s->surfacings, 1);
}

// Each segment's wings hang at (-116, -+99, -36) of its body and the head's
// fourth part at (-7, 0, -54) of the head, wherever the chain turns.
TEST_F(Serpent, TheWingsAndTheHeadsPartsHangWhereTheyBelong) {
    SerpentRecord* s = serpent();
    auto distance = [](const CoordNode& a, const CoordNode& b) {
        return std::hypot(double(a.world.t[0] - b.world.t[0]), double(a.world.t[1] - b.world.t[1]),
                          double(a.world.t[2] - b.world.t[2]));
    };
    for (int f = 0; f < 3; ++f) {
        frame(40);
        EXPECT_NEAR(distance(s->nodes[3], s->nodes[0]), std::hypot(7.0, 54.0), 2) << f;
        for (const SerpentSegment& g : s->segments) {
            if (g.surface != kSurfaceAbove) continue;  // not drawn below the surface
            for (int w = 1; w < 3; ++w) {
                EXPECT_NEAR(distance(g.nodes[w], g.nodes[0]), std::hypot(116.0, 99.0, 36.0), 2) << int(g.index);
            }
        }
    }
}

// Released segments over the player's plane offer their 4,096-wide boxes
// to the shots (all six at once when none is pitched away from it).
TEST_F(Serpent, ReleasedSegmentsOfferTheirBoxesToTheShots) {
    SerpentRecord* s = serpent();
    run_to_release(s);
    u32 most = 0;
    for (int i = 0; i < 40; ++i) {
        pin_over_plane(s);
        frame();
        most = std::max(most, g_shape_buffer.used);
    }
    EXPECT_EQ(most, 6 * kShapeEntrySizes[kShapeBox]);
}

// A released segment levels off while it waits and scatters: roll and pitch
// ease to 0 and the heading to 16384 (up the playfield), roll the quicker,
// each from rest and never past its mark. The last segment's 26-frame wait
// is too short for these offsets; the scatter's 27 frames finish the job
// before the attack takes the heading over.
TEST_F(Serpent, ReleasedSegmentsLevelOffAndFaceAheadBeforeTheyAttack) {
    SerpentRecord* s = serpent();
    run_to_release(s);
    SerpentSegment& g = s->segments[5];
    ASSERT_EQ(g.cursor.step, serpent_seg_step_wait);
    constexpr i16 kRoll = -1000, kPitch = 800, kHeading = 16384 - 800;
    g.angles[0] = u16(kRoll);
    g.angles[1] = u16(kPitch);
    g.angles[2] = u16(kHeading);
    for (i16& v : g.angle_speeds) v = 0;
    segments_on_screen(s);
    frame();
    // The first frame's steps: a 64th of each limit (768, 512, 512).
    EXPECT_EQ(i16(g.angles[0]), kRoll + 12);
    EXPECT_EQ(i16(g.angles[1]), kPitch - 8);
    EXPECT_EQ(i16(g.angles[2]), kHeading + 8);
    const auto level = [&] { return g.angles[0] == 0 && g.angles[1] == 0 && g.angles[2] == 16384; };
    bool level_while_waiting = false;
    u16 last[3] = {};
    int frames = 0;
    ASSERT_TRUE(frames_until("the attack step", 80, [&] { return g.cursor.step == serpent_seg_step_attack; }, [&] {
        if (g.cursor.step == serpent_seg_step_wait) level_while_waiting = level();
        EXPECT_LE(i16(g.angles[0]), 0) << frames;
        EXPECT_GE(i16(g.angles[1]), 0) << frames;
        EXPECT_LE(g.angles[2], 16384) << frames;
        std::copy(g.angles, g.angles + 3, last);
        segments_on_screen(s);
        frame();
        ++frames;
    }));
    // From the release: 5 x 5 + 1 frames of wait and 27 of scatter, the
    // last wait frame also the scatter's first; two of them ran above.
    EXPECT_EQ(frames, 26 + 27 - 1 - 2);
    EXPECT_FALSE(level_while_waiting);
    // The last look before the scatter's final frame (the attack's first
    // runs with it).
    EXPECT_EQ(i16(last[0]), 0);
    EXPECT_EQ(i16(last[1]), 0);
    EXPECT_EQ(last[2], 16384);
}

TEST_F(Serpent, ScriptThreeAndAFailedBuildEndUncounted) {
    auto* s = spawn<SerpentRecord>(stage_type_id(kSerpentRow), {}, 3);
    frame();
    EXPECT_FALSE(alive(s));
    fail_allocation(9);  // a segment's instance
    auto* t = spawn<SerpentRecord>(stage_type_id(kSerpentRow), {}, 0);
    frame();
    EXPECT_FALSE(alive(t));
    // What was built is freed.
    for (const ModelInstance& m : t->models) EXPECT_FALSE(m.packets);
    EXPECT_FALSE(t->segments[0].models[0].packets);
    EXPECT_FALSE(t->path);
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

// Released, the segments fan out sideways by about (6 - index) x 4096, left
// and right in turn (each raising the gauge as it breaks away), move on by
// 12288..16383 and settle on the plane, then fly at the player; the head
// turns level toward the top and flies off.
TEST_F(Serpent, ReleasedSegmentsFanOutOntoThePlaneAndFlyAtThePlayerAsTheHeadLeaves) {
    SerpentRecord* s = serpent();
    run_to_release(s);
    player_at(0, -40000);
    const auto distance = [](const SerpentSegment& g) {
        return std::hypot(double(g.position[0]) - g_players[0].x, double(g.position[1]) - g_players[0].y);
    };
    struct Seen {
        i32 last[3], from[3];
        bool scattering = false;
        int started = -1;
        double distance = -1;
    } seen[kSerpentSegments];
    for (int f = 0; f < 200; ++f) {
        for (const SerpentSegment& g : s->segments) std::copy(g.position, g.position + 3, seen[g.index].last);
        segments_on_screen(s);
        const i32 gauge = g_encroachment_target;
        frame();
        bool started = false;
        for (SerpentSegment& g : s->segments) {
            Seen& w = seen[g.index];
            if (g.cursor.step == serpent_seg_step_scatter && !w.scattering) {
                started |= g.index > 0;  // segment 0 broke away on the release frame
                w.scattering = true;
                w.started = f;
                std::copy(w.last, w.last + 3, w.from);
            }
            if (g.cursor.step != serpent_seg_step_attack || w.distance >= 0) continue;
            // (Segment 0 waits no frame: it starts scattering on the
            // release frame, from a point this loop never sees.)
            ASSERT_TRUE(w.scattering);
            if (g.index > 0) {
                const i32 d = (6 - g.index) * 4096 * (g.index & 1 ? -1 : 1);
                EXPECT_NEAR(g.position[0] - w.from[0], d, 4096 / 16) << int(g.index);
                EXPECT_GE(g.position[1] - w.from[1], 12288 - 256) << int(g.index);
                EXPECT_LE(g.position[1] - w.from[1], 16384 + 256) << int(g.index);
            }
            EXPECT_LE(std::abs(g.position[2]), std::abs(w.from[2]) / 512 + 64) << int(g.index);
            w.distance = distance(g);
        }
        // Each segment breaking away raises the gauge.
        EXPECT_EQ(g_encroachment_target > gauge, started) << f;
    }
    // One after another, five frames apart.
    for (int k = 2; k < kSerpentSegments; ++k) EXPECT_EQ(seen[k].started - seen[k - 1].started, 5) << k;
    for (const SerpentSegment& g : s->segments) {
        ASSERT_GE(seen[g.index].distance, 0) << int(g.index);
        EXPECT_LT(distance(g), seen[g.index].distance - 100000) << int(g.index);
    }
    EXPECT_EQ(s->header.angles[1], 0);
    EXPECT_EQ(s->header.angles[2], 16384);
    EXPECT_GT(s->header.velocity[1], 400);
}

}  // namespace
