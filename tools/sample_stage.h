// The stages of the sample data folder: every stage's program file holds
// stage content (tools/stage_content_writer.h) that its script can play,
// with the stage's model banks beside it.
//
// - The stages that follow camera tracks (1-6, 8, 10 and 15) get a level
//   path along y at the stage's length (in stages 2, 4 and 5 leaving it,
//   or starting low, where kinds act at fixed places of the stage's world;
//   stage 6's runs low over its structure, tools/sample/stage06_path.h),
//   an eye track looking down the path,
//   posts on both sides of it as events (in both game modes; stages 6 and
//   8 also a deck of plates under the path, stage 8 gates over it), and
//   the wave schedules of tools/sample_waves.h.
// - The boss stages with a tile floor (12, 13, 14 and 16) get a map of
//   floor tiles: chequered plates with a block on some of them.
// - Stages 9 and 19 read no content: their files hold the header only.
// A model bank is one kept block from the file's first word, so the
// events' and tiles' model words count the same whether the bank is loaded
// in a set or on its own.
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace sample_stage {

enum class Scenery : u8 { kNone, kPosts, kTiles };

struct StageRow {
    u16 stage;
    u16 program_file;
    u16 banks[2];       // model-bank files by game mode (0: none)
    i32 frames;         // the camera path's last frame (posts stages)
    u16 records;        // the stage's object records (events use fewer)
    i16 map_size;       // tile stages: cells on each side of the map
    i16 cell;           // tile stages: cell width and depth (geometry units)
    u32 colours[4];     // the scenery's colours: the posts' two, a deck's two (stages 6 and 8)
    Scenery scenery;
    i32 start_depth = 0;  // posts stages: the path's height over its first stretch (0: level)
    u16 low_frames = 0;   // the first stretch's frames (0: the usual)
    i32 start_behind = 0; // how far back along y the first stretch starts (its climb catches up)
};

inline constexpr u32 kStageCount = 15;
extern const StageRow kStages[kStageCount];

// The opening stage (the tests' short stage).
inline constexpr u32 kProgramFile = 37;   // prg/prg1.bin
inline constexpr u32 kBankFile0 = 65;     // r1/scr1.bin
inline constexpr u32 kBankFile1 = 66;     // r1/scr1S.bin
inline constexpr u16 kStage = 1;
inline constexpr i32 kLastFrame = 2160;
inline constexpr i32 kStep = 48;          // geometry units a frame along y

// The row of a stage id, or null.
const StageRow* stage_row(u16 stage);

}  // namespace sample_stage

// The program file of a stage id (its content) and one of its model banks.
std::vector<u8> sample_stage_content(u16 stage = sample_stage::kStage);
std::vector<u8> sample_stage_bank(u16 stage = sample_stage::kStage);
// The sample bytes of a resource file that is a stage's program file or
// model bank; false for any other file.
bool sample_stage_file(u32 file, std::vector<u8>& out);

}  // namespace tools
