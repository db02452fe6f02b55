// Stage 13's light streak: its growth by rank, its killing stretch and its
// drawing.
#include <gtest/gtest.h>

#include "game/enemies/shots/light_streak.h"
#include "game/runtime/game_state.h"
#include "game/runtime/shared_states.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"

namespace {

class LightStreak : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage13);
    }
    // A streak fired from `at` toward `angle` (4,096 per turn), as the boss
    // writes it.
    LightStreakRecord* streak(LongVector at = {}, i32 angle = 0) {
        auto* s = fire<LightStreakRecord>(stage_type_id(kLightStreakShotRow), at, 0, 0, 0);
        s->direction = angle * 256;
        return s;
    }
    // One frame; the packet it drew into (its tag cleared first, so a link
    // shows as a nonzero tag).
    PacketFT4& step(LightStreakRecord* s) {
        PacketFT4& q = s->quads[g_packet_buffer_index & 1];
        q.tag = 0;
        shot_frame();
        return q;
    }
};

TEST_F(LightStreak, GrowsByRankToItsFullLength) {
    struct Case {
        u16 rank;
        i32 speed, full_after;
    } cases[] = {{0, 819, 41}, {64, 936, 36}, {128, 1092, 31}};
    for (const Case& c : cases) {
        g_rank = c.rank;
        LightStreakRecord* s = streak();
        for (i32 f = 1; f < c.full_after; ++f) {
            const PacketFT4& q = step(s);
            EXPECT_EQ(s->reach, f * c.speed) << c.rank;
            EXPECT_LT(q.uv2.v, 191) << c.rank << " frame " << f;
        }
        const PacketFT4& q = step(s);
        EXPECT_EQ(q.uv2.v, 191) << c.rank;
        EXPECT_EQ(q.uv3.v, 191) << c.rank;
        EXPECT_EQ(q.uv0.v, 160);
        EXPECT_EQ(step(s).uv2.v, 191) << "stays full";
        s->header.state = nullptr;
        shot_frame();
    }
}

TEST_F(LightStreak, LivesItsFrames) {
    LightStreakRecord* s = streak();
    EXPECT_EQ(step(s).code, 0x2F);
    EXPECT_EQ(s->quads[0].clut, 0x4038);
    EXPECT_EQ(s->quads[1].tpage, 0x0038);
    shot_frame(kLightStreakFrames - 1);
    EXPECT_EQ(s->timer, kLightStreakFrames);
    EXPECT_EQ(s->header.state.get(), light_streak_run);
    shot_frame();
    EXPECT_EQ(s->header.state.get(), object_end);
    shot_frame();
    EXPECT_FALSE(alive(s));
}

// Only the second quarter of the full bar, counted from the head, hits.
TEST_F(LightStreak, OnlyTheSecondQuarterHits) {
    g_rank = 0;
    const i32 quarter = kLightStreakFullLength * 32 / 4;
    struct Case {
        i32 angle;
        i32 behind_head;  // the ship's distance behind the head, along the bar
        bool hit;
    } cases[] = {{0, quarter / 2, false},        {0, quarter + quarter / 2, true}, {0, 2 * quarter + quarter / 2, false},
                 {0, 3 * quarter + quarter / 2, false}, {1024, quarter + quarter / 2, true}, {1024, quarter / 2, false},
                 {2048, quarter + 100, true}};
    for (const Case& c : cases) {
        LightStreakRecord* s = streak({1000, -2000, 0}, c.angle);
        shot_frame(50);
        const i32 reach = s->reach + light_streak_speed();
        const i32 along = reach - c.behind_head;
        const i32 dx[] = {along, 0, -along}, dy[] = {0, along, 0};
        player_boxes(1000 + dx[c.angle / 1024], -2000 + dy[c.angle / 1024], 256);
        shot_frame();
        EXPECT_EQ((g_players[0].hit_flags & kPlayerHitBody) != 0, c.hit) << c.angle << " " << c.behind_head;
        s->header.state = nullptr;
        shot_frame();
    }
}

TEST_F(LightStreak, BehindTheCameraUndrawnYetHits) {
    g_rank = 0;
    LightStreakRecord* near = streak();
    EXPECT_NE(step(near).tag, 0u) << "drawn on the plane";
    near->header.state = nullptr;

    LightStreakRecord* s = streak({0, 0, -1408 * 32 * 3});
    shot_frame(50);
    player_boxes(s->reach + light_streak_speed() - kLightStreakFullLength * 32 * 3 / 8, 0, 256);
    EXPECT_EQ(step(s).tag, 0u);
    EXPECT_NE(g_players[0].hit_flags & kPlayerHitBody, 0);
}

}  // namespace
