// Stage 5 of the sample waves, and the models of its kinds' files (r5/),
// its section objects' among them.
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

constexpr WaveRow kWaves[] = {
    // F1 formations and F7 sweeps, loopers, F6, F11, swooping fighters.
    {.stage = 5, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1800, .count = 2,
     .parameter_count = 2, .parameters = {f1_generator(10, 5, 2, 1), f1_generator(10, 5, 0, 0)}, .at = {}},
    {.stage = 5, .row = 15, .heap = kGeneratorHeap, .first = 720, .every = 1800, .count = 2,
     .parameter_count = 2, .parameters = {f7_generator(1, 16, 4, 7), f7_generator(0, 16, 4, 7)}, .at = {}},
    generator(5, 11, 400, 10 | 2 << 8 | 2 << 16),
    generator(5, 13, 1200, 4),
    generator(5, 17, 1500, 30 | 2 << 8 | 2 << 16),
    generator(5, 9, 2200, swoop_generator(16, 17, 4)),
    generator(5, 7, 1000, 0),
    // Seeker pods in formation: a random one, then formation 2.
    generator(5, 3, 600, 20 | 5 << 8),
    generator(5, 3, 1800, 20 | 5 << 8 | 2 << 16),
    // Twin-pods from the left edge, then from the right.
    generator(5, 5, 1300, 40 | 3 << 8 | 1 << 16),
    generator(5, 5, 2500, 40 | 3 << 8),
    generator(5, 19, 1000, hop_or_spinner_count(6, 8, 3 << 4)),
    generator(5, 30, 1800, hop_or_spinner_count(2, 20, 0x10)),
    // The armoured gunship's plain body, then folding gunships from the
    // right and from the left.
    {.stage = 5, .row = 20, .heap = kStageHeap, .first = 2800, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {2}, .at = {}},
    {.stage = 5, .row = 21, .heap = kStageHeap, .first = 3400, .every = 240, .count = 2,
     .parameter_count = 2, .parameters = {0x102, 0x201}, .at = {}},
    // Launch carriers far ahead over the ground, so that the camera closes
    // in on them while their programmes run: course 5 unfolds its wings,
    // course 2 charges and lashes out with its pods; below 40 % of the
    // gauge (the tier the waits keep) both launch drones, course 2 after
    // unfolding its wings.
    launch_carrier(5, 22, 3800, 5, 24000),
    launch_carrier(5, 22, 4500, 2, 22000),
    // The boss-class enemy: the armed variant with puffs for jets, with and
    // without arms, then burst variants of every volley kind, the trail
    // bolt's (kind 2) first.
    {.stage = 5, .row = 31, .heap = kStageHeap, .first = 1500, .every = 2000, .count = 2,
     .parameter_count = 2, .parameters = {0x10000, 0x1010000}, .at = {}},
    {.stage = 5, .row = 24, .heap = kStageHeap, .first = 4300, .every = 300, .count = 4,
     .parameter_count = 4, .parameters = {0x202, 0x101, 0x1, 0x102}, .at = {}},
    // Stage 5's twin-gun turrets with their dock frames and docked
    // fighters, placed on the structure ahead as the stage begins.
    generator(5, 27, 1, 0),
};

constexpr KindModelRow kKindModels[] = {
    // F1's variant 1 (r5/e61wf.bin; variant 0's file lies in com/).
    {175, 2, [] { return sample_fighter_model(1); }},
    // F7 (r5/ene30R5.bin).
    {179, 2, sample_sweeper_model},
    // F6: body and moving part.
    {178, 2, f6_model},
    // F11: four parts.
    {172, 2, sample_f11_model},
    // The looper.
    {171, 2, [] { return sample_dart_model(rgb(230, 90, 200), rgb(255, 255, 255)); }},
    // The hopping gun pod; the spinner drone (body and blade).
    {173, 2, sample_pod_model},
    {174, 2, sample_spinner_model},
    // The armoured gunship.
    {180, 2, sample_armoured_gunship_model},
    // The launch carrier and its drone.
    {181, 2, sample_launch_carrier_model},
    {184, 2, sample_carrier_drone_model},
    // F3: seven parts.
    {177, 2, f3_model},
    // The seeker pod: hub, core and arm.
    {176, 2, [] { return sample_hull_and_parts_model(rgb(200, 200, 215), rgb(90, 200, 255), 3); }},
    // The twin-pod: its body, and the pod both sides carry.
    {170, 2, [] { return sample_dart_model(rgb(150, 90, 160), rgb(120, 255, 60)); }},
    {170, 879, [] { return sample_item_model(rgb(200, 200, 200)); }},
};

// The scene file (r5/scr5.bin; r5/scr5S.bin holds the same).
constexpr KindModelRow kSectionModels[] = {
    // The structure: the twin-gun turrets' gun head (its barrels along -y),
    // their bases by variant and the third part no list draws; the dock
    // frames' two beams by layout, their clamps (small: 64 words before the
    // next entry) and their struts.
    {182, 8491, [] {
         MeshBuilder m;
         m.box({0, -60, 40}, {260, 200, 90}, kGunColour);
         m.box({148, -300, 40}, {36, 120, 36}, kWreckColour);
         m.box({-148, -300, 40}, {36, 120, 36}, kWreckColour);
         return std::vector<ModelObjectDesc>{m.object()};
     }},
    {182, 2, [] { return piece({-20, -80, -150}, {860, 800, 1150}, kTargetColour); }},
    {182, 3029, [] { return piece({-270, -60, -150}, {1100, 1100, 1150}, kTargetColour); }},
    {182, 5537, [] { return piece({-35, -80, -150}, {900, 1000, 1150}, kTargetColour); }},
    {182, 478, [] { return plate(120, kSceneryColour); }},
    {182, 3701, [] { return plate(120, kSceneryColour); }},
    {182, 6081, [] { return plate(120, kSceneryColour); }},
    {182, 947, [] { return piece({0, 0, 0}, {1080, 110, 90}, kSceneryColour); }},
    {182, 1391, [] { return piece({0, 0, 0}, {1080, 110, 90}, kSceneryColour); }},
    {182, 1919, [] { return piece({0, 0, 0}, {1080, 110, 90}, kSceneryColour); }},
    {182, 2475, [] { return piece({0, 0, 0}, {1080, 110, 90}, kSceneryColour); }},
    {182, 4229, [] { return piece({0, 0, 0}, {1500, 110, 90}, kSceneryColour); }},
    {182, 4841, [] { return piece({0, 0, 0}, {1500, 110, 90}, kSceneryColour); }},
    {182, 6533, [] { return piece({0, 0, 0}, {1800, 110, 90}, kSceneryColour); }},
    {182, 7323, [] { return piece({0, 0, 0}, {1800, 110, 90}, kSceneryColour); }},
    {182, 8131, [] { return plate(260, kWreckColour); }},
    {182, 8195, [] { return piece({0, 0, 0}, {90, 400, 90}, kCarrierColour); }},
};

}  // namespace

constinit const SampleStage kSampleStage05{
    .waves = kWaves, .kind_models = kKindModels, .section_models = kSectionModels};

}  // namespace tools::sample_waves
