// The layered sky of the ending: star dots and textured panels at fixed
// angles and distances around the viewer, turning only with the view.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/task.h"
#include "game/scene/background.h"
#include "game/scene/texture_rect.h"

// Draws a table of rows, each placing a shared element (a set of dots or a textured grid) at two
// angles and a distance. bg_layers_init sums the packet sizes, takes one block for two copies and
// fills in all that stays constant. bg_layers_draw then walks the rows in the same order, so that
// packet offsets agree; place_row sets the transform and the element's draw function writes
// positions and links packets. Two tasks differ only in their table and share g_bg_layers_stop, so
// one stop ends both.
u8 g_bg_layers_stop = 0;

namespace {

// ---- Elements ----------------------------------------------------------------------

// Sixteen dots per element on a grid of 1024 within +-15360, greys 63..152.
struct DotSet {
    BgDot d[16];
};
constexpr DotSet make_dots(u32 seed) {
    DotSet s{};
    for (u32 k = 0; k < 16; ++k) {
        // Products first, then the exclusive or, all wrapping at 32 bits. For seed 1 and k = 0, h
        // is 0x9E37E786: the remainders 11 and 19 give the position -4096, 4096, and the grey is
        // 63 + 19 = 82.
        const u32 h = (k + 1) * 2654435761u ^ seed * 40503u;
        const u8 grey = u8(63 + (h >> 7) % 90);
        s.d[k] = {i16((i32((h >> 3) % 31) - 15) * 1024), i16((i32((h >> 13) % 31) - 15) * 1024), grey, grey,
                  grey, 0};
    }
    return s;
}
constexpr DotSet kDots[4] = {make_dots(1), make_dots(2), make_dots(3), make_dots(4)};

template <u32 Columns, u32 Rows>
struct UvList {
    // Row by row, the order in which bg_layers_init numbers the cells of a grid.
    u32 w[Columns * Rows];
};
// Cell (r, c) = (32c, v0 + 32r, 32c + 31, v0 + 31 + 32r).
template <u32 Columns, u32 Rows>
constexpr UvList<Columns, Rows> make_uvs(u32 v0) {
    UvList<Columns, Rows> l{};
    for (u32 r = 0; r < Rows; ++r)
        for (u32 c = 0; c < Columns; ++c)
            l.w[r * Columns + c] = texture_rect(32 * c, v0 + 32 * r, 32 * c + 31, v0 + 31 + 32 * r);
    return l;
}
constexpr auto kG1Uvs = make_uvs<8, 8>(0);
// Cell (1, 2) here is entry 6 and covers (64, 160) to (95, 191).
constexpr auto kG2Uvs = make_uvs<4, 4>(128);
constexpr auto kG3Uvs = make_uvs<4, 4>(0);

// x counts in steps of 16, so it must be a multiple of 16: (768, 312) gives 312 << 6 | 48 =
// 0x4E30.
constexpr u16 clut_word(u32 x, u32 y) { return u16(y << 6 | x >> 4); }

// 16 dots of 12 bytes, 192 in all; the size must agree with kDotBytes, since the dot count is
// worked out from it.
BgLayerDots dots_element(u32 n) { return {kBgLayerDotsKind, 16 * 12, kDots[n].d, 0}; }
// Grids are square, with 40 bytes of packet per cell: 8 x 8 cells take 2560 bytes, 4 x 4 take 640.
BgLayerGrid grid_element(i16 cell, i16 count, u16 page, u16 clut, const u32* uvs) {
    return {kBgLayerGridKind, cell, cell, count, count, u32(count * count * 40), page, clut, uvs};
}

const BgLayerDots kD1 = dots_element(0), kD2 = dots_element(1), kD3 = dots_element(2), kD4 = dots_element(3);
const BgLayerGrid kG1 = grid_element(6144, 8, 0x0F, clut_word(768, 312), kG1Uvs.w);
const BgLayerGrid kG2 = grid_element(2304, 4, 0x9F, clut_word(768, 311), kG2Uvs.w);
const BgLayerGrid kG3 = grid_element(2816, 4, 0x99, clut_word(768, 306), kG3Uvs.w);

// The element's type is dropped here and found again from its first word, so every element struct
// must begin with its kind.
template <class E>
BgLayerRow row(const E& e, i16 a, i16 b, i32 distance, i32 ot_index) {
    return {reinterpret_cast<const u32*>(&e), a, b, distance, ot_index};
}

}  // namespace

namespace {

// Table A; table B is its first 34 rows.
const BgLayerRow kRowsA[kBgLayersA] = {
    row(kD1, 0, 0, 36864, 4093),        row(kD2, 512, 0, 40960, 4093),      row(kD3, 1024, 0, 45056, 4093),
    row(kD4, 1536, 0, 36864, 4093),     row(kD1, 2048, 0, 40960, 4093),     row(kD2, 2560, 0, 45056, 4093),
    row(kD3, 3072, 0, 36864, 4093),     row(kD4, 3584, 0, 40960, 4093),     row(kD1, 0, 512, 45056, 4093),
    row(kD2, 0, 1024, 36864, 4093),     row(kD3, 0, 1536, 40960, 4093),     row(kD4, 0, 2560, 45056, 4093),
    row(kD1, 0, 3072, 36864, 4093),     row(kD2, 0, 3584, 40960, 4093),     row(kD3, 1024, 512, 45056, 4093),
    row(kD4, 1024, 1536, 36864, 4093),  row(kD1, 1024, 2560, 40960, 4093),  row(kD2, 1024, 3584, 45056, 4093),
    row(kG1, 0, 448, 36864, 4094),      row(kD3, 1536, 512, 40960, 4093),   row(kD4, 2560, 512, 45056, 4093),
    row(kD1, 3584, 512, 36864, 4093),   row(kD2, 512, 3584, 40960, 4093),   row(kD3, 1536, 3584, 45056, 4093),
    row(kD4, 2560, 3584, 36864, 4093),  row(kD1, 3584, 3584, 40960, 4093),  row(kD1, 768, 256, 45056, 4093),
    row(kD2, 1792, 768, 36864, 4093),   row(kD3, 2816, 256, 40960, 4093),   row(kD4, 3840, 768, 45056, 4093),
    row(kD3, 256, 3328, 36864, 4093),   row(kD4, 1280, 3840, 40960, 4093),  row(kD1, 2304, 3328, 45056, 4093),
    row(kD2, 3328, 3840, 36864, 4093),  row(kG2, 1024, 2048, 16384, 4092),  row(kG3, 0, 2048, 14336, 4092),
};

// The first n rows of table A and the end row.
template <u32 N>
struct LayerTable {
    // The extra row stays zero, and its null element is what ends the loops over a table.
    BgLayerRow rows[N + 1];
};
template <u32 N>
LayerTable<N> first_rows() {
    LayerTable<N> t{};
    for (u32 i = 0; i < N; ++i) t.rows[i] = kRowsA[i];
    return t;
}
// Copies kRowsA during start-up, so it has to be defined below that table and the elements.
const LayerTable<kBgLayersA> s_table_a = first_rows<kBgLayersA>();
// Leaves out the last two rows of table A, the panels kG2 and kG3; a row added or moved there
// changes both tables.
const LayerTable<kBgLayersB> s_table_b = first_rows<kBgLayersB>();

}  // namespace

const BgLayerRow (&g_bg_layers_a)[kBgLayersA + 1] = s_table_a.rows;
const BgLayerRow (&g_bg_layers_b)[kBgLayersB + 1] = s_table_b.rows;

namespace {

// Ten words: the tag and the nine that its top byte counts.
constexpr u32 kCellBytes = 40;
constexpr u32 kDotBytes = 12;
constexpr u32 kTexturedQuadTag = 0x09000000u;
constexpr u32 kGridColourWord = 0x2C808080u;
constexpr u32 kDotCode = 0x68;
// Bits 13, 14 and 18 of the projection flag; a point with one of them set counts as not visible.
constexpr u32 kFailBits = 0x46000;

u32 element_kind(const BgLayerRow& r) { return r.element[0]; }
const BgLayerGrid* grid_of(const BgLayerRow& r) { return reinterpret_cast<const BgLayerGrid*>(r.element.get()); }
const BgLayerDots* dots_of(const BgLayerRow& r) { return reinterpret_cast<const BgLayerDots*>(r.element.get()); }
// Any kind other than the grid is read as dots.
u32 element_bytes(const BgLayerRow& r) {
    return element_kind(r) == kBgLayerGridKind ? grid_of(r)->packet_bytes : dots_of(r)->packet_bytes;
}

u32* words(u8* p) { return reinterpret_cast<u32*>(p); }


// The row's placement: rotation = world-eye x the row's angles; the
// translation its distance ahead, pushed 1408 back. False when the row
// lies behind the viewer or its centre leaves the window (x, y).
bool place_row(const BgLayerRow& r, i32 window_x, i32 window_y) {
    Matrix m{};
    rot_matrix_zy(r.a, r.b, &m);
    // The calls below take no matrix: they work with the rotation this product leaves current.
    multiply_by_current_matrix(&g_world_eye_matrix, &m);
    // The eye's position does not enter, so moving the camera leaves the layers where they are.
    // Elements lie flat in the plane x = 0 of the row's frame, at right angles to this direction.
    const LongVector ahead{r.distance, 0, 0};
    LongVector t;
    apply_current_matrix_long(&ahead, &t);
    t.z += 1408;
    if (t.z < 1) return false;
    set_translation_vector(t);
    const ShortVector origin{0, 0, 0, 0};
    ScreenXY xy;
    i32 cue;
    u32 flag;
    project_vertex(&origin, &xy, &cue, &flag);
    // Only the centre is tested here; the callers choose a window to suit the size of their
    // element.
    return !(flag & kFailBits) && xy.x >= -window_x && xy.x <= window_x && xy.y >= -window_y && xy.y <= window_y;
}

}  // namespace

// ---- Set-up and drawing --------------------------------------------------------------

i32 bg_layers_init(BgLayersContext* context, const BgLayerRow* table) {
    u32 total = 0;
    for (const BgLayerRow* r = table; r->element; ++r) total += element_bytes(*r);
    // Two copies of total bytes are total / 2 words. Table A has 33 dot rows and three grids: 6336
    // + 2560 + 640 + 640 = 10176 bytes, so 5088 words.
    auto* memory = static_cast<u8*>(mem_alloc_words(total / 2));
    if (!memory) return 0;
    context->table = table;
    context->memory = memory;
    context->total = total;
    u32 offset = 0;
    for (const BgLayerRow* r = table; r->element; ++r) {
        for (u32 copy = 0; copy < 2; ++copy) {
            // The second copy lies total bytes after the first, with the same offset for each row.
            u8* p = memory + copy * total + offset;
            if (element_kind(*r) == kBgLayerGridKind) {
                const BgLayerGrid& g = *grid_of(*r);
                for (i32 c = 0; c < g.columns * g.rows; ++c, p += kCellBytes) {
                    u32* w = words(p);
                    const u32 uv = g.uvs[c];
                    // Words 2, 4, 6 and 8, the corner positions, are left for bg_layer_grid_draw.
                    w[0] = kTexturedQuadTag;
                    w[1] = kGridColourWord;
                    w[3] = u32(g.clut) << 16 | texture_rect_corner(uv, 0);
                    w[5] = u32(g.page) << 16 | texture_rect_corner(uv, 1);
                    // Only the low half carries a texture corner in the last two; the upper half
                    // is kept as it was.
                    w[7] = (w[7] & 0xFFFF0000u) | texture_rect_corner(uv, 2);
                    w[9] = (w[9] & 0xFFFF0000u) | texture_rect_corner(uv, 3);
                }
            } else {
                const BgLayerDots& d = *dots_of(*r);
                for (u32 k = 0; k < d.packet_bytes / kDotBytes; ++k, p += kDotBytes) {
                    const BgDot& dot = d.dots[k];
                    // Chains the dots of an element, so that drawing can link the whole run by its
                    // first and last packet.
                    words(p)[0] = addr32(p + kDotBytes);
                    words(p)[1] = u32(dot.r) | u32(dot.g) << 8 | u32(dot.b) << 16 | kDotCode << 24;
                }
            }
        }
        offset += element_bytes(*r);
    }
    return 1;
}

void bg_layer_grid_draw(const BgLayerRow* row, const BgLayerGrid* g, u8* packets) {
    // A wider window than the 287 x 247 for corners below: a panel centred outside the view can
    // still have cells in it.
    if (!place_row(*row, 479, 439)) return;
    struct Point {
        u32 xy;
        bool visible;
    };
    constexpr i32 kMaxColumns = 64;
    // Two lines of corners are enough: line j overwrites line j - 2, and each cell needs only its
    // upper and lower line.
    Point line[2][kMaxColumns + 1];
    const i32 columns = std::min<i32>(g->columns, kMaxColumns);
    // The depth order comes from the row's fixed index and not from the projected depth.
    PacketTag* entry = &g_current_ot[row->ot_index];
    for (i32 j = 0; j <= g->rows; ++j) {
        Point* newer = line[j & 1];
        const Point* older = line[(j + 1) & 1];
        const i32 z = g->rows * g->cell_depth / 2 - j * g->cell_depth;
        for (i32 i = 0; i <= columns; ++i) {
            // Centred on the row: with 8 cells of 6144, y runs from 24576 down to -24576. Half the
            // width and half the depth must fit in 16 bits.
            const ShortVector v{0, i16(columns * g->cell_width / 2 - i * g->cell_width), i16(z), 0};
            ScreenXY xy;
            i32 cue;
            u32 flag;
            project_vertex(&v, &xy, &cue, &flag);
            newer[i] = {xy.packed(), !(flag & kFailBits) && xy.x >= -287 && xy.x <= 287 && xy.y >= -247 && xy.y <= 247};
        }
        // The first line has none above it to form cells with.
        if (j == 0) continue;
        for (i32 i = 0; i < columns; ++i) {
            // Steps by g->columns, as bg_layers_init laid the cells out, even if the loop is cut
            // to 64 columns.
            u32* w = words(packets + ((j - 1) * g->columns + i) * kCellBytes);
            w[2] = older[i].xy;
            w[4] = older[i + 1].xy;
            w[6] = newer[i].xy;
            w[8] = newer[i + 1].xy;
            // One corner outside drops the whole cell; its packet is then written but not linked.
            if (older[i].visible && older[i + 1].visible && newer[i].visible && newer[i + 1].visible)
                ot_add_packet(entry, w);
        }
    }
}

void bg_layer_dots_draw(const BgLayerRow* row, const BgLayerDots* d, u8* packets) {
    if (!place_row(*row, 319, 279)) return;
    const u32 n = d->packet_bytes / kDotBytes;
    // Without this, n - 1 below would wrap.
    if (n == 0) return;
    ShortVector v[3];
    ScreenXY xy[3];
    i32 cue;
    u32 flag;
    auto dot = [&](u32 k) { return ShortVector{0, d->dots[k].y, d->dots[k].z, 0}; };
    auto xy_word = [&](u32 k) -> u32& { return words(packets + k * kDotBytes)[2]; };
    u32 k = 0;
    // Three at a time while they last, the rest singly: 16 dots make five triples and one single.
    for (; k + 3 <= n; k += 3) {
        v[0] = dot(k), v[1] = dot(k + 1), v[2] = dot(k + 2);
        project_three(&v[0], &v[1], &v[2], &xy[0], &xy[1], &xy[2], &cue, &flag);
        for (u32 i = 0; i < 3; ++i) xy_word(k + i) = xy[i].packed();
    }
    for (; k < n; ++k) {
        v[0] = dot(k);
        project_vertex(&v[0], &xy[0], &cue, &flag);
        xy_word(k) = xy[0].packed();
    }
    // The dots are not tested one by one; once the row's centre passes place_row, the whole run is
    // linked.
    ot_add_packet_run(&g_current_ot[row->ot_index], packets, packets + (n - 1) * kDotBytes);
}

void bg_layers_draw(BgLayersContext* context) {
    u8* packets = context->memory.get() + (g_packet_buffer_index ? context->total : 0);
    for (const BgLayerRow* r = context->table; r->element; ++r) {
        if (element_kind(*r) == kBgLayerGridKind)
            bg_layer_grid_draw(r, grid_of(*r), packets);
        else
            bg_layer_dots_draw(r, dots_of(*r), packets);
        // Moves on for rows that were not drawn too, so that each row meets the packets built for
        // it.
        packets += element_bytes(*r);
    }
}

// Takes a context whose second word is the buffer's address, which both BgLayersContext and BgRing
// must keep to. A zero there means nothing to free, so a second call does no harm.
void bg_buffer_free(void* context) {
    u32* w = static_cast<u32*>(context);
    if (w[1]) {
        bg_buffer_released(from32<void>(w[1]));
        mem_free(from32<void>(w[1]));
    }
    w[1] = 0;
}

// ---- The task ---------------------------------------------------------------------------

void bg_layers_body(const BgLayerRow* table) {
    BgLayersContext context{};
    while (!bg_layers_init(&context, table)) task_wait(1);
    // Registered only once init has succeeded; bg_buffer_free takes the block off the list again.
    bg_buffer_owned(context.memory.get());
    while (!g_bg_layers_stop) {
        bg_layers_draw(&context);
        task_wait(1);
    }
    // The packets linked last are still in the block, so the free waits two turns.
    task_wait(2);
    bg_buffer_free(&context);
    task_kill(kTaskSelSelf);
    task_wait(100);
}

// Each table has its own entry function, as the body needs to be told which one to draw.
void bg_layers_task_a(void*, u32) { bg_layers_body(g_bg_layers_a); }
void bg_layers_task_b(void*, u32) { bg_layers_body(g_bg_layers_b); }

void bg_layers_start_a(u32 priority) {
    // Must come before the task is created, or a stop left from earlier would end it at once.
    g_bg_layers_stop = 0;
    task_create(kTaskCallScene, fn_addr32(&bg_layers_task_a), priority);
}
void bg_layers_start_b(u32 priority) {
    g_bg_layers_stop = 0;
    task_create(kTaskCallScene, fn_addr32(&bg_layers_task_b), priority);
}
void bg_layers_stop() { g_bg_layers_stop = 1; }
void bg_layers_stop_copy2() { bg_layers_stop(); }
