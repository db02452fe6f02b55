// Writes scene line lists (the wireframes of the corridor scenes) for tests.
//
// The layout is this writer's own transcription of the documented format:
//   list     u8 unused (66), u8 relocated flag (0 as stored), u16 entry
//            count n, u32 packet-area words at 4, u32 offset of the
//            primitive stream at 8 (12 + 8n), then n entries {u32 info,
//            u32 offset of the entry's vertex list}; the stream; the vertex
//            lists (x, y, z, pad as i16).
//   info     bits 0-7 group count, 8-15 vertex count, bit 31 cued vertices.
//   group    u32 header kind << 16 | record count, then the records.
//   record   by kind: colour words (r | g << 8 | b << 16 | code << 24) and
//            an index word of point bytes; the semi-transparent kinds carry
//            their mode byte in byte 3 of the index word (kinds 9, 10, 12,
//            13), of a mode word after the index word (11, 14) or of colour
//            1 (15, 16, 17).
#pragma once
#include <vector>
#include "host/types.h"
#include "tools/model_writer.h"

namespace tools {

namespace scene_line_layout {

inline constexpr u32 kKindCount = 18;
inline constexpr u8 kListTag = 66;
// Words a record takes in the stream and in the packet area (two packets
// and the index word), by kind.
inline constexpr u8 kSourceWords[kKindCount] = {2, 2, 2, 2, 2, 2, 3, 4, 5, 2, 2, 3, 2, 2, 3, 3, 4, 5};
inline constexpr u8 kRecordWords[kKindCount] = {9, 13, 15, 11, 17, 21, 11, 17, 21, 13, 17, 19, 15, 21, 25, 15, 21, 25};
inline constexpr u8 kPoints[kKindCount] = {2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4};

}  // namespace scene_line_layout

struct SceneLineRecordDesc {
    u32 colour[4] = {0x42808080, 0x808080, 0x808080, 0x808080};  // code in byte 3 of colour 0
    u8 points[4] = {0, 1, 2, 3};
    u8 mode = 0x20;  // semi-transparent kinds
};

struct SceneLineGroupDesc {
    u16 kind = 0;  // kinds above 17 are written as a header alone
    std::vector<SceneLineRecordDesc> records;
};

struct SceneLineEntryDesc {
    std::vector<ModelVector> vertices;
    std::vector<SceneLineGroupDesc> groups;
    bool cued = false;
};

// The stream words of one record of a kind.
std::vector<u32> encode_scene_line_record(u32 kind, const SceneLineRecordDesc& r);
// The whole list, little-endian, as stored.
std::vector<u8> write_scene_line_list(const std::vector<SceneLineEntryDesc>& entries);

}  // namespace tools
