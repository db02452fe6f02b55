// The files of the folder in one list, and what the sample data makes of
// them: the stages' schedules, the kinds' model files and the models the
// stages' banks carry for the kinds that read them.
#include "tools/sample/stage_rows.h"

#include <algorithm>
#include <iterator>
#include "tools/resource_writer.h"
#include "tools/sample_stage.h"

namespace tools {

using namespace sample_waves;

namespace sample_waves {

namespace {

constexpr const SampleStage* kSampleStages[] = {
    &kSampleCommon,  &kSampleStage01, &kSampleStage02, &kSampleStage03, &kSampleStage04,
    &kSampleStage05, &kSampleStage06, &kSampleStage09, &kSampleStage10, &kSampleStage13,
    &kSampleStage14, &kSampleStage15, &kSampleStage19,
};

// One part of every file's record, the files in list order.
template <typename Row>
std::vector<Row> gathered(std::span<const Row> SampleStage::* part) {
    std::vector<Row> rows;
    for (const SampleStage* s : kSampleStages) rows.insert(rows.end(), (s->*part).begin(), (s->*part).end());
    return rows;
}

const std::vector<KindImagesRow> kKindImages = gathered(&SampleStage::kind_images);

}  // namespace

const std::vector<WaveRow> kSampleWaves = gathered(&SampleStage::waves);
const u32 kSampleWaveCount = u32(kSampleWaves.size());
const std::vector<KindModelRow> kSampleKindModels = gathered(&SampleStage::kind_models);
const u32 kSampleKindModelCount = u32(kSampleKindModels.size());
const std::vector<KindModelRow> kSampleSectionModels = gathered(&SampleStage::section_models);
const u32 kSampleSectionModelCount = u32(kSampleSectionModels.size());
const std::vector<KindBlockRow> kSampleKindBlocks = gathered(&SampleStage::kind_blocks);
const u32 kSampleKindBlockCount = u32(kSampleKindBlocks.size());

}  // namespace sample_waves

// How often the schedules let the tier follow the gauge.
constexpr i32 kTierEvery = 600;

std::vector<u8> sample_wave_schedule(u16 stage, i32 mode) {
    struct Spawn {
        i16 time;
        const WaveRow* row;
        u32 parameter;
    };
    std::vector<Spawn> spawns;
    for (const WaveRow& w : kSampleWaves) {
        if (w.stage != stage || (mode >= 0 && w.mode >= 0 && w.mode != mode)) continue;
        for (u32 k = 0; k < w.count; ++k)
            spawns.push_back({i16(w.first + i32(k) * w.every), &w, w.parameters[k % std::max<u32>(w.parameter_count, 1)]});
    }
    if (spawns.empty()) return {};
    std::stable_sort(spawns.begin(), spawns.end(), [](const Spawn& a, const Spawn& b) { return a.time < b.time; });
    // A wait every kTierEvery frames lets the encroachment tier follow the
    // gauge (the wave task recomputes it when a wait's time comes), so the
    // kinds that choose by the tier as they come (the launch carrier's
    // drones, the stage-4 carrier's salvo turrets, the stage-6 carrier's
    // battle mode, the weapons platform's pop-up turrets) meet a player who
    // keeps the gauge down. A wait stops the fetching until its time: the
    // spawns of its frame come before it.
    WaveScript script;
    i32 wait = 1;
    for (const Spawn& s : spawns) {
        for (; wait < s.time; wait += kTierEvery) script.wait(i16(wait));
        script.spawn(s.time, u16(s.row->global ? s.row->row : kStageTypeBase + s.row->row), s.parameter, s.row->at,
                     s.row->heap);
    }
    return script.end().bytes();
}

std::vector<std::pair<u32, std::vector<ModelObjectDesc>>> sample_section_models(u32 bank_file) {
    std::vector<std::pair<u32, std::vector<ModelObjectDesc>>> out;
    for (const KindModelRow& k : kSampleSectionModels)
        if (k.file == bank_file) out.emplace_back(k.entry, k.model());
    for (const KindModelRow& k : kSampleKindModels)
        if (k.file == bank_file) out.emplace_back(k.entry, k.model());
    return out;
}

bool sample_kind_file(u32 file, std::vector<u8>& out) {
    // A stage's model bank carries the models of the kinds that read it.
    if (sample_stage_file(file, out)) return true;
    std::vector<std::pair<u32, std::vector<u8>>> blocks;  // {word, bytes}: entry n is word n + 1
    for (const KindModelRow& k : kSampleKindModels)
        if (k.file == file) blocks.emplace_back(k.entry + 1, write_model(k.model()));
    for (const KindBlockRow& k : kSampleKindBlocks)
        if (k.file == file) blocks.emplace_back(k.entry + 1, k.bytes());
    if (blocks.empty()) return false;
    std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out = kept_words_file(blocks);
    std::vector<TimImage> images;
    for (const KindImagesRow& k : kKindImages)
        if (k.file == file) {
            const std::vector<TimImage> more = k.images();
            images.insert(images.end(), more.begin(), more.end());
        }
    if (!images.empty()) {
        out.resize(out.size() - 4);  // the end tag
        const std::vector<u8> list = PackBuilder().image_list(images).end().bytes();
        out.insert(out.end(), list.begin(), list.end());
    }
    return true;
}

}  // namespace tools
