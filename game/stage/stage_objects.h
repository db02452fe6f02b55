// Stage objects: the static scenery models of a stage (buildings, ground
// pieces, structures), placed, drawn and removed by the stage's own record
// array, apart from the gameplay pools.
//
// A stage script starts one track in one of two forms:
// - an event track: a list of events sorted by start frame, each showing one
//   model at a fixed place while start <= g_stage_clock <= end (the stages
//   that follow camera tracks);
// - a tile track: an endless floor repeated from a small wrapping map of
//   tiles around the camera (the boss stages).
// Three task bodies run the tracks and then every active record once a
// frame: stage_events_task (task 14), stage_tiles_task (task 16) and
// stage_events_pools_task (task 15: gated by g_stage_objects_enable, it also
// runs the enemy and effect pools; the ending's backdrop uses it).
//
// Lifetime: the array is made by stage_objects_create at every script start
// (the previous stage's array, with the model instances of its live
// records, is freed then), cleared with the tracks by stage_work_clear, and
// the tracks stay active until the next stage clears them.
//
// Tiles halve their visibility work by frame parity: a scan tests only the
// cells whose hash has the frame's parity, a visible tile re-tests itself
// only on frames of its own parity, and new tiles alternate parities. The
// placed flags of a track index 15 x 15 cell hashes, so a cell is never
// placed twice while its object lives.
#pragma once
#include <cstddef>
#include "game/play/pools/object_pool.h"
#include "game/render/model.h"
#include "host/ptr32.h"
#include "host/types.h"

// One event of an event list (program data; read from the stage content).
struct StageEvent {
    i16 start;          // g_stage_clock of the first frame; negative ends the list
    i16 end;            // the object lives while g_stage_clock <= end
    i32 position[3];    // geometry units
    i16 depth_bias;     // handed to the biased model draw
    i16 record;         // the StageObject record the event uses
    i32 model_words;    // words from the model bank's entry 0 to the ModelData
};
static_assert(sizeof(StageEvent) == 24 && offsetof(StageEvent, position) == 4 &&
              offsetof(StageEvent, depth_bias) == 16 && offsetof(StageEvent, record) == 18 &&
              offsetof(StageEvent, model_words) == 20);

inline constexpr u8 kStageTileModel = 1;  // the only kind of tile

struct StageTile {
    u8 kind;            // kStageTileModel; any other kind is never placed
    u8 unused[3];
    i16 box[6];         // x0, x1, y0, y1, z0, z1 around the tile's origin
    u32 model_words;    // words from the model bank's entry 0
    u32 unused2;
};
static_assert(sizeof(StageTile) == 24 && offsetof(StageTile, box) == 4 && offsetof(StageTile, model_words) == 16);

struct StageTileCell {
    Ptr32<const StageTile> tile;
    i16 depth;          // the object's depth bias is depth >> 4, clamped to -256..256
    i16 unused;
};
static_assert(sizeof(StageTileCell) == 8);

// A cell to visit around the camera's cell; a list ends with the first
// entry whose continue flag is 0 (not visited).
struct StageTileVisit {
    i16 column;
    i16 row;
    i16 unused;
    i16 more;
};
static_assert(sizeof(StageTileVisit) == 8);

// The tile geometry of a boss stage.
struct StageTileLayout {
    i32 plane_height;
    i16 map_width, map_height;   // cells
    i16 cell_width, cell_depth;  // geometry units
};

inline constexpr u32 kStageTrackCount = 5;
inline constexpr u32 kTileHashes = 256;

struct StageTrack {
    u8 active;
    Ptr32<const StageTileCell> cell_map;    // tile tracks
    Ptr32<const StageEvent> event_cursor;   // event tracks: the next event not yet due
    Ptr32<const StageTileVisit> visits;     // tile tracks; scripts may replace it
    Ptr32<u32> model_bank;                  // entry 0 of the stage's model-bank file
    u8 placed[kTileHashes];                 // tile tracks: 1 per cell hash with a live tile
};

struct StageObject;
// Run with the record: 0 = run the (new) state again at once, nonzero = done
// for this frame.
using StageObjectState = i32(StageObject* object);

struct StageObject {
    Fn32<StageObjectState> state;
    Ptr32<StageTrack> owner;
    Ptr32<const StageEvent> event;   // event objects
    Ptr32<const StageTile> tile;     // tile objects
    i32 position[3];                 // tile objects: the tile's origin (geometry units)
    i16 cell_hash;                   // tile objects: index into the owner's placed flags
    i16 depth_bias;                  // tile objects: -256..256
    u8 active;                       // 1 while in use
    u8 parity;                       // tile objects: frame parity of the re-test
    u8 visible;                      // tile objects: the last test
    u8 countdown;                    // tile objects: tests left before an unseen tile ends
    ModelInstance instance;
};

extern StageTrack g_stage_tracks[kStageTrackCount];
extern Ptr32<StageObject> g_stage_objects;
extern u16 g_stage_object_count;
// Records by stage id (0 for the ids without stage objects).
extern const u16 g_stage_object_counts[kStageIdCount];
// Stages whose objects draw fogged, by stage id mod 20.
extern const u8 g_stage_fog_flags[20];
extern u8 g_stage_objects_fogged;
extern StageTileLayout g_tile_layout;
extern u8 g_tile_alloc_toggle;
extern u8 g_tile_parity_toggle;

// The layout row of a boss stage (stage ids 12 to 16; null otherwise).
const StageTileLayout* stage_tile_layout(i32 stage);

// Task entries (kTaskStageEvents, kTaskStageEventsPools, kTaskStageTiles).
void stage_events_task(void* params, u32 arg);
void stage_events_pools_task(void* params, u32 arg);
void stage_tiles_task(void* params, u32 arg);

// The record array of g_stage_id (none for a count of 0).
void stage_objects_create();
// All tracks inactive with no placed flags; every record inactive (the
// model instances of live records are freed).
void stage_work_clear();
// Track 0 as an event track: 0 without effect when it is already active.
// Zeroes g_stage_clock and takes the stage's fog flag.
StageTrack* stage_events_begin(const StageEvent* events, u32* model_bank);
// Track 0 as a tile track with the layout of g_stage_id (whether or not it
// is active).
StageTrack* stage_tiles_begin(const StageTileCell* cell_map, u32* model_bank, const StageTileVisit* visits);

void stage_events_place(StageTrack* track);
void stage_tiles_scan(StageTrack* track);
i32 stage_tile_place(StageTrack* track, const StageTileCell* cell, i32 hash, const i32 position[3]);
StageObject* stage_object_find_free();

i32 stage_event_init(StageObject* object);
i32 stage_event_draw(StageObject* object);
i32 stage_event_end(StageObject* object);
i32 stage_tile_init(StageObject* object);
i32 stage_tile_draw(StageObject* object);
i32 stage_tile_end(StageObject* object);

// The ModelData `words` words after the model bank's entry 0, or null when
// that lies outside the loaded bank file (or there is no bank).
ModelData* stage_model_at(u32* model_bank, i64 words);

// Blocks that live as long as the stage: their owner frees them, and any
// left when the next stage's script starts (their task was killed) are
// freed then. At most kStageBlockCount at a time; null when none is free.
inline constexpr u32 kStageBlockCount = 8;
void* stage_block_alloc(u32 bytes);
void stage_block_free(void* block);
void stage_blocks_release();
