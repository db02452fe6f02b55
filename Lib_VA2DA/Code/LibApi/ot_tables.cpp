#include "Lib_VA2DA/Code/LibApi/ot_tables.h"

#include "host/debug.h"
#include "host/ptr32.h"

namespace {

struct TableRange {
    u32 start;  // first byte
    u32 end;    // one past the last byte
    u32 serial; // order of registration, to drop the oldest when full
};

// The registry of cleared tables. Main thread only.
struct OtRegistry {
    TableRange ranges[kOtRegistryCapacity];
    int count = 0;
    u32 next_serial = 0;
    int last_hit = 0;  // the walk visits entries of one table in a row
    bool full_noted = false;
};
OtRegistry g_ot_registry;

void remove_at(int i) {
    OtRegistry& r = g_ot_registry;
    r.ranges[i] = r.ranges[--r.count];
    r.last_hit = 0;
}

void remove_overlapping(u32 start, u32 end) {
    OtRegistry& r = g_ot_registry;
    for (int i = 0; i < r.count;) {
        if (r.ranges[i].start < end && start < r.ranges[i].end) {
            remove_at(i);
        } else {
            ++i;
        }
    }
}

void register_table(PacketTag* table, i32 n) {
    OtRegistry& r = g_ot_registry;
    const u32 start = addr32(table);
    const u32 end = start + u32(n) * 4;
    remove_overlapping(start, end);
    if (r.count == kOtRegistryCapacity) {
        int oldest = 0;
        for (int i = 1; i < r.count; ++i) {
            if (r.next_serial - r.ranges[i].serial > r.next_serial - r.ranges[oldest].serial) oldest = i;
        }
        remove_at(oldest);
        if (!r.full_noted) {
            r.full_noted = true;
            host::debug_string("ordering tables: registry full, the oldest table is forgotten\n");
        }
    }
    r.ranges[r.count++] = {start, end, r.next_serial++};
}

}  // namespace

PacketTag* ot_clear_forward(PacketTag* table, i32 n) {
    if (n <= 0) return table;
    for (i32 i = 0; i < n - 1; ++i) table[i] = addr32(&table[i + 1]);
    table[n - 1] = kEndTag;
    register_table(table, n);
    return table;
}

PacketTag* clear_ordering_table_reversed(PacketTag* table, i32 n) {
    if (n <= 0) return table;
    table[0] = kEndTag;
    for (i32 i = 1; i < n; ++i) table[i] = addr32(&table[i - 1]);
    register_table(table, n);
    return table;
}

void ot_add_packet(PacketTag* entry, void* packet) {
    packet_head(packet)->tag = *entry;
    *entry = addr32(packet);
}

PacketTag* ot_add_packet_run(PacketTag* entry, void* first, void* last) {
    packet_head(last)->tag = *entry;
    *entry = addr32(first);
    return entry;
}

void set_link_word(PacketTag* link, u32 value) { *link = value; }

bool ot_is_table_entry(u32 address) {
    OtRegistry& r = g_ot_registry;
    if (r.last_hit < r.count) {
        const TableRange& h = r.ranges[r.last_hit];
        if (address >= h.start && address < h.end) return true;
    }
    for (int i = 0; i < r.count; ++i) {
        if (address >= r.ranges[i].start && address < r.ranges[i].end) {
            r.last_hit = i;
            return true;
        }
    }
    return false;
}

void ot_forget_tables(const void* start, std::size_t bytes) {
    const u32 s = addr32(start);
    const u64 e = u64(s) + bytes;
    remove_overlapping(s, e > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(e));
}

int ot_registered_table_count() { return g_ot_registry.count; }
