// Stage 4's emplacements and bunkers: their spawners, their kill and
// burst, the wreck, and the off-screen exit.
#include <gtest/gtest.h>

#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/sections/section_fixture.h"

namespace {

constexpr u32 kEmplacement = stage_type_id(kEmplacementRow);
constexpr u32 kBunker = stage_type_id(kBunkerRow);

class GroundTargets : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage4);
        scene_file(kStage4SceneFile, {510, 836, 948, 1070, 1182, 1304, 1416, 1518, 3188, 3385});
    }
    // A piece of the type and variant, moved into view.
    GroundTargetRecord* piece(u32 type, u32 variant) {
        auto* g = spawn<GroundTargetRecord>(type, {}, variant);
        frame();
        g->header.position[0] = g->header.position[1] = 0;
        g->header.position[2] = 0;
        return g;
    }
};

TEST_F(GroundTargets, SpawnersPlaceFivePiecesAndEnd) {
    for (u16 row : {kEmplacementSpawnerRow, kBunkerSpawnerRow}) {
        EnemyRecord* s = spawn(stage_type_id(row), {}, 0, 1);
        frame();
        EXPECT_FALSE(alive(s));
        const u32 piece = stage_type_id(u16(row + 1));
        auto list = enemies(piece);
        ASSERT_EQ(list.size(), 5u);
        frame();  // their inits
        for (EnemyRecord* e : enemies(piece)) e->state = nullptr;
        frame();
    }
}

TEST_F(GroundTargets, AVariantBeyondTheTableEndsAtOnce) {
    for (u32 type : {kEmplacement, kBunker}) {
        EnemyRecord* e = spawn(type, {}, 5);
        frame();
        EXPECT_FALSE(alive(e));
    }
}

// Both kinds can be locked while alive (their lock target follows them);
// a kill shakes the pad.
TEST_F(GroundTargets, LiveTargetsCanBeLockedAndTheirKillShakes) {
    for (u32 type : {kEmplacement, kBunker}) {
        SCOPED_TRACE(type);
        GroundTargetRecord* g = piece(type, 0);
        ASSERT_EQ(g->target_active, 1);
        g->target.z = 0x7fffffff;
        frame();
        EXPECT_NE(g->target.z, 0x7fffffff);
        g_vibration = {};
        lock_hit(&g->target, 600);
        frame();
        EXPECT_EQ(g->target_active, 0);
        EXPECT_EQ(g_vibration.big_strength, 128);
        EXPECT_EQ(g_vibration.big_frames, 4);
        g->header.state = nullptr;
        frame();
    }
}

// The seeded burst: a puff on odd burst frames from 7 to 59, the sixteenth
// step marked (0x10015, else 0x80010015), smoke after every eighth step,
// the final blast on frame 60, then the wreck.
TEST_F(GroundTargets, BurstTraceThenTheWreck) {
    struct Case {
        u32 type, variant;
        u32 score;
        u16 final_scale;
    } cases[] = {{kEmplacement, 0, 100, 20480}, {kBunker, 0, 300, 20480}, {kBunker, 2, 300, 16384}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " variant " << c.variant);
        g_players[0].score = 0;
        GroundTargetRecord* g = piece(c.type, c.variant);
        lock_hit(&g->target, 512, 0x04 | kTargetKindLocked);  // scored at the base
        const auto kill = traced_frame();
        EXPECT_EQ(g_players[0].score, c.score);
        EXPECT_FALSE(g->target_active);
        ASSERT_EQ(kill.size(), 1u);  // the destruction effect
        test_support::BurstTrace t;
        u32 final_frame = 0;
        for (u32 f = 1; f <= 61; ++f) {
            for (const auto& e : traced_frame()) {
                if (e.type == 8) {
                    t.smoke_frames.push_back(f);
                } else if (e.scale == c.final_scale && e.flags == kEffectWorld && f == 60) {
                    final_frame = f;
                } else {
                    t.puff_frames.push_back(f);
                    t.puff_flags.push_back(e.flags);
                }
            }
        }
        std::vector<u32> odd;
        for (u32 f = 7; f < 60; f += 2) odd.push_back(f);
        EXPECT_EQ(t.puff_frames, odd);
        for (size_t k = 0; k < t.puff_flags.size(); ++k)
            EXPECT_EQ(t.puff_flags[k], (k + 1) % 16 == 0 ? kEffectWorld : kEffectSilent | kEffectWorld) << k;
        // Smoke after steps 8, 16 and 24 (frames 21, 37, 53), then with the final blast.
        EXPECT_EQ(t.smoke_frames, (std::vector<u32>{21, 37, 53, 60}));
        EXPECT_EQ(final_frame, 60u);
        EXPECT_EQ(g->drawn.get(), &g->models[1]);
        EXPECT_FALSE(g->burst_active);
        g->header.state = nullptr;
        frame();
    }
}

// A target destroyed before it was ever drawn still bursts and is not
// removed; once seen, it ends on the first frame off screen with
// g_frame_mod4 != 0.
TEST_F(GroundTargets, OffScreenExitOnlyAfterBeingSeen) {
    GroundTargetRecord* g = piece(kEmplacement, 1);
    g->header.position[1] = 100000000;
    lock_hit(&g->target, 512);
    frame_mod4(70);
    EXPECT_TRUE(alive(g));
    EXPECT_EQ(g->drawn.get(), &g->models[1]);
    EXPECT_FALSE(g->seen);
    g->header.position[1] = 0;
    frame_mod4();
    EXPECT_TRUE(g->seen);
    while ((g_frame_counter & 3) != 0) frame_mod4();
    g->header.position[1] = 100000000;
    frame_mod4();  // g_frame_mod4 = 0: stays
    EXPECT_NE(g->header.state.get(), stage4_ground_target_end);
    frame_mod4();
    EXPECT_EQ(g->header.state.get(), stage4_ground_target_end);
    frame(2);
    EXPECT_FALSE(alive(g));
}

TEST_F(GroundTargets, SceneryBunkersTakeNoDamage) {
    for (u32 v : {3u, 4u}) {
        GroundTargetRecord* g = piece(kBunker, v);
        EXPECT_EQ(g->header.state.get(), stage4_bunker_still);
        lock_hit(&g->target, 100000);
        frame();
        EXPECT_EQ(g->header.state.get(), stage4_bunker_still);
        EXPECT_EQ(g->seen, 1);
        g->header.state = nullptr;
        frame();
    }
}

}  // namespace
