// Model rendering speed: building and drawing a model of 504 primitives over
// a 16 x 16 vertex grid each frame, in three versions of the same geometry:
// all twelve unlit kinds, all sixteen lit kinds (lit every fourth frame on
// the rota, or every frame), and the lit and unlit kinds drawn fogged.
#include <benchmark/benchmark.h>

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/fog.h"
#include "game/render/model_draw.h"
#include "host/arena.h"
#include "game/runtime/display.h"
#include "tools/model_writer.h"

namespace {

// Times the making of a model instance, the drawing of one, or both together, on a synthetic
// model. BenchModel builds the model and its ordering table and sets the library's global view,
// lights and current table; its destructor clears the fog and the table pointer, so only one may
// live at a time. The draw loop plays the game's part in each frame: it clears the table, picks
// the refresh mask and the packet buffer, then draws. Rates count primitives, 504 for each pass.
enum class Kinds { Unlit, Lit };

struct BenchModel {
    explicit BenchModel(Kinds kinds) {
        tools::ModelObjectDesc o;
        // Rows of 16, so vertex (x, y) has index y * 16 + x, at most 255, which fits the u8
        // indices below. Positions run from -480 to 420 and depths from 0 to 100.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                o.vertices.push_back({i16((x - 8) * 60), i16((y - 8) * 60), i16(((x * 7 + y * 3) % 11) * 10), 0});
        // Each normal is roughly 4096 long, the value that stands for one in the matrices below.
        for (int n = 0; n < 8; ++n) o.normals.push_back({i16(n * 300 - 1000), i16(800 - n * 200), -3900, 0});
        // 21 runs of 24 primitives, cycling through the kinds.
        for (int i = 0; i < 504; ++i) {
            tools::ModelPrimitiveDesc p;
            // Unlit kinds are 16 to 27 and lit ones 0 to 15: i = 300 is in run 12, which gives 16
            // again or 12.
            p.kind = kinds == Kinds::Unlit ? u8(16 + (i / 24) % 12) : u8((i / 24) % 16);
            const int cell = i % 225;
            // Steps over the last column, which starts no cell: cell 37 is row 2, column 7, so v0
            // = 39 and the other corners are 40, 55 and 56.
            const u8 v0 = u8(cell / 15 * 16 + cell % 15);
            const bool flip = (i / 225) % 2 != 0;  // some back-facing
            p.v[0] = v0;
            // Swapping the second and third corners reverses the winding; the fourth stays
            // opposite the first either way.
            p.v[1] = flip ? u8(v0 + 16) : u8(v0 + 1);
            p.v[2] = flip ? u8(v0 + 1) : u8(v0 + 16);
            p.v[3] = u8(v0 + 17);
            for (int k = 0; k < 4; ++k) p.n[k] = u8((i + k) % 8);
            p.colour[0] = 0x4080C0u + u32(i);
            o.primitives.push_back(p);
        }
        model = tools::place_model<ModelData>(tools::write_model({o}));
        // Not cleared here; the loops that draw zero it before each frame.
        ot = static_cast<PacketTag*>(host::arena_alloc(4096 * 4));
        geometry_reset();
        set_projection_distance(256);
        // An identity rotation, with the model's depths moved to 2000 to 2100.
        Matrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 2000}};
        set_rotation(&m);
        set_translation(&m);
        const Matrix lights{{{-2885, -2885, 2885}, {1000, -2000, -3000}, {0, 0, -4096}}, 0, {}};
        const Matrix colours{{{4096, 1000, 0}, {0, 3000, 2000}, {500, 0, 4096}}, 0, {}};
        set_light_matrix(&lights);
        set_light_color_matrix(&colours);
        set_back_color(48, 32, 16);
        fog_reset();
        g_current_ot = ot;
    }
    // The global pointer is cleared before the table it refers to is freed, and the fog does not
    // carry over into the next benchmark.
    ~BenchModel() {
        fog_reset();
        g_current_ot = nullptr;
        host::arena_free(ot);
        host::arena_free(model);
    }
    ModelData* model;
    PacketTag* ot;
};

// Fog over the model's depths (about 1900 to 2110), toward grey.
void fog_over_the_model() {
    const u8 grey[4] = {96, 96, 96, 0};
    // Both limits lie outside the model's depths, so no vertex reaches either end of the range.
    fog_set(1800, 2200, grey);
}

void build(benchmark::State& state, Kinds kinds) {
    BenchModel b(kinds);
    ModelInstance inst{};
    for (auto _ : state) {
        model_instance_build(&inst, b.model, 0);
        // Read before the instance is freed; the cost of freeing is part of the measured time.
        benchmark::DoNotOptimize(inst.packets.addr);
        model_instance_free(&inst);
    }
    state.SetItemsProcessed(state.iterations() * 504);
}

enum class Relight { OnTheRota, EveryFrame };

// One frame: clear the table, advance the rota, draw.
void draw(benchmark::State& state, Kinds kinds, bool fogged, Relight relight) {
    BenchModel b(kinds);
    // Comes after the constructor, which resets the fog, and before the instance is built.
    if (fogged) fog_over_the_model();
    ModelInstance inst{};
    model_instance_build(&inst, b.model, 0);
    u32 frame = 0;
    for (auto _ : state) {
        std::memset(b.ot, 0, 4096 * 4);
        // Frames 0 to 3 give 0x81, 0x82, 0x84 and 0x88, then it starts over; bit 0x80 is in every
        // mask.
        g_refresh_mask = u8(1u << (frame & 3) | 0x80);
        g_packet_buffer_index = frame & 1;
        // Sets the bit that every mask carries, again on each frame, so it does not depend on what
        // the last draw left in the flags.
        if (relight == Relight::EveryFrame) inst.refresh_flags |= 0x80;
        if (fogged)
            model_draw_fogged(&inst);
        else
            model_draw(&inst);
        ++frame;
        benchmark::DoNotOptimize(b.ot[0]);
    }
    model_instance_free(&inst);
    state.SetItemsProcessed(state.iterations() * 504);
}

void BM_BuildModel(benchmark::State& state) { build(state, Kinds::Unlit); }
BENCHMARK(BM_BuildModel);
void BM_BuildModelLit(benchmark::State& state) { build(state, Kinds::Lit); }
BENCHMARK(BM_BuildModelLit);

void BM_DrawModel(benchmark::State& state) { draw(state, Kinds::Unlit, false, Relight::OnTheRota); }
BENCHMARK(BM_DrawModel);
void BM_DrawModelLit(benchmark::State& state) { draw(state, Kinds::Lit, false, Relight::OnTheRota); }
BENCHMARK(BM_DrawModelLit);
void BM_DrawModelFogged(benchmark::State& state) { draw(state, Kinds::Unlit, true, Relight::OnTheRota); }
BENCHMARK(BM_DrawModelFogged);
void BM_DrawModelLitFogged(benchmark::State& state) { draw(state, Kinds::Lit, true, Relight::OnTheRota); }
BENCHMARK(BM_DrawModelLitFogged);

// Re-lit (or fog re-lit) on every frame: the handlers' whole cost.
void BM_RelightModelLit(benchmark::State& state) { draw(state, Kinds::Lit, false, Relight::EveryFrame); }
BENCHMARK(BM_RelightModelLit);
void BM_RelightModelFogged(benchmark::State& state) { draw(state, Kinds::Unlit, true, Relight::EveryFrame); }
BENCHMARK(BM_RelightModelFogged);
void BM_RelightModelLitFogged(benchmark::State& state) { draw(state, Kinds::Lit, true, Relight::EveryFrame); }
BENCHMARK(BM_RelightModelLitFogged);

void BM_BuildAndDrawModel(benchmark::State& state) {
    BenchModel b(Kinds::Unlit);
    u32 frame = 0;
    for (auto _ : state) {
        // A new zeroed instance on each pass. Its packets are freed while the table may still
        // refer to them, which holds because nothing walks the table before the next pass clears
        // it.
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
