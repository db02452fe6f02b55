// Stage 4 of the sample waves, and the models of its kinds' files (r4/),
// its section objects' among them.
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

// A kind of the world frame on the ground far in front of the camera.
inline constexpr i32 kFarAhead = 5000;
constexpr WaveRow far_ahead(u16 row, i16 first, u32 parameter, i32 x, i32 ahead = kFarAhead) {
    return {.stage = 4, .row = row, .heap = kStageHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {parameter}, .at = {32 * x, 32 * (kPathStep * first + ahead), 0}};
}

constexpr WaveRow kWaves[] = {
    // F4 groups, then F6, landers, F9, F2, F5, F10, F11, swooping fighters
    // and late the drum gunship.
    {.stage = 4, .row = 3, .heap = kGeneratorHeap, .first = 60, .every = 1500, .count = 2,
     .parameter_count = 2, .parameters = {f4_generator(30, 4, 3, 1), f4_generator(24, 4, 1, 5)}, .at = {}},
    generator(4, 7, 300, 3),
    generator(4, 9, 700, 20 | 3 << 8 | 2 << 16),
    generator(4, 13, 1000, 20 | 3 << 8 | 3 << 16),
    generator(4, 43, 1300, 4 | 14 << 4 | 20 << 8),
    generator(4, 5, 1800, 1),
    generator(4, 15, 2100, 30 | 2 << 8 | 2 << 16),
    generator(4, 18, 2400, 30 | 2 << 8 | 1 << 16),
    generator(4, 1, 2700, swoop_generator(16, 17, 4)),
    drum_gunship(4, 22, 3000),
    // F8s driving ahead along the path far in front of the camera, so that
    // it closes in on them slowly while they fire.
    far_ahead(10, 500, 1 | 255 << 8, -2500),
    far_ahead(10, 560, 1 | 255 << 8 | 2 << 16, 2500),
    far_ahead(10, 620, 1 | 200 << 8 | 1 << 16, 0),
    world_kind(4, 11, 1500, 0x0164, 0),
    world_kind(4, 16, 2200, 0, 0),
    generator(4, 45, 1500, hop_or_spinner_count(3, 24, 0)),
    // The section objects, their spawners started as the camera comes up
    // to where they stand: the emplacements, the rising guns, the bunkers
    // and the hatches, the swing, sliding and closing doors, and the
    // carrier's starter (the carrier brings its pods and salvo turrets).
    generator(4, 25, 60, 0),
    generator(4, 34, 800, 0),
    generator(4, 36, 950, 0),
    generator(4, 38, 1100, 0),
    generator(4, 40, 1100, 0),
    generator(4, 27, 1400, 0),
    generator(4, 33, 1450, 0),
    generator(4, 29, 1550, 0),
    // The twin-arm gunship from the side.
    {.stage = 4, .row = 19, .heap = kStageHeap, .first = 3500, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {2}, .at = {}},
    // The serpent on its first course: it flies the stage's own world
    // coordinates (the camera rises to follow it: sample_stage), releases
    // its segments and leaves.
    {.stage = 4, .row = 20, .heap = kStageHeap, .first = 2300, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}},
    // The payload gunship on its own (the special mode's variant), hanging
    // where the camera reaches it as its targets come up, its hull at the
    // plane.
    {.stage = 4, .row = 21, .heap = kStageHeap, .first = 2500, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1}, .at = {0, world_at(2900, 0).y, -15616}},
    // The turret craft over the ground: one cruising ahead with its exhaust
    // flames, far enough in front that the camera takes a while to pass it
    // while it fires.
    far_ahead(23, 1800, 0x13, 600, 4500),
    // The stage's last stretch, through the fog and the dusk to the stage's
    // end (frame 5,460): F4 groups, F9, rotorcraft and gunships on the
    // ground ahead, F2, F10, swooping fighters, F11, the drum gunship and
    // landers.
    {.stage = 4, .row = 3, .heap = kGeneratorHeap, .first = 3700, .every = 900, .count = 2,
     .parameter_count = 2, .parameters = {f4_generator(30, 4, 2, 4), f4_generator(24, 4, 4, 6)}, .at = {}},
    generator(4, 13, 3900, 20 | 3 << 8 | 1 << 16),
    far_ahead(11, 4000, 0x0164, -1500),
    generator(4, 5, 4200, 1),
    far_ahead(16, 4300, 0, 1500),
    generator(4, 43, 4400, 3 | 14 << 4 | 20 << 8),
    generator(4, 1, 4700, swoop_generator(16, 17, 4)),
    generator(4, 18, 4850, 30 | 2 << 8 | 2 << 16),
    drum_gunship(4, 22, 4950),
    generator(4, 9, 5050, 20 | 3 << 8 | 3 << 16),
};

constexpr KindModelRow kKindModels[] = {
    // F4 (r4/e12hmR4.bin).
    {149, 2, sample_hover_model},
    // F2, F5.
    {148, 2, f2_model},
    {153, 2, f5_model},
    // F6 (shared with the lander): body and moving part.
    {154, 2, f6_model},
    // F9 and F10 (one file).
    {150, 2, f10_model},
    // F11: four parts.
    {151, 2, sample_f11_model},
    // The hopping gun pod.
    {152, 2, sample_pod_model},
    // The drum gunship.
    {161, 2, sample_drum_gunship_model},
    // The twin-arm gunship.
    {158, 2, sample_twin_arm_gunship_model},
    // The serpent: head parts and a segment.
    {159, 2, sample_serpent_model},
    // F8: hull, turret, a fixed part.
    {155, 2, f8_model},
    // The rotorcraft (hull, turret, two rotor pods) and the gunship (hull,
    // turret).
    {156, 2, [] { return sample_hull_and_parts_model(rgb(160, 90, 70), rgb(220, 220, 220), 4); }},
    {157, 2, [] { return sample_hull_and_parts_model(rgb(80, 100, 150), rgb(240, 170, 60), 2); }},
    // The turret craft: body, turret and five parts.
    {162, 2, turret_craft_model},
    // The salvo turret: the spinning top and the base.
    {163, 2, salvo_turret_model},
    // The payload gunship: hull, pods, lids and top plate; its arms.
    {160, 2, [] { return sample_hull_and_parts_model(rgb(150, 150, 170), rgb(230, 120, 40), 16); }},
    {160, 5285, [] { return sample_hull_and_parts_model(rgb(120, 130, 150), rgb(240, 220, 90), 8); }},
};

// The scene file (r4/scr4.bin): blocks for the section objects, flat plates
// where the entries lie too close for more (the rising guns' pits).
constexpr KindModelRow kSectionModels[] = {
    // Closing pieces, sliding doors, swing doors.
    {164, 18464, [] { return block({500, 500, 60}, kSceneryColour); }},
    {164, 18654, [] { return block({500, 500, 60}, kSceneryColour); }},
    {164, 18844, [] { return block({500, 500, 60}, kSceneryColour); }},
    {164, 19174, [] { return block({900, 60, 700}, kSceneryColour); }},
    {164, 19421, [] { return block({900, 60, 700}, kSceneryColour); }},
    {164, 20168, [] { return block({700, 40, 900}, kSceneryColour); }},
    {164, 20371, [] { return block({700, 40, 900}, kSceneryColour); }},
    // Bunkers (intact, wreck; 3 and 4 scenery), emplacements, hatches.
    {164, 510, [] { return block({300, 500, 300}, kTargetColour); }},
    {164, 836, [] { return block({300, 500, 80}, kWreckColour); }},
    {164, 948, [] { return block({200, 450, 200}, kTargetColour); }},
    {164, 1070, [] { return block({200, 450, 60}, kWreckColour); }},
    {164, 1182, [] { return block({200, 450, 200}, kTargetColour); }},
    {164, 1304, [] { return block({200, 450, 60}, kWreckColour); }},
    {164, 1416, [] { return block({200, 450, 150}, kSceneryColour); }},
    {164, 1518, [] { return block({200, 450, 150}, kSceneryColour); }},
    {164, 2780, [] { return block({1800, 220, 60}, kTargetColour); }},
    {164, 2968, [] { return block({1800, 220, 30}, kWreckColour); }},
    {164, 3188, [] { return block({500, 500, 250}, kTargetColour); }},
    {164, 3385, [] { return block({500, 500, 60}, kWreckColour); }},
    {164, 3597, [] { return block({200, 220, 40}, kSceneryColour); }},
    // The carrier and its pods.
    {164, 12768, [] { return block({1200, 2400, 300}, kCarrierColour); }},
    {164, 13208, [] { return block({200, 400, 200}, kTargetColour); }},
    {164, 13834, [] { return block({200, 400, 200}, kTargetColour); }},
    // The rising guns: pits by variant, body and turret, raised ones by
    // variant, wrecks by variant.
    {164, 21126, [] { return plate(500, kWreckColour); }},
    {164, 21150, [] { return plate(500, kWreckColour); }},
    {164, 21174, [] { return plate(500, kWreckColour); }},
    {164, 21198, [] { return plate(500, kWreckColour); }},
    {164, 21222, [] { return plate(500, kWreckColour); }},
    {164, 21246, [] { return block({300, 300, 300}, kGunColour); }},
    {164, 21478, [] { return block({120, 300, 120}, kGunColour); }},
    {164, 22162, [] { return block({120, 300, 120}, kGunColour); }},
    {164, 22712, [] { return block({300, 300, 300}, kGunColour); }},
    {164, 22888, [] { return block({300, 300, 300}, kGunColour); }},
    {164, 23064, [] { return block({300, 300, 300}, kGunColour); }},
    {164, 23240, [] { return block({300, 300, 300}, kGunColour); }},
    {164, 23416, [] { return block({300, 300, 300}, kGunColour); }},
    {164, 23592, [] { return block({300, 300, 80}, kWreckColour); }},
    {164, 23760, [] { return block({300, 300, 80}, kWreckColour); }},
    {164, 23928, [] { return block({300, 300, 80}, kWreckColour); }},
    {164, 24096, [] { return block({300, 300, 80}, kWreckColour); }},
    {164, 24264, [] { return block({300, 300, 80}, kWreckColour); }},
};

}  // namespace

constinit const SampleStage kSampleStage04{
    .waves = kWaves, .kind_models = kKindModels, .section_models = kSectionModels};

}  // namespace tools::sample_waves
