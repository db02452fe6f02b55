/*
 * Moves a lightning ribbon through a chain of states: strike, fly off, linger, fade and release,
 * each installing the next. Steps of the record's position are pushed into a sliding window of
 * control points, a spline through them is sampled from head to tail, and the samples feed both
 * the hit shape and the drawn quads. A frame therefore has to push first, then sample, then
 * collide and draw. The draw also reports back: it marks when the head has left the screen, which
 * is what ends the fly-off. Init allocates the two buffers and release frees them.
 */
#include "game/enemies/shots/lightning_bolt.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/player/player.h"
#include "game/render/group_draw.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// The path is read as a point list by the spline.
static_assert(offsetof(PointList, points) == offsetof(LightningPath, points));

namespace {

constexpr u32 kStarted = 0x01;
// Spline parameters count 4,096 a segment. The span grows by 5,000 a frame from 12,288 and stops
// at 37,288, the last value below the limit; the oldest sample then lies 34,950 behind the head,
// which keeps it on the path while the head is near its usual 36,864 to 40,959.
constexpr i32 kHeadStart = 0x9FFF, kSpanStart = 0x3000, kSpanEnd = 0xA000;
constexpr i16 kSpeed = 5000;
constexpr i32 kStep = 12288;
// Compared with a squared distance in geometry units, so this means 512 geometry units, or 16,384
// world units.
constexpr i32 kNearLimit = 0x40000;
constexpr i16 kStrikeFrames = 21, kLingerFrames = 5;
constexpr i32 kSideDistances[4] = {12800, 11264, 9216, 7168};
constexpr i32 kSideLead = 1280;
constexpr i32 kHitDepth = 12288;
constexpr u16 kPage = 0x29, kClut = 0x48FC;
constexpr u32 kJagSeedForZero = 884165;

LightningBoltRecord& bolt(void* record) { return *static_cast<LightningBoltRecord*>(record); }

i32 sin_of(i32 a) { return g_sincos_table[a & 0xFFF].sin; }
i32 cos_of(i32 a) { return g_sincos_table[a & 0xFFF].cos; }

PlayerRecord& player_of(LightningBoltRecord& b) { return *b.target.get(); }

// A state's first frame: true once, as the state starts.
bool first_frame(LightningBoltRecord& b) {
    // install clears this bit, so each newly entered state gets its setup pass exactly once.
    if (b.flags & kStarted) return false;
    b.flags |= kStarted;
    return true;
}

// Every run state is its own cancel state: the cancel mode changes
// nothing.
void keep_through_cancel(LightningBoltRecord& b) { b.header.cancel_state = b.header.state; }

i32 install(LightningBoltRecord& b, ObjectState* state) {
    b.header.state = state;
    b.header.cancel_state = state;
    b.flags &= ~kStarted;
    return 1;
}

// Moves the head along the path; the span grows with it, so the tail stays put until the ribbon
// has its full length.
void advance_head(LightningBoltRecord& b) {
    b.head += b.speed;
    if (b.span + b.speed < kSpanEnd) b.span += b.speed;
}

// The position steps along an angle (65,536 a turn) and becomes the path's
// newest point, while the head is past the last segment.
template <class Angle>
bool step_head(LightningBoltRecord& b, Angle angle) {
    ShotRecord& h = b.header;
    // Each push takes 4,096 off the head, so a speed of 5,000 gives one or two steps a frame. On
    // the first strike frame 40,959 + 5,000 = 45,959 needs two pushes and ends at 37,767. The
    // angle is asked for again at each step, so a caller can aim from the position just reached.
    while (b.head > kHeadStart) {
        const i32 a = angle() >> 4;
        h.position[0] += cos_of(a) * kStep / 4096;
        h.position[1] += sin_of(a) * kStep / 4096;
        lightning_bolt_push_point(&b, h.position[0], h.position[1], 0);
        if (lightning_bolt_near(b.target_point[0], b.target_point[1], h.position[0], h.position[1], kNearLimit))
            return true;
    }
    return false;
}

// The shared frame of the fly-off and linger states. The flash has to come before the draw, which
// reads the colour choice and brightness it sets.
void show(LightningBoltRecord& b) {
    lightning_bolt_sample(&b);
    lightning_bolt_collide(&b);
    lightning_bolt_flash(&b);
    lightning_bolt_draw(&b);
    ++b.frames;
}

}  // namespace

i32 lightning_bolt_init(void* record) {
    LightningBoltRecord& b = bolt(record);
    ShotRecord& h = b.header;
    b.flags = 0;
    b.target = b.second_target = &g_players[0];
    b.path = static_cast<LightningPath*>(mem_alloc(sizeof(LightningPath)));
    b.samples = static_cast<LightningSample*>(mem_alloc(sizeof(LightningSample) * kBoltSamples));
    // Either allocation may have failed; the free routine checks each pointer, so a single buffer
    // that did succeed is given back.
    if (!b.path || !b.samples) {
        lightning_bolt_free(&b);
        h.state = nullptr;
        h.cancel_state = nullptr;
        return 0;
    }
    lightning_bolt_packets_init(&b);
    lightning_bolt_path_init(&b);
    lightning_bolt_sample(&b);
    return install(b, lightning_bolt_strike);
}

void lightning_bolt_path_init(LightningBoltRecord* bolt) {
    const ShotRecord& h = bolt->header;
    const PlayerRecord& p = player_of(*bolt);
    LightningPath& path = *bolt->path.get();
    const i32 a = fixed_atan2(p.y - h.position[1], p.x - h.position[0]);
    path.count = kBoltPathPoints;
    // Half a turn from the player's direction: the oldest control point lies 8,192 units behind
    // the start, so the curve leads in from the far side.
    const i32 away = (a * 16 - 0x8000) >> 4;
    path.points[0] = {h.position[0] + 8192 * cos_of(away) / 4096, h.position[1] + 8192 * sin_of(away) / 4096,
                      h.position[2]};
    path.points[1] = path.points[2] = {h.position[0], h.position[1], h.position[2]};
    // The other points scatter from -8,192 to 8,191 around the start on each axis, so the ribbon
    // winds about there until real steps have pushed them out.
    for (i32 k = 3; k < kBoltPathPoints; ++k) {
        const i32 dx = library_rand() / 2 - 8192, dy = library_rand() / 2 - 8192, dz = library_rand() / 2 - 8192;
        path.points[k] = {h.position[0] + dx, h.position[1] + dy, h.position[2] + dz};
    }
    path.points[kBoltPathPoints] = path.points[kBoltPathPoints - 1];
}

// Spaces the samples a sixteenth of the span apart, newest first: entry 0 is the head and entry 15
// the tail. A span of 37,288 gives a spacing of 2,330.
void lightning_bolt_sample(LightningBoltRecord* bolt) {
    LightningSample* s = bolt->samples.get();
    for (i32 k = 0; k < kBoltSamples; ++k) {
        LongVector p;
        bspline_point(bolt->head - k * (bolt->span / 16), reinterpret_cast<const PointList*>(bolt->path.get()), &p, 0);
        s[k].point[0] = p.x;
        s[k].point[1] = p.y;
        s[k].point[2] = p.z;
    }
}

// Drops the oldest point and repeats the new one in the spare slot past the end. All indices fall
// by one, so the head loses one segment (4,096) to stay at the same place on the curve.
void lightning_bolt_push_point(LightningBoltRecord* bolt, i32 x, i32 y, i32 z) {
    LightningPath& path = *bolt->path.get();
    for (i32 k = 0; k + 1 < kBoltPathPoints; ++k) path.points[k] = path.points[k + 1];
    path.points[kBoltPathPoints - 1] = {x, y, z};
    path.points[kBoltPathPoints] = path.points[kBoltPathPoints - 1];
    bolt->head -= 4096;
}

// `limit` is a squared distance in geometry units; the 64-bit squares keep far-apart points from
// overflowing.
bool lightning_bolt_near(i32 x1, i32 y1, i32 x2, i32 y2, i32 limit) {
    const i64 dx = (x1 - x2) / 32, dy = (y1 - y2) / 32;
    return dx * dx + dy * dy < limit;
}

// Measures from `origin`, so the strike must store that before calling this. With the player
// straight along +x from it, side 1 is the point at larger y and side 0 the one at smaller y.
void lightning_bolt_side_point(const LightningBoltRecord* bolt, const PlayerRecord* player, i32 out[2], i32 side) {
    const i32 a = fixed_atan2(player->y - bolt->origin[1], player->x - bolt->origin[0]);
    const i32 d = kSideDistances[std::min<u32>((bolt->header.parameter >> 8) & 15, 3)];
    const i32 signed_d = side == 0 ? -d : d;
    // Rz(a) applied to (0, d): across the line from the start.
    out[0] = player->x - sin_of(a) * signed_d / 4096;
    out[1] = player->y + cos_of(a) * signed_d / 4096;
}

i32 lightning_bolt_strike(void* record) {
    LightningBoltRecord& b = bolt(record);
    keep_through_cancel(b);
    ShotRecord& h = b.header;
    PlayerRecord& p = player_of(b);
    if (first_frame(b)) {
        b.head = kHeadStart;
        b.span = kSpanStart;
        b.frames = 0;
        b.speed = kSpeed;
        b.brightness = 256;
        b.flash = 0;
        b.origin[0] = h.position[0];
        b.origin[1] = h.position[1];
        i32 side;
        // A ship at rest gives no direction to judge by, so the side is drawn at random.
        if (p.vx == 0 && p.vy == 0) {
            side = library_rand() & 1;
        } else {
            const i32 v = fixed_atan2(p.vy, p.vx);
            i32 far2[2];
            for (i32 s = 0; s < 2; ++s) {
                i32 at[2];
                lightning_bolt_side_point(&b, &p, at, s);
                // Shifts each side point 1,280 units along the ship's motion and takes the one
                // then nearer the bolt, side 1 on a tie. For a player along +x moving toward +y at
                // side distance 12,800, the points lie at 14,080 and -11,520 across the line, so
                // side 0 wins.
                const i64 dx = (at[0] + cos_of(v) * kSideLead / 4096 - h.position[0]) / 32;
                const i64 dy = (at[1] + sin_of(v) * kSideLead / 4096 - h.position[1]) / 32;
                far2[s] = i32(std::min<i64>(dx * dx + dy * dy, 0x7FFFFFFF));
            }
            side = far2[1] <= far2[0] ? 1 : 0;
        }
        lightning_bolt_side_point(&b, &p, b.target_point, side);
        // Fixed here for good: the fly-off steps along this angle however much the strike's own
        // heading wavers.
        b.aim = u16(fixed_atan2(b.target_point[1] - h.position[1], b.target_point[0] - h.position[0]) * 16);
        if (!(h.parameter & kShotNoSound)) se_play(18, 2);
    }
    advance_head(b);
    // With no active player the strike is cut short and the fly-off takes over.
    if (p.active) {
        const bool arrived = step_head(b, [&] {
            const i32 toward = fixed_atan2(b.target_point[1] - h.position[1], b.target_point[0] - h.position[0]);
            // Adds a random -100 to 99 tenths of a degree, about 10 degrees either way, for the
            // snaking. It aims from the current position, so the errors do not add up.
            h.angle = u16(toward * 16 + ((library_rand() * 200 / 32768) - 100) * 65536 / 3600);
            return i32(h.angle);
        });
        if (!arrived) {
            lightning_bolt_sample(&b);
            lightning_bolt_collide(&b);
            const i32* head = b.samples.get()[0].point;
            // step_head tests the newest control point; this tests the smoothed curve's head,
            // which trails it. The frame limit ends a strike that reaches neither.
            if (!lightning_bolt_near(b.target_point[0], b.target_point[1], head[0], head[1], kNearLimit) &&
                b.frames < kStrikeFrames) {
                lightning_bolt_flash(&b);
                lightning_bolt_draw(&b);
                ++b.frames;
                return 0;
            }
        }
    }
    return install(b, lightning_bolt_fly_off);
}

i32 lightning_bolt_fly_off(void* record) {
    LightningBoltRecord& b = bolt(record);
    keep_through_cancel(b);
    ShotRecord& h = b.header;
    if (first_frame(b)) {
        b.frames = 0;
        const LightningSample* s = b.samples.get();
        // The draw turns the ribbon by this angle, so the last step's wavering heading gives way
        // to the overall tail-to-head direction.
        h.angle = u16(fixed_atan2(s[0].point[1] - s[15].point[1], s[0].point[0] - s[15].point[0]) * 16);
    } else {
        // Left out on the first frame because the strike's last call has already added the speed.
        advance_head(b);
    }
    step_head(b, [&] { return i32(b.aim); });
    // Reads the mark left by the previous draw, since this frame's draw comes afterwards.
    if (!(b.samples.get()[0].flags & kBoltHeadOff)) {
        show(b);
        return 0;
    }
    return install(b, lightning_bolt_linger);
}

i32 lightning_bolt_linger(void* record) {
    LightningBoltRecord& b = bolt(record);
    keep_through_cancel(b);
    if (first_frame(b)) b.frames = 0;
    // Counts 0 to 5 are shown, so the bolt stands still for six frames.
    if (b.frames > kLingerFrames) return install(b, lightning_bolt_fade);
    show(b);
    return 0;
}

i32 lightning_bolt_fade(void* record) {
    LightningBoltRecord& b = bolt(record);
    keep_through_cancel(b);
    if (first_frame(b)) {
        b.brightness = 256;
        b.frames = 0;
        b.flash = 0;
    }
    // The head stays and the tail runs up to it: a full span of 37,288 lasts 37 drawn frames.
    b.span -= 1000;
    if (b.span < 0) return install(b, lightning_bolt_release);
    // Brightness runs 232, 210, 190, 172, 155, so the bolt can still hurt for the first four
    // frames. The flash routine is not called here because it would set the brightness back to
    // 256.
    b.brightness = i16(b.brightness * 232 / 256);
    lightning_bolt_sample(&b);
    lightning_bolt_draw(&b);
    if (b.brightness > 160) lightning_bolt_collide(&b);
    ++b.frames;
    return 0;
}

i32 lightning_bolt_release(void* record) {
    LightningBoltRecord& b = bolt(record);
    keep_through_cancel(b);
    // Waits one call before freeing: the quads last put in the ordering table live inside the
    // samples buffer.
    if (first_frame(b)) {
        b.frames = 0;
        return 0;
    }
    lightning_bolt_free(&b);
    b.header.state = nullptr;
    b.header.cancel_state = nullptr;
    return 0;
}

void lightning_bolt_flash(LightningBoltRecord* bolt) {
    bolt->brightness = 256;
    // The draw advances the counter, so one drawn frame in five uses the flash colours.
    bolt->flash = bolt->flash_counter % 5 == 0 ? 1 : 0;
}

void lightning_bolt_collide(LightningBoltRecord* bolt) {
    LightningSample* s = bolt->samples.get();
    for (i32 k = 0; k < kBoltSamples; ++k) {
        LongVector p{s[k].point[0], s[k].point[1], s[k].point[2]};
        // Points farther than this from the play plane keep their world coordinates instead of
        // being projected.
        if (std::abs(p.z) <= kHitDepth) project_to_playfield_screen(&p, &p);
        s[k].projected[0] = p.x;
        s[k].projected[1] = p.y;
        s[k].projected[2] = p.z;
    }
    CollisionShape& shape = bolt->shape;
    shape_init_type5(&shape, sizeof(LightningSample));
    shape.flags = 0x2A;
    shape.contact_damage = 0xFF;
    // The shape refers to the points inside the samples, one sample apart, so that buffer must
    // stay allocated while the shape is in use. Sixteen points make 15 segments.
    shape.chain.first = addr32(&s[0].projected);
    shape.chain.first_segments = kBoltSamples - 1;
    shape.chain.second = 0;
    shape.chain.second_segments = 0;
    shape_submit_simple(&shape);
}

u32 lightning_bolt_jag_seed() {
    const u32 r = u32(library_rand());
    return r ? r : kJagSeedForZero;
}

void lightning_bolt_draw(LightningBoltRecord* bolt) {
    ShotRecord& h = bolt->header;
    LightningSample* s = bolt->samples.get();
    ++bolt->flash_counter;
    // The colour ramp in 8.8, head to tail.
    static constexpr i32 kNormal[2][3] = {{128, 192, 255}, {8, 8, 48}};
    static constexpr i32 kFlash[2][3] = {{128, 0, 48}, {64, 32, 80}};
    const auto& ramp = bolt->flash ? kFlash : kNormal;
    i32 colour[3], step[3];
    for (int i = 0; i < 3; ++i) {
        colour[i] = ramp[0][i] * 256 * bolt->brightness / 256;
        // The step is a sixteenth of the ramp but only 15 are taken, so the tail stops just short
        // of the end colour: red at full brightness goes from 128 down to 15, not 8.
        step[i] = (ramp[1][i] * 256 * bolt->brightness / 256 - colour[i]) / 16;
    }
    const auto colour_bytes = [&] {
        return PacketRGB{u8(colour[0] >> 8), u8(colour[1] >> 8), u8(colour[2] >> 8), 0};
    };
    const auto place = [&](const i32 at[3], i32 turn, i32 tilt) {
        Matrix m;
        rot_matrix_z(turn, &m);
        if (tilt) {
            Matrix x;
            rot_matrix_x(tilt, &x);
            multiply_matrix_left(&m, &x);
        }
        for (int i = 0; i < 3; ++i) m.t[i] = at[i] >> 5;
        setup_object_play(&m);
    };

    // The head's edge.
    const i16 r1 = i16(library_rand() * 16 / 32768), r2 = i16(library_rand() * 16 / 32768);
    place(s[0].point, h.angle / 16, 0);
    const ShortVector a{i16(112 + r1), 0, 0, 0}, b{i16(-112 - r2), 0, 0, 0}, c{0, 0, 0, 0};
    ScreenXY pa, pb, pc;
    i32 cue = 0;
    u32 flag = 0;
    project_three(&a, &b, &c, &pa, &pb, &pc, &cue, &flag);
    s[0].flags &= u8(~kBoltHeadOff);
    // A head that cannot be projected counts as off screen, so the fly-off can still end.
    if (flag & kProjectionFailMask) {
        s[0].flags |= kBoltHeadOff;
        return;
    }
    if (pc.x < -160 || pc.x > 160 || pc.y < -120 || pc.y > 120) s[0].flags |= kBoltHeadOff;
    PacketRGB previous_colour = colour_bytes();

    // A new seed each draw makes the jagged edges change from frame to frame.
    u32 jag = lightning_bolt_jag_seed();
    const u32 b_index = g_packet_buffer_index & 1;
    for (i32 k = 0; k < kBoltSamples - 1; ++k) {
        for (int i = 0; i < 3; ++i) colour[i] += step[i];
        jag ^= jag << 17;
        jag = u32(i32(jag) ^ (i32(jag) >> 15));
        const i32 sj = i32(jag);
        place(s[k + 1].point, h.angle / 16 + (sj >> 20), ((sj >> 16) & 63) - 32);
        const ShortVector e0{i16(96 + (sj & 31)), 0, 0, 0}, e1{i16(-96 - ((sj >> 8) & 31)), 0, 0, 0};
        ScreenXY p0, p1;
        u32 f = 0;
        const i32 depth = project_two_vertices(&e0, &e1, &p0, &p1, &cue, &f);
        // The rest of the ribbon toward the tail is dropped, as the next quad would need this
        // edge.
        if (f & kProjectionFailMask) return;
        PacketGT4& q = s[k + 1].quads[b_index];
        const PacketRGB now = colour_bytes();
        // Written byte by byte because the packet's code byte follows these three; copying the
        // whole colour would overwrite it with 0.
        q.r = previous_colour.r;
        q.g = previous_colour.g;
        q.b = previous_colour.b;
        q.xy0 = pa;
        q.rgb1 = previous_colour;
        q.xy1 = pb;
        q.rgb2 = now;
        q.xy2 = p0;
        q.rgb3 = now;
        q.xy3 = p1;
        set_packet_semi_transparent(&q, 1);
        // Keeps the entry inside the table after the record's offset is added: depth 8,000 with an
        // offset of -20 gives 1,980.
        const i32 entry = std::clamp(depth / 4 + i16(h.extra), 1, 4095);
        ot_add_packet(&g_current_ot[entry], &q);
        // The next quad starts from this edge and colour, so the ribbon has no gaps or colour
        // jumps.
        pa = p0;
        pb = p1;
        previous_colour = now;
    }
}

// Sets the parts of the quads that stay the same; it must run before the first draw, which fills
// in only colours, corners and the semi-transparency bit.
void lightning_bolt_packets_init(LightningBoltRecord* bolt) {
    for (i32 k = 0; k < kBoltSamples; ++k)
        for (PacketGT4& q : bolt->samples.get()[k].quads) {
            init_gouraud_textured_quad_packet(&q);
            q.tpage = kPage;
            q.clut = kClut;
            q.uv0 = {0x5F, 0x80};
            q.uv1 = {0x5F, 0x8F};
            q.uv2 = {0x48, 0x80};
            q.uv3 = {0x48, 0x8F};
        }
}

// Clears both pointers, so a second call does nothing.
void lightning_bolt_free(LightningBoltRecord* bolt) {
    if (bolt->path) mem_free(bolt->path.get());
    if (bolt->samples) mem_free(bolt->samples.get());
    bolt->path = nullptr;
    bolt->samples = nullptr;
}
