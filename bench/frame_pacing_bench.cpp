// What pacing costs the processor: the pacer's own wait at 60 frames a
// second with no work in the frame, the whole program run headless and paced
// (its sample folder written by a first, unmeasured start), and a stage of
// the scripted game played paced. Counter "cpu %": processor time as a share
// of one core over wall time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/frame_costs.h"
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

// Runs the program; false, with the benchmark skipped, when it did not run.
bool ran(benchmark::State& state, const testing_support::ProgramRun& run, testing_support::ProgramUsage* u = nullptr) {
    if (testing_support::run_program(run, u) == 0) return true;
    state.SkipWithError("the program did not run");
    return false;
}

// One timed iteration: the run's wall time is the iteration's.
bool timed_run(benchmark::State& state, const testing_support::ProgramRun& run, testing_support::ProgramUsage& u) {
    if (!ran(state, run, &u)) return false;
    state.SetIterationTime(u.wall_seconds);
    return true;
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
    if (!ran(state, run) || !ran(state, run, &once)) return;
    run.frames = std::to_string(kFrames);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        testing_support::ProgramUsage u;
        if (!timed_run(state, run, u)) return;
        cpu += u.cpu_seconds - once.cpu_seconds;
        wall += u.wall_seconds - once.wall_seconds;
    }
    state.counters["cpu %"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["cpu us/frame"] = 1e6 * cpu / (double(kFrames - 1) * double(state.iterations()));
}

// The first stage of tests/e2e/game.keys played paced: the program runs
// unpaced up to the stage (VANTERROW_PACE_FROM) and paced through it, and
// its frame costs give, over the stage's paced frames (the first second, in
// which the pacer settles, left out), the main thread's processor time and
// the whole process's as shares of one core, beside what the same frames
// cost unpaced. An unpaced run finds the stage first. With
// VANTERROW_BENCH_FRAMES=N only the first N frames are played, the last
// second of them paced.
void BM_PacedStage(benchmark::State& state) {
    using bench_support::FrameCost;
    const std::string script = std::string(VT_SOURCE_DIR) + "/tests/e2e/game.keys";
    testing_support::TempDir dir;
    testing_support::ProgramRun run;
    run.dir = dir.path();
    run.frames = std::to_string(1);
    if (!ran(state, run)) return;  // writes the sample folder
    unsigned cap = 20000;  // past the first stage
    if (const char* n = std::getenv("VANTERROW_BENCH_FRAMES")) cap = std::min(cap, unsigned(std::strtoul(n, nullptr, 10)));
    run.timeout_seconds = 1200;
    run.frames = std::to_string(cap + 6);  // (six start-up frames come first)
    const decltype(run.env) played = {
        {"VANTERROW_KEYS", script}, {"VANTERROW_QUIET", "1"}, {"VANTERROW_FRAME_COSTS", dir.file("costs.txt")}};
    run.env = played;
    run.env.push_back({"VANTERROW_UNPACED", "1"});
    if (!ran(state, run)) return;
    const std::vector<FrameCost> unpaced = bench_support::read_frame_costs(dir.read("costs.txt"));
    if (unpaced.size() < 120) {
        state.SkipWithError("too few frame costs were written");
        return;
    }
    // The first stage's frames [first, last], else the last second played.
    std::size_t first = 0, last = 0;
    while (first < unpaced.size() && unpaced[first].screen.rfind("stage-", 0) != 0) ++first;
    if (first < unpaced.size()) {
        last = first;
        while (last + 1 < unpaced.size() && unpaced[last + 1].screen == unpaced[first].screen) ++last;
    }
    if (first == unpaced.size() || last - first < 120) {
        last = unpaced.size() - 1;
        first = last - 119;
    }
    run.env = played;
    run.env.push_back({"VANTERROW_PACE_FROM", std::to_string(unpaced[first].frame)});
    run.frames = std::to_string(unpaced[last].frame + 7);
    std::vector<FrameCost> paced;
    for (auto _ : state) {
        testing_support::ProgramUsage u;
        if (!timed_run(state, run, u)) return;
        paced = bench_support::read_frame_costs(dir.read("costs.txt"));
    }
    // The frames measured: from a second into the paced ones to the last.
    const std::size_t from = first + 60;
    if (paced.size() <= last || paced[from].frame != unpaced[from].frame || paced[last].frame != unpaced[last].frame) {
        state.SkipWithError("the paced run wrote other frames");
        return;
    }
    double main_us = 0, unpaced_us = 0;
    for (std::size_t i = from + 1; i <= last; ++i) {
        main_us += paced[i].us;
        unpaced_us += unpaced[i].us;
    }
    const double frames = double(last - from);
    const double wall_us = double(paced[last].wall_ns - paced[from].wall_ns) / 1000.0;
    const double process_us = double(paced[last].process_ns - paced[from].process_ns) / 1000.0;
    state.counters["frames"] = frames;
    state.counters["main %"] = wall_us > 0 ? 100.0 * main_us / wall_us : 0.0;
    state.counters["process %"] = wall_us > 0 ? 100.0 * process_us / wall_us : 0.0;
    state.counters["main us/frame"] = main_us / frames;
    state.counters["process us/frame"] = process_us / frames;
    state.counters["unpaced us/frame"] = unpaced_us / frames;
    state.SetLabel(paced[last].screen + ", frames " + std::to_string(paced[from].frame + 1) + "-" + std::to_string(paced[last].frame));
}

}  // namespace

BENCHMARK(BM_PacerIdleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedRun)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedStage)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
