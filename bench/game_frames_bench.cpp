// The real game's frames: the program plays each key script of tests/e2e/
// headless and unpaced on its sample folder (written by a first, unmeasured
// start) and writes what each frame cost (VANTERROW_FRAME_COSTS: the main
// thread's processor time from the frame's input to its present). Counters
// per script: the frames played, the mean, 99th-percentile and worst frame
// in microseconds, and the frames over 0.5 and 1 ms; the label names the
// worst frames with what the game showed in them (stage or screen).
//
// VANTERROW_BENCH_FRAMES=N plays only the first N frames of each script (the
// tests' quick run of every benchmark sets it). VANTERROW_BENCH_RUNS=N plays
// each script N times and counts each frame at the least it cost in any run:
// the replay is the same every time, so what one run adds to a frame on a
// busy machine (another process, an interrupt) drops out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/frame_costs.h"
#include "host/key_script.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using bench_support::FrameCost;

// The frame of the script's last step (where its game ends), 0 when it
// cannot be read.
unsigned script_end(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    host::KeyScript script;
    std::string error;
    if (!host::key_script_parse(text.str(), script, error) || script.empty()) return 0;
    return script.back().frame;
}

void BM_GameFrames(benchmark::State& state, const std::string& script) {
    unsigned frames = script_end(script);
    if (frames == 0) {
        state.SkipWithError("the key script cannot be read");
        return;
    }
    if (const char* cap = std::getenv("VANTERROW_BENCH_FRAMES"))
        frames = std::min<unsigned>(frames, unsigned(std::strtoul(cap, nullptr, 10)));
    testing_support::TempDir dir;
    testing_support::ProgramRun run;
    run.dir = dir.path();
    run.frames = std::to_string(1);  // (a literal trips a false -Wrestrict in GCC 12)
    if (testing_support::run_program(run) != 0) {  // writes the sample folder
        state.SkipWithError("the program did not run");
        return;
    }
    run.frames = std::to_string(frames);
    run.timeout_seconds = 1200;
    run.env = {{"VANTERROW_KEYS", script},
               {"VANTERROW_UNPACED", "1"},
               {"VANTERROW_QUIET", "1"},
               {"VANTERROW_FRAME_COSTS", dir.file("costs.txt")}};
    unsigned runs = 1;
    if (const char* n = std::getenv("VANTERROW_BENCH_RUNS")) runs = std::max(1u, unsigned(std::strtoul(n, nullptr, 10)));
    std::vector<FrameCost> costs;
    for (auto _ : state) {
        double wall = 0;
        for (unsigned r = 0; r < runs; ++r) {
            testing_support::ProgramUsage usage;
            if (testing_support::run_program(run, &usage) != 0) {
                state.SkipWithError("the program did not run");
                return;
            }
            wall += usage.wall_seconds;
            std::vector<FrameCost> played = bench_support::read_frame_costs(dir.read("costs.txt"));
            if (r == 0) {
                costs = std::move(played);
                continue;
            }
            costs.resize(std::min(costs.size(), played.size()));
            for (std::size_t i = 0; i < costs.size(); ++i) {
                if (played[i].frame != costs[i].frame) {
                    state.SkipWithError("the runs wrote different frames");
                    return;
                }
                costs[i].us = std::min(costs[i].us, played[i].us);
            }
        }
        state.SetIterationTime(wall / runs);
    }
    if (costs.empty()) {
        state.SkipWithError("no frame costs were written");
        return;
    }
    std::vector<double> sorted;
    double sum = 0;
    for (const FrameCost& c : costs) {
        sorted.push_back(c.us);
        sum += c.us;
    }
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    state.counters["frames"] = double(costs.size());
    state.counters["runs"] = double(runs);
    state.counters["mean us"] = sum / double(costs.size());
    state.counters["p99 us"] = p99;
    state.counters["worst us"] = sorted.back();
    state.counters["over 0.5 ms"] = double(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), 500.0));
    state.counters["over 1 ms"] = double(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), 1000.0));
    // The five worst frames, with what they showed.
    std::vector<FrameCost> worst = costs;
    const std::size_t n = std::min<std::size_t>(5, worst.size());
    std::partial_sort(worst.begin(), worst.begin() + long(n), worst.end(),
                      [](const FrameCost& a, const FrameCost& b) { return a.us > b.us; });
    std::string label = "worst:";
    for (std::size_t i = 0; i < n; ++i) {
        char item[96];
        std::snprintf(item, sizeof item, " %.0f us at %u (%s)", worst[i].us, worst[i].frame, worst[i].screen.c_str());
        label += item;
    }
    state.SetLabel(label);
}

// One benchmark per key script of tests/e2e/, in name order.
const bool g_registered = [] {
    std::vector<std::string> scripts;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(std::string(VT_SOURCE_DIR) + "/tests/e2e", ec))
        if (e.path().extension() == ".keys") scripts.push_back(e.path().string());
    std::sort(scripts.begin(), scripts.end());
    for (const std::string& s : scripts)
        benchmark::RegisterBenchmark(("BM_GameFrames/" + fs::path(s).stem().string()).c_str(),
                                     [s](benchmark::State& st) { BM_GameFrames(st, s); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
