// How a new enemy kind joins the sample waves:
// 1. Add one row to kSampleWaves below for each stage copy of the kind: the
//    stage, the kind's type row in that stage's list (its generator row when
//    it has one, which goes on the generator heap), when its spawns come
//    (first frame, frames between them, how many) and the spawn parameters
//    they take in turn, as the kind's header documents them (a helper like
//    f4_generator in sample_waves.h names the fields). A global type (ids
//    below 4096) sets .global and gives its type id as the row.
// 2. Give its model a row in kSampleKindModels (the model file and entry it
//    reads), with a shape of its own in tools/sample_models.cpp.
// 3. tests/tools/sample_data_crosscheck_test.cpp compares the rows with the
//    game's lists: add the kind's copy table to its list of kinds.
#include "tools/sample_waves.h"

#include <algorithm>
#include <iterator>
#include "tools/sample_models.h"

namespace tools {

using namespace sample_waves;

namespace sample_waves {

// By stage; a kind's copy in each of its stages. Some 20 to 35 enemies a
// stage: every enemy that appears raises the encroachment gauge, so a
// player who lets most of them go still reaches the boss stages. Rows: F1 0 and 1 in
// stages 2, 3, 5 and 6; F4 2 and 3 in stages 1 and 4, 7 and 8 in stage 2,
// 6 and 7 in stage 6; F7 4 and 5 in stage 1, 14 and 15 in stage 5. The
// other families' parameters are their headers' fields (count, spacing,
// start set, pattern), written out.
constexpr WaveRow generator(u16 stage, u16 row, i16 first, u32 parameter) {
    return {.stage = stage, .row = row, .heap = kGeneratorHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {parameter}, .at = {}};
}
// The drum gunship comes on the stage heap, high over the playfield.
constexpr WaveRow drum_gunship(u16 stage, u16 row, i16 first) {
    return {.stage = stage, .row = row, .heap = kStageHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {0}, .at = {0, 30000, 0}};
}
// The kinds of the world frame stand on the ground the camera flies over:
// the camera's path runs along y at kPathStep geometry units a frame, so a
// spawn at frame t comes kWorldAhead units ahead of it.
constexpr i32 kPathStep = 48, kWorldAhead = 1500;
constexpr WavePosition world_at(i16 first, i32 x) { return {x, 32 * (kPathStep * first + kWorldAhead), 0}; }
constexpr WaveRow world_kind(u16 stage, u16 row, i16 first, u32 parameter, i32 x) {
    return {.stage = stage, .row = row, .heap = kStageHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {parameter}, .at = world_at(first, x)};
}
constexpr WaveRow world_generator(u16 stage, u16 row, i16 first) {
    return {.stage = stage, .row = row, .heap = kGeneratorHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {0}, .at = world_at(first, 0)};
}
// The hopping gun pod's and the spinner drone's generators by count: n
// members, `every` frames less one between them, and the kind's bits 4-7
// (the pod's alternative shot; the drones' script choice).
constexpr u32 hop_or_spinner_count(u32 n, u32 every, u32 bits) { return n | bits | every << 8; }
// The half-loop fighters' generator: frames between them less one, count,
// placement row, first column.
constexpr u32 halfloop_generator(u32 every, u32 n, u32 row, u32 column) {
    return every | n << 8 | row << 16 | column << 24;
}
constexpr u16 kItemCarrierType = 0;
constexpr u32 kCarrierRoute = 0x20000000;

const WaveRow kSampleWaves[] = {
    // Stage 1: sweeping F7 formations from either side, F4 craft rising
    // around the ship (random destinations: some head for the ship itself);
    // later a carrier, swooping fighters, rotor gunships and last the drum
    // gunship.
    {.stage = 1, .row = 5, .heap = kGeneratorHeap, .first = 60, .every = 720, .count = 2,
     .parameter_count = 2, .parameters = {f7_generator(0, 16, 4, 7), f7_generator(1, 16, 4, 7)}, .at = {}},
    {.stage = 1, .row = 3, .heap = kGeneratorHeap, .first = 240, .every = 600, .count = 3,
     .parameter_count = 3, .parameters = {f4_generator(30, 4, 0, 0), f4_generator(24, 3, 1, 2), f4_generator(30, 3, 16, 3)}, .at = {}},
    {.stage = 1, .row = kItemCarrierType, .heap = kStageHeap, .first = 1000, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {kCarrierRoute}, .at = {}, .global = true},
    generator(1, 1, 1700, swoop_generator(16, 17, 4)),
    generator(1, 7, 2000, 1),
    drum_gunship(1, 8, 2300),
    // Stage 2: F1 formations, F4 craft between them; F2 groups, F5's eight,
    // F10 and F11 pairs, swooping fighters.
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
    // fifth with an item; in stage 6 four of row 1.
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
    // Dropships coming down to hover, empty as in the game's stage 2.
    {.stage = 2, .row = 27, .heap = kStageHeap, .first = 3100, .every = 240, .count = 2,
     .parameter_count = 2, .parameters = {0, 1}, .at = {-20000, 30000, -30000}},
    // Stage 3: F1 formations, rockers, F2 and F11 groups, swooping fighters.
    {.stage = 3, .row = 1, .heap = kGeneratorHeap, .first = 60, .every = 1500, .count = 2,
     .parameter_count = 2, .parameters = {f1_generator(10, 5, 4, 1), f1_generator(10, 5, 3, 1)}, .at = {}},
    generator(3, 11, 600, 20 | 4 << 8 | 2 << 16),
    generator(3, 21, 1100, 3 | 14 << 4 | 20 << 8 | 1 << 24),
    generator(3, 13, 2000, 30 | 2 << 8 | 1 << 20),
    generator(3, 5, 2500, swoop_generator(16, 17, 4)),
    // Warp strafers: a leader and two escorts.
    generator(3, 3, 400, 20),
    generator(3, 15, 1400, hop_or_spinner_count(5, 10, 3 << 4)),
    // The volley gunship: one volley, from the left.
    {.stage = 3, .row = 18, .heap = kStageHeap, .first = 3000, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1 << 8}, .at = {}},
    // The twin-claw enemy from the left, its claws firing homing missiles
    // at any rank (shot row 0).
    {.stage = 3, .row = 16, .heap = kStageHeap, .first = 4700, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0x1000}, .at = {}},
    // A dropship rising to its hover with two enemies aboard: its rings.
    {.stage = 3, .row = 17, .heap = kStageHeap, .first = 3700, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1 | 2 << 8}, .at = {10000, -20000, -130000}},
    // Stage 4: F4 groups, then F6, landers, F9, F2, F5, F10, F11, swooping
    // fighters and late the drum gunship.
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
    world_kind(4, 10, 500, 0, -6000),
    world_kind(4, 10, 560, 0, 6000),
    world_kind(4, 10, 620, 1 | 5 << 8 | 1 << 16, 0),
    world_kind(4, 11, 1500, 0x0164, 0),
    world_kind(4, 16, 2200, 0, 0),
    generator(4, 45, 1500, hop_or_spinner_count(3, 24, 0)),
    // The twin-arm gunship from the side.
    {.stage = 4, .row = 19, .heap = kStageHeap, .first = 3500, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {2}, .at = {}},
    // Stage 5: F1 formations and F7 sweeps, loopers, F6, F11, swooping
    // fighters.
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
    // Stage 6: F1 formations and F4 craft, F9, F10, F6, F2, F11, swooping
    // fighters and rotor gunships.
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
    world_kind(6, 10, 800, 0, -6000),
    world_kind(6, 10, 860, 0, 6000),
    world_kind(6, 10, 920, 1 | 5 << 8 | 1 << 16, 0),
    generator(6, 3, 1900, 30 | 2 << 8),
    generator(6, 45, 1900, hop_or_spinner_count(2, 16, 0)),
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
    // The folding gunship's wander.
    {.stage = 6, .row = 27, .heap = kStageHeap, .first = 3900, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1}, .at = {}},
};
const u32 kSampleWaveCount = u32(std::size(kSampleWaves));

const KindModelRow kSampleKindModels[] = {
    // F1: com/e01fr.bin (variant 0), r5/e61wf.bin (variant 1).
    {12, 2, [] { return sample_fighter_model(0); }},
    {175, 2, [] { return sample_fighter_model(1); }},
    // F4: r1/e12hmR1.bin, r2/e12hmR2.bin, r4/e12hmR4.bin, r6/e12hmR6.bin.
    {61, 2, sample_hover_model},
    {112, 2, sample_hover_model},
    {149, 2, sample_hover_model},
    {190, 2, sample_hover_model},
    // F7: r1/ene30R1.bin, r5/ene30R5.bin.
    {62, 2, sample_sweeper_model},
    {179, 2, sample_sweeper_model},
    // F2 by stage 2, 3, 4, 6.
    {111, 2, [] { return sample_dart_model(rgb(200, 200, 210), rgb(220, 60, 60)); }},
    {134, 2, [] { return sample_dart_model(rgb(200, 200, 210), rgb(220, 60, 60)); }},
    {148, 2, [] { return sample_dart_model(rgb(200, 200, 210), rgb(220, 60, 60)); }},
    {189, 2, [] { return sample_dart_model(rgb(200, 200, 210), rgb(220, 60, 60)); }},
    // F5 by stage 2, 4.
    {118, 2, [] { return sample_dart_model(rgb(90, 200, 90), rgb(250, 250, 120)); }},
    {153, 2, [] { return sample_dart_model(rgb(90, 200, 90), rgb(250, 250, 120)); }},
    // F6 by stage 4 (shared with the lander), 5, 6: body and moving part.
    {154, 2, [] { return sample_body_and_part_model(rgb(190, 120, 70), rgb(240, 240, 240)); }},
    {178, 2, [] { return sample_body_and_part_model(rgb(190, 120, 70), rgb(240, 240, 240)); }},
    {196, 2, [] { return sample_body_and_part_model(rgb(190, 120, 70), rgb(240, 240, 240)); }},
    // F9 and F10 by stage 4 and 6 (one file), F10 in stage 2.
    {150, 2, [] { return sample_dart_model(rgb(70, 110, 220), rgb(250, 160, 40)); }},
    {191, 2, [] { return sample_dart_model(rgb(70, 110, 220), rgb(250, 160, 40)); }},
    {113, 2, [] { return sample_dart_model(rgb(70, 110, 220), rgb(250, 160, 40)); }},
    // F11 by stage 2, 3, 4, 5, 6: four parts.
    {114, 2, sample_f11_model},
    {138, 2, sample_f11_model},
    {151, 2, sample_f11_model},
    {172, 2, sample_f11_model},
    {192, 2, sample_f11_model},
    // The looper and the rocker.
    {171, 2, [] { return sample_dart_model(rgb(230, 90, 200), rgb(255, 255, 255)); }},
    {137, 2, [] { return sample_dart_model(rgb(140, 90, 40), rgb(250, 200, 80)); }},
    // The swooping fighter.
    {13, 2, [] { return sample_dart_model(rgb(240, 240, 250), rgb(60, 120, 250)); }},
    // The hopping gun pod by stage 2, 4, 5, 6; the spinner drone by stage
    // 2, 3, 5 (body and blade).
    {115, 2, sample_pod_model},
    {152, 2, sample_pod_model},
    {173, 2, sample_pod_model},
    {194, 2, sample_pod_model},
    {116, 2, sample_spinner_model},
    // The path fighter: body, hull and two wings.
    {193, 2, sample_path_fighter_model},
    {139, 2, sample_spinner_model},
    {174, 2, sample_spinner_model},
    // The rotor gunship by stage 1, 6: body and rotor.
    {63, 2, [] { return sample_body_and_part_model(rgb(110, 140, 100), rgb(60, 60, 60)); }},
    {198, 2, [] { return sample_body_and_part_model(rgb(110, 140, 100), rgb(60, 60, 60)); }},
    // The drum gunship by stage 1, 4.
    {64, 2, sample_drum_gunship_model},
    {161, 2, sample_drum_gunship_model},
    // The twin-arm gunship by stage 2, 4, 6; the chain carrier; the volley
    // gunship by stage 3, 6.
    {122, 2, sample_twin_arm_gunship_model},
    {158, 2, sample_twin_arm_gunship_model},
    {199, 2, sample_twin_arm_gunship_model},
    {120, 2, sample_chain_carrier_model},
    {141, 2, sample_volley_gunship_model},
    // The folding gunship (r5 and r6 share its file).
    {18, 2, sample_folding_gunship_model},
    // The armoured gunship by stage 2, 5.
    {121, 2, sample_armoured_gunship_model},
    {180, 2, sample_armoured_gunship_model},
    {201, 2, sample_volley_gunship_model},
    // The twin-claw enemy (r3) and the homing missile of stages 2 and 3.
    {140, 2, sample_twin_claw_model},
    {21, 2, sample_missile_model},
    // The dropship of stages 2 and 3 (com/m10zl.bin).
    {19, 2, [] { return sample_dart_model(rgb(80, 200, 200), rgb(255, 120, 255)); }},
    {19, 1681, [] { return sample_dart_model(rgb(80, 200, 200), rgb(255, 120, 255)); }},
    // The item carrier: with its pod, without it.
    {17, 2, [] { return sample_body_and_part_model(rgb(240, 200, 60), rgb(80, 220, 255)); }},
    // The warning flyer: body and wing.
    {14, 2, [] { return sample_dart_model(rgb(250, 60, 60), rgb(250, 250, 250)); }},
    {14, 262, sample_wing_model},
    // F3 by stage 2, 5: seven parts.
    {117, 2, [] { return sample_hull_and_parts_model(rgb(120, 120, 200), rgb(250, 200, 90), 7); }},
    {177, 2, [] { return sample_hull_and_parts_model(rgb(120, 120, 200), rgb(250, 200, 90), 7); }},
    // The ring drone; the twinjet, whose file the half-loop fighter's
    // stage-6 copy shares (stage 2's is the loop fighter's).
    {119, 2, [] { return sample_dart_model(rgb(90, 220, 200), rgb(250, 250, 250)); }},
    {195, 2, [] { return sample_dart_model(rgb(150, 140, 230), rgb(250, 120, 60)); }},
    // The seeker pod: hub, core and arm.
    {176, 2, [] { return sample_hull_and_parts_model(rgb(200, 200, 215), rgb(90, 200, 255), 3); }},
    // The twin-pod: its body, and the pod both sides carry.
    {170, 2, [] { return sample_dart_model(rgb(150, 90, 160), rgb(120, 255, 60)); }},
    {170, 879, [] { return sample_item_model(rgb(200, 200, 200)); }},
    // The warp strafer.
    {133, 2, [] { return sample_fighter_model(1); }},
    // The tank: body and turret.
    {110, 2, [] { return sample_hull_and_parts_model(rgb(90, 130, 70), rgb(170, 190, 120), 2); }},
    // F8 by stage 4, 6: hull, turret, a fixed part.
    {155, 2, [] { return sample_hull_and_parts_model(rgb(110, 120, 90), rgb(200, 190, 150), 3); }},
    {197, 2, [] { return sample_hull_and_parts_model(rgb(110, 120, 90), rgb(200, 190, 150), 3); }},
    // The rotorcraft (hull, turret, two rotor pods) and the gunship (hull,
    // turret).
    {156, 2, [] { return sample_hull_and_parts_model(rgb(160, 90, 70), rgb(220, 220, 220), 4); }},
    {157, 2, [] { return sample_hull_and_parts_model(rgb(80, 100, 150), rgb(240, 170, 60), 2); }},
    // The items the carrier drops (com/item.bin, com/itemS.bin in the
    // special mode): by kind 0-1, 2, 3-4.
    {15, 74, [] { return sample_item_model(rgb(80, 160, 255)); }},
    {15, 146, [] { return sample_item_model(rgb(255, 80, 80)); }},
    {15, 410, [] { return sample_item_model(rgb(255, 220, 60)); }},
    {16, 2, [] { return sample_item_model(rgb(80, 160, 255)); }},
    {16, 185, [] { return sample_item_model(rgb(255, 80, 80)); }},
    {16, 604, [] { return sample_item_model(rgb(255, 220, 60)); }},
    // The stage-14 boss (r14/boss4.bin).
    {85, 2, sample_boss14_model},
};
const u32 kSampleKindModelCount = u32(std::size(kSampleKindModels));

}  // namespace sample_waves

std::vector<u8> sample_wave_schedule(u16 stage) {
    struct Spawn {
        i16 time;
        const WaveRow* row;
        u32 parameter;
    };
    std::vector<Spawn> spawns;
    for (const WaveRow& w : kSampleWaves) {
        if (w.stage != stage) continue;
        for (u32 k = 0; k < w.count; ++k)
            spawns.push_back({i16(w.first + i32(k) * w.every), &w, w.parameters[k % std::max<u32>(w.parameter_count, 1)]});
    }
    if (spawns.empty()) return {};
    std::stable_sort(spawns.begin(), spawns.end(), [](const Spawn& a, const Spawn& b) { return a.time < b.time; });
    WaveScript script;
    for (const Spawn& s : spawns) script.spawn(s.time, u16(s.row->global ? s.row->row : kStageTypeBase + s.row->row), s.parameter, s.row->at, s.row->heap);
    return script.end().bytes();
}

bool sample_kind_file(u32 file, std::vector<u8>& out) {
    std::vector<std::pair<u32, std::vector<ModelObjectDesc>>> models;
    for (const KindModelRow& k : kSampleKindModels)
        if (k.file == file) models.emplace_back(k.entry, k.model());
    if (models.empty()) return false;
    out = model_entries_file(models);
    return true;
}

}  // namespace tools
