/*
 * Serialises objects in one pass: the header and a zeroed entry table come first, then each
 * object's data is appended while its entry is patched with the position reached so far.
 */
#include "tools/model_file_writer.h"

#include "host/le_bytes.h"

namespace tools {

using namespace model_file_layout;

namespace {
void append_vectors(std::vector<u8>& out, const std::vector<ModelFileVector>& vs) {
    for (const auto& v : vs) {
        // Going through u16 stops a negative coordinate from spreading its sign bits into the
        // other half: x -1, y 2 gives 0x0002FFFF.
        host::append_le32(out, static_cast<u16>(v.x) | static_cast<u32>(static_cast<u16>(v.y)) << 16);
        host::append_le32(out, static_cast<u16>(v.z));
    }
}
}  // namespace

std::vector<u8> write_model_file(const std::vector<ModelFileObject>& objects, u32 identifier, u32 base) {
    std::vector<u8> out;
    host::append_le32(out, identifier);
    host::append_le32(out, base != 0 ? 1 : 0);
    host::append_le32(out, static_cast<u32>(objects.size()));
    out.resize(kHeaderBytes + kEntryBytes * objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ModelFileObject& o = objects[i];
        const std::size_t entry = kHeaderBytes + kEntryBytes * i;
        // A single object's vertex table starts at byte 40, after 12 header and 28 entry bytes.
        // With base 0 that is stored as 40 - 12 = 28, with base 0x1000 as 0x1028.
        auto position = [&](std::size_t at) {
            return base != 0 ? base + static_cast<u32>(at) : static_cast<u32>(at - entry);
        };
        host::store_le32(out, entry + 0, position(out.size()));
        host::store_le32(out, entry + 4, static_cast<u32>(o.vertices.size()));
        append_vectors(out, o.vertices);
        host::store_le32(out, entry + 8, position(out.size()));
        host::store_le32(out, entry + 12, static_cast<u32>(o.normals.size()));
        append_vectors(out, o.normals);
        host::store_le32(out, entry + 16, position(out.size()));
        host::store_le32(out, entry + 20, o.primitive_count);
        host::store_le32(out, entry + 24, o.scale);
        for (u32 w : o.primitive_words) host::append_le32(out, w);
    }
    return out;
}

}  // namespace tools
