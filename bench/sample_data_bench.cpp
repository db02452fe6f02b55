// The sample folder a first start writes when it finds no data: the whole
// set (about 2.5 MB in some 500 files) written aside and moved into place,
// into an empty folder each time. It should stay well under a second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "game/flow/sample_data.h"

namespace {

void BM_SampleDataWrite(benchmark::State& state) {
    char tmpl[] = "/tmp/vt_sample_bench_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = std::string(dir) + "/game";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        state.ResumeTiming();
        if (!sample_data_write(root)) state.SkipWithError("the sample set could not be written");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SampleDataWrite)->Unit(benchmark::kMillisecond);

}  // namespace
