/*
 * Builds, projects and links a cube of line packets and a pool of fading textured quads from a
 * task that loops for good. The setup routines chain the packets and write the words that stay
 * constant; the per-frame routines fill in screen positions and colours. grid_frame drives it all:
 * it derives a centre from the camera state, loads the matching translation, draws the lattice,
 * then spawns and draws panels around the same centre. The lattice must come first, because each
 * panel that is drawn loads a translation of its own. Packets exist twice, and
 * g_packet_buffer_index picks the copy to write.
 */
#include "game/scene/wire_grid.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/draw2d/transition.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"

i32 vram_fill_rect(const VramRect* rect, i32 r, i32 g, i32 b) { return fill_vram_rect(rect, r, g, b); }

GridContext g_grid;
GridPanel g_grid_panels[kGridPanels];
u8 g_grid_stop = 0;
u8 g_grid_panels_on = 0;

const u8 g_grid_colour[3] = {8, 112, 32};
const ShortVector g_grid_panel_shapes[2][4] = {
    {{0, 0, 0, 0}, {0, 1408, 0, 0}, {0, 0, 1408, 0}, {0, 1408, 1408, 0}},
    {{0, 0, 0, 0}, {1408, 0, 0, 0}, {0, 0, 1408, 0}, {1408, 0, 1408, 0}},
};
const u8 g_grid_panel_tiles[5][2] = {{0, 0}, {64, 0}, {128, 0}, {192, 0}, {0, 64}};

namespace {

constexpr u32 kLineCode = 0x5E;
constexpr u32 kAdditivePage = 0x20;
constexpr u32 kPanelTag = 0x09000000u;
constexpr u32 kPanelColour = 0x2E808080u;
constexpr u16 kPanelClut = 0x4DF0;
constexpr u16 kPanelPage = 0x35;
constexpr u32 kPanelFailBits = 0x1846000;
constexpr i32 kPanelReach = 6336;
// 300 frames of 1024. grid_frame divides its time by 300, so the end gives table index 1024, a
// quarter turn, where the cosine is 0 and the fade factor reaches 4096.
constexpr i32 kFadeEnd = 307200;

u32 rgb_word(const u8* c) { return u32(c[0]) | u32(c[1]) << 8 | u32(c[2]) << 16; }

// A screen transition is under way: a busy transition slot.
bool transition_running() {
    const TransitionSlot* slots = g_transition_slots.get();
    if (!slots) return false;
    for (int i = 0; i < kTransitionSlotCount; ++i)
        if (slots[i].state) return true;
    return false;
}

// Vertex record of line n's point p (0..6) in the three groups of 49.
u32 line_vertex(u32 n, u32 p) {
    const u32 group = n / 49, m = n % 49;
    const u32 i = m / 7, j = m % 7;
    if (group == 0) return 49 * i + 7 * j + p;  // along x
    if (group == 1) return 49 * i + j + 7 * p;  // along y
    return m + 49 * p;                          // along z
}

// Word 0 is the link, 1 the colour with its code byte, 2, 4, 6 and 8 the screen corners, 3, 5, 7
// and 9 the texture coordinates; words 3 and 5 also carry the palette and page in their upper
// halves.
u32* panel_words(PacketFT4* q) { return reinterpret_cast<u32*>(q); }

}  // namespace

// ---- The lattice -------------------------------------------------------------------

void grid_lines_init(GridContext* g) {
    PacketLG4* all = &g->lines[0][0];
    // Walks both sets as one array of 588 packets, two at a time. grid_draw later passes a set's
    // last packet as the end of its run.
    for (u32 n = 0; n < 2 * kGridPackets; n += 2) {
        init_gouraud_polyline4_packet(&all[n]);
        init_gouraud_polyline4_packet(&all[n + 1]);
        set_link_word_copy2(&all[n].tag, addr32(&all[n + 1]));
        set_link_word_copy2(&all[n + 1].tag, addr32(&all[n + 2]));
    }
    for (u32 b = 0; b < 2; ++b) {
        set_draw_mode_prim(g->modes[b], kAdditivePage);
        set_link_word_copy2(&g->modes[b][0], addr32(&g->lines[b][0]));
    }
}

void grid_vertices_project(GridContext* g) {
    // The step keeps 16 fraction bits, so a width that six does not divide spreads its rounding
    // over the points. For 8448 the points run from -4224 to 4224 in steps of 1408.
    const i64 step = (i64(g->width) << 16) / 6;
    const i32 start = -g->width / 2;
    // Black as the far colour makes distant lines vanish, since adding black leaves the picture
    // unchanged.
    set_far_color(0, 0, 0);
    std::memcpy(&g_geometry_registers.RGBC, &g->colour, 3);
    // The first frame of the fade-in sets the radius to 0, so 1 stands in for it as the scale of
    // the depth cue.
    const i32 radius = g->radius ? g->radius : 1;
    for (u32 i = 0; i < kGridSide; ++i)
        for (u32 j = 0; j < kGridSide; ++j) {
            ShortVector v[kGridSide];
            for (u32 k = 0; k < kGridSide; ++k)
                v[k] = {i16(start - g->scroll[0] + i32((k * step) >> 16)), i16(start - g->scroll[1] + i32((j * step) >> 16)),
                        i16(start - g->scroll[2] + i32((i * step) >> 16)), 0};
            GridVertex* out = &g->vertices[49 * i + 7 * j];
            ScreenXY xy[kGridSide];
            i32 cue;
            u32 flag;
            project_three(&v[0], &v[1], &v[2], &xy[0], &xy[1], &xy[2], &cue, &flag);
            project_three(&v[3], &v[4], &v[5], &xy[3], &xy[4], &xy[5], &cue, &flag);
            project_vertex(&v[6], &xy[6], &cue, &flag);
            for (u32 k = 0; k < kGridSide; ++k) {
                out[k].xy = xy[k].packed();
                // The distance is taken from the scrolled coordinates, so the bright spot stays at
                // the centre while the lattice points slide past it.
                depth_cue_colour(&v[k], v[k].x, v[k].y * v[k].y + v[k].z * v[k].z, radius, &out[k].colour);
            }
        }
    // Puts the fog colour back as the far colour, so that the black needed above does not outlast
    // the lattice.
    set_far_color(i32(g_fog_colour & 0xFF), i32(g_fog_colour >> 8 & 0xFF), i32(g_fog_colour >> 16 & 0xFF));
}

void grid_draw(GridContext* g, i32 entry) {
    grid_vertices_project(g);
    PacketLG4* set = g->lines[g_packet_buffer_index & 1];
    for (u32 n = 0; n < kGridLines; ++n)
        for (u32 half = 0; half < 2; ++half) {
            PacketLG4& p = set[2 * n + half];
            const GridVertex* v[4];
            // Seven points make two poly-lines, 0 to 3 and 3 to 6; sharing point 3 leaves no gap
            // in the line.
            for (u32 k = 0; k < 4; ++k) v[k] = &g->vertices[line_vertex(n, 3 * half + k)];
            std::memcpy(&p.r, &v[0]->colour, 3);
            p.code = kLineCode;
            p.xy0 = ScreenXY::from_packed(v[0]->xy);
            std::memcpy(&p.rgb1, &v[1]->colour, 4);
            p.xy1 = ScreenXY::from_packed(v[1]->xy);
            std::memcpy(&p.rgb2, &v[2]->colour, 4);
            p.xy2 = ScreenXY::from_packed(v[2]->xy);
            std::memcpy(&p.rgb3, &v[3]->colour, 4);
            p.xy3 = ScreenXY::from_packed(v[3]->xy);
        }
    ot_link_value(&g_current_ot[entry], g->modes[g_packet_buffer_index & 1], &set[kGridPackets - 1]);
}

i16 grid_scroll(i32 component, i32 cell) {
    // With a cell of 1408, component 1000 gives o = 704 - 296 = 408 and a result of -408.
    // Subtracting that from the centre-relative points puts them on whole multiples of the cell in
    // world space, which is why the lattice seems to stand still.
    const i64 half = cell / 2;
    i64 o = half - (half + component) % cell;
    // Below -half the remainder is zero or negative, so one more cell has to come off: -1000 gives
    // 1000 - 1408 = -408 and returns 408.
    if (component < -half) o -= cell;
    return i16(-o);
}

LongVector grid_centre() {
    const CameraState& cam = g_camera_state;
    const LongVector v{cam.eye_offset_x_gu, cam.eye_height * -30 / 7, cam.eye_depth * -20 / 7};
    LongVector c;
    apply_matrix_long(&g_camera_rotation, &v, &c);
    return {c.x + g_camera_rotation.t[0], c.y + g_camera_rotation.t[1], c.z + g_camera_rotation.t[2]};
}

// ---- Panels -----------------------------------------------------------------------------

void grid_panels_init(GridPanel* panels) {
    for (u32 n = 0; n < kGridPanels; ++n) {
        GridPanel& p = panels[n];
        p.age = kGridPanelFree;
        const u32 u_lo = g_grid_panel_tiles[n % 5][0], v_lo = g_grid_panel_tiles[n % 5][1];
        // Texture coordinates are one byte each, so the tile at 192 ends at 255 instead of 256,
        // and its middle falls on 223.
        const u32 u_hi = std::min(u_lo + 64, 255u), v_hi = std::min(v_lo + 64, 255u);
        const u32 u_mid = (u_lo + u_hi) / 2, v_mid = (v_lo + v_hi) / 2;
        const u32 u[4][2] = {{u_lo, u_mid}, {u_mid, u_hi}, {u_lo, u_mid}, {u_mid, u_hi}};
        const u32 v[4][2] = {{v_lo, v_mid}, {v_lo, v_mid}, {v_mid, v_hi}, {v_mid, v_hi}};
        for (u32 b = 0; b < 2; ++b)
            for (u32 q = 0; q < 4; ++q) {
                u32* w = panel_words(&p.quads[b][q]);
                // The first three quads link to the next one and the fourth carries the bare tag,
                // so a panel goes into the ordering table as a single run.
                w[0] = q < 3 ? addr32(&p.quads[b][q + 1]) : kPanelTag;
                w[1] = kPanelColour;
                w[3] = u32(kPanelClut) << 16 | u[q][0] | v[q][0] << 8;
                w[5] = u32(kPanelPage) << 16 | u[q][1] | v[q][0] << 8;
                w[7] = u[q][0] | v[q][1] << 8;
                w[9] = u[q][1] | v[q][1] << 8;
            }
    }
}

void grid_panel_spawn(GridPanel* panels, const LongVector& centre) {
    // Takes the first free slot; when all 24 are in use, no panel is spawned and no random number
    // is drawn.
    GridPanel* p = panels;
    while (p < panels + kGridPanels && p->age != kGridPanelFree) ++p;
    if (p == panels + kGridPanels) return;
    p->age = 0;
    // Three separate bit fields each give an offset of -4 to 3 cells from the centre.
    const i32 r = library_rand();
    i32 at[3] = {centre.x + (((r >> 2) & 7) - 4) * kGridCell, centre.y + (((r >> 6) & 7) - 4) * kGridCell,
                 centre.z + (((r >> 10) & 7) - 4) * kGridCell};
    // Snaps to a multiple of the cell, the same multiples the lattice points fall on. The
    // remainder keeps its sign, so this rounds towards zero: 2000 becomes 1408 and -2000 becomes
    // -1408.
    for (i32& c : at) c -= c % kGridCell;
    p->position = {at[0], at[1], at[2]};
    const i32 u = library_rand();
    // An angle within 512 of zero either way, wrapping at 4096, picks the y-z shape; the rest pick
    // x-z.
    const ShortVector* t = g_grid_panel_shapes[((g_camera_state.angles[0] + 512) & 0xFFF) <= 1024 ? 0 : 1];
    u32 order[4] = {0, 1, 2, 3};
    // The texture coordinates are fixed to the packet corners, so swapping vertices mirrors the
    // image: this bit left to right, the next one top to bottom.
    if (u & 0x80) order[0] = 1, order[1] = 0, order[2] = 3, order[3] = 2;
    if (u & 0x200) std::swap(order[0], order[2]), std::swap(order[1], order[3]);
    const ShortVector a = t[order[0]], b = t[order[1]], c = t[order[2]], d = t[order[3]];
    auto mid = [](const ShortVector& m, const ShortVector& n) {
        return ShortVector{i16((m.x + n.x) / 2), i16((m.y + n.y) / 2), i16((m.z + n.z) / 2), 0};
    };
    const ShortVector centre4{i16((a.x + b.x + c.x + d.x) / 4), i16((a.y + b.y + c.y + d.y) / 4),
                              i16((a.z + b.z + c.z + d.z) / 4), 0};
    const ShortVector nine[9] = {a, mid(a, b), b, mid(a, c), centre4, mid(b, d), c, mid(c, d), d};
    std::copy(nine, nine + 9, p->vertices);
}

void grid_panels_draw(GridPanel* panels, const LongVector& centre) {
    const u32 buffer = g_packet_buffer_index & 1;
    for (u32 n = 0; n < kGridPanels; ++n) {
        GridPanel& p = panels[n];
        if (p.age == kGridPanelFree) continue;
        // Ages 0 to 63 are drawn; at 64 the slot is freed and can be taken again by a later spawn.
        if (p.age >= kGridPanelLife) {
            p.age = kGridPanelFree;
            continue;
        }
        const LongVector at{p.position.x + g_world_eye_matrix.t[0], p.position.y + g_world_eye_matrix.t[1],
                            p.position.z + g_world_eye_matrix.t[2]};
        LongVector t;
        apply_matrix_long(&g_world_eye_matrix, &at, &t);
        set_translation_vector(t);
        ScreenXY xy[9];
        // Starts with all bits set and is ANDed with each row's flag, so a failure bit survives
        // only if all three rows raise it. A partly failing panel is still drawn; one that fails
        // throughout gives up its slot for good.
        u32 rows_failed = 0xFFFFFFFFu;
        for (u32 r = 0; r < 3; ++r) {
            i32 cue;
            u32 flag;
            project_three(&p.vertices[3 * r], &p.vertices[3 * r + 1], &p.vertices[3 * r + 2], &xy[3 * r],
                          &xy[3 * r + 1], &xy[3 * r + 2], &cue, &flag);
            rows_failed &= flag;
        }
        if (rows_failed & kPanelFailBits) {
            p.age = kGridPanelFree;
            continue;
        }
        const i64 dx = p.position.x - centre.x, dy = p.position.y - centre.y, dz = p.position.z - centre.z;
        // Summed in 64 bits and capped, because fixed_sqrt takes a 32-bit value.
        const i64 squared = std::min<i64>(dx * dx + dy * dy + dz * dz, 0x7FFFFFFF);
        const i32 d = fixed_sqrt(i32(squared));
        // The weight falls linearly from 4096 at the centre to 0 at a distance of 6336 and stays 0
        // beyond; 3168 gives 2048.
        const i32 w = std::max(0, 4096 - d * 4096 / kPanelReach);
        // 64 frames of 32 cover half a sine turn, so a panel rises from 0 to a peak of 144 at age
        // 32 and sinks again. At weight 2048 that peak is 72.
        const i32 level = ((fixed_sin(p.age * 32) * 144) >> 12) * w >> 12;
        const u32 grey = u32(level) * 0x010101u | (kPanelColour & 0xFF000000u);
        const u32 corners[4][4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {3, 4, 6, 7}, {4, 5, 7, 8}};
        for (u32 q = 0; q < 4; ++q) {
            u32* w4 = panel_words(&p.quads[buffer][q]);
            w4[1] = grey;
            w4[2] = xy[corners[q][0]].packed();
            w4[4] = xy[corners[q][1]].packed();
            w4[6] = xy[corners[q][2]].packed();
            w4[8] = xy[corners[q][3]].packed();
        }
        ot_add_packet_run(&g_current_ot[4095], &p.quads[buffer][0], &p.quads[buffer][3]);
        ++p.age;
    }
}

// ---- The task ---------------------------------------------------------------------------------

void grid_frame(GridClock* k) {
    GridContext& g = g_grid;
    if (k->t <= kFadeEnd) {
        // The factor f runs from 0 to 4096 and scales colour and radius together. Once the time
        // passes kFadeEnd this block is skipped and the last values, with a radius of 5632, remain
        // in force.
        const i32 f = 4096 - g_sincos_table[(k->t / 300) & 0xFFF].cos;
        u8 c[3];
        colour_blend_saturated(g_grid_colour, g_grid_colour, 0, i16(f), c);
        g.colour = rgb_word(c);
        g.radius = (g.width * 2) / 3 * f / 4096;
    }
    const LongVector centre = grid_centre();
    const LongVector at{centre.x + g_world_eye_matrix.t[0], centre.y + g_world_eye_matrix.t[1],
                        centre.z + g_world_eye_matrix.t[2]};
    LongVector t;
    apply_matrix_long(&g_world_eye_matrix, &at, &t);
    set_translation_vector(t);
    const i32 cell = g.width / 6;
    g.scroll[0] = grid_scroll(centre.x, cell);
    g.scroll[1] = grid_scroll(centre.y, cell);
    g.scroll[2] = grid_scroll(centre.z, cell);
    grid_draw(&g, g_frame_parity == 0 && !transition_running() ? 1 : 4095);
    if (g_grid_panels_on) {
        // The panel clock starts at -2400 and gains 8 a frame, so the first 301 frames with panels
        // on spawn nothing. Then one frame in eight spawns, one more for each further 1200, until
        // every frame does from 8400 on.
        if (grid_panel_due(*k)) grid_panel_spawn(g_grid_panels, centre);
        grid_panels_draw(g_grid_panels, centre);
        ++k->f;
        k->c += 8;
    }
    k->t += 1024;
}

void bg_grid_task(void*, u32) {
    grid_lines_init(&g_grid);
    g_grid.width = kGridWidth;
    g_grid.radius = kGridFadeRadius;
    g_grid.colour = rgb_word(g_grid_colour);
    g_grid.scroll[0] = g_grid.scroll[1] = g_grid.scroll[2] = 0;
    grid_panels_init(g_grid_panels);
    GridClock clock;
    for (;;) {
        // The clock is local to the task, so a newly created task fades in from the start; the
        // wait puts the first drawing one frame after the setup.
        task_wait(1);
        grid_frame(&clock);
    }
}

void bg_grid_start() {
    g_grid_stop = 0;
    task_create(kTaskCallScene, fn_addr32(&bg_grid_task), 0);
}
