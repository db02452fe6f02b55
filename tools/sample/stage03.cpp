// Stage 3 of the sample waves, and the models of its kinds' files (r3/).
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

constexpr WaveRow kWaves[] = {
    // F1 formations, rockers, F2 and F11 groups, swooping fighters.
    {.stage = 3, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1500, .count = 2,
     .parameter_count = 2, .parameters = {f1_generator(10, 5, 4, 1), f1_generator(10, 5, 3, 1)}, .at = {}},
    generator(3, 11, 600, 20 | 4 << 8 | 2 << 16),
    generator(3, 21, 1100, 3 | 14 << 4 | 20 << 8 | 1 << 24),
    generator(3, 13, 2000, 30 | 2 << 8 | 1 << 20),
    generator(3, 5, 2500, swoop_generator(16, 17, 4)),
    // Warp strafers: a leader and two escorts.
    generator(3, 3, 400, 20),
    generator(3, 15, 1400, hop_or_spinner_count(5, 10, 3 << 4)),
    // Morph flyers: four from the screen sides, then three arriving from
    // above the playfield on random courses.
    generator(3, 7, 900, 24 | 4 << 8),
    {.stage = 3, .row = 7, .heap = kGeneratorHeap, .first = 1700, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {20 | 3 << 8}, .at = {0, 50000, -16384}},
    // Script flyers with their ribbon trails: the eight swoops, one
    // swoop alone, then the eight far lines.
    {.stage = 3, .row = 8, .heap = kGeneratorHeap, .first = 2200, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}},
    {.stage = 3, .row = 9, .heap = kStageHeap, .first = 3300, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0x0713}, .at = {}},
    {.stage = 3, .row = 8, .heap = kGeneratorHeap, .first = 4200, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1}, .at = {}},
    // The volley gunship: one volley, from the left.
    {.stage = 3, .row = 18, .heap = kStageHeap, .first = 3000, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1 << 8}, .at = {}},
    // Twin-claw enemies from the left and from the right, their claws
    // firing homing missiles at any rank (shot row 0): a player who shoots
    // down one turret before the claws have opened meets the other's fans.
    {.stage = 3, .row = 16, .heap = kStageHeap, .first = 4400, .every = 1, .count = 2,
     .parameter_count = 2, .parameters = {0x1000, 0x1001}, .at = {}},
    // A dropship rising to its hover with two enemies aboard: its rings.
    {.stage = 3, .row = 17, .heap = kStageHeap, .first = 3700, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1 | 2 << 8}, .at = {10000, -20000, -130000}},
    // The boss-class enemy: the armed variant with its arms and jets, then
    // the three burst variants with the lower stop, the trail bolt's first
    // (volley kind 2), while the stage is quiet enough for its throws.
    {.stage = 3, .row = 19, .heap = kStageHeap, .first = 1900, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0x10000000}, .at = {}},
    {.stage = 3, .row = 22, .heap = kStageHeap, .first = 4000, .every = 350, .count = 3,
     .parameter_count = 3, .parameters = {0x1000202, 0x1000001, 0x1000102}, .at = {}},
};

constexpr KindModelRow kKindModels[] = {
    // F2; F11 (four parts).
    {134, 2, f2_model},
    {138, 2, sample_f11_model},
    // The rocker.
    {137, 2, [] { return sample_dart_model(rgb(140, 90, 40), rgb(250, 200, 80)); }},
    // The spinner drone: body and blade.
    {139, 2, sample_spinner_model},
    // The volley gunship.
    {141, 2, sample_volley_gunship_model},
    // The twin-claw enemy.
    {140, 2, sample_twin_claw_model},
    // The warp strafer.
    {133, 2, [] { return sample_fighter_model(1); }},
    // The morph flyer: its body, its two morphing wings.
    {135, 2, sample_morph_flyer_body_model},
    {135, 414, sample_morph_flyer_wings_model},
    // The script flyer.
    {136, 2, [] { return sample_dart_model(rgb(120, 200, 60), rgb(250, 250, 250)); }},
};

constexpr KindBlockRow kKindBlocks[] = {
    // The morph flyer's morph table.
    {135, 580, sample_morph_flyer_table},
};

}  // namespace

constinit const SampleStage kSampleStage03{.waves = kWaves, .kind_models = kKindModels, .kind_blocks = kKindBlocks};

}  // namespace tools::sample_waves
