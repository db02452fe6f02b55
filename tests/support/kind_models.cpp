/*
 * Builds resource files of cube models in memory: one cube description is repeated per object,
 * serialised by the model writer and laid at its entry's byte offset, with zeros filling the gap
 * before it.
 */
#include "tests/support/kind_models.h"

#include <gtest/gtest.h>

#include "tools/model_writer.h"

namespace test_support {

namespace {

tools::ModelObjectDesc cube(u16 clut) {
    tools::ModelObjectDesc o;
    const i16 s = 40;
    // Bits 0, 1 and 2 of the index pick the signs of x, y and z: vertex 5 is (40, -40, 40).
    for (int i = 0; i < 8; ++i) o.vertices.push_back({i16(i & 1 ? s : -s), i16(i & 2 ? s : -s), i16(i & 4 ? s : -s), 0});
    const u8 faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {1, 5, 3, 7}, {4, 0, 6, 2}, {2, 3, 6, 7}, {4, 5, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        tools::ModelPrimitiveDesc p;
        p.kind = clut == 0 ? 20 : f < 2 ? 18 : 22;  // flat; flat textured triangles, quads
        for (int k = 0; k < 4; ++k) p.v[k] = faces[f][k];
        p.colour[0] = 0x3030D0;
        p.uv_clut = u32(clut) << 16;
        o.primitives.push_back(p);
    }
    return o;
}

}  // namespace

std::vector<u8> kind_model_bytes(u32 objects, u16 clut) {
    return tools::write_model(std::vector<tools::ModelObjectDesc>(objects, cube(clut)));
}

std::vector<u8> kind_model_file(const std::vector<KindModelAt>& models) {
    std::vector<u8> bytes;
    u32 end = 0;
    for (const KindModelAt& m : models) {
        const u32 at = 4 + 4 * m.entry;
        EXPECT_GE(at, end) << "fixture models overlap at entry " << m.entry;
        const std::vector<u8> model = kind_model_bytes(m.objects, m.clut);
        // Entry 2 starts at byte 12. A start below the current end would make this resize cut off
        // the earlier model's tail.
        bytes.resize(at, 0);
        bytes.insert(bytes.end(), model.begin(), model.end());
        end = u32(bytes.size());
    }
    return bytes;
}

}  // namespace test_support
