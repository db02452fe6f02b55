// How a new enemy kind joins the sample waves:
// 1. Add one row to kSampleWaves below for each stage copy of the kind: the
//    stage, the kind's type row in that stage's list (its generator row when
//    it has one, which goes on the generator heap), when its spawns come
//    (first frame, frames between them, how many) and the spawn parameters
//    they take in turn, as the kind's header documents them (a helper like
//    f4_generator in sample_waves.h names the fields).
// 2. Give its model a row in kSampleKindModels (the model file and entry it
//    reads), with a shape of its own in tools/sample_models.cpp.
// 3. tests/tools/sample_data_crosscheck_test.cpp compares the rows with the
//    game's lists: add the kind's copy table to its list of kinds.
#include "tools/sample_waves.h"

#include <algorithm>
#include <iterator>
#include "tools/sample_models.h"

namespace tools {

using namespace sample_waves;

namespace sample_waves {

// By stage; a kind's copy in each of its stages. Some 20 to 35 enemies a
// stage: every enemy that appears raises the encroachment gauge, so a
// player who lets most of them go still reaches the boss stages. Rows: F1 0 and 1 in
// stages 2, 3, 5 and 6; F4 2 and 3 in stages 1 and 4, 7 and 8 in stage 2,
// 6 and 7 in stage 6; F7 4 and 5 in stage 1, 14 and 15 in stage 5.
const WaveRow kSampleWaves[] = {
    // Stage 1: sweeping F7 formations from either side, F4 craft rising
    // around the ship (random destinations: some head for the ship itself).
    {.stage = 1, .row = 5, .heap = kGeneratorHeap, .first = 60, .every = 720, .count = 3,
     .parameter_count = 3, .parameters = {f7_generator(0, 16, 4, 7), f7_generator(1, 16, 4, 7), f7_generator(0, 12, 5, 7)}, .at = {}},
    {.stage = 1, .row = 3, .heap = kGeneratorHeap, .first = 240, .every = 600, .count = 3,
     .parameter_count = 3, .parameters = {f4_generator(30, 4, 0, 0), f4_generator(24, 3, 1, 2), f4_generator(30, 3, 16, 3)}, .at = {}},
    // Stage 2: F1 formations, F4 craft between them.
    {.stage = 2, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1200, .count = 4,
     .parameter_count = 4, .parameters = {f1_generator(10, 5, 0, 0), f1_generator(10, 5, 1, 1),
                                          f1_generator(10, 5, 3, 0), f1_generator(10, 5, 2, 1)}, .at = {}},
    {.stage = 2, .row = 8, .heap = kGeneratorHeap, .first = 720, .every = 1200, .count = 3,
     .parameter_count = 3, .parameters = {f4_generator(30, 3, 1, 1), f4_generator(30, 3, 16, 3), f4_generator(24, 3, 0, 0)}, .at = {}},
    // Stage 3: F1 formations in every flight pattern.
    {.stage = 3, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1000, .count = 5,
     .parameter_count = 4, .parameters = {f1_generator(10, 5, 0, 0), f1_generator(10, 5, 4, 1),
                                          f1_generator(10, 5, 1, 0), f1_generator(10, 5, 3, 1)}, .at = {}},
    // Stage 4: F4 groups from every edge.
    {.stage = 4, .row = 3, .heap = kGeneratorHeap, .first = 60, .every = 1000, .count = 5,
     .parameter_count = 4, .parameters = {f4_generator(30, 4, 3, 1), f4_generator(30, 4, 16, 4),
                                          f4_generator(24, 4, 1, 5), f4_generator(24, 4, 2, 6)}, .at = {}},
    // Stage 5: F1 formations and F7 sweeps.
    {.stage = 5, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1200, .count = 4,
     .parameter_count = 3, .parameters = {f1_generator(10, 5, 2, 1), f1_generator(10, 5, 0, 0), f1_generator(10, 5, 4, 1)}, .at = {}},
    {.stage = 5, .row = 15, .heap = kGeneratorHeap, .first = 720, .every = 1200, .count = 4,
     .parameter_count = 2, .parameters = {f7_generator(1, 16, 4, 7), f7_generator(0, 16, 4, 7)}, .at = {}},
    // Stage 6: F1 formations and F4 craft.
    {.stage = 6, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1200, .count = 4,
     .parameter_count = 4, .parameters = {f1_generator(10, 5, 3, 1), f1_generator(10, 5, 1, 0),
                                          f1_generator(10, 5, 0, 1), f1_generator(10, 5, 2, 0)}, .at = {}},
    {.stage = 6, .row = 7, .heap = kGeneratorHeap, .first = 720, .every = 1200, .count = 3,
     .parameter_count = 2, .parameters = {f4_generator(30, 4, 16, 7), f4_generator(30, 4, 4, 8)}, .at = {}},
};
const u32 kSampleWaveCount = u32(std::size(kSampleWaves));

const KindModelRow kSampleKindModels[] = {
    // F1: com/e01fr.bin (variant 0), r5/e61wf.bin (variant 1).
    {12, 2, [] { return sample_fighter_model(0); }},
    {175, 2, [] { return sample_fighter_model(1); }},
    // F4: r1/e12hmR1.bin, r2/e12hmR2.bin, r4/e12hmR4.bin, r6/e12hmR6.bin.
    {61, 2, sample_hover_model},
    {112, 2, sample_hover_model},
    {149, 2, sample_hover_model},
    {190, 2, sample_hover_model},
    // F7: r1/ene30R1.bin, r5/ene30R5.bin.
    {62, 2, sample_sweeper_model},
    {179, 2, sample_sweeper_model},
};
const u32 kSampleKindModelCount = u32(std::size(kSampleKindModels));

}  // namespace sample_waves

std::vector<u8> sample_wave_schedule(u16 stage) {
    struct Spawn {
        i16 time;
        const WaveRow* row;
        u32 parameter;
    };
    std::vector<Spawn> spawns;
    for (const WaveRow& w : kSampleWaves) {
        if (w.stage != stage) continue;
        for (u32 k = 0; k < w.count; ++k)
            spawns.push_back({i16(w.first + i32(k) * w.every), &w, w.parameters[k % std::max<u32>(w.parameter_count, 1)]});
    }
    if (spawns.empty()) return {};
    std::stable_sort(spawns.begin(), spawns.end(), [](const Spawn& a, const Spawn& b) { return a.time < b.time; });
    WaveScript script;
    for (const Spawn& s : spawns) script.spawn(s.time, u16(kStageTypeBase + s.row->row), s.parameter, s.row->at, s.row->heap);
    return script.end().bytes();
}

bool sample_kind_file(u32 file, std::vector<u8>& out) {
    std::vector<std::pair<u32, std::vector<ModelObjectDesc>>> models;
    for (const KindModelRow& k : kSampleKindModels)
        if (k.file == file) models.emplace_back(k.entry, k.model());
    if (models.empty()) return false;
    out = model_entries_file(models);
    return true;
}

}  // namespace tools
