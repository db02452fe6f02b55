// The beam: a shot-pool object with no behaviour of its own, steered by its
// owner (a boss or a large enemy). It draws a long beam model along the x
// axis of the transform its owner gives it, scaled across by its width, and
// lays a chain of collision shapes along it: for each of eight rings a box
// and a sphere, then one edge line down each side. A second service turns
// a 16-colour palette once a frame, which animates the beam's colours.
//
// The source is kept once per stage that uses it (stages 19, 9 and 6), each
// copy with its own model file, palette buffer and ring hull; the owner
// operations that touch no copy's data (set, stop) are one body for all.
//
// How owners use it, in the order the beam relies on: spawn the copy's type
// id with spawn_shot and keep the handle (shot_handle_store); every frame
// compute the beam's transform and call boss_beam_set (harmless = 1 draws
// it without shapes); call boss_beam_stop once to end it; treat a 0 from
// boss_beam_set as the end of the beam. A stop before the beam's first run
// is undone by that run. A stopped beam disappears at once and its record
// is freed one frame later.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/object_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "game/runtime/stage_ids.h"
#include "host/types.h"

// The copies: the suffix of their owner operations follows this order.
enum BeamCopy : u8 { kBeamStage19, kBeamStage9, kBeamStage6, kBeamCopyCount };
struct BeamRow {
    StageId stage;
    u16 shot_row;    // the row of the stage's shot list
    i32 model_file;  // the beam model is entry 2 of it
};
inline constexpr BeamRow kBeamRows[] = {
    {.stage = kStage19, .shot_row = 2, .model_file = 105},
    {.stage = kStage9, .shot_row = 3, .model_file = 216},
    {.stage = kStage6, .shot_row = 0, .model_file = 200},
};
static_assert(std::size(kBeamRows) == kBeamCopyCount);
inline constexpr u32 kBeamModelEntry = 2;

inline constexpr i32 kBeamRings = 8;
inline constexpr i32 kBeamRingSpacing = 608;  // geometry units along x
inline constexpr i16 kBeamLength = 4940;
inline constexpr i32 kBeamUnitGain = 4096;
// Where the palette goes: one row that all copies share.
inline constexpr VramRect kBeamPaletteRect{800, 283, 16, 1};
inline constexpr i32 kBeamPaletteSize = 16;

// BeamRecord::flags bit 0: in the live state the first run is done, in the
// end state the undrawn frame has passed.
inline constexpr u32 kBeamOnce = 1;

struct BeamRecord {
    ShotRecord header;  // extra: the drawing's depth bias (0)
    u32 flags;
    Matrix transform;   // written by boss_beam_set; zero until then
    i16 width;          // 4.12, across the beam
    u16 frames_drawn;
    i16 length;
    u8 finish;          // boss_beam_stop's request
    u8 harmless;        // 1: drawn, no shapes
    i32 gain;           // the drawn width is width x gain / 4096
    ModelInstance model;
    Matrix section_transform;
    CollisionShape ring_boxes[kBeamRings];
    Matrix ring_transforms[kBeamRings];
    CollisionShape ring_spheres[kBeamRings];
    LongVector sphere_centres[kBeamRings];
    CollisionShape edge_lines[2];      // the +y side, then the -y side
    LongVector edge_a[kBeamRings];     // world units; mapped to the playfield near it
    LongVector edge_b[kBeamRings];
    u8 copy;                           // BeamCopy, stored by the entry
    u8 pad[3];
};
static_assert(offsetof(BeamRecord, flags) == 52 && offsetof(BeamRecord, transform) == 56 &&
              offsetof(BeamRecord, width) == 88 && offsetof(BeamRecord, finish) == 94 &&
              offsetof(BeamRecord, gain) == 96 && offsetof(BeamRecord, model) == 100);

// The type entries of the copies (rows of their stages' shot lists).
i32 boss_beam_init(void* record, BeamCopy copy);
template <BeamCopy C>
i32 beam_entry_n(void* record) {
    return boss_beam_init(record, C);
}
inline constexpr auto& beam_entry = beam_entry_n<kBeamStage19>;
inline constexpr auto& beam_entry_copy2 = beam_entry_n<kBeamStage9>;
inline constexpr auto& beam_entry_copy3 = beam_entry_n<kBeamStage6>;
// The copies' shot-list rows, by BeamCopy.
extern const std::array<ObjectTypeEntry, kBeamCopyCount> g_beam_rows;
inline u32 beam_type_id(BeamCopy copy) { return stage_type_id(kBeamRows[copy].shot_row); }

// The states, shared by the copies (named apart from the boss-stage
// effect library's beam states).
i32 boss_beam_run(void* record);
i32 boss_beam_end(void* record);
void boss_beam_draw(BeamRecord* beam);

// Owner operations. set: the transform (copied whole) and the width, and
// harmless = bit 0 of the argument, used from the next draw on; 1, or 0 for
// a stale handle (nothing written). stop: 1, or 0 for a stale handle or a
// beam already told to stop.
i32 boss_beam_set(ObjectHandle* handle, const Matrix* transform, i16 width, u8 harmless);
i32 boss_beam_set_copy2(ObjectHandle* handle, const Matrix* transform, i16 width, u8 harmless);
i32 boss_beam_set_copy3(ObjectHandle* handle, const Matrix* transform, i16 width, u8 harmless);
i32 boss_beam_stop(ObjectHandle* handle);
i32 boss_beam_stop_copy2(ObjectHandle* handle);
i32 boss_beam_stop_copy3(ObjectHandle* handle);

// The palette turn of a copy: entry i of its buffer = colour
// (g_frame_counter + i) & 15, uploaded to kBeamPaletteRect (keeping the
// texture cache). It depends on the frame counter alone, so two calls in
// one frame agree. The _step names are the same turn.
void boss_beam_palette_cycle();
void boss_beam_palette_cycle_copy2();
void boss_beam_palette_cycle_copy3();
void boss_beam_palette_step();
void boss_beam_palette_step_copy2();
void boss_beam_palette_step_copy3();
// The colours and each copy's buffer; the buffers are cleared at every
// stage's start.
extern const u16 beam_palette_colours[kBeamPaletteSize];
extern u16 g_beam_palette_buffer[kBeamCopyCount][kBeamPaletteSize];
void beam_palette_reset();
