// The model files of the objects the stage-13 and stage-19 bosses drive,
// written with the model writer: r13/boss3.bin (file 78: the drone's model
// and its morph entries) and r19/boss19.bin (file 105: the ring turret's
// model, the satellite unit's three forms and its two morph tables).
//
// The morphing models are one lit cube of 8 vertices and 6 normals (four
// flat quads and two flat textured quads in kFixtureClut). Every morph table
// moves all 8 vertices and all 6 normals by its own delta, so a blend is
// easy to read back: base + delta x w / 4096.
#pragma once
#include <gtest/gtest.h>

#include <vector>
#include "tools/model_writer.h"

namespace test_support {

inline constexpr u16 kFixtureClut = 0x4BB8;
inline constexpr i16 kFixtureHalf = 40;
// The deltas of the fixture tables (x, y, z).
inline constexpr tools::ModelVector kDroneFirstDelta{400, 0, 0};
inline constexpr tools::ModelVector kDroneSecondDelta{0, 400, 0};
inline constexpr i16 kDroneSecondScale = 2;  // the second stage starts from the cube x 2
inline constexpr tools::ModelVector kPlusDelta{0, 0, 800};
inline constexpr tools::ModelVector kMinusDelta{0, 0, -800};

inline tools::ModelObjectDesc fixture_cube(i16 scale = 1) {
    tools::ModelObjectDesc o;
    const i16 s = i16(kFixtureHalf * scale);
    for (int i = 0; i < 8; ++i) o.vertices.push_back({i16(i & 1 ? s : -s), i16(i & 2 ? s : -s), i16(i & 4 ? s : -s), 0});
    const i16 n = 4096;
    o.normals = {{0, 0, i16(-n), 0}, {0, 0, n, 0}, {n, 0, 0, 0}, {i16(-n), 0, 0, 0}, {0, n, 0, 0}, {0, i16(-n), 0, 0}};
    const u8 faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {1, 5, 3, 7}, {4, 0, 6, 2}, {2, 3, 6, 7}, {4, 5, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        tools::ModelPrimitiveDesc p;
        p.kind = f < 4 ? 6 : 10;  // lit flat quads, lit flat textured quads
        for (int k = 0; k < 4; ++k) p.v[k] = faces[f][k];
        p.n[0] = u8(f);
        p.colour[0] = 0x3030D0;
        p.uv_clut = u32(kFixtureClut) << 16;
        o.primitives.push_back(p);
    }
    return o;
}

// A table moving every vertex and normal of the cube by `delta`.
inline std::vector<u8> fixture_morph(tools::ModelVector delta) {
    tools::MorphPartDesc part;
    part.vertex_deltas.assign(8, delta);
    part.normal_deltas.assign(6, delta);
    return tools::write_morph_table({part}, tools::MorphRowOrder::CountThenFirst);
}
// A shape entry: the complete lists of the cube x scale.
inline std::vector<u8> fixture_shape(i16 scale) {
    const tools::ModelObjectDesc cube = fixture_cube(scale);
    tools::MorphPartDesc part;
    part.vertex_deltas = cube.vertices;
    part.normal_deltas = cube.normals;
    return tools::write_morph_table({part}, tools::MorphRowOrder::CountThenFirst);
}

// Entries of a resource file (entry n at word n + 1), in rising order.
struct FixtureEntry {
    u32 entry;
    std::vector<u8> bytes;
};
inline std::vector<u8> fixture_file(const std::vector<FixtureEntry>& entries) {
    std::vector<u8> file;
    for (const FixtureEntry& e : entries) {
        const size_t at = (size_t(e.entry) + 1) * 4;
        EXPECT_LE(file.size(), at) << "fixture entries overlap at " << e.entry;
        file.resize(at, 0);
        file.insert(file.end(), e.bytes.begin(), e.bytes.end());
    }
    file.resize((file.size() + 3) & ~size_t(3), 0);
    return file;
}

// r13/boss3.bin: second morph 372, first morph 834, second shape 926, the
// drone's model 1098.
inline std::vector<u8> boss13_objects_file() {
    return fixture_file({{372, fixture_morph(kDroneSecondDelta)},
                         {834, fixture_morph(kDroneFirstDelta)},
                         {926, fixture_shape(kDroneSecondScale)},
                         {1098, tools::write_model({fixture_cube()})}});
}

// r19/boss19.bin: the ring turret 6302, the base form 6518, the plus form
// 7006, the plus morph 7494, the minus form 7692, the minus morph 8180.
inline std::vector<u8> boss19_objects_file() {
    return fixture_file({{6302, tools::write_model({fixture_cube()})},
                         {6518, tools::write_model({fixture_cube()})},
                         {7006, tools::write_model({fixture_cube(2)})},
                         {7494, fixture_morph(kPlusDelta)},
                         {7692, tools::write_model({fixture_cube(3)})},
                         {8180, fixture_morph(kMinusDelta)}});
}

// r19/boss19.bin for the whole stage-19 fight: the beam 2, the boss's two
// halves 1742, then the ring turret and the satellite unit's entries.
inline std::vector<u8> boss19_fight_file() {
    return fixture_file({{2, tools::write_model({fixture_cube()})},
                         {1742, tools::write_model({fixture_cube(2), fixture_cube(2)})},
                         {6302, tools::write_model({fixture_cube()})},
                         {6518, tools::write_model({fixture_cube()})},
                         {7006, tools::write_model({fixture_cube(2)})},
                         {7494, fixture_morph(kPlusDelta)},
                         {7692, tools::write_model({fixture_cube(3)})},
                         {8180, fixture_morph(kMinusDelta)}});
}

}  // namespace test_support
