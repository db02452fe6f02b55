// The shapes several of the folder's files use: the looks of the kinds
// with copies in several stages, and the section objects' pieces.
#include "tools/sample/stage_rows.h"

namespace tools::sample_waves {

// These looks take no arguments, so a stage's kind table can name them directly as a row's
// builder; a colour changed here changes in every stage that uses the look.
std::vector<ModelObjectDesc> f2_model() { return sample_dart_model(rgb(200, 200, 210), rgb(220, 60, 60)); }
std::vector<ModelObjectDesc> f3_model() { return sample_hull_and_parts_model(rgb(120, 120, 200), rgb(250, 200, 90), 7); }
std::vector<ModelObjectDesc> f5_model() { return sample_dart_model(rgb(90, 200, 90), rgb(250, 250, 120)); }
std::vector<ModelObjectDesc> f6_model() { return sample_body_and_part_model(rgb(190, 120, 70), rgb(240, 240, 240)); }
std::vector<ModelObjectDesc> f8_model() { return sample_hull_and_parts_model(rgb(110, 120, 90), rgb(200, 190, 150), 3); }
std::vector<ModelObjectDesc> f10_model() { return sample_dart_model(rgb(70, 110, 220), rgb(250, 160, 40)); }
std::vector<ModelObjectDesc> rotor_gunship_model() {
    return sample_body_and_part_model(rgb(110, 140, 100), rgb(60, 60, 60));
}
std::vector<ModelObjectDesc> turret_craft_model() {
    // The 7 counts the body and turret as well as the five other parts.
    return sample_hull_and_parts_model(rgb(150, 150, 120), rgb(230, 120, 60), 7);
}
std::vector<ModelObjectDesc> salvo_turret_model() {
    return sample_body_and_part_model(rgb(180, 180, 120), rgb(90, 90, 80));
}

// The centre is lifted by half.z, so the box starts at z 0 and reaches 2 * half.z: a half.z of 50
// spans 0 to 100.
std::vector<ModelObjectDesc> block(MeshBuilder::Vec half, u32 colour) {
    MeshBuilder m;
    m.box({0, 0, half.z}, half, colour);
    return {m.object()};
}

std::vector<ModelObjectDesc> raised_block(i32 base, MeshBuilder::Vec half, u32 colour) {
    MeshBuilder m;
    // base is the box's lower z bound, not its centre: base 200 with half.z 50 centres it at 250,
    // spanning 200 to 300.
    m.box({0, 0, base + half.z}, half, colour);
    return {m.object()};
}

std::vector<ModelObjectDesc> plate(i32 half, u32 colour) {
    MeshBuilder m;
    // The corners run in order round the square, whose side is 2 * half, centred on the origin at
    // z 0.
    m.face({{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}, colour);
    return {m.object()};
}

// Unlike block, the centre is used as given, so half.z does not shift the box.
std::vector<ModelObjectDesc> piece(MeshBuilder::Vec centre, MeshBuilder::Vec half, u32 colour) {
    MeshBuilder m;
    m.box(centre, half, colour);
    return {m.object()};
}

}  // namespace tools::sample_waves
