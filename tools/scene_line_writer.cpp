/*
 * Turns a description of line groups into the stored byte list. The stream words are gathered
 * first, because the packet-area total and the vertex offsets, both written ahead of the stream,
 * depend on them. encode_scene_line_record supplies the words of each record, and the vertex lists
 * follow in entry order, matching the running offset put in each entry.
 */
#include "tools/scene_line_writer.h"

#include "host/le_bytes.h"

namespace tools {

using namespace scene_line_layout;

namespace {

u32 index_word(const SceneLineRecordDesc& r, u32 points, u8 top) {
    u32 w = 0;
    for (u32 p = 0; p < points; ++p) w |= u32(r.points[p]) << (8 * p);
    return w | u32(top) << 24;
}

u32 with_top(u32 word, u8 top) { return (word & 0xFFFFFF) | u32(top) << 24; }

}  // namespace

std::vector<u32> encode_scene_line_record(u32 kind, const SceneLineRecordDesc& r) {
    const u32 points = kPoints[kind];
    const u32 base = kind % 9;
    const bool semi = kind >= 9;
    if (base < 6) {  // one colour
        // With four points the top byte already holds the last point; passing the same value
        // leaves the OR without effect.
        if (!semi) return {r.colour[0], index_word(r, points, points == 4 ? r.points[3] : 0)};
        if (points == 4) return {r.colour[0], index_word(r, 4, r.points[3]), u32(r.mode) << 24};
        return {r.colour[0], index_word(r, points, r.mode)};
    }
    std::vector<u32> w;  // a colour per point
    for (u32 p = 0; p < points; ++p) w.push_back(semi && p == 1 ? with_top(r.colour[1], r.mode) : r.colour[p]);
    w.push_back(index_word(r, points, points == 4 ? r.points[3] : 0));
    return w;
}

std::vector<u8> write_scene_line_list(const std::vector<SceneLineEntryDesc>& entries) {
    const u32 n = u32(entries.size());
    std::vector<u32> stream;
    u32 packet_words = 0;
    for (const SceneLineEntryDesc& e : entries)
        for (const SceneLineGroupDesc& g : e.groups) {
            stream.push_back(u32(g.kind) << 16 | u32(g.records.size()));
            packet_words += 1;
            // A kind outside the tables keeps its header, record count included, and adds one
            // packet word; its records would index past kPoints and kRecordWords.
            if (g.kind >= kKindCount) continue;
            for (const SceneLineRecordDesc& r : g.records) {
                for (u32 w : encode_scene_line_record(g.kind, r)) stream.push_back(w);
                packet_words += kRecordWords[g.kind];
            }
        }
    // One entry with a single kind 0 record: the stream starts at 20, takes 3 words, and the
    // vertices start at 32.
    const u32 stream_at = 12 + 8 * n;
    u32 vertices_at = stream_at + 4 * u32(stream.size());
    std::vector<u8> out;
    out.push_back(kListTag);
    out.push_back(0);
    host::append_le16(out, u16(n));
    host::append_le32(out, packet_words);
    host::append_le32(out, stream_at);
    for (const SceneLineEntryDesc& e : entries) {
        const u32 info = u32(e.groups.size()) | u32(e.vertices.size()) << 8 | (e.cued ? 0x80000000u : 0);
        host::append_le32(out, info);
        host::append_le32(out, vertices_at);
        vertices_at += 8 * u32(e.vertices.size());
    }
    for (u32 w : stream) host::append_le32(out, w);
    for (const SceneLineEntryDesc& e : entries)
        for (const ModelVector& v : e.vertices)
            for (i16 c : {v.x, v.y, v.z, v.pad}) host::append_le16(out, u16(c));
    return out;
}

}  // namespace tools
