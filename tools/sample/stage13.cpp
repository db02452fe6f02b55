// Stage 13, area 3's boss: the boss's file (r13/boss3.bin), its models,
// its drone's morph entries and the pictures the boss draws from it.
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

namespace L = sample_models_layout;

constexpr KindModelRow kKindModels[] = {
    // The boss: body, arms, beam frames.
    {L::kBoss13File, L::kBoss13BodyEntry, sample_boss13_body_model},
    {L::kBoss13File, L::kBoss13ArmEntries[0], [] { return sample_boss13_arm_model(0); }},
    {L::kBoss13File, L::kBoss13ArmEntries[1], [] { return sample_boss13_arm_model(1); }},
    {L::kBoss13File, L::kBoss13BeamFrameEntries[0], sample_boss13_beam_frame_model},
    {L::kBoss13File, L::kBoss13BeamFrameEntries[1], sample_boss13_beam_frame_model},
    // Its drone (entry 1,098).
    {78, 1098, sample_drone_model},
};

constexpr KindBlockRow kKindBlocks[] = {
    // The drone's morph entries: the second unfolding, the first, the second
    // stage's start shape.
    {78, 372, [] { return sample_drone_morph(3); }},
    {78, 834, [] { return sample_drone_morph(1); }},
    {78, 926, [] { return sample_drone_morph(2); }},
};

constexpr KindImagesRow kKindImages[] = {
    {L::kBoss13File, sample_boss13_images},
};

}  // namespace

constinit const SampleStage kSampleStage13{
    .kind_models = kKindModels, .kind_blocks = kKindBlocks, .kind_images = kKindImages};

}  // namespace tools::sample_waves
