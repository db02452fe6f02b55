// The ending scene's craft and cradle: their timetables on the kind
// harness, and the scene through the game's own frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
#include "game/enemies/sections/ending_scene.h"
#include "game/play/effects/explosion.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "tests/support/frame_runner.h"
#include "tests/support/kind_harness.h"
#include "tests/support/kind_models.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/model_writer.h"

namespace {

std::vector<test_support::KindModelAt> scene_models() {
    std::vector<test_support::KindModelAt> models;
    for (u16 e : kEndingCraftEntries) models.push_back({e, 1});
    for (u16 e : kEndingArmsEntries) models.push_back({e, 1});
    std::sort(models.begin(), models.end(), [](auto& a, auto& b) { return a.entry < b.entry; });
    return models;
}

class EndingScene : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage10);
        model_entries(kEndingSceneFile, scene_models());
    }
    void at(i32 clock) {
        g_stage_clock = clock;
        frame();
    }
};

TEST_F(EndingScene, CraftLightsItsExhaustOnlyWhenTheClockMeets720) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        stage(kStage10);
        // The camera unturned, moved: the flames follow its translation.
        const i32 camera[3] = {7, -5, 3};
        for (i32 i = 0; i < 3; ++i) g_camera_matrix.t[i] = camera[i];
        auto* c = spawn<EndingCraftRecord>(stage_type_id(kEndingCraftRow));
        at(0);
        for (const ObjectHandle& h : c->exhaust) EXPECT_EQ(h.slot, kNoSlot);
        for (i32 clock = 1; clock <= 719; ++clock) at(clock);
        at(skip ? 721 : 720);
        EXPECT_EQ(effects(kEffectExplosion).size(), skip ? 0u : 2u);
        for (const ObjectHandle& h : c->exhaust) EXPECT_EQ(h.slot == kNoSlot, skip);
        for (i32 clock = skip ? 722 : 721; clock <= 900; ++clock) at(clock);
        EXPECT_EQ(c->header.state, ending_craft_run);
        EXPECT_EQ(c->header.position[1], 33600 * 32);
        // The flames ride on the risen craft at its two exhaust points
        // (geometry units; the craft unturned, the camera moved).
        for (i32 k = 0; k < 2 && !skip; ++k) {
            SCOPED_TRACE(k);
            const auto* flame = reinterpret_cast<const ExplosionEffect*>(effect_from_handle(&c->exhaust[k]));
            ASSERT_NE(flame, nullptr);
            for (i32 i = 0; i < 3; ++i) {
                const i32 at = kEndingExhaustPoints[k][i] + (c->header.position[i] >> 5) + camera[i];
                EXPECT_EQ(flame->position[i], at);
                EXPECT_EQ(flame->orientation.t[i], at);
            }
        }
        at(901);
        EXPECT_NE(c->header.state, ending_craft_run);
        frame(2);
        EXPECT_FALSE(alive(c));
    }
}

// The limbs' x is the track's negated; after 720 they keep that pose while
// the body rises on to (0, 9440, 640); the cradle ends after 820.
TEST_F(EndingScene, CradleLimbsMirrorAndFreezeAfter720) {
    auto* a = spawn<EndingArmsRecord>(stage_type_id(kEndingArmsRow));
    at(0);
    at(1);
    EXPECT_EQ(a->limbs[0].position[0], 51 * 32);
    EXPECT_EQ(a->limbs[1].position[0], -51 * 32);
    EXPECT_EQ(a->limbs[0].position[2], 358 * 32);
    EXPECT_EQ(a->limbs[0].angles[1], -341 * 16);
    for (i32 clock = 2; clock <= 720; ++clock) at(clock);
    const std::vector<i16> pose = {a->limbs[0].angles[1], a->limbs[1].angles[1], a->limbs[2].angles[1],
                                   a->limbs[3].angles[1]};
    EXPECT_EQ(pose, (std::vector<i16>{-1706 * 16, 1706 * 16, 1706 * 16, -1706 * 16}));
    EXPECT_EQ(a->header.position[1], 4000 * 32);
    for (i32 clock = 721; clock <= 820; ++clock) {
        at(clock);
        EXPECT_EQ(a->limbs[0].angles[1], pose[0]);
    }
    EXPECT_EQ(a->header.position[0], 0);
    EXPECT_EQ(a->header.position[1], 9440 * 32);
    EXPECT_EQ(a->header.position[2], 640 * 32);
    EXPECT_EQ(a->header.state, ending_arms_run);
    at(821);
    EXPECT_NE(a->header.state, ending_arms_run);
    frame(2);
    EXPECT_FALSE(alive(a));
}

// Every model of both objects is drawn where its record stands on its
// track: from clock 450 to 700 each rises on the screen with its record
// (a little less than at the playfield's depth: the track also moves them
// 160 away, and the arms turn), the cradle's arms and forearms carried
// with its body.
TEST_F(EndingScene, BothObjectsAreDrawnWhereTheirTracksPutThem) {
    auto mean_y = [](const ModelInstance& m) {
        const auto points = packet_first_points(m, g_packet_buffer_index ^ 1);
        double sum = 0;
        for (const auto& p : points) sum += p.second;
        return points.empty() ? -1e9 : sum / double(points.size());
    };
    // Each alone, so that neither draws with the other's matrix.
    for (bool craft : {true, false}) {
        SCOPED_TRACE(craft);
        stage(kStage10);
        EnemyRecord* e = spawn(stage_type_id(craft ? kEndingCraftRow : kEndingArmsRow));
        auto drawn = [&] {
            std::vector<double> out;
            if (craft) {
                for (const ModelInstance& m : reinterpret_cast<EndingCraftRecord*>(e)->models) out.push_back(mean_y(m));
            } else {
                for (const ModelInstance& m : reinterpret_cast<EndingArmsRecord*>(e)->models) out.push_back(mean_y(m));
            }
            return out;
        };
        for (i32 clock = 0; clock <= 450; ++clock) at(clock);
        const i32 y0 = e->position[1];
        const std::vector<double> before = drawn();
        for (i32 clock = 451; clock <= 700; ++clock) at(clock);
        const std::vector<double> after = drawn();
        const double rise = (e->position[1] - y0) / 256.0;
        ASSERT_GT(rise, 300);
        for (std::size_t k = 0; k < after.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_GT(after[k] - before[k], 0.6 * rise);
            EXPECT_LT(after[k] - before[k], 1.05 * rise);
        }
    }
}

TEST_F(EndingScene, AFailedBuildFreesWhatWasBuilt) {
    for (u32 fail : {1u, 2u}) {
        const int live = test_support::g_alloc_live;
        fail_allocation(fail == 1 ? 2 : 4);
        EnemyRecord* e = spawn(stage_type_id(fail == 1 ? kEndingCraftRow : kEndingArmsRow));
        at(0);
        EXPECT_EQ(e->state.addr, 0u);
        EXPECT_EQ(test_support::g_alloc_live, live);
        frame();
    }
}

// ---- Through the game's frame ----------------------------------------------------------------

std::function<void(u32)>* g_ending_step = nullptr;

// A stand-in for the ending's flow: the scene's view, its objects spawned
// at clock 0, the clock counted up, the pools run once a frame.
void ending_flow(void*, u32) {
    for (u32 f = 0;; ++f) {
        (*g_ending_step)(f);
        task_wait(1);
    }
}

TEST(EndingSceneFrames, BothObjectsRunTheirTracksToTheEnd) {
    const TaskTableEntry saved = g_task_table[kTaskGameFlow];
    const i32 saved_stage = g_stage_id;
    u32* saved_data = g_resource_files[kEndingSceneFile].data.get();
    const u32 saved_bytes = resource_loaded_bytes(kEndingSceneFile);
    const std::vector<u8> file = test_support::kind_model_file(scene_models());
    void* models = tools::place_bytes(file);
    std::vector<u32> alive_at;
    std::function<void(u32)> step = [&](u32 f) {
        g_eye_matrix = g_identity_matrix;
        g_eye_matrix.t[2] = 3000;
        g_world_eye_matrix = g_eye_matrix;
        g_world_eye_matrix.t[1] = -2000;
        if (f == 0) {
            g_stage_id = kStage10;
            resource_file_set_loaded(kEndingSceneFile, static_cast<u32*>(models), u32(file.size()));
            effect_pool_stage_init();
            enemy_pool_stage_init();
            g_stage_clock = 0;
            spawn_enemy(stage_type_id(kEndingCraftRow));
            spawn_enemy(stage_type_id(kEndingArmsRow));
        }
        shape_buffer_reset();
        enemy_pool_run();
        effect_pool_run();
        u32 n = 0;
        for (i32 cursor = -1; EnemyRecord* e = enemy_iterate(&cursor);) n += e->state.addr != 0;
        alive_at.push_back(n);
        ++g_stage_clock;
    };
    g_ending_step = &step;
    g_task_table[kTaskGameFlow].entry = ending_flow;
    {
        test_support::FrameRunner runner;
        runner.run(910);
    }
    g_ending_step = nullptr;
    g_task_table[kTaskGameFlow] = saved;
    g_stage_id = saved_stage;
    resource_file_set_loaded(kEndingSceneFile, saved_data, saved_bytes);
    host::arena_free(models);
    ASSERT_GE(alive_at.size(), 905u);
    EXPECT_EQ(alive_at[820], 2u);  // clock 820: both
    EXPECT_EQ(alive_at[823], 1u);  // the cradle gone after 820
    EXPECT_EQ(alive_at[900], 1u);
    EXPECT_EQ(alive_at[903], 0u);  // the craft after 900
}

}  // namespace
