// Stage 9, the final boss's: the models of its kinds' files (r9/).
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

constexpr KindModelRow kKindModels[] = {
    // The cross rotor (r9/ene02R9.bin), the final boss's eight when its net
    // runs out of time: hub, core and arm.
    {217, 2, [] { return sample_hull_and_parts_model(rgb(215, 200, 200), rgb(255, 120, 90), 3); }},
    // The final boss (r9/boss9.bin): its beam, its 38 parts, and the
    // satellites of its ring.
    {216, 2, sample_beam_model},
    {216, 1000, sample_final_boss_model},
    {216, 12430, [] { return sample_item_model(rgb(120, 220, 255)); }},
};

}  // namespace

constinit const SampleStage kSampleStage09{.kind_models = kKindModels};

}  // namespace tools::sample_waves
