/*
 * Draws a beam as a flat fan of additive quads that lengthens, narrows and fades, and hurts
 * through a chain of hulls laid along it. A spawner creates two funnels and fills in their fields
 * before their init runs; init allocates the packet and hull blocks, run animates them by one
 * timer, and the end state frees them. Harmful funnels share one sound through a user count. Each
 * funnel may also poll a stop flag in its owner's memory, so the owner must detach its funnels
 * before that memory goes away.
 */
#include "game/enemies/shots/stage15_funnel.h"

#include <algorithm>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"

// Counts harmful funnels from their init until timer 125; the one that brings it back to zero
// stops the sound.
i32 g_funnel_sound_users = 0;

namespace {

// The spawner's two funnels: start radius, end radius, spare, harmful.
struct FunnelRow {
    i16 start_radius, end_radius, spare, harmful;
};
// Only the first funnel has sound and hulls; the second, with the wider end radius, is just drawn.
constexpr FunnelRow kFunnelRows[] = {{4096, 128, 1, 1}, {4096, 192, 0, 0}};

constexpr u8 kQuadCode = 0x3A;       // gouraud quad, semi-transparent
constexpr u32 kAdditivePage = 0x20;  // draw mode: semi-transparency 1
// From here to kLastTimer are 32 frames, the divisor of the fade in effect_funnel_run.
constexpr i32 kFadeStart = 120;      // the fade's first timer
constexpr i32 kSoundRelease = 125;
constexpr i32 kLastTimer = 151;
constexpr i32 kHarmFirst = 36, kHarmLast = 124;
constexpr i32 kSegmentLength = 128;  // geometry units along the beam
// Equals the length of each hull along x, so the hulls join end to end without a gap.
constexpr i32 kHullSpacing = 610;

// The hulls: a box of eight corners and six planes each (normals 256 =
// 1.0, then 8 x the index of a corner on the plane).
constexpr ShortVector kHull0Vertices[8] = {{0, 41, -240, 0},    {0, -41, 41, 0},     {0, -41, -240, 0},
                                           {0, 41, 41, 0},      {610, 160, -312, 0}, {610, -160, 160, 0},
                                           {610, -160, -312, 0}, {610, 160, 160, 0}};
// The slanted normals follow the flare of the first hull. From z -240 to -312 over 610 units,
// (-30, 0, -254) gives -18300 + 18288 = -12, close enough to a right angle. A changed corner needs
// its planes worked out again.
constexpr CollisionEdge kHull0Planes[6] = {{256, 0, 0, 40},   {-256, 0, 0, 24}, {-30, 0, -254, 0},
                                           {-49, -251, 0, 16}, {-49, 0, 251, 8}, {-49, 251, 0, 24}};
constexpr ShortVector kHull1Vertices[8] = {{0, 160, -319, 0},   {0, -160, 160, 0},   {0, -160, -319, 0},
                                           {0, 160, 160, 0},    {610, 160, -319, 0}, {610, -160, 160, 0},
                                           {610, -160, -319, 0}, {610, 160, 160, 0}};
constexpr CollisionEdge kHull1Planes[6] = {{256, 0, 0, 40},  {-256, 0, 0, 24}, {0, 0, -256, 0},
                                           {0, -256, 0, 16}, {0, 0, 256, 8},  {0, 256, 0, 24}};
const CollisionPolygonList kHull0 = {1, {{8, kHull0Vertices, 6, kHull0Planes}}};
const CollisionPolygonList kHull1 = {1, {{8, kHull1Vertices, 6, kHull1Planes}}};

FunnelEffect& rec(void* record) { return *static_cast<FunnelEffect*>(record); }

// Copes with either block missing and clears both pointers, so a second call frees nothing.
void free_blocks(FunnelEffect& f) {
    if (f.packets) mem_free(f.packets.get());
    if (f.hulls) mem_free(f.hulls.get());
    f.packets = nullptr;
    f.hulls = nullptr;
}

// The first corner's colour shares its word with the packet code, which init writes just once; it
// is set byte by byte to keep that code.
void colour_vertex(PacketG4& q, u32 vertex, const u8 rgb[3]) {
    switch (vertex) {
        case 0: q.r = rgb[0], q.g = rgb[1], q.b = rgb[2]; break;
        case 1: q.rgb1 = {rgb[0], rgb[1], rgb[2], 0}; break;
        case 2: q.rgb2 = {rgb[0], rgb[1], rgb[2], 0}; break;
        default: q.rgb3 = {rgb[0], rgb[1], rgb[2], 0}; break;
    }
}
PacketXY& vertex_xy(PacketG4& q, u32 vertex) {
    PacketXY* xy[4] = {&q.xy0, &q.xy1, &q.xy2, &q.xy3};
    return *xy[vertex];
}

// One projected row of the fan: upper, middle and lower point.
struct FanRow {
    ScreenXY upper, middle, lower;
    i32 depth;
    u32 flag;
    u8 rgb[3];
};

// Row s writes the first two corners of its own segment (quad P: middle,
// upper; quad Q: lower, middle) and the last two of the segment before.
void write_row(FunnelPacket (&segments)[kFunnelSegments][2], i32 s, i32 n, const FanRow& r) {
    auto put = [&](i32 segment, u32 first_corner) {
        PacketG4& p = segments[segment][0].quad;
        PacketG4& q = segments[segment][1].quad;
        vertex_xy(p, first_corner) = r.middle;
        vertex_xy(p, first_corner + 1) = r.upper;
        vertex_xy(q, first_corner) = r.lower;
        vertex_xy(q, first_corner + 1) = r.middle;
        for (u32 c = first_corner; c < first_corner + 2; ++c) {
            colour_vertex(p, c, r.rgb);
            colour_vertex(q, c, r.rgb);
        }
    };
    // The last row opens no segment of its own (the block holds 24).
    if (s < n) put(s, 0);
    // Row s closes the segment before it: row 3 writes corners 0 and 1 of segment 3 and corners 2
    // and 3 of segment 2.
    if (s >= 1) put(s - 1, 2);
}

// The top bit of the flag is the geometry unit's error summary. The depth limit keeps the table
// index in range: 16382 >> 2 = 4095.
bool linkable(const FanRow& r) { return i32(r.flag) >= 0 && r.depth >= 1 && r.depth <= 16382; }

void draw_fan(FunnelEffect& f, i32 fade) {
    Matrix m{};
    rot_matrix_z(f.angle, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = f.position[i] >> 5;
    const i32 n = f.rows;
    // Shifts the colour from green toward red as the beam narrows. With end radius 128, a radius
    // of 4096 gives weights 7 and 121, and a radius of 128 would give 128 and 0. The radius must
    // not fall below the end radius, or the green weight turns negative.
    const u8 w0 = u8((f.end_radius * 256) / (f.end_radius + f.radius));
    const i32 w1 = 128 - w0;
    // The packets of the other buffer may still be being drawn, so only the current one is
    // rewritten.
    FunnelPacket (&segments)[kFunnelSegments][2] = f.packets->segments[g_packet_buffer_index];
    FanRow previous{};
    for (i32 s = 0; s <= n; ++s) {
        setup_object_play(&m);
        const i32 q = 1024 * s;
        // The half width opens from a point and levels off: 0 in row 0, half the radius in row 4
        // and 6/7 of it in row 24.
        const i16 rho = i16((q * i64(f.radius)) / (q + 4096));
        const i16 x = i16(kSegmentLength * s);
        const ShortVector upper{x, rho, 0, 0}, middle{x, 0, 0, 0}, lower{x, i16(-rho), 0, 0};
        FanRow r{};
        i32 cue = 0;
        r.depth = project_three(&upper, &middle, &lower, &r.upper, &r.middle, &r.lower, &cue, &r.flag);
        // Brightness falls over a quarter turn, from full in row 0 to zero in the last row. The
        // division needs n to be at least 1, which init ensures.
        const i32 c = g_sincos_table[((s * 1024) / n) & 0xFFF].cos;
        r.rgb[0] = u8((((w0 * c) >> 12) * fade) >> 12);
        r.rgb[1] = u8((((w1 * c) >> 12) * fade) >> 12);
        r.rgb[2] = 0;
        write_row(segments, s, n, r);
        // A segment is linked only when both its rows projected well; otherwise its quads are
        // filled in but not drawn this frame.
        if (s >= 1 && linkable(previous) && linkable(r)) {
            PacketTag* entry = g_current_ot + (((previous.depth + r.depth) / 2) >> 2);
            ot_link_pair(entry, &segments[s - 1][0]);
            ot_link_pair(entry, &segments[s - 1][1]);
        }
        previous = r;
    }
}

void submit_hulls(FunnelEffect& f) {
    Matrix turn{};
    rot_matrix_z(f.angle, &turn);
    for (u32 j = 0; j < kFunnelHulls; ++j) {
        FunnelHull& h = f.hulls[j];
        h.transform = turn;
        const LongVector along{i32(kHullSpacing * j), 0, 0};
        LongVector offset{};
        apply_matrix_long(&turn, &along, &offset);
        // Uses the same shift to geometry units as draw_fan, which keeps the hulls on the drawn
        // beam.
        h.transform.t[0] = (f.position[0] >> 5) + offset.x;
        h.transform.t[1] = (f.position[1] >> 5) + offset.y;
        h.transform.t[2] = (f.position[2] >> 5) + offset.z;
        shape_submit_matrix_points(&h.shape);
    }
}

// The pool mixes effect types, so a funnel is recognised by its state function; the init state
// counts because the spawner sets the stop pointer before init has run.
bool is_funnel(const EffectRecordHead& h) {
    return h.state == effect_funnel_init || h.state == effect_funnel_run || h.state == effect_funnel_end;
}

}  // namespace

const CollisionPolygonList* const g_funnel_hulls[2] = {&kHull0, &kHull1};

i32 effect_funnel_spawner_run(void* record) {
    auto& s = *static_cast<FunnelSpawnerEffect*>(record);
    for (const FunnelRow& row : kFunnelRows) {
        // A full pool costs just this funnel; the loop still tries the other row.
        auto* f = reinterpret_cast<FunnelEffect*>(spawn_effect(stage_type_id(kFunnelRow)));
        // Only a funnel row takes the funnel's fields (another stage's row
        // 1 is left as spawned).
        if (!f || f->header.state != effect_funnel_init) continue;
        std::copy(std::begin(s.position), std::end(s.position), f->position);
        f->handed_on = s.handed_on;
        f->angle = s.angle;
        f->stop = s.stop;
        f->start_radius = row.start_radius;
        f->end_radius = row.end_radius;
        f->spare = row.spare;
        f->harmful = row.harmful;
    }
    s.header.state = nullptr;
    return 0;
}

i32 effect_funnel_init(void* record) {
    FunnelEffect& f = rec(record);
    f.packets = static_cast<FunnelPackets*>(mem_alloc_words(sizeof(FunnelPackets) / 4));
    f.hulls = f.packets ? static_cast<FunnelHull*>(mem_alloc_words(sizeof(FunnelHull) * kFunnelHulls / 4)) : nullptr;
    // Ends the effect before it is counted as a sound user, so a failed funnel cannot leave the
    // count too high.
    if (!f.packets || !f.hulls) {
        free_blocks(f);
        f.header.state = nullptr;
        return 0;
    }
    for (auto& buffer : f.packets->segments)
        for (auto& segment : buffer)
            for (FunnelPacket& p : segment) {
                // Each quad carries its own draw mode, so its blending does not depend on what was
                // drawn before it.
                set_draw_mode_prim(p.mode, kAdditivePage);
                p.quad.r = 0, p.quad.g = 0, p.quad.b = 128;
                p.quad.code = kQuadCode;
            }
    f.radius = f.start_radius;
    f.narrowing = 0;
    f.rows = 1;
    f.timer = 0;
    f.stopped = 0;
    for (u32 j = 0; j < kFunnelHulls; ++j)
        shape_init_matrix_points(&f.hulls[j].shape, &f.hulls[j].transform, g_funnel_hulls[j == 0 ? 0 : 1]);
    if (f.harmful) {
        ++g_funnel_sound_users;
        se_play(kFunnelSoundBank, kFunnelSoundProgram);
    }
    f.header.state = effect_funnel_run;
    return 1;
}

i32 effect_funnel_run(void* record) {
    FunnelEffect& f = rec(record);
    // Closes in quickly, then ever more slowly: from 4096 toward 128, timer 4 has narrowing 4096
    // and radius 4096 - 1984 = 2112. The end radius is approached but not reached.
    f.radius = f.start_radius + ((f.end_radius - f.start_radius) * i64(f.narrowing)) / (f.narrowing + 4096);
    f.narrowing += 1024;
    // An early stop jumps to 119, so this frame is still drawn at full brightness and the fade
    // begins in the next. The flag is not read again, and once the fade has begun it has no
    // effect.
    if (f.stop && *f.stop && f.timer < kFadeStart) {
        f.stop = nullptr;
        f.stopped = 1;
        f.timer = kFadeStart - 1;
    }
    i32 fade = 4096;
    if (f.timer >= kFadeStart) {
        // The exact match is enough because an early stop lands below 125: each funnel passes this
        // value once and gives up its share once.
        if (f.timer == kSoundRelease && f.harmful && g_funnel_sound_users > 0 && --g_funnel_sound_users == 0)
            se_stop(kFunnelSoundBank, kFunnelSoundProgram);
        // Nothing is drawn in this run; the blocks stay allocated until effect_funnel_end runs.
        if (f.timer > kLastTimer) {
            f.header.state = effect_funnel_end;
            return 0;
        }
        // Timer 120 gives 4096, full brightness, and timer 151 gives 128, the last step drawn.
        fade = (kLastTimer + 1 - f.timer) * 4096 / 32;
    }
    draw_fan(f, fade);
    // Grows after drawing: 1, 5, 9 and so on, reaching the full 24 segments at timer 6, well
    // before the hulls become active.
    f.rows = std::min<i32>(f.rows + 4, kFunnelSegments);
    if (f.harmful && f.timer >= kHarmFirst && f.timer <= kHarmLast && !f.stopped) submit_hulls(f);
    ++f.timer;
    return 0;
}

i32 effect_funnel_end(void* record) {
    FunnelEffect& f = rec(record);
    free_blocks(f);
    f.header.state = nullptr;
    return 0;
}

// Run this while the owner's memory is still valid, since effect_funnel_run reads through the stop
// pointer. It walks the whole effect pool and picks the funnels whose pointer lies in the owner's
// bytes, the end address excluded.
void effect_funnels_detach(const void* owner, u32 bytes) {
    const auto* first = static_cast<const u8*>(owner);
    void* heap = g_effect_pool.heap.get();
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r)) {
        FunnelEffect& f = rec(r);
        if (!is_funnel(f.header) || !f.stop) continue;
        const u8* stop = f.stop.get();
        if (stop < first || stop >= first + bytes) continue;
        f.stop = nullptr;
        // A funnel not yet fading is sent into its fade as by an early stop, without harm from
        // then on; one already fading just loses the pointer.
        if (f.timer < kFadeStart) {
            f.stopped = 1;
            f.timer = kFadeStart - 1;
        }
    }
}
