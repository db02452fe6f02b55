/*
 * Runs a shot that swells, waits for its owner's go flag, darts to a target and then fires a
 * turning fan of bullets while it shrinks. The run projects the seed's position, lets the current
 * phase change scale and velocity, and then moves, draws the quad and feeds the halo. The frame
 * counter is never reset between phases, so later phases measure time against a stored start
 * frame. A hit with one of the special bits replaces all this with the explosion state.
 */
#include "game/enemies/shots/spiral_seed.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/shots/enemy_shots.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::script;

constexpr auto kSeedScript = script<8>({0x467A, 0x2D, 0, 160, 32, 32, 8, 1, 1, true});

constexpr i16 kGrowFrames = 64, kShortGrowFrames = 20;
constexpr u32 kShortGrow = 1u << 28;
// The scale given up over count x interval frames: 16 bullets 8 frames apart give a step of 3072 /
// 128 = 24 a frame, so some size is left when the last bullet goes.
constexpr i32 kFullShrink = 3072;
constexpr u8 kHaloStyle = 16;
constexpr u16 kStreakSegments = 16;
constexpr u8 kStreakColour[4] = {32, 96, 224, 0};
// Geometry units to either side of the seed, added after the position has been divided by 32.
constexpr i32 kStreakHalf = 136;
constexpr u32 kSpecialHitBits = 0x30;
constexpr i32 kBulletType = kShotStretchingBeam;

SpiralSeedRecord& seed(void* record) { return *static_cast<SpiralSeedRecord*>(record); }

// Reads one byte of the parameter. The fallback for 0 also keeps count, interval and dart_frames
// from being 0 where they are divisors.
u32 field(u32 parameter, u32 shift, u32 fallback) {
    const u32 v = (parameter >> shift) & 0xFF;
    return v ? v : fallback;
}

// Lays the streak at right angles to the flight by turning a vector along y by the dart heading.
void streak_set(SpiralSeedRecord& s) {
    const ShotRecord& h = s.header;
    Matrix rz;
    rot_matrix_z(s.dart_heading, &rz);
    const LongVector across{0, kStreakHalf, 0};
    LongVector o;
    apply_matrix_long(&rz, &across, &o);
    const i32 c[3] = {h.position[0] >> 5, h.position[1] >> 5, h.position[2] >> 5};
    const i32 a[4] = {c[0] + o.x, c[1] + o.y, c[2] + o.z, 0};
    const i32 b[4] = {c[0] - o.x, c[1] - o.y, c[2] - o.z, 0};
    effect6_set(&s.streak, a, kStreakColour, b, kStreakColour, 0);
}

// Stops the seed and picks the angle of the first bullet. It lies about a quarter turn to one side
// of the player, on the side from which the fan then sweeps towards them: 16 bullets give a step
// of 256 and a lead of 1,024. The random part is less than one step, and the factor 16 converts to
// 65,536 a turn.
void begin_firing(SpiralSeedRecord& s) {
    ShotRecord& h = s.header;
    s.phase = kSeedFiring;
    const i32 step = 4096 / s.count;
    AimPoint p{h.position[0], h.position[1], h.position[2], 0};
    const i32 aim = aim_at_player(3, &p);
    const i32 lead = (s.count / 4) * step;
    s.fan_base = u16((aim + (s.direction ? -lead : lead) + library_rand() % step) * 16);
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
}

void dart(SpiralSeedRecord& s) {
    ShotRecord& h = s.header;
    // A dart of length 0 returns here at once, so it sets no velocity and feeds no streak.
    if (s.travelled >= s.distance) return;
    // A quarter sine wave over dart_frames, fast at first and slowing to the target. The velocity
    // is the difference between this frame's way and the way already travelled, so rounding does
    // not add up.
    const i32 t = (s.counter - s.grow_frames) * 1024 / s.dart_frames;
    const i32 now = (g_sincos_table[t & 0xFFF].sin / 64) * s.distance / 64;
    // distance and travelled are in quarters of position units.
    const i32 step = (now - s.travelled) * 4;
    s.travelled = now;
    h.speed = i16(step);
    const SinCos& sc = g_sincos_table[s.dart_heading & 0xFFF];
    h.velocity[0] = sc.cos / 64 * step / 64;
    h.velocity[1] = sc.sin / 64 * step / 64;
    streak_set(s);
}

void fire(SpiralSeedRecord& s) {
    ShotRecord& h = s.header;
    // Bullet 3 of 16 is turned by 768 of 4,096, which is 12,288 in the shot's units.
    const i32 turn = s.fired * 4096 / s.count * 16;
    const AnglePair pair{u16(s.direction ? s.fan_base + turn : s.fan_base - turn), 0};
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    // Bullets 0, 4, 8 and so on keep their start sound; the others are silent.
    const u32 parameter = kShotNoSpark | (s.fired % 4 == 0 ? 0 : kShotNoSound);
    spawn_shot_ex(kBulletType, nullptr, &at, 5, &pair, i16(s.bullet_speed), 0, u16(-32), parameter);
    ++s.fired;
}

// The seed's spinning quad around its screen point.
void draw_quad(SpiralSeedRecord& s, const ScreenXY& centre, i32 factor, i32 depth) {
    ShotRecord& h = s.header;
    // The corners are screen offsets that no projection will shrink, so the perspective factor is
    // applied to the size here.
    const i32 size = s.scale * factor / 4096;
    // The shot's angle serves as the spin, one turn in 256 frames; the direction of flight is kept
    // apart in dart_heading.
    h.angle = u16(h.angle + 256);
    Matrix m;
    rot_matrix_z(-(h.angle / 16), &m);
    const LongVector k{size, size, 4096};
    scale_matrix(&m, &k);
    static constexpr ShortVector kCorners[4] = {{-16, -16, 0, 0}, {16, -16, 0, 0}, {-16, 16, 0, 0}, {16, 16, 0, 0}};
    PacketFT4& q = s.sprite.quads[g_packet_buffer_index & 1];
    PacketXY* out[4] = {&q.xy0, &q.xy1, &q.xy2, &q.xy3};
    for (int i = 0; i < 4; ++i) {
        LongVector r;
        apply_matrix(&m, &kCorners[i], &r);
        *out[i] = {i16(centre.x + r.x), i16(centre.y + r.y)};
    }
    ot_add_packet(&g_current_ot[depth / 4], &q);
}

}  // namespace

i32 spiral_seed_init(void* record) {
    SpiralSeedRecord& s = seed(record);
    ShotRecord& h = s.header;
    anim_sprite_init(&s.sprite, kSeedScript.data());
    sprite_quad_init(&s.sprite);
    for (PacketFT4& q : s.sprite.quads) set_packet_semi_transparent(&q, 1);
    // The run tests this slot before it feeds the halo, so it must hold kNoSlot until a spawn
    // fills it.
    s.halo.slot = kNoSlot;
    spawn_effect_type27(&s.halo, kHaloStyle);
    s.streak.slot = kNoSlot;
    const u32 p = h.parameter;
    s.count = u8(field(p, 0, 16));
    s.interval = u16(field(p, 8, 8));
    s.dart_frames = i16(field(p, 16, 32));
    s.direction = u8((p >> 24) & 15);
    s.grow_frames = p & kShortGrow ? kShortGrowFrames : kGrowFrames;
    // A count and interval whose product exceeds 3,072 would shrink by 0
    // and never end: the step is at least 1.
    s.shrink_step = i16(std::max<i32>(kFullShrink / s.count / s.interval, 1));
    s.counter = 0;
    s.fired = 0;
    s.phase = kSeedSwelling;
    s.scale = 0;
    s.distance = s.travelled = 0;
    s.go = 0;
    s.dart_heading = u16(h.angle / 16);
    // The spawn speed is meant for the bullets. The seed's own speed and velocity are cleared so
    // that it stays put until the dart.
    s.bullet_speed = u16(h.speed);
    h.speed = 0;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    s.target[0] = s.target[1] = s.target[2] = 0;
    se_play(17, 5);
    h.state = spiral_seed_run;
    h.cancel_state = shot_explode_large;
    return 0;
}

i32 spiral_seed_run(void* record) {
    SpiralSeedRecord& s = seed(record);
    ShotRecord& h = s.header;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    if (const u32 hit = point_hits_player(&at)) {
        special_tally_add(hit, 1);
        if (hit & kSpecialHitBits) {
            h.state = shot_explode_large;
            // With the cancel state cleared, a cancelling run leaves the explosion to finish.
            h.cancel_state = nullptr;
            return 1;
        }
    }
    load_eye_matrix();
    const ShortVector v{i16(h.position[0] >> 5), i16(h.position[1] >> 5), i16(h.position[2] >> 5), 0};
    ScreenXY xy{};
    i32 cue = 0;
    u32 flag = 0;
    const i32 depth = project_vertex(&v, &xy, &cue, &flag);
    // The factor is 4,096 at a depth of 352 and 2,048 at 704. A depth of 0 takes a fixed value, as
    // it cannot be divided by.
    const i32 factor = depth != 0 ? 5767168 / (4 * depth) : 100;
    const i32 ot_depth = std::clamp(depth + i16(h.extra), 4, 16383);
    sprite_anim_advance(&s.sprite);

    switch (s.phase) {
        case kSeedSwelling:
            // The long swell adds 64 a frame. The phase changes after the addition at counter 64,
            // so the scale ends at 4,160.
            s.scale = i16(s.scale + 4096 / s.grow_frames);
            if (s.counter >= s.grow_frames) s.phase = kSeedWaiting;
            break;
        case kSeedWaiting:
            if (s.go) {
                // Only x and y count for the dart. Dividing before squaring, with 64-bit products,
                // keeps the sum small enough for the 32-bit root.
                const i32 dx = (s.target[0] - h.position[0]) / 16, dy = (s.target[1] - h.position[1]) / 16;
                s.dart_heading = u16(fixed_atan2(dy, dx));
                s.distance = fixed_sqrt_12(i32((i64(dx) * dx + i64(dy) * dy) / 256));
                s.grow_frames = s.counter;  // now the dart's start
                spawn_effect_type6(&s.streak, kStreakSegments);
                se_play(1, 39);
                s.phase = kSeedDarting;
            }
            break;
        case kSeedDarting:
            // The dart's last frame is start + dart_frames, where the sine reaches its full value.
            if (s.counter > s.grow_frames + s.dart_frames) begin_firing(s);
            else dart(s);
            break;
        default:
            // The test uses the running counter, so the first bullet may wait up to interval - 1
            // frames for the next multiple.
            if (s.fired < s.count && s.counter % s.interval == 0) fire(s);
            s.scale = i16(s.scale - s.shrink_step);
            // Ends the seed one step early, before the scale could reach 0 or turn negative, and
            // without an explosion.
            if (s.scale <= s.shrink_step) {
                h.state = nullptr;
                return 0;
            }
            break;
    }
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    draw_quad(s, xy, factor, ot_depth);
    // A handle in slot 0 is a live effect too.
    const LongVector now{h.position[0], h.position[1], h.position[2]};
    if (s.halo.slot >= 0) effect27_set(&s.halo, &now, i16(s.scale * 3 / 2), i16(i16(h.extra) - 128));
    ++s.counter;
    return 0;
}
