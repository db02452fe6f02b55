// Stage 2 of the sample waves, and the models of its kinds' files (r2/).
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

namespace {

// A point of the underground (geometry units from the camera's x -20,800,
// y 31,000 and z -15,400), in world units.
constexpr WavePosition underground_at(i32 x, i32 y, i32 z) {
    return {32 * (-20800 + x), 32 * (31000 + y), 32 * (-15400 + z)};
}
constexpr WaveRow underground(u16 row, i16 first, u32 parameter, i32 x, i32 y, i32 z) {
    return {.stage = 2, .row = row, .heap = kStageHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {parameter}, .at = underground_at(x, y, z)};
}

constexpr WaveRow kWaves[] = {
    // F1 formations, F4 craft between them; F2 groups, F5's eight, F10 and
    // F11 pairs, swooping fighters.
    {.stage = 2, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1800, .count = 2,
     .parameter_count = 2, .parameters = {f1_generator(10, 5, 0, 0), f1_generator(10, 5, 1, 1)}, .at = {}},
    {.stage = 2, .row = 8, .heap = kGeneratorHeap, .first = 720, .every = 1800, .count = 2,
     .parameter_count = 2, .parameters = {f4_generator(30, 3, 1, 1), f4_generator(30, 3, 16, 3)}, .at = {}},
    generator(2, 38, 400, 4 | 14 << 4 | 20 << 8),
    generator(2, 10, 1200, 1),
    generator(2, 14, 1600, 30 | 2 << 8 | 2 << 16),
    generator(2, 16, 2200, 30 | 2 << 8 | 1 << 16),
    generator(2, 6, 2800, swoop_generator(16, 17, 4)),
    generator(2, 4, 900, 0),
    world_generator(2, 12, 1400),
    // Stage 2's tanks on their scripts (rows 0-13 of the stage's table).
    world_kind(2, 2, 1000, 0, -8000),
    world_kind(2, 2, 1060, 4, 8000),
    world_kind(2, 2, 1900, 11, 6000),
    world_kind(2, 2, 1960, 12, -6000),
    generator(2, 18, 1000, hop_or_spinner_count(6, 8, 0)),
    generator(2, 40, 1900, hop_or_spinner_count(2, 16, 0)),
    // The loop fighters' five scripts, far ahead in the world; the fourth
    // carries an item.
    {.stage = 2, .row = 19, .heap = kStageHeap, .first = 600, .every = 20, .count = 4,
     .parameter_count = 4, .parameters = {0, 1, 2, 0x10000003}, .at = {}},
    {.stage = 2, .row = 19, .heap = kStageHeap, .first = 680, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {4}, .at = {}},
    // The diving turn fighters: four, 13 frames apart.
    generator(2, 21, 2580, 12 | 4 << 8),
    // Half-loop fighters: five of placement row 0, 17 frames apart, the
    // fifth with an item.
    generator(2, 23, 2200, halfloop_generator(16, 5, 0, 0) | 0x10000000),
    // The chain carrier with its twin-arm gunship cargo, then a twin-arm
    // gunship entering from the side.
    {.stage = 2, .row = 24, .heap = kStageHeap, .first = 0, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0x11}, .at = {}},
    {.stage = 2, .row = 26, .heap = kStageHeap, .first = 3900, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {3}, .at = {}},
    // The armoured gunship: the full run, later the armoured fly-by.
    {.stage = 2, .row = 25, .heap = kStageHeap, .first = 3200, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}},
    {.stage = 2, .row = 41, .heap = kStageHeap, .first = 4400, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1}, .at = {}},
    // A free-standing salvo turret beside the path (its stage-2 carrier
    // mounts others).
    world_kind(2, 29, 1500, 0, 6000),
    // Dropships coming down to hover, empty as in the game's stage 2.
    {.stage = 2, .row = 27, .heap = kStageHeap, .first = 3100, .every = 240, .count = 2,
     .parameter_count = 2, .parameters = {0, 1}, .at = {-20000, 30000, -30000}},
    // The hatch ship on its path set 0, waiting for its frames on the
    // stage clock (its doors, pods and core come with it).
    {.stage = 2, .row = 30, .heap = kStageHeap, .first = 2800, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}},
    // The sliding gate's spawner and the bursting capsule (opening at
    // stage frame 4090, preset 0), at their places of the stage-2 world;
    // the camera turns off to pass them and the hatch ship (sample_stage).
    section_object(2, 34, 2000, 0, kGeneratorHeap),
    section_object(2, 35, 2700, 0xFFA, kStageHeap),
    // Down in the underground, where the camera holds back over the last
    // of the slope (sample_stage: x -20,800, y 30,900 to 33,300, z about
    // -15,400): the turret craft that stays where it stands, firing after
    // six seconds, its turret carrying an item; a ring of drones holding
    // their places ahead; two tanks on their scripts; and fighters of the
    // playfield until the stage ends.
    underground(28, 4150, 0x10000060, 1200, 4200, -700),
    {.stage = 2, .row = 12, .heap = kGeneratorHeap, .first = 4300, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = underground_at(-1000, 5200, -900)},
    underground(2, 4450, 2, -2200, 3600, -1100),
    underground(2, 4520, 9, 2000, 4400, -1100),
    generator(2, 14, 4200, 30 | 2 << 8 | 2 << 16),
    generator(2, 6, 4600, swoop_generator(16, 17, 4)),
    generator(2, 16, 4750, 30 | 2 << 8 | 1 << 16),
};

constexpr KindModelRow kKindModels[] = {
    // F4 (r2/e12hmR2.bin).
    {112, 2, sample_hover_model},
    // F2, F5, F10.
    {111, 2, f2_model},
    {118, 2, f5_model},
    {113, 2, f10_model},
    // F11: four parts.
    {114, 2, sample_f11_model},
    // The hopping gun pod; the spinner drone (body and blade).
    {115, 2, sample_pod_model},
    {116, 2, sample_spinner_model},
    // The twin-arm gunship; the chain carrier.
    {122, 2, sample_twin_arm_gunship_model},
    {120, 2, sample_chain_carrier_model},
    // The armoured gunship.
    {121, 2, sample_armoured_gunship_model},
    // F3: seven parts.
    {117, 2, f3_model},
    // The ring drone.
    {119, 2, [] { return sample_dart_model(rgb(90, 220, 200), rgb(250, 250, 250)); }},
    // The tank: body and turret.
    {110, 2, [] { return sample_hull_and_parts_model(rgb(90, 130, 70), rgb(170, 190, 120), 2); }},
    // The turret craft: body, turret and five parts.
    {123, 2, turret_craft_model},
    // The salvo turret (r2/salcanR2.bin entry 61): the spinning top and the
    // base.
    {126, 61, salvo_turret_model},
    // The hatch ship (file 125) by mirror, its doors A and B by mirror, and
    // its core (file 126).
    {125, 778, [] { return sample_hatchship_model(false); }},
    {125, 1158, [] { return sample_hatchship_door_model(false, false); }},
    {125, 1204, [] { return sample_hatchship_door_model(true, false); }},
    {125, 1250, [] { return sample_hatchship_model(true); }},
    {125, 1630, [] { return sample_hatchship_door_model(false, true); }},
    {125, 1676, [] { return sample_hatchship_door_model(true, true); }},
    {126, 2, sample_hatchship_core_model},
    // The gate pieces and capsule (r2/r2obj.bin), the capsule's fragments by
    // variant (r2/piece.bin).
    {125, 2, [] { return sample_plate_model(1200, rgb(150, 110, 90)); }},
    {125, 152, [] { return sample_plate_model(1200, rgb(150, 110, 90)); }},
    {125, 374, [] { return sample_plate_model(1200, rgb(120, 90, 80)); }},
    {125, 576, [] { return sample_plate_model(1200, rgb(120, 90, 80)); }},
    {125, 3610, [] { return sample_item_model(rgb(230, 230, 120)); }},
    {125, 3748, [] { return sample_plate_model(600, rgb(230, 230, 120)); }},
    {124, 2, [] { return sample_item_model(rgb(230, 200, 90)); }},
    {124, 381, [] { return sample_item_model(rgb(230, 200, 90)); }},
    {124, 781, [] { return sample_item_model(rgb(200, 170, 80)); }},
    {124, 994, [] { return sample_item_model(rgb(200, 170, 80)); }},
    {124, 1210, [] { return sample_item_model(rgb(200, 170, 80)); }},
    {124, 1391, [] { return sample_item_model(rgb(170, 140, 70)); }},
    {124, 1518, [] { return sample_item_model(rgb(170, 140, 70)); }},
    {124, 1645, [] { return sample_item_model(rgb(170, 140, 70)); }},
};

}  // namespace

constinit const SampleStage kSampleStage02{.waves = kWaves, .kind_models = kKindModels};

}  // namespace tools::sample_waves
