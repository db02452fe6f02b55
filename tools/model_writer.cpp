#include "tools/model_writer.h"

#include <cstring>
#include "host/arena.h"
#include "host/le_bytes.h"

namespace tools {

using namespace model_layout;

namespace {

u32 idx(u32 a, u32 b, u32 c, u32 d) { return a | b << 8 | c << 16 | d << 24; }

}  // namespace

u8 model_kind_code(u8 kind) { return kind < kKindCount ? kForms[kKinds[kind].form].code : 0x20; }

std::vector<u32> encode_model_primitive(const ModelPrimitiveSpec& p) {
    const u32 code = p.code ? p.code : model_kind_code(p.kind);
    auto col = [&p](int i) { return p.colour[i] & 0xFFFFFF; };
    const u32 c0 = col(0) | code << 24;  // the first colour carries the code
    const u8* v = p.v;
    const u8* n = p.n;
    const u32 uv3 = p.uv_rest & 0xFFFF;  // three-vertex kinds: u2, v2 only
    u32 h0 = 0;                          // header byte 0
    std::vector<u32> w;
    switch (p.kind) {
        case 0: w = {c0, idx(n[0], v[0], v[1], v[2])}; break;
        case 1: w = {c0, col(1), col(2), idx(n[0], v[0], v[1], v[2])}; break;
        case 2: w = {c0, idx(n[0], n[1], n[2], 0), idx(v[0], v[1], v[2], 0)}; break;
        case 3: w = {c0, col(1) | u32(v[0]) << 24, col(2) | u32(v[1]) << 24, idx(n[0], n[1], n[2], v[2])}; break;
        case 4: w = {p.uv_clut, p.uv_page, uv3, idx(n[0], v[0], v[1], v[2])}; break;
        case 5: w = {p.uv_clut, p.uv_page, uv3 | u32(v[0]) << 16 | u32(v[1]) << 24, idx(n[0], n[1], n[2], v[2])}; break;
        case 6: h0 = v[0]; w = {c0, idx(n[0], v[1], v[2], v[3])}; break;
        case 7: w = {c0, col(1), col(2), col(3) | u32(v[0]) << 24, idx(n[0], v[1], v[2], v[3])}; break;
        case 8: w = {c0, idx(n[0], n[1], n[2], n[3]), idx(v[0], v[1], v[2], v[3])}; break;
        case 9:
            h0 = v[0];
            w = {c0, col(1) | u32(v[1]) << 24, col(2) | u32(v[2]) << 24, col(3) | u32(v[3]) << 24,
                 idx(n[0], n[1], n[2], n[3])};
            break;
        case 10: h0 = v[0]; w = {p.uv_clut, p.uv_page, p.uv_rest, idx(n[0], v[1], v[2], v[3])}; break;
        case 11: w = {p.uv_clut, p.uv_page, p.uv_rest, idx(n[0], n[1], n[2], n[3]), idx(v[0], v[1], v[2], v[3])}; break;
        case 12: w = {c0, idx(n[0], v[0], v[1], v[2])}; break;
        case 13: w = {p.uv_clut, p.uv_page, uv3, idx(n[0], v[0], v[1], v[2])}; break;
        case 14: h0 = v[0]; w = {c0, idx(n[0], v[1], v[2], v[3])}; break;
        case 15: h0 = v[0]; w = {p.uv_clut, p.uv_page, p.uv_rest, idx(n[0], v[1], v[2], v[3])}; break;
        case 16: w = {c0, idx(v[0], v[1], v[2], 0)}; break;
        case 17: h0 = v[0]; w = {c0, col(1) | u32(v[1]) << 24, col(2) | u32(v[2]) << 24}; break;
        case 18: h0 = v[0]; w = {c0, p.uv_clut, p.uv_page, uv3 | u32(v[1]) << 16 | u32(v[2]) << 24}; break;
        case 19:
            h0 = v[0];
            w = {c0, col(1) | u32(v[1]) << 24, col(2) | u32(v[2]) << 24, p.uv_clut, p.uv_page, uv3};
            break;
        case 20: w = {c0, idx(v[0], v[1], v[2], v[3])}; break;
        case 21:
            h0 = v[0];
            w = {c0, col(1) | u32(v[1]) << 24, col(2) | u32(v[2]) << 24, col(3) | u32(v[3]) << 24};
            break;
        case 22: w = {c0, p.uv_clut, p.uv_page, p.uv_rest, idx(v[0], v[1], v[2], v[3])}; break;
        case 23:
            h0 = v[0];
            w = {c0, col(1) | u32(v[1]) << 24, col(2) | u32(v[2]) << 24, col(3) | u32(v[3]) << 24,
                 p.uv_clut, p.uv_page, p.uv_rest};
            break;
        case 24: w = {c0, idx(v[0], v[1], v[2], 0)}; break;
        case 25: h0 = v[0]; w = {c0, p.uv_clut, p.uv_page, uv3 | u32(v[1]) << 16 | u32(v[2]) << 24}; break;
        case 26: w = {c0, idx(v[0], v[1], v[2], v[3])}; break;
        case 27: w = {c0, p.uv_clut, p.uv_page, p.uv_rest, idx(v[0], v[1], v[2], v[3])}; break;
        default: break;  // kinds 28 and above: a bare header
    }
    const u32 words = u32(w.size()) + 1;
    std::vector<u32> record;
    record.push_back(h0 | words << 8 | code << 16 | u32(p.kind) << 24);
    record.insert(record.end(), w.begin(), w.end());
    return record;
}

std::vector<u8> write_model(const std::vector<ModelObjectSpec>& objects) {
    const u32 n = u32(objects.size());
    std::vector<u8> out(kHeaderBytes + kObjectBytes * n, 0);
    host::store_le16(out, kObjectCountAt, n);
    for (u32 i = 0; i < n; ++i) {
        const ModelObjectSpec& o = objects[i];
        const u32 entry = kHeaderBytes + kObjectBytes * i;
        auto offset = [&out]() { return u32(out.size()) - kHeaderBytes; };
        auto put_vectors = [&out](const std::vector<ModelVector>& vs) {
            for (const ModelVector& s : vs)
                for (i16 c : {s.x, s.y, s.z, s.pad}) host::append_le16(out, u16(c));
        };
        host::store_le32(out, entry + kVerticesAt, offset());
        put_vectors(o.vertices);
        host::store_le32(out, entry + kNormalsAt, offset());
        put_vectors(o.normals);
        host::store_le32(out, entry + kRecordsAt, offset());

        u32 groups = 0, packet_words = 0, indexed_words = 0;
        u32 last_key = 0xFFFFFFFFu;
        for (const ModelPrimitiveSpec& p : o.primitives) {
            const std::vector<u32> record = encode_model_primitive(p);
            const u32 key = record[0] >> 16;
            if (key != last_key) ++groups;
            last_key = key;
            if (p.kind < kKindCount) {
                packet_words += kForms[kKinds[p.kind].form].slot_words;
                indexed_words += kForms[kKinds[p.kind].form].indexed_slot_words;
            }
            for (u32 word : record) host::append_le32(out, word);
        }
        host::store_le16(out, entry + kPrimitiveCountAt, u32(o.primitives.size()));
        host::store_le16(out, entry + kGroupCountAt, groups);
        host::store_le16(out, entry + kPacketWordsAt, packet_words);
        host::store_le16(out, entry + kIndexedWordsAt, indexed_words);
    }
    return out;
}

void* place_bytes(const std::vector<u8>& bytes) {
    void* p = host::arena_alloc(bytes.size(), 16);
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

}  // namespace tools
