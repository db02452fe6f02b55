// Stage 10, the ending's backdrop: the models of its scene (end2/).
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

constexpr KindModelRow kKindModels[] = {
    // The ending scene's craft and cradle (end2/scr10.bin).
    {33, 9930, [] { return sample_ending_craft_model(0); }},
    {33, 9510, [] { return sample_ending_craft_model(1); }},
    {33, 12170, [] { return sample_ending_cradle_model(0); }},
    {33, 9206, [] { return sample_ending_cradle_model(1); }},
    {33, 9358, [] { return sample_ending_cradle_model(2); }},
    {33, 8550, [] { return sample_ending_cradle_model(3); }},
    {33, 7894, [] { return sample_ending_cradle_model(4); }},
};

}  // namespace

constinit const SampleStage kSampleStage10{.kind_models = kKindModels};

}  // namespace tools::sample_waves
