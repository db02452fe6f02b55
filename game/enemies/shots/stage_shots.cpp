/*
 * Ends shots after one more pass or at once, and finds the shots that point into their owner's
 * record. An ending owner passes its address and size to owner_children_end, which walks the live
 * shots, reads a shot's pointers according to stage and type, and clears the states of those that
 * match. owner_children_check makes the same walk in debug builds and aborts on a match, so the
 * owner has to end its children before it is checked.
 */
#include "game/enemies/shots/stage_shots.h"

#include <cstdio>
#include <cstdlib>
#include "game/enemies/shots/lash_beam.h"
#include "game/enemies/shots/tethered_orb.h"
#include "game/enemies/shots/whip.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"

void svector_copy(ShortVector* destination, const ShortVector* source) {
    destination->x = source->x;
    destination->y = source->y;
    destination->z = source->z;
}

i32 object_end_next_frame(void* record) {
    static_cast<ShotRecord*>(record)->state = object_end_free_model_at52;
    return 0;
}

i32 object_explode_end_next_frame(void* record) {
    auto* h = static_cast<ShotRecord*>(record);
    const LongVector position{h->position[0], h->position[1], h->position[2]};
    const LongVector velocity{h->velocity[0], h->velocity[1], h->velocity[2]};
    spawn_effect_at_world(kEffectExplosionSprite2, &position, &velocity, 3072, -20);
    h->state = object_end_free_model_at52;
    return 0;
}

// ---- Children of owners -------------------------------------------------------------------------

namespace {

// The range is half open: for a record at 0x1000 of 64 bytes, 0x103F is inside and 0x1040 is not.
// Testing address >= from first keeps the unsigned subtraction from wrapping.
bool inside(u32 address, const void* owner, u32 bytes) {
    const u32 from = addr32(owner);
    return address >= from && address - from < bytes;
}

// The child's pointers into its owner, by the current stage's type; false
// for a shot that keeps none.
template <class Visit>
bool child_pointers(ShotRecord* shot, Visit visit) {
    const u16 type = shot->type_id;
    // Type ids come from row numbers, which repeat between stages: the whip and the lash beam are
    // both row 0. Without the stage test a shot could be cast to another stage's record.
    if (g_stage_id == kStage4 && type == stage_type_id(kS4Whip)) {
        visit(reinterpret_cast<WhipRecord*>(shot)->root.addr);
    } else if (g_stage_id == kStage5 && type == stage_type_id(kS5LashBeam)) {
        visit(reinterpret_cast<LashBeamRecord*>(shot)->root.addr);
    } else if (g_stage_id == kStage9 && type == stage_type_id(kS9TetheredOrb)) {
        for (const auto& a : reinterpret_cast<TetheredOrbRecord*>(shot)->anchors) visit(a.addr);
    } else if (g_stage_id == kStage9 && type == stage_type_id(kS9LightningChain)) {
        visit(reinterpret_cast<LightningChainRecord*>(shot)->root.addr);
    } else {
        return false;
    }
    return true;
}

template <class Each>
void each_live_shot(Each each) {
    u8* heap = g_shot_pool.heap.get();
    if (!heap) return;
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r)) {
        auto* shot = static_cast<ShotRecord*>(r);
        // An ended shot can still lie in the heap with a null state. Visitors clear states during
        // the walk but leave the block for heap_next.
        if (shot->state) each(shot);
    }
}

bool points_into(ShotRecord* shot, const void* owner, u32 bytes) {
    bool found = false;
    child_pointers(shot, [&](u32 address) { found = found || (address && inside(address, owner, bytes)); });
    return found;
}

}  // namespace

i32 owner_children_end(const void* owner, u32 bytes) {
    i32 ended = 0;
    each_live_shot([&](ShotRecord* shot) {
        if (!points_into(shot, owner, bytes)) return;
        if (shot->type_id == stage_type_id(kS4Whip) && g_stage_id == kStage4)
            se_stop(kWhipSoundBank, kWhipSoundProgram);
        // Stopping the orb sets its chains fading; a chain whose root lies in the owner also
        // matches on its own visit and ends here.
        if (shot->type_id == stage_type_id(kS9TetheredOrb) && g_stage_id == kStage9)
            tethered_orb_stop(reinterpret_cast<TetheredOrbRecord*>(shot));
        shot->state = nullptr;
        shot->cancel_state = nullptr;
        ++ended;
    });
    return ended;
}

void owner_children_check([[maybe_unused]] const void* owner, [[maybe_unused]] u32 bytes) {
#ifndef NDEBUG
    each_live_shot([&](ShotRecord* shot) {
        if (!points_into(shot, owner, bytes)) return;
        std::fprintf(stderr, "shot of type %u outlives the record at %#x it points into\n", shot->type_id,
                     addr32(owner));
        std::abort();
    });
#endif
}
