// Presenting in a window without a graphics processor: the 320×240 picture
// enlarged four times into a 32-bit surface of 1280×960, as the window does
// it each frame, for a picture that changed everywhere, one that scrolled
// by a row (a stage's ground) and one that did not change (a still screen).
#include <benchmark/benchmark.h>

#include <vector>

#include "host/picture_scale.h"

namespace {

constexpr int kW = 320, kH = 240, kFactor = 4;

enum class Change { Everywhere, Scroll, Nothing };

void present(benchmark::State& state, Change change) {
    std::vector<u32> colours(32768);
    for (u32 c = 0; c < 32768; ++c) colours[c] = (c >> 10 & 31) << 19 | (c >> 5 & 31) << 11 | (c & 31) << 3;
    std::vector<u8> surface(std::size_t(kW * kFactor) * kH * kFactor * 4);
    const host::ScaleTarget target{surface.data(), kW * kFactor * 4, kW * kFactor, kH * kFactor, 4, colours.data()};
    const host::ScaleRect place{0, 0, kW * kFactor, kH * kFactor};
    // A ground of stripes and speckles, so that neighbouring rows differ.
    std::vector<u16> ground(std::size_t(kW) * (kH + 1024));
    for (std::size_t i = 0; i < ground.size(); ++i) ground[i] = u16((i * 2654435761u) >> 17 & 0x7FFF);
    host::PictureScaler scaler;
    std::vector<host::ScaleRect> bands;
    scaler.write(target, place, ground.data(), kW, kH, kW * 2, bands);
    unsigned frame = 0;
    for (auto _ : state) {
        ++frame;
        const u16* picture = ground.data();
        if (change == Change::Everywhere) picture += std::size_t(kW) * (frame % 2 ? 512 : 0);
        else if (change == Change::Scroll) picture += std::size_t(kW) * (frame % 1024);
        scaler.write(target, place, picture, kW, kH, kW * 2, bands);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}

void BM_PresentEveryPixelChanged(benchmark::State& state) { present(state, Change::Everywhere); }
void BM_PresentScrolledByARow(benchmark::State& state) { present(state, Change::Scroll); }
void BM_PresentNothingChanged(benchmark::State& state) { present(state, Change::Nothing); }

BENCHMARK(BM_PresentEveryPixelChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScrolledByARow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentNothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
