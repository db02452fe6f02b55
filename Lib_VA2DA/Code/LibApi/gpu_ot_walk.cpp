#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"

#include <emmintrin.h>

#include <bit>
#include <cassert>
#include <cstring>

#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/arena.h"
#include "host/d3d.h"
#include "host/debug.h"
#include "host/ptr32.h"
#include "platform/display/display_device.h"
#include "platform/display/frame_pacing.h"

using namespace host;

u32 g_current_packet = 0;
VramRect g_texture_region = {0, 0, 0, 0};

// The program's static image (code and data) as the linker lays it out.
extern "C" char __executable_start;
extern "C" char _end;

namespace {

struct WalkState {
    bool depth_clip_active = false;  // set by the first DEPTH_CLIP of a walk
    bool overlong_noted = false;
    bool nested_noted = false;
    bool null_noted = false;
    WalkFaults faults = {};
};
WalkState g_walk;

[[maybe_unused]] bool in_game_memory(u32 address) {
    const void* p = from32<void>(address);
    return host::arena_contains(p) || (p >= &__executable_start && p < &_end);
}

template <class T>
const T* as(const u8* packet) {
    return reinterpret_cast<const T*>(packet);
}
u16 read_u16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
u32 read_u32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The cached texture for a textured packet: the whole page, with the
// packet's CLUT for 4- and 8-bit pages. Null when the cache has none.
TextureCacheEntry* texture_lookup(u32 page, u16 clut, u8 code) {
    g_texture_region = VramRect{i16(page_origin_x(page)), i16(page_origin_y(page)), 256, 256};
    const u32 semi = code & kCodeSemiTransparent;
    if (page_colour_mode(page) < 2) return texture_cache_clut(&g_texture_region, page, clut, semi);
    return texture_cache_direct(&g_texture_region, page, semi);
}

// Binds the packet's texture: textured polygons bring their own page word
// (at page_offset), sprites use the current page.
void bind_packet_texture(const u8* p, int page_offset) {
    if (page_offset) g_texture_page = read_u16(p + page_offset);
    bind_texture(texture_lookup(g_texture_page, read_u16(p + 14), p[7]));
}

// Only the rectangle (in drawing coordinates, less the clip origin, scaled)
// stays drawable: depth 1.0 inside, 0.0 elsewhere, test "less" against the
// drawers' depth of 0.0. Neither the drawing offset nor the vertical bias
// applies to it.
void depth_clip(const PacketDepthClip* p) {
    if (!g_d3d_device) return;
    D3DDevice& d = *g_d3d_device;
    if (!g_walk.depth_clip_active) {
        d.set_render_state(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        d.set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
        g_walk.depth_clip_active = true;
    }
    const i32 cx = g_current_draw_env ? g_current_draw_env->clip.x : 0;
    const i32 cy = g_current_draw_env ? g_current_draw_env->clip.y : 0;
    const D3DRect r{i32(float(p->x - cx) * g_screen_scale_x), i32(float(p->y - cy) * g_display_scale_y),
                    i32(float(p->x + p->w - cx) * g_screen_scale_x), i32(float(p->y + p->h - cy) * g_display_scale_y)};
    d.clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
    d.clear(1, &r, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void draw_offset(const PacketDrawOffset* p) {
    if (!g_current_draw_env) return;
    g_current_draw_env->offset_x = p->x;
    g_current_draw_env->offset_y = p->y;
}

void vram_move(const PacketVramMove* p) {
    const VramRect source{p->src_x, p->src_y, p->w, p->h};
    move_vram_rect(&source, p->dst_x, p->dst_y);
}

// Executes one packet. Returns true when it is a draw mode carrying a second
// packet 8 bytes in.
bool execute(const u8* p) {
    switch (PacketKind(p[7] & kCodeKindMask)) {
        case PacketKind::F3: bind_texture(nullptr); draw_f3(as<PacketF3>(p)); break;
        case PacketKind::F4: bind_texture(nullptr); draw_f4(as<PacketF4>(p)); break;
        case PacketKind::G3: bind_texture(nullptr); draw_g3(as<PacketG3>(p)); break;
        case PacketKind::G4: bind_texture(nullptr); draw_g4(as<PacketG4>(p)); break;
        case PacketKind::LF2: bind_texture(nullptr); draw_lf2(as<PacketLF2>(p)); break;
        case PacketKind::LF3: bind_texture(nullptr); draw_lf3(as<PacketLF3>(p)); break;
        case PacketKind::LF4: bind_texture(nullptr); draw_lf4(as<PacketLF4>(p)); break;
        case PacketKind::LG2: bind_texture(nullptr); draw_lg2(as<PacketLG2>(p)); break;
        case PacketKind::LG3: bind_texture(nullptr); draw_lg3(as<PacketLG3>(p)); break;
        case PacketKind::LG4: bind_texture(nullptr); draw_lg4(as<PacketLG4>(p)); break;
        case PacketKind::TILE: bind_texture(nullptr); draw_tile(as<PacketTile>(p)); break;
        case PacketKind::TILE1: bind_texture(nullptr); draw_tile1(as<PacketTile1>(p)); break;
        case PacketKind::TILE8: bind_texture(nullptr); draw_tile8(as<PacketTile8>(p)); break;
        case PacketKind::TILE16: bind_texture(nullptr); draw_tile16(as<PacketTile16>(p)); break;
        case PacketKind::FT3: bind_packet_texture(p, 22); draw_ft3(as<PacketFT3>(p)); break;
        case PacketKind::FT4: bind_packet_texture(p, 22); draw_ft4(as<PacketFT4>(p)); break;
        case PacketKind::GT3: bind_packet_texture(p, 26); draw_gt3(as<PacketGT3>(p)); break;
        case PacketKind::GT4: bind_packet_texture(p, 26); draw_gt4(as<PacketGT4>(p)); break;
        case PacketKind::SPRITE: bind_packet_texture(p, 0); draw_sprite(as<PacketSprite>(p)); break;
        case PacketKind::SPRITE8: bind_packet_texture(p, 0); draw_sprite8(as<PacketSprite8>(p)); break;
        case PacketKind::SPRITE16: bind_packet_texture(p, 0); draw_sprite16(as<PacketSprite16>(p)); break;
        case PacketKind::IMAGE_LOAD: {
            bind_texture(nullptr);
            const PacketImageLoad* load = as<PacketImageLoad>(p);
            load_vram_rect_default(&load->rect, reinterpret_cast<const u16*>(p + 16));
            break;
        }
        case PacketKind::DRAW_MODE: {
            bind_texture(nullptr);
            const u32 word1 = read_u32(p + 4);
            g_texture_page = word1 & 0x9FF;
            return (word1 & kDrawModeChained) != 0;
        }
        case PacketKind::DEPTH_CLIP: bind_texture(nullptr); depth_clip(as<PacketDepthClip>(p)); break;
        case PacketKind::DRAW_OFFSET: draw_offset(as<PacketDrawOffset>(p)); break;
        case PacketKind::VRAM_MOVE: vram_move(as<PacketVramMove>(p)); break;
        default: break;  // unknown kinds are skipped
    }
    return false;
}

// A chained draw mode's second packet. A second packet that is itself a
// chained draw mode is rejected: following it could run the chain anywhere.
void execute_second(const u8* p) {
    if (PacketKind(p[7] & kCodeKindMask) == PacketKind::DRAW_MODE && (read_u32(p + 4) & kDrawModeChained)) {
        if (!g_walk.nested_noted) {
            g_walk.nested_noted = true;
            debug_string("draw_ordering_table: a draw mode chained inside a draw mode is not executed\n");
        }
        return;
    }
    execute(p);
}

// The number of empty entries of a reversed table (each linking to the
// entry below it) from the entry at `entry` down, counted eight at a time
// and at most `limit`: a frame's tables are mostly empty, and the walk
// passes over such a run as the steps it is. The entry lies in the table
// found last (ot_is_table_entry has just said so), and only that table's
// words are read: a run that reaches its first entry stops there, even
// where that entry links to a table laid just below it.
u32 empty_entries(u32 entry, u32 limit) {
    const ot_detail::LastTable& table = ot_detail::g_last_table;
    const __m128i below = _mm_set_epi32(-4, -8, -12, -16);
    u32 n = 0;
    while (n + 8 <= limit && entry >= table.start + 28) {
        // The eight words from entry − 28 to entry, and the addresses of
        // the entries below each.
        const __m128i high = _mm_loadu_si128(from32<const __m128i>(entry - 12));
        const __m128i low = _mm_loadu_si128(from32<const __m128i>(entry - 28));
        const __m128i want_high = _mm_add_epi32(_mm_set1_epi32(i32(entry)), below);
        const __m128i want_low = _mm_add_epi32(want_high, _mm_set1_epi32(-16));
        const __m128i same = _mm_packs_epi32(_mm_cmpeq_epi32(low, want_low), _mm_cmpeq_epi32(high, want_high));
        // Bit 7: the word at `entry`; the run ends at the first one (from
        // the top) that links elsewhere.
        const u32 run = u32(std::countl_one(u8(_mm_movemask_epi8(_mm_packs_epi16(same, same)))));
        n += run;
        if (run < 8) break;
        entry -= 32;
    }
    return n;
}

void walk(PacketTag* start) {
    u32 link = *start;
    for (u32 steps = 0; !is_end_tag(link); ++steps) {
        if (steps == kWalkMaxSteps) {
            ++g_walk.faults.overlong;
            if (!g_walk.overlong_noted) {
                g_walk.overlong_noted = true;
                debug_printf("draw_ordering_table: the chain is longer than %u elements (cyclic?); walk stopped\n",
                             kWalkMaxSteps);
            }
            break;
        }
        if (link == 0) {
            // A cleared tag (a packet linked nowhere, a table never
            // initialised) ends the chain rather than following address 0.
            ++g_walk.faults.null_links;
            if (!g_walk.null_noted) {
                g_walk.null_noted = true;
                debug_printf("draw_ordering_table: a null link ends the chain; walk stopped\n");
            }
            break;
        }
        assert(in_game_memory(link) && "ordering-table link outside game memory");
        g_current_packet = link;
        const u8* p = from32<const u8>(link);
        if (ot_is_table_entry(link)) {
            // This empty entry and those below it, where the one below is
            // empty too: each a step, the last one visited the current
            // packet, as if walked one by one.
            const bool two = link - ot_detail::g_last_table.start >= 4 && read_u32(p) == link - 4 && read_u32(p - 4) == link - 8;
            const u32 run = two ? empty_entries(link, kWalkMaxSteps - steps) : 0;
            if (run) {
                steps += run - 1;
                g_current_packet = link - 4 * (run - 1);
                link -= 4 * run;
                continue;
            }
        } else if (execute(p)) {
            g_current_packet = link + 8;
            execute_second(p + 8);
            g_current_packet = link;
        }
        link = read_u32(p);
    }
}

}  // namespace

WalkFaults walk_faults() { return g_walk.faults; }

void draw_ordering_table(PacketTag* start) {
    texture_cache_age();
    texture_cache_consume_dirty_cells();
    if (g_frame_skip != 0 || g_drawing_enabled == 0) return;

    const DrawEnvironment* env = g_current_draw_env;
    if (env && env->clear_background && g_d3dx_context)
        g_d3dx_context->set_clear_color(0xFF000000u | u32(env->clear_r) << 16 | u32(env->clear_g) << 8 | env->clear_b);

    walk(start);

    if (g_walk.depth_clip_active) {
        if (g_d3d_device) {
            g_d3d_device->set_render_state(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
            g_d3d_device->set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
        }
        g_walk.depth_clip_active = false;
    }
}

void draw_ordering_table_with_env(PacketTag* start, DrawEnvironment* env) {
    g_current_draw_env = env;
    draw_ordering_table(start);
}

i32 wait_drawing_done(i32) { return 0; }

i32 set_draw_done_callback_stub(void (*)()) { return 0; }
