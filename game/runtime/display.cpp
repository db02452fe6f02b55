/*
 * Runs the double-buffered picture: one half of the frame area is drawn while the other is shown,
 * and each ordering table exists once per half. A frame starts with swap_frame_buffers and
 * clear_ordering_tables, then collects packets through the g_..._ot pointers, and ends with
 * put_display_env, rebase_screen_prims and draw_frame_tables, which joins the separate tables into
 * one list. While the scene is frozen its tables are neither swapped nor cleared, so the old
 * packets are drawn again with their rows moved to the buffer now being drawn.
 */
#include "game/runtime/display.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "host/debug.h"
#include "host/ptr32.h"
#include "game/runtime/records.h"

DrawEnvironment g_draw_envs[2];
DisplayEnvironment g_display_envs[2];
u32 g_draw_buffer = 0;
u32 g_ot_buffer_index = 0;
u32 g_packet_buffer_index = 0;
u8 g_clear_colour[3] = {0, 0, 0};
u8 g_scene_freeze = 0;
u8 g_ot_layer_mode = 0;
u8 g_ot_layer_mode_latched = 0;

PacketTag* g_root_ot = nullptr;
PacketTag* g_current_ot = nullptr;
PacketTag* g_second_ot = nullptr;
PacketTag* g_screen_ot = nullptr;
PacketTag* g_front_ot = nullptr;
PacketTag* g_top_ot = nullptr;

u32 g_rebase_records[kRebaseRecordLimit];
u32 g_rebase_count = 0;
u8 g_rebase_freeze_seen = 0;

u32 g_frame_counter = 0;
u32 g_frame_parity = 0;
u32 g_frame_mod3 = 0;
u32 g_frame_mod4 = 0;
u8 g_refresh_phase = 0;
u16 g_vblank_count = 0;
u16 g_vblank_total = 0;
u32 g_random_value = 0;

namespace {

// One physical table. `exit` is the link value that ends its chain (the end
// mark after a clear, or the table it was last spliced onto); for the root
// it ends the chain of entry 4.
struct Table {
    PacketTag* base;
    i32 size;
    u32 exit;

    // A reversed table is entered at its highest entry and runs down to entry 0, so this is the
    // address the table before it has to link to.
    PacketTag* top() const { return base + size - 1; }
};

// Static storage: every table address fits a 32-bit link word.
PacketTag s_root[2][kRootOtSize];
PacketTag s_current[2][kSceneOtSize];
PacketTag s_second[2][kSceneOtSize];
PacketTag s_screen[2][kScreenOtSize];
PacketTag s_front[2][kFrontOtSize];
PacketTag s_top[2][kTopOtSize];

// The exits hold 0 until the first clear; display_reset_frame_state clears all twelve tables.
Table s_tables[12] = {
    {s_root[0], kRootOtSize, 0},       {s_root[1], kRootOtSize, 0},
    {s_current[0], kSceneOtSize, 0},   {s_current[1], kSceneOtSize, 0},
    {s_second[0], kSceneOtSize, 0},    {s_second[1], kSceneOtSize, 0},
    {s_screen[0], kScreenOtSize, 0},   {s_screen[1], kScreenOtSize, 0},
    {s_front[0], kFrontOtSize, 0},     {s_front[1], kFrontOtSize, 0},
    {s_top[0], kTopOtSize, 0},         {s_top[1], kTopOtSize, 0},
};

// The exit value is kept here and not beside the g_..._ot pointers, so a selected table has to be
// mapped back to its row before it is cleared or spliced.
Table& table_of(PacketTag* base) {
    for (Table& t : s_tables) {
        if (t.base == base) return t;
    }
    return s_tables[0];  // not reached: every selected table is one of these
}

bool is_root(const Table& t) { return t.base == s_root[0] || t.base == s_root[1]; }

void clear_table(PacketTag* base) {
    Table& t = table_of(base);
    clear_ordering_table_reversed(t.base, t.size);
    // A clear rewrites every link, so the recorded exit must be reset with it, or splice would
    // look for a value that is no longer in the chain.
    t.exit = is_root(t) ? addr32(&t.base[3]) : kEndTag;
}

// No real chain is this long; a longer one is damaged (or cyclic).
constexpr u32 kChainBound = 1u << 22;

// Re-points the end of a table's exit chain (from entry 0, or from root
// entry 4) at `target`.
void splice(Table& t, u32 target) {
    PacketTag* link = is_root(t) ? &t.base[4] : &t.base[0];
    for (u32 steps = 0; steps < kChainBound; ++steps) {
        if (*link == t.exit) {
            *link = target;
            // Remembering the new exit lets a table that is not cleared be spliced again. A frozen
            // screen table, for example, must leave for s_front[0] in one frame and s_front[1] in
            // the next.
            t.exit = target;
            return;
        }
        // Tested after the exit, because the exit of a freshly cleared table is itself the end
        // mark.
        if (is_end_tag(*link)) break;
        link = from32<PacketTag>(*link);
    }
    host::debug_string("display: an ordering-table chain has no end\n");
}

bool layered() { return g_ot_layer_mode_latched == 1 || g_ot_layer_mode_latched == 2; }

void select_tables() {
    u32 pb = g_packet_buffer_index;
    g_current_ot = s_current[pb];
    g_screen_ot = s_screen[pb];
    // Without a layer mode the second table is the current one, so packets meant for it still get
    // drawn. It must then be neither cleared nor chained a second time, which is why the other
    // users ask layered() or the mode first.
    g_second_ot = layered() ? s_second[pb] : g_current_ot;
}

void clear_scene_tables() {
    clear_table(g_current_ot);
    clear_table(g_screen_ot);
    if (layered()) clear_table(g_second_ot);
}

// Buffer 0 covers rows 0-239 and buffer 1 rows 240-479. Row 100 becomes 340 for buffer 1 and 340
// becomes 100 for buffer 0; a row already in the right half stays.
i16 rebase_row(i32 y) {
    if (g_draw_buffer == 1) {
        if (y < 240) y += 240;
    } else if (y >= 240) {
        y -= 240;
    }
    return i16(y);
}

i16 get16(const u8* p) {
    i16 v;
    std::memcpy(&v, p, 2);
    return v;
}
void put16(u8* p, i16 v) { std::memcpy(p, &v, 2); }
u32 get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Rebases one packet; true when it is one of the three kinds with rows.
bool rebase_packet(u8* p) {
    u32 word1 = get32(p + 4);
    u8 code = p[7];
    if (code == 0xE8) {
        const VramRect& clip = g_draw_envs[g_draw_buffer].clip;
        i32 lo = clip.y;
        i32 hi = clip.y + clip.h - 1;
        for (u32 off : {14u, 18u}) {
            i32 y = rebase_row(get16(p + off));
            // The inner max keeps the bounds in order when the clip height is 0, since std::clamp
            // is undefined for a high bound below the low one.
            put16(p + off, i16(std::clamp(y, lo, std::max(lo, hi))));
        }
        return true;
    }
    if (word1 == 0xF8000000u) {
        for (u32 off : {12u, 16u}) {
            i16 x = get16(p + off);
            i16 y = get16(p + off + 2);
            // Points outside the 320 x 480 area of the two picture buffers do not belong to either
            // half and keep their row.
            if (x < 320 && y < 480) put16(p + off + 2, rebase_row(y));
        }
        return true;
    }
    if (code == 0xF0 && get32(p + 8) == 0) {
        put16(p + 14, rebase_row(get16(p + 14)));
        return true;
    }
    return false;
}

// Walks the packets of a table's entries from the highest down.
template <class F>
void for_each_packet(PacketTag* table, i32 n, F&& f) {
    // An entry's packets end at the link to the next table entry, which may belong to another
    // table once the chain has been spliced. The link is read after f has run, so f must leave a
    // packet's first word alone.
    for (i32 i = n - 1; i >= 0; --i) {
        u32 link = table[i];
        for (u32 steps = 0; steps < kChainBound; ++steps) {
            if (is_end_tag(link) || ot_is_table_entry(link)) break;
            u8* p = from32<u8>(link);
            f(p);
            link = get32(p);
        }
    }
}

}  // namespace

const i16 g_window_panel_geometry[2][4] = {{640, -160, 160, -288}, {1024, -256, 256, -512}};

namespace {
const i16* s_panel_geometry = g_window_panel_geometry[0];
}  // namespace

void window_panel_set_geometry(i32 row) { s_panel_geometry = g_window_panel_geometry[row == 1 ? 1 : 0]; }
const i16* window_panel_geometry() { return s_panel_geometry; }

// Both environments of one index are used in the same frame, so they name opposite halves: with
// height 240, buffer 0 draws at row 0 and shows row 240. The drawing origin is put at the middle
// of the picture.
void display_set_buffer(i32 width, i32 height, u32 buffer) {
    DrawEnvironment& d = g_draw_envs[buffer & 1];
    init_draw_environment(&d, 0, buffer ? height : 0, width, height);
    d.clear_background = 1;
    d.offset_x = i16(width / 2);
    d.offset_y = i16((buffer ? height : 0) + 120);
    d.dither = 0;
    DisplayEnvironment& v = g_display_envs[buffer & 1];
    init_display_environment(&v, 0, buffer ? 0 : height, width, height);
    i32 x = g_settings.display_x;
    // Keeps the shift in proportion to the wider picture, 512 / 320 = 8 / 5: a setting of 10
    // becomes 16.
    if (width == 512) x = x * 8 / 5;
    v.screen[0] = i16(x);
    v.screen[1] = g_settings.display_y;
    v.screen[3] = i16(height);
}

void display_set_320() {
    display_set_buffer(320, 240, 0);
    display_set_buffer(320, 240, 1);
    window_panel_set_geometry(0);
}

void display_init_320() { display_set_320(); }

void display_set_512() {
    display_set_buffer(512, 240, 0);
    display_set_buffer(512, 240, 1);
    window_panel_set_geometry(1);
}

// Each pass rebuilds only the buffer being drawn, then waits so that the frame swap brings up the
// other one. The panel geometry is not changed here.
void display_switch(i32 width, i32 height) {
    for (int i = 0; i < 2; ++i) {
        if (g_draw_envs[g_draw_buffer].clip.w != width) {
            // This is the half the new display environment will show. It still holds a picture of
            // the old width, so it is blanked first.
            VramRect shown = {0, i16(g_draw_buffer ? 0 : height), i16(width), i16(height)};
            fill_vram_rect(&shown, g_clear_colour[0], g_clear_colour[1], g_clear_colour[2]);
        }
        display_set_buffer(width, height, g_draw_buffer);
        task_wait(1);
    }
}

void display_set_clear_flag(u8 flag) {
    for (int i = 0; i < 2; ++i) {
        g_draw_envs[g_draw_buffer].clear_background = flag;
        task_wait(1);
    }
}

void vram_clear() {
    VramRect left = {0, 0, 512, 512};
    VramRect right = {512, 0, 512, 512};
    fill_vram_rect(&left, 0, 0, 0);
    wait_drawing_done(0);
    fill_vram_rect(&right, 0, 0, 0);
    wait_drawing_done(0);
}

void swap_frame_buffers() {
    // Latched before select_tables reads it, so a mode changed in mid-frame waits for the next
    // swap and the tables selected, cleared and drawn in one frame agree.
    g_ot_layer_mode_latched = g_ot_layer_mode;
    if (g_scene_freeze != 1) g_packet_buffer_index ^= 1;
    select_tables();
    g_ot_buffer_index ^= 1;
    g_top_ot = s_top[g_ot_buffer_index];
    g_front_ot = s_front[g_ot_buffer_index];
    g_draw_buffer ^= 1;
    g_root_ot = s_root[g_draw_buffer];
}

void clear_ordering_tables() {
    clear_table(g_root_ot);
    clear_table(g_top_ot);
    clear_table(g_front_ot);
    // A frozen scene keeps its packets and its recorded exits for the next draw.
    if (!g_scene_freeze) clear_scene_tables();
}

// Moves only the scene tables to their other half and empties them, even during a freeze; the
// root, front and top tables keep what was linked this frame.
void frame_restart_scene_buffers() {
    g_packet_buffer_index ^= 1;
    select_tables();
    clear_scene_tables();
}

void put_display_env() {
    DrawEnvironment& d = g_draw_envs[g_draw_buffer];
    d.clear_r = g_clear_colour[0];
    d.clear_g = g_clear_colour[1];
    d.clear_b = g_clear_colour[2];
    apply_display_environment(&g_display_envs[g_draw_buffer]);
    apply_draw_environment(&d);
}

void draw_frame_tables() {
    // Draw order: root entry 4, [second, mode 2], current, screen,
    // [second, mode 1], front, top, then root entries 3 .. 0.
    PacketTag* order[6];
    int n = 0;
    if (g_ot_layer_mode_latched == 2) order[n++] = g_second_ot;
    order[n++] = g_current_ot;
    order[n++] = g_screen_ot;
    if (g_ot_layer_mode_latched == 1) order[n++] = g_second_ot;
    order[n++] = g_front_ot;
    order[n++] = g_top_ot;
    // With layer mode 0 the list runs root 4, current, screen, front, top, root 3. Each table may
    // appear only once, or the chain would close on itself.
    splice(table_of(g_root_ot), addr32(table_of(order[0]).top()));
    for (int i = 0; i < n; ++i) {
        u32 next = i + 1 < n ? addr32(table_of(order[i + 1]).top()) : addr32(&g_root_ot[3]);
        splice(table_of(order[i]), next);
    }
    draw_ordering_table(&g_root_ot[4]);
}

void rebase_screen_prims() {
    bool changed = g_scene_freeze != g_rebase_freeze_seen;
    g_rebase_freeze_seen = g_scene_freeze;
    if (!g_scene_freeze) return;
    // The first frozen frame walks the tables and records the packets it finds; later frames
    // replay the list. 47 records are replayed, 48 count as full.
    if (changed || g_rebase_count >= kRebaseRecordLimit) {
        // QUIRK: a full record list makes every frozen frame walk again, so
        // packets past the 48th are rebased on later frames too.
        g_rebase_count = 0;
        auto visit = [](u8* p) {
            if (rebase_packet(p) && g_rebase_count < kRebaseRecordLimit) {
                g_rebase_records[g_rebase_count++] = addr32(p);
            }
        };
        for_each_packet(g_current_ot, kSceneOtSize, visit);
        for_each_packet(g_screen_ot, kScreenOtSize, visit);
        return;
    }
    for (u32 i = 0; i < g_rebase_count; ++i) rebase_packet(from32<u8>(g_rebase_records[i]));
}

void display_reset_frame_state() {
    g_draw_buffer = 0;
    g_ot_buffer_index = 0;
    g_packet_buffer_index = 0;
    g_ot_layer_mode = 0;
    g_ot_layer_mode_latched = 0;
    g_scene_freeze = 0;
    g_rebase_count = 0;
    g_rebase_freeze_seen = 0;
    std::memset(g_rebase_records, 0, sizeof g_rebase_records);
    for (Table& t : s_tables) clear_table(t.base);
    g_root_ot = s_root[0];
    g_top_ot = s_top[0];
    g_front_ot = s_front[0];
    // Runs after the packet index and the latched mode are zeroed, because it picks the tables
    // from both.
    select_tables();
}

void display_reset_counters() {
    g_vblank_count = g_vblank_total = 0;
    g_frame_counter = g_frame_parity = g_frame_mod3 = g_frame_mod4 = 0;
    g_refresh_phase = 0;
}

void seed_random() {
    u32 r1 = u32(library_rand());
    u32 r2 = u32(library_rand());
    u32 r3 = u32(library_rand());
    // Packs 12, 12 and 8 low bits into one word: 0x1234, 0x5678 and 0x1ABC give 0x234678BC.
    // Separate statements above fix the order of the three draws.
    g_random_value = ((r1 & 0xFFF) << 20) | ((r2 & 0xFFF) << 8) | (r3 & 0xFF);
}

namespace {
u32* draw_mode(u32* packet, u32 base, u32 page) {
    // The mask leaves out bits 9 and 10, so page cannot disturb those of base: page 0x1A gives
    // 0xE100041A. Word 0 is left for the linking code.
    packet[1] = base | (page & 0x9FF);
    return packet;
}
}  // namespace

u32* set_draw_mode_prim(u32* packet, u32 page) { return draw_mode(packet, 0xE1000400u, page); }
u32* set_draw_mode_prim_dithered(u32* packet, u32 page) { return draw_mode(packet, 0xE1000600u, page); }
u32* set_draw_mode_prim_linked(u32* packet, u32 page, u32 link) {
    packet[0] = link;
    return draw_mode(packet, 0xE1000400u, page);
}
u32* set_draw_mode_prim_dithered_linked(u32* packet, u32 page, u32 link) {
    packet[0] = link;
    return draw_mode(packet, 0xE1000600u, page);
}
