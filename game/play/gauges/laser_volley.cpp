/*
 * Runs a volley from its flash to its last burst. laser_volley_start has to come first: it zeroes
 * the launch count and builds the flash. Each laser_volley_update then launches up to two lasers
 * once the start delay is over and runs the state function of every occupied slot. A laser goes
 * through launch, flight, coast and burst by replacing its own state, and ends by emptying its
 * slot. The launch angles sit in g_volley, so each laser's direction follows from those launched
 * before it. With all launched, no slot occupied and the flash gone, the special moves on to
 * special_bonus_pay.
 */
#include "game/play/gauges/laser_volley.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/gauge_attack_draw.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"

// Starts zeroed, which leaves the launch count at 0; special_volley_reset brings it to the idle
// value 32.
VolleyBlock g_volley = {};

// Returning from a task's entry ends the task.
void laser_volley_task(void*, u32) {}

// ---- The volley ---------------------------------------------------------------------

namespace {

constexpr u8 kStartDelay = 4;
constexpr i32 kLaunchSpeed = 3584;
constexpr i32 kCoastFrames = 20;
constexpr u32 kBurstFrames = 63;
constexpr u16 kTrailPage = 40;
constexpr u16 kTrailClut = 0x48F9;

// Radius of the first fan per burst frame, in steps of 8 geometry units. A minus sign tells
// laser_burst to switch the fan to its second colours; two frames in a row, 3 and 4, carry it
// because each packet buffer is recoloured on its own.
constexpr i16 kFirstFan[kBurstFrames] = {
    24, 56, 144, -52, -59, 66, 73, 76, 79, 82, 85, 87, 89, 90, 91, 92, 92, 93, 94, 94, 95,
    95, 96, 96, 96, 96, 96, 95, 95, 95, 94, 94, 94, 93, 93, 93, 92, 92, 92, 91, 91, 90,
    90, 89, 89, 88, 87, 87, 86, 85, 84, 82, 81, 79, 77, 74, 71, 67, 63, 58, 50, 34, 16};
// A 0 draws nothing. The second fan opens in frame 43 at 89, the first fan's radius in that frame,
// then closes faster and is down to 7 in frame 55.
constexpr i16 kSecondFan[kBurstFrames] = {
    0, 0, 0,   0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0, 0, 0,   0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0, -89, -88, 86, 84, 81, 78, 74, 70, 65, 57, 41, 23, 7, 0,  0,  0,  0,  0,  0,  0};

struct FlashRow {
    i16 inner, outer;
    i8 y_offset;
    u8 brightness;
    u8 burst;
};
// One row per drawn frame, 0 to 10. While the inner radius is 0 the ring is a full disc; from row
// 6 on it opens and fades. The offset sinks from 7 to -40, and only row 5 adds the rays.
constexpr FlashRow kFlashRows[11] = {
    {0, 8, 7, 255, 0},      {0, 9, 6, 240, 0},       {0, 11, 5, 224, 0},      {0, 14, 3, 208, 0},
    {0, 18, 0, 192, 0},     {0, 24, 0, 176, 1},      {20, 36, -4, 160, 0},    {40, 56, -10, 144, 0},
    {72, 88, -21, 112, 0},  {96, 112, -34, 80, 0},   {116, 124, -40, 48, 0},
};

// Seven colours for six quads: quad k has colour k at its newer end and k + 1 at its older end, so
// neighbours meet in the same colour.
constexpr u8 kTrailColours[7][3] = {{0, 128, 240}, {128, 128, 224}, {96, 108, 208}, {64, 88, 192},
                                    {32, 68, 176}, {0, 48, 160},    {0, 28, 144}};
constexpr u8 kTrailU[6] = {168, 180, 192, 204, 216, 216};

// The owner counts from 1: owner 1 gives record 0, owner 2 record 1. The mask holds the index to 0
// or 1 even for owner 0.
PlayerRecord& volley_owner() { return g_players[(g_special_owner - 1) & 1]; }

// Vertex 0 takes the centre colour and the other two the rim colour, matching the vertex order of
// triangle_fan_set.
void set_fan_colours(PacketG3* fan, const u8 centre[3], const u8 rim[3]) {
    for (u32 k = 0; k < kFanTriangles; ++k) {
        fan[k].r = centre[0], fan[k].g = centre[1], fan[k].b = centre[2];
        set_rgb_bytes(&fan[k].rgb1, rim);
        set_rgb_bytes(&fan[k].rgb2, rim);
    }
}

// Emptying the slot is what stops the state loop in laser_volley_update and takes the laser out of
// its alive count. The record must not be touched afterwards.
void laser_free(Ptr32<VolleyLaser>* slot, VolleyLaser* l) {
    mem_free(l);
    *slot = nullptr;
}

i32 laser_flight(Ptr32<VolleyLaser>* slot, VolleyLaser* l);
i32 laser_coast(Ptr32<VolleyLaser>* slot, VolleyLaser* l);
i32 laser_burst(Ptr32<VolleyLaser>* slot, VolleyLaser* l);

// ---- The trail ----------------------------------------------------------------------

void trail_push(VolleyLaser* l) {
    // The trail is kept in geometry units, world units / 32, clamped to fit 16 bits.
    const i16 p[3] = {i16(std::clamp(l->x / 32, -32767, 32767)), i16(std::clamp(l->y / 32, -32767, 32767)),
                      i16(std::clamp(l->z / 32, -32767, 32767))};
    // Pushes take turns: one adds a point and, with eight held, drops the oldest; the next only
    // moves the newest point. The trail thus spans about two pushes per point.
    if (!l->alternate) {
        l->newest = u8((l->newest + 1) % kVolleyTrail);
        std::memcpy(l->trail[l->newest], p, sizeof p);
        if (l->points < kVolleyTrail) ++l->points;
    } else {
        std::memcpy(l->trail[l->newest], p, sizeof p);
        // In a full ring newest + 2 is the second oldest point and newest + 3 the one after it;
        // for newest 5 these are entries 7 and 0. trail_draw ends its strip at the second oldest,
        // so moving that halfway draws the tail in over two pushes instead of one jump.
        i16* second = l->trail[(l->newest + 2) % kVolleyTrail];
        const i16* newer = l->trail[(l->newest + 3) % kVolleyTrail];
        for (i32 k = 0; k < 3; ++k) second[k] = i16((second[k] + newer[k]) / 2);
    }
    l->alternate ^= 1;
}

void trail_draw(VolleyLaser* l) {
    const i32 n = l->points;
    // The oldest point lends only its direction, so one quad needs three points.
    if (n < 3) return;
    struct Point {
        ScreenXY xy;
        i32 d;
        i32 width;
        bool clamped, off;
    } pts[kVolleyTrail];
    load_eye_matrix();
    for (i32 i = 0; i < n; ++i) {
        const i16* t = l->trail[(l->newest - i + kVolleyTrail) % kVolleyTrail];
        const ShortVector v{t[0], t[1], t[2], 0};
        i32 cue = 0;
        u32 flag = 0;
        project_vertex(&v, &pts[i].xy, &cue, &flag);
        // The depth is what the projection above left behind, so it must be read before the next
        // project_vertex.
        const i32 d = g_depth_queue.SZ3 / 4;
        pts[i].d = std::clamp(d, 22, 16383);
        pts[i].clamped = d != pts[i].d;
        // Width falls with depth: 8 pixels at 352, the least 4 from 704 on. Anything above 16
        // becomes 20, so depth 160 gives 17 and is drawn as 20.
        i32 w = std::max(2816 / pts[i].d, 4);
        pts[i].width = w > 16 ? 20 : w;
        pts[i].off = pts[i].xy.x < -176 || pts[i].xy.x > 176 || pts[i].xy.y < -128 || pts[i].xy.y > 128;
    }
    // The direction of each point's segment toward the newer point, turned
    // by -90 degrees; the newest point takes its neighbour's.
    i32 dir[kVolleyTrail];
    for (i32 i = 1; i < n; ++i)
        dir[i] = fixed_atan2(pts[i - 1].xy.y - pts[i].xy.y, pts[i - 1].xy.x - pts[i].xy.x) - 1024;
    dir[0] = dir[1];
    PacketXY edge[kVolleyTrail][2];
    for (i32 i = 0; i < n; ++i) {
        // Inner points take the direction halfway between both neighbouring segments. The mask
        // finds the shorter way round: from 1000 to -3000 the difference is 96, not -4000, so the
        // result is 1048. A plain mean would point the strip's edge the wrong way.
        const i32 a = i == 0 ? dir[1] : i + 1 < n ? dir[i] + (((dir[i + 1] - dir[i] + 2048) & 4095) - 2048) / 2 : dir[i];
        const i32 half = pts[i].width / 2;
        const i32 ox = fixed_cos(a) * half >> 12, oy = fixed_sin(a) * half >> 12;
        edge[i][0] = {i16(pts[i].xy.x + ox), i16(pts[i].xy.y + oy)};
        edge[i][1] = {i16(pts[i].xy.x - ox), i16(pts[i].xy.y - oy)};
    }
    const u32 buffer = g_packet_buffer_index & 1;
    i32 farthest = -1;
    for (i32 k = 0; k + 2 < n && k < i32(kVolleyTrailQuads); ++k) {
        // A quad is dropped when either end had its depth clamped, or when both ends are off the
        // screen; one end off still draws.
        if (pts[k].clamped || pts[k + 1].clamped || (pts[k].off && pts[k + 1].off)) continue;
        PacketGT4& q = l->quads[buffer][k];
        const u8 t = kTrailU[k];
        q.xy0 = edge[k + 1][0], q.xy2 = edge[k + 1][1];
        q.xy1 = edge[k][0], q.xy3 = edge[k][1];
        q.uv0 = {t, 247}, q.uv2 = {u8(t + 11), 247};
        q.uv1 = {t, 224}, q.uv3 = {u8(t + 11), 224};
        const u8* near = kTrailColours[k];
        const u8* far = kTrailColours[k + 1];
        q.r = far[0], q.g = far[1], q.b = far[2];
        set_rgb_bytes(&q.rgb2, far);
        set_rgb_bytes(&q.rgb1, near);
        set_rgb_bytes(&q.rgb3, near);
        // Sorted by the older end's depth: 1,000 gives entry 106. Entries below 4 are not used by
        // the trail.
        const i32 e = std::max(4, (pts[k + 1].d - 576) / 4);
        ot_add_packet(&g_current_ot[std::min(e, kSceneOtSize - 1)], &q);
        farthest = std::max(farthest, std::min(e, kSceneOtSize - 1));
    }
    // Goes in after the quads and at the farthest entry they used, so that the draw mode comes
    // before them.
    if (farthest >= 0) ot_add_packet(&g_current_ot[farthest], l->trail_mode[buffer]);
}

// ---- Laser states -------------------------------------------------------------------

i32 laser_launch_state(Ptr32<VolleyLaser>*, VolleyLaser* l) {
    Matrix m{};
    // The second angle runs from -991 to -480. Adding 938 per laser changes its low nine bits by
    // 426, so from 0 it goes 426, 340, 254 and the tilts are well spread.
    rot_matrix_zy(g_volley.angle_a, (g_volley.angle_b & 511) - 991, &m);
    rotate_matrix_x(l->y / 128 + 528, &m);
    const i32 r = library_rand();
    // Each laser turns the next one a quarter turn on; the first of every four adds 256 to 767
    // more, so the groups do not line up.
    g_volley.angle_a = u16(g_volley.angle_a + ((l->index & 3) == 0 ? 1280 + (r & 511) : 1024));
    g_volley.angle_b = u16(g_volley.angle_b + 938);
    const LongVector forward{kLaunchSpeed, 0, 0};
    LongVector v{};
    apply_matrix_long(&m, &forward, &v);
    l->vx = v.x, l->vy = v.y, l->vz = v.z;
    l->x += l->vx / 2, l->y += l->vy / 2, l->z += l->vz / 2;
    l->points = 0;
    l->alternate = 0;
    // Seeds the trail with two points a full step apart, half a step either side of the ship.
    // Clearing the alternate flag around both pushes makes each add a point instead of moving the
    // last.
    l->x -= l->vx, l->y -= l->vy, l->z -= l->vz;
    trail_push(l);
    l->alternate = 0;
    l->x += l->vx, l->y += l->vy, l->z += l->vz;
    trail_push(l);
    l->alternate = 0;
    // The factor 65,537 puts the random number in both halves, so the depth bits taken from the
    // upper half vary too.
    const u32 rv = u32(g_random_value) + u32(library_rand()) * 65537u;
    const i32 tx = i32(rv & 255) * 5, ty = i32((rv >> 8) & 255) * 4;
    // Index bits 0 and 1 choose the signs, so four lasers in a row aim at the four quadrants
    // around a point 2,048 geometry units ahead.
    l->target[0] = i16(l->x / 32 + ((l->index & 1) ? -tx : tx));
    l->target[1] = i16((l->y + 65536) / 32 + ((l->index & 2) ? -ty : ty));
    l->target[2] = i16(i32((rv >> 16) & 255) * 8 - 1728);
    // Start ages run from 0 to -60 over sixteen lasers. The steering goes by age, so later ones
    // keep the weak first pull longer and the arrivals spread out.
    l->age = i16(-4 * (l->index & 15));
    l->coast = -1;
    l->state = laser_flight;
    return 1;
}

// Young lasers move in quarter steps with a push for each, which gives two new trail points a
// frame while the path is slow; from age 7 one push a frame is enough.
void laser_move(VolleyLaser* l) {
    if (l->age >= 7) {
        l->x += l->vx, l->y += l->vy, l->z += l->vz;
        trail_push(l);
        return;
    }
    for (i32 q = 0; q < 4; ++q) {
        l->x += l->vx / 4, l->y += l->vy / 4, l->z += l->vz / 4;
        trail_push(l);
    }
}

i32 laser_flight(Ptr32<VolleyLaser>*, VolleyLaser* l) {
    const i32 dx = l->target[0] * 32 - l->x, dy = l->target[1] * 32 - l->y, dz = l->target[2] * 32 - l->z;
    const i32 yaw = fixed_atan2(dy >> 4, dx >> 4);
    const i32 horizontal = i32(fixed_sqrt_wide(i64(dx >> 4) * (dx >> 4) + i64(dy >> 4) * (dy >> 4)));
    const i32 pitch = fixed_atan2(dz >> 4, horizontal);
    i32 length, shift;
    // With age the wanted speed grows from 4,608 to 16,384 and the pull from 1/64 to 1/16 of the
    // gap per frame.
    if (l->age < 4) length = 4608, shift = 6;
    else if (l->age < 8) length = 5376, shift = 6;
    else if (l->age < 12) length = 6656, shift = 5;
    else if (l->age < 16) length = 8192, shift = 4;
    else length = 16384, shift = 4;
    const i32 flat = length * fixed_cos(pitch) >> 12;
    const i32 want[3] = {flat * fixed_cos(yaw) >> 12, flat * fixed_sin(yaw) >> 12, length * fixed_sin(pitch) >> 12};
    // The velocity closes only part of the gap to the wanted one, which bends the path: from 0
    // toward 16,384 at shift 4 the first frame adds 1,024.
    l->vx += (want[0] - l->vx) >> shift;
    l->vy += (want[1] - l->vy) >> shift;
    l->vz += (want[2] - l->vz) >> shift;
    if (l->age < 0x7FFF) ++l->age;
    laser_move(l);
    trail_draw(l);
    // The offsets are those from before this frame's move. 64 units of 256 make 16,384 world
    // units, the same as the highest wanted speed per frame.
    const i64 ex = dx >> 8, ey = dy >> 8, ez = dz >> 8;
    if (fixed_sqrt_wide(ex * ex + ey * ey + ez * ez) < 64) {
        l->coast = kCoastFrames;
        l->state = laser_coast;
    }
    return 1;
}

i32 laser_coast(Ptr32<VolleyLaser>*, VolleyLaser* l) {
    // Losing a quarter of the speed per frame lets the laser drift about three times its arrival
    // speed in all.
    l->vx -= l->vx / 4, l->vy -= l->vy / 4, l->vz -= l->vz / 4;
    l->x += l->vx, l->y += l->vy, l->z += l->vz;
    trail_push(l);
    trail_draw(l);
    if (--l->coast > 0) return 1;
    const u8 white[3] = {255, 255, 255}, blue[3] = {64, 64, 255};
    const u8 c0[3] = {128, 176, 0}, r0[3] = {0, 16, 128}, c1[3] = {112, 160, 0}, r1[3] = {0, 0, 128};
    for (u32 b = 0; b < 2; ++b) {
        set_fan_colours(l->fans[b][0], white, blue);
        // The second fan's colours differ slightly between the two buffers, so it flickers as they
        // alternate.
        set_fan_colours(l->fans[b][1], b == 0 ? c0 : c1, b == 0 ? r0 : r1);
        l->fan_second[b][0] = l->fan_second[b][1] = 0;
    }
    l->burst = 0;
    l->state = laser_burst;
    // Returning 0 runs the burst at once, so its first frame falls in the same update as the last
    // trail.
    return 0;
}

i32 laser_burst(Ptr32<VolleyLaser>* slot, VolleyLaser* l) {
    const LongVector view = eye_view_point({l->x >> 5, l->y >> 5, l->z >> 5});
    // The near limit of 176 also keeps the divisions by the depth below away from 0.
    if (l->burst >= i16(kBurstFrames) || view.z < 176 || view.z > 65535) {
        laser_free(slot, l);
        return 1;
    }
    const i16 sx = i16(view.x * 176 / view.z), sy = i16(view.y * 176 / view.z);
    const u32 buffer = g_packet_buffer_index & 1;
    const i32 entry = std::clamp<i32>((view.z - 2304) / 16, 4, kSceneOtSize - 1);
    for (u32 f = 0; f < 2; ++f) {
        i32 value = (f == 0 ? kFirstFan : kSecondFan)[l->burst];
        if (value < 0) {
            value = -value;
            // Recolours each buffer's fan once; the flag keeps later negative values from
            // repeating it.
            if (!l->fan_second[buffer][f]) {
                l->fan_second[buffer][f] = 1;
                static constexpr u8 kSecond[2][2][2][3] = {
                    {{{128, 176, 176}, {16, 16, 176}}, {{112, 160, 160}, {0, 0, 160}}},
                    {{{0, 0, 176}, {0, 0, 48}}, {{0, 0, 160}, {0, 0, 32}}}};
                set_fan_colours(l->fans[buffer][f], kSecond[f][buffer][0], kSecond[f][buffer][1]);
            }
        }
        if (value == 0) continue;
        // 1,408 is 8 times the projection's 176, hence the table's step of 8 units. Value 96 at
        // depth 2,816 gives 48 pixels.
        const i32 radius = value * 1408 / view.z;
        triangle_fan_set(kFanTriangles, radius, sx, sy, l->fans[buffer][f]);
        for (PacketG3& t : l->fans[buffer][f]) ot_add_packet(&g_current_ot[entry], &t);
        ot_add_packet(&g_current_ot[entry], l->fan_mode[buffer][f]);
        // Only the first fan deals blast damage, as a circle of the drawn radius, passed squared.
        if (f == 0) {
            const i16 centre[2] = {sx, sy};
            special_blast_add_circle(centre, radius * radius, 18, u8((g_special_owner - 1) & 1));
        }
    }
    ++l->burst;
    return 1;
}

void laser_packets_init(VolleyLaser* l) {
    for (u32 b = 0; b < 2; ++b) {
        for (PacketGT4& q : l->quads[b]) {
            // The command code is set after the init call, which would otherwise overwrite it.
            init_gouraud_textured_quad_packet(&q)->code = 0x3E;
            q.tpage = kTrailPage;
            q.clut = kTrailClut;
        }
        set_draw_mode_prim(l->trail_mode[b], 32);
        for (u32 f = 0; f < 2; ++f) {
            for (PacketG3& t : l->fans[b][f]) init_gouraud_triangle_packet(&t)->code = 0x32;
            set_draw_mode_prim(l->fan_mode[b][f], 32);
        }
    }
}

// ---- The launch flash ------------------------------------------------------------------

void flash_step() {
    LaunchFlash* f = g_volley.flash.get();
    if (!f) return;
    const u32 frame = g_volley.flash_frame++;
    if (frame >= 12) {
        mem_free(f);
        g_volley.flash = nullptr;
        return;
    }
    // Frame 11 links nothing, so a whole step passes between the last use of the packets and their
    // release in frame 12.
    if (frame == 11) return;
    const FlashRow& row = kFlashRows[frame];
    const PlayerRecord& p = volley_owner();
    load_eye_matrix();
    const ShortVector v{i16(p.x >> 5), i16((p.y >> 5) + row.y_offset * 8), 0, 0};
    ScreenXY xy{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &xy, &cue, &flag);
    const u32 buffer = g_packet_buffer_index & 1;
    PacketG4* ring = f->ring[buffer];
    ring_quads_set(ring, 32, row.inner, row.outer, xy.x, xy.y);
    const u8 b = row.brightness;
    const u8 outer[3] = {u8(3 * b / 4), u8(3 * b / 4), b}, inner[3] = {0, 0, 32};
    PacketTag* entry = &g_current_ot[10];
    for (u32 k = 0; k < 32; ++k) {
        ring[k].r = outer[0], ring[k].g = outer[1], ring[k].b = outer[2];
        set_rgb_bytes(&ring[k].rgb1, outer);
        set_rgb_bytes(&ring[k].rgb2, inner);
        set_rgb_bytes(&ring[k].rgb3, inner);
        ot_add_packet(entry, &ring[k]);
    }
    if (row.burst) {
        // Three wedges 1,365 apart, the first from the ship toward the view
        // axis, turned a little at random.
        const i32 first = fixed_atan2(-xy.y, -xy.x) + i32(g_random_value & 63) - 31;
        // Each wedge is two triangles sharing the line from the ship to a tip 96 pixels out, with
        // the base reaching 6 pixels to either side.
        for (i32 k = 0; k < 3; ++k) {
            const i32 a = first + k * 1365;
            const i32 len = 96, half = 6;
            const i16 tx = i16(xy.x + (fixed_cos(a) * len >> 12)), ty = i16(xy.y + (fixed_sin(a) * len >> 12));
            const i16 nx = i16(-fixed_sin(a) * half >> 12), ny = i16(fixed_cos(a) * half >> 12);
            PacketG3* pair = &f->rays[buffer][k * 2];
            pair[0].xy0 = {xy.x, xy.y}, pair[0].xy1 = {i16(xy.x + nx), i16(xy.y + ny)}, pair[0].xy2 = {tx, ty};
            pair[1].xy0 = {xy.x, xy.y}, pair[1].xy1 = {i16(xy.x - nx), i16(xy.y - ny)}, pair[1].xy2 = {tx, ty};
            for (i32 t = 0; t < 2; ++t) ot_add_packet(entry, &pair[t]);
        }
    }
    ot_add_packet(entry, f->mode[buffer]);
}

void flash_build(LaunchFlash* f) {
    const u8 white[3] = {255, 255, 255}, dark[3] = {0, 0, 64};
    for (u32 b = 0; b < 2; ++b) {
        set_draw_mode_prim(f->mode[b], 32);
        for (PacketG4& q : f->ring[b]) init_gouraud_quad_packet(&q)->code = 0x3A;
        for (PacketG3& t : f->rays[b]) {
            init_gouraud_triangle_packet(&t)->code = 0x32;
            t.r = white[0], t.g = white[1], t.b = white[2];
            set_rgb_bytes(&t.rgb1, dark);
            set_rgb_bytes(&t.rgb2, dark);
        }
    }
}

}  // namespace

// Drops the pointers without freeing the blocks. With the launch count at 32 an update launches
// nothing.
void special_volley_reset() {
    for (Ptr32<VolleyLaser>& l : g_volley.lasers) l = nullptr;
    g_volley.start_delay = kStartDelay;
    g_volley.launched = kVolleyLasers;
    g_volley.flash = nullptr;
}

void laser_volley_start() {
    special_volley_reset();
    g_volley.launched = 0;
    g_volley.flash_frame = 0;
    auto* f = static_cast<LaunchFlash*>(mem_alloc_words(sizeof(LaunchFlash) / 4));
    // Without memory for the flash the volley runs on without it, since a null flash counts as
    // finished.
    if (f) flash_build(f);
    g_volley.flash = f;
}

i32 laser_launch(i32 n) {
    // The mask works as a modulo because the number of lasers is a power of two.
    Ptr32<VolleyLaser>& slot = g_volley.lasers[n & (kVolleyLasers - 1)];
    if (slot) return 0;
    auto* l = static_cast<VolleyLaser*>(mem_alloc(sizeof(VolleyLaser)));
    if (!l) return 0;
    *l = VolleyLaser{};
    // Must follow the clearing of the record, which would wipe the packets.
    laser_packets_init(l);
    const PlayerRecord& p = volley_owner();
    l->index = u16(n);
    l->x = p.x, l->y = p.y, l->z = 0;
    l->state = laser_launch_state;
    slot = l;
    return 1;
}

i32 laser_volley_update(SpecialState*, SpecialWork*) {
    VolleyBlock& v = g_volley;
    if (v.start_delay > 0) {
        --v.start_delay;
    } else {
        // The count advances even when a launch fails, so that laser is skipped rather than tried
        // again and the volley can still end.
        for (i32 k = 0; k < 2 && v.launched < kVolleyLasers; ++k) laser_launch(v.launched++);
    }
    i32 alive = 0;
    for (Ptr32<VolleyLaser>& slot : v.lasers) {
        // The slot is tested anew on each pass because a state may have freed its laser.
        while (slot && slot->state && !slot->state(&slot, slot.get())) {
        }
        if (slot) ++alive;
    }
    flash_step();
    if (v.launched >= kVolleyLasers && alive == 0 && !v.flash) g_special_state.main = special_bonus_pay;
    return 0;
}
