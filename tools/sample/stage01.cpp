// Stage 1 of the sample waves, and the models of its kinds' files (r1/).
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

constexpr WaveRow kWaves[] = {
    // Sweeping F7 formations from either side, F4 craft rising around the
    // ship (random destinations: some head for the ship itself); later a
    // carrier, rotor gunships (with time to fly their course before the
    // stage ends, at frame 2,104), swooping fighters and the drum gunship.
    {.stage = 1, .row = 5, .heap = kGeneratorHeap, .first = 60, .every = 720, .count = 2,
     .parameter_count = 2, .parameters = {f7_generator(0, 16, 4, 7), f7_generator(1, 16, 4, 7)}, .at = {}},
    {.stage = 1, .row = 3, .heap = kGeneratorHeap, .first = 240, .every = 600, .count = 3,
     .parameter_count = 3, .parameters = {f4_generator(30, 4, 0, 0), f4_generator(24, 3, 1, 2), f4_generator(30, 3, 16, 3)}, .at = {}},
    {.stage = 1, .row = kItemCarrierType, .heap = kStageHeap, .first = 1000, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {kCarrierRoute}, .at = {}, .global = true},
    generator(1, 1, 1700, swoop_generator(16, 17, 4)),
    generator(1, 7, 1250, 1),
    drum_gunship(1, 8, 1900),
    // The scenery props (turntable, plate, beacon) at the start: each
    // stands where its init puts it.
    section_object(1, 10, 0, 0, kStageHeap),
    section_object(1, 9, 0, 0, kStageHeap),
    section_object(1, 11, 0, 0, kStageHeap),
};

constexpr KindModelRow kKindModels[] = {
    // F4 (r1/e12hmR1.bin), F7 (r1/ene30R1.bin).
    {61, 2, sample_hover_model},
    {62, 2, sample_sweeper_model},
    // The rotor gunship: body and rotor.
    {63, 2, rotor_gunship_model},
    // The drum gunship.
    {64, 2, sample_drum_gunship_model},
    // The props in the stage's scene bank (r1/scr1.bin; r1/scr1S.bin is the
    // same bank): a square plate, a turntable, the beacon's four images
    // (small: 26 words apart).
    {65, 2, [] { return sample_plate_model(2400, rgb(150, 150, 170)); }},
    {65, 262, [] { return sample_plate_model(5500, rgb(110, 120, 100)); }},
    {65, 522, [] { return sample_beacon_image(rgb(255, 60, 60)); }},
    {65, 548, [] { return sample_beacon_image(rgb(255, 160, 60)); }},
    {65, 574, [] { return sample_beacon_image(rgb(255, 240, 80)); }},
    {65, 600, [] { return sample_beacon_image(rgb(255, 160, 60)); }},
};

}  // namespace

constinit const SampleStage kSampleStage01{.waves = kWaves, .kind_models = kKindModels};

}  // namespace tools::sample_waves
