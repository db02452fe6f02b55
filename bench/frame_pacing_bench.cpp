// What pacing costs the processor: the pacer's own wait at 60 frames a
// second with no work in the frame, and the whole program run headless and
// paced (its sample folder written by a first, unmeasured start). Counter
// "cpu %": processor time as a share of one core over wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

#include "host/clock.h"
#include "platform/display/frame_pacing.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

double thread_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One iteration: a paced frame that does nothing but wait for its period.
void BM_PacerIdleFrame(benchmark::State& state) {
    frame_pacing_reset();
    for (int i = 0; i < 3; ++i) frame_pacing_step(g_frame_pacing.period);  // past the first, late step
    g_frame_skip = 0;
    const double cpu0 = thread_cpu_seconds(), wall0 = wall_seconds();
    for (auto _ : state) frame_pacing_step(g_frame_pacing.period);
    const double cpu = thread_cpu_seconds() - cpu0, wall = wall_seconds() - wall0;
    state.counters["cpu %"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["cpu us/frame"] = 1e6 * cpu / double(state.iterations());
    frame_pacing_reset();
}

// One iteration: the program, headless, for kFrames paced frames; the cost
// of a one-frame run (start-up and shut-down) is taken off.
constexpr int kFrames = 240;

void BM_PacedRun(benchmark::State& state) {
    testing_support::TempDir dir;
    testing_support::ProgramRun run;
    run.dir = dir.path();
    run.frames = std::to_string(1);  // (a literal trips a false -Wrestrict in GCC 12)
    testing_support::ProgramUsage once;
    if (testing_support::run_program(run) != 0 || testing_support::run_program(run, &once) != 0) {
        state.SkipWithError("the program did not run");
        return;
    }
    run.frames = std::to_string(kFrames);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        testing_support::ProgramUsage u;
        if (testing_support::run_program(run, &u) != 0) {
            state.SkipWithError("the program did not run");
            return;
        }
        state.SetIterationTime(u.wall_seconds);
        cpu += u.cpu_seconds - once.cpu_seconds;
        wall += u.wall_seconds - once.wall_seconds;
    }
    state.counters["cpu %"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["cpu us/frame"] = 1e6 * cpu / (double(kFrames - 1) * double(state.iterations()));
}

}  // namespace

BENCHMARK(BM_PacerIdleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedRun)->UseManualTime()->Unit(benchmark::kMillisecond);
