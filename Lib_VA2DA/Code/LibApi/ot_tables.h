// Ordering tables: arrays of PacketTag link words, one per depth slot, into
// which packets are linked; and the link operations.
//
// Two clear forms:
//   forward  (ot_clear_forward):              entry i -> entry i+1, entry n-1 = end mark;
//                                             the chain starts at entry 0.
//   reversed (clear_ordering_table_reversed): entry i -> entry i-1, entry 0 = end mark;
//                                             the chain starts at entry n-1.
// The game uses the reversed form: higher indexes are drawn earlier (farther
// away), and packets added to one entry are drawn last-added first.
//
// How the walk tells table entries from packets
// ---------------------------------------------
// A table entry is a single link word with no code byte; the walk must pass
// over it without reading a second word. Both clear functions therefore
// register the table's address range [table, table + 4n) in a small registry,
// and ot_is_table_entry(address) answers whether an address lies in a
// registered table: in constant time for addresses on pages (4 KiB) that hold
// no table, which is where packets mostly lie. Rules:
//   - clearing a table again (same start) updates its range; a new range that
//     overlaps registered ranges replaces them (the memory is a new table now);
//   - the registry holds kOtRegistryCapacity ranges; when it is full the range
//     registered longest ago is dropped (and a note goes to the debug sink);
//   - memory that held a table and is handed out for packets must be
//     unregistered with ot_forget_tables, or its packets would be passed over.
//     The display framework's tables live for the whole run and need nothing.
// Only tables cleared with these functions are recognised: a table filled by
// hand must be cleared here once first.
//
// All of this memory holds 32-bit addresses: tables and packets live in the
// low arena or in static storage (ENGINEERING.md section 1).
#pragma once
#include <cstddef>
#include <cstdint>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"

// Fill table[0..n) in the forward or reversed form; return the table. For
// n = 1 both leave the single entry holding the end mark; n <= 0 writes and
// registers nothing.
PacketTag* ot_clear_forward(PacketTag* table, i32 n);
PacketTag* clear_ordering_table_reversed(PacketTag* table, i32 n);

// packet.tag = *entry; *entry = packet's address.
void ot_add_packet(PacketTag* entry, void* packet);
// last.tag = *entry; *entry = first (links the ready chain first..last in
// front of the entry's contents); returns the entry.
PacketTag* ot_add_packet_run(PacketTag* entry, void* first, void* last);
// Stores a 32-bit value into a link word.
void set_link_word(PacketTag* link, u32 value);

// The packet (or table entry) a link word points to.
inline void* link_target(PacketTag t) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(t)); }

// ---- Table registry (read by the ordering-table walk) ----------------------

inline constexpr int kOtRegistryCapacity = 64;

namespace ot_detail {
// The range [start, end) of the table whose entry was found last (the walk
// visits the entries of one table in a row); empty when none.
struct LastTable {
    u32 start = 0, end = 0;
};
extern LastTable g_last_table;
// ot_is_table_entry past the last table found.
bool is_entry_of_other_table(u32 address);
}  // namespace ot_detail

// True when the 32-bit address lies inside a registered ordering table.
inline bool ot_is_table_entry(u32 address) {
    const ot_detail::LastTable& t = ot_detail::g_last_table;
    return address - t.start < t.end - t.start || ot_detail::is_entry_of_other_table(address);
}
// Unregisters every table that overlaps [start, start + bytes).
void ot_forget_tables(const void* start, std::size_t bytes);
// Number of registered tables (for tests and diagnostics).
int ot_registered_table_count();
