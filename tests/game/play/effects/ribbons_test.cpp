// Ribbons: refreshed every frame they grow a point every other frame and
// fade to black at the tail; one missed refresh ends them, a stop shrinks
// or fades them out.
#include <gtest/gtest.h>

#include <array>

#include "game/play/effects/ribbons.h"
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

class RibbonTest : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        stage(kRibbonStage);
    }
    // One frame: the owner's refresh (unless skipped), then the pool.
    void frame(bool refresh = true) {
        if (refresh) {
            const LongVector head{0, y_, 0}, drift{0, 0, 0};
            trail_effect_set(&handle_, &head, &drift, &g_identity_matrix, 0x00FFC080, 0x00402010, 1024, 0);
        }
        y_ += 512;
        effect_pool_run();
        ++g_frame_counter;
    }
    RibbonEffect* ribbon() { return reinterpret_cast<RibbonEffect*>(effect_from_handle(&handle_)); }
    // Ended: no state (the pool frees the record at its next run).
    bool alive() {
        const RibbonEffect* r = ribbon();
        return r && r->effect.state;
    }
    ObjectHandle handle_{kNoSlot, 0};
    i32 y_ = 0;
};

TEST_F(RibbonTest, GrowsEveryOtherFrameAndEndsAfterOneMissedRefresh) {
    ASSERT_EQ(trail_effect_create(&handle_, 8, 0, 1), 1);
    frame();  // the first state allocates
    for (i32 f = 0; f < 6; ++f) frame();
    ASSERT_NE(ribbon(), nullptr);
    EXPECT_EQ(ribbon()->count, 3);
    for (i32 f = 0; f < 20; ++f) frame();
    EXPECT_EQ(ribbon()->count, 8) << "at most its maximum";
    // Eight points: the head segment already takes the tail fade's fourth
    // step (89 / 128); the tail-most drawn segment is black.
    const RibbonEffect& r = *ribbon();
    const u32 buffer = g_packet_buffer_index & 1;
    const PacketG4& head = r.packets.get()[r.head * 2 + buffer].quad;
    EXPECT_EQ((std::array<i32, 3>{head.r, head.g, head.b}), (std::array<i32, 3>{88, 132, 176}));
    const i32 last = (r.head - (r.count - 2) + r.max_points) % r.max_points;
    const PacketG4& tail = r.packets.get()[last * 2 + buffer].quad;
    EXPECT_EQ(tail.r + tail.g + tail.b, 0);
    frame(false);
    EXPECT_FALSE(alive()) << "gone at its first run without a refresh";
    effect_pool_run();
    EXPECT_EQ(ribbon(), nullptr);
}

TEST_F(RibbonTest, AStoppedRibbonShrinksOverTwiceItsPointCount) {
    ASSERT_EQ(trail_effect_create(&handle_, 6, 0, 0), 1);
    for (i32 f = 0; f < 20; ++f) frame();
    ASSERT_EQ(ribbon()->count, 6);
    trail_effect_stop(&handle_, 0);
    frame();  // the stop is taken at a refreshed run
    i32 frames = 1;
    ASSERT_TRUE(test_support::wait_for("the ribbon's end", 39, [&] { return !alive(); }, [&] {
        frame(false);  // a shrinking ribbon needs no refresh
        ++frames;
    }));
    EXPECT_NEAR(frames, 12, 1);
}

TEST_F(RibbonTest, FadingNeedsTheRefreshAndEndsOnceEveryPointIsDark) {
    ASSERT_EQ(trail_effect_create(&handle_, 10, 0, 0), 1);
    for (i32 f = 0; f < 30; ++f) frame();
    trail_effect_stop(&handle_, 1);
    frame();
    ASSERT_NE(ribbon(), nullptr);
    EXPECT_EQ(ribbon()->fade_index, 2) << "two points a frame";
    EXPECT_EQ(ribbon()->points.get()[ribbon()->head].brightness, 0);
    for (i32 f = 0; f < 3; ++f) frame();
    EXPECT_TRUE(alive());
    frame();
    EXPECT_FALSE(alive());
}

TEST_F(RibbonTest, TooFewPointsOrAnotherStageGiveNoRibbon) {
    ASSERT_EQ(trail_effect_create(&handle_, 2, 0, 0), 1);
    frame();
    EXPECT_FALSE(alive());
    frame();
    const LongVector v{0, 0, 0};
    EXPECT_EQ(trail_effect_set(&handle_, &v, &v, &g_identity_matrix, 0, 0, 0, 0), 0);
    EXPECT_EQ(handle_.slot, kNoSlot);
    stage(1);  // no ribbon in its list
    EXPECT_EQ(trail_effect_create(&handle_, 8, 0, 0), 0);
    EXPECT_EQ(handle_.slot, kNoSlot);
}

}  // namespace
