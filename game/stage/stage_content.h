// The content of a stage: its camera tracks, the event lists and wave
// schedules of the two game modes, and the tile maps of the boss stages.
//
// The content is data of the stage's program file (the prg file that every
// stage's resource set loads first, and prgEnd.bin for the ending's
// backdrop scene). Its layout, little-endian throughout:
//   0   u8[4] tag "STG1"
//   4   u16 stage id (must name the stage whose file it is)
//   6   u16 section count n
//   8   n section entries of 12 bytes: u16 kind, u16 unused, u32 offset
//       and u32 length in bytes, both counted from the file's start
// Sections by kind (each at most once; a missing one is empty):
//   path, eye and third track   i16 last frame, u16 key count, the keys
//                               (40 bytes each, as keyframe_spline_eval reads them)
//   events of mode 0 and 1      StageEvent records of 24 bytes; the list
//                               ends with the section or at a negative start
//   waves of mode 0 and 1       u32 n, n u32 offsets of the words holding
//                               follow-up script addresses, then the scripts:
//                               the mode's schedule first; a follow-up word
//                               holds the byte offset of its script from the
//                               schedule's start, the offsets counted the same;
//                               the scripts are checked as the interpreter
//                               reads them (wave_scripts_check)
//   tiles                       StageTile records of 24 bytes (the model word
//                               at 16 counted from the model bank's entry 0)
//   tile maps of mode 0 and 1   map width x height cells of 8 bytes: u32
//                               index into the tiles, i16 depth word, i16 unused
//
// A file that is not in this layout (the original program files hold code)
// or that is damaged gives an empty content: every track empty (the stage
// ends as it begins), no events, waves or tiles; one debug line says why,
// and "STAGE DATA ERROR" names the file on the error frame (once for the
// file, data_file_error). An empty file gives an empty content too, told as
// a missing one is ("PC-FILE OPEN ERROR" and its path). The keys of a track
// must come in frame order.
#pragma once
#include "game/play/motion/motion.h"
#include "game/stage/stage_objects.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr const char* kStageDataErrorMessage = "STAGE DATA ERROR";

namespace stage_content_layout {

inline constexpr u32 kTag = 0x31475453;  // "STG1"
inline constexpr u32 kHeaderBytes = 8;
inline constexpr u32 kSectionBytes = 12;
inline constexpr u32 kTrackHeaderBytes = 4;
inline constexpr u32 kEventBytes = 24;
inline constexpr u32 kTileBytes = 24;
inline constexpr u32 kCellBytes = 8;

enum SectionKind : u16 {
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
    kSectionKinds = 11,
};

}  // namespace stage_content_layout

enum StageTrackSlot : u32 { kTrackPath = 0, kTrackEye = 1, kTrackThird = 2, kStageTrackSlots = 3 };

struct StageContent {
    SplineTrack tracks[kStageTrackSlots];  // {null, 0, 0} when missing
    // By game mode; null when missing.
    Ptr32<const StageEvent> events[2];
    Ptr32<const u8> waves[2];
    Ptr32<const StageTileCell> maps[2];
};

// The program file of a stage id (prgEnd.bin for the ending's backdrop);
// -1 for the ids without a stage.
i32 stage_program_file(i32 stage);

// Reads the content of the stage from its loaded program file into a block
// of its own, freeing the block of the previous stage; the current content.
const StageContent& stage_content_open(i32 stage);
// The same from bytes in memory (the program file's data).
const StageContent& stage_content_read(i32 stage, const u8* bytes, u32 size);
// The current content (empty before the first open).
const StageContent& stage_content();

// Track slot, events, waves and tile map of the current content for the
// game mode (0 or 1).
const SplineTrack* stage_track(StageTrackSlot slot);
const StageEvent* stage_events_of(u32 mode);
u32 stage_waves_of(u32 mode);
const StageTileCell* stage_map_of(u32 mode);
