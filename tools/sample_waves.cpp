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
#include "tools/resource_writer.h"
#include "tools/sample_models.h"
#include "tools/sample_stage.h"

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
constexpr WaveRow world_kind(u16 stage, u16 row, i16 first, u32 parameter, i32 x, i8 mode = -1) {
    return {.stage = stage, .row = row, .heap = kStageHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {parameter}, .at = world_at(first, x), .mode = mode};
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
// A section object of the stages' scenery: one spawn on its heap, placed
// by its own init.
constexpr WaveRow section_object(u16 stage, u16 row, i16 first, u32 parameter, u8 heap) {
    return {.stage = stage, .row = row, .heap = heap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {parameter}, .at = {}};
}
// The launch carrier crosses the stage's world on its own course from a
// point `ahead` geometry units before the camera.
constexpr WaveRow launch_carrier(u16 stage, u16 row, i16 first, u32 course, i32 ahead) {
    return {.stage = stage, .row = row, .heap = kStageHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {course}, .at = {0, 32 * (kPathStep * first + ahead), 0}};
}
constexpr u16 kItemCarrierType = 0;
constexpr u32 kCarrierRoute = 0x20000000;

const WaveRow kSampleWaves[] = {
    // Stage 1: sweeping F7 formations from either side, F4 craft rising
    // around the ship (random destinations: some head for the ship itself);
    // later a carrier, swooping fighters, the drum gunship and rotor
    // gunships, all before the stage ends (frame 2,104).
    {.stage = 1, .row = 5, .heap = kGeneratorHeap, .first = 60, .every = 720, .count = 2,
     .parameter_count = 2, .parameters = {f7_generator(0, 16, 4, 7), f7_generator(1, 16, 4, 7)}, .at = {}},
    {.stage = 1, .row = 3, .heap = kGeneratorHeap, .first = 240, .every = 600, .count = 3,
     .parameter_count = 3, .parameters = {f4_generator(30, 4, 0, 0), f4_generator(24, 3, 1, 2), f4_generator(30, 3, 16, 3)}, .at = {}},
    {.stage = 1, .row = kItemCarrierType, .heap = kStageHeap, .first = 1000, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {kCarrierRoute}, .at = {}, .global = true},
    generator(1, 1, 1700, swoop_generator(16, 17, 4)),
    generator(1, 7, 2000, 1),
    drum_gunship(1, 8, 1900),
    // The scenery props (turntable, plate, beacon) at the start: each
    // stands where its init puts it.
    section_object(1, 10, 0, 0, kStageHeap),
    section_object(1, 9, 0, 0, kStageHeap),
    section_object(1, 11, 0, 0, kStageHeap),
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
    // The twin-claw enemy from the left, its claws firing homing missiles
    // at any rank (shot row 0).
    {.stage = 3, .row = 16, .heap = kStageHeap, .first = 4700, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0x1000}, .at = {}},
    // A dropship rising to its hover with two enemies aboard: its rings.
    {.stage = 3, .row = 17, .heap = kStageHeap, .first = 3700, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {1 | 2 << 8}, .at = {10000, -20000, -130000}},
    // The boss-class enemy: the armed variant with its arms and jets, then
    // the three burst variants with the lower stop.
    {.stage = 3, .row = 19, .heap = kStageHeap, .first = 1900, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0x10000000}, .at = {}},
    {.stage = 3, .row = 22, .heap = kStageHeap, .first = 4000, .every = 350, .count = 3,
     .parameter_count = 3, .parameters = {0x1000001, 0x1000101, 0x1000102}, .at = {}},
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
    // Launch carriers far ahead over the ground, so that the camera closes
    // in on them while their programmes run: course 5 unfolds its wings
    // (and launches drones from the second tier on), course 1 charges and
    // lashes out with its pods.
    launch_carrier(5, 22, 3800, 5, 24000),
    launch_carrier(5, 22, 4500, 1, 22000),
    // The boss-class enemy: the armed variant with puffs for jets, with and
    // without arms, then burst variants of every volley kind.
    {.stage = 5, .row = 31, .heap = kStageHeap, .first = 1500, .every = 2000, .count = 2,
     .parameter_count = 2, .parameters = {0x10000, 0x1010000}, .at = {}},
    {.stage = 5, .row = 24, .heap = kStageHeap, .first = 4300, .every = 300, .count = 4,
     .parameter_count = 4, .parameters = {0x1, 0x101, 0x202, 0x102}, .at = {}},
    // Stage 5's twin-gun turrets with their dock frames and docked
    // fighters, placed on the structure ahead as the stage begins.
    generator(5, 27, 1, 0),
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
    // The turret craft over the ground: in stage 2 one that stays where it
    // stands, firing after six seconds, its turret carrying an item; in
    // stage 4 one cruising ahead with its exhaust flames; in stage 6 one
    // gliding out ahead once the claw cruiser has gone (while the cruiser
    // and the path fighters fly, its spawn makes no record), in the special
    // mode: in the original mode's, it would change the scripted sample
    // game (tests/e2e) that plays stage 6.
    world_kind(2, 28, 1000, 0x10000060, -8000),
    world_kind(4, 23, 1800, 0x13, 6000),
    world_kind(6, 31, 2560, 0x16, 0, 1),
    // The claw cruiser on its course, entering ahead on the right with its
    // hull at the plane; gone (1,620 frames) before the camera leaves the
    // level path to follow the carrier.
    {.stage = 6, .row = 29, .heap = kStageHeap, .first = 900, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {30000, world_at(960, 0).y, -15616}},
    // The carrier on its track (it brings its pods in battle mode), in the
    // special mode: at the high gauge the original mode's sample game
    // reaches stage 6 with, its launcher mode's six formations would fill
    // the gauge there. The camera follows it and the platform (sample_stage).
    {.stage = 6, .row = 34, .heap = kStageHeap, .first = 2640, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}, .mode = 1},
    // The weapons platform after it (hatches with their missile cradles and
    // missiles at tiers 0 and 1, turrets at 2).
    {.stage = 6, .row = 36, .heap = kStageHeap, .first = 3600, .every = 1, .count = 1,
     .parameter_count = 1, .parameters = {0}, .at = {}},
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
    // The boss-class enemy (one file for stages 3 and 5): its 42 parts, and
    // the model its burst variants throw.
    {20, 2, [] { return sample_hull_and_parts_model(rgb(150, 150, 170), rgb(200, 120, 60), 42); }},
    {20, 5289, [] { return sample_dart_model(rgb(230, 90, 60), rgb(250, 220, 120)); }},
    // The armoured gunship by stage 2, 5.
    {121, 2, sample_armoured_gunship_model},
    {180, 2, sample_armoured_gunship_model},
    {201, 2, sample_volley_gunship_model},
    // The twin-claw enemy (r3) and the homing missile of stages 2 and 3.
    {140, 2, sample_twin_claw_model},
    {21, 2, sample_missile_model},
    // The serpent (r4): head parts and a segment.
    {159, 2, sample_serpent_model},
    // The launch carrier and its drone (r5).
    {181, 2, sample_launch_carrier_model},
    {184, 2, sample_carrier_drone_model},
    // The weapons platform's cradle missile (r6).
    {205, 2, sample_carrier_drone_model},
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
    // The cross rotor (r9/ene02R9.bin), the final boss's eight when its
    // net runs out of time: hub, core and arm.
    {217, 2, [] { return sample_hull_and_parts_model(rgb(215, 200, 200), rgb(255, 120, 90), 3); }},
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
    // The turret craft by stage 2, 4, 6: body, turret and five parts.
    {123, 2, [] { return sample_hull_and_parts_model(rgb(150, 150, 120), rgb(230, 120, 60), 7); }},
    {162, 2, [] { return sample_hull_and_parts_model(rgb(150, 150, 120), rgb(230, 120, 60), 7); }},
    {202, 2, [] { return sample_hull_and_parts_model(rgb(150, 150, 120), rgb(230, 120, 60), 7); }},
    // The salvo turret by stage 2 (r2/salcanR2.bin entry 61) and 4: the
    // spinning top and the base.
    {126, 61, [] { return sample_body_and_part_model(rgb(180, 180, 120), rgb(90, 90, 80)); }},
    {163, 2, [] { return sample_body_and_part_model(rgb(180, 180, 120), rgb(90, 90, 80)); }},
    // The items the carrier drops (com/item.bin, com/itemS.bin in the
    // special mode): by kind 0-1, 2, 3-4.
    {15, 74, [] { return sample_item_model(rgb(80, 160, 255)); }},
    {15, 146, [] { return sample_item_model(rgb(255, 80, 80)); }},
    {15, 410, [] { return sample_item_model(rgb(255, 220, 60)); }},
    {16, 2, [] { return sample_item_model(rgb(80, 160, 255)); }},
    {16, 185, [] { return sample_item_model(rgb(255, 80, 80)); }},
    {16, 604, [] { return sample_item_model(rgb(255, 220, 60)); }},
    // Stage 2's hatch ship (r2, file 125) by mirror, its doors A and B by
    // mirror, and its core (file 126).
    {125, 778, [] { return sample_hatchship_model(false); }},
    {125, 1158, [] { return sample_hatchship_door_model(false, false); }},
    {125, 1204, [] { return sample_hatchship_door_model(true, false); }},
    {125, 1250, [] { return sample_hatchship_model(true); }},
    {125, 1630, [] { return sample_hatchship_door_model(false, true); }},
    {125, 1676, [] { return sample_hatchship_door_model(true, true); }},
    {126, 2, sample_hatchship_core_model},
    // Stage 2's gate pieces and capsule (r2/r2obj.bin), the capsule's
    // fragments by variant (r2/piece.bin).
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
    // Stage 1's props in its scene bank (r1/scr1.bin; r1/scr1S.bin is the
    // same bank): a square plate, a turntable, the beacon's four images
    // (small: 26 words apart).
    {65, 2, [] { return sample_plate_model(2400, rgb(150, 150, 170)); }},
    {65, 262, [] { return sample_plate_model(5500, rgb(110, 120, 100)); }},
    {65, 522, [] { return sample_beacon_image(rgb(255, 60, 60)); }},
    {65, 548, [] { return sample_beacon_image(rgb(255, 160, 60)); }},
    {65, 574, [] { return sample_beacon_image(rgb(255, 240, 80)); }},
    {65, 600, [] { return sample_beacon_image(rgb(255, 160, 60)); }},
    // The stage-15 boss (r15/boss1.bin): its drone, its body and its missile.
    {sample_models_layout::kBoss15File, sample_models_layout::kBoss15DroneEntry, sample_boss15_drone_model},
    {sample_models_layout::kBoss15File, sample_models_layout::kBoss15Entry, sample_boss15_model},
    {sample_models_layout::kBoss15File, sample_models_layout::kBoss15MissileEntry, sample_missile_model},
    // The payload gunship (r4): hull, pods, lids and top plate; its arms.
    {160, 2, [] { return sample_hull_and_parts_model(rgb(150, 150, 170), rgb(230, 120, 40), 16); }},
    {160, 5285, [] { return sample_hull_and_parts_model(rgb(120, 130, 150), rgb(240, 220, 90), 8); }},
    // The stage-6 beam and the claw cruiser (r6/m20ypR6.bin): the hull, its
    // pods, lids and top plate; the guns and the arms.
    {200, 2, sample_beam_model},
    {200, 1742, [] { return sample_hull_and_parts_model(rgb(170, 130, 70), rgb(220, 220, 230), 16); }},
    {200, 7025, [] { return sample_hull_and_parts_model(rgb(150, 140, 130), rgb(250, 120, 60), 16); }},
    // The morph flyer (r3): its body, its two morphing wings.
    {135, 2, sample_morph_flyer_body_model},
    {135, 414, sample_morph_flyer_wings_model},
    // The script flyer (r3).
    {136, 2, [] { return sample_dart_model(rgb(120, 200, 60), rgb(250, 250, 250)); }},
    // The stage-14 boss (r14/boss4.bin).
    {85, 2, sample_boss14_model},
    // Its mine launcher (r14/boss4.bin, entry 6,620).
    {85, 6620, [] { return sample_hull_and_parts_model(rgb(140, 150, 160), rgb(255, 200, 60), 4); }},
    // The stage-13 boss (r13/boss3.bin): body, arms, beam frames.
    {sample_models_layout::kBoss13File, sample_models_layout::kBoss13BodyEntry, sample_boss13_body_model},
    {sample_models_layout::kBoss13File, sample_models_layout::kBoss13ArmEntries[0], [] { return sample_boss13_arm_model(0); }},
    {sample_models_layout::kBoss13File, sample_models_layout::kBoss13ArmEntries[1], [] { return sample_boss13_arm_model(1); }},
    {sample_models_layout::kBoss13File, sample_models_layout::kBoss13BeamFrameEntries[0], sample_boss13_beam_frame_model},
    {sample_models_layout::kBoss13File, sample_models_layout::kBoss13BeamFrameEntries[1], sample_boss13_beam_frame_model},
    // Its drone (r13/boss3.bin, entry 1,098).
    {78, 1098, sample_drone_model},
    // The stage-19 boss (r19/boss19.bin): the beam, the boss's halves, the
    // ring turret and the satellite unit's three forms.
    {105, 2, sample_beam_model},
    {105, 1742, sample_boss19_model},
    {105, 6302, sample_ring_turret_model},
    {105, 6518, [] { return sample_satellite_form(0); }},
    {105, 7006, [] { return sample_satellite_form(1); }},
    {105, 7692, [] { return sample_satellite_form(-1); }},
    // The final boss (r9/boss9.bin): its beam, its 38 parts, and the
    // satellites of its ring.
    {216, 2, sample_beam_model},
    {216, 1000, sample_final_boss_model},
    {216, 12430, [] { return sample_item_model(rgb(120, 220, 255)); }},
    // The ending scene's craft and cradle (end2/scr10.bin).
    {33, 9930, [] { return sample_ending_craft_model(0); }},
    {33, 9510, [] { return sample_ending_craft_model(1); }},
    {33, 12170, [] { return sample_ending_cradle_model(0); }},
    {33, 9206, [] { return sample_ending_cradle_model(1); }},
    {33, 9358, [] { return sample_ending_cradle_model(2); }},
    {33, 8550, [] { return sample_ending_cradle_model(3); }},
    {33, 7894, [] { return sample_ending_cradle_model(4); }},
};
const u32 kSampleKindModelCount = u32(std::size(kSampleKindModels));

// Stage 4's scene file (r4/scr4.bin): blocks for the section objects, flat
// plates where the entries lie too close for more (the rising guns' pits).
namespace {
std::vector<ModelObjectDesc> block(MeshBuilder::Vec half, u32 colour) {
    MeshBuilder m;
    m.box({0, 0, half.z}, half, colour);
    return {m.object()};
}
// A block standing from `base` up.
std::vector<ModelObjectDesc> raised_block(i32 base, MeshBuilder::Vec half, u32 colour) {
    MeshBuilder m;
    m.box({0, 0, base + half.z}, half, colour);
    return {m.object()};
}
std::vector<ModelObjectDesc> plate(i32 half, u32 colour) {
    MeshBuilder m;
    m.face({{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}, colour);
    return {m.object()};
}
// A box about a centre.
std::vector<ModelObjectDesc> piece(MeshBuilder::Vec centre, MeshBuilder::Vec half, u32 colour) {
    MeshBuilder m;
    m.box(centre, half, colour);
    return {m.object()};
}
constexpr u32 kSceneryColour = rgb(150, 150, 160), kTargetColour = rgb(200, 120, 60), kWreckColour = rgb(70, 60, 55),
              kGunColour = rgb(120, 160, 110), kCarrierColour = rgb(110, 120, 150);
}  // namespace
const KindModelRow kSampleSectionModels[] = {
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
    // Stage 6's plated field (r6/scr6.bin; the sample's r6/scr6S.bin holds
    // the same): the hatches' plate and frame, the panels' plate and frame.
    {203, 41010, [] { return raised_block(320, {300, 300, 60}, kTargetColour); }},
    {203, 41290, [] { return raised_block(320, {320, 320, 20}, kWreckColour); }},
    {203, 41706, [] { return raised_block(320, {300, 300, 60}, kGunColour); }},
    {203, 42094, [] { return raised_block(320, {320, 320, 20}, kSceneryColour); }},
    // Stage 6's carrier (r6 scene file): hull, nose, the upper and lower
    // decks and the two flashing gun decks; its pods' body and gun.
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
    // Stage 5's structure (r5/scr5.bin; r5/scr5S.bin holds the same): the
    // twin-gun turrets' gun head (its barrels along -y), their bases by
    // variant and the third part no list draws; the dock frames' two beams
    // by layout, their clamps (small: 64 words before the next entry) and
    // their struts.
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
const u32 kSampleSectionModelCount = u32(std::size(kSampleSectionModels));

const KindBlockRow kSampleKindBlocks[] = {
    // The morph flyer's morph table (r3).
    {135, 580, sample_morph_flyer_table},
    // The satellite unit's morph tables (r19/boss19.bin): to the plus form,
    // to the minus form.
    {105, 7494, [] { return sample_satellite_morph(true); }},
    // Stage 13's drone's morph entries (r13/boss3.bin): the second unfolding,
    // the first, the second stage's start shape.
    {78, 372, [] { return sample_drone_morph(3); }},
    {78, 834, [] { return sample_drone_morph(1); }},
    {78, 926, [] { return sample_drone_morph(2); }},
    {105, 8180, [] { return sample_satellite_morph(false); }},
};
const u32 kSampleKindBlockCount = u32(std::size(kSampleKindBlocks));

}  // namespace sample_waves

std::vector<u8> sample_wave_schedule(u16 stage, i32 mode) {
    struct Spawn {
        i16 time;
        const WaveRow* row;
        u32 parameter;
    };
    std::vector<Spawn> spawns;
    for (const WaveRow& w : kSampleWaves) {
        if (w.stage != stage || (mode >= 0 && w.mode >= 0 && w.mode != mode)) continue;
        for (u32 k = 0; k < w.count; ++k)
            spawns.push_back({i16(w.first + i32(k) * w.every), &w, w.parameters[k % std::max<u32>(w.parameter_count, 1)]});
    }
    if (spawns.empty()) return {};
    std::stable_sort(spawns.begin(), spawns.end(), [](const Spawn& a, const Spawn& b) { return a.time < b.time; });
    WaveScript script;
    for (const Spawn& s : spawns) script.spawn(s.time, u16(s.row->global ? s.row->row : kStageTypeBase + s.row->row), s.parameter, s.row->at, s.row->heap);
    return script.end().bytes();
}

std::vector<std::pair<u32, std::vector<ModelObjectDesc>>> sample_section_models(u32 bank_file) {
    std::vector<std::pair<u32, std::vector<ModelObjectDesc>>> out;
    for (const KindModelRow& k : kSampleSectionModels)
        if (k.file == bank_file) out.emplace_back(k.entry, k.model());
    for (const KindModelRow& k : kSampleKindModels)
        if (k.file == bank_file) out.emplace_back(k.entry, k.model());
    return out;
}

bool sample_kind_file(u32 file, std::vector<u8>& out) {
    // A stage's model bank carries the models of the kinds that read it.
    if (sample_stage_file(file, out)) return true;
    std::vector<std::pair<u32, std::vector<u8>>> blocks;  // {word, bytes}: entry n is word n + 1
    for (const KindModelRow& k : kSampleKindModels)
        if (k.file == file) blocks.emplace_back(k.entry + 1, write_model(k.model()));
    for (const KindBlockRow& k : kSampleKindBlocks)
        if (k.file == file) blocks.emplace_back(k.entry + 1, k.bytes());
    if (blocks.empty()) return false;
    std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out = kept_words_file(blocks);
    // Pictures a kind draws from its own file: an image list after the kept
    // words (the loader uploads and drops it, so the entries stay put).
    if (file == sample_models_layout::kBoss13File) {
        out.resize(out.size() - 4);  // the end tag
        const std::vector<u8> images = PackBuilder().image_list(sample_boss13_images()).end().bytes();
        out.insert(out.end(), images.begin(), images.end());
    }
    return true;
}

}  // namespace tools
