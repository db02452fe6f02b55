#include "Lib_VA2DA/Code/LibApi/ot_tables.h"

#include <emmintrin.h>

#include <algorithm>

#include "host/debug.h"
#include "host/ptr32.h"

namespace {

struct TableRange {
    u32 start;  // first byte
    u32 end;    // one past the last byte
    u32 serial; // order of registration, to drop the oldest when full
};

// The pages (4 KiB) of the 32-bit address space that hold part of a
// registered table, one bit each. Packets mostly lie on pages without a
// table, so most questions are answered by one bit; only on a table's pages
// are the ranges looked at. 128 KiB of address space, of which only the
// words for pages that hold tables are ever written.
constexpr u32 kPageShift = 12;
constexpr u32 kPageWords = (u64(1) << (32 - kPageShift)) / 64;

// The registry of cleared tables. Main thread only.
struct OtRegistry {
    TableRange ranges[kOtRegistryCapacity];
    int count = 0;
    u32 next_serial = 0;
    bool full_noted = false;
    u64 pages[kPageWords];
};
OtRegistry g_ot_registry;

// Any change of the registered ranges forgets the last table found.
void forget_last_table() { ot_detail::g_last_table = ot_detail::LastTable{}; }

u32 first_page(const TableRange& t) { return t.start >> kPageShift; }
u32 last_page(const TableRange& t) { return (t.end - 1) >> kPageShift; }  // ranges are never empty

bool page_marked(u32 page) { return (g_ot_registry.pages[page / 64] >> (page % 64) & 1) != 0; }

// Marks the pages first..last that hold part of a registered table (and
// clears the others).
void mark_pages(u32 first, u32 last) {
    OtRegistry& r = g_ot_registry;
    for (u32 p = first; p <= last; ++p) r.pages[p / 64] &= ~(u64(1) << (p % 64));
    for (int i = 0; i < r.count; ++i) {
        const u32 a = std::max(first, first_page(r.ranges[i])), b = std::min(last, last_page(r.ranges[i]));
        for (u32 p = a; p <= b && a <= b; ++p) r.pages[p / 64] |= u64(1) << (p % 64);
    }
}

void remove_at(int i) {
    OtRegistry& r = g_ot_registry;
    const TableRange gone = r.ranges[i];
    r.ranges[i] = r.ranges[--r.count];
    forget_last_table();
    mark_pages(first_page(gone), last_page(gone));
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
    mark_pages(first_page(r.ranges[r.count - 1]), last_page(r.ranges[r.count - 1]));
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
    // Entry i holds the address of entry i - 1: four entries a store (the
    // game clears several tables of thousands of entries every frame).
    const u32 first = addr32(table);
    (void)addr32(&table[n - 1]);  // (checks, in debug builds, that the whole table fits)
    i32 i = 1;
    __m128i links = _mm_add_epi32(_mm_set1_epi32(i32(first)), _mm_set_epi32(12, 8, 4, 0));
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&table[i]), links);
        links = _mm_add_epi32(links, _mm_set1_epi32(16));
    }
    for (; i < n; ++i) table[i] = first + 4 * u32(i - 1);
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

namespace ot_detail {

LastTable g_last_table;

bool is_entry_of_other_table(u32 address) {
    const OtRegistry& r = g_ot_registry;
    if (!page_marked(address >> kPageShift)) return false;
    for (int i = 0; i < r.count; ++i) {
        if (address >= r.ranges[i].start && address < r.ranges[i].end) {
            g_last_table = LastTable{r.ranges[i].start, r.ranges[i].end};
            return true;
        }
    }
    return false;
}

}  // namespace ot_detail

void ot_forget_tables(const void* start, std::size_t bytes) {
    const u32 s = addr32(start);
    const u64 e = u64(s) + bytes;
    remove_overlapping(s, e > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(e));
}

int ot_registered_table_count() { return g_ot_registry.count; }
