// The shockwave rings of stages 14 and 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/shots/shockwave.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "tests/game/draw2d/draw2d_fixture.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"
#include "tests/support/copies.h"

namespace {

class Shockwave : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage4);
    }
    ShockwaveRecord* spawn(u32 flags = 0) {
        const LongVector at{0, 0, 0};
        auto* w = reinterpret_cast<ShockwaveRecord*>(
            spawn_effect_at(flags | stage_type_id(kS4Shockwave), &at, nullptr, 4096, -132));
        EXPECT_NE(w, nullptr);
        return w;
    }
    static bool ended(const ShockwaveRing& r) { return r.path.get()[r.path_index].mode == kShockwaveKeyEnd; }
};

TEST_F(Shockwave, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses(
        {{"stage 14", fn_addr32(&shockwave_entry)}, {"stage 4", fn_addr32(&shockwave_entry_copy2)}});
}

// The rings finish after 94, 96 and 98 runs, ring 1 at an outer radius of
// 736; the effect ends on its 99th run.
TEST_F(Shockwave, RingsEndInTurnAndTheEffectAfterThem) {
    ShockwaveRecord* w = spawn();
    effect_frame();  // the start
    i32 finished[3] = {};
    for (i32 run = 1; run <= 99; ++run) {
        ASSERT_TRUE(alive(w)) << run;
        effect_frame();
        for (int i = 0; i < 3; ++i)
            if (!finished[i] && ended(w->rings[i])) finished[i] = run;
        if (run == 94) {
            EXPECT_EQ(w->rings[0].outer, 736);
        }
    }
    EXPECT_EQ(finished[0], 94);
    EXPECT_EQ(finished[1], 96);
    EXPECT_EQ(finished[2], 98);
    EXPECT_FALSE(alive(w));
}

// A ring's texture shows entries 1..12 once, each for two runs, then 3..12
// round and round.
TEST_F(Shockwave, TexturesRunOnceThenFromTheThird) {
    ShockwaveRecord* w = spawn();
    effect_frame();
    std::vector<i32> shown;
    for (int run = 0; run < 60; ++run) {
        const u32 b = g_packet_buffer_index & 1;
        effect_frame();
        const PacketFT4& q = w->rings[1].quads[b][5];
        i32 entry = -1;
        for (i32 e = 0; e < kShockwaveTextureFrames; ++e)
            if (g_shockwave_textures[e].uv0 == i16(q.uv0.u | q.uv0.v << 8)) entry = e + 1;
        shown.push_back(entry);
    }
    std::vector<i32> want;
    for (i32 e = 1; e <= 12; ++e) want.insert(want.end(), {e, e});
    while (want.size() < 60)
        for (i32 e = 3; e <= 12 && want.size() < 60; ++e) want.insert(want.end(), {e, e});
    EXPECT_EQ(shown, want);
}

// Each frame every ring links all its quads of the frame's buffer into the
// scene's table.
TEST_F(Shockwave, EveryRingIsLinkedWhole) {
    ShockwaveRecord* w = spawn();
    effect_frame();  // the start
    for (int run = 0; run < 2; ++run) {
        const u32 b = g_packet_buffer_index & 1;
        clear_ordering_table_reversed(g_current_ot, kSceneOtSize);
        effect_frame();
        const std::vector<u32> linked = draw2d_test::all_linked(g_current_ot, kSceneOtSize);
        for (int i = 0; i < kShockwaveRings; ++i)
            for (int k = 0; k < kShockwaveSpokes; ++k)
                EXPECT_NE(std::find(linked.begin(), linked.end(), addr32(&w->rings[i].quads[b][k])), linked.end())
                    << "ring " << i << " quad " << k << " run " << run;
    }
}

// Spawned from the world (flag bit 0) the rings are drawn around the world
// point through the world eye matrix and its offset.
TEST_F(Shockwave, TheWorldFormDrawsThroughTheWorldEye) {
    g_world_eye_matrix.t[0] = 64;  // the world eye's offset: 64 geometry units to the right
    ShockwaveRecord* play = spawn();
    ShockwaveRecord* world = spawn(kEffectIdWorld);
    effect_frame();  // the start
    const u32 b = g_packet_buffer_index & 1;
    effect_frame();
    const i16 play_x = play->rings[0].quads[b][0].xy1.x, world_x = world->rings[0].quads[b][0].xy1.x;
    EXPECT_NE(play_x, world_x);
    EXPECT_GT(world_x, play_x);
}

}  // namespace
