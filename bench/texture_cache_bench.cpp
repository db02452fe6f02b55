// A texture-cache miss builds a whole 256 x 256 device texture from video
// memory: one benchmark per colour mode, opaque and semi-transparent.
#include <benchmark/benchmark.h>

#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/d3d.h"
#include "tests/support/soft_display.h"

namespace {

// Video memory full of varied pixels and CLUTs, so every conversion branch
// is taken.
void fill_vram() {
    u32 s = 12345;
    for (u16& p : g_vram) {
        s = s * 1103515245u + 12345u;
        p = u16(s >> 16);
    }
}

void miss(benchmark::State& state, i32 colour_mode, u32 semi) {
    test_support::SoftDisplay display;
    if (!display.ok()) {
        state.SkipWithError("no software display");
        return;
    }
    host::d3d_log_enable(false);
    renderer_reset_states();
    fill_vram();
    const u16 page = make_texture_page_word(colour_mode, 1, 256, 256);
    const VramRect region{256, 256, 256, 256};
    const u16 clut = make_clut_word(0, 480);
    for (auto _ : state) {
        TextureCacheEntry* e = colour_mode < 2 ? texture_cache_clut(&region, page, clut, semi)
                                               : texture_cache_direct(&region, page, semi);
        benchmark::DoNotOptimize(e);
        state.PauseTiming();
        texture_cache_flush();  // the next lookup misses again
        state.ResumeTiming();
    }
}

void BM_TextureMiss4Bit(benchmark::State& s) { miss(s, 0, 0); }
void BM_TextureMiss4BitSemi(benchmark::State& s) { miss(s, 0, 2); }
void BM_TextureMiss8Bit(benchmark::State& s) { miss(s, 1, 0); }
void BM_TextureMiss8BitSemi(benchmark::State& s) { miss(s, 1, 2); }
void BM_TextureMissDirect(benchmark::State& s) { miss(s, 2, 0); }
void BM_TextureMissDirectSemi(benchmark::State& s) { miss(s, 2, 2); }

BENCHMARK(BM_TextureMiss4Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureMiss4BitSemi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureMiss8Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureMiss8BitSemi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureMissDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureMissDirectSemi)->Unit(benchmark::kMicrosecond);

}  // namespace
