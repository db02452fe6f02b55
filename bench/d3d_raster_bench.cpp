// The software device's fill and triangle rates at 640 × 480, against SDL's
// own software renderer (SDL_RenderGeometry into a surface of the same size)
// drawing the same vertex lists: with a 4-4-4-4 texture as ours, and with an
// RGB555 texture of the target's own format, SDL's fastest triangle route.
// Lines of one colour, opaque and blended, against SDL's SDL_RenderDrawLine
// into the same kind of surface. Counters: pixels, triangles or lines per
// second.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/d3d.h"
#include "host/d3d_raster.h"
#include "textured_device.h"

namespace {

using namespace host;

constexpr int kW = 640, kH = 480;

enum class Kind { Textured, Modulated, Blended, DepthTested, Lines, BlendedLines, AddedLines };

// The lines' colours: changing along each line (gouraud), or one colour a
// line, opaque or half transparent.
enum class LineColour { Gouraud, Flat, FlatHalf };

struct Scene {
    std::vector<TLVertex> vertices;  // triangle lists
    double pixels = 0;               // covered pixels per draw
    u32 triangles = 0;
};

// Full-screen quads (as two triangles) with varied colours.
Scene fill_scene(int layers) {
    Scene s;
    for (int i = 0; i < layers; ++i) {
        u32 c = 0xC0000000u | (0x40 + i * 16) << 16 | 0x80 << 8 | (0xFF - i * 8);
        TLVertex a{0, 0, 0, 1, c, 0, 0, 0}, b{kW, 0, 0, 1, 0xFFFFFFFFu, 0, 1.0f, 0},
            d{0, kH, 0, 1, 0xFF808080u, 0, 0, 1.0f}, e{kW, kH, 0, 1, c, 0, 1.0f, 1.0f};
        s.vertices.insert(s.vertices.end(), {a, b, d, b, e, d});
        s.triangles += 2;
    }
    s.pixels = double(kW) * kH * layers;
    return s;
}

// Small right triangles with legs of `leg` pixels (leg² / 2 pixels each)
// spread over the screen; the texture is read at about a texel a pixel.
Scene small_scene(int count, int leg = 8) {
    Scene s;
    u32 seed = 99;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const float l = float(leg), duv = 0.03f * l / 8.0f;
    for (int i = 0; i < count; ++i) {
        float x = float(next() % (kW - 2 * leg)), y = float(next() % (kH - 2 * leg));
        u32 c = 0xFF000000u | (next() & 0xFFFFFF);
        s.vertices.push_back({x, y, 0, 1, c, 0, 0.1f, 0.1f});
        s.vertices.push_back({x + l, y, 0, 1, c, 0, 0.1f + duv, 0.1f});
        s.vertices.push_back({x, y + l, 0, 1, c, 0, 0.1f, 0.1f + duv});
        s.triangles += 1;
    }
    s.pixels = double(leg) * leg / 2.0 * count;
    return s;
}

// Lines of up to `length` pixels in every direction.
Scene line_scene(int count, int length, LineColour colours = LineColour::Gouraud) {
    Scene s;
    u32 seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const u32 alpha = colours == LineColour::FlatHalf ? 0x80000000u : 0xFF000000u;
    for (int i = 0; i < count; ++i) {
        const float x = float(length + next() % (kW - 2 * length)), y = float(length + next() % (kH - 2 * length));
        const float dx = float(int(next() % (2 * length + 1)) - length), dy = float(int(next() % (2 * length + 1)) - length);
        const u32 c0 = alpha | (next() & 0xFFFFFF), c1 = alpha | (next() & 0xFFFFFF);
        s.vertices.push_back({x, y, 0, 1, c0, 0, 0, 0});
        s.vertices.push_back({x + dx, y + dy, 0, 1, colours == LineColour::Gouraud ? c1 : c0, 0, 0, 0});
        s.pixels += std::max(std::abs(dx), std::abs(dy));
    }
    return s;
}

// Lines shaped as the game's (the launch script's, measured): 2 to 64 pixels
// long, two in three mostly horizontal (about one row in four pixels or
// fewer), the others mostly vertical at any slope; opaque colours, which the
// line drawers' additive mode draws as one and source alpha.
Scene game_line_scene(int count, bool gouraud) {
    Scene s;
    u32 seed = 11;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    auto unit = [&] { return float(next() >> 8) / 16777216.0f; };
    for (int i = 0; i < count; ++i) {
        const float length = 2.0f + 62.0f * unit(), across = length * (i % 3 == 2 ? unit() : 0.45f * unit());
        const bool down = next() & 1, left = next() & 1;
        float dx = i % 3 == 2 ? across : length, dy = i % 3 == 2 ? length : across;
        if (left) dx = -dx;
        if (!down) dy = -dy;
        const float x = 64 + unit() * (kW - 128), y = 64 + unit() * (kH - 128);
        const u32 c0 = 0xFF000000u | (next() & 0xFFFFFF), c1 = gouraud ? 0xFF000000u | (next() & 0xFFFFFF) : c0;
        s.vertices.push_back({x, y, 0, 1, c0, 0, 0, 0});
        s.vertices.push_back({x + dx, y + dy, 0, 1, c1, 0, 0, 0});
        s.pixels += std::max(std::abs(dx), std::abs(dy));
    }
    return s;
}

// ---------------------------------------------------------------------------
// Ours.

struct Ours : bench_support::TexturedDevice {
    explicit Ours(Kind kind) : TexturedDevice(kW, kH, kind == Kind::DepthTested ? 16 : 0) {
        bool modulate = kind != Kind::Textured;
        dev->set_texture_stage_state(0, D3DTSS_COLOROP, modulate ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        dev->set_texture_stage_state(0, D3DTSS_ALPHAOP, modulate ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        dev->set_render_state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
        dev->set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, kind == Kind::Blended);
        dev->set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        if (kind == Kind::Lines || kind == Kind::BlendedLines || kind == Kind::AddedLines) {  // the line drawers' states: diffuse only
            dev->set_texture(0, nullptr);
            dev->set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            dev->set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            dev->set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, kind != Kind::Lines);
            if (kind == Kind::AddedLines) {
                dev->set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
                dev->set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA);
            }
        }
        if (kind == Kind::DepthTested) {  // the renderer's clip band: depth 0 drawn where the buffer holds 1
            dev->set_render_state(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
            dev->set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
            dev->set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 0);
            dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        }
    }
    void draw(const Scene& s, u32 type = D3DPT_TRIANGLELIST) {
        dev->draw_primitive(type, kScreenVertexFvf, s.vertices.data(), static_cast<u32>(s.vertices.size()), 0);
    }
};

// ---------------------------------------------------------------------------
// SDL's software renderer.

struct Sdl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* tex = nullptr;
    std::vector<SDL_Vertex> vertices;

    Sdl(Kind kind, const Scene& s, bool rgb555) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 16, SDL_PIXELFORMAT_RGB555);
        renderer = SDL_CreateSoftwareRenderer(surface);
        tex = SDL_CreateTexture(renderer, rgb555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_ARGB4444,
                                SDL_TEXTUREACCESS_STATIC, 256, 256);
        std::vector<u16> pixels(256 * 256);
        for (u32 y = 0; y < 256; ++y)
            for (u32 x = 0; x < 256; ++x) {
                const u32 r = (x * 7) & 0xF, g = (y * 3) & 0xF, b = (x ^ y) & 0xF;
                pixels[y * 256 + x] = static_cast<u16>(rgb555 ? (r << 11 | g << 6 | b << 1) : (0xF000 | r << 8 | g << 4 | b));
            }
        SDL_UpdateTexture(tex, nullptr, pixels.data(), 512);
        SDL_SetTextureBlendMode(tex, kind == Kind::Blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        for (const TLVertex& v : s.vertices) {
            SDL_Color c{static_cast<Uint8>(v.diffuse >> 16), static_cast<Uint8>(v.diffuse >> 8), static_cast<Uint8>(v.diffuse),
                        static_cast<Uint8>(v.diffuse >> 24)};
            if (kind == Kind::Textured) c = SDL_Color{255, 255, 255, 255};
            vertices.push_back(SDL_Vertex{{v.x, v.y}, c, {v.u, v.v}});
        }
    }
    ~Sdl() {
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void draw() {
        SDL_RenderGeometry(renderer, tex, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
        SDL_RenderFlush(renderer);
    }
};

void report(benchmark::State& state, const Scene& s) {
    state.counters["pixels/s"] = benchmark::Counter(s.pixels * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles/s"] = benchmark::Counter(double(s.triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Ours(benchmark::State& state, Kind kind, bool small) {
    Scene s = small ? small_scene(2000) : fill_scene(4);
    Ours o(kind);
    for (auto _ : state) o.draw(s);
    report(state, s);
}

// Small triangles by size, in the lanes the device chooses (where the
// processor has AVX2, its 128-bit lanes below a width and 256-bit ones from
// it) or in one kind of lanes throughout.
void BM_SmallTriangles(benchmark::State& state, host::raster::SpanLanes lanes) {
    const std::vector<host::raster::SpanLanes> have = host::raster::span_lanes_available();
    if (lanes != host::raster::SpanLanes::Chosen && std::find(have.begin(), have.end(), lanes) == have.end()) {
        state.SkipWithError("the processor has no such lanes");
        return;
    }
    Scene s = small_scene(2000, static_cast<int>(state.range(0)));
    Ours o(Kind::Modulated);
    host::raster::force_span_lanes(lanes);
    for (auto _ : state) o.draw(s);
    host::raster::force_span_lanes(host::raster::SpanLanes::Chosen);
    report(state, s);
}

// 2,000 lines of up to 32 pixels, as the line drawers send them.
void BM_Lines(benchmark::State& state, Kind kind, LineColour colours) {
    Scene s = line_scene(2000, 32, colours);
    Ours o(kind);
    for (auto _ : state) o.draw(s, D3DPT_LINELIST);
    state.counters["pixels/s"] = benchmark::Counter(s.pixels * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(2000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// 2,000 lines shaped as the game's, blended as its additive line drawers
// draw them, of one colour or changing along each line.
void BM_GameLines(benchmark::State& state, bool gouraud) {
    Scene s = game_line_scene(2000, gouraud);
    Ours o(Kind::AddedLines);
    for (auto _ : state) o.draw(s, D3DPT_LINELIST);
    state.counters["pixels/s"] = benchmark::Counter(s.pixels * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(2000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Clears of the whole target, to black and to a colour.
void BM_Clear(benchmark::State& state, u32 colour) {
    Ours o(Kind::Textured);
    for (auto _ : state) o.dev->clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
    state.counters["pixels/s"] = benchmark::Counter(double(kW) * kH * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same lines of one colour through SDL_RenderDrawLine, opaque or
// blended (SDL's BLEND mode is our source alpha, inverse source alpha).
void BM_SdlLines(benchmark::State& state, bool blended) {
    Scene s = line_scene(2000, 32, blended ? LineColour::FlatHalf : LineColour::Flat);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 16, SDL_PIXELFORMAT_RGB555);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError("no SDL software renderer");
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer, blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < s.vertices.size(); i += 2) {
            const TLVertex &a = s.vertices[i], &b = s.vertices[i + 1];
            SDL_SetRenderDrawColor(renderer, Uint8(a.diffuse >> 16), Uint8(a.diffuse >> 8), Uint8(a.diffuse), Uint8(a.diffuse >> 24));
            SDL_RenderDrawLine(renderer, int(a.x), int(a.y), int(b.x), int(b.y));
        }
        SDL_RenderFlush(renderer);
    }
    state.counters["pixels/s"] = benchmark::Counter(s.pixels * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(2000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void BM_Sdl(benchmark::State& state, Kind kind, bool small, bool rgb555) {
    Scene s = small ? small_scene(2000) : fill_scene(4);
    Sdl r(kind, s, rgb555);
    if (!r.renderer) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    r.draw();
    if (const char* e = SDL_GetError(); e && *e) state.SetLabel(e);
    for (auto _ : state) r.draw();
    report(state, s);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Ours, fill_textured, Kind::Textured, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sdl, fill_textured, Kind::Textured, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sdl, fill_textured_rgb555, Kind::Textured, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, fill_modulated, Kind::Modulated, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sdl, fill_modulated, Kind::Modulated, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sdl, fill_modulated_rgb555, Kind::Modulated, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, fill_blended, Kind::Blended, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sdl, fill_blended, Kind::Blended, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sdl, fill_blended_rgb555, Kind::Blended, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, small_triangles, Kind::Modulated, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sdl, small_triangles, Kind::Modulated, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sdl, small_triangles_rgb555, Kind::Modulated, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmallTriangles, chosen, host::raster::SpanLanes::Chosen)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Arg(24)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SmallTriangles, sse2_128, host::raster::SpanLanes::Baseline)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Arg(24)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SmallTriangles, avx2_128, host::raster::SpanLanes::Narrow)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Arg(24)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SmallTriangles, avx2_256, host::raster::SpanLanes::Wide)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Arg(24)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lines, gouraud, Kind::Lines, LineColour::Gouraud)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lines, gouraud_blended, Kind::BlendedLines, LineColour::Gouraud)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lines, flat, Kind::Lines, LineColour::Flat)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SdlLines, flat, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lines, flat_blended, Kind::BlendedLines, LineColour::FlatHalf)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SdlLines, flat_blended, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameLines, flat_added, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameLines, gouraud_added, true)->Unit(benchmark::kMicrosecond);
// SDL's renderer has no depth test: ours alone, against fill_modulated above.
BENCHMARK_CAPTURE(BM_Clear, black, 0xFF000000u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Clear, colour, 0xFF336699u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, fill_depth_tested, Kind::DepthTested, false)->Unit(benchmark::kMillisecond);
