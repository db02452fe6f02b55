// The ending's background effects: the particle cloud's pattern, base and
// depth window, the layers' placement, the rings' projection, and the
// tasks' lives (retries, stops, frees) through the scheduler.
#include <gtest/gtest.h>

#include <vector>
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "game/scene/background.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

using namespace scene_test;

class Background : public SceneTest {};

TEST_F(Background, TheCloudIsTheSameInEveryRun) {
    u32 a = 0, b = 0;
    library_srand(99);
    ASSERT_EQ(bg_particle_cloud_init(&a), 1);
    // The game's sequence goes on from the value drawn before the seed.
    library_srand(99);
    const i32 r0 = library_rand();
    library_srand(u32(r0));
    const i32 expected_next = library_rand();
    library_srand(99);
    ASSERT_EQ(bg_particle_cloud_init(&b), 1);
    EXPECT_EQ(library_rand(), expected_next);

    const u32 offsets_at = 2 * kBgCloudParticles * kBgCloudParticleWords;
    const auto* oa = reinterpret_cast<const ShortVector*>(from32<u32>(a) + offsets_at);
    const auto* ob = reinterpret_cast<const ShortVector*>(from32<u32>(b) + offsets_at);
    library_srand(kBgCloudSeed);
    for (u32 k = 0; k < kBgCloudOffsets; ++k) {
        EXPECT_EQ(oa[k], ob[k]) << k;
        EXPECT_EQ(oa[k].x, (library_rand() & 0xFFF) * 2 - 4096) << k;
        library_rand();
        library_rand();
        EXPECT_GE(oa[k].z, -4096);
        EXPECT_LE(oa[k].z, 4094);
    }
    // Particle 10 of copy 1: a draw-mode packet (additive) linked to its dot.
    const u32* p = from32<u32>(a) + (kBgCloudParticles + 10) * kBgCloudParticleWords;
    EXPECT_EQ(p[0], addr32(p + 2));
    EXPECT_EQ(p[1], 0xE1000420u);
    EXPECT_EQ(p[2], 0x02000000u);
    EXPECT_EQ(p[3], g_bg_cloud_greys[1]);
    bg_cloud_free(&a);
    bg_cloud_free(&b);
    EXPECT_EQ(a, 0u);
}

TEST_F(Background, TheCloudBaseIsTheNearestMultipleOf8192) {
    struct Case {
        i32 camera, base;
    };
    for (const Case& c : {Case{4095, 0}, Case{4096, 8192}, Case{-4096, 0}, Case{-4097, -8192}, Case{12288, 16384}})
        EXPECT_EQ(bg_cloud_base(c.camera), c.base) << c.camera;
}

// Particles are linked at depth >> 4 while their depth lies in 176..12329.
TEST_F(Background, ParticlesLieInTheDepthWindow) {
    ShortVector offsets[kBgCloudOffsets]{};
    const i16 depths[] = {175, 176, 12329, 12330, 3000};
    for (u32 i = 0; i < std::size(depths); ++i) offsets[i] = {i16(10 * i), 0, depths[i], 0};
    for (u32 i = std::size(depths); i < kBgCloudOffsets; ++i) offsets[i] = {0, 0, 100, 0};
    u32* packets = alloc<u32>(kBgCloudOffsets * kBgCloudParticleWords);
    for (u32 i = 0; i < kBgCloudOffsets; ++i) {
        packets[5 * i + 1] = 0xE1000420u;
        packets[5 * i + 3] = g_bg_cloud_greys[0];
    }
    set_rotation(&kIdentity);
    bg_particle_cell_draw(offsets, packets, {0, 0, 0});
    const std::vector<Linked> expected = {
        {770, addr32(packets + 2 * 5)},     {770, addr32(packets + 2 * 5 + 2)},
        {187, addr32(packets + 4 * 5)},     {187, addr32(packets + 4 * 5 + 2)},
        {11, addr32(packets + 1 * 5)},      {11, addr32(packets + 1 * 5 + 2)},
    };
    EXPECT_EQ(linked(ot_), expected);

    // A cell whose centre lies at 17792 or more in depth is not drawn.
    clear_tables();
    bg_particle_cell_draw(offsets, packets, {0, 0, 17792});
    EXPECT_TRUE(linked(ot_).empty());
}

// A row whose depth (with the 1408 added) is not positive is skipped.
TEST_F(Background, LayerRowsBehindTheViewerAreSkipped) {
    BgDot dots[16];
    for (i16 k = 0; k < 16; ++k) dots[k] = {i16(k * 10), i16(k * 5), 100, 100, 100, 0};
    auto* element = alloc<BgLayerDots>();
    *element = {kBgLayerDotsKind, 16 * 12, nullptr, 0};
    auto* stored = alloc<BgDot>(16);
    std::copy(dots, dots + 16, stored);
    element->dots = stored;
    auto* table = alloc<BgLayerRow>(2);
    table[0] = {reinterpret_cast<const u32*>(element), 0, 0, 0, 4093};
    // The view looks along x: a row's distance becomes its depth.
    g_world_eye_matrix = Matrix{{{0, 4096, 0}, {0, 0, 4096}, {4096, 0, 0}}, 0, {0, 0, 0}};
    BgLayersContext context{};
    ASSERT_EQ(bg_layers_init(&context, table), 1);
    EXPECT_EQ(context.total, 192u);
    for (i32 distance : {-1408, 30000}) {
        clear_tables();
        table[0].distance = distance;
        bg_layers_draw(&context);
        EXPECT_EQ(at_entry(ot_, 4093).size(), distance == -1408 ? 0u : 16u) << distance;
    }
    bg_buffer_free(&context);
}

TEST_F(Background, RingProjection) {
    struct Case {
        LongVector view;
        bool visible;
        ScreenXY xy;
    };
    const Case cases[] = {
        {{1023, 0, 176}, true, {1023, 0}},   {{1024, 0, 176}, false, {}},   {{0, -1023, 176}, true, {0, -1023}},
        {{0, -1024, 176}, false, {}},        {{100, 50, -5000}, true, {100, 50}},  // behind: at depth 176
        {{5000, 2000, 1760}, true, {500, 200}},
    };
    for (const Case& c : cases) {
        ScreenXY xy{};
        EXPECT_EQ(bg_ring_project(c.view, &xy), c.visible) << c.view.x << " " << c.view.y << " " << c.view.z;
        if (c.visible) {
            EXPECT_EQ(xy, c.xy);
        }
    }
}

// The tasks through the scheduler and the display framework's tables.
class BackgroundTasks : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        saved_world_eye_ = g_world_eye_matrix;
        saved_camera_ = g_camera_state;
        geometry_reset();
        set_projection_distance(176);
        g_alloc_failures = 0;
        g_alloc_successes = 0;
    }
    void TearDown() override {
        g_world_eye_matrix = saved_world_eye_;
        g_camera_state = saved_camera_;
        g_alloc_failures = 0;
        geometry_reset();
        SchedulerTest::TearDown();
    }
    // One frame; what the tasks linked at the entry.
    static u32 frame(i32 entry) {
        SchedulerTest::frame();
        return linked_at(entry);
    }
    Matrix saved_world_eye_{};
    CameraState saved_camera_{};
};

TEST_F(BackgroundTasks, LayersRetryTheirMemoryAndFreeItAfterTheStop) {
    const int live = g_alloc_live;
    g_world_eye_matrix = g_identity_matrix;
    bg_layers_start_b(0);
    g_alloc_failures = 2;
    EXPECT_EQ(frame(4093), 0u);  // the task's first run is in the next frame
    EXPECT_EQ(frame(4093), 0u);  // no memory
    EXPECT_EQ(frame(4093), 0u);  // none again
    EXPECT_EQ(g_alloc_live, live);
    EXPECT_GT(frame(4093), 0u);  // built and drawn
    EXPECT_EQ(g_alloc_live, live + 1);
    bg_layers_stop();
    EXPECT_EQ(frame(4093), 0u);
    frame(4093);
    frame(4093);
    EXPECT_EQ(g_alloc_live, live) << "freed two frames after the stop";
}

// The rings draw once more after the stop; a ring that found no memory
// is built and drawn on a later frame.
TEST_F(BackgroundTasks, RingsDrawOnceMoreAfterTheStop) {
    // Look from the dome's centre along z, world y up on the screen: the
    // middle of every band, seen from inside.
    g_world_eye_matrix = Matrix{{{4096, 0, 0}, {0, -4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
    g_world_eye_matrix.t[1] = -557056;
    g_world_eye_matrix.t[2] = 98304;
    bg_rings_start(0);
    g_alloc_failures = 5;  // every ring's first try
    EXPECT_EQ(frame(4086), 0u);  // not run yet
    EXPECT_EQ(frame(4086), 0u);  // no memory
    const u32 drawn = frame(4086);
    EXPECT_GT(drawn, 0u);
    bg_rings_stop();
    EXPECT_EQ(frame(4086), drawn) << "once more";
    EXPECT_EQ(frame(4086), 0u);
}

}  // namespace
