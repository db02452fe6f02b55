// The swooping fighter and its generator.
#include <gtest/gtest.h>

#include "game/enemies/kinds/swoop_fighter.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

// Runs the swooping fighter and its generator frame by frame in the test harness and checks
// releases, the item carrier, escape, shots and the way from approach to pass. Two of the
// generator tests go through releases(), which notes each fighter in the frame it is first seen,
// so they compare starting values and not those of a later frame. The other tests work on live
// records, some of them after writing the state, timers or screen point that the next frame() will
// act on.
class Swoop : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        // Fighters without an item are expected to keep this clut; the item test tells them by it
        // from the carrier, whose packets hold kSwoopCarrierClut.
        model_file(kSwoopModelFile, 1, kSwoopClut);
    }
    static u32 fighter_type(SwoopCopy c = kSwoopStage1) { return kind_type_id(kSwoopRows[c]); }
    static u32 generator_type(SwoopCopy c = kSwoopStage1) { return kind_generator_id(kSwoopRows[c]); }

    // A fighter as it was in the frame it appeared.
    struct Release {
        u32 frame;
        SwoopFighterRecord* fighter;
        i32 x;
        u32 parameter;
        std::vector<u16> cluts;  // both buffers
    };
    // Runs the generator to its end.
    std::vector<Release> releases(u32 parameter, u32 frames) {
        auto* g = spawn(generator_type(), {}, parameter, 1);
        std::vector<Release> out;
        // Counted from 1, so a fighter let out in the generator's first frame is noted with frame
        // 1.
        for (u32 f = 1; f <= frames; ++f) {
            frame();
            for (EnemyRecord* e : enemies(fighter_type())) {
                auto* r = reinterpret_cast<SwoopFighterRecord*>(e);
                bool known = false;
                // Fighters are told apart by address alone, so the run has to be short enough that
                // no released fighter ends and leaves its record to a later one.
                for (const Release& k : out) known |= k.fighter == r;
                if (known) continue;
                std::vector<u16> cluts = packet_cluts(r->model, 0);
                for (u16 c : packet_cluts(r->model, 1)) cluts.push_back(c);
                out.push_back({f, r, e->position[0], e->parameter, cluts});
            }
        }
        // The frames passed in must outlast the last release: four releases 17 frames apart finish
        // on frame 52, and the callers' 80 leaves the generator time to end.
        EXPECT_FALSE(alive(g));
        return out;
    }
};

TEST_F(Swoop, GeneratorRowEndsAwayFromThePlayer) {
    // The start is x[i] + 4096. With the player at 4096 the first fighter appears at -36864 + 4096
    // = -32768 and each later one 4096 further left; with the player at 0 they run from 40960 to
    // the right.
    struct Case {
        i32 player_x;
        i32 x[4];
    } cases[] = {{4096, {-36864, -40960, -45056, -49152}}, {0, {36864, 40960, 45056, 49152}}};
    for (const Case& c : cases) {
        stage(kStage1);
        player_at(c.player_x, -40000);
        follow_x(8192);
        const std::vector<Release> r = releases(0x00041010, 80);
        ASSERT_EQ(r.size(), 4u) << c.player_x;
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(r[i].frame, 1 + 17 * i) << c.player_x;
            EXPECT_EQ(r[i].x, c.x[i] + 4096) << c.player_x << " " << i;
            EXPECT_EQ(r[i].parameter, 0u);
        }
    }
}

TEST_F(Swoop, OnlyTheLastOfARandomRowCarriesTheItem) {
    player_at(0, -40000);
    const std::vector<Release> r = releases(0x10041081, 80);
    ASSERT_EQ(r.size(), 4u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].frame, 1 + 17 * i);
        EXPECT_EQ(r[i].parameter, i == 3 ? 0x10000000u : 0u) << i;
        // Counts both buffers together, and keeps the loop below from passing on an empty list.
        EXPECT_EQ(r[i].cluts.size(), 12u);
        for (u16 c : r[i].cluts) EXPECT_EQ(c, i == 3 ? kSwoopCarrierClut : kSwoopClut) << i;
        // Random sides: 16,384 .. 48,896 units off the follow x either way.
        const i32 x = std::abs(r[i].x);
        EXPECT_TRUE(x >= 16384 && x <= 48896) << x;
    }
    // The sides alternate with the slot and the count left.
    for (u32 i = 1; i < 4; ++i) EXPECT_NE(r[i].x < 0, r[i - 1].x < 0) << i;
    // The carrier scores double and drops its item.
    SwoopFighterRecord& carrier = *r[3].fighter;
    const u32 score = g_players[0].score;
    // One hit of 64 destroys the carrier, and the end state, the score and the item must all be
    // there after the single frame that follows.
    shot_hit(&carrier.shape, 64);
    frame();
    EXPECT_EQ(carrier.header.state, object_end_free_model);
    EXPECT_EQ(g_players[0].score - score, 200u);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].kind, 1);
}

TEST_F(Swoop, NoEscapeInItsFirst60DrawnFrames) {
    auto* f = spawn<SwoopFighterRecord>(fighter_type(), {0, 0, 0});
    // This first frame does not count toward f->frames, so the 60 in the loop leave it at exactly
    // 60.
    frame();
    for (int i = 0; i < 60; ++i) {
        screen_at(&f->target, kTargetOffScreen, kTargetOffScreen);
        frame();
    }
    EXPECT_TRUE(alive(f));
    EXPECT_EQ(f->frames, 60);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    // The next counted frame is the first in which leaving the screen ends the fighter. The tally
    // rises in that frame; the record is checked one frame later.
    screen_at(&f->target, 185, 0);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    frame();
    EXPECT_FALSE(alive(f));
}

// In the pass: nothing below rank 64; at rank 64 the armed timer's shot,
// which stage 1 holds back while the player is too close, re-arming anyway.
TEST_F(Swoop, PassShotsByRankAndStageOnesGate) {
    struct Case {
        StageId stage;
        SwoopCopy copy;
        u16 rank;
        size_t shots;
    } cases[] = {
        {kStage4, kSwoopStage4, 63, 0}, {kStage4, kSwoopStage4, 64, 1}, {kStage1, kSwoopStage1, 64, 0}};
    for (const Case& c : cases) {
        stage(c.stage);
        g_rank = c.rank;
        player_at(0, 0);
        auto* f = spawn<SwoopFighterRecord>(fighter_type(c.copy), {0, 0, 0});
        frame();
        // Forces the pass only after a frame has run the entry. The two distances below use
        // different units: the position is 100 x 256 = 25600, while distance2 is 100 squared =
        // 10000, under the gate's 144 squared = 20736.
        f->header.state = swoop_fighter_pass;
        f->header.position[0] = 0;
        f->header.position[1] = 100 * 256;  // 100 units off: inside stage 1's 144 at rank 64
        f->distance2 = 100 * 100;
        // The timer keeps its whole part above bit 16, so 0x8000 is one half and runs out within
        // the single frame below.
        f->shot_timer = 0x8000;
        f->pass_frames = 0;
        f->frames = 0;
        frame();
        EXPECT_EQ(shots(0).size(), c.shots) << c.stage << " rank " << c.rank;
        if (c.rank >= 64) {
            EXPECT_GE(f->shot_timer, 30 << 16) << c.stage;  // re-armed, fired or not
            EXPECT_LE(f->shot_timer, 61 << 16) << c.stage;
        } else {
            EXPECT_EQ(f->shot_timer, 0x8000);  // the timer does not run
        }
    }
}

// From the top row a fighter swoops toward the player, starts its pass
// once near, and fires in it from rank 64.
TEST_F(Swoop, ApproachThenPassWithShots) {
    g_rank = 128;
    stage(kStage4);
    player_at(8192, -60000);
    auto* f = spawn<SwoopFighterRecord>(fighter_type(kSwoopStage4), {-8192, 0, 0});
    frame();
    // Read after the entry frame, so it is the height the approach really starts from and not the
    // one given to spawn().
    const i32 top = f->header.position[1];
    int approach = 0;
    ASSERT_TRUE(frames_until("the pass", 300, [&] { return f->header.state == swoop_fighter_pass; }, [&] {
        frame();
        ++approach;
    }));
    EXPECT_GT(approach, 10) << "not before it came near";
    EXPECT_LT(f->header.position[1], top);
    for (int i = 0; i < 120 && alive(f); ++i) frame();
    EXPECT_FALSE(shots(0).empty());
}

TEST_F(Swoop, UnarmedBelowRank64NeverFires) {
    g_rank = 63;
    player_at(0, -60000);
    auto* f = spawn<SwoopFighterRecord>(fighter_type(), {0, 0, 0});
    for (int i = 0; i < 200 && alive(f); ++i) frame();
    EXPECT_TRUE(shots(0).empty());
}

TEST_F(Swoop, GeneratorReleasesItsOwnStagesFighter) {
    // The tally must read 1 for each copy, so every round relies on stage() starting it afresh. A
    // generator with one fighter releases it in its first frame and is gone 17 frames later, the
    // same gap that parts two releases in a row.
    for (u32 c = 0; c < kSwoopCopyCount; ++c) {
        stage(kSwoopRows[c].stage);
        auto* g = spawn(generator_type(SwoopCopy(c)), {}, 0x00010010, 1);
        frame();
        EXPECT_EQ(enemies(fighter_type(SwoopCopy(c))).size(), 1u) << c;
        EXPECT_EQ(g_enemy_tallies.appeared, 1) << c;
        frame(17);
        EXPECT_FALSE(alive(g)) << c;
    }
    test_support::expect_distinct_addresses({{"swoop fighter", g_swoop_fighter_rows}});
}

}  // namespace
