// Writes stage content for tests and the sample data: the camera tracks, the
// event lists and wave schedules of both game modes, the tiles and the tile
// maps of a stage, in the layout its program file carries.
//
// The layout is this writer's own transcription of the documented format,
// independent of the game's (a cross-check test compares the two),
// little-endian throughout:
//   header    u8[4] "STG1", u16 stage id at 4, u16 section count at 6, then
//             one 12-byte entry per section: u16 kind, u16 0, u32 offset and
//             u32 length in bytes from the file's start
//   track     i16 last frame, u16 key count, the 40-byte keys
//   event     i16 start at 0, i16 end at 2, i32 x, y, z at 4, i16 depth bias
//             at 16, i16 record at 18, i32 model words at 20 (24 bytes)
//   waves     u32 n, n u32 offsets of follow-up words, then the scripts (the
//             schedule first); a follow-up word holds its script's offset
//             from the schedule's start
//   tile      u8 kind at 0, i16 box x0, x1, y0, y1, z0, z1 at 4, u32 model
//             words at 16 (24 bytes)
//   cell      u32 tile index at 0, i16 depth word at 4 (8 bytes)
#pragma once
#include <optional>
#include <vector>
#include "host/types.h"
#include "tools/spline_track.h"

namespace tools {

namespace stage_layout {

inline constexpr u32 kTag = 0x31475453;  // "STG1"
inline constexpr u32 kStageAt = 4, kSectionCountAt = 6, kHeaderBytes = 8;
inline constexpr u32 kSectionBytes = 12, kSectionOffsetAt = 4, kSectionLengthAt = 8;
inline constexpr u32 kTrackHeaderBytes = 4, kTrackCountAt = 2;
inline constexpr u32 kEventBytes = 24;
inline constexpr u32 kEventEndAt = 2, kEventPositionAt = 4, kEventBiasAt = 16, kEventRecordAt = 18, kEventModelAt = 20;
inline constexpr u32 kTileBytes = 24, kTileBoxAt = 4, kTileModelAt = 16;
inline constexpr u32 kCellBytes = 8, kCellDepthAt = 4;

enum Kind : u16 {
    kPathTrack = 1,
    kEyeTrack = 2,
    kThirdTrack = 3,
    kEvents0 = 4,
    kEvents1 = 5,
    kWaves0 = 6,
    kWaves1 = 7,
    kTiles = 8,
    kMap0 = 9,
    kMap1 = 10,
};

// In-memory records of the game's reader (for cross-checks): a visit entry
// {i16 column, i16 row, i16 unused, i16 continue flag}.
inline constexpr u32 kVisitBytes = 8;

}  // namespace stage_layout

struct StageTrackDesc {
    std::vector<SplineKeyDesc> keys;
    i32 last_frame = -1;  // -1: the last key's frame
};

struct StageEventDesc {
    i16 start = 0, end = 0;
    i32 x = 0, y = 0, z = 0;
    i16 depth_bias = 0;
    i16 record = 0;
    i32 model_words = 0;
};

// A follow-up link: the word `at` bytes into script `script` gets the
// offset of script `target`.
struct StageWaveLink {
    u32 script = 0, at = 0, target = 0;
};
struct StageWavesDesc {
    std::vector<std::vector<u8>> scripts;  // the schedule first
    std::vector<StageWaveLink> links;
};

struct StageTileDesc {
    u8 kind = 1;
    i16 box[6] = {};
    u32 model_words = 0;
};

struct StageCellDesc {
    u32 tile = 0;
    i16 depth = 0;
};

struct StageContentDesc {
    u16 stage = 1;
    std::optional<StageTrackDesc> path, eye, third;
    std::optional<std::vector<StageEventDesc>> events[2];
    std::optional<StageWavesDesc> waves[2];
    std::optional<std::vector<StageTileDesc>> tiles;
    std::optional<std::vector<StageCellDesc>> maps[2];
};

std::vector<u8> write_stage_content(const StageContentDesc& desc);

}  // namespace tools
