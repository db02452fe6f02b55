// The models of the sample kinds whose files lie in com/, which several
// stages load (no stage's waves here: those are in the stages' files).
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

constexpr KindModelRow kKindModels[] = {
    // F1's variant 0 (com/e01fr.bin; variant 1's file lies in r5/).
    {12, 2, [] { return sample_fighter_model(0); }},
    // The swooping fighter.
    {13, 2, [] { return sample_dart_model(rgb(240, 240, 250), rgb(60, 120, 250)); }},
    // The folding gunship (stages 5 and 6).
    {18, 2, sample_folding_gunship_model},
    // The boss-class enemy (stages 3 and 5): its 42 parts, and the model its
    // burst variants throw.
    {20, 2, [] { return sample_hull_and_parts_model(rgb(150, 150, 170), rgb(200, 120, 60), 42); }},
    {20, 5289, [] { return sample_dart_model(rgb(230, 90, 60), rgb(250, 220, 120)); }},
    // The homing missile of stages 2 and 3.
    {21, 2, sample_missile_model},
    // The dropship of stages 2 and 3 (com/m10zl.bin).
    {19, 2, [] { return sample_dart_model(rgb(80, 200, 200), rgb(255, 120, 255)); }},
    {19, 1681, [] { return sample_dart_model(rgb(80, 200, 200), rgb(255, 120, 255)); }},
    // The item carrier: with its pod, without it.
    {17, 2, [] { return sample_body_and_part_model(rgb(240, 200, 60), rgb(80, 220, 255)); }},
    // The warning flyer: body and wing.
    {14, 2, [] { return sample_dart_model(rgb(250, 60, 60), rgb(250, 250, 250)); }},
    {14, 262, sample_wing_model},
    // The items the carrier drops (com/item.bin, com/itemS.bin in the
    // special mode): by kind 0-1, 2, 3-4.
    {15, 74, [] { return sample_item_model(rgb(80, 160, 255)); }},
    {15, 146, [] { return sample_item_model(rgb(255, 80, 80)); }},
    {15, 410, [] { return sample_item_model(rgb(255, 220, 60)); }},
    {16, 2, [] { return sample_item_model(rgb(80, 160, 255)); }},
    {16, 185, [] { return sample_item_model(rgb(255, 80, 80)); }},
    {16, 604, [] { return sample_item_model(rgb(255, 220, 60)); }},
};

}  // namespace

constinit const SampleStage kSampleCommon{.kind_models = kKindModels};

}  // namespace tools::sample_waves
