// Model rendering speed: building and drawing a model of 504 primitives
// (all twelve unlit kinds over a 16 x 16 vertex grid) each frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/model_draw.h"
#include "host/arena.h"
#include "game/runtime/display.h"
#include "tools/model_writer.h"

namespace {

struct BenchModel {
    BenchModel() {
        tools::ModelObjectSpec o;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                o.vertices.push_back({i16((x - 8) * 60), i16((y - 8) * 60), i16(((x * 7 + y * 3) % 11) * 10), 0});
        // 21 runs of 24 primitives, cycling through the unlit kinds.
        for (int i = 0; i < 504; ++i) {
            tools::ModelPrimitiveSpec p;
            p.kind = u8(16 + (i / 24) % 12);
            const int cell = i % 225;
            const u8 v0 = u8(cell / 15 * 16 + cell % 15);
            const bool flip = (i / 225) % 2 != 0;  // some back-facing
            p.v[0] = v0;
            p.v[1] = flip ? u8(v0 + 16) : u8(v0 + 1);
            p.v[2] = flip ? u8(v0 + 1) : u8(v0 + 16);
            p.v[3] = u8(v0 + 17);
            p.colour[0] = 0x4080C0u + u32(i);
            o.primitives.push_back(p);
        }
        model = tools::place_model<ModelData>(tools::write_model({o}));
        ot = static_cast<PacketTag*>(host::arena_alloc(4096 * 4));
        geometry_reset();
        set_projection_distance(256);
        Matrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 2000}};
        set_rotation(&m);
        set_translation(&m);
        g_current_ot = ot;
    }
    ~BenchModel() {
        g_current_ot = nullptr;
        host::arena_free(ot);
        host::arena_free(model);
    }
    ModelData* model;
    PacketTag* ot;
};

void BM_BuildModel(benchmark::State& state) {
    BenchModel b;
    ModelInstance inst{};
    for (auto _ : state) {
        model_instance_build(&inst, b.model, 0);
        benchmark::DoNotOptimize(inst.packets.addr);
        model_instance_free(&inst);
    }
    state.SetItemsProcessed(state.iterations() * 504);
}
BENCHMARK(BM_BuildModel);

// One frame: clear the table, advance the rota, draw (re-lit one frame in four).
void BM_DrawModel(benchmark::State& state) {
    BenchModel b;
    ModelInstance inst{};
    model_instance_build(&inst, b.model, 0);
    u32 frame = 0;
    for (auto _ : state) {
        std::memset(b.ot, 0, 4096 * 4);
        g_refresh_mask = u8(1u << (frame & 3) | 0x80);
        g_packet_buffer_index = frame & 1;
        model_draw(&inst);
        ++frame;
        benchmark::DoNotOptimize(b.ot[0]);
    }
    model_instance_free(&inst);
    state.SetItemsProcessed(state.iterations() * 504);
}
BENCHMARK(BM_DrawModel);

void BM_BuildAndDrawModel(benchmark::State& state) {
    BenchModel b;
    u32 frame = 0;
    for (auto _ : state) {
        ModelInstance inst{};
        std::memset(b.ot, 0, 4096 * 4);
        g_packet_buffer_index = frame & 1;
        model_instance_build(&inst, b.model, 0);
        model_draw(&inst);
        model_instance_free(&inst);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * 504);
}
BENCHMARK(BM_BuildAndDrawModel);

}  // namespace
