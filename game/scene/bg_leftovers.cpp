#include "game/scene/background.h"

#include "game/runtime/heap.h"
#include "game/runtime/task.h"

namespace {

// A block and the task that holds it, known by its slot and its entry.
struct OwnedBlock {
    Ptr32<u8> memory;
    Ptr32<TaskSlot> slot;
    u32 entry;
};
// The layers (two tables), the cloud and the five rings, with room to spare.
inline constexpr int kOwnedBlocks = 12;
OwnedBlock g_owned[kOwnedBlocks];

bool still_running(const OwnedBlock& o) {
    const TaskSlot* s = o.slot.get();
    return s && (s->flags & kTaskInUse) && s->task_id == kTaskCallScene && s->start_arg == o.entry;
}

}  // namespace

void bg_buffer_owned(void* memory) {
    TaskSlot* slot = task_current_slot();
    if (!memory || !slot) return;
    for (OwnedBlock& o : g_owned)
        if (!o.memory) {
            o = {static_cast<u8*>(memory), slot, slot->start_arg};
            return;
        }
}

void bg_buffer_released(void* memory) {
    for (OwnedBlock& o : g_owned)
        if (o.memory && o.memory.get() == memory) o = {};
}

void bg_release_leftovers() {
    for (OwnedBlock& o : g_owned) {
        if (!o.memory || still_running(o)) continue;
        mem_free(o.memory.get());
        o = {};
    }
}
