/*
 * Runs an overlay as one task that allocates a work block, sets up a bar, a quad grid, twenty
 * flipping panels and a strip of marks, then steps all four once per frame up to a frame limit.
 * The parts share the frame number, the closing counter and one ordering-table entry; their own
 * counters, started at zero or below, decide when they appear. Quads are projected through the
 * current matrix and screen offset, so a pose must be set before its run is projected. Packets
 * come in two sets picked by the buffer index, and their block must outlive the last frame's
 * drawing.
 */
#include "game/frontend/presentation/panel_grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/presentation.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

Ptr32<PanelGridWork> g_panel_grid;

const u16 g_panel_bar_cycle[30] = {
    0x807E, 0x807E, 0x807E, 0x807E, 0x807E, 0x8CDE, 0x993E, 0xA99E, 0xB5FE, 0xC65E,
    0xD2BE, 0xE31E, 0xEF7E, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF39E,
    0xE73E, 0xDAFE, 0xCE9E, 0xC25E, 0xB9FE, 0xADBE, 0xA15E, 0x951E, 0x88BE, 0x807E,
};

namespace {

// The packets built here all go to this entry, where a packet added later is drawn earlier. The
// order of the ot_add_packet calls is therefore the layering, back to front in reverse.
inline constexpr i32 kEntry = 4;
inline constexpr u32 kOpaqueQuad = 0x2C;
// The opaque code with bit 1 set, the GPU's semi-transparency bit; the page then selects how the
// blend is done.
inline constexpr u32 kBlendQuad = 0x2E;
inline constexpr u32 kBlendSprite = 0x66;
inline constexpr i32 kDepth = 1408;
inline constexpr u16 kAdditivePage = 38, kSubtractivePage = 70;  // the bar
// Both pages of a pair name the same texture area. They differ by 32, which moves the blend mode
// from adding to subtracting.
inline constexpr u16 kStripPage = 54, kStripCopyPage = 86;
inline constexpr u16 kQuadPage = 53, kQuadCopyPage = 85;
// Left, top, width and height in texels, the layout quad_grid_build expects.
inline constexpr u8 kGridTexture[4] = {0, 0, 176, 128};
constexpr i16 kStripAt[7][2] = {{-96, -76}, {32, -76}, {-160, -4}, {-32, -4}, {96, -4}, {-96, 68}, {32, 68}};
// A table word is y * 64 + x / 16, so this row is 307 * 64 + 62 = 0x4CFE, the table of the bar's
// second sprite. Moving the row means changing that word too.
const VramRect kBarPaletteRow = {992, 307, 16, 1};

// Picks the packet set for the frame being built, leaving the other frame's set untouched while it
// may still be drawn.
u32 buf() { return g_ot_buffer_index & 1; }
// The grey of the current buffer's frames: 112 on buffer-1 frames, 96 otherwise.
i32 grey_level() { return (g_packet_buffer_index & 1) ? 112 : 96; }
// The clamp keeps an out-of-range level from spilling into the next colour byte or into the packet
// code above. A level of 128 shows a texture at its own brightness.
u32 grey(i32 level) {
    const u32 l = u32(std::clamp(level, 0, 255));
    return l | l << 8 | l << 16;
}
// The closing fade: 4096 .. 0 over G = 0 .. 20.
i32 closing(i32 g) { return fixed_sin((20 - g) * 1024 / 20); }

// Links from the last quad to the first, so that the GPU draws them in index order.
void link_run(PacketFT4* run, i32 n) {
    for (i32 i = n - 1; i >= 0; --i) ot_add_packet(&g_front_ot[kEntry], &run[i]);
}

// The word written after the packet set-up carries code and colour together, so it also makes the
// sprite blend. A sprite packet has no page field; a draw mode packet has to supply it.
void sprite_init(PacketSprite* s, i32 x, i32 y, u8 u, u8 v, i32 w, i32 h, u16 clut) {
    init_sprite_packet(s);
    set_word1(s, kBlendSprite << 24 | grey(128));
    s->xy = {i16(x), i16(y)};
    s->uv = {u, v};
    s->clut = clut;
    s->wh = {i16(w), i16(h)};
}

void set_grey(PacketSprite* s, i32 level) { set_word1(s, kBlendSprite << 24 | grey(level)); }

// Holds one saved offset in 16.16, so pushes cannot nest: a second push before the pop would
// overwrite the first.
i32 saved_offset[2];

}  // namespace

// ---- Quad runs ----------------------------------------------------------------

void quad_grid_build(PacketFT4* out, const u8 t[4], u32 colour, u16 clut, u16 page, i32 columns, i32 rows) {
    // Whole texels per cell, any remainder being dropped: 176 x 128 over 4 x 4 gives cells of 44 x
    // 32. Columns and rows must not be 0.
    const i32 cw = t[2] / columns, ch = t[3] / rows;
    for (i32 r = 0; r < rows; ++r)
        for (i32 c = 0; c < columns; ++c) {
            PacketFT4& q = out[r * columns + c];
            init_textured_quad_packet(&q);
            set_word1(&q, kOpaqueQuad << 24 | (colour & 0xFFFFFF));
            const u8 u0 = u8(t[0] + c * cw), v0 = u8(t[1] + r * ch);
            // Texture coordinates are bytes, so a far edge at 256 is held at 255 instead of
            // wrapping to 0.
            const u8 u1 = u8(std::min(u0 + cw, 255)), v1 = u8(std::min(v0 + ch, 255));
            q.uv0 = {u0, v0};
            q.uv1 = {u1, v0};
            q.uv2 = {u0, v1};
            q.uv3 = {u1, v1};
            q.clut = clut;
            q.tpage = page;
        }
}

void quad_run_copy(PacketFT4* out, const PacketFT4* in, i32 n) { std::memcpy(out, in, sizeof(PacketFT4) * u32(n)); }

// Replaces the whole word, so the caller must put the packet code in the top byte, unlike
// quad_grid_build, which supplies its own.
void quad_run_set_colour(u32 colour, i32 n, PacketFT4* run) {
    for (i32 i = 0; i < n; ++i) set_word1(&run[i], colour);
}
void quad_run_set_page(u16 page, i32 n, PacketFT4* run) {
    for (i32 i = 0; i < n; ++i) run[i].tpage = page;
}
void quad_run_set_table(u16 clut, i32 n, PacketFT4* run) {
    for (i32 i = 0; i < n; ++i) run[i].clut = clut;
}

void quad_grid_project(PacketFT4* run, i32 width, i32 height, i32 columns, i32 rows) {
    const i32 across = columns + 1;
    // Room for 5 x 5 corners, so columns and rows may be 4 at most.
    ScreenXY points[5 * 5];
    for (i32 r = 0; r <= rows; ++r)
        for (i32 c = 0; c <= columns; ++c) {
            // Multiplying before dividing keeps the outer corners exact: width 1408 in 4 columns
            // gives -704, -352, 0, 352 and 704.
            const ShortVector v{i16(-width / 2 + width * c / columns), i16(-height / 2 + height * r / rows), 0, 0};
            i32 cue;
            u32 flag;
            project_vertex(&v, &points[r * across + c], &cue, &flag);
        }
    for (i32 r = 0; r < rows; ++r)
        for (i32 c = 0; c < columns; ++c) {
            PacketFT4& q = run[r * columns + c];
            const ScreenXY* p = &points[r * across + c];
            // Corners go left to right, then down a row, the order the GPU needs for a four-point
            // polygon. Neighbouring cells read the same projected corner, so no gap opens between
            // them.
            q.xy0 = {p[0].x, p[0].y};
            q.xy1 = {p[1].x, p[1].y};
            q.xy2 = {p[across].x, p[across].y};
            q.xy3 = {p[across + 1].x, p[across + 1].y};
        }
}

// Takes over the corners alone, so the copy keeps its own table, page and colour and needs no
// second projection.
void quad_run_copy_points(PacketFT4* dst, const PacketFT4* src, i32 n) {
    for (i32 i = 0; i < n; ++i) {
        dst[i].xy0 = src[i].xy0;
        dst[i].xy1 = src[i].xy1;
        dst[i].xy2 = src[i].xy2;
        dst[i].xy3 = src[i].xy3;
    }
}

void geometry_offset_push(i32 x, i32 y) {
    get_screen_offset(&saved_offset[0], &saved_offset[1]);
    set_screen_offset(x, y);
}
void geometry_offset_pop() { set_screen_offset(saved_offset[0] >> 16, saved_offset[1] >> 16); }

namespace {
// Makes rotation yx(a, b) with translation (0, 0, z) current.
void place(i32 a, i32 b, i32 x, i32 y, i32 z) {
    // x and y go into the translation as well as z. Flipping pieces pass 0 for both and are moved
    // by the screen offset instead; tumbling panels pass their position.
    Matrix m;
    rot_matrix_yx(a, b, &m);
    m.t[0] = x;
    m.t[1] = y;
    m.t[2] = z;
    set_rotation(&m);
    set_translation(&m);
}
}  // namespace

// ---- The bar -------------------------------------------------------------------

void panel_bar_init(PanelGridWork* w) {
    // Counts up once per frame, so the bar first appears in frame 20.
    w->bar_counter = -20;
    for (u32 b = 0; b < 2; ++b) {
        sprite_init(&w->bar[b][0], -112, 48, 32, 152, 224, 16, 0x4BB0);
        sprite_init(&w->bar[b][1], -112, 48, 32, 152, 224, 16, 0x4CFE);
        init_draw_mode_packet(&w->bar_mode[b][0], 0, 0, kAdditivePage);
        init_draw_mode_packet(&w->bar_mode[b][1], 0, 0, kSubtractivePage);
    }
}

void panel_bar_palette(PanelGridWork* w) {
    w->palette[0] = 0;
    // The second modulo brings a negative counter into 0..29: -1 gives 29. From start 29, colour 1
    // takes cycle entry 29 and colour 2 entry 0.
    const i32 start = ((w->bar_counter % 30) + 30) % 30;
    for (i32 i = 1; i < 16; ++i) w->palette[i] = g_panel_bar_cycle[(start + i - 1) % 30];
    load_vram_rect(&kBarPaletteRow, w->palette, 1);
}

void panel_bar_step(PanelGridWork* w) {
    const i32 c = w->bar_counter++;
    if (c < 0 || w->close >= 20) return;
    if (c == 0) window_panel_open(&w->window, 0, 56, 224);
    const u32 b = buf();
    // The sprites wait for the window's state, but the palette below keeps cycling meanwhile.
    if (w->window.state >= 0) {
        if (w->close >= 0) {
            const i32 level = closing(w->close) * 128 / 4096;
            set_grey(&w->bar[b][0], level);
            // Both sprites start the fade at 128 (128 * 6 / 5 - 25 = 128), but this one falls
            // faster: at level 64 it has 51, and at 20 it is already 0.
            set_grey(&w->bar[b][1], std::max(0, level * 6 / 5 - 25));
        }
        // Drawn in reverse: mode 0, sprite 0, mode 1, sprite 1. Linking a mode before its sprite
        // would give the sprite the wrong page.
        ot_add_packet(&g_front_ot[kEntry], &w->bar[b][1]);
        ot_add_packet(&g_front_ot[kEntry], &w->bar_mode[b][1]);
        ot_add_packet(&g_front_ot[kEntry], &w->bar[b][0]);
        ot_add_packet(&g_front_ot[kEntry], &w->bar_mode[b][0]);
    }
    panel_bar_palette(w);
}

// ---- The grid -------------------------------------------------------------------

void panel_grid_init(PanelGridWork* w) {
    w->grid_counter = 0;
    for (u32 b = 0; b < 2; ++b) {
        quad_grid_build(w->grid[b], kGridTexture, grey(128), 0x4CFD, kQuadPage, 4, 4);
        quad_run_copy(w->grid_copy[b], w->grid[b], 16);
        quad_run_set_table(0x4BB1, 16, w->grid_copy[b]);
        quad_run_set_page(kQuadCopyPage, 16, w->grid_copy[b]);
    }
}

void panel_grid_step(PanelGridWork* w) {
    const i32 counter = w->grid_counter++;
    if (counter < 0 || w->close >= 20) return;
    const u32 b = buf();
    i32 level;
    // Counters 20 and 21 both project the finished pose, one for each packet set, because later
    // frames reuse those points without projecting.
    if (counter <= 21) {
        // c falls from 4096 to 0. At counter 0 the grid is turned half a circle on both axes, at
        // depth 2816 and grey 0; at 20 it faces front at depth 1408 with full grey.
        const i32 c = fixed_cos(1024 * std::min(counter, 20) / 20);
        const i32 s = c * 2048 / 4096;
        geometry_offset_push(0, -24);
        place(s, s, 0, 0, kDepth + c * kDepth / 4096);
        quad_grid_project(w->grid[b], 1408, 1024, 4, 4);
        geometry_offset_pop();
        quad_run_copy_points(w->grid_copy[b], w->grid[b], 16);
        level = grey_level() * (4096 - c) / 4096;
    } else {
        level = w->close >= 0 ? grey_level() * closing(w->close) / 4096 : grey_level();
    }
    quad_run_set_colour(kOpaqueQuad << 24 | grey(level), 16, w->grid[b]);
    quad_run_set_colour(kBlendQuad << 24 | grey(level / 2), 16, w->grid_copy[b]);
    // Linked first, so the subtractive copy is drawn over the grid.
    link_run(w->grid_copy[b], 16);
    link_run(w->grid[b], 16);
}

// ---- The panels ------------------------------------------------------------------

void grid_panels_init(PanelGridWork* w) {
    w->panel_counter = -40;
    for (i32 row = 0; row < kPanelGridRows; ++row)
        for (i32 column = 0; column < kPanelGridColumns; ++column) {
            const i32 p = kPanelGridColumns * row + column;
            FlipPanel& f = w->panels[p];
            // Starts to count once panel_counter reaches 0 at frame 40. Row 3, column 4 begins at
            // -31 and so appears in frame 71.
            f.counter = i16(-(5 * row + 4 * column));
            f.position[0] = (-1024 + 512 * column) * 65536;
            f.position[1] = (-864 + 576 * row) * 65536;
            f.position[2] = kDepth * 65536;
            const i32 r = library_rand();
            // Bits 3 to 6 give -7 to 8 units per frame in 16.16. The same value serves x and y, so
            // a panel drifts along a diagonal.
            f.velocity[0] = f.velocity[1] = ((r & 0x78) - 56) * 8192;
            f.velocity[2] = (-96 - ((r >> 3) & 15)) * 65536;
            // 128 to 255 angle units per frame, with bit 12 of the same random number choosing the
            // direction.
            const i32 speed = (128 + (r & 127)) * 65536;
            f.speed[0] = f.speed[1] = (r & 0x1000) ? -speed : speed;
            f.angle[0] = f.angle[1] = 0;
            // Five columns is an odd number, so the parity of p alternates along rows and down
            // columns, giving a checkerboard of two textures.
            const u8 texture[4] = {176, u8((p & 1) ? 64 : 0), 64, 64};
            for (u32 b = 0; b < 2; ++b) {
                quad_grid_build(f.run[b], texture, grey(128), (p & 1) ? 0x4CFB : 0x4CFA, kQuadPage, 2, 2);
                quad_run_copy(f.copy[b], f.run[b], 4);
                quad_run_set_table(0x4BB0, 4, f.copy[b]);
                quad_run_set_page(kQuadCopyPage, 4, f.copy[b]);
            }
        }
}

void grid_panels_step(PanelGridWork* w) {
    const i32 element = w->panel_counter++;
    if (element < 0 || w->frame >= kPanelGridEnd) return;
    const u32 b = buf();
    const i32 frame = w->frame;
    for (FlipPanel& f : w->panels) {
        const i32 counter = f.counter++;
        if (counter < 0) continue;
        i32 level;
        bool copy = true;
        if (counter <= 21) {
            const i32 c = fixed_cos(1024 * std::min(counter, 20) / 20);
            const i32 s = c * 2048 / 4096;
            // The shift by 19 drops the fraction and divides by 8: x = -1024 becomes -128 pixels.
            // The panel is thus projected around its own centre.
            geometry_offset_push(f.position[0] >> 19, f.position[1] >> 19);
            place(s, s, 0, 0, kDepth + c * 704 / 4096);
            quad_grid_project(f.run[b], 512, 512, 2, 2);
            geometry_offset_pop();
            level = grey_level() * (4096 - c) / 4096;
        } else if (frame < kPanelGridTumble) {
            // QUIRK: the hanging panels skip the frame before the tumble (one
            // blank frame; pinned by PanelGrid.PanelsFlipInFrom40To71TumbleFrom170AndEndAt210).
            if (frame == kPanelGridTumble - 1) continue;
            // No projection here: both packet sets still hold the finished pose from counters 20
            // and 21.
            level = grey_level();
            copy = false;
        } else {
            // Velocity loses a 24th before it is applied: a z velocity of -96 becomes -92, taking
            // depth 1408 to 1316 in the first frame.
            for (i32 k = 0; k < 3; ++k) {
                f.velocity[k] -= f.velocity[k] / 24;
                f.position[k] += f.velocity[k];
            }
            for (i32 k = 0; k < 2; ++k) {
                f.speed[k] -= f.speed[k] / 32;
                f.angle[k] += f.speed[k];
            }
            place(f.angle[1] >> 16, f.angle[0] >> 16, f.position[0] >> 16, f.position[1] >> 16,
                  f.position[2] >> 16);
            quad_grid_project(f.run[b], 512, 512, 2, 2);
            // Full grey at frame 170, falling to 0 at 210, where drawing stops. The 40 has to
            // match kPanelGridEnd - kPanelGridTumble.
            level = grey_level() * (4096 - fixed_sin(1024 * std::min(frame - kPanelGridTumble, 40) / 40)) / 4096;
        }
        quad_run_set_colour((copy ? kBlendQuad : kOpaqueQuad) << 24 | grey(level), 4, f.run[b]);
        if (copy) {
            quad_run_copy_points(f.copy[b], f.run[b], 4);
            quad_run_set_colour(kBlendQuad << 24 | grey(level * 5 / 8), 4, f.copy[b]);
            link_run(f.copy[b], 4);
        }
        link_run(f.run[b], 4);
    }
}

// ---- The strip ---------------------------------------------------------------------

void mark_strip_init(PanelGridWork* w) {
    w->strip_counter = -90;
    for (u32 b = 0; b < 2; ++b) {
        for (u32 run = 0; run < 2; ++run)
            for (u32 i = 0; i < 7; ++i)
                sprite_init(&w->strip[b][run][i], kStripAt[i][0], kStripAt[i][1], 0, 248, 64, 8,
                            run ? 0x4BB0 : 0x4CFC);
        init_draw_mode_packet(&w->strip_mode[b][0], 0, 0, kStripPage);
        init_draw_mode_packet(&w->strip_mode[b][1], 0, 0, kStripCopyPage);
    }
}

void mark_strip_step(PanelGridWork* w) {
    const i32 counter = w->strip_counter++;
    if (counter < 0 || w->close >= 20) return;
    const u32 b = buf();
    // One pulse lasts 25 frames, half a sine turn made positive by the absolute value. The peaks
    // of 96 and 112 fall on the opposite buffers from grey_level.
    i32 level = std::abs(fixed_sin(counter * 2048 / 25)) * ((g_packet_buffer_index & 1) ? 96 : 112) / 4096;
    if (w->close >= 0) level = level * closing(w->close) / 4096;
    for (u32 run = 0; run < 2; ++run) {
        for (i32 i = 6; i >= 0; --i) {
            set_grey(&w->strip[b][run][i], level);
            ot_add_packet(&g_front_ot[kEntry], &w->strip[b][run][i]);
        }
        // Linked after its seven sprites so that it is drawn before them and sets their page.
        ot_add_packet(&g_front_ot[kEntry], &w->strip_mode[b][run]);
    }
}

// ---- The task -------------------------------------------------------------------------

void panel_grid_task(void*, u32) {
    auto* w = static_cast<PanelGridWork*>(mem_alloc(sizeof(PanelGridWork)));
    if (!w) {
        task_kill(kTaskSelSelf);
        return;
    }
    task_wait(kPanelGridStartWait);
    window_panels_init(&w->window, 1);
    panel_bar_init(w);
    panel_grid_init(w);
    grid_panels_init(w);
    mark_strip_init(w);
    w->frame = 0;
    w->close = -1;
    // Published after the parts are set up, so a reader of the pointer does not meet half-filled
    // work.
    g_panel_grid = w;
    while (w->frame < kPanelGridEnd) {
        task_wait(1);
        // Read again each frame, because clip and offset belong to the current draw buffer.
        const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
        w->clip = env.clip;
        const i16 offset[2] = {env.offset_x, env.offset_y};
        window_panel_draw(&w->window, 1, &w->clip, offset);
        panel_bar_step(w);
        panel_grid_step(w);
        grid_panels_step(w);
        mark_strip_step(w);
        ++w->frame;
        // Gives 0 at frame 150 and 20 at frame 170, when the bar, grid and strip stop drawing.
        if (w->frame >= kPanelGridClose) ++w->close;
    }
    // The packets live inside the work, so it is kept until frames already linked have been drawn.
    task_wait(3);
    g_panel_grid = nullptr;
    mem_free(w);
    task_wait(16);
    se_play(1, 45);
    task_kill(kTaskSelSelf);
}
