// The ordering-table walk of a busy frame at 640 x 480: 3,000 mixed packets
// (textured polygons of all three page kinds, sprites, flat and gouraud
// polygons, tiles and lines, a third of them semi-transparent in every mode)
// sorted into a 4,096-entry table, walked into the software device. The
// textures stay cached from frame to frame, as in the game.
#include <benchmark/benchmark.h>

#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/arena.h"
#include "host/d3d.h"
#include "host/d3d_raster.h"
#include "platform/display/display_device.h"
#include "tests/support/soft_display.h"

namespace {

constexpr int kPackets = 3000;
constexpr int kTableSize = 4096;

// A small deterministic generator for the frame's layout.
struct Lcg {
    u32 s = 2024;
    u32 next(u32 n) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % n;
    }
};

// Packet memory from the arena, as the game's packet buffers.
struct Frame {
    u8* memory = nullptr;
    std::size_t used = 0;
    PacketTag* table = nullptr;
    int packets = 0;

    template <class T>
    T* make() {
        T* p = reinterpret_cast<T*>(memory + used);
        used += (sizeof(T) + 3) & ~std::size_t(3);
        return p;
    }
};

void fill_pages() {
    u32 s = 99;
    for (u16& p : g_vram) {
        s = s * 1103515245u + 12345u;
        p = u16(s >> 16) | ((s >> 10) & 1 ? 0 : 0x8000);
    }
}

template <class P>
void colour(P* p, Lcg& r, bool semi) {
    p->r = u8(r.next(256));
    p->g = u8(r.next(256));
    p->b = u8(r.next(256));
    set_packet_semi_transparent(p, semi);
}

PacketXY xy(i32 x, i32 y) { return PacketXY{i16(x), i16(y)}; }

// Primitives of min_size .. min_size + size_range - 1 console pixels.
void build(Frame& f, i32 min_size, u32 size_range) {
    Lcg r;
    const u16 pages[3] = {make_texture_page_word(0, 0, 640, 0), make_texture_page_word(1, 0, 768, 0),
                          make_texture_page_word(2, 0, 512, 256)};
    const u16 clut = make_clut_word(0, 480);
    f.table = reinterpret_cast<PacketTag*>(f.memory + f.used);
    f.used += kTableSize * sizeof(PacketTag);
    clear_ordering_table_reversed(f.table, kTableSize);
    for (int i = 0; i < kPackets; ++i) {
        const i32 x = i32(r.next(300)), y = i32(r.next(220));
        const i32 w = min_size + i32(r.next(size_range)), h = min_size + i32(r.next(size_range));
        const bool semi = r.next(3) == 0;
        const u16 page = u16(pages[r.next(3)] | r.next(4) << 5);
        const u8 uv = u8(r.next(200));
        void* packet = nullptr;
        switch (r.next(8)) {
            case 0: case 1: {
                PacketFT4* p = init_textured_quad_packet(f.make<PacketFT4>());
                colour(p, r, semi);
                p->xy0 = xy(x, y);
                p->xy1 = xy(x + w, y);
                p->xy2 = xy(x, y + h);
                p->xy3 = xy(x + w, y + h);
                p->uv0 = {uv, uv};
                p->uv1 = {u8(uv + 40), uv};
                p->uv2 = {uv, u8(uv + 40)};
                p->uv3 = {u8(uv + 40), u8(uv + 40)};
                p->tpage = page;
                p->clut = clut;
                packet = p;
                break;
            }
            case 2: {
                PacketGT3* p = init_gouraud_textured_triangle_packet(f.make<PacketGT3>());
                colour(p, r, semi);
                p->rgb1 = {128, 200, 64, 0};
                p->rgb2 = {64, 128, 255, 0};
                p->xy0 = xy(x, y);
                p->xy1 = xy(x + w, y + h / 2);
                p->xy2 = xy(x, y + h);
                p->uv0 = {uv, uv};
                p->uv1 = {u8(uv + 50), u8(uv + 20)};
                p->uv2 = {uv, u8(uv + 50)};
                p->tpage = page;
                p->clut = clut;
                packet = p;
                break;
            }
            case 3: {
                PacketSprite* p = init_sprite_packet(f.make<PacketSprite>());
                colour(p, r, semi);
                p->xy = xy(x, y);
                p->wh = {i16(w), i16(h)};
                p->uv = {uv, uv};
                p->clut = clut;
                packet = p;
                break;
            }
            case 4: {
                PacketG4* p = init_gouraud_quad_packet(f.make<PacketG4>());
                colour(p, r, semi);
                p->rgb1 = {255, 0, 0, 0};
                p->rgb2 = {0, 255, 0, 0};
                p->rgb3 = {0, 0, 255, 0};
                p->xy0 = xy(x, y);
                p->xy1 = xy(x + w, y);
                p->xy2 = xy(x, y + h);
                p->xy3 = xy(x + w, y + h);
                packet = p;
                break;
            }
            case 5: {
                PacketF3* p = init_flat_triangle_packet(f.make<PacketF3>());
                colour(p, r, semi);
                p->xy0 = xy(x, y);
                p->xy1 = xy(x + w, y);
                p->xy2 = xy(x, y + h);
                packet = p;
                break;
            }
            case 6: {
                PacketTile* p = init_tile_packet(f.make<PacketTile>());
                colour(p, r, semi);
                p->xy = xy(x, y);
                p->wh = {i16(w / 2), i16(h / 2)};
                packet = p;
                break;
            }
            default: {
                PacketLG2* p = init_gouraud_line_packet(f.make<PacketLG2>());
                colour(p, r, semi);
                p->rgb1 = {255, 255, 255, 0};
                p->xy0 = xy(x, y);
                p->xy1 = xy(x + w, y + h);
                packet = p;
                break;
            }
        }
        ot_add_packet(&f.table[r.next(kTableSize)], packet);
        ++f.packets;
    }
}

// One timed frame (a function of its own, so that profiles can count it
// apart from the set-up).
[[gnu::noinline]] void draw_frame(Frame& f) { draw_ordering_table(&f.table[kTableSize - 1]); }

void walk_frame(benchmark::State& state, i32 min_size, u32 size_range,
                host::raster::SpanLanes lanes = host::raster::SpanLanes::Chosen) {
    test_support::SoftDisplay display;
    if (!display.ok()) {
        state.SkipWithError("no software display");
        return;
    }
    host::raster::force_span_lanes(lanes);  // after the display's set-up, which resets it
    test_support::start_drawing_320(0, 0);
    fill_pages();

    Frame f;
    const std::size_t bytes = std::size_t(kPackets) * 64 + kTableSize * 4 + 64;
    f.memory = static_cast<u8*>(host::arena_alloc(bytes));
    build(f, min_size, size_range);
    draw_ordering_table(&f.table[kTableSize - 1]);  // the textures are built once
    const u32 before = g_polygon_count;
    const u32 merged_before = host::raster::counts().one_pass_subtractive;
    for (auto _ : state) {
        state.PauseTiming();
        g_d3dx_context->clear(host::D3DCLEAR_TARGET);
        state.ResumeTiming();
        draw_frame(f);
    }
    state.counters["packets"] = f.packets;
    state.counters["triangles/frame"] =
        benchmark::Counter(double(g_polygon_count - before) / double(state.iterations()));
    // Subtractive packets whose three passes were drawn as one.
    state.counters["one-pass subtractive/frame"] =
        benchmark::Counter(double(host::raster::counts().one_pass_subtractive - merged_before) / double(state.iterations()));
    host::raster::force_span_lanes(host::raster::SpanLanes::Chosen);
    set_drawing_enabled(0);
    ot_forget_tables(f.memory, bytes);
    host::arena_free(f.memory);
}

// Primitives of 4 to 27 console pixels (8 to 54 target pixels) a side, as
// the game's models and sprites draw them.
void BM_WalkBusyFrame(benchmark::State& s) { walk_frame(s, 4, 24); }
// The same frame on SSE2's 128-bit span paths, as on a processor without
// AVX2.
void BM_WalkBusyFrameSse2Lanes(benchmark::State& s) { walk_frame(s, 4, 24, host::raster::SpanLanes::Baseline); }
// The same frame with every primitive degenerate (size 0): what the walk,
// the texture lookups, the drawers and the device calls cost without the
// pixels.
void BM_WalkBusyFrameNoPixels(benchmark::State& s) { walk_frame(s, 0, 1); }

BENCHMARK(BM_WalkBusyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkBusyFrameSse2Lanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkBusyFrameNoPixels)->Unit(benchmark::kMillisecond);

}  // namespace
