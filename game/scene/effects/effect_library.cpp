/*
 * Creates and frees effect instances through one table of operations shared by the stage copies.
 * Creation maps a copy's type number to an FxType, copies that row's operations into the instance
 * and allocates its work area; release runs the term on that area, then frees both. The terms and
 * colour setters below are shared helpers that work on raw word positions.
 */
#include "game/scene/effects/effect_library.h"

#include "game/runtime/heap.h"
#include "game/runtime/shared_states.h"
#include "game/scene/effects/fx_beam.h"
#include "game/scene/effects/fx_flat.h"
#include "game/scene/effects/fx_shared.h"
#include "game/scene/effects/fx_rings.h"
#include "game/scene/effects/fx_sprites.h"

// Creation indexes this table by FxType, so rows follow the enum's order. The streak and both
// billboards share fx_quad_init and differ in their draws.
constexpr EffectInstanceType g_fx_types[kFxTypeCount] = {
    {.type = kFxPlaneRing, .init = fx_plane_ring_init, .draw = fx_plane_ring_draw, .term = fx_term_free_block,
     .work_size = sizeof(FxPlaneRingWork)},
    {.type = kFxTieredRing, .init = fx_tiered_ring_init, .draw = fx_tiered_ring_draw, .term = fx_term_free_blocks3,
     .work_size = sizeof(FxTieredRingWork)},
    {.type = kFxGlowRing, .init = fx_glow_ring_init, .draw = fx_glow_ring_draw, .term = fx_term_free_blocks3,
     .work_size = sizeof(FxGlowRingWork)},
    {.type = kFxBeam, .init = fx_beam_init, .draw = fx_beam_draw, .term = fx_term_free_block,
     .work_size = sizeof(FxBeamWork)},
    {.type = kFxTile, .init = fx_tile_init, .draw = fx_tile_draw, .term = fx_term_none,
     .work_size = sizeof(FxTileWork)},
    {.type = kFxFlare, .init = fx_flare_init, .draw = fx_flare_draw, .term = fx_term_none,
     .work_size = sizeof(FxFlareWork)},
    {.type = kFxStreak, .init = fx_quad_init, .draw = fx_streak_draw, .term = fx_term_none,
     .work_size = sizeof(FxStreakWork)},
    {.type = kFxWedge, .init = fx_wedge_init, .draw = fx_wedge_draw, .term = fx_term_none,
     .work_size = sizeof(FxWedgeWork)},
    {.type = kFxPlate, .init = fx_plate_init, .draw = fx_plate_draw, .term = fx_term_free_block,
     .work_size = sizeof(FxPlateWork)},
    {.type = kFxHalo, .init = fx_halo_init, .draw = fx_halo_draw, .term = fx_halo_term,
     .work_size = sizeof(FxHaloWork)},
    {.type = kFxBillboard, .init = fx_quad_init, .draw = fx_billboard_draw, .term = fx_term_none,
     .work_size = sizeof(FxBillboardWork)},
    {.type = kFxBillboardFog, .init = fx_quad_init, .draw = fx_billboard_fog_draw, .term = fx_term_none,
     .work_size = sizeof(FxBillboardWork)},
};
// A misplaced row would give a type another type's operations. Creation allocates work_size / 4
// words, so a remainder would be cut off the work area.
static_assert([] {
    for (u32 t = 0; t < kFxTypeCount; ++t)
        if (g_fx_types[t].type != t || g_fx_types[t].work_size % 4 != 0) return false;
    return true;
}());

EffectInstance* effect_instance_create_in(u32 type, const EffectLibraryTable& table) {
    // Unused entries of rows are 0, which is kFxPlaneRing; without this test type 7 on stage 13
    // would yield a plane ring.
    if (type >= table.row_count) return nullptr;
    auto* instance = static_cast<EffectInstance*>(mem_alloc_words(sizeof(EffectInstance) / 4));
    if (!instance) return nullptr;
    // Type 1 on stage 15 reads rows[1], kFxGlowRing, and so takes row 2.
    const EffectInstanceType& row = g_fx_types[table.rows[type]];
    instance->init = row.init;
    instance->draw = row.draw;
    instance->term = row.term;
    void* work = mem_alloc_words(row.work_size / 4);
    if (!work) {
        mem_free(instance);
        return nullptr;
    }
    instance->work = static_cast<u8*>(work);
    return instance;
}

void effect_instance_release(Ptr32<EffectInstance>& slot) {
    EffectInstance* fx = slot.get();
    if (!fx) return;
    // The term reads block pointers from the work area, so it must run before that is freed; the
    // instance goes last because it holds the work pointer.
    fx->term.get()(fx->work.get());
    mem_free(fx->work.get());
    mem_free(fx);
    slot = nullptr;
}

void fx_term_free_block(void* work) {
    const Ptr32<u8> block = *static_cast<const Ptr32<u8>*>(work);
    if (block) mem_free(block.get());
}

void fx_term_free_blocks3(void* work) {
    // Pointers are one word each, so i selects the word; those an interrupted init left null are
    // skipped.
    for (int i = 0; i < 3; ++i) fx_term_free_block(static_cast<Ptr32<u8>*>(work) + i);
}

void fx_term_none(void*) { do_nothing(); }

void fx_set_color_ft4(void* packet, const u32* slot) { fx_put32(packet, 4, slot[0]); }

// slot[1] and slot[3] are skipped because they belong to the other buffer's colours.
void fx_set_colors_gt4(void* packet, const u32* slot) {
    fx_put32(packet, 4, slot[0]);
    fx_put32(packet, 28, slot[0]);
    fx_put32(packet, 16, slot[2]);
    fx_put32(packet, 40, slot[2]);
}

void fx_set_color_mode_f4(void* packet, const u32* slot) { fx_put32(packet, 12, slot[0]); }

void fx_set_colors_mode_g4(void* packet, const u32* slot) {
    fx_put32(packet, 12, slot[0]);
    fx_put32(packet, 28, slot[0]);
    fx_put32(packet, 20, slot[2]);
    fx_put32(packet, 36, slot[2]);
}
