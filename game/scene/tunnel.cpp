/*
 * Grows a ring of tunnel cross-sections at a wandering head point and draws the gaps between
 * neighbouring sections as fogged, textured quads. After one set-up, each frame turns and moves
 * the head, adds a section every third frame, places the camera on an older path point, refreshes
 * the newest slot's packets and then draws. The ring sizes depend on one another: 49 sections
 * bound 48 slots, and 144 path points span 48 sections. Drawing reads texels and palettes back
 * from the packets, so the slot set-up has to come first.
 */
#include "game/scene/tunnel.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "game/scene/launch_flight.h"
#include "game/scene/scene_prims.h"
#include "game/scene/texture_rect.h"

TunnelContext g_tunnel;
// At 1 this lowers the easing divisors of the heading (54 to 32) and of the camera (128 to 8), and
// raises the palette step per section from 128 to 819.
u8 g_tunnel_fast = 0;
i32 g_stage19_yaw_offset = 0;

// Points 2q and 2q + 1 are the two edges of quad q, so inner angles appear twice and neighbouring
// panels share an edge without sharing an entry. 4096 is a full turn and the sine lookup masks it
// back to 0.
const u16 g_tunnel_outer_angles[16] = {0,    512,  512,  1024, 1024, 1536, 1536, 2048,
                                       2048, 2560, 2560, 3072, 3072, 3584, 3584, 4096};
const u16 g_tunnel_middle_angles[4] = {0, 320, 2048, 2368};
const u16 g_tunnel_inner_angles[4] = {0, 640, 2048, 2688};
const VramRect g_tunnel_palette_rows[kTunnelPalettes] = {
    {864, 256, 16, 1}, {864, 257, 16, 1}, {864, 258, 16, 1}, {864, 259, 16, 1},
    {880, 256, 16, 1}, {880, 257, 16, 1}, {880, 258, 16, 1}, {880, 259, 16, 1},
};

namespace {

// One rectangle per value of the band flag, rows 128..159 and 160..191. Left exceeds right and top
// exceeds bottom, so the texture is applied reversed in both directions.
constexpr u32 kPanelUvs[2] = {texture_rect(61, 159, 2, 128), texture_rect(61, 191, 2, 160)};
constexpr u32 kVaneUv = texture_rect(0, 128, 1, 175);
constexpr u16 kVaneClut = 0x403D;
// In the layout of bg_tunnel_slot_clut this is row 256, column 54 x 16 = 864: the first entry of
// g_tunnel_palette_rows. Sections built during set-up use it directly, without a blended row of
// their own.
constexpr u16 kFirstClut = 0x4036;
constexpr u16 kPage = 0x39;
constexpr u32 kQuadColour = 0x3E808080u;
constexpr i32 kOuterRadius = 2560, kMiddleRadius = 672, kInnerRadius = 224;
constexpr i32 kRetargetFrames = 120;
constexpr i32 kSplitDepth = 1280;
constexpr i32 kNearestDepth = 22;
// Half the side equals the outer radius, so the box holds a section's points whichever way the
// ring is turned.
const SceneBox kSectionBox{{-2560, 2560, -2560, 2560, -2560, 2560}};

const i16 kLightDirections[3][4] = {{100, 100, -100, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
const i16 kLightColours[3][4] = {{4096, 4096, 4096, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
const u8 kBlack[4] = {0, 0, 0, 0};

i32 hi(i32 v) { return v >> 16; }
// Adds through unsigned so that an angle which keeps growing wraps instead of overflowing a signed
// value. The wrap does no harm, because 4096 divides the range of the upper half word.
i32 wrap_add(i32 a, i32 b) { return i32(u32(a) + u32(b)); }
i32 sin_of(i32 a) { return g_sincos_table[a & 0xFFF].sin; }
i32 cos_of(i32 a) { return g_sincos_table[a & 0xFFF].cos; }
i16 saturate16(i32 v) { return i16(std::clamp(v, -32768, 32767)); }
// Widens the 5-bit channels to bytes by multiplying by 8, so 31 becomes 248 and bit 15 is dropped.
u32 colour_bytes(u16 c) { return (u32(c) & 31) * 8 | (u32(c >> 5) & 31) * 8 << 8 | (u32(c >> 10) & 31) * 8 << 16; }

// A projected corner of a quad: screen point, depth, factor, texel.
struct Corner {
    i32 x, y;
    u32 depth;
    i32 factor;
    i32 u, v;
};

// Averages in screen space without perspective correction; the texel between u 61 and u 2 is 31.
Corner midpoint(const Corner& a, const Corner& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.depth + b.depth) / 2, (a.factor + b.factor) / 2, (a.u + b.u) / 2,
            (a.v + b.v) / 2};
}
Corner centre(const Corner& a, const Corner& b, const Corner& c, const Corner& d) {
    return {(a.x + b.x + c.x + d.x) / 4,           (a.y + b.y + c.y + d.y) / 4,
            (a.depth + b.depth + c.depth + d.depth) / 4, (a.factor + b.factor + c.factor + d.factor) / 4,
            (a.u + b.u + c.u + d.u) / 4,           (a.v + b.v + c.v + d.v) / 4};
}

u32* words(PacketGT4* p) { return reinterpret_cast<u32*>(p); }

// The texel of corner k from the packet's uv fields.
void corner_uv(const PacketGT4* p, u32 k, i32* u, i32* v) {
    const PacketUV uv = k == 0 ? p->uv0 : k == 1 ? p->uv1 : k == 2 ? p->uv2 : p->uv3;
    *u = uv.u;
    *v = uv.v;
}

// Fills a quad's positions, texels and depth-cued greys; code 0x3E.
void fill_quad(PacketGT4* p, const Corner (&c)[4]) {
    const u32 xy_words[4] = {2, 5, 8, 11};
    const u32 colour_words[4] = {1, 4, 7, 10};
    const u32 uv_words[4] = {3, 6, 9, 12};
    u32* w = words(p);
    for (u32 k = 0; k < 4; ++k) {
        w[xy_words[k]] = ScreenXY{i16(c[k].x), i16(c[k].y)}.packed();
        w[colour_words[k]] = fog_blend(kQuadColour, c[k].factor);
        // The upper half stays as it is: it holds the CLUT in word 3 and the texture page in word
        // 6.
        w[uv_words[k]] = (w[uv_words[k]] & 0xFFFF0000u) | u32(c[k].u & 0xFF) | u32(c[k].v & 0xFF) << 8;
    }
}

}  // namespace

void bg_tunnel_start() { task_create(kTaskCallScene, fn_addr32(&bg_tunnel_task), 0); }
void bg_tunnel_follow_normal() { g_tunnel_fast = 0; }
void bg_tunnel_follow_fast() { g_tunnel_fast = u8(std::min(g_tunnel_fast + 1, 1)); }

// ---- Depth tables ---------------------------------------------------------------

void bg_tunnel_depth_table(i32 near_from, i32 near_to, i32 far_from, i32 far_to, u16* table) {
    auto clamp = [](i32 v) { return std::clamp(v, 0, 65535); };
    // Each bound is raised to at least the one before it, so the four stay in ascending order even
    // for mixed-up arguments and the ramps cannot overlap.
    near_from = clamp(near_from);
    near_to = std::max(clamp(near_to), near_from);
    far_from = std::max(clamp(far_from), near_to);
    far_to = std::max(clamp(far_to), far_from);
    const i32 near_span = std::max(near_to - near_from, 1);
    const i32 far_span = std::max(far_to - far_from, 1);
    // Entry i stands for depth 64 x i. With near_from 176 and near_to 2224, entry 2 (depth 128) is
    // 4096 and entry 3 (depth 192) is 4096 - 16 x 4096 / 2048 = 4064.
    for (i32 i = 0; i < 1024; ++i) {
        const i32 d = 64 * i;
        i32 f;
        if (d < near_from)
            f = 4096;
        else if (d < near_to)
            f = 4096 + (near_from - d) * 4096 / near_span;
        else if (d < far_from)
            f = 0;
        else if (d < far_to)
            f = (d - far_from) * 4096 / far_span;
        else
            f = 4096;
        table[i] = u16(f);
    }
}

void bg_tunnel_depth_table_far(i32 near, i32 far, i32 start, u16* table_a, u16* table_b) {
    near = std::min(std::max(near, start), 65535);
    far = std::min(std::max(far, start), 65535);
    far = std::max(far, near);
    const i32 span = std::max(far - near, 1);
    // Entries below start / 64 are left alone, which preserves the near ramps of both tables. With
    // near 16384 and far 22560, entry 304 (depth 19456) becomes 3072 x 4096 / 6176 = 2037.
    for (i32 i = std::max(start, 0) / 64; i < 1024; ++i) {
        const i32 d = 64 * i;
        const i32 f = d < near ? 0 : d < far ? (d * 4096 - near * 4096) / span : 4096;
        table_a[i] = table_b[i] = u16(f);
    }
}

// ---- Palettes -----------------------------------------------------------------------

void bg_tunnel_palettes_init(TunnelContext* c) {
    for (u32 k = 0; k < kTunnelPalettes; ++k) copy_vram_to_memory(&g_tunnel_palette_rows[k], c->saved_palettes[k]);
    // Keep this wait between the VRAM copies and the first read of saved_palettes below.
    task_wait(1);
    c->palette_from = 0;
    c->palette_to = 1;
    c->blend_phase = 0;
    for (u32& colour : c->colours) colour = colour_bytes(c->saved_palettes[0][1]);
    c->newest_colour = 0;
}

void bg_tunnel_palette_blend(const u16* a, const u16* b, i32 phase, u16* out) {
    for (u32 i = 0; i < 16; ++i) {
        // Bit 15 comes from a alone and is not blended.
        u16 c = a[i] & 0x8000;
        for (u32 shift : {0u, 5u, 10u}) {
            const i32 ca = (a[i] >> shift) & 31, cb = (b[i] >> shift) & 31;
            // Phase 4096 would be all of b. From 10 to 20 at phase 2048 gives 15; the shift rounds
            // down, so from 20 to 10 at phase 128 already gives 19.
            c |= u16(((ca + (((cb - ca) * phase) >> 12)) & 31) << shift);
        }
        out[i] = c;
    }
}

void bg_tunnel_palette_step(TunnelContext* c) {
    // Runs once per new section: at 128 a blend restarts on the 32nd step, at 819 on the 6th,
    // since five steps reach only 4095.
    c->blend_phase = i16(c->blend_phase + (g_tunnel_fast ? 819 : 128));
    if (c->blend_phase > 4095) {
        c->blend_phase = 0;
        c->palette_from = c->palette_to;
        // The cycle covers palettes 0 to 6 and returns to 0.
        c->palette_to = u8((c->palette_to + 1) % 7);
    }
    bg_tunnel_palette_blend(c->saved_palettes[c->palette_from], c->saved_palettes[c->palette_to], c->blend_phase,
                            c->blend);
    const u32 slot = u32(c->newest_slot);
    // Must address the same row as bg_tunnel_slot_clut: slot 17 goes to x 784, y 265, whose CLUT
    // word is 265 << 6 | 49.
    c->upload = {i16(16 * (slot % 16 + 48)), i16(264 + slot / 16), 16, 1};
    load_vram_rect(&c->upload, c->blend, 1);
    c->newest_colour = i16((c->newest_colour + 1) % kTunnelColours);
    c->colours[c->newest_colour] = colour_bytes(c->blend[1]);
}

// ---- Path and sections ------------------------------------------------------------------

void bg_tunnel_path_push(TunnelContext* c) {
    // The entry after the newest is the oldest. Adding kTunnelFollow, half the ring's 144,
    // therefore lands 72 points back.
    c->head_index = i16((c->head_index + 1) % kTunnelPathPoints);
    c->path[c->head_index] = {c->head[0], c->head[1], c->head[2], i16(hi(c->heading[1])), i16(hi(c->heading[2]))};
}

void bg_tunnel_ring_points(TunnelContext* c, TunnelSection* section) {
    struct Ring {
        const u16* angles;
        u32 count;
        i32 radius;
        i32 vane;
    };
    const Ring rings[3] = {{g_tunnel_outer_angles, 16, kOuterRadius, hi(c->vane_angle[0])},
                           {g_tunnel_middle_angles, 4, kMiddleRadius, hi(c->vane_angle[1])},
                           {g_tunnel_inner_angles, 4, kInnerRadius, hi(c->vane_angle[2])}};
    ShortVector* out = section->points;
    for (const Ring& r : rings)
        for (u32 k = 0; k < r.count; ++k) {
            // The ring lies in the plane x = 0 because the head moves along local x. The rotation
            // must already be loaded by bg_tunnel_section_add; the results are offsets from the
            // section's position.
            const i32 t = r.angles[k] + r.vane;
            const LongVector p{0, cos_of(t) * r.radius / 4096, sin_of(t) * r.radius / 4096};
            LongVector q;
            apply_current_matrix_long(&p, &q);
            *out++ = {saturate16(q.x), saturate16(q.y), saturate16(q.z), 0};
        }
}

void bg_tunnel_section_add(TunnelContext* c) {
    c->newest_section = i16((c->newest_section + 1) % kTunnelSections);
    c->newest_slot = i16((c->newest_slot + 1) % kTunnelSlots);
    // Leaves one set-up for each packet buffer. With a section every three frames, both are done
    // before the next one resets the count.
    c->countdown = 2;
    c->band ^= 1;
    Matrix m{};
    rot_matrix_zyx(hi(c->heading[2]), hi(c->heading[1]), hi(c->heading[0]), &m);
    set_rotation(&m);
    TunnelSection& s = c->sections[c->newest_section];
    s.position = {c->head[0], c->head[1], c->head[2]};
    // Advances per section, not per frame, so the vanes twist along the tunnel while each stored
    // section keeps its own angle.
    for (u32 k = 0; k < 3; ++k) c->vane_angle[k] = wrap_add(c->vane_angle[k], c->vane_speed[k]);
    bg_tunnel_ring_points(c, &s);
}

void bg_tunnel_set_uv(PacketGT4* p, u32 uv, u16 clut) {
    u32* w = words(p);
    w[3] = u32(clut) << 16 | texture_rect_corner(uv, 0);
    // Only word 3 carries the CLUT; the upper half of word 6 is the texture page and has to
    // survive.
    w[6] = (w[6] & 0xFFFF0000u) | texture_rect_corner(uv, 1);
    w[9] = (w[9] & 0xFFFF0000u) | texture_rect_corner(uv, 2);
    w[12] = (w[12] & 0xFFFF0000u) | texture_rect_corner(uv, 3);
}

void bg_tunnel_slot_setup(TunnelContext* c, u32 buffer, u16 clut) {
    // The two calls after a new section must name different buffers, or one buffer keeps the
    // texels and CLUT of the section that used the slot before.
    if (c->countdown == 0) return;
    const u32 slot = u32(c->newest_slot);
    if (clut == 0) {
        // Only the first of the two calls advances the palette, so both buffers show the same row.
        // A non-zero clut bypasses the blend altogether.
        if (c->countdown == 2) bg_tunnel_palette_step(c);
        clut = bg_tunnel_slot_clut(slot);
    }
    PacketGT4* packets = c->packets[buffer & 1][slot];
    for (u32 q = 0; q < 8; ++q) bg_tunnel_set_uv(&packets[q], kPanelUvs[c->band], clut);
    for (u32 q = 8; q < kTunnelSlotQuads; ++q) bg_tunnel_set_uv(&packets[q], kVaneUv, kVaneClut);
    --c->countdown;
}

// ---- Set-up --------------------------------------------------------------------------------

void bg_tunnel_init(TunnelContext* c) {
    auto preset = [](PacketGT4* first, u32 n) {
        for (u32 i = 0; i < n; ++i) {
            u32* w = words(first + i);
            w[0] = addr32(first + i + 1);
            w[1] = kQuadColour;
            w[6] = (w[6] & 0xFFFF) | u32(kPage) << 16;
        }
    };
    for (u32 b = 0; b < 2; ++b) {
        preset(&c->packets[b][0][0], kTunnelSlots * kTunnelSlotQuads);
        preset(&c->split[b][0], 4 * kTunnelSplitGroups);
    }
    c->countdown = 0;
    c->band = 0;
    c->head[0] = 0, c->head[1] = 0, c->head[2] = -45056;
    for (u32 k = 0; k < 3; ++k) c->heading[k] = c->heading_velocity[k] = c->heading_target[k] = 0;
    c->heading[1] = c->heading_target[1] = -1024 * 65536;
    c->head_index = 0;
    c->newest_section = 0;
    c->newest_slot = 0;
    for (u32 k = 0; k < 3; ++k) c->vane_angle[k] = 0;
    c->vane_speed[0] = 0;
    // In 16.16 angle units this is about 68.3 per section, a full turn in 60 sections; the next is
    // -102.4, a turn the other way in 40.
    c->vane_speed[1] = 0x444444;
    c->vane_speed[2] = i32(0xFF99999Au);
    Matrix m{};
    rot_matrix_zy(0, -1024, &m);
    const ShortVector ahead{kTunnelStep, 0, 0, 0};
    LongVector s;
    apply_matrix(&m, &ahead, &s);
    // Builds the whole tunnel before the first frame. Its 147 steps exceed the 144 path points, so
    // no path entry, section or slot is left unset.
    for (u32 n = 0; n < kTunnelSections; ++n) {
        for (u32 k = 0; k < 3; ++k) {
            c->head[0] += s.x, c->head[1] += s.y, c->head[2] += s.z;
            bg_tunnel_path_push(c);
        }
        bg_tunnel_section_add(c);
        bg_tunnel_slot_setup(c, 0, kFirstClut);
        bg_tunnel_slot_setup(c, 1, kFirstClut);
    }
}

void bg_tunnel_setup(TunnelContext* c) {
    g_camera_state.camera_order_switch = 1;
    set_light_directions(kLightDirections, 2560);
    set_back_colour(1536, 1536, 1536);
    g_light_mode = 2;
    set_light_colours(kLightColours);
    fog_set(28672, 45056, kBlack);
    // The walls and vanes share the far ramp but fade near the camera over different ranges,
    // 176..2224 and 1408..5504. Each frame later rewrites both from depth 16384 on.
    bg_tunnel_depth_table(176, 2224, 28672, 45056, g_fog_table);
    bg_tunnel_depth_table(1408, 5504, 28672, 45056, c->vane_table);
    bg_tunnel_palettes_init(c);
    bg_tunnel_init(c);
    c->e1 = c->e2 = c->e3 = TunnelEaser{};
    // Already past the limit of 120, so the first frame picks new heading targets.
    c->retarget_counter = 4096;
    c->section_counter = 0;
}

// ---- A frame -----------------------------------------------------------------------------------

i32 bg_tunnel_ease_angle(i32* value, i32* velocity, i32 target, i32 divisor, i32 minimum_step, i32 smoothing) {
    auto wrap28 = [](i32 v) { return i32(u32(v) << 4) >> 4; };
    *value = wrap28(*value);
    // Replaces the target by its equivalent within half a turn of the value. From 2000 to -2000
    // units the difference -4000 wraps to 96, so the angle moves on to 2096 rather than back
    // through zero.
    target = wrap_add(*value, wrap28(wrap_add(target, -*value)));
    return ease_toward(value, velocity, target, divisor, minimum_step, smoothing);
}

void bg_tunnel_frame(TunnelContext* c) {
    const bool fast = g_tunnel_fast != 0;
    // 1. New heading targets every 120 frames, or after one arrived.
    if (++c->retarget_counter >= kRetargetFrames) {
        c->retarget_counter = 0;
        for (u32 k = 0; k < 3; ++k) {
            // Brings the heading back into one turn, 0 to 4095 units, so repeated turns cannot
            // build up and overflow.
            c->heading[k] &= 0x0FFFFFFF;
            const i32 r = library_rand();
            // At most 2047 x 3 / 2 = 3070 units, about three quarters of a turn; a separate bit of
            // the same random number gives the sign.
            i32 delta = (r & 0x7FF) * 3 / 2;
            if (r & 0x2000) delta = -delta;
            c->heading_target[k] = c->heading[k] + delta * 65536;
        }
    }
    // 2. Ease the heading.
    const i32 d = fast ? 32 : 54;
    bool arrived = false;
    for (u32 k = 0; k < 3; ++k)
        if (ease_toward(&c->heading[k], &c->heading_velocity[k], c->heading_target[k], d, 32768, 2 * d))
            arrived = true;
    // One axis arriving is enough: the next frame draws new targets for all three.
    if (arrived) c->retarget_counter = 4096;
    // 3. Move the head.
    Matrix m{};
    rot_matrix_zy(hi(c->heading[2]), hi(c->heading[1]), &m);
    const ShortVector ahead{kTunnelStep, 0, 0, 0};
    LongVector s;
    apply_matrix(&m, &ahead, &s);
    c->head[0] += s.x, c->head[1] += s.y, c->head[2] += s.z;
    bg_tunnel_path_push(c);
    // 4. A section every third frame.
    if (++c->section_counter == 3) {
        c->section_counter = 0;
        bg_tunnel_section_add(c);
    }
    // 5. The camera, 72 frames behind.
    const TunnelPathPoint& p = c->path[(c->head_index + kTunnelFollow) % kTunnelPathPoints];
    CameraState& cam = g_camera_state;
    cam.position[0] = p.x * 32, cam.position[1] = p.y * 32, cam.position[2] = p.z * 32;
    const i32 follow = fast ? 8 : 128;
    // Goes through the wrapping ease because path angles jump by a full turn when the heading is
    // reduced.
    bg_tunnel_ease_angle(&c->e2.value, &c->e2.velocity, (p.z_angle - 1024) * 65536, follow, 32768, 2 * follow);
    bg_tunnel_ease_angle(&c->e1.value, &c->e1.velocity, -p.y_angle * 65536, follow, 32768, 2 * follow);
    bg_tunnel_ease_angle(&c->e3.value, &c->e3.velocity, (1024 - cam.eye_pitch) * 65536, 32, 32768, 64);
    cam.angles[2] = u16(hi(c->e2.value));
    cam.angles[0] = u16(hi(wrap_add(wrap_add(c->e3.value, c->e1.value), g_stage19_yaw_offset)));
    cam.angles[1] = 0;
    // 6, 7. The slot's packets, the drawing and the far fog.
    bg_tunnel_slot_setup(c, g_packet_buffer_index, 0);
    const i32 deepest = bg_tunnel_draw(c);
    // The draw has already used the tables, so the new far ramp shows on the tunnel a frame later.
    bg_tunnel_depth_table_far(16384, std::max(deepest, 16384) + 2560, 16384, g_fog_table, c->vane_table);
    // 8. The back colour of the section around the camera.
    const u32 colour = c->colours[(c->newest_colour + 1) % kTunnelColours];
    const LongVector rgb{i32(colour & 0xFF), i32(colour >> 8 & 0xFF), i32(colour >> 16 & 0xFF)};
    LongVector v = rgb;
    // A black colour has no direction to normalize; it stays zero and yields 1280 in each channel.
    if (rgb.x || rgb.y || rgb.z) normalize_long_vector(&rgb, &v);
    set_back_colour(v.x / 4 + 1280, v.y / 4 + 1280, v.z / 4 + 1280);
}

void bg_tunnel_run(TunnelContext* c) {
    bg_tunnel_setup(c);
    for (;;) {
        bg_tunnel_frame(c);
        task_wait(1);
    }
}

void bg_tunnel_task(void*, u32) {
    task_wait(2);
    bg_tunnel_run(&g_tunnel);
}

// ---- Drawing -------------------------------------------------------------------------------------

i32 bg_tunnel_draw(TunnelContext* c) {
    set_rotation(&g_world_eye_matrix);
    std::memcpy(&g_geometry_registers.RGBC, &kQuadColour, 4);
    i32 budget = kTunnelSplitGroups;
    i32 deepest = 0;
    SceneVertexEntry lists[2][kTunnelRingPoints];
    bool newer_visible = false;
    i32 record = c->newest_section;
    // Starts one past the newest slot because the first section only supplies points. By the
    // second pass the slot has stepped back to the newest, which fills the gap between the two
    // newest sections.
    i32 slot = (c->newest_slot + 1) % kTunnelSlots;
    const u32 buffer = g_packet_buffer_index & 1;
    PacketGT4* split = c->split[buffer];
    for (u32 n = 0; n < kTunnelSections; ++n) {
        const TunnelSection& s = c->sections[record];
        // The matrix's translation is added before the rotation here, so the sum is turned into
        // view space and loaded as the section's translation.
        const LongVector at{s.position.x + g_world_eye_matrix.t[0], s.position.y + g_world_eye_matrix.t[1],
                            s.position.z + g_world_eye_matrix.t[2]};
        LongVector t;
        apply_current_matrix_long(&at, &t);
        set_translation_vector(t);
        // Taken before the visibility test, so hidden sections also push out the far fog.
        deepest = std::max(deepest, t.z);
        // The two lists swap roles on each pass: what was projected as the older section serves as
        // the newer one next time, and each section is projected at most once.
        SceneVertexEntry* older = lists[n & 1];
        const SceneVertexEntry* newer = lists[(n + 1) & 1];
        // A section whose centre is 2560 or more behind the eye has no point in front of it, which
        // saves the box test.
        const bool visible = t.z > -2560 && scene_box_on_screen(&kSectionBox, 65535, 0);
        if (visible) {
            scene_vertices_transform_with(s.points, 16, older, g_fog_table);
            scene_vertices_transform_with(s.points + 16, 8, older + 16, c->vane_table);
        }
        // Both ends are needed, since the list of a section that failed the test was not filled.
        if (visible && newer_visible) {
            for (u32 q = 0; q < kTunnelSlotQuads; ++q) {
                PacketGT4* p = &c->packets[buffer][slot][q];
                const SceneVertexEntry* e[4] = {&newer[2 * q], &older[2 * q], &newer[2 * q + 1], &older[2 * q + 1]};
                const i32 z = average_depth4(u16(e[0]->depth), u16(e[1]->depth), u16(e[2]->depth), u16(e[3]->depth));
                if (z < kNearestDepth) continue;
                Corner k[4];
                for (u32 i = 0; i < 4; ++i) {
                    const ScreenXY xy = ScreenXY::from_packed(e[i]->screen_xy);
                    k[i] = {xy.x, xy.y, e[i]->depth, i32(e[i]->cue & 0xFFFF), 0, 0};
                    // Read from the packet because the band differs by slot; the values written
                    // back below are the same ones.
                    corner_uv(p, i, &k[i].u, &k[i].v);
                }
                PacketTag* entry = &g_current_ot[z >> 2];
                // Once the frame's 72 groups are used up, further near quads are drawn whole. The
                // walk starts at the newest section, so sections nearer the head are served first.
                if (z < kSplitDepth && budget > 0) {
                    const Corner ab = midpoint(k[0], k[1]), ac = midpoint(k[0], k[2]), bd = midpoint(k[1], k[3]),
                                 cd = midpoint(k[2], k[3]), m = centre(k[0], k[1], k[2], k[3]);
                    const Corner parts[4][4] = {{k[0], ab, ac, m}, {ab, k[1], m, bd}, {ac, m, k[2], cd}, {m, bd, cd, k[3]}};
                    // Counts up as the budget falls: budget 72 takes group 0, budget 1 takes group
                    // 71.
                    PacketGT4* group = split + 4 * (kTunnelSplitGroups - u32(budget));
                    for (u32 i = 0; i < 4; ++i) {
                        u32* w = words(&group[i]);
                        const u32* from = words(p);
                        w[3] = (w[3] & 0xFFFF) | (from[3] & 0xFFFF0000u);  // CLUT
                        w[6] = (w[6] & 0xFFFF) | (from[6] & 0xFFFF0000u);  // page
                        fill_quad(&group[i], parts[i]);
                        // Chains the four parts so they enter the ordering table as one run, at
                        // the depth of the whole quad.
                        if (i < 3) w[0] = addr32(&group[i + 1]);
                    }
                    ot_add_packet_run(entry, &group[0], &group[3]);
                    --budget;
                } else {
                    fill_quad(p, k);
                    ot_add_packet(entry, p);
                }
            }
        }
        newer_visible = visible;
        // Adding the size before subtracting keeps the index from going below zero.
        record = (record + kTunnelSections - 1) % kTunnelSections;
        slot = (slot + kTunnelSlots - 1) % kTunnelSlots;
    }
    return deepest;
}
