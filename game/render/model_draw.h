// Model drawing on the four-frame refresh rota.
//
// A game object loads its transform (transform.h) and draws each model
// instance once per frame into g_current_ot, in the packets of
// g_packet_buffer_index. On most frames the groups are only re-projected and
// linked (the group table); on the instance's refresh frame, and on the
// first draw after a build (flag 0x80), the colours of lit primitives are
// recomputed through the per-kind handler tables.
//
// An instance is due when refresh flags & g_refresh_mask != 0; a due draw
// clears 0x80. g_refresh_mask is written by the game frame, right after it
// advances the phase: (1 << phase) | 0x80.
//
// Every draw first builds a missing packet buffer (model_instance_build_lazy)
// and returns 0 without drawing while that fails; else it returns 1.
// Null entries of the handler tables are skipped: a kind handler's group is
// stepped over by its records, a group handler's group is not drawn.
#pragma once
#include "game/render/draw_context.h"
#include "game/render/model.h"

extern u8 g_refresh_mask;

inline constexpr u32 kUnlitKindCount = kModelKindCount - kFirstUnlitKind;

// The constant handler tables the drawers walk with.
struct ModelDrawTableSet {
    GroupHandler* group[kFormCount];        // by packet form
    KindHandler* relight[kFirstUnlitKind];  // kinds 0..15
    KindHandler* fog[kModelKindCount];      // kinds 0..27
    GroupHandler* unlit[kUnlitKindCount];   // kind - 16: the kind's form
    // The fade table by kind (kinds 0..15, then kind - 16), and the colour
    // handlers of the unlit kinds; only kinds 4, 10, 18 and 22 have any.
    FadeKindHandler* fade[kFirstUnlitKind];
    FadeGroupHandler* fade_unlit[kUnlitKindCount];
    FadeColourHandler* fade_colour[kUnlitKindCount];
};
extern const ModelDrawTableSet g_model_draw_tables;

// The tables of an object that draws the indexed layout (its vertex and
// normal blocks passed at draw time): the indexed group handlers by form for
// plain frames, and on due frames its re-light handlers by kind and the
// indexed group handlers of the unlit kinds' forms. A null entry stands for
// a kind the owner's models do not hold: its groups are stepped over.
struct ModelDrawTables {
    IndexedGroupHandler* group[kFormCount];
    KindHandler* relight[kFirstUnlitKind];
    IndexedGroupHandler* unlit[kUnlitKindCount];
};

// The draw entry of an indexed-layout instance with the owner's tables and
// blocks, into g_current_ot: builds a missing buffer first (nothing drawn
// this frame while that fails: 0); a due instance is re-lit (bit 0x80
// cleared), else only projected and linked. 1 when drawn.
i32 model_draw_indexed(ModelInstance* instance, const ModelDrawTables& tables, ShortVector* vertices,
                       ShortVector* normals);

// True when the instance is due for re-lighting this frame.
inline bool model_instance_due(const ModelInstance* instance) {
    return (instance->refresh_flags & g_refresh_mask) != 0;
}

i32 model_draw(ModelInstance* instance);
i32 model_draw_plain(ModelInstance* instance);
i32 model_draw_fogged(ModelInstance* instance);
// The same with the table moved by s = bias >> 4 entries (clamped to
// -256..256): positive sorts farther away. Links stay inside the table.
i32 model_draw_biased(ModelInstance* instance, i32 bias);
i32 model_draw_plain_biased(ModelInstance* instance, i32 bias);
i32 model_draw_fogged_biased(ModelInstance* instance, i32 bias);
// Fogged drawing of a large model by where its box {x0, x1, y0, y1, z0, z1}
// lies against the fog band.
i32 model_draw_fog_ranged(ModelInstance* instance, const i16 box[6]);

// Fills g_draw_context for a walk: the ordering table, depth shift 2, the
// current buffer index and the blocks (vertices: indexed layout only).
DrawContext* draw_context_fill(PacketTag* ot, ShortVector* normals, ShortVector* vertices);

// The walks.
void model_draw_groups_main(ModelInstance* instance, PacketTag* ot, GroupHandler* const* table);
// The plain walk of an indexed-layout instance: table[form] (group,
// vertices, ot, 12, g_packet_buffer_index) for each group.
void model_draw_groups(ModelInstance* instance, PacketTag* ot, IndexedGroupHandler* const* table,
                       ShortVector* vertices);
// The due walk of an indexed-layout instance: the context gets the
// vertex and normal blocks; kinds 0..15 go to kind_table, 16..27 to
// group_table[kind - 16] with the vertex block, others are stepped over.
void model_draw_indexed_relit(ModelInstance* instance, PacketTag* ot, KindHandler* const* kind_table,
                              IndexedGroupHandler* const* group_table, ShortVector* vertices, ShortVector* normals);
void model_relight_draw(ModelInstance* instance, PacketTag* ot, KindHandler* const* kind_table,
                        GroupHandler* const* group_table);
void model_fog_draw(ModelInstance* instance, PacketTag* ot, KindHandler* const* table);

// The entry shift of a bias: (bias >> 4) clamped to -256..256.
i32 model_bias_entries(i32 bias);
