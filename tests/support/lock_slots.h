// Player 1's lock slots for a test that locks onto an object and checks its
// locks are freed: a slot area of eight, cleared, taken back at the end.
#pragma once
#include <vector>
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"

namespace test_support {

class PlayerLockSlots {
public:
    PlayerLockSlots() {
        PlayerRecord& p = g_players[0];
        p.slot_first = &slots_[0];
        p.slot_last = &slots_[7];
        p.slot_stride = sizeof(LockSlot);
        lock_slots_clear(&p);
    }
    ~PlayerLockSlots() { g_players[0].slot_first = g_players[0].slot_last = nullptr; }
    PlayerLockSlots(const PlayerLockSlots&) = delete;
    PlayerLockSlots& operator=(const PlayerLockSlots&) = delete;
    // Player 1 locks onto the target (its other locks dropped first).
    void lock(LockTarget* target) {
        lock_slots_clear(&g_players[0]);
        lock_slot_acquire(&g_players[0], target);
    }

private:
    // Lock slots live in the low arena in the game; static storage of a
    // non-PIE test binary lies low as well.
    static inline LockSlot slots_[8] = {};
};

// The targets of the list on which player 1 still holds a lock.
inline std::vector<LockTarget*> locked_targets(const std::vector<LockTarget*>& targets) {
    std::vector<LockTarget*> out;
    for (LockTarget* t : targets)
        if (target_lock_count(t) > 0) out.push_back(t);
    return out;
}

}  // namespace test_support
