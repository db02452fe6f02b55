#include "tests/support/kind_models.h"

#include "tools/model_writer.h"

namespace test_support {

namespace {

tools::ModelObjectDesc cube() {
    tools::ModelObjectDesc o;
    const i16 s = 40;
    for (int i = 0; i < 8; ++i) o.vertices.push_back({i16(i & 1 ? s : -s), i16(i & 2 ? s : -s), i16(i & 4 ? s : -s), 0});
    const u8 faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {1, 5, 3, 7}, {4, 0, 6, 2}, {2, 3, 6, 7}, {4, 5, 0, 1}};
    for (const auto& f : faces) {
        tools::ModelPrimitiveDesc p;
        p.kind = 20;
        for (int k = 0; k < 4; ++k) p.v[k] = f[k];
        p.colour[0] = 0x3030D0;
        o.primitives.push_back(p);
    }
    return o;
}

}  // namespace

std::vector<u8> kind_model_bytes(u32 objects) {
    return tools::write_model(std::vector<tools::ModelObjectDesc>(objects, cube()));
}

}  // namespace test_support
