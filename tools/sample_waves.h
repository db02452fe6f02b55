// The wave schedules of the sample stages: which of the enemy kinds built
// so far come when, on the stages that have them. The rows of one stage
// become one schedule, the spawns in time order. The rows are kept one file
// a stage in tools/sample/; how a new kind joins is written at the top of
// tools/sample/stage_rows.h.
#pragma once
#include <array>
#include <utility>
#include <vector>
#include "host/types.h"
#include "tools/model_writer.h"
#include "tools/wave_script.h"

namespace tools {

namespace sample_waves {

inline constexpr u16 kStageTypeBase = 4096;
inline constexpr u8 kStageHeap = 0, kGeneratorHeap = 1;
inline constexpr u32 kMaxParameters = 4;

struct WaveRow {
    u16 stage;
    u16 row;          // type id kStageTypeBase + row (the id itself for a global type)
    u8 heap;          // kStageHeap or kGeneratorHeap
    i16 first;        // the wave task's frame of the first spawn
    i16 every;        // frames between spawns
    u8 count;         // spawns
    u8 parameter_count;
    std::array<u32, kMaxParameters> parameters;  // taken in turn
    WavePosition at;
    bool global = false;  // row is a global type id (below kStageTypeBase)
    i8 mode = -1;         // the one game mode whose script has it; -1 both
};

// Every stage's rows (the lists below likewise gather every file of
// tools/sample/), filled as the program starts.
extern const std::vector<WaveRow> kSampleWaves;
extern const u32 kSampleWaveCount;

// A kind's model in the sample folder: the model file, the entry it reads
// (entry n is word n + 1 of the loaded data) and its objects.
struct KindModelRow {
    u16 file;
    u16 entry;
    std::vector<ModelObjectDesc> (*model)();
};
extern const std::vector<KindModelRow> kSampleKindModels;
extern const u32 kSampleKindModelCount;
// Other data a kind reads from its model file (a morph table): the file,
// the entry and the bytes.
struct KindBlockRow {
    u16 file;
    u16 entry;
    std::vector<u8> (*bytes)();
};
extern const std::vector<KindBlockRow> kSampleKindBlocks;
extern const u32 kSampleKindBlockCount;

// The models the section objects of a stage read from the stage's model
// bank (its scene file), at their entries; the bank's own models follow
// them.
extern const std::vector<KindModelRow> kSampleSectionModels;
extern const u32 kSampleSectionModelCount;

}  // namespace sample_waves

// The models of the kinds that read a stage's bank file (section models and
// kind models of that file), as {entry, model}.
std::vector<std::pair<u32, std::vector<ModelObjectDesc>>> sample_section_models(u32 bank_file);

// The schedule of a stage (empty when it has no waves).
std::vector<u8> sample_wave_schedule(u16 stage, i32 mode = -1);
// The kinds' model files: the bytes of a file that holds a kind's model;
// false for any other file.
bool sample_kind_file(u32 file, std::vector<u8>& out);

}  // namespace tools
