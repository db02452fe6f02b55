// Stage 19, the last stage: the boss's file (r19/boss19.bin), its models
// and its satellite unit's morph tables.
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

constexpr KindModelRow kKindModels[] = {
    // The beam, the boss's halves, the ring turret and the satellite unit's
    // three forms.
    {105, 2, sample_beam_model},
    {105, 1742, sample_boss19_model},
    {105, 6302, sample_ring_turret_model},
    {105, 6518, [] { return sample_satellite_form(0); }},
    {105, 7006, [] { return sample_satellite_form(1); }},
    {105, 7692, [] { return sample_satellite_form(-1); }},
};

constexpr KindBlockRow kKindBlocks[] = {
    // The satellite unit's morph tables: to the plus form, to the minus
    // form.
    {105, 7494, [] { return sample_satellite_morph(true); }},
    {105, 8180, [] { return sample_satellite_morph(false); }},
};

}  // namespace

constinit const SampleStage kSampleStage19{.kind_models = kKindModels, .kind_blocks = kKindBlocks};

}  // namespace tools::sample_waves
