// The object pools: what the shot, effect and enemy pools share.
//
// A pool is a first-fit block heap (game/runtime/heap.h) laid over a fixed
// memory area chosen per stage; an object is one block of it whose first
// word is its state function. Every record is cleared when it is allocated,
// so a field no one sets reads 0.
//
// Slot and serial: a record's slot is its distance from the heap's base in
// 32-bit words, its serial the pool's 16-bit serial counter after a
// pre-increment. Objects refer to one another only by handles {slot,
// serial}; a handle resolves to its record while a block starts at the slot
// with the same serial. A record whose state is 0 still resolves until its
// pool's next run frees it (lowering its serial by 4,989 first, which is
// what makes old handles fail).
//
// The run rule (one frame of a pool):
//  1. the blocks are walked from the first to the heap's end in address
//     order, each block's successor taken after the block has been handled;
//  2. a record whose state is 0 has its serial lowered by 4,989 and its
//     block freed, and nothing else;
//  3. otherwise its state runs, again at once while it returns nonzero (a
//     state that ends its object stores 0 and returns 0).
// A record allocated during a run lands in the first gap that fits: behind
// the current record it runs in the same frame, in front of it only from the
// next frame.
#pragma once
#include <cstddef>
#include "game/runtime/heap.h"
#include "game/runtime/stage_ids.h"
#include "host/ptr32.h"
#include "host/types.h"

// A state function: nonzero = run the record's (new) state again at once.
using ObjectState = i32(void* record);

// A row of a shot or effect type list.
struct ObjectTypeEntry {
    Fn32<ObjectState> entry;  // the record's first state; null: no such type
    u32 size;                 // record size in bytes
};
static_assert(sizeof(ObjectTypeEntry) == 8);

// Per stage id: the stage's type rows and its pool's memory. The pools fill
// in base and size; the game's top floor installs the rows at start-up.
struct StageTableDescriptor {
    Ptr32<const ObjectTypeEntry> rows;  // null: no stage-local types
    u32 base;                           // the pool's memory area
    u32 size;                           // its size in bytes
    u32 row_count;                      // rows of the stage's list
};
static_assert(offsetof(StageTableDescriptor, base) == 4 && offsetof(StageTableDescriptor, size) == 8);

// How objects refer to one another.
struct ObjectHandle {
    i16 slot;    // record offset from the heap's base in 32-bit words; negative = none
    u16 serial;
};
static_assert(sizeof(ObjectHandle) == 4);
inline constexpr i16 kNoSlot = -1;

// Stage ids 0, 7, 11, 17, 18 and 20 have no pools.
// Type ids from here select the current stage's list.
inline constexpr u32 kStageTypeBase = 4096;
// The type id of row n of the current stage's list.
constexpr u32 stage_type_id(u32 row) { return kStageTypeBase + row; }
// What a freed record's serial loses.
inline constexpr u16 kSerialFreeStep = 4989;
// The area of the pools between stages: a heap with no usable room.
inline constexpr u32 kEmptyPoolSize = 28;

namespace object_pool {

// The memory of each pool for each stage id: fixed regions of static memory
// laid out one after another.
enum PoolKind : u32 { kPoolShots, kPoolEffects, kPoolEnemies, kPoolKindCount };
struct StageArea {
    u8* base;  // null for a stage id without pools
    u32 size;
};
StageArea stage_area(PoolKind kind, i32 stage_id);

// Writes each stage's area into a pool's table of {base, size} rows.
template <class Row>
void set_stage_areas(PoolKind kind, Row (&rows)[kStageIdCount]) {
    for (i32 id = 0; id < kStageIdCount; ++id) {
        const StageArea a = stage_area(kind, id);
        rows[id].base = a.base ? addr32(a.base) : 0;
        rows[id].size = a.size;
    }
}

// Formats a pool's heap over the area at `base` (cleared first when asked),
// or, without an area, over the kind's own empty area of kEmptyPoolSize
// bytes, where every allocation fails. Returns the heap.
u8* format_area(PoolKind kind, u32 base, u32 size, bool cleared);

// The row of a type id: global rows below kStageTypeBase, else row
// (type - kStageTypeBase) of the stage list; null for a row past either
// list or a row without an entry state.
const ObjectTypeEntry* type_row(u32 type, const ObjectTypeEntry* global, u32 global_count,
                                const ObjectTypeEntry* stage, u32 stage_count);

// A cleared block of `size` bytes with slot (at slot_at) and serial (at
// slot_at + 2) stamped; the serial counter is advanced only on success
// (never to 0 when never_zero). Null when the heap has no gap.
void* alloc(void* heap, u32 size, u32 slot_at, u16* serial_counter, bool never_zero);
// The record whose block starts at the slot (a walk of the blocks), or null.
void* from_slot(void* heap, i32 slot);
// from_slot, and the serial stored at slot_at + 2 must match.
void* from_handle(void* heap, const ObjectHandle* handle, u32 slot_at);
// Copies slot and serial of a record into a handle.
void handle_store(ObjectHandle* out, const void* record, u32 slot_at);

u16 serial_of(const void* record, u32 slot_at);
void set_serial(void* record, u32 slot_at, u16 serial);

// Runs one record's turn (step 3 of the run rule).
inline void run_state(void* record) {
    for (;;) {
        const u32 word = *static_cast<const u32*>(record);
        if (!word || !fn_from32<ObjectState>(word)(record)) return;
    }
}

// One frame of the pool: the run rule; after_turn(record) follows every
// record's turn (not a freed one's).
template <class AfterTurn>
void run(void* heap, u32 slot_at, AfterTurn after_turn) {
    void* const end = heap_end(heap);
    for (void* record = heap_first(heap); record < end;) {
        if (*static_cast<const u32*>(record) == 0) {
            set_serial(record, slot_at, u16(serial_of(record, slot_at) - kSerialFreeStep));
            void* next = heap_next(record);
            heap_free(record);
            record = next;
            continue;
        }
        run_state(record);
        after_turn(record);
        record = heap_next(record);
    }
}

}  // namespace object_pool
