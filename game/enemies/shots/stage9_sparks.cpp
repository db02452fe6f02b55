/*
 * Draws a spiral of sparks, each a line whose head and tail travel from an outer ring to an inner
 * one, the tail setting off later. The effect allocates one block of sparks in init, prepares it
 * on the first run, then steps the sparks under a shared transform until none has a state left.
 * The setup flags serve twice: run clears them so that the end state can count its own runs before
 * freeing the block. The detach function cuts the link to a followed position before its owner
 * goes.
 */
#include "game/enemies/shots/stage9_sparks.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"

const SparkVariant g_spark_variants[4] = {
    {70, {8192, 0, 0}, 256, -1, 0, 0, 24576, 1092, 2, 0},
    {70, {0, 0, 0}, 256, -1, 16, -1, 24576, 1092, 2, 0},
    {70, {0, 0, 0}, 256, -1, 16, -1, -24576, -1092, 2, 0},
    {32, {3640, 4004, 0}, 224, -4, 16, -3, 8192, -3640, 0, 0},
};

namespace {

constexpr u32 kAdditivePage = 0x20;
constexpr u8 kLineCode = 0x52;
constexpr i16 kTailDelay = 25;
constexpr i16 kFadeFrames = 35;

SparkSpiralEffect& rec(void* record) { return *static_cast<SparkSpiralEffect*>(record); }
const SparkVariant& variant_of(const SparkSpiralEffect& e) { return g_spark_variants[e.header.work & 3]; }

i32 rand15() { return library_rand(); }

i32 sin12(i32 a) { return g_sincos_table[a & 0xFFF].sin; }
i32 cos12(i32 a) { return g_sincos_table[a & 0xFFF].cos; }

// A point that starts at `from` and stands at `to` after n steps of
// (velocity += acceleration; position += velocity), nearly at rest.
void aim_point(SparkPoint& p, const i32 from[3], const i32 to[3], i32 n, i16 delay) {
    // Over n steps the velocity terms add up to -a * n * n / 2, which is (to - from) * 256. From
    // 256 to 0 with n = 32: a = 128, velocity = -4,160, and the position goes from 65,536 to
    // exactly 0 with a last velocity of -64.
    for (int k = 0; k < 3; ++k) {
        const i32 a = ((from[k] - to[k]) * 512) / (n * n);
        p.acceleration[k] = a;
        p.velocity[k] = -a * n - a / 2;
        p.position[k] = from[k] * 256;
    }
    p.delay = delay;
    p.steps = i16(n);
}

void launch(Spark& s, const SparkVariant& v) {
    const i32 i = s.index;
    const i32 a = v.a0 + v.a1 * i, b = v.b0 + v.b1 * i;
    // The direction masked to 16 bits first (variant 2's is negative).
    const i32 theta = ((v.angle0 + v.step * i) & 0xFFFF) >> 4;
    const i32 c = cos12(theta), sn = sin12(theta);
    const i32 z0 = sin12(rand15() & 0xFFF) * 256 / 4096;
    const i32 from[3] = {c * a / 4096, sn * a / 4096, z0};
    const i32 to[3] = {c * b / 4096, sn * b / 4096, 0};
    // Gives 25 to 44 steps, so aim_point never divides by zero.
    const i32 n = ((rand15() * 20) >> 15) + 25;
    aim_point(s.head, from, to, n, 0);
    aim_point(s.tail, from, to, n, kTailDelay);
    for (int k = 0; k < 3; ++k) {
        s.colour[k] = i16((((rand15() * 96) >> 15) + 160) * 256);
        s.change[k] = i16(s.colour[k] / -kFadeFrames);
    }
    s.fade = kFadeFrames;
    // The tail waits kTailDelay (25) frames and then takes n steps, so the spark ends just after
    // its tail arrives. Change both 25s together.
    s.life = i16(25 + n);
    s.phase = kSparkFlying;
}

void move_point(SparkPoint& p) {
    if (p.delay > 0) {
        --p.delay;
        return;
    }
    if (p.steps <= 0) return;
    --p.steps;
    for (int k = 0; k < 3; ++k) {
        p.velocity[k] += p.acceleration[k];
        p.position[k] += p.velocity[k];
    }
}

i32 project(const SparkPoint& p, ScreenXY* xy, u32* flag) {
    const ShortVector v{i16(p.position[0] >> 5), i16(p.position[1] >> 5), i16(p.position[2] >> 5), 0};
    i32 cue = 0;
    return project_vertex(&v, xy, &cue, flag);
}

void fly(Spark& s) {
    move_point(s.head);
    move_point(s.tail);
    if (s.fade > 0) {
        --s.fade;
        for (int k = 0; k < 3; ++k) s.colour[k] = i16(s.colour[k] + s.change[k]);
    }
    ScreenXY head{}, tail{};
    u32 head_flag = 0, tail_flag = 0;
    const i32 head_depth = project(s.head, &head, &head_flag);
    const i32 tail_depth = project(s.tail, &tail, &tail_flag);
    // The sign bit reports a failed projection. The line is skipped for this frame only, as the
    // points have already moved.
    if (i32(head_flag) < 0 || i32(tail_flag) < 0) return;
    SparkLine& l = s.lines[g_packet_buffer_index & 1];
    l.line.r = u8(s.colour[0] >> 8), l.line.g = u8(s.colour[1] >> 8), l.line.b = u8(s.colour[2] >> 8);
    l.line.code = kLineCode;
    // Black adds nothing in additive blending, so the line fades to nothing at its tail.
    l.line.rgb1 = {0, 0, 0, 0};
    l.line.xy0 = head;
    l.line.xy1 = tail;
    // The sum of two depths over 8 is their average over 4: 1,000 and 1,200 give entry 275.
    const i32 entry = std::clamp((head_depth + tail_depth) >> 3, 1, 4095);
    ot_link_pair(g_current_ot + entry, &l);
}

// Tells spirals from the pool's other records by their state function. A new spiral state must be
// added here or detach will pass over it.
bool is_spiral(const EffectRecordHead& h) {
    return h.state == effect_spark_spiral_init || h.state == effect_spark_spiral_run ||
           h.state == effect_spark_spiral_end;
}

}  // namespace

i32 spark_step(void* spark, void* spiral) {
    Spark& s = *static_cast<Spark*>(spark);
    const SparkVariant& v = variant_of(rec(spiral));
    switch (s.phase) {
        case kSparkNew:
            // Staggers the launches by index: with a delay of 2, spark 3 gets 6 and launches on
            // the sixth run, while spark 0 launches at once.
            s.life = i16(v.delay * s.index);
            s.phase = kSparkWaiting;
            return 1;
        case kSparkWaiting:
            if (--s.life > 0) return 0;
            launch(s, v);
            return 1;
        default:
            if (--s.life < 0) {
                s.state = nullptr;
                return 0;
            }
            fly(s);
            return 0;
    }
}

i32 effect_spark_spiral_init(void* record) {
    SparkSpiralEffect& e = rec(record);
    const SparkVariant& v = variant_of(e);
    e.setup = 0;
    e.follow = 1;
    e.count = v.count;
    for (int k = 0; k < 3; ++k) e.header.angles[k] = u16(v.angles[k]);
    e.sparks = static_cast<Spark*>(mem_alloc(u32(e.count) * sizeof(Spark)));
    if (!e.sparks) {
        e.header.state = nullptr;
        return 0;
    }
    e.header.state = effect_spark_spiral_run;
    return 1;
}

i32 effect_spark_spiral_run(void* record) {
    SparkSpiralEffect& e = rec(record);
    Spark* sparks = e.sparks.get();
    // The block comes from the allocator without set contents, so phase, index and state must be
    // filled before the first step.
    if (!(e.setup & kSparksPrepared)) {
        e.setup |= kSparksPrepared;
        for (i32 i = 0; i < e.count; ++i) {
            Spark& s = sparks[i];
            for (SparkLine& l : s.lines) set_draw_mode_prim(l.mode, kAdditivePage);
            s.phase = kSparkNew;
            s.index = u8(i);
            s.state = spark_step;
        }
    }
    if (e.follow && e.followed) {
        LongVector world{e.followed[0], e.followed[1], e.followed[2]};
        LongVector at{};
        if (project_to_playfield_screen(&at, &world))
            e.header.position[0] = at.x, e.header.position[1] = at.y, e.header.position[2] = at.z;
    }
    Matrix m{};
    rot_matrix_yx(e.header.angles[1] >> 4, (e.header.angles[0] >> 4) + g_camera_state.eye_pitch, &m);
    for (int k = 0; k < 3; ++k) m.t[k] = e.header.position[k] >> 5;
    // Must precede the spark loop, because the sparks project their points through the transform
    // loaded here.
    setup_object_play(&m);
    bool any = false;
    for (i32 i = 0; i < e.count; ++i) {
        Spark& s = sparks[i];
        // A result of 1 means the phase changed and the spark wants another step in the same
        // frame, so a launched spark is also drawn at once.
        while (s.state && s.state(&s, &e) != 0) {
        }
        any = any || s.state;
    }
    if (!any) {
        e.setup = 0;
        e.header.state = effect_spark_spiral_end;
    }
    return 0;
}

// Frees the block on the third run, when neither packet buffer still
// holds its lines.
i32 effect_spark_spiral_end(void* record) {
    SparkSpiralEffect& e = rec(record);
    if (!(e.setup & kSparksPrepared)) {
        e.setup |= kSparksPrepared;
        return 0;
    }
    if (!(e.setup & kSparksSecondFree)) {
        e.setup |= kSparksSecondFree;
        return 0;
    }
    mem_free(e.sparks.get());
    e.sparks = nullptr;
    e.header.state = nullptr;
    return 0;
}

void effect_spark_spirals_detach(const void* owner, u32 bytes) {
    const auto* first = static_cast<const u8*>(owner);
    void* heap = g_effect_pool.heap.get();
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r)) {
        SparkSpiralEffect& e = rec(r);
        if (!is_spiral(e.header) || !e.followed) continue;
        const auto* p = reinterpret_cast<const u8*>(e.followed.get());
        if (p < first || p >= first + bytes) continue;
        // The spiral plays on at the last position it copied.
        e.followed = nullptr;
        e.follow = 0;
    }
}
