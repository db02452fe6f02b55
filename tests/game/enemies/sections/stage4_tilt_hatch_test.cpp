// Stage 4's tilting hatches: proof against damage until seen long enough,
// the sparks, the tilt, the debris and the open body.
#include <gtest/gtest.h>

#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/enemies/sections/stage4_tilt_hatch.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/sections/section_fixture.h"

namespace {

constexpr u32 kHatch = stage_type_id(kTiltHatchRow);

class TiltHatch : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage4);
        scene_file(kStage4SceneFile, {2780, 2968, 3597});
    }
    TiltHatchRecord* hatch() {
        auto* h = spawn<TiltHatchRecord>(kHatch, {}, 0);
        frame();
        h->header.position[0] = 1000;
        h->header.position[1] = h->header.position[2] = 0;
        return h;
    }
};

TEST_F(TiltHatch, SpawnerPlacesTwoAndEnds) {
    EnemyRecord* s = spawn(stage_type_id(kTiltHatchSpawnerRow), {}, 0, 1);
    frame(2);
    EXPECT_FALSE(alive(s));
    auto list = enemies(kHatch);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->position[1] + list[1]->position[1], 1786368 + 1811968);
}

// Lethal damage before it has been drawn 180 times leaves it at 0 hit
// points; after that it dies.
TEST_F(TiltHatch, ProofUntilSeenLongEnough) {
    TiltHatchRecord* h = hatch();
    frame(179);
    EXPECT_EQ(h->visible_countdown, 1);
    lock_hit(&h->target, 10000);
    frame();
    EXPECT_EQ(h->target.hit_points, 0);
    EXPECT_EQ(h->header.state.get(), stage4_tilt_hatch_run);
    frame();
    const u32 score = g_players[0].score;
    lock_hit(&h->target, 10000);
    frame();
    EXPECT_EQ(h->header.state.get(), stage4_tilt_hatch_opening);
    EXPECT_FALSE(h->target_active);
    EXPECT_GT(g_players[0].score, score);
    EXPECT_EQ(effects(u16(kBurstBlast)).size(), 1u);  // its blast
}

// Once seen, it ends on a frame off screen with g_frame_mod4 != 0.
TEST_F(TiltHatch, LeavingTheViewItEnds) {
    TiltHatchRecord* h = hatch();
    frame();
    ASSERT_EQ(h->seen, 1);
    h->header.position[0] = 0x4000000;
    g_frame_mod4 = 1;
    frame();
    EXPECT_EQ(h->header.state.get(), stage4_tilt_hatch_end);
}

// Sparks on odd burst frames 7..59 (the sixteenth marked), smoke after every
// eighth, no final blast; the tilt moves for 180 frames and sets -16,384 on
// the 181st; then the debris and the open body.
TEST_F(TiltHatch, SparksTiltDebrisThenOpen) {
    TiltHatchRecord* h = hatch();
    h->visible_countdown = -1;
    lock_hit(&h->target, 1000);
    traced_frame();
    ASSERT_EQ(h->header.state.get(), stage4_tilt_hatch_opening);
    std::vector<u32> puffs, smoke;
    u32 marked = 0;
    u32 moved = 0;
    for (u32 f = 1; f <= 180; ++f) {
        const u16 before = h->header.angles[1];
        for (const auto& e : traced_frame()) {
            if (e.type == 8) smoke.push_back(f);
            if (e.type == 21) {
                puffs.push_back(f);
                if (!(e.flags & kEffectSilent)) ++marked;
            }
        }
        if (h->header.angles[1] != before) ++moved;
    }
    std::vector<u32> odd;
    for (u32 f = 7; f < 60; f += 2) odd.push_back(f);
    EXPECT_EQ(puffs, odd);
    EXPECT_EQ(marked, 1u);
    EXPECT_EQ(smoke, (std::vector<u32>{21, 37, 53}));
    EXPECT_EQ(moved, 180u);
    EXPECT_LT(i16(h->header.angles[1]), -16383);  // overshot on the 180th
    frame();  // the 181st
    EXPECT_EQ(i16(h->header.angles[1]), -16384);
    EXPECT_EQ(h->header.state.get(), stage4_tilt_hatch_open);
    // The sparks' counter already ran once on the frame the tilt ended, so
    // the debris' 30 burst frames end on the 29th open frame.
    EXPECT_EQ(h->burst.frame, 1);
    frame(28);
    EXPECT_EQ(h->header.state.get(), stage4_tilt_hatch_open);
    frame();
    EXPECT_EQ(h->header.state.get(), stage4_tilt_hatch_idle);
    EXPECT_EQ(h->body.get(), &h->models[2]);
}

TEST_F(TiltHatch, AVariantBeyondTheTableEndsAtOnce) {
    EnemyRecord* e = spawn(kHatch, {}, 2);
    frame();
    EXPECT_FALSE(alive(e));
}

}  // namespace
