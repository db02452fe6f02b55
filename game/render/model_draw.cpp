/*
 * Draws model instances from their prebuilt packet buffers into the ordering table at
 * g_current_ot. Each entry point builds a missing buffer first, then runs one of two walks. The
 * plain walk goes over the groups alone and picks a handler by form. The walk for an instance
 * whose refresh is due goes over groups and model records side by side and picks by record kind,
 * so that colours can be worked out again. Biased variants run the same draws with g_current_ot
 * shifted for the length of the call.
 */
#include "game/render/model_draw.h"

#include <algorithm>
#include "game/render/fog.h"
#include "game/render/group_draw.h"
#include "game/render/ot_links.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/fade.h"
#include "game/render/fog_handlers.h"
#include "game/render/relight_handlers.h"
#include "game/runtime/display.h"

// The start value holds the kRefreshNow bit and the bit of phase 0.
u8 g_refresh_mask = 0x80 | 1;
// One context shared by all record walks: each walk fills it again before its first handler runs,
// so its contents hold only for the walk in progress.
DrawContext g_draw_context;

// The tables are indexed differently: group by packet form, relight and fog by record kind, unlit
// by kind - 16. The unlit order must therefore follow g_model_kind_forms from kind 16 on: kind 18
// gives slot 2, the FT3 drawer, and its form there is kFormFT3. The fade tables fill only the
// slots of the flat textured kinds 4, 10, 18 and 22.
const ModelDrawTableSet g_model_draw_tables = {
    .group = {group_draw_ft3, group_draw_ft4, group_draw_gt3, group_draw_gt4, group_draw_f3, group_draw_f4,
              group_draw_g3, group_draw_g4},
    .relight = {model_relight_kind0, model_relight_kind1, model_relight_kind2, model_relight_kind3,
                model_relight_kind4, model_relight_kind5, model_relight_kind6, model_relight_kind7,
                model_relight_kind8, model_relight_kind9, model_relight_kind10, model_relight_kind11,
                model_relight_kind12, model_relight_kind13, model_relight_kind14, model_relight_kind15},
    .fog = {model_fog_kind0,  model_fog_kind1,  model_fog_kind2,  model_fog_kind3,  model_fog_kind4,
            model_fog_kind5,  model_fog_kind6,  model_fog_kind7,  model_fog_kind8,  model_fog_kind9,
            model_fog_kind10, model_fog_kind11, model_fog_kind12, model_fog_kind13, model_fog_kind14,
            model_fog_kind15, model_fog_kind16, model_fog_kind17, model_fog_kind18, model_fog_kind19,
            model_fog_kind20, model_fog_kind21, model_fog_kind22, model_fog_kind23, model_fog_kind24,
            model_fog_kind25, model_fog_kind26, model_fog_kind27},
    .unlit = {group_draw_f3, group_draw_g3, group_draw_ft3, group_draw_gt3, group_draw_f4, group_draw_g4,
              group_draw_ft4, group_draw_gt4, group_draw_g3, group_draw_gt3, group_draw_g4, group_draw_gt4},
    .fade = {nullptr, nullptr, nullptr, nullptr, model_fade_kind4, nullptr, nullptr, nullptr, nullptr, nullptr,
             model_fade_kind10, nullptr, nullptr, nullptr, nullptr, nullptr},
    .fade_unlit = {nullptr, nullptr, group_draw_faded_ft3, nullptr, nullptr, nullptr, group_draw_faded_ft4, nullptr,
                   nullptr, nullptr, nullptr, nullptr},
    .fade_colour = {nullptr, nullptr, fade_colour_ft3, nullptr, nullptr, nullptr, fade_colour_ft4, nullptr, nullptr,
                    nullptr, nullptr, nullptr},
};

namespace {

constexpr i32 kModelDepthBits = 12;
// Equals 1 << kModelDepthBits, so the two have to change together.
constexpr i32 kMainOtEntries = 4096;
constexpr i32 kMaxBiasEntries = 256;

// A missing buffer is built first; false while memory stays short.
bool ensure_built(ModelInstance* instance) {
    if (instance->packets) return true;
    // In the unbuilt state left by a failed allocation, object holds the ModelData address, which
    // is why the cast is right here and wrong once a buffer exists.
    return model_instance_build_lazy(instance, reinterpret_cast<ModelData*>(instance->object.get()),
                                     instance->object_index) != 0;
}

u32* group_at(const ModelInstance* instance, u32 i) { return from32<u32>(instance->packets[1 + i]); }

// The skip of a group the walk does not hand to a kind handler.
u32* skip_records(u32* records, u32 header) { return records + record_length_words(records) * group_count(header); }

// The walk of the re-light and fog draws: one kind table for kinds below
// `kind_limit`; for kind - 16 up to 27 (when kind_limit is 16) `unlit`
// (group, kind - 16) draws the group.
template <class Unlit>
void kind_walk(ModelInstance* instance, PacketTag* ot, KindHandler* const* kind_table, u32 kind_limit,
               ShortVector* vertices, ShortVector* normals, Unlit unlit) {
    const u32 groups = instance->packets[0];
    if (groups == 0) return;  // also the empty buffer of a refused model
    DrawContext* c = draw_context_fill(ot, normals, vertices);
    // Records and groups advance in step: group i was built from the i-th run of records, so r
    // must stand at that run's first record on every pass.
    u32* r = instance->object->records.get();
    for (u32 i = 0; i < groups; ++i) {
        u32* group = group_at(instance, i);
        // The first record speaks for the whole group, because records of one run share the header
        // byte that holds the kind.
        const u32 k = record_kind(r);
        if (k < kind_limit) {
            // A handler returns the record after the group's last one. A wrong return would
            // misalign every later group.
            if (KindHandler* h = kind_table[k])
                r = h(c, group, r);
            else
                r = skip_records(r, *group);
        } else {
            // Kinds of 28 and above are not drawn, but their records still have to be stepped
            // over. Five records of 3 words move r by 15 words.
            if (k >= kFirstUnlitKind && k < kModelKindCount) unlit(group, k - kFirstUnlitKind);
            r = skip_records(r, *group);
        }
    }
}

void copied_walk(ModelInstance* instance, PacketTag* ot, KindHandler* const* kind_table, u32 kind_limit,
                 GroupHandler* const* group_table) {
    // kind_walk makes the same test, but too late for this call: its normals argument is read
    // through instance->object before it is entered.
    if (instance->packets[0] == 0) return;
    // No vertex block is passed, since slots of the copied layout carry their own vertices.
    kind_walk(instance, ot, kind_table, kind_limit, nullptr, instance->object->normals.get(),
              [group_table](u32* group, u32 unlit) {
                  // A null table or a null entry leaves the group undrawn; the walk goes on with
                  // the next one.
                  if (GroupHandler* h = group_table ? group_table[unlit] : nullptr)
                      h(group, g_draw_context.ot.get(), kModelDepthBits, g_draw_context.buffer_index);
              });
}

// Draws with g_current_ot moved by the bias's entries, links kept inside
// the table.
template <class Draw>
i32 draw_biased(i32 bias, Draw draw) {
    PacketTag* const table = g_current_ot;
    const OtLinkBounds saved = g_ot_link_bounds;
    // The bounds come from the unshifted table and span entries 0 to 4095, so they must be set
    // from it and not from the moved pointer.
    g_ot_link_bounds = {table, table + (kMainOtEntries - 1)};
    g_current_ot = table + model_bias_entries(bias);
    const i32 result = draw();
    // Restored whether or not the draw succeeded, so later draws see the unbiased table.
    g_current_ot = table;
    g_ot_link_bounds = saved;
    return result;
}

}  // namespace

DrawContext* draw_context_fill(PacketTag* ot, ShortVector* normals, ShortVector* vertices) {
    DrawContext& c = g_draw_context;
    c.ot = ot;
    c.depth_shift = 2;
    c.buffer_index = g_packet_buffer_index;
    c.normals = normals;
    c.vertices = vertices;
    return &c;
}

// The shift rounds down, not towards zero: 15 gives 0 entries, 16 gives 1 and -1 gives -1. A bias
// of 5000 would give 312 and is held to 256.
i32 model_bias_entries(i32 bias) { return std::clamp(bias >> 4, -kMaxBiasEntries, kMaxBiasEntries); }

void model_draw_groups_main(ModelInstance* instance, PacketTag* ot, GroupHandler* const* table) {
    const u32 groups = instance->packets[0];
    for (u32 i = 0; i < groups; ++i) {
        u32* group = group_at(instance, i);
        // This test has to come before the mask: 0xFF & 7 is 7, which would send the group to the
        // G4 drawer.
        if (group_form(*group) == kFormNone) continue;
        if (GroupHandler* h = table[(*group >> 16) & 7]) h(group, ot, kModelDepthBits, g_packet_buffer_index);
    }
}

void model_relight_draw(ModelInstance* instance, PacketTag* ot, KindHandler* const* kind_table,
                        GroupHandler* const* group_table) {
    // Lit kinds go to the kind handlers; unlit ones have no normals to light and go to the plain
    // group drawers.
    copied_walk(instance, ot, kind_table, kFirstUnlitKind, group_table);
}

void model_fog_draw(ModelInstance* instance, PacketTag* ot, KindHandler* const* table) {
    // With the limit at 28 every valid kind has a handler slot, so the group table is never
    // consulted and may be null.
    copied_walk(instance, ot, table, kModelKindCount, nullptr);
}

void model_draw_groups(ModelInstance* instance, PacketTag* ot, IndexedGroupHandler* const* table,
                       ShortVector* vertices) {
    const u32 groups = instance->packets[0];
    for (u32 i = 0; i < groups; ++i) {
        u32* group = group_at(instance, i);
        if (group_form(*group) == kFormNone) continue;
        // The mask also drops the indexed layout's offset of 8: form byte 9 gives 1, FT4. The
        // vertex block goes along because these slots hold only byte offsets into it.
        if (IndexedGroupHandler* h = table[(*group >> 16) & 7])
            h(group, vertices, ot, kModelDepthBits, g_packet_buffer_index);
    }
}

void model_draw_indexed_relit(ModelInstance* instance, PacketTag* ot, KindHandler* const* kind_table,
                              IndexedGroupHandler* const* group_table, ShortVector* vertices, ShortVector* normals) {
    kind_walk(instance, ot, kind_table, kFirstUnlitKind, vertices, normals, [&](u32* group, u32 unlit) {
        if (IndexedGroupHandler* h = group_table[unlit])
            h(group, vertices, g_draw_context.ot.get(), kModelDepthBits, g_draw_context.buffer_index);
    });
}

i32 model_draw_indexed(ModelInstance* instance, const ModelDrawTables& tables, ShortVector* vertices,
                       ShortVector* normals) {
    // The retry must be the indexed one, as the other lazy build would lay out slots with vertex
    // copies that these drawers do not expect.
    if (!instance->packets &&
        !model_instance_build_indexed_retry(instance, reinterpret_cast<ModelData*>(instance->object.get()),
                                            instance->object_index))
        return 0;
    if (model_instance_due(instance)) {
        // Only the one-time request is cleared and the phase bit stays: 0x84 becomes 0x04, so the
        // instance keeps its turn.
        instance->refresh_flags &= 0x7F;
        model_draw_indexed_relit(instance, g_current_ot, tables.relight, tables.unlit, vertices, normals);
    } else {
        model_draw_groups(instance, g_current_ot, tables.group, vertices);
    }
    return 1;
}

i32 model_draw(ModelInstance* instance) {
    if (!ensure_built(instance)) return 0;
    if (model_instance_due(instance)) {
        instance->refresh_flags &= 0x7F;
        model_relight_draw(instance, g_current_ot, g_model_draw_tables.relight, g_model_draw_tables.unlit);
    } else {
        model_draw_groups_main(instance, g_current_ot, g_model_draw_tables.group);
    }
    return 1;
}

i32 model_draw_plain(ModelInstance* instance) {
    if (!ensure_built(instance)) return 0;
    // refresh_flags is neither read nor changed, so a pending request waits for a draw that
    // honours it.
    model_draw_groups_main(instance, g_current_ot, g_model_draw_tables.group);
    return 1;
}

i32 model_draw_fogged(ModelInstance* instance) {
    if (!ensure_built(instance)) return 0;
    if (model_instance_due(instance)) {
        instance->refresh_flags &= 0x7F;
        model_fog_draw(instance, g_current_ot, g_model_draw_tables.fog);
    } else {
        model_draw_groups_main(instance, g_current_ot, g_model_draw_tables.group);
    }
    return 1;
}

i32 model_draw_biased(ModelInstance* instance, i32 bias) {
    // The inner draw reads g_current_ot when it runs, which is how the bias reaches it without a
    // parameter.
    return draw_biased(bias, [instance] { return model_draw(instance); });
}
i32 model_draw_plain_biased(ModelInstance* instance, i32 bias) {
    return draw_biased(bias, [instance] { return model_draw_plain(instance); });
}
i32 model_draw_fogged_biased(ModelInstance* instance, i32 bias) {
    return draw_biased(bias, [instance] { return model_draw_fogged(instance); });
}

i32 model_draw_fog_ranged(ModelInstance* instance, const i16 box[6]) {
    if (!ensure_built(instance)) return 0;
    if (!model_instance_due(instance)) {
        // fog_state stays as it was, so a box that has crossed a fog limit is noticed at the next
        // due draw.
        model_draw_groups_main(instance, g_current_ot, g_model_draw_tables.group);
        return 1;
    }
    instance->refresh_flags &= 0x7F;

    const BoxCorners corners = project_box_corners(box);
    const i32* depths = corners.depth;
    // The nearest and farthest of the eight corners stand for the whole model in the tests below.
    const i32 nearest = *std::min_element(depths, depths + 8);
    const i32 farthest = *std::max_element(depths, depths + 8);

    if (farthest < g_fog_near) {
        // Wholly in front of the fog: one fogged re-light restores the
        // unfogged colours, then plain draws while it stays there.
        if (instance->fog_state >= 0) {
            instance->fog_state = -1;
            model_fog_draw(instance, g_current_ot, g_model_draw_tables.fog);
        } else {
            model_draw_groups_main(instance, g_current_ot, g_model_draw_tables.group);
        }
    } else if (nearest <= g_fog_far) {
        // Reached when the box overlaps the band, limits included. With limits of 1000 and 3000,
        // depths 2900 to 3400 land here. Colours are redone at each due draw, as they vary with
        // depth inside the band.
        instance->fog_state = 0;
        model_fog_draw(instance, g_current_ot, g_model_draw_tables.fog);
    } else if (instance->fog_state > 0 && g_fog_countdown == 0) {
        // Beyond the fog the colours are settled after one fog draw, unless g_fog_countdown is
        // running, which forces them to be redone.
        model_draw_groups_main(instance, g_current_ot, g_model_draw_tables.group);
    } else {
        instance->fog_state = 1;
        model_fog_draw(instance, g_current_ot, g_model_draw_tables.fog);
    }
    return 1;
}
