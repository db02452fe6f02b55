// The texture-coordinate calibration of a first start (no stored result):
// the whole measurement, 256 columns forwards and mirrored, one step per
// frame inside a cleared scene, on the software display at 640 x 480 without
// pacing. The time is what the calibration's frames cost the processor;
// paced, they add to a frame period that is otherwise spent waiting.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/d3d.h"
#include "platform/display/display_device.h"
#include "platform/display/uv_calibration.h"
#include "tests/support/soft_display.h"

namespace {

void BM_FirstStartCalibration(benchmark::State& state) {
    // The result file goes into a folder of its own, which starts empty.
    char tmpl[] = "/tmp/vt_uv_bench_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    const std::filesystem::path before = std::filesystem::current_path();
    if (!dir || chdir(dir) != 0) {
        state.SkipWithError("no temporary folder");
        return;
    }
    u32 frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(kUvSaveName);
        test_support::SoftDisplay display;
        host::d3d_log_enable(false);
        uv_calibration_reset();
        state.ResumeTiming();
        frames = 0;
        for (u32 done = 0; !done && frames < 100000; ++frames) {
            begin_scene();
            clear_frame(1);
            done = uv_calibration_step();
            end_scene();
        }
        state.PauseTiming();
        uv_calibration_reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["frames/s"] = benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_FirstStartCalibration)->Unit(benchmark::kSecond)->Iterations(1);
