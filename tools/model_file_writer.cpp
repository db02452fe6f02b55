#include "tools/model_file_writer.h"

namespace tools {

namespace {
void put32(std::vector<u8>& out, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<u8>(v >> (8 * i));
}
void append32(std::vector<u8>& out, u32 v) {
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, v);
}
void append_vectors(std::vector<u8>& out, const std::vector<ModelFileVector>& vs) {
    for (const auto& v : vs) {
        append32(out, static_cast<u16>(v.x) | static_cast<u32>(static_cast<u16>(v.y)) << 16);
        append32(out, static_cast<u16>(v.z));
    }
}
}  // namespace

std::vector<u8> write_model_file(const std::vector<ModelFileObject>& objects, u32 identifier, u32 base) {
    std::vector<u8> out;
    append32(out, identifier);
    append32(out, base != 0 ? 1 : 0);
    append32(out, static_cast<u32>(objects.size()));
    out.resize(12 + 28 * objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ModelFileObject& o = objects[i];
        const std::size_t entry = 12 + 28 * i;
        auto position = [&](std::size_t at) {
            return base != 0 ? base + static_cast<u32>(at) : static_cast<u32>(at - entry);
        };
        put32(out, entry + 0, position(out.size()));
        put32(out, entry + 4, static_cast<u32>(o.vertices.size()));
        append_vectors(out, o.vertices);
        put32(out, entry + 8, position(out.size()));
        put32(out, entry + 12, static_cast<u32>(o.normals.size()));
        append_vectors(out, o.normals);
        put32(out, entry + 16, position(out.size()));
        put32(out, entry + 20, o.primitive_count);
        put32(out, entry + 24, o.scale);
        for (u32 w : o.primitive_words) append32(out, w);
    }
    return out;
}

}  // namespace tools
