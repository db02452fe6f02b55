// The bolts of the 42-part enemy (stages 3 and 5) and stage 6's dart and
// bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "game/enemies/shots/bolt_shots.h"
#include "game/enemies/shots/stage6_shots.h"
#include "game/play/effects/effects.h"
#include "game/runtime/display.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"
#include "tests/support/copies.h"

namespace {

class Bolts : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage3);
    }
};

TEST_F(Bolts, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"straight 3", fn_addr32(&straight_bolt_entry)},
                                             {"straight 5", fn_addr32(&straight_bolt_entry_copy2)},
                                             {"trail 3", fn_addr32(&trail_bolt_entry)},
                                             {"trail 5", fn_addr32(&trail_bolt_entry_copy2)}});
}

// Heading along x, a bolt moves by exactly its speed a frame; the trail
// bolt drops a bullet on its runs 0, 2, 4, ...
TEST_F(Bolts, BoltsFlyTheirSpeedAndTheTrailDropsBullets) {
    for (const BoltRow& row : kBoltRows) {
        stage(row.stage);
        const u16 straight = stage_type_id(row.straight_row), trail = stage_type_id(row.trail_row);
        auto* b = fire<BoltShotRecord>(straight, {0, 0, 0}, 0, 0, 300);
        auto* t = fire<BoltShotRecord>(trail, {0, 8000, 0}, 0, 0, 300);
        shot_frame();
        EXPECT_EQ(b->header.state, straight_bolt_run);
        EXPECT_EQ(b->header.cancel_state, shot_explode);
        const i32 x = b->header.position[0];
        std::vector<size_t> bullets;
        for (int run = 0; run < 5; ++run) {
            shot_frame();
            bullets.push_back(shots(kShotSpinningBullet).size());
        }
        EXPECT_EQ(b->header.position[0], x + 5 * 300);
        EXPECT_EQ(b->header.position[1], 0);
        EXPECT_EQ(bullets, (std::vector<size_t>{1, 1, 2, 2, 3}));
        EXPECT_EQ(shots(kShotSpinningBullet)[0]->parameter, kShotNoSpark);
        EXPECT_EQ(t->counter, 5);
        // Each bolt sounds as it is fired.
        EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{1, 58, false}),
                  2 * (&row - kBoltRows + 1));
    }
}

// Both bolts fly along their heading at their speed, and end once they
// have left the view (the projection fails).
TEST_F(Bolts, BothFlyAlongTheirHeadingUntilTheyLeaveTheView) {
    for (const u16 row : {kS3StraightBolt, kS3TrailBolt}) {
        for (const u16 heading : {0x2000, 0xA000}) {
            SCOPED_TRACE(testing::Message() << row << " " << heading);
            auto* b = fire<BoltShotRecord>(stage_type_id(row), {0, 0, 0}, 0, heading, 3000);
            shot_frame(2);  // its entry, then its first move
            const double a = heading * std::numbers::pi / 32768;
            EXPECT_NEAR(b->header.velocity[0], 3000 * std::cos(a), 6);
            EXPECT_NEAR(b->header.velocity[1], 3000 * std::sin(a), 6);
            EXPECT_EQ(b->header.position[0], b->header.velocity[0]);
            EXPECT_EQ(b->header.position[1], b->header.velocity[1]);
            const PacketFT4& drawn = b->sprite.quads[g_packet_buffer_index ^ 1];
            EXPECT_GT(std::abs(drawn.xy1.x - drawn.xy0.x) + std::abs(drawn.xy1.y - drawn.xy0.y), 8) << "seen full size";
            int frames = 2;
            EXPECT_TRUE(frames_until("its end", 398, [&] { return !alive(b); }, [&] {
                shot_frame();
                ++frames;
            }));
            EXPECT_GT(frames, 40) << "it flew on screen first";
            EXPECT_LT(frames, 200);
        }
    }
}

// Touching the player or cancelled, a bolt bursts.
TEST_F(Bolts, BoltsBurstOnThePlayerAndWhenCancelled) {
    player_boxes(2000, 0);
    const u16 tally = g_special_tally;
    auto* b = fire<BoltShotRecord>(stage_type_id(kS3StraightBolt), {0, 0, 0}, 0, 0, 1000);
    shot_frame(4);
    EXPECT_FALSE(alive(b));
    EXPECT_EQ(effects(kEffectShotBurst).size(), 1u);
    EXPECT_EQ(g_special_tally, tally + 1) << "the touch is tallied";

    auto* c = fire<BoltShotRecord>(stage_type_id(kS3StraightBolt), {0, -20000, 0}, 0, 0, 10);
    shot_frame();
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(effects(kEffectShotBurst).size(), 2u);
}

class Stage6Shots : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage6);
    }
};

// A dart of mode 1 homes on the player for its 180 frames, then on its
// 181st turns toward the top of the screen.
TEST_F(Stage6Shots, AModeOneDartTurnsUpAfterItsHomingFrames) {
    player_at(0, -20000);
    auto* d = fire<HomingDartRecord>(stage_type_id(kS6HomingDart), {0, 0, 0}, kDartHomeThenUp, 0, 40);
    shot_frame();
    EXPECT_EQ(d->homing_frames, 180);
    EXPECT_EQ(d->turn_step, std::clamp((40 / 8 + 16) / 2, 8, 64) / 2);
    int frames = 0;
    ASSERT_TRUE(frames_until("the aim's change", 300, [&] { return !alive(d) || d->aim_selector != 1; }, [&] {
        shot_frame();
        ++frames;
    }));
    EXPECT_EQ(frames, 182);  // the run that counts past 180 changes the aim
    EXPECT_EQ(d->aim_selector, 0);
    EXPECT_EQ(d->target[0], d->header.position[0] - d->header.velocity[0]);
}

// A bar of parameter 0 grows by 64 a frame to a half-length of 4,096 and
// turns once every 96 frames; a short bar bursts into one explosion.
TEST_F(Stage6Shots, TheBarGrowsSpinsAndBursts) {
    auto* b = fire<SpinningBarRecord>(stage_type_id(kS6SpinningBar), {0, 0, 0}, 0, 0x4000, 8);
    shot_frame();
    EXPECT_EQ(b->full_half_length, 4096);
    EXPECT_EQ(b->period, 96);
    const u16 spin = b->header.angle;
    shot_frame(64);
    EXPECT_EQ(b->half_length, 4096);
    EXPECT_EQ(b->growing, 0);
    shot_frame(32);
    EXPECT_EQ(u16(b->header.angle - spin), u16(96 * (65536 / 96)));
    EXPECT_EQ(b->period_counter, 0);

    auto* short_bar = fire<SpinningBarRecord>(stage_type_id(kS6SpinningBar), {0, 20000, 0}, 0, 0, 8);
    shot_frame(3);
    ASSERT_LT(short_bar->half_length, 1024);
    short_bar->header.state = spinning_bar_burst;
    const size_t before = effects(kEffectShotBurst).size();
    shot_frame();
    EXPECT_EQ(effects(kEffectShotBurst).size(), before + 1);
}

// Mode 0 flies straight; mode 2 homes more weakly than mode 1 and flies
// straight on once its homing frames are over.
TEST_F(Stage6Shots, TheDartsModesHomeAsHardAsTheyShould) {
    player_at(0, -30000);
    auto dart = [&](u32 parameter) {
        return fire<HomingDartRecord>(stage_type_id(kS6HomingDart), {-20000, 20000, 0}, parameter, 0, 2);
    };
    // How far it turned from its start (heading right) toward the player.
    auto turned = [](const HomingDartRecord* d) { return std::abs(i16(d->header.angle)); };
    HomingDartRecord* straight = dart(kDartStraight);
    HomingDartRecord* strong = dart(kDartHomeThenUp | 100 << 4);
    HomingDartRecord* weak = dart(kDartWeakHoming | 20 << 4);
    shot_frame();
    const i32 vx = straight->header.velocity[0];
    EXPECT_GT(vx, 0);
    shot_frame(20);
    EXPECT_EQ(straight->header.angle, 0);
    EXPECT_EQ(straight->header.position[0], -20000 + 20 * vx);  // its init's frame does not move it
    EXPECT_EQ(straight->header.position[1], 20000);
    EXPECT_GT(turned(weak), 0);
    EXPECT_GT(turned(strong), turned(weak));
    shot_frame(2);
    ASSERT_TRUE(alive(weak));
    EXPECT_EQ(weak->done, 1);
    const u16 held = weak->header.angle;
    shot_frame(5);
    EXPECT_EQ(weak->header.angle, held);
}

// A long bar bursts at the middles of equal pieces of its length (one a
// 1,024 of half length): evenly about its centre.
TEST_F(Stage6Shots, ALongBarBurstsEvenlyAlongItsLength) {
    auto* b = fire<SpinningBarRecord>(stage_type_id(kS6SpinningBar), {0, 0, 0}, 0, 0x4000, 2);
    shot_frame();
    b->header.velocity[0] = b->header.velocity[1] = 0;  // held on the screen while it grows
    ASSERT_TRUE(frames_until("its full length", 100, [&] { return !alive(b) || !b->growing; }, [&] { shot_frame(); }));
    ASSERT_TRUE(alive(b));
    ASSERT_EQ(b->half_length, 4096);
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_FALSE(alive(b));
    const auto bursts = effects(kEffectShotBurst);
    ASSERT_EQ(bursts.size(), 4u);
    i64 x = 0, y = 0;
    for (const EffectRecord* e : bursts) x += e->position[0], y += e->position[1];
    EXPECT_NEAR(x / 4, b->header.position[0], 64);
    EXPECT_NEAR(y / 4, b->header.position[1], 64);
}

// Both burst when they touch the player.
TEST_F(Stage6Shots, DartAndBarBurstOnThePlayer) {
    player_boxes(0, 4000, 1024);
    auto* d = fire<HomingDartRecord>(stage_type_id(kS6HomingDart), {0, 0, 0}, 0, 0x4000, 1000);
    auto* b = fire<SpinningBarRecord>(stage_type_id(kS6SpinningBar), {0, 8000, 0}, 0, 0xC000, 1000);
    shot_frame(8);
    EXPECT_FALSE(alive(d));
    EXPECT_FALSE(alive(b));
    EXPECT_GE(effects(kEffectShotBurst).size(), 2u);
}

}  // namespace
