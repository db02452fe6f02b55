/*
 * Steps and draws one effect record through the state function stored in its header.
 * particle_burst_init prepares the packets and empties the slots, burst_run does the work of each
 * frame, and burst_linger and burst_finish bring the record to its end. The owner reaches
 * burst_run only through the record: particle_burst_set writes the placement, scale, bias and
 * refreshed mark, and burst_run uses up the mark. Within a frame sparks_step sets up the placement
 * that streaks_step also projects with; core_draw replaces it with a scaled copy, so it has to
 * come last.
 */
#include "game/play/effects/particle_burst.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/effect_draw.h"
#include "game/render/group_draw.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kStarted = 1;

// The clamp keeps a negative bias or a large depth within the table: entry -8 links at 1, entry
// 5000 at 4095.
void link_entry(i32 entry, void* packet) { ot_add_packet(&g_current_ot[std::clamp(entry, 1, 4095)], packet); }

// Drops 13 bits: 8 from the factor 256 in converging, and 5 because its targets are 32 times finer
// than geometry units.
ShortVector point_of(const i32 p[3]) { return effect_draw::short_vector(p[0] >> 13, p[1] >> 13, p[2] >> 13); }

// A motion that starts at a random target around the centre and comes to
// rest at the centre after n frames.
struct Motion {
    i32 position[3], acceleration[3], velocity[3];
};
Motion converging(i32 scale, i32 n) {
    // Scale 4096 gives k = 217: y and z then start between -217 and 217 units but x between 0 and
    // 54, on one side of the core's plane. The 64-bit type keeps the products below from
    // overflowing at large scales.
    const i64 k = scale * 217 / 4096;
    const i32 r1 = library_rand(), r2 = library_rand(), r3 = library_rand();
    const i32 target[3] = {i32((r1 * 8 * k) >> 15), i32(((k * r2 * 64) >> 15) - 32 * k),
                           i32(((k * r3 * 64) >> 15) - 32 * k)};
    Motion m{};
    for (int i = 0; i < 3; ++i) {
        m.acceleration[i] = target[i] * 512 / (n * n);
        // move adds the acceleration before it moves, so n steps add a * n * (n + 1) / 2, and the
        // extra -a / 2 cancels the surplus. Target 100 with n = 10 gives a = 512, v = -5376 and
        // position 25600; 25600 - 53760 + 28160 = 0.
        m.velocity[i] = -(m.acceleration[i] * n) - m.acceleration[i] / 2;
        m.position[i] = target[i] * 256;
    }
    return m;
}

void move(i32 position[3], i32 velocity[3], const i32 acceleration[3]) {
    for (int i = 0; i < 3; ++i) {
        velocity[i] += acceleration[i];
        position[i] += velocity[i];
    }
}

void sparks_step(ParticleBurstEffect* e) {
    setup_object_play(&e->placement);
    // One more slot opens every eighth frame, so the sparks do not all start together.
    if ((e->counter & 7) == 0 && e->sparks_active < kBurstSlots) ++e->sparks_active;
    for (u32 i = 0; i < e->sparks_active; ++i) {
        BurstSpark& s = e->sparks[i];
        if (!s.active) {
            const i32 n = 10 + ((library_rand() * 50) >> 15);
            const Motion m = converging(e->scale, n);
            std::copy(std::begin(m.position), std::end(m.position), s.position);
            std::copy(std::begin(m.acceleration), std::end(m.acceleration), s.acceleration);
            std::copy(std::begin(m.velocity), std::end(m.velocity), s.velocity);
            s.life = i16(n);
            s.active = 1;
            s.colour[0] = 240, s.colour[1] = 144, s.colour[2] = 0;
            // The truncated steps cannot carry a colour past a byte: n = 10 gives -1, 8 and 25,
            // and nine drawn frames end at 231, 216, 225. From n = 17 on, red stays at 240.
            s.change[0] = i8(-16 / n), s.change[1] = i8(80 / n), s.change[2] = i8(255 / n);
            continue;
        }
        // A spark is not drawn in the frame that starts it or the one that retires it; its slot
        // starts afresh a frame later.
        if (--s.life <= 0) {
            s.active = 0;
            continue;
        }
        move(s.position, s.velocity, s.acceleration);
        const effect_draw::Projected p = effect_draw::project(point_of(s.position));
        if (!p.ok()) break;
        for (int c = 0; c < 3; ++c) s.colour[c] = u8(s.colour[c] + s.change[c]);
        PacketTile1& dot = s.dot[effect_draw::buffer()];
        // The packet's command code shares this word with the colour, so it is written again each
        // time: 239, 152, 25 gives 0x681998EF.
        set_word1(&dot, 0x68000000u | u32(s.colour[2]) << 16 | u32(s.colour[1]) << 8 | s.colour[0]);
        dot.xy = p.xy;
        link_entry((p.sz >> 2) + e->depth_bias, &dot);
    }
}

void streak_end_step(BurstStreakEnd& end) {
    if (end.delay > 0) {
        --end.delay;
    } else if (end.life > 0) {
        --end.life;
        move(end.position, end.velocity, end.acceleration);
    }
}

void streaks_step(ParticleBurstEffect* e) {
    if ((e->counter & 7) == 0 && e->streaks_active < kBurstSlots) ++e->streaks_active;
    for (u32 i = 0; i < e->streaks_active; ++i) {
        BurstStreak& s = e->streaks[i];
        // The head arrives first and waits at the centre; the slot is reused only once the tail
        // has arrived too.
        if (s.head.life == 0 && s.tail.life == 0) {
            const i32 n = 18 + (library_rand() >> 11);
            const Motion m = converging(e->scale, n);
            std::copy(std::begin(m.position), std::end(m.position), s.head.position);
            std::copy(std::begin(m.acceleration), std::end(m.acceleration), s.head.acceleration);
            std::copy(std::begin(m.velocity), std::end(m.velocity), s.head.velocity);
            s.head.life = i16(n);
            s.head.delay = 0;
            s.tail = s.head;
            // Both ends follow the same path, the tail ten frames behind, so the line shrinks to a
            // point at the centre.
            s.tail.delay = 10;
        }
        streak_end_step(s.head);
        streak_end_step(s.tail);
        const ShortVector a = point_of(s.head.position), b = point_of(s.tail.position);
        PacketLG2& line = s.line[effect_draw::buffer()];
        i32 cue = 0;
        u32 flag = 0;
        const i32 depth = project_two_average_depth(&a, &b, &line.xy0, &line.xy1, &cue, &flag);
        if (flag & kProjectionFailMask) break;
        link_entry(depth / 4 + e->depth_bias, &line);
    }
}

void core_draw(ParticleBurstEffect* e, const ParticleBurstRow& row) {
    // Each core frame lasts two game frames, so the cycle takes 24.
    if ((g_frame_counter & 1) == 0) e->core_frame = u16((e->core_frame + 1) % 12);
    Matrix m = e->placement;
    // 4096 is a factor of one; the grid lies at x = 0, so only y and z need the scale. Sparks and
    // streaks already had it applied in converging.
    const LongVector s{4096, e->scale, e->scale};
    scale_matrix(&m, &s);
    setup_object_play(&m);
    const int n = row.grid;
    effect_draw::Projected p[5][5];
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            p[i][j] = effect_draw::project(effect_draw::short_vector(0, row.vertices[i], row.vertices[j]));
            // Every corner is projected before any quad is linked, so a failure drops the whole
            // core, never part of it.
            if (!p[i][j].ok()) return;
        }
    const u8* base = row.bases[e->core_frame];
    PacketFT4* quads = e->core[effect_draw::buffer()];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            PacketFT4& q = quads[i * n + j];
            q.xy0 = p[i][j].xy, q.xy1 = p[i + 1][j].xy, q.xy2 = p[i][j + 1].xy, q.xy3 = p[i + 1][j + 1].xy;
            const u8 u0 = u8(std::min(base[0] + 16 * i, 255)), v0 = u8(std::min(base[1] + 16 * j, 255));
            // Base 192 with i = 3 gives u0 = 240 and an edge of 256, which would wrap to 0 in a
            // byte; it is held at 255.
            const u8 u1 = u8(std::min(u0 + 16, 255)), v1 = u8(std::min(v0 + 16, 255));
            q.uv0 = {u0, v0}, q.uv1 = {u1, v0}, q.uv2 = {u0, v1}, q.uv3 = {u1, v1};
            link_entry((p[i][j].sz >> 4) + e->depth_bias, &q);
        }
}

i32 burst_finish(void* record) { return effect_draw::end(record); }

// Uses up one frame without drawing. Only burst_run reads the refreshed mark, so a set call from
// here on does not revive the burst.
i32 burst_linger(void* record) {
    auto* e = static_cast<ParticleBurstEffect*>(record);
    e->flags |= kStarted;
    e->header.state = burst_finish;
    return 0;
}

i32 burst_run(void* record) {
    auto* e = static_cast<ParticleBurstEffect*>(record);
    if (!(e->flags & kStarted)) {
        e->flags |= kStarted;
        e->sparks_active = e->streaks_active = 0;
        // The first run counts as refreshed, so the burst does not end before its owner's first
        // set call.
        e->refreshed = 1;
    }
    if (!e->refreshed) {
        e->flags &= ~kStarted;
        e->header.state = burst_linger;
        return 0;
    }
    e->refreshed = 0;
    sparks_step(e);
    streaks_step(e);
    core_draw(e, kParticleBurstRows[std::min<u8>(e->copy, kBurstCopyCount - 1)]);
    ++e->counter;
    return 0;
}

}  // namespace

// The caller must have stored the copy that matches row, because burst_run looks the row up again
// by e->copy. Inactive sparks and streaks with both lives at 0 are what make the step functions
// start new motions.
i32 particle_burst_init(ParticleBurstEffect* e, const ParticleBurstRow& row) {
    e->header.work = 0;
    e->flags = 0;
    e->core_frame = 0;
    for (auto& buffer : e->core)
        for (PacketFT4& q : buffer) {
            init_textured_quad_packet(&q);
            q.r = q.g = q.b = 128;
            q.tpage = row.tpage;
            q.clut = row.clut;
            set_packet_semi_transparent(&q, row.semi);
        }
    for (BurstSpark& s : e->sparks) {
        s.active = 0;
        for (PacketTile1& d : s.dot) {
            init_tile1_packet(&d);
            d.r = 255, d.g = 128, d.b = 0;
        }
    }
    for (BurstStreak& s : e->streaks) {
        s.head.life = s.tail.life = 0;
        for (PacketLG2& l : s.line) {
            init_gouraud_line_packet(&l);
            l.r = 224, l.g = 224, l.b = 255;
            l.rgb1 = {48, 48, 79, 0};
        }
    }
    e->header.state = burst_run;
    return 0;
}

// The matrix is copied, so the owner need not keep it. A new scale changes the core at once, while
// sparks and streaks under way keep the one they started with.
i32 particle_burst_set(ObjectHandle* burst, const Matrix* placement, i16 scale, i16 depth_bias) {
    auto* e = reinterpret_cast<ParticleBurstEffect*>(effect_from_handle(burst));
    if (!e) return 0;
    e->placement = *placement;
    e->scale = scale;
    e->depth_bias = depth_bias;
    e->refreshed = 1;
    e->header.work = 0;
    return 1;
}
