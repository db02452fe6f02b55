// The indexed model builder of the morphing and scaled objects of the boss
// stages 13 and 19 (the satellite units, the drones): their packets carry
// vertex byte offsets instead of vertex copies, so the object draws the same
// packets over the vertex array it computes each frame. One body, the
// renderer's indexed layout (game/render/model.h).
#pragma once
#include "game/render/model.h"
#include "host/types.h"

// Layout 1, fog state 0, a refresh phase, then allocate and fill: 1. When
// memory is short the instance stays {model, no buffer, object index}: 0.
inline i32 indexed_model_build(ModelInstance* instance, ModelData* model, u32 object) {
    return model_instance_build_indexed(instance, model, object);
}
// The same without touching layout, fog and phase: the drawers call it while
// the instance has no buffer yet and draw nothing while it fails.
inline i32 indexed_model_build_retry(ModelInstance* instance, ModelData* model, u32 object) {
    return model_instance_build_indexed_retry(instance, model, object);
}
// Relocates the model, points the instance at the object and writes the
// packet buffer into `buffer` (model_part_size words).
inline void indexed_model_fill(ModelInstance* instance, ModelData* model, u32* buffer, u32 object) {
    model_build_indexed(instance, model, buffer, object);
}

// ---- Drawing tables and morph tables of the indexed objects ------------------------------------

#include "game/render/group_draw.h"
#include "game/render/model_draw.h"
#include "game/render/relight_handlers.h"

// The tables of an object that draws its own vertex blocks: the indexed
// group handlers by form, re-light handlers for the lit kinds its models
// use (F3, FT3, F4 and FT4; the other lit kinds' groups are stepped over),
// and the indexed group handlers of the unlit kinds' forms. Each owner keeps
// its own copy (same contents, apart by address).
constexpr ModelDrawTables indexed_draw_tables() {
    return {
        .group = {group_draw_indexed_ft3, group_draw_indexed_ft4, group_draw_indexed_gt3, group_draw_indexed_gt4,
                  group_draw_indexed_f3, group_draw_indexed_f4, group_draw_indexed_g3, group_draw_indexed_g4},
        .relight = {model_relight_indexed_kind0, nullptr, nullptr, nullptr, model_relight_indexed_kind4, nullptr,
                    model_relight_indexed_kind6, nullptr, nullptr, nullptr, model_relight_indexed_kind10, nullptr,
                    nullptr, nullptr, nullptr, nullptr},
        .unlit = {group_draw_indexed_f3, group_draw_indexed_g3, group_draw_indexed_ft3, group_draw_indexed_gt3,
                  group_draw_indexed_f4, group_draw_indexed_g4, group_draw_indexed_ft4, group_draw_indexed_gt4,
                  group_draw_indexed_g3, group_draw_indexed_gt3, group_draw_indexed_g4, group_draw_indexed_gt4},
    };
}

// A morph table entry of a resource file, P = its address:
//   +4 u32 vertex delta base d, +8 u32 normal delta base d',
// then one 16-byte row per morphing part, row r at R = P + 12 + 16 r:
//   R u32 vertex count, R+4 i16 delta index c, R+6 i16 first vertex,
//   R+8 u32 normal count, R+12 i16 delta index c', R+14 i16 first normal;
// the vertex deltas start at P + 4 + 4 (d + 2c), the normal deltas at
// P + 4 + 4 (d' + 2c'). A shape entry (the complete lists of a morph
// stage's start) keeps its vertices at P + 4 + 4d and its normals at
// P + 4 + 4d', the counts where a table has them.
struct MorphRun {
    ShortVector* vectors;  // null with count 0
    i32 count;
    i32 first;
};
struct MorphTable {
    MorphRun vertices, normals;
};
// Reads row `row` of the entry against the loaded file and the object it
// morphs: a run that leaves the file or the object's vertex or normal
// block, or a file too short for the row, refuses it (false). A shape must
// hold at least the object's counts; its runs then cover the whole object.
bool morph_table_read(i32 file, i32 entry, const ModelObject& object, MorphTable* out, u32 row = 0);
bool morph_shape_read(i32 file, i32 entry, const ModelObject& object, MorphTable* out);
// The object's base vertices and normals, then the table's runs x w / 4096.
void morph_blend(ShortVector* vertices, ShortVector* normals, const ModelObject& object, const MorphTable& table,
                 i32 w);
// The shape's lists, then the table's runs x w / 4096.
void morph_blend_from(ShortVector* vertices, ShortVector* normals, const ModelObject& object, const MorphTable& shape,
                      const MorphTable& table, i32 w);
// Morph blocks of the object's vertex and normal counts for both packet
// buffers. False when an allocation fails: what was made is freed.
bool morph_pairs_alloc(Ptr32<ShortVector> (&vertices)[2], Ptr32<ShortVector> (&normals)[2], const ModelObject& object);
void morph_pairs_free(Ptr32<ShortVector> (&vertices)[2], Ptr32<ShortVector> (&normals)[2]);
