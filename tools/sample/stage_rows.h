// The sample waves, one file a stage: stageNN.cpp holds stage NN's wave
// rows and the rows of the model files in the stage's folder (rN/, end2/
// for stage 10): the kinds' models, their other data and the section
// objects' models in the stage's scene file. common.cpp holds the rows of
// the model files in com/, which several stages load. Each file fills one
// SampleStage record; stages.cpp lists the records and makes the schedules
// and model files from them (tools/sample_waves.h); shapes.cpp has the
// shapes several files use.
//
// How a new enemy kind joins the sample waves:
// 1. Add one row to the waves of each stage the kind has a copy in (the
//    stage's file, kWaves): the stage, the kind's type row in that stage's
//    list (its generator row when it has one, which goes on the generator
//    heap), when its spawns come (first frame, frames between them, how
//    many) and the spawn parameters they take in turn, as the kind's header
//    documents them (a helper like f4_generator below names the fields). A
//    global type (ids below 4096) sets .global and gives its type id as the
//    row. Rows of one stage whose spawns come on the same frame spawn in
//    the order of the file.
// 2. Give its model a row in the kind models (kKindModels) of the file of
//    its model file's folder (r5/e14wr.bin in stage05.cpp, com/ files in
//    common.cpp): the model file and entry it reads, with a shape of its own
//    in tools/sample_models.cpp. Other data it reads from the file (a morph
//    table) goes in kKindBlocks, pictures it draws from it in kKindImages.
// 3. tests/tools/sample_data_crosscheck_test.cpp compares the rows with the
//    game's lists: add the kind's copy table to its list of kinds.
// A stage that has no file yet gets one (stageNN.cpp, its record declared
// below and listed in stages.cpp).
#pragma once
#include <span>
#include <vector>
#include "host/types.h"
#include "tools/model_writer.h"
#include "tools/sample_models.h"
#include "tools/sample_waves.h"
#include "tools/tim_writer.h"

namespace tools::sample_waves {

// Pictures a kind draws from its own model file: an image list after the
// file's kept words (the loader uploads and drops it, so the entries stay
// put).
struct KindImagesRow {
    u16 file;
    std::vector<TimImage> (*images)();
};

// What one file of the folder gives the sample data.
struct SampleStage {
    std::span<const WaveRow> waves = {};
    std::span<const KindModelRow> kind_models = {};
    // The models the section objects read from the stage's bank.
    std::span<const KindModelRow> section_models = {};
    std::span<const KindBlockRow> kind_blocks = {};
    std::span<const KindImagesRow> kind_images = {};
};

// The files' records, in the order stages.cpp lists them.
extern const SampleStage kSampleCommon, kSampleStage01, kSampleStage02, kSampleStage03, kSampleStage04,
    kSampleStage05, kSampleStage06, kSampleStage09, kSampleStage10, kSampleStage13, kSampleStage14,
    kSampleStage15, kSampleStage19;

// The wave rows, by stage; a kind's copy in each of its stages. Some 20 to
// 35 enemies a stage: every enemy that appears raises the encroachment
// gauge, so a player who lets most of them go still reaches the boss
// stages. Rows: F1 0 and 1 in stages 2, 3, 5 and 6; F4 2 and 3 in stages 1
// and 4, 7 and 8 in stage 2, 6 and 7 in stage 6; F7 4 and 5 in stage 1, 14
// and 15 in stage 5. The other families' parameters are their headers'
// fields (count, spacing, start set, pattern), written out.

// The spawn parameters of the kinds' generators, field by field.
// F1: interval, count, flight pattern 0-4, variant 0-1, first formation slot.
constexpr u32 f1_generator(u32 interval, u32 count, u32 pattern, u32 variant, u32 first_slot = 0) {
    return interval | count << 8 | pattern << 16 | variant << 20 | first_slot << 24;
}
// F4: interval, count (at most 4), pattern (0 random edge, 1-4 an edge, 16
// strafe at depth), order row (0 random destinations, 1-13).
constexpr u32 f4_generator(u32 interval, u32 count, u32 pattern, u32 order_row) {
    return interval | count << 8 | pattern << 16 | order_row << 24;
}
// The swooping fighter: spacing, delay (at least 1), count, item kind.
constexpr u32 swoop_generator(u32 spacing, u32 delay, u32 count, u32 item = 0) {
    return spacing | (delay - 1) << 8 | count << 16 | item << 28;
}
// F7: side (0 from the left, 1 from the right), interval, count, seconds
// the generator keeps relaunching its formation (sweep mode).
constexpr u32 f7_generator(u32 side, u32 interval, u32 count, u32 seconds) {
    return side | (interval & 0x7F) << 1 | count << 8 | seconds << 16;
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

// A generator: one spawn on the generator heap.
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
inline constexpr i32 kPathStep = 48, kWorldAhead = 1500;
constexpr WavePosition world_at(i16 first, i32 x) { return {x, 32 * (kPathStep * first + kWorldAhead), 0}; }
constexpr WaveRow world_kind(u16 stage, u16 row, i16 first, u32 parameter, i32 x, i8 mode = -1) {
    return {.stage = stage, .row = row, .heap = kStageHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {parameter}, .at = world_at(first, x), .mode = mode};
}
constexpr WaveRow world_generator(u16 stage, u16 row, i16 first) {
    return {.stage = stage, .row = row, .heap = kGeneratorHeap, .first = first, .every = 1, .count = 1,
            .parameter_count = 1, .parameters = {0}, .at = world_at(first, 0)};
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
inline constexpr u16 kItemCarrierType = 0;
inline constexpr u32 kCarrierRoute = 0x20000000;

// The looks of the kinds with copies in several stages' files, one each.
std::vector<ModelObjectDesc> f2_model();
std::vector<ModelObjectDesc> f3_model();  // seven parts
std::vector<ModelObjectDesc> f5_model();
std::vector<ModelObjectDesc> f6_model();  // body and moving part (the lander shares it)
std::vector<ModelObjectDesc> f8_model();  // hull, turret, a fixed part
std::vector<ModelObjectDesc> f10_model();  // F9's too where the two share a file
std::vector<ModelObjectDesc> rotor_gunship_model();  // body and rotor
std::vector<ModelObjectDesc> turret_craft_model();  // body, turret and five parts
std::vector<ModelObjectDesc> salvo_turret_model();  // the spinning top and the base

// The section objects' models in the stages' scene files (stages 4, 5 and
// 6): blocks, flat plates where the entries lie too close for more (stage
// 4's rising guns' pits), boxes.
std::vector<ModelObjectDesc> block(MeshBuilder::Vec half, u32 colour);
// A block standing from `base` up.
std::vector<ModelObjectDesc> raised_block(i32 base, MeshBuilder::Vec half, u32 colour);
std::vector<ModelObjectDesc> plate(i32 half, u32 colour);
// A box about a centre.
std::vector<ModelObjectDesc> piece(MeshBuilder::Vec centre, MeshBuilder::Vec half, u32 colour);
inline constexpr u32 kSceneryColour = rgb(150, 150, 160), kTargetColour = rgb(200, 120, 60),
                     kWreckColour = rgb(70, 60, 55), kGunColour = rgb(120, 160, 110),
                     kCarrierColour = rgb(110, 120, 150);

}  // namespace tools::sample_waves
