// Stage 14, area 4's boss: the models of the boss's file (r14/boss4.bin).
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

constexpr KindModelRow kKindModels[] = {
    // The boss.
    {85, 2, sample_boss14_model},
    // Its mine launcher (entry 6,620).
    {85, 6620, [] { return sample_hull_and_parts_model(rgb(140, 150, 160), rgb(255, 200, 60), 4); }},
};

}  // namespace

constinit const SampleStage kSampleStage14{.kind_models = kKindModels};

}  // namespace tools::sample_waves
