/*
 * Holds enemies and their generators on two separate heaps that draw serials from one counter and
 * share one spawn path. Stage set-up has to run first, since it formats both heaps and takes the
 * type list that spawning searches. A spawn only stamps the record and stores its entry state; the
 * frame run then calls that state and frees records whose state has become 0. Other objects reach
 * a record again through its slot and serial.
 */
#include "game/play/pools/enemy_pool.h"

#include <cstring>
#include "game/play/play_hooks.h"
#include "game/runtime/game_state.h"

namespace {

// The shared pool code expects the serial two bytes after this offset, so slot and serial must
// stay adjacent in EnemyRecord.
constexpr u32 kSlotAt = offsetof(EnemyRecord, slot);

alignas(16) u8 g_generator_area[kGeneratorHeapSize];

EnemyRecord* spawn_on(void* heap, u32 id) {
    const EnemyTypeEntry* row = enemy_type_row(id);
    // A row smaller than the common header is refused, because the writes below would run past its
    // block.
    if (!row || row->size < sizeof(EnemyRecord)) return nullptr;
    auto* e = static_cast<EnemyRecord*>(object_pool::alloc(heap, row->size, kSlotAt, &g_enemy_pool.serial, true));
    if (!e) return nullptr;
    e->type_id = u16(id);
    e->group_id = 0;
    e->cleared = 0;
    // The run frees any record whose state is 0, so this store is what makes the record live;
    // enemy_type_row has already ruled out a null entry.
    e->state = row->entry;
    return e;
}

void run_heap(void* heap) {
#ifndef NDEBUG
    // The records this run frees: nothing may still point into them.
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r))
        if (*static_cast<const u32*>(r) == 0)
            play_enemy_record_freed(r, (static_cast<const HeapBlockHeader*>(r) - 1)->used - sizeof(HeapBlockHeader));
#endif
    object_pool::run(heap, kSlotAt, [](void*) {});
}

}  // namespace

EnemyTypeEntry g_enemy_types[kEnemyTypeCount] = {};
EnemyTypeList g_enemy_type_lists[kStageIdCount] = {};
EnemyTypeList g_enemy_types_current = {};
EnemyStageHeap g_enemy_stage_heaps[kStageIdCount] = {};
EnemyPoolState g_enemy_pool = {};

namespace {

// The comma expression turns the call into an initializer, so the areas are filled in during
// static initialization, before any stage set-up reads them.
const bool g_areas_set = (object_pool::set_stage_areas(object_pool::kPoolEnemies, g_enemy_stage_heaps), true);

}  // namespace

const EnemyTypeEntry* enemy_type_row(u32 id) {
    // The high half of the id is ignored: 0x11001 gives type 0x1001 = 4,097, which is row 1 of the
    // stage list.
    const u32 type = id & 0xFFFF;
    const EnemyTypeEntry* row = nullptr;
    if (type < kStageTypeBase) {
        if (type < kEnemyTypeCount) row = &g_enemy_types[type];
    } else if (g_enemy_types_current.rows && type - kStageTypeBase < g_enemy_types_current.count) {
        row = &g_enemy_types_current.rows[type - kStageTypeBase];
    }
    return row && row->entry ? row : nullptr;
}

void enemy_pool_stage_init() {
    heap_init(g_generator_area, kGeneratorHeapSize);
    g_enemy_pool.generator_heap = g_generator_area;
    const bool known = g_stage_id >= 0 && g_stage_id < kStageIdCount;
    // An id outside the table gets base and size 0, which format_area turns into the empty area,
    // so stage spawns return null. The serial counter is not reset between stages.
    const EnemyStageHeap h = known ? g_enemy_stage_heaps[g_stage_id] : EnemyStageHeap{0, 0};
    g_enemy_types_current = known ? g_enemy_type_lists[g_stage_id] : EnemyTypeList{};
    g_enemy_pool.stage_heap = object_pool::format_area(object_pool::kPoolEnemies, h.base, h.size, false);
}

void enemy_pool_init_empty() {
    heap_init(g_generator_area, kGeneratorHeapSize);
    // The generator heap keeps its full size here and can still take records; only the stage heap
    // is left without room.
    g_enemy_pool.generator_heap = g_generator_area;
    g_enemy_pool.stage_heap = object_pool::format_area(object_pool::kPoolEnemies, 0, 0, false);
}

void enemy_pool_run() {
    // Generators go first, so an enemy they put on the stage heap gets its first turn in the same
    // frame.
    run_heap(g_enemy_pool.generator_heap.get());
    run_heap(g_enemy_pool.stage_heap.get());
}

EnemyRecord* spawn_enemy(u32 id) { return spawn_on(g_enemy_pool.stage_heap.get(), id); }
EnemyRecord* spawn_enemy_generator(u32 id) { return spawn_on(g_enemy_pool.generator_heap.get(), id); }

EnemyRecord* spawn_enemy_at(u32 id, const LongVector* position, u32 parameter, u8 kind) {
    EnemyRecord* e = kind == 0 ? spawn_enemy(id) : kind == 1 ? spawn_enemy_generator(id) : nullptr;
    if (!e) return nullptr;
    // The entry state has not run yet, so it finds position and parameter already set.
    std::memcpy(e->position, position, sizeof e->position);
    e->parameter = parameter;
    return e;
}

EnemyRecord* enemy_from_slot(i32 slot) {
    return static_cast<EnemyRecord*>(object_pool::from_slot(g_enemy_pool.stage_heap.get(), slot));
}

EnemyRecord* enemy_from_handle(const ObjectHandle* handle) {
    return static_cast<EnemyRecord*>(object_pool::from_handle(g_enemy_pool.stage_heap.get(), handle, kSlotAt));
}

void enemy_handle_store(ObjectHandle* out, const EnemyRecord* enemy) { object_pool::handle_store(out, enemy, kSlotAt); }

// The whole header must fit in the heap: the highest slot accepted is 244, as 244 * 4 + 48 =
// 1,024.
EnemyRecord* enemy_generator_from_handle(const ObjectHandle* handle) {
    // QUIRK: only the serial is checked, not whether a block starts at the
    // slot; the serial lowering on free is what makes stale handles fail
    // (EnemyPool.GeneratorHandleBySerial). A slot outside the heap gives
    // null.
    if (handle->slot < 0 || u32(handle->slot) * 4 + sizeof(EnemyRecord) > kGeneratorHeapSize) return nullptr;
    u8* heap = g_enemy_pool.generator_heap.get();
    if (!heap) return nullptr;
    auto* e = reinterpret_cast<EnemyRecord*>(heap + 4 * handle->slot);
    return e->serial == handle->serial ? e : nullptr;
}

EnemyRecord* enemy_iterate(i32* cursor) {
    u8* heap = g_enemy_pool.stage_heap.get();
    void* record = nullptr;
    if (*cursor < 0) {
        record = heap_first(heap);
    } else {
        // The step starts from the block at the cursor, so that record must still be allocated; do
        // not let a pool run fall inside a walk.
        record = heap_next(heap + 4 * *cursor);
    }
    // The cursor is left unchanged at the end, and on an empty heap it stays negative.
    if (record >= heap_end(heap)) return nullptr;
    *cursor = i32((addr32(record) - addr32(heap)) >> 2);
    return static_cast<EnemyRecord*>(record);
}
