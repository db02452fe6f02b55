/*
 * Builds binary model data from plain descriptions: model blocks, morph tables and ready-made
 * indexed packet buffers. encode_model_primitive() is the common step, turning one primitive into
 * its record words; write_model() stores those words in the block, while place_indexed_packets()
 * copies them into packets through the kFills table. Both take slot sizes from kForms by way of
 * kKinds, so those tables, the encoder and kFills have to change together. The write functions
 * return byte vectors, which place_bytes() can copy into arena memory.
 */
#include "tools/model_writer.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include "host/arena.h"
#include "host/le_bytes.h"

namespace tools {

using namespace model_layout;

namespace {

// The first argument ends up in the lowest byte, so it comes first in the little-endian file. Each
// value must be below 256 or it would spill into its neighbour.
u32 idx(u32 a, u32 b, u32 c, u32 d) { return a | b << 8 | c << 16 | d << 24; }

// Writes eight bytes, padding included. Model blocks and morph tables both rely on that size.
void append_vector(std::vector<u8>& out, const ModelVector& v) {
    for (i16 c : {v.x, v.y, v.z, v.pad}) host::append_le16(out, u16(c));
}

}  // namespace

// A kind outside the table gets 0x20 instead of reading past the end of kKinds.
u8 model_kind_code(u8 kind) { return kind < kKindCount ? kForms[kKinds[kind].form].code : 0x20; }

std::vector<u32> encode_model_primitive(const ModelPrimitiveDesc& p) {
    const u32 code = p.code ? p.code : model_kind_code(p.kind);
    // The top byte is cleared because the encoder reuses it, for the GPU code in the first colour
    // and for vertex indexes in later ones.
    auto col = [&p](int i) { return p.colour[i] & 0xFFFFFF; };
    const u32 c0 = col(0) | code << 24;  // the first colour carries the code
    const u8* v = p.v;
    const u8* n = p.n;
    const u32 uv3 = p.uv_rest & 0xFFFF;  // three-vertex kinds: u2, v2 only
    // Holds v[0] in the kinds whose other words have no byte left for it, and stays 0 in the rest.
    u32 h0 = 0;                          // header byte 0
    std::vector<u32> w;
    switch (p.kind) {
        case 0: w = {c0, idx(n[0], v[0], v[1], v[2])}; break;
        case 1: w = {c0, col(1), col(2), idx(n[0], v[0], v[1], v[2])}; break;
        case 2: w = {c0, idx(n[0], n[1], n[2], 0), idx(v[0], v[1], v[2], 0)}; break;
        // Three normals leave one byte in the index word, which takes v[2]; the first two vertex
        // indexes go into the top bytes of the second and third colours.
        case 3: w = {c0, col(1) | u32(v[0]) << 24, col(2) | u32(v[1]) << 24, idx(n[0], n[1], n[2], v[2])}; break;
        case 4: w = {p.uv_clut, p.uv_page, uv3, idx(n[0], v[0], v[1], v[2])}; break;
        // Same idea without colours: the upper half of the last texture word is unused with three
        // vertices, so it carries v[0] and v[1].
        case 5: w = {p.uv_clut, p.uv_page, uv3 | u32(v[0]) << 16 | u32(v[1]) << 24, idx(n[0], n[1], n[2], v[2])}; break;
        case 6: h0 = v[0]; w = {c0, idx(n[0], v[1], v[2], v[3])}; break;
        case 7: w = {c0, col(1), col(2), col(3) | u32(v[0]) << 24, idx(n[0], v[1], v[2], v[3])}; break;
        case 8: w = {c0, idx(n[0], n[1], n[2], n[3]), idx(v[0], v[1], v[2], v[3])}; break;
        case 9:
            // Four normals fill the index word, so the vertex indexes are spread over the header
            // and the top bytes of colours 1 to 3.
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
    // The length counts the header itself, so a kind with no words of its own still has length 1.
    const u32 words = u32(w.size()) + 1;
    std::vector<u32> record;
    // A default primitive of kind 16 has two words after the header and code 0x20, giving
    // 0x10200300, followed by 0x20808080 and 0x00020100.
    record.push_back(h0 | words << 8 | code << 16 | u32(p.kind) << 24);
    record.insert(record.end(), w.begin(), w.end());
    return record;
}

std::vector<u8> write_model(const std::vector<ModelObjectDesc>& objects) {
    const u32 n = u32(objects.size());
    // The header and object table are reserved first, zero-filled, so that data can be appended
    // behind them and the fields patched later. The relocated flag keeps its 0 from this fill.
    std::vector<u8> out(kHeaderBytes + kObjectBytes * n, 0);
    host::store_le16(out, kObjectCountAt, n);
    for (u32 i = 0; i < n; ++i) {
        const ModelObjectDesc& o = objects[i];
        const u32 entry = kHeaderBytes + kObjectBytes * i;
        // Offsets count from the object table, not from the block's start. With one object the
        // vertices begin at byte 28 and their offset is 24.
        auto offset = [&out]() { return u32(out.size()) - kHeaderBytes; };
        auto put_vectors = [&out](const std::vector<ModelVector>& vs) {
            for (const ModelVector& v : vs) append_vector(out, v);
        };
        host::store_le32(out, entry + kVerticesAt, offset());
        put_vectors(o.vertices);
        host::store_le32(out, entry + kNormalsAt, offset());
        put_vectors(o.normals);
        host::store_le32(out, entry + kRecordsAt, offset());

        u32 groups = 0, packet_words = 0, indexed_words = 0;
        // The key is only 16 bits wide, so this value matches none and the first primitive always
        // opens a group.
        u32 last_key = 0xFFFFFFFFu;
        for (const ModelPrimitiveDesc& p : o.primitives) {
            const std::vector<u32> record = encode_model_primitive(p);
            // The upper half of the header is code and kind. Groups are runs of equal keys, not
            // distinct keys: kinds 16, 16, 20, 16 with default codes make three groups.
            const u32 key = record[0] >> 16;
            if (key != last_key) ++groups;
            last_key = key;
            // Kinds without a packet form still count as primitives and in the groups, but add no
            // packet words. Two primitives of kind 16 add 32 words for the copied layout and 24
            // for the indexed one.
            if (p.kind < kKindCount) {
                packet_words += kForms[kKinds[p.kind].form].slot_words;
                indexed_words += kForms[kKinds[p.kind].form].indexed_slot_words;
            }
            for (u32 word : record) host::append_le32(out, word);
        }
        host::store_le16(out, entry + kVertexCountAt, u32(o.vertices.size()));
        host::store_le16(out, entry + kNormalCountAt, u32(o.normals.size()));
        host::store_le16(out, entry + kPrimitiveCountAt, u32(o.primitives.size()));
        host::store_le16(out, entry + kGroupCountAt, groups);
        host::store_le16(out, entry + kPacketWordsAt, packet_words);
        host::store_le16(out, entry + kIndexedWordsAt, indexed_words);
    }
    return out;
}

namespace {

// Which record words fill which packet words, per kind, in both layouts:
// {packet word, record word, high half only}; `code` = the packet's code
// byte is taken from the record header (textured lit kinds).
struct Fill {
    // Packet word 0 is the link word and record word 0 the header, so both indexes start at 1 in
    // the table.
    u8 packet_word, record_word;
    // Moves the upper half of the record word down; the table uses it for the fourth corner's
    // texture coordinates, which share a word with the third's.
    bool high = false;
};
struct KindFill {
    bool code;
    u8 n;
    Fill fills[8];
};
// Rows are indexed by kind. Whole words are copied, so vertex indexes packed into a record word's
// spare bytes reach the packet too: in kind 17, packet word 3 has v[1] in its top byte. Kinds 24
// to 27 store one colour, which goes to each corner where the form has several colour words.
// Packet words not named here stay zero.
constexpr KindFill kFills[kKindCount] = {
    /* 0  */ {false, 1, {{1, 1}}},
    /* 1  */ {false, 1, {{1, 1}}},
    /* 2  */ {false, 1, {{1, 1}}},
    /* 3  */ {false, 1, {{1, 1}}},
    /* 4  */ {true, 3, {{3, 1}, {5, 2}, {7, 3}}},
    /* 5  */ {true, 3, {{3, 1}, {6, 2}, {9, 3}}},
    /* 6  */ {false, 1, {{1, 1}}},
    /* 7  */ {false, 1, {{1, 1}}},
    /* 8  */ {false, 1, {{1, 1}}},
    /* 9  */ {false, 1, {{1, 1}}},
    /* 10 */ {true, 4, {{3, 1}, {5, 2}, {7, 3}, {9, 3, true}}},
    /* 11 */ {true, 4, {{3, 1}, {6, 2}, {9, 3}, {12, 3, true}}},
    /* 12 */ {false, 1, {{1, 1}}},
    /* 13 */ {true, 3, {{3, 1}, {6, 2}, {9, 3}}},
    /* 14 */ {false, 1, {{1, 1}}},
    /* 15 */ {true, 4, {{3, 1}, {6, 2}, {9, 3}, {12, 3, true}}},
    /* 16 */ {false, 1, {{1, 1}}},
    /* 17 */ {false, 3, {{1, 1}, {3, 2}, {5, 3}}},
    /* 18 */ {false, 4, {{1, 1}, {3, 2}, {5, 3}, {7, 4}}},
    /* 19 */ {false, 6, {{1, 1}, {3, 4}, {4, 2}, {6, 5}, {7, 3}, {9, 6}}},
    /* 20 */ {false, 1, {{1, 1}}},
    /* 21 */ {false, 4, {{1, 1}, {3, 2}, {5, 3}, {7, 4}}},
    /* 22 */ {false, 5, {{1, 1}, {3, 2}, {5, 3}, {7, 4}, {9, 4, true}}},
    /* 23 */ {false, 8, {{1, 1}, {3, 5}, {4, 2}, {6, 6}, {7, 3}, {9, 7}, {10, 4}, {12, 7, true}}},
    /* 24 */ {false, 3, {{1, 1}, {3, 1}, {5, 1}}},
    /* 25 */ {false, 6, {{1, 1}, {4, 1}, {7, 1}, {3, 2}, {6, 3}, {9, 4}}},
    /* 26 */ {false, 4, {{1, 1}, {3, 1}, {5, 1}, {7, 1}}},
    /* 27 */ {false, 8, {{1, 1}, {4, 1}, {7, 1}, {10, 1}, {3, 2}, {6, 3}, {9, 4}, {12, 4, true}}},
};

}  // namespace

std::vector<u8> write_morph_table(const std::vector<MorphPartDesc>& parts, MorphRowOrder order) {
    const u32 n = u32(parts.size());
    u32 vertex_deltas = 0;
    for (const MorphPartDesc& p : parts) vertex_deltas += u32(p.vertex_deltas.size());
    // Bases in words from byte 4: the rows end at 12 + 16 n.
    const u32 vertex_base = (8 + 16 * n) / 4;
    // A delta takes two words. One part with three vertex deltas gives bases 6 and 12, which are
    // bytes 28 and 52 of the table.
    const u32 normal_base = vertex_base + 2 * vertex_deltas;
    std::vector<u8> out;
    host::append_le32(out, 0);
    host::append_le32(out, vertex_base);
    host::append_le32(out, normal_base);
    // Running totals in deltas, not bytes. They are right only because the loops further down
    // append the runs in the same order of parts.
    u32 vertex_index = 0, normal_index = 0;
    for (const MorphPartDesc& p : parts) {
        const u32 vc = u32(p.vertex_deltas.size()), nc = u32(p.normal_deltas.size());
        const bool first_then_count = order == MorphRowOrder::FirstThenCount;
        // The order swaps which value gets the 32-bit field and which the 16-bit one; the delta
        // index keeps its place between them.
        host::append_le32(out, first_then_count ? p.first_vertex : vc);
        host::append_le16(out, vertex_index);
        host::append_le16(out, first_then_count ? vc : p.first_vertex);
        host::append_le32(out, first_then_count ? p.first_normal : nc);
        host::append_le16(out, normal_index);
        host::append_le16(out, first_then_count ? nc : p.first_normal);
        vertex_index += vc;
        normal_index += nc;
    }
    for (const MorphPartDesc& p : parts)
        for (const ModelVector& d : p.vertex_deltas) append_vector(out, d);
    for (const MorphPartDesc& p : parts)
        for (const ModelVector& d : p.normal_deltas) append_vector(out, d);
    return out;
}

u32* place_indexed_packets(const ModelObjectDesc& object) {
    // Runs of equal code and kind become groups.
    std::vector<std::vector<u32>> records;
    // Skipped kinds are encoded as well, so that one index serves both the records and the
    // primitives.
    for (const ModelPrimitiveDesc& p : object.primitives) records.push_back(encode_model_primitive(p));
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // first primitive, count
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (object.primitives[i].kind >= kKindCount) continue;
        // The position test matters when a skipped kind lies between two equal primitives: the run
        // ends there, so each run stays a contiguous range that first and count describe fully.
        if (!runs.empty() && runs.back().first + runs.back().second == i &&
            records[i][0] >> 16 == records[runs.back().first][0] >> 16)
            ++runs.back().second;
        else
            runs.push_back({i, 1});
    }
    // One word for the group count and one address per run, then a header and the slots for each
    // run. Two primitives of kind 16 need 1 + 1 + 1 + 2 * 12 = 27 words. An object without usable
    // primitives gets a single word, 0.
    u32 words = 1 + u32(runs.size());
    for (const auto& [first, count] : runs)
        words += 1 + u32(count) * kForms[kKinds[object.primitives[first].kind].form].indexed_slot_words;
    auto* buffer = static_cast<u32*>(host::arena_alloc(words * 4, 16));
    // The fill below touches only some packet words, so the rest, and the padding after the vertex
    // offsets, depend on this clearing.
    std::memset(buffer, 0, words * 4);
    buffer[0] = u32(runs.size());
    u32* out = buffer + 1 + runs.size();
    for (std::size_t g = 0; g < runs.size(); ++g) {
        const auto [first, count] = runs[g];
        const Form form = kKinds[object.primitives[first].kind].form;
        const FormRow& row = kForms[form];
        // Group addresses are stored in 32 bits, so the buffer must lie in memory whose addresses
        // fit; a higher address would be cut off.
        buffer[1 + g] = u32(reinterpret_cast<std::uintptr_t>(out));
        *out++ = u32(count) | (kIndexedFormBase + form) << 16;
        for (std::size_t i = first; i < first + count; ++i) {
            const ModelPrimitiveDesc& p = object.primitives[i];
            const std::vector<u32>& record = records[i];
            const KindFill& fill = kFills[p.kind];
            // Both packets of a slot get the same contents, one directly after the other, each a
            // link word plus the form's length.
            for (u32 b = 0; b < 2; ++b) {
                u32* packet = out + b * (row.length + 1);
                // The packet length goes into the top byte of the link word; the address bits
                // below it stay zero.
                packet[0] = u32(row.length) << 24;
                // These kinds have no colour word in the record to bring the code along, so it
                // comes from bits 16 to 23 of the header.
                if (fill.code) packet[1] = (record[0] >> 16 & 0xFF) << 24;
                for (u32 f = 0; f < fill.n; ++f) {
                    const u32 w = record[fill.fills[f].record_word];
                    packet[fill.fills[f].packet_word] = fill.fills[f].high ? w >> 16 : w;
                }
            }
            // The offsets follow both packets. For F3 that is word 10, and three 16-bit offsets
            // round up to two words, giving the slot size of 12.
            auto* offsets = reinterpret_cast<u16*>(out + 2 * (row.length + 1));
            // The odd form numbers are the four-cornered ones, so renumbering Form would break
            // this test.
            const u32 corners = (form & 1) ? 4 : 3;
            // Eight is the stored size of a ModelVector, which makes vertex 3 offset 24.
            for (u32 v = 0; v < corners; ++v) offsets[v] = u16(p.v[v] * 8);
            out += row.indexed_slot_words;
        }
    }
    return buffer;
}

void* place_bytes(const std::vector<u8>& bytes) {
    // The 16-byte alignment lets place_model() view the copy as a structure with wider fields,
    // which the vector's own storage need not allow.
    void* p = host::arena_alloc(bytes.size(), 16);
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

}  // namespace tools
