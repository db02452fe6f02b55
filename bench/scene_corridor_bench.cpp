// A frame of the opening's corridor: the ring walk over the twelve slots
// (cell and part box tests, the fogged part draws, the line objects' walks
// and builders), alone and followed by the ordering-table walk into the
// software device at 320 x 240. The stand-in corridor models fill the
// parts; the view looks down the corridor as the opening's camera does.
#include <benchmark/benchmark.h>

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/scene/scene_player.h"
#include "host/arena.h"
#include "host/d3d.h"
#include "platform/display/display_device.h"
#include "tests/support/soft_display.h"
#include "tools/corridor_models.h"

namespace {

struct Corridor {
    Corridor() {
        ModelData* models[kSceneModelCount];
        for (u32 n = 1; n <= kSceneModelCount; ++n)
            models[n - 1] = tools::place_model<ModelData>(tools::write_model({tools::corridor_model_desc(n)}));
        scene_content_install(kSceneOpening, models);
        table = static_cast<PacketTag*>(host::arena_alloc(kSceneOtSize * sizeof(PacketTag)));
        geometry_reset();
        set_projection_distance(176);
        Matrix tilt{};
        rot_matrix_xy(-64, 40, &tilt);
        const Matrix look{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}, 0, {0, 0, 0}};
        multiply_matrix(&tilt, &look, &g_eye_matrix);
        g_eye_matrix.t[0] = g_eye_matrix.t[1] = g_eye_matrix.t[2] = 0;
        fog_reset();
        g_current_ot = g_second_ot = table;
        scene_player_start();
    }
    ~Corridor() {
        ot_forget_tables(table, kSceneOtSize * sizeof(PacketTag));
        host::arena_free(table);
        g_current_ot = g_second_ot = nullptr;
    }
    // One frame's tables and rota, then the walk.
    void frame() {
        clear_ordering_table_reversed(table, kSceneOtSize);
        g_refresh_mask = u8(1u << (count & 3) | 0x80);
        g_packet_buffer_index = count & 1;
        scene_player_frame();
        ++count;
    }
    PacketTag* table;
    u32 count = 0;
};

void BM_CorridorWalk(benchmark::State& state) {
    Corridor c;
    for (u32 i = 0; i < 24; ++i) c.frame();  // every slot built and lit once
    for (auto _ : state) {
        c.frame();
        benchmark::DoNotOptimize(c.table[0]);
    }
}
BENCHMARK(BM_CorridorWalk)->Unit(benchmark::kMicrosecond);

void BM_CorridorFrame(benchmark::State& state) {
    test_support::SoftDisplay display;
    if (!display.ok()) {
        state.SkipWithError("no software display");
        return;
    }
    test_support::start_drawing_320(160, 120);

    Corridor c;
    for (u32 i = 0; i < 24; ++i) c.frame();
    const u32 before = g_polygon_count;
    for (auto _ : state) {
        state.PauseTiming();
        g_d3dx_context->clear(host::D3DCLEAR_TARGET);
        state.ResumeTiming();
        c.frame();
        draw_ordering_table(&c.table[kSceneOtSize - 1]);
    }
    state.counters["triangles/frame"] =
        benchmark::Counter(double(g_polygon_count - before) / double(state.iterations()));
    set_drawing_enabled(0);
}
BENCHMARK(BM_CorridorFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
