/*
 * Supplies what the pools have in common: fixed memory per stage, records stamped with slot and
 * serial, and the way back from a handle to its record. An area is looked up by stage id,
 * formatted as a heap, and only then used for allocation and lookup. Callers pass the offset of
 * the slot field, so records of different layouts can share this code.
 */
#include "game/play/pools/object_pool.h"

#include <cstring>

namespace object_pool {

const ObjectTypeEntry* type_row(u32 type, const ObjectTypeEntry* global, u32 global_count,
                                const ObjectTypeEntry* stage, u32 stage_count) {
    const ObjectTypeEntry* row = nullptr;
    if (type < kStageTypeBase) {
        if (type < global_count) row = &global[type];
    } else if (stage && type - kStageTypeBase < stage_count) {
        row = &stage[type - kStageTypeBase];
    }
    return row && row->entry ? row : nullptr;
}

// The copy goes through memcpy because the record's type is unknown here; only the byte offset is.
u16 serial_of(const void* record, u32 slot_at) {
    u16 s;
    std::memcpy(&s, static_cast<const u8*>(record) + slot_at + 2, 2);
    return s;
}

void set_serial(void* record, u32 slot_at, u16 serial) {
    std::memcpy(static_cast<u8*>(record) + slot_at + 2, &serial, 2);
}

void* alloc(void* heap, u32 size, u32 slot_at, u16* serial_counter, bool never_zero) {
    void* record = heap_alloc(size, heap);
    if (!record) return nullptr;
    // Clears whole words: a size of 50 clears 52 bytes.
    std::memset(record, 0, (size + 3) & ~3u);
    u16 serial = u16(*serial_counter + 1);
    // After 65,535 the counter wraps to 0; with never_zero the new record gets 1 instead.
    if (never_zero && serial == 0) serial = 1;
    *serial_counter = serial;
    // The largest area in kPoolSizes, 65,536 bytes, keeps slots below 16,384, so they also fit the
    // signed slot of a handle.
    const u16 slot = u16((addr32(record) - addr32(heap)) >> 2);
    std::memcpy(static_cast<u8*>(record) + slot_at, &slot, 2);
    set_serial(record, slot_at, serial);
    return record;
}

// Walking the blocks, instead of trusting the computed address, rejects a slot that now lies in
// the middle of another block. The cost grows with the number of blocks.
void* from_slot(void* heap, i32 slot) {
    if (slot < 0) return nullptr;
    u8* const wanted = static_cast<u8*>(heap) + 4 * slot;
    void* const end = heap_end(heap);
    for (void* record = heap_first(heap); record < end; record = heap_next(record))
        if (record == wanted) return record;
    return nullptr;
}

void* from_handle(void* heap, const ObjectHandle* handle, u32 slot_at) {
    void* record = from_slot(heap, handle->slot);
    return record && serial_of(record, slot_at) == handle->serial ? record : nullptr;
}

void handle_store(ObjectHandle* out, const void* record, u32 slot_at) {
    // One copy of four bytes fills both fields, which relies on the record storing slot and serial
    // in the order of ObjectHandle.
    std::memcpy(out, static_cast<const u8*>(record) + slot_at, 4);
}

}  // namespace object_pool

namespace object_pool {

namespace {

// Pool sizes in bytes by stage id.
struct PoolSizeRow {
    i32 stage_id;
    u32 sizes[kPoolKindCount];  // shots, effects, enemies (the stage heap)
};
// Row order fixes where each stage's region starts, and a stage id without a row gets no memory.
constexpr PoolSizeRow kPoolSizes[] = {
    {1, {8192, 24576, 14336}},   {2, {10240, 32768, 14336}},  {3, {16384, 32768, 18432}},
    {4, {24576, 32768, 14336}},  {5, {24576, 32768, 20480}},  {6, {16384, 32768, 14336}},
    {8, {256, 64, 14336}},       {9, {32768, 32768, 14336}},  {10, {256, 2048, 14336}},
    {12, {28672, 28672, 14336}}, {13, {20480, 24576, 14336}}, {14, {20480, 65536, 14336}},
    {15, {24576, 24576, 14336}}, {16, {28672, 28672, 14336}}, {19, {32768, 32768, 14336}},
};

// Summed at compile time, so the arrays below grow and shrink with the table.
consteval u32 total(PoolKind kind) {
    u32 sum = 0;
    for (const PoolSizeRow& row : kPoolSizes) sum += row.sizes[kind];
    return sum;
}

alignas(16) u8 g_shot_memory[total(kPoolShots)];
alignas(16) u8 g_effect_memory[total(kPoolEffects)];
alignas(16) u8 g_enemy_memory[total(kPoolEnemies)];
// Indexed by PoolKind, so the order must follow that enum.
u8* const kMemory[kPoolKindCount] = {g_shot_memory, g_effect_memory, g_enemy_memory};
// Each kind has its own area, so pools that are empty at the same time do not format over one
// another.
alignas(16) u8 g_empty_areas[kPoolKindCount][kEmptyPoolSize];

}  // namespace

// The offset is the sum of the rows before the match: shots for stage 3 start at 8,192 + 10,240 =
// 18,432 and take 16,384 bytes.
StageArea stage_area(PoolKind kind, i32 stage_id) {
    u32 offset = 0;
    for (const PoolSizeRow& row : kPoolSizes) {
        if (row.stage_id == stage_id) return {kMemory[kind] + offset, row.sizes[kind]};
        offset += row.sizes[kind];
    }
    return {nullptr, 0};
}

u8* format_area(PoolKind kind, u32 base, u32 size, bool cleared) {
    u8* area = from32<u8>(base);
    // A base of 0 or an area smaller than two block headers falls back to the empty area.
    if (!area || size < 2 * sizeof(HeapBlockHeader)) {
        area = g_empty_areas[kind];
        size = kEmptyPoolSize;
    }
    // Without clearing, old bytes stay in the area, but alloc clears each record it hands out.
    if (cleared) heap_init_zeroed(area, size);
    else heap_init(area, size);
    return area;
}

}  // namespace object_pool
