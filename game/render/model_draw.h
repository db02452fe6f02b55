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

// The constant handler tables the drawers walk with.
struct ModelDrawTableSet {
    GroupHandler* group[kFormCount];        // by packet form
    KindHandler* relight[kFirstUnlitKind];  // kinds 0..15
    KindHandler* fog[kModelKindCount];      // kinds 0..27
    GroupHandler* unlit[kModelKindCount - kFirstUnlitKind];  // kind - 16: the kind's form
};
extern const ModelDrawTableSet g_model_draw_tables;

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

// The walks.
void model_draw_groups_main(ModelInstance* instance, PacketTag* ot, GroupHandler* const* table);
void model_relight_draw(ModelInstance* instance, PacketTag* ot, KindHandler* const* kind_table,
                        GroupHandler* const* group_table);
void model_fog_draw(ModelInstance* instance, PacketTag* ot, KindHandler* const* table);

// The entry shift of a bias: (bias >> 4) clamped to -256..256.
i32 model_bias_entries(i32 bias);
