// Stage 6 of the sample waves, and the models of its kinds' files (r6/),
// its section objects' among them.
#include "tools/sample/stage_rows.h"

#include "tools/sample/stage06_path.h"

namespace tools::sample_waves {

namespace {

using sample_stage6::ahead_of;

// A kind of the world frame on stage 6's structure, `ahead` of the camera
// at its spawn.
constexpr WaveRow on_structure(u16 row, i16 first, u32 parameter, i32 side, i32 ahead, i8 mode = -1) {
    return {.stage = 6, .row = row, .heap = kStageHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {parameter}, .at = ahead_of(first, side, ahead), .mode = mode};
}

constexpr WaveRow kWaves[] = {
    // F1 formations and F4 craft, F9, F10, F6, F2, F11, swooping fighters
    // and rotor gunships.
    {.stage = 6, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1800, .count = 2,
     .parameter_count = 2, .parameters = {f1_generator(10, 5, 3, 1), f1_generator(10, 5, 1, 0)}, .at = {}},
    {.stage = 6, .row = 7, .heap = kGeneratorHeap, .first = 720, .every = 1800, .count = 2,
     .parameter_count = 2, .parameters = {f4_generator(30, 4, 16, 7), f4_generator(30, 4, 4, 8)}, .at = {}},
    generator(6, 12, 400, 20 | 3 << 8 | 5 << 16),
    generator(6, 14, 1000, 30 | 2 << 8 | 3 << 16),
    generator(6, 9, 1300, 5),
    generator(6, 43, 1600, 3 | 3 << 4 | 20 << 8),
    generator(6, 16, 2100, 30 | 2 << 8 | 1 << 16),
    generator(6, 5, 2400, swoop_generator(16, 17, 4)),
    generator(6, 18, 2700, 1),
    on_structure(10, 800, 0, -3000, kWorldAhead),
    on_structure(10, 860, 0, 3000, kWorldAhead),
    on_structure(10, 920, 1 | 5 << 8 | 1 << 16, 0, kWorldAhead),
    generator(6, 3, 1900, 30 | 2 << 8),
    generator(6, 45, 1900, hop_or_spinner_count(2, 16, 0)),
    // Half-loop fighters: four of placement row 1.
    generator(6, 26, 2200, halfloop_generator(20, 4, 1, 0)),
    // Climbing gunships: three of formation 0, 25 frames apart.
    generator(6, 22, 1500, 24 | 3 << 8 | 0 << 16),
    // Trail fighters: three of pattern 6 from the left, below the plane,
    // 25 frames apart.
    {.stage = 6, .row = 24, .heap = kGeneratorHeap, .first = 1100, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {24 | 3 << 8 | 6 << 16}, .at = {-40000, 0, -32768}},
    // The path fighter squad's launcher, once.
    generator(6, 20, 2160, 0),
    // The twin-arm gunship from the side, the volley gunship from the right.
    {.stage = 6, .row = 28, .heap = kStageHeap, .first = 3000, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {3}, .at = {}},
    {.stage = 6, .row = 30, .heap = kStageHeap, .first = 3500, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1 | 2 << 8}, .at = {}},
    // The plated field at the stage's start, where the camera comes in low:
    // the flip panels in the original mode, the armed hatches in the
    // special mode.
    {.stage = 6, .row = 32, .heap = kGeneratorHeap, .first = 1, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}, .mode = 0},
    {.stage = 6, .row = 46, .heap = kGeneratorHeap, .first = 1, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1}, .at = {}, .mode = 1},
    // The folding gunship's wander.
    {.stage = 6, .row = 27, .heap = kStageHeap, .first = 3900, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1}, .at = {}},
    // The turret craft over the structure: one gliding out ahead as the
    // path fighters leave.
    on_structure(31, 2560, 0x16, 0, kWorldAhead),
    // The claw cruiser on its course, entering ahead on the right with its
    // hull at the plane; gone (1,620 frames) before the path fighters' last
    // two are launched, which would find no room in the stage heap beside it.
    {.stage = 6, .row = 29, .heap = kStageHeap, .first = 600, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = ahead_of(660, 937, kWorldAhead, 512)},
    // The carrier on its track: below 40 % of the gauge in battle mode with
    // its pods, above it launching six formations of trail fighters. The
    // camera follows it and the platform (sample_stage).
    {.stage = 6, .row = 34, .heap = kStageHeap, .first = 2640, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}},
    // The weapons platform after it (hatches with their missile cradles and
    // missiles at tiers 0 and 1, turrets at 2).
    {.stage = 6, .row = 36, .heap = kStageHeap, .first = 3600, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}},
    // Up in the air over the platform's last place until the stage ends
    // (frame 5,220), light ones (the gauge has risen far by now): F10 pairs,
    // swooping fighters, rotor gunships and F11 pairs.
    generator(6, 14, 4350, 30 | 2 << 8 | 2 << 16),
    generator(6, 5, 4600, swoop_generator(16, 17, 4)),
    generator(6, 18, 4800, 1),
    generator(6, 16, 5000, 30 | 2 << 8 | 1 << 16),
};

constexpr KindModelRow kKindModels[] = {
    // F4 (r6/e12hmR6.bin).
    {190, 2, sample_hover_model},
    // F2.
    {189, 2, f2_model},
    // F6: body and moving part.
    {196, 2, f6_model},
    // F9 and F10 (one file).
    {191, 2, f10_model},
    // F11: four parts.
    {192, 2, sample_f11_model},
    // The hopping gun pod.
    {194, 2, sample_pod_model},
    // The path fighter: body, hull and two wings.
    {193, 2, sample_path_fighter_model},
    // The rotor gunship: body and rotor.
    {198, 2, rotor_gunship_model},
    // The twin-arm gunship; the volley gunship.
    {199, 2, sample_twin_arm_gunship_model},
    {201, 2, sample_volley_gunship_model},
    // The weapons platform's cradle missile.
    {205, 2, sample_carrier_drone_model},
    // The twinjet, whose file the half-loop fighter's copy shares.
    {195, 2, [] { return sample_dart_model(rgb(150, 140, 230), rgb(250, 120, 60)); }},
    // F8: hull, turret, a fixed part.
    {197, 2, f8_model},
    // The turret craft: body, turret and five parts.
    {202, 2, turret_craft_model},
    // The beam and the claw cruiser (r6/m20ypR6.bin): the hull, its pods,
    // lids and top plate; the guns and the arms.
    {200, 2, sample_beam_model},
    {200, 1742, [] { return sample_hull_and_parts_model(rgb(170, 130, 70), rgb(220, 220, 230), 16); }},
    {200, 7025, [] { return sample_hull_and_parts_model(rgb(150, 140, 130), rgb(250, 120, 60), 16); }},
};

// The scene file (r6/scr6.bin; the sample's r6/scr6S.bin holds the same).
constexpr KindModelRow kSectionModels[] = {
    // The plated field: the hatches' plate and frame, the panels' plate and
    // frame.
    {203, 41010, [] { return raised_block(320, {300, 300, 60}, kTargetColour); }},
    {203, 41290, [] { return raised_block(320, {320, 320, 20}, kWreckColour); }},
    {203, 41706, [] { return raised_block(320, {300, 300, 60}, kGunColour); }},
    {203, 42094, [] { return raised_block(320, {320, 320, 20}, kSceneryColour); }},
    // The carrier: hull, nose, the upper and lower decks and the two
    // flashing gun decks; its pods' body and gun.
    {203, 2, [] { return piece({0, 0, 0}, {1100, 7000, 700}, kCarrierColour); }},
    {203, 1082, [] { return piece({0, 7200, 0}, {600, 500, 500}, kTargetColour); }},
    {203, 2112, [] { return piece({0, 0, 900}, {900, 5000, 200}, kSceneryColour); }},
    {203, 4358, [] { return piece({0, 0, -900}, {900, 5000, 200}, kSceneryColour); }},
    {203, 5628, [] { return piece({1300, -2000, 0}, {200, 3000, 400}, kGunColour); }},
    {203, 7320, [] { return piece({-1300, -2000, 0}, {200, 3000, 400}, kGunColour); }},
    {203, 7740, [] { return piece({0, 100, 300}, {150, 150, 300}, kTargetColour); }},
    {203, 7872, [] { return piece({0, 100, 600}, {60, 60, 200}, kGunColour); }},
    // The weapons platform's decks and keel (it shares the carrier's hull
    // and nose); its pop-up turrets: cover, opening, base, the gun's four
    // unfolding stages, wreck.
    {203, 8040, [] { return piece({0, 0, 800}, {1400, 4000, 150}, kSceneryColour); }},
    {203, 9584, [] { return piece({0, 0, -800}, {1400, 4000, 150}, kSceneryColour); }},
    // Its missile cradles: intact, wreck.
    {203, 11068, [] { return piece({0, -100, 0}, {200, 180, 200}, kGunColour); }},
    {203, 11208, [] { return piece({0, -40, 0}, {220, 60, 220}, kWreckColour); }},
    // Its bay doors, left and right.
    {203, 11402, [] { return piece({0, 0, 0}, {1200, 300, 60}, kTargetColour); }},
    {203, 11760, [] { return piece({0, 0, 0}, {1200, 300, 60}, kTargetColour); }},
    {203, 12118, [] { return piece({0, -5000, 0}, {400, 1500, 400}, kCarrierColour); }},
    {203, 13704, [] { return plate(200, kSceneryColour); }},
    {203, 13872, [] { return plate(200, kWreckColour); }},
    {203, 14168, [] { return plate(180, kGunColour); }},
    {203, 14230, [] { return piece({0, -100, 0}, {80, 80, 80}, kGunColour); }},
    {203, 14398, [] { return piece({0, -200, 0}, {120, 120, 80}, kGunColour); }},
    {203, 14694, [] { return piece({0, -300, 0}, {160, 160, 80}, kGunColour); }},
    {203, 14990, [] { return piece({0, -400, 0}, {200, 200, 80}, kTargetColour); }},
    {203, 15286, [] { return piece({0, -200, 0}, {200, 200, 60}, kWreckColour); }},
};

}  // namespace

constinit const SampleStage kSampleStage06{
    .waves = kWaves, .kind_models = kKindModels, .section_models = kSectionModels};

}  // namespace tools::sample_waves
