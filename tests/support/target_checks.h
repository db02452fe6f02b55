// Player 1 ready to lock onto one target, for tests that check it can be
// locked at all (locks_in_sight below runs a frame so): 64 free lock
// slots, a lock limit of 64, no locks in use and the sight a 33-pixel
// square around the target's last screen point
// (where its last target_update put it; the whole screen before it has
// one). A target whose owner runs its target_update then takes a lock in
// that frame, whatever its neighbours take; one that is off, hidden or
// never updated takes none. Put back at the end.
//
// submitted_shapes and shape_submitted tell which collision shapes a frame
// put into the collision pass's shape buffer (shape_entries: with their
// entries): only a submitted shape can be hit by the player's shots.
#pragma once
#include <algorithm>
#include <vector>
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "host/le_bytes.h"
#include "host/ptr32.h"

namespace test_support {

class OpenSight {
public:
    explicit OpenSight(const LockTarget* target) : saved_(g_players[0]) {
        PlayerRecord& p = g_players[0];
        aim(target);
        p.slot_first = &slots_[0];
        p.slot_last = &slots_[kSlots - 1];
        p.slot_stride = sizeof(LockSlot);
        lock_slots_clear(&p);
        p.lock_limit = kSlots;
        p.lock_count = 0;
        p.lock_disabled = 0;
    }
    ~OpenSight() {
        PlayerRecord& p = g_players[0];
        lock_slots_clear(&p);
        p.slot_first = saved_.slot_first, p.slot_last = saved_.slot_last, p.slot_stride = saved_.slot_stride;
        p.lock_head = saved_.lock_head, p.lock_tail = saved_.lock_tail;
        p.sight_right = saved_.sight_right, p.sight_lower = saved_.sight_lower;
        p.sight_width = saved_.sight_width, p.sight_height = saved_.sight_height;
        p.lock_limit = saved_.lock_limit, p.lock_count = saved_.lock_count;
        p.lock_disabled = saved_.lock_disabled;
    }
    // The sight around the target's last screen point again (it moved).
    static void aim(const LockTarget* target) {
        PlayerRecord& p = g_players[0];
        const bool placed = target->screen_x > -1000 && target->screen_x < 1000 && target->screen_y > -1000 &&
                            target->screen_y < 1000;
        p.sight_right = placed ? i16(target->screen_x + 16) : 400;
        p.sight_lower = placed ? i16(target->screen_y + 16) : 300;
        p.sight_width = placed ? 33 : 800;
        p.sight_height = placed ? 33 : 600;
    }
    // No sight: nothing takes a lock, the locks taken stay.
    static void close() { g_players[0].sight_width = g_players[0].sight_height = 0; }
    OpenSight(const OpenSight&) = delete;
    OpenSight& operator=(const OpenSight&) = delete;

private:
    static constexpr u8 kSlots = 64;
    // Lock slots live in the low arena in the game; static storage of a
    // non-PIE test binary lies low as well.
    static inline LockSlot slots_[kSlots] = {};
    PlayerRecord saved_;
};

// One frame (`step`) with the sight on the target: whether it took a lock.
template <class Step>
bool locks_in_sight(const LockTarget* target, Step&& step) {
    OpenSight sight(target);
    step();
    return target_lock_count(target) > 0;
}

// The shapes that have an entry in the buffer (the frame's g_shape_buffer,
// or a copy of it), in order. Entries begin with their shape's address;
// their sizes go by its type. The walk stops at an entry it cannot read.
struct ShapeEntry {
    const u8* entry;
    const CollisionShape* shape;
};
inline std::vector<ShapeEntry> shape_entries(const ShapeBuffer& buffer) {
    std::vector<ShapeEntry> out;
    const u32 limit = std::min<u32>(buffer.used, kShapeBufferSize);
    for (u32 at = 0; at + 4 <= limit;) {
        const CollisionShape* s = from32<const CollisionShape>(host::load_le32(buffer.bytes + at));
        if (!s || s->type >= kShapeTypeCount) break;
        out.push_back({buffer.bytes + at, s});
        at += kShapeEntrySizes[s->type];
    }
    return out;
}
inline std::vector<const CollisionShape*> submitted_shapes(const ShapeBuffer& buffer) {
    std::vector<const CollisionShape*> out;
    for (const ShapeEntry& e : shape_entries(buffer)) out.push_back(e.shape);
    return out;
}

inline bool shape_submitted(const ShapeBuffer& buffer, const CollisionShape* shape) {
    const std::vector<const CollisionShape*> shapes = submitted_shapes(buffer);
    return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
}

}  // namespace test_support
