/*
 * Runs small menu objects in three fixed pools and supplies what they draw with: lists of textured
 * parts, frame boxes, font lines, zoom rectangles and message windows. An object starts with a
 * MenuObject head; menu_pool_run calls its update, and a null update marks it ended, so the next
 * run frees its block. menu_pool_init has to come before objects can be created. Start functions
 * fill in a zeroed object, and drawing updates then change packets held twice, once per
 * ordering-table buffer, and link them into g_front_ot. A message window advances by swapping its
 * update function from opening to input to closing.
 */
#include "game/frontend/screens/menu_objects.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/frontend/screens/menu_tables.h"
#include "game/render/ot_links.h"
#include "game/runtime/display.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/panel.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"

namespace {

// The pools are byte arrays that hold objects with 32-bit fields, so they need word alignment.
alignas(4) u8 s_option_pool[2048];
alignas(4) u8 s_load_pool[1024];
alignas(4) u8 s_save_pool[1024];
// Indexed by MenuCopy in step with g_menu_copies, whose pool_size is taken from the same array.
// Reordering one table without the other would pair a heap with the wrong size.
u8* const kPools[kMenuCopyCount] = {s_option_pool, s_load_pool, s_save_pool};

}  // namespace

MenuSystem g_menu_systems[kMenuCopyCount] = {};

// What differs between the three copies, so that one set of functions can serve them all.
// decide_raw and move_raw choose between se_play_raw and se_play in window_input. auto_close
// counts input updates and applies to windows without choices, with 0 turning it off. window_slot
// is the g_front_ot entry for zoom rectangles; a message window gets its own slot from its opener.
MenuCopyRow g_menu_copies[kMenuCopyCount] = {
    {
        .pool_size = sizeof s_option_pool,
        .classes = g_option_classes,
        .class_count = kOptionClassCount,
        .zoom_class = kClassZoomRect,
        .window_class = kClassMessageWindow,
        .triangle_cancels = true,
        .decide_raw = false,
        .move_raw = false,
        .auto_close = 0,
        .window_slot = 3,
        .messages = g_option_messages,
        .message_count = kOptionMessageCount,
        .groups = g_option_groups,
    },
    {
        .pool_size = sizeof s_load_pool,
        .classes = g_dialog_classes,
        .class_count = kDialogClassCount,
        .zoom_class = kDialogZoomRect,
        .window_class = kDialogMessageWindow,
        .triangle_cancels = false,
        .decide_raw = true,
        .move_raw = true,
        .auto_close = 120,
        .window_slot = 1,
        .messages = g_load_messages,
        .message_count = kLoadMessageCount,
        .groups = g_card_groups,
    },
    {
        .pool_size = sizeof s_save_pool,
        .classes = g_dialog_classes,
        .class_count = kDialogClassCount,
        .zoom_class = kDialogZoomRect,
        .window_class = kDialogMessageWindow,
        .triangle_cancels = true,
        .decide_raw = false,
        .move_raw = true,
        .auto_close = 120,
        .window_slot = 1,
        .messages = g_save_messages,
        .message_count = kSaveMessageCount,
        .groups = g_card_groups,
    },
};

// ---- The pool -----------------------------------------------------------------

void menu_pool_init(MenuCopy copy) {
    // Starting a pool again lays a fresh heap over the same memory, so object pointers from before
    // this call must be dropped. previous_window goes back to kLayoutPoint, which is where the
    // first window zooms from unless its opener gives a source.
    MenuSystem& s = g_menu_systems[copy];
    s.pool = kPools[copy];
    heap_init(s.pool.get(), g_menu_copies[copy].pool_size);
    s.cursor = nullptr;
    s.repeat = 0;
    s.previous_window = kLayoutPoint;
}

// Returns null for an id outside the copy's table, before menu_pool_init, or when the pool is
// full, so callers have to test the result. The id is used directly as the table index, which is
// why the class tables must be in id order.
MenuObject* menu_object_create(MenuCopy copy, u32 class_id) {
    const MenuCopyRow& row = g_menu_copies[copy];
    MenuSystem& s = g_menu_systems[copy];
    if (class_id >= row.class_count || !s.pool) return nullptr;
    const MenuClassRow& c = *row.classes[class_id].row;
    void* block = heap_alloc(c.work_size, s.pool.get());
    if (!block) return nullptr;
    // The start functions depend on this clearing: counters, steps and offsets they do not set
    // begin at 0.
    std::memset(block, 0, c.work_size);
    auto* o = static_cast<MenuObject*>(block);
    o->update = c.update;
    o->class_id = u8(class_id);
    o->copy = copy;
    return o;
}

// Calls each live object once per pass, in heap order. An object that clears its own update keeps
// its block until the following pass, where the null update gets it freed.
void menu_pool_run(MenuCopy copy) {
    MenuSystem& s = g_menu_systems[copy];
    if (!s.pool) return;
    u8* heap = s.pool.get();
    u8* end = static_cast<u8*>(heap_end(heap));
    for (u8* b = static_cast<u8*>(heap_first(heap)); b < end;) {
        auto* o = reinterpret_cast<MenuObject*>(b);
        s.cursor = o;
        // Taken before the block can be freed, because its header is not to be relied on after
        // heap_free.
        u8* next = static_cast<u8*>(heap_next(b));
        if (!o->update) {
            heap_free(b);
        } else {
            // A nonzero return asks for another call in the same pass. window_opening uses this to
            // hand over to window_input without losing a frame. Testing update again stops the
            // loop when the object has ended itself.
            while (o->update && o->update(o)) {
            }
            // Objects created behind this one are reached through the
            // block's header as it is now.
            next = static_cast<u8*>(heap_next(b));
        }
        b = next;
    }
    s.cursor = nullptr;
}

// Visits ended objects too, as their blocks stay until the next pool run, so callbacks check
// update where that matters. The next block is looked up after f returns, which means f must not
// free the block it was given.
template <class F>
void for_each_object(MenuCopy copy, F f) {
    MenuSystem& s = g_menu_systems[copy];
    if (!s.pool) return;
    u8* heap = s.pool.get();
    u8* end = static_cast<u8*>(heap_end(heap));
    for (u8* b = static_cast<u8*>(heap_first(heap)); b < end; b = static_cast<u8*>(heap_next(b)))
        f(reinterpret_cast<MenuObject*>(b));
}

i32 menu_object_count(MenuCopy copy) {
    i32 n = 0;
    for_each_object(copy, [&](MenuObject* o) { n += o->update ? 1 : 0; });
    return n;
}

void menu_objects_end_class(MenuCopy copy, u32 class_id) {
    // Only marks the objects; menu_pool_run frees the blocks later. That makes it usable from
    // inside an object's own update, while the pool is being walked.
    for_each_object(copy, [&](MenuObject* o) {
        if (o->class_id == class_id) o->update = nullptr;
    });
}

MenuObject* menu_object_find(MenuCopy copy, u32 class_id) {
    MenuObject* found = nullptr;
    // The walk has no early exit, so the test on found keeps the first live match in heap order.
    for_each_object(copy, [&](MenuObject* o) {
        if (!found && o->update && o->class_id == class_id) found = o;
    });
    return found;
}

// Returns new presses at once and repeats a held, unchanged set of buttons: first on the 30th held
// call, then every 4th, since the count falls back to 26 and climbs through 27, 28 and 29 to 30.
// Holding any button in no_repeat_mask stops the repeat. The count belongs to the copy and
// advances per call, so two readers of the same copy in one frame would double the speed.
u16 menu_pad_read(MenuCopy copy, u16 no_repeat_mask) {
    MenuSystem& s = g_menu_systems[copy];
    const PadState& p = g_pad_state[0];
    if (p.pressed) {
        s.repeat = 0;
        return p.pressed;
    }
    if (p.buttons && !(p.buttons & no_repeat_mask) && p.buttons == p.previous_buttons) {
        if (++s.repeat >= 30) {
            s.repeat = 26;
            return p.buttons;
        }
    }
    return 0;
}

MenuObject* option_object_create(u32 class_id) { return menu_object_create(kMenuOption, class_id); }
void option_pool_init() { menu_pool_init(kMenuOption); }
void option_pool_run() { menu_pool_run(kMenuOption); }
i32 option_object_count() { return menu_object_count(kMenuOption); }
void option_objects_end_class(u32 class_id) { menu_objects_end_class(kMenuOption, class_id); }

// ---- Part lists -----------------------------------------------------------------

namespace {

// One record per part, shared by both buffers' packets. Home and offset are kept apart so that a
// part can be moved or hidden and later put back without knowing where it came from.
struct PartState {
    i16 x, y;    // home: top-left corner
    i16 dx, dy;  // offset now
    u8 w, h;
    u8 hidden;
    u8 reserved;
};
static_assert(sizeof(PartState) == 12);

PartState* states(const PartList* list) { return reinterpret_cast<PartState*>(list->home.get()); }

// A hidden part stays in the packet chain and just gets kPartHiddenX as its x. Hiding therefore
// leaves the tags alone, and the home and offset survive for when the part is shown again.
void write_corners(PacketFT4* p, const PartState& s) {
    const i16 x = s.hidden ? kPartHiddenX : i16(s.x + s.dx);
    const i16 y = i16(s.y + s.dy);
    p->xy0 = {x, y};
    p->xy1 = {i16(x + s.w), y};
    p->xy2 = {x, i16(y + s.h)};
    p->xy3 = {i16(x + s.w), i16(y + s.h)};
}

// Bounds of the loop over buffers: 0 to 1 for both, or the current buffer alone. A change made to
// the current buffer alone has to be repeated once the other one is current, or the two frames
// will differ.
u32 first_buffer(bool both) { return both ? 0 : (g_ot_buffer_index & 1); }
u32 last_buffer(bool both) { return both ? 1 : (g_ot_buffer_index & 1); }

// The run [first, first + n) clamped to the list.
bool clamp_run(const PartList* list, i32& first, i32& n) {
    if (!list) return false;
    first = std::max(first, 0);
    // With 10 parts, a run of 5 from index 8 is cut to 2. A start at or past the end gives zero or
    // less, and the caller then does nothing.
    n = std::min(n, i32(list->count) - first);
    return n > 0;
}

}  // namespace

// Takes a list of group numbers ended by kPartListEnd and lays the groups' parts out in that
// order, so part indexes elsewhere count across groups. Returns null when memory runs out; the
// other part functions accept a null list.
PartList* part_list_build(const u8* groups, const PartGroup* table) {
    u32 count = 0;
    for (const u8* g = groups; *g != kPartListEnd; ++g) count += table[*g].count;
    // Everything lives in one block: the header, the packets of buffer 0, the packets of buffer 1,
    // then the states. Five parts need 10 packets and 5 states. A single mem_free releases it all,
    // and the pointers in the header must never be freed separately.
    const u32 bytes = sizeof(PartList) + 2 * count * sizeof(PacketFT4) + count * sizeof(PartState);
    auto* list = static_cast<PartList*>(mem_alloc(bytes));
    if (!list) return nullptr;
    auto* packets = reinterpret_cast<PacketFT4*>(list + 1);
    list->count = u16(count);
    list->packets[0] = packets;
    list->packets[1] = packets + count;
    list->home = reinterpret_cast<i16*>(packets + 2 * count);
    PartState* st = states(list);
    u32 i = 0;
    for (const u8* g = groups; *g != kPartListEnd; ++g) {
        const PartGroup& group = table[*g];
        for (u32 k = 0; k < group.count; ++k, ++i) {
            const PicturePart& part = group.parts[k];
            const PictureCell& cell = group.cells[part.picture];
            // A centred part gives its middle in x, while the state stores the left edge: x 160
            // with a cell 50 wide becomes 135.
            const i16 x = (part.flags & kPartCentreX) ? i16(part.x - cell.w / 2) : part.x;
            st[i] = {x, part.y, 0, 0, cell.w, cell.h, u8((part.flags & kPartHidden) ? 1 : 0), 0};
            // Both buffers start out identical, so the list can be linked whichever buffer is
            // current.
            for (u32 b = 0; b < 2; ++b) {
                PacketFT4* p = init_textured_quad_packet(&list->packets[b][i]);
                p->r = p->g = p->b = kPartNeutral;
                if (part.flags & kPartSemiTransparent) p->code |= kCodeSemiTransparent;
                p->clut = group.clut;
                p->tpage = u16(cell.page | group.page_bits);
                p->uv0 = {cell.u, cell.v};
                p->uv1 = {u8(cell.u + cell.w), cell.v};
                p->uv2 = {cell.u, u8(cell.v + cell.h)};
                p->uv3 = {u8(cell.u + cell.w), u8(cell.v + cell.h)};
                write_corners(p, st[i]);
            }
        }
    }
    // Chains the parts of each buffer in list order, so part_list_link can pass the whole run by
    // its first and last packet. With three parts, 0 points to 1, 1 to 2, and 2 carries the end
    // tag.
    for (u32 b = 0; b < 2; ++b)
        for (u32 k = 0; k < count; ++k) list->packets[b][k].tag = k + 1 < count ? addr32(&list->packets[b][k + 1]) : kEndTag;
    return list;
}

void part_list_free(PartList* list) {
    if (list) mem_free(list);
}

void part_list_link(const PartList* list, PacketTag* entry) {
    // An empty list has no last packet; count - 1 would index before the array.
    if (!list || list->count == 0) return;
    PacketFT4* p = list->packets[g_ot_buffer_index & 1].get();
    ot_link_value(entry, &p[0], &p[list->count - 1]);
}

// Sets the offset from home and does not add to the previous one, so repeated calls with the same
// values leave the part in place, and 0, 0 brings it home.
void parts_place(PartList* list, i32 first, i32 n, i32 dx, i32 dy, bool both) {
    if (!clamp_run(list, first, n)) return;
    PartState* st = states(list);
    for (i32 i = first; i < first + n; ++i) {
        // The state changes at once for both buffers even when both is false; the other buffer's
        // packet keeps its old corners until something writes them again.
        st[i].dx = i16(dx);
        st[i].dy = i16(dy);
        for (u32 b = first_buffer(both); b <= last_buffer(both); ++b) write_corners(&list->packets[b][i], st[i]);
    }
}

void parts_set_hidden(PartList* list, i32 first, i32 n, bool hidden) {
    if (!clamp_run(list, first, n)) return;
    PartState* st = states(list);
    for (i32 i = first; i < first + n; ++i) {
        st[i].hidden = hidden ? 1 : 0;
        // Writes both buffers, so one call is enough and a hidden part cannot flicker on alternate
        // frames.
        for (u32 b = 0; b < 2; ++b) write_corners(&list->packets[b][i], st[i]);
    }
}

void parts_set_clut(PartList* list, i32 first, i32 n, u16 clut, bool both) {
    if (!clamp_run(list, first, n)) return;
    for (i32 i = first; i < first + n; ++i)
        for (u32 b = first_buffer(both); b <= last_buffer(both); ++b) list->packets[b][i].clut = clut;
}

void parts_set_level(PartList* list, i32 first, i32 n, u8 level, bool both) {
    if (!clamp_run(list, first, n)) return;
    for (i32 i = first; i < first + n; ++i)
        for (u32 b = first_buffer(both); b <= last_buffer(both); ++b) {
            PacketFT4* p = &list->packets[b][i];
            p->r = p->g = p->b = level;
        }
}

u16 part_clut(const PartList* list, i32 index) {
    // Reads buffer 0, so a palette set for buffer 1 alone does not show up here. A null list or a
    // bad index gives 0.
    return list && index >= 0 && index < list->count ? list->packets[0][index].clut : 0;
}

// Measures home positions, ignoring offsets and the hidden flag, and returns a centre and a size
// as MenuRect expects. Parts spanning x 10 to 50 and 30 to 90 give a centre of 50 and a width of
// 80.
MenuRect parts_bounds(const PartList* list) {
    if (!list || list->count == 0) return {0, 0, 0, 0};
    const PartState* st = states(list);
    i32 x0 = st[0].x, y0 = st[0].y, x1 = x0 + st[0].w, y1 = y0 + st[0].h;
    for (u32 i = 1; i < list->count; ++i) {
        x0 = std::min<i32>(x0, st[i].x);
        y0 = std::min<i32>(y0, st[i].y);
        x1 = std::max<i32>(x1, st[i].x + st[i].w);
        y1 = std::max<i32>(y1, st[i].y + st[i].h);
    }
    return {i16((x0 + x1) / 2), i16((y0 + y1) / 2), i16(x1 - x0), i16(y1 - y0)};
}

// Moves the home itself, unlike parts_place, so later offsets count from the new position.
// message_window_open uses it to centre a freshly built list.
void parts_shift_home(PartList* list, i32 dx, i32 dy) {
    if (!list) return;
    PartState* st = states(list);
    for (u32 i = 0; i < list->count; ++i) {
        st[i].x = i16(st[i].x + dx);
        st[i].y = i16(st[i].y + dy);
        for (u32 b = 0; b < 2; ++b) write_corners(&list->packets[b][i], st[i]);
    }
}

// ---- Frame boxes --------------------------------------------------------------

FrameBox* frame_box_create() {
    auto* f = static_cast<FrameBox*>(mem_alloc(sizeof(FrameBox)));
    if (!f) return nullptr;
    // The chain within each block is fixed here: mode, fill, then the four edges. frame_box_link
    // later rewrites just positions and sizes, so colours and links need no work per frame.
    for (FrameBoxBlock& b : f->block) {
        set_draw_mode_prim_linked(b.mode, 0, addr32(&b.fill));
        init_tile_packet(&b.fill);
        set_word1(&b.fill, 0x60000000u | 0x401808u);
        b.fill.tag = addr32(&b.edge[0]);
        for (u32 i = 0; i < 4; ++i) {
            init_tile_packet(&b.edge[i]);
            set_word1(&b.edge[i], 0x60000000u | 0xC0A080u);
            b.edge[i].tag = i + 1 < 4 ? addr32(&b.edge[i + 1]) : kEndTag;
        }
    }
    return f;
}

void frame_box_free(FrameBox* box) {
    if (box) mem_free(box);
}

void frame_box_link(FrameBox* box, const MenuRect& r, PacketTag* entry) {
    if (!box) return;
    FrameBoxBlock& b = box->block[g_ot_buffer_index & 1];
    // The rectangle is given by its centre. For centre 160, 120 and size 100 by 40 the corner is
    // 110, 100, the bottom edge lies at y 139 and the right edge at x 209. The - 1 keeps both
    // edges inside the fill.
    const i16 x = i16(r.x - r.w / 2), y = i16(r.y - r.h / 2);
    b.fill.xy = {x, y};
    b.fill.wh = {r.w, r.h};
    const PacketXY at[4] = {{x, y}, {x, i16(y + r.h - 1)}, {x, y}, {i16(x + r.w - 1), y}};
    const PacketWH size[4] = {{r.w, 1}, {r.w, 1}, {1, r.h}, {1, r.h}};
    for (u32 i = 0; i < 4; ++i) {
        b.edge[i].xy = at[i];
        b.edge[i].wh = size[i];
    }
    ot_link_value(entry, b.mode, &b.edge[3]);
}

// ---- Font text ------------------------------------------------------------------

TextLines* text_lines_create() { return static_cast<TextLines*>(mem_alloc(sizeof(TextLines))); }

void text_lines_free(TextLines* lines) {
    if (lines) mem_free(lines);
}

// Each index owns one set of packets per buffer. Using the same index twice in a frame would
// overwrite packets that are already linked, so every line shown together needs its own index.
void text_line_link(TextLines* lines, i32 index, i32 x, i32 y, const char* text, u16 clut, PacketTag* entry) {
    if (!lines || index < 0 || index >= kTextLines) return;
    TextLines::Line& l = lines->line[g_ot_buffer_index & 1][index];
    // The array is one longer than the copy limit and starts zeroed, so the text stays terminated
    // even when strncpy cuts it at kTextLineGlyphs.
    char shown[kTextLineGlyphs + 1] = {};
    std::strncpy(shown, text, kTextLineGlyphs);
    PacketSprite* last = text_sprites_medium(x, y, shown, clut, grey(kPartNeutral), l.glyphs);
    // Without a last sprite there is no chain to link, so the line is left out for this frame.
    if (!last) return;
    set_draw_mode_prim_linked(l.mode, kMediumFontPage, addr32(&l.glyphs[0]));
    ot_link_value(entry, l.mode, last);
}

// ---- Zoom rectangles --------------------------------------------------------------

namespace {

struct ZoomRect {
    MenuObject head;
    MenuRect from, to;
    // t counts down from frames to 0 and both ends are drawn, so 15 frames give 16 drawings before
    // the object ends.
    i16 t, frames;
    u8 back;
    u8 slot;
    u16 reserved;
    u32 mode[2][2];
    PacketLF2 lines[2][4];
};

// Draws the outline for the current t as four lines, rotated about the rectangle's centre, then
// counts down. The packets are rebuilt on each update, in the current buffer's half.
i32 zoom_rect_update(MenuObject* o) {
    auto* z = reinterpret_cast<ZoomRect*>(o);
    if (z->t < 0) {
        o->update = nullptr;
        return 0;
    }
    const ZoomFrame f = zoom_rect_frame(z->from, z->to, z->t, z->frames, z->back);
    const i32 s = fixed_sin(f.angle), c = fixed_cos(f.angle);
    const i32 hw = f.rect.w / 2, hh = f.rect.h / 2;
    const i32 cx[4] = {-hw, hw, hw, -hw}, cy[4] = {-hh, -hh, hh, hh};
    PacketXY p[4];
    for (u32 i = 0; i < 4; ++i) {
        const i32 x = (cx[i] * c - cy[i] * s) / 4096;
        // The sine part of y is reduced to 5/8, which flattens the outline while it turns. It has
        // no effect when the sine is 0, so the rectangle begins and ends in its true shape.
        const i32 y = (cx[i] * s * 5 / 8 + cy[i] * c) / 4096;
        p[i] = {i16(f.rect.x + x), i16(f.rect.y + y)};
    }
    const u32 b = g_ot_buffer_index & 1;
    PacketLF2* l = z->lines[b];
    for (u32 i = 0; i < 4; ++i) {
        init_line_packet(&l[i]);
        set_word1(&l[i], 0x42000000u | grey(0xA0));
        l[i].xy0 = p[i];
        // The & 3 joins the fourth line back to corner 0 and closes the outline.
        l[i].xy1 = p[(i + 1) & 3];
        l[i].tag = i < 3 ? addr32(&l[i + 1]) : kEndTag;
    }
    set_draw_mode_prim_linked(z->mode[b], 0x20, addr32(&l[0]));
    ot_link_value(&g_front_ot[z->slot], z->mode[b], &l[3]);
    --z->t;
    return 0;
}

}  // namespace

ZoomFrame zoom_rect_frame(const MenuRect& from, const MenuRect& to, i32 t, i32 frames, bool back) {
    // f falls from 4096 at the start to 0 at the end, and is 0 straight away when frames is not
    // positive. Going from x 100 to 200 over 15 frames, t = 5 gives f = 1365 and x = 200 - 33 =
    // 167, with an angle of 682, or 1366 when back is set.
    const i32 f = frames > 0 ? t * 4096 / frames : 0;
    auto mix = [f](i32 target, i32 source) { return i16(target + (source - target) * f / 4096); };
    ZoomFrame z;
    z.rect = {mix(to.x, from.x), mix(to.y, from.y), mix(to.w, from.w), mix(to.h, from.h)};
    z.angle = back ? 2048 - f / 2 : f / 2;
    return z;
}

MenuObject* zoom_rect_start(MenuCopy copy, const MenuRect& from, const MenuRect& to, i32 frames) {
    se_play(4, 0);
    MenuSystem& s = g_menu_systems[copy];
    const i32 from_left = from.x - from.w / 2, to_left = to.x - to.w / 2;
    // The turn depends on which way the left edge moves: 0 when it goes left, 1 when it goes
    // right. If it stays put, the turn is the opposite of the last one, which is why zoom_turn is
    // kept per copy. The sound plays and the turn is stored even if no object can be created.
    const u8 back = to_left < from_left ? 0 : to_left > from_left ? 1 : u8(s.zoom_turn ^ 1);
    s.zoom_turn = back;
    MenuObject* o = menu_object_create(copy, g_menu_copies[copy].zoom_class);
    if (!o) return nullptr;
    auto* z = reinterpret_cast<ZoomRect*>(o);
    z->from = from;
    z->to = to;
    z->t = i16(frames);
    z->frames = i16(frames);
    z->back = back;
    z->slot = g_menu_copies[copy].window_slot;
    return o;
}

// ---- Message windows --------------------------------------------------------------

struct MessageWindow {
    MenuObject head;
    Ptr32<const MessageRow> row;
    Ptr32<PartList> parts;
    Ptr32<FrameBox> frame;
    // Points at the opener's variable, which must stay valid until the window has answered. It
    // holds -1 while the window waits. With kChoicesFromOutside, other code writes the answer
    // there and the window reads it.
    Ptr32<i8> answer;
    i8 current;
    // The answer given by Triangle in copies where triangle_cancels is set; -1 switches cancelling
    // off.
    i8 cancel;
    i8 choices;
    u8 slot;
    // Restarted from 0 in each phase, so it times the opening, the auto-close and the closing in
    // turn.
    i16 counter;
    // Bit n suppresses the closing zoom for answer n; a value of 2 closes answer 1 without one.
    u16 no_zoom;
    MenuRect rect;
    MenuRect zoom_source;
};

namespace {

constexpr i32 kWindowZoomFrames = 15;
constexpr i16 kWindowMarginX = 25, kWindowMarginY = 16;

i32 window_closing(MenuObject* o);
i32 window_input(MenuObject* o);

void window_draw(MessageWindow* w) {
    PartList* list = w->parts.get();
    // The choices must be the last parts of the list, one part each: with 8 parts and 2 choices
    // they are parts 6 and 7. Their normal palette is that of the last group, so a window with
    // several choices needs at least one group.
    if (list && w->choices > 1) {
        // Every choice part is dimmed but the current one.
        const u16 lit = g_menu_copies[w->head.copy].groups[last_group(w->row->groups)].clut;
        const i32 first = list->count - w->choices;
        for (i32 k = 0; k < w->choices; ++k)
            parts_set_clut(list, first + k, 1, u16(k == w->current ? lit : lit + kPartDimClut), false);
    }
    // Parts and frame share one entry, so the order of the next two calls decides which covers the
    // other.
    PacketTag* entry = &g_front_ot[w->slot];
    part_list_link(list, entry);
    frame_box_link(w->frame.get(), w->rect, entry);
}

void window_close(MessageWindow* w, i8 answer) {
    *w->answer = answer;
    // Bits exist for answers 0 to 15, and the range test also keeps the shift valid. An answer
    // outside that range zooms out.
    if (answer < 0 || answer > 15 || !(w->no_zoom & (1u << answer)))
        zoom_rect_start(MenuCopy(w->head.copy), w->rect, w->zoom_source, kWindowZoomFrames);
    w->counter = 0;
    w->head.update = window_closing;
}

i32 window_opening(MenuObject* o) {
    auto* w = reinterpret_cast<MessageWindow*>(o);
    // Nothing is drawn while the zoom rectangle grows. The 15th update switches to window_input,
    // and returning 1 makes the pool run call it in the same pass, so the window appears at once.
    if (++w->counter < kWindowZoomFrames) return 0;
    w->counter = 0;
    o->update = window_input;
    return 1;
}

// Handles one frame of a fully open window. The branches that close return before window_draw, so
// the window is no longer linked in the frame in which it is answered.
i32 window_input(MenuObject* o) {
    auto* w = reinterpret_cast<MessageWindow*>(o);
    const MenuCopyRow& row = g_menu_copies[o->copy];
    const MenuCopy copy = MenuCopy(o->copy);
    auto play = [](bool raw, i32 program) { raw ? se_play_raw(4, program) : se_play(4, program); };
    ++w->counter;
    // This kind of window does not read the pad; it stays up until the opener's variable is 0 or
    // more.
    if (w->choices == kChoicesFromOutside) {
        if (*w->answer >= 0) {
            window_close(w, *w->answer);
            return 0;
        }
    } else {
        // The full mask turns repeat off, so holding a button cannot step through the choices or
        // answer twice.
        const u16 keys = menu_pad_read(copy, 0xFFFF);
        if (row.triangle_cancels && (keys & padbit::Triangle) && w->cancel != -1) {
            se_play(4, 3);
            window_close(w, w->cancel);
            return 0;
        }
        if (keys & padbit::Cross) {
            play(row.decide_raw, 4);
            window_close(w, w->current);
            return 0;
        }
        if (w->choices > 1 && (keys & (padbit::Right | padbit::Left))) {
            // Left adds choices - 1 instead of subtracting 1, which keeps the remainder from going
            // negative: with 3 choices, left from 0 gives (0 + 2) % 3 = 2. Right wins if both are
            // pressed.
            const i32 step = (keys & padbit::Right) ? 1 : w->choices - 1;
            w->current = i8((w->current + step) % w->choices);
            play(row.move_raw, 2);
        }
        if (w->choices == 0 && row.auto_close && w->counter >= row.auto_close) {
            window_close(w, w->current);
            return 0;
        }
    }
    window_draw(w);
    return 0;
}

i32 window_closing(MenuObject* o) {
    auto* w = reinterpret_cast<MessageWindow*>(o);
    // The packets last linked by window_draw live in the memory freed below. Waiting for the
    // second update puts a gap between that drawing and the release.
    if (++w->counter < 2) return 0;
    part_list_free(w->parts.get());
    frame_box_free(w->frame.get());
    w->parts = nullptr;
    w->frame = nullptr;
    o->update = nullptr;
    return 0;
}

}  // namespace

// Gives kPartListEnd itself for an empty list, which is not a usable group number.
u8 last_group(const u8* groups) {
    u8 last = kPartListEnd;
    for (const u8* g = groups; *g != kPartListEnd; ++g) last = *g;
    return last;
}

MessageWindow* message_window_open(MenuCopy copy, i32 message, i32 slot, i32 initial_answer, const MenuRect* zoom_from,
                                   i8* answer) {
    const MenuCopyRow& row = g_menu_copies[copy];
    MenuSystem& s = g_menu_systems[copy];
    // An unknown message number falls back to the nearest row instead of reading outside the
    // table.
    const MessageRow& m = row.messages[std::clamp<i32>(message, 0, i32(row.message_count) - 1)];
    const i8 choices = m.choices;
    const i8 first = i8(choices > 0 ? std::clamp(initial_answer, 0, choices - 1) : 0);
    auto* w = reinterpret_cast<MessageWindow*>(menu_object_create(copy, row.window_class));
    if (!w) {
        // No room for the window: answered at once, as if the player took
        // the opening answer.
        *answer = choices == kChoicesFromOutside ? i8(0) : first;
        return nullptr;
    }
    w->row = &m;
    w->answer = answer;
    w->choices = choices;
    // Triangle gives the opening answer until message_window_set_cancel says otherwise.
    w->current = w->cancel = first;
    w->no_zoom = m.no_zoom;
    w->slot = u8(slot);
    PartList* list = part_list_build(m.groups, row.groups);
    // The list is measured first and then shifted so that its centre falls on kLayoutPoint. If the
    // list could not be built, the bounds are all 0 and the window opens with its margins alone.
    const MenuRect b = parts_bounds(list);
    parts_shift_home(list, kLayoutPoint.x - b.x, kLayoutPoint.y - b.y);
    w->parts = list;
    w->frame = frame_box_create();
    // The margin counts on both sides: parts measuring 120 by 40 give a window of 170 by 72.
    w->rect = {kLayoutPoint.x, kLayoutPoint.y, i16(b.w + 2 * kWindowMarginX), i16(b.h + 2 * kWindowMarginY)};
    // Read before previous_window is replaced below. Windows opened in a row thus zoom out of one
    // another, and closing zooms back to this same source.
    w->zoom_source = zoom_from ? *zoom_from : s.previous_window;
    zoom_rect_start(copy, w->zoom_source, w->rect, kWindowZoomFrames);
    s.previous_window = w->rect;
    w->head.update = window_opening;
    *answer = -1;
    return w;
}

void message_window_set_cancel(MessageWindow* window, i8 cancel_answer) {
    if (window) window->cancel = cancel_answer;
}

void message_window_set_zoom_target(MessageWindow* window, const MenuRect& target) {
    if (window) window->zoom_source = target;
}

MenuRect message_window_rect(const MessageWindow* window) { return window ? window->rect : kLayoutPoint; }

// Reports windows in their input phase, recognised by their update function, so opening and
// closing ones are left out. Each entry is the row's index in the copy's message table, and at
// most max are written.
i32 message_windows_waiting(MenuCopy copy, i32* messages, i32 max) {
    i32 n = 0;
    const MessageRow* first = g_menu_copies[copy].messages;
    for_each_object(copy, [&](MenuObject* o) {
        if (o->update == window_input && n < max)
            messages[n++] = i32(reinterpret_cast<MessageWindow*>(o)->row.get() - first);
    });
    return n;
}

// ---- Generic option classes -----------------------------------------------------

namespace {

// Shared start of the classes that work on a run of parts. The head has to stay first, because the
// pool treats the block's address as a MenuObject.
struct PartRun {
    MenuObject head;
    Ptr32<PartList> list;
    i16 first, n;
};

struct PartPlacer {
    PartRun run;
    i16 dx, dy;
    i16 frames;
};

struct StepAnimation {
    PartRun run;
    i16 steps, period;
    i16 counter, step;
};

struct ScriptAnimation {
    MenuObject head;
    Ptr32<PartList> list;
    Ptr32<const ScriptStep> step;
    i16 counter;
    i16 reserved;
};

struct Fade {
    PartRun run;
    i16 t, frames;
    u8 fade_in;
};

struct StaggeredFade {
    PartRun run;  // n = parts per run
    i16 runs, period, frames;
    i16 counter, next;
};

struct Panel {
    MenuObject head;
    Ptr32<PartList> list;
    u8 panel;
    u8 reserved[3];
    MenuRect box;
};

struct Blink {
    PartRun run;
    i16 counter;
};

struct VibrationPulse {
    MenuObject head;
    i16 k;
    i16 level;
};

i32 part_placer_update(MenuObject* o) {
    auto* p = reinterpret_cast<PartPlacer*>(o);
    parts_place(p->run.list.get(), p->run.first, p->run.n, p->dx, p->dy, false);
    // Each update writes the current buffer alone, so two are needed to move the parts in both.
    if (++p->frames >= 2) o->update = nullptr;
    return 0;
}

// The steps lie one after another in the list, n parts each. With first 4, n 3 and 4 steps, parts
// 4 to 15 are hidden and step 2 shows parts 10 to 12.
void show_step(StepAnimation* a) {
    PartList* list = a->run.list.get();
    parts_set_hidden(list, a->run.first, a->run.n * a->steps, true);
    parts_set_hidden(list, a->run.first + a->run.n * a->step, a->run.n, false);
}

i32 step_animation_update(MenuObject* o) {
    auto* a = reinterpret_cast<StepAnimation*>(o);
    if (a->counter == 0) show_step(a);
    if (++a->counter < a->period) return 0;
    a->counter = 0;
    // Ends without hiding anything, so the last step's parts stay on screen.
    if (++a->step >= a->steps) o->update = nullptr;
    return 0;
}

i32 script_animation_update(MenuObject* o) {
    auto* a = reinterpret_cast<ScriptAnimation*>(o);
    const ScriptStep& s = *a->step;
    if (a->counter == 0) {
        PartList* list = a->list.get();
        // Each script step hides the whole list, not just the previous step's parts, so a list
        // driven by a script should hold nothing that must stay visible.
        parts_set_hidden(list, 0, list ? list->count : 0, true);
        parts_set_hidden(list, s.first, s.count, false);
    }
    if (++a->counter < s.delay) return 0;
    a->counter = 0;
    // A step without go_on is the last one: its delay still runs out first, and its parts remain
    // shown. The script array has to outlive the object, which keeps a pointer into it.
    if (!s.go_on) {
        o->update = nullptr;
        return 0;
    }
    a->step = a->step.get() + 1;
    return 0;
}

i32 fade_update(MenuObject* o) {
    auto* f = reinterpret_cast<Fade*>(o);
    PartList* list = f->run.list.get();
    // One update after t has reached 0 sets the resting level and ends the fade.
    if (f->t < 0) {
        parts_set_level(list, f->run.first, f->run.n, f->fade_in ? kPartNeutral : 0);
        o->update = nullptr;
        return 0;
    }
    // With 8 frames, t = 6 gives 96 for a fade-out and 128 - 96 = 32 for a fade-in. The frames
    // test avoids a division by zero.
    const i32 level = f->frames > 0 ? 128 * f->t / f->frames : 0;
    parts_set_level(list, f->run.first, f->run.n, u8(f->fade_in ? 128 - level : level), false);
    --f->t;
    return 0;
}

i32 staggered_fade_update(MenuObject* o) {
    auto* s = reinterpret_cast<StaggeredFade*>(o);
    // Starts a run on the first update and then once per period: 3 runs with a period of 4 begin
    // at updates 0, 4 and 8. The fades are objects of their own and go on after this one has
    // ended.
    if (s->counter++ % s->period == 0) {
        fade_start(s->run.list.get(), s->run.first + s->next * s->run.n, s->run.n, s->frames, true);
        if (++s->next >= s->runs) o->update = nullptr;
    }
    return 0;
}

// Kept outside the pool and shared by the panel objects, which hold just an index.
// window_panel_start sees to it that two live objects do not use the same one.
WindowPanel s_panels[4];

// Draws the panel's packets and links them with the parts into one entry, in the order p4, parts,
// p3, which sets how they overlap. It does not end itself; something else has to clear its update.
i32 panel_update(MenuObject* o) {
    auto* p = reinterpret_cast<Panel*>(o);
    WindowPanel* w = &s_panels[p->panel];
    const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
    const i16 offset[2] = {env.offset_x, env.offset_y};
    window_panel_draw(w, 1, &env.clip, offset);
    if (w->state == 0) return 0;
    PacketTag* entry = &g_front_ot[4];
    WindowPanelBlock& b = w->block[g_ot_buffer_index & 1];
    if (w->state == 1) ot_add_packet(entry, &b.p4);
    part_list_link(p->list.get(), entry);
    if (w->state == 1) ot_add_packet(entry, &b.p3);
    return 0;
}

i32 blink_update(MenuObject* o) {
    auto* b = reinterpret_cast<Blink*>(o);
    parts_set_clut(b->run.list.get(), b->run.first, b->run.n, blink_clut(b->counter));
    // The count stays within 0 to 26, the range blink_clut is folded for.
    b->counter = i16((b->counter + 1) % 27);
    return 0;
}

i32 vibration_pulse_update(MenuObject* o) {
    auto* v = reinterpret_cast<VibrationPulse*>(o);
    if (v->k < 0) {
        o->update = nullptr;
        return 0;
    }
    pad_motor_big_set(vibration_pulse_strength(v->k, v->level));
    --v->k;
    return 0;
}

template <class T>
T* create(u32 class_id) {
    return reinterpret_cast<T*>(option_object_create(class_id));
}

}  // namespace

u16 blink_clut(i32 counter) {
    i32 level = counter / 2;
    // Folds the count into a rise and fall: counters 14 and 15 give level 7, 16 gives 6, and 26
    // gives 1, after which the count restarts at level 0.
    if (level > 7) level = 14 - level;
    return u16(kClutBlink + 64 * level);
}

u8 vibration_pulse_strength(i32 k, i32 level) {
    // Swings around 63 by an amount set by level, so level 0 holds it steady there. k = 0 also
    // gives 63, since the sine is 0. Large levels pass both ends of a byte, hence the clamp.
    const i32 strength = 63 + fixed_sin(64 * k) * (level * 64) / 4096;
    return u8(std::clamp(strength, 0, 255));
}

MenuObject* part_placer_start(PartList* list, i32 first, i32 n, i32 dx, i32 dy) {
    auto* p = create<PartPlacer>(kClassPartPlacer);
    if (!p) return nullptr;
    // The assignment replaces the whole run, so the old head is passed back in. Without it the
    // update, class and copy set by menu_object_create would be lost and the object would count as
    // ended.
    p->run = {p->run.head, list, i16(first), i16(n)};
    p->dx = i16(dx);
    p->dy = i16(dy);
    return &p->run.head;
}

MenuObject* step_animation_start(PartList* list, i32 first, i32 n, i32 steps, i32 period) {
    auto* a = create<StepAnimation>(kClassStepAnimation);
    if (!a) return nullptr;
    a->run = {a->run.head, list, i16(first), i16(n)};
    a->steps = i16(std::max(steps, 1));
    // At least one step and a period of one update, so zero or negative arguments still show the
    // first step and then end.
    a->period = i16(std::max(period, 1));
    return &a->run.head;
}

MenuObject* script_animation_start(PartList* list, const ScriptStep* steps) {
    auto* a = create<ScriptAnimation>(kClassScriptAnimation);
    if (!a) return nullptr;
    a->list = list;
    a->step = steps;
    return &a->head;
}

MenuObject* fade_start(PartList* list, i32 first, i32 n, i32 frames, bool fade_in) {
    auto* f = create<Fade>(kClassFade);
    if (!f) return nullptr;
    f->run = {f->run.head, list, i16(first), i16(n)};
    f->t = i16(frames);
    f->frames = i16(frames);
    f->fade_in = fade_in;
    return &f->run.head;
}

MenuObject* staggered_fade_start(PartList* list, i32 first, i32 run, i32 runs, i32 period, i32 frames) {
    // Darkens all the runs before the first fade begins, so later ones do not show early. If no
    // object can be created, the level is restored below and the parts appear without a fade.
    parts_set_level(list, first, run * runs, 0);
    auto* s = create<StaggeredFade>(kClassStaggeredFade);
    if (!s) {
        parts_set_level(list, first, run * runs, kPartNeutral);
        return nullptr;
    }
    s->run = {s->run.head, list, i16(first), i16(run)};
    s->runs = i16(runs);
    s->period = i16(std::max(period, 1));
    s->frames = i16(frames);
    return &s->run.head;
}

MenuObject* window_panel_start(PartList* list, i32 centre_x, i32 centre_y, i32 width) {
    auto* p = create<Panel>(kClassWindowPanel);
    if (!p) return nullptr;
    // A panel whose object has ended is free again.
    u32 k = 0;
    for (; k < 4; ++k) {
        bool taken = false;
        for_each_object(kMenuOption, [&](MenuObject* o) {
            // The new object is already in the pool with panel 0 from the clearing, so it must be
            // left out of the search or it would claim that panel against itself.
            if (o != &p->head && o->update && o->class_id == kClassWindowPanel &&
                reinterpret_cast<Panel*>(o)->panel == k)
                taken = true;
        });
        if (!taken) break;
    }
    if (k == 4) {
        // All four panels are in use. Clearing update hands the block back at the next pool run.
        p->head.update = nullptr;
        return nullptr;
    }
    p->panel = u8(k);
    p->list = list;
    window_panels_init(&s_panels[k], 1);
    window_panel_open(&s_panels[k], centre_x, centre_y, width);
    return &p->head;
}

MenuObject* blink_start(PartList* list, i32 first, i32 n) {
    auto* b = create<Blink>(kClassBlink);
    if (!b) return nullptr;
    b->run = {b->run.head, list, i16(first), i16(n)};
    return &b->run.head;
}

// Gives the old run its resting palette before moving on, as it would otherwise keep whichever
// blink colour it had. The counter is left alone, so the blink goes on in phase. The object must
// not have been freed yet.
void blink_move(MenuObject* blink, i32 first, i32 n, u16 rest_clut) {
    if (!blink || !blink->update) return;
    auto* b = reinterpret_cast<Blink*>(blink);
    parts_set_clut(b->run.list.get(), b->run.first, b->run.n, rest_clut);
    b->run.first = i16(first);
    b->run.n = i16(n);
}

MenuObject* vibration_pulse_start(i32 level) {
    auto* v = create<VibrationPulse>(kClassVibrationPulse);
    if (!v) return nullptr;
    // Counts from 63 down to 0, giving 64 updates that set the motor.
    v->k = 63;
    v->level = i16(level);
    return &v->head;
}

// ---- The class tables -------------------------------------------------------------

namespace {

// The message window's and the zoom rectangle's objects are set up by their
// openers; their class updates run only after that.
const MenuClassRow kPartPlacerRow = {part_placer_update, sizeof(PartPlacer)};
const MenuClassRow kStepAnimationRow = {step_animation_update, sizeof(StepAnimation)};
const MenuClassRow kScriptAnimationRow = {script_animation_update, sizeof(ScriptAnimation)};
const MenuClassRow kFadeRow = {fade_update, sizeof(Fade)};
const MenuClassRow kStaggeredFadeRow = {staggered_fade_update, sizeof(StaggeredFade)};
const MenuClassRow kPanelRow = {panel_update, sizeof(Panel)};
const MenuClassRow kBlinkRow = {blink_update, sizeof(Blink)};
const MenuClassRow kZoomRectRow = {zoom_rect_update, sizeof(ZoomRect)};
const MenuClassRow kVibrationPulseRow = {vibration_pulse_update, sizeof(VibrationPulse)};
const MenuClassRow kMessageWindowRow = {window_opening, sizeof(MessageWindow)};

}  // namespace

constexpr MenuClassEntry g_option_classes[kOptionClassCount] = {
    {kClassPartPlacer, &kPartPlacerRow},
    {kClassStepAnimation, &kStepAnimationRow},
    {kClassScriptAnimation, &kScriptAnimationRow},
    {kClassFade, &kFadeRow},
    {kClassStaggeredFade, &kStaggeredFadeRow},
    {kClassWindowPanel, &kPanelRow},
    {kClassBlink, &kBlinkRow},
    {kClassZoomRect, &kZoomRectRow},
    {kClassVibrationPulse, &kVibrationPulseRow},
    {kClassMainMenu, &g_main_menu_class},
    {kClassKeyConfig, &g_key_config_class},
    {kClassGameOptions, &g_game_options_class},
    {kClassData, &g_data_screen_class},
    {kClassSound, &g_sound_screen_class},
    {kClassMainMenuAlt, &g_main_menu_class},
    {kClassProfileList, &g_profile_list_class},
    {kClassProfileEditor, &g_profile_editor_class},
    {kClassBestScores, &g_unused_screen_class},
    {kClassCardFiles, &g_unused_screen_class},
    {kClassCardOperation, &g_card_operation_class},
    {kClassMessageWindow, &kMessageWindowRow},
};
// menu_object_create indexes this table by class id, so an entry out of order would create the
// wrong class; the check turns that into a build error.
static_assert(menu_classes_in_order(g_option_classes, kOptionClassCount));

// Shared by the load and save copies, which need just windows and zooms. Its ids are separate from
// the option ids, so a class id has a meaning only together with its copy.
constexpr MenuClassEntry g_dialog_classes[kDialogClassCount] = {
    {kDialogZoomRect, &kZoomRectRow},
    {kDialogMessageWindow, &kMessageWindowRow},
};
static_assert(menu_classes_in_order(g_dialog_classes, kDialogClassCount));
