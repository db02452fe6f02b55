// Stage 15, area 5's boss: the models of the boss's file (r15/boss1.bin).
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

namespace L = sample_models_layout;

constexpr KindModelRow kKindModels[] = {
    // The boss's drone, its body and its missile.
    {L::kBoss15File, L::kBoss15DroneEntry, sample_boss15_drone_model},
    {L::kBoss15File, L::kBoss15Entry, sample_boss15_model},
    {L::kBoss15File, L::kBoss15MissileEntry, sample_missile_model},
};

}  // namespace

constinit const SampleStage kSampleStage15{.kind_models = kKindModels};

}  // namespace tools::sample_waves
