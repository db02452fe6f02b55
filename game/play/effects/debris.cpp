/*
 * Throws three flat triangles out from a point, spins and lights them, and ends each with a small
 * burst. The spawners fill a pool record through one shared helper; effect_debris_init then gives
 * the shards random places, speeds and tilts and hands the record to debris_run. That state waits
 * out the delay, then moves and draws each living shard, and the drawing step's answer decides
 * whether the shard goes on. The record's world flag picks matrices, lights and effect ids
 * together, so they have to stay in step. The record ends on the first run that finds no living
 * shard.
 */
#include "game/play/effects/debris.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/effect_draw.h"
#include "game/render/camera.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/stage_ids.h"

namespace {

constexpr u16 kShardClut = 0x46B2, kShardPage = 12;
constexpr u32 kDefaultColour = 0x30 | 0x80 << 8 | 0x80 << 16;
// The stage whose shards rise and leave no dust.
constexpr i16 kStageUnderwater = kStage5;
// Corners around the shard's own origin, in geometry units at size 4,096; z is 0, so the shard is
// flat and spins about its middle.
constexpr i16 kTemplate[3][2] = {{50, 0}, {-24, 64}, {-24, -64}};

// Takes a record and stores the arguments; null when the pool gives none. Position, delay and
// up_bias must be in place before effect_debris_init runs, since it reads them.
DebrisEffect* spawn(const LongVector* position, const LongVector* velocity, u16 gravity, const u32* colour,
                    u16 size, u16 speed_scale, u32 packed, u16 world) {
    auto* e = reinterpret_cast<DebrisEffect*>(spawn_effect(kEffectDebris));
    if (!e) return nullptr;
    e->position[0] = position->x, e->position[1] = position->y, e->position[2] = position->z;
    // With a null velocity the record's second vector is left as spawn_effect gave it.
    if (velocity) e->second[0] = velocity->x, e->second[1] = velocity->y, e->second[2] = velocity->z;
    e->gravity = gravity;
    // Example: packed 0x00FE0205 gives delay 5, up_bias 0x0200 = 512 and depth_bias 0xFE00 = -512.
    e->delay = u16(packed & 0xFF);
    e->up_bias = i16(packed & 0xFF00);
    e->depth_bias = i16((packed >> 8) & 0xFF00);
    e->world = world;
    e->size = size;
    e->speed_scale = speed_scale;
    e->front_colour = colour ? *colour : kDefaultColour;
    return e;
}

i32 result(const DebrisEffect* e) { return e ? 0 : -1; }

i16 sat16(i64 v) { return i16(std::clamp<i64>(v, -32768, 32767)); }

// The playfield position and velocity in world coordinates: the velocity
// keeps the camera's last frame motion and is saturated to 16 bits.
void from_playfield(const LongVector* position, const LongVector* velocity, LongVector* p, LongVector* v) {
    const i32 in[3] = {position->x, position->y, position->z};
    i32 out[3];
    camera_to_world(out, in);
    *p = {out[0], out[1], out[2]};
    // The camera's motion is added before the turn, so both velocities are rotated together;
    // unlike the position, the sum gets no translation.
    const LongVector moving{velocity->x + g_camera_state.motion_camera[0], velocity->y + g_camera_state.motion_camera[1],
                            velocity->z + g_camera_state.motion_camera[2]};
    LongVector turned;
    apply_matrix_long(&g_camera_rotation, &moving, &turned);
    *v = {sat16(turned.x), sat16(turned.y), sat16(turned.z)};
}

// library_rand() % n, as the game takes it (the result is never negative).
i32 rand_mod(i32 n) { return library_rand() % n; }

// The shard's three corners, turned by its matrix and placed.
void shard_vertices(const DebrisEffect* e, const DebrisShard& s, const Matrix& m, ShortVector out[3]) {
    for (int k = 0; k < 3; ++k) {
        // Size is 4.12: at 8,192 the corner at 50 moves out to 100.
        const i32 t[3] = {(kTemplate[k][0] * e->size) >> 12, (kTemplate[k][1] * e->size) >> 12, 0};
        i32 r[3];
        for (int i = 0; i < 3; ++i) r[i] = sat16((i64(m.m[i][0]) * t[0] + i64(m.m[i][1]) * t[1] + i64(m.m[i][2]) * t[2]) >> 12);
        // Positions are in world units, 32 to a geometry unit, hence the shift by 5 before the
        // turned corner is added.
        out[k] = effect_draw::short_vector(r[0] + (s.position[0] >> 5), r[1] + (s.position[1] >> 5),
                                           r[2] + (s.position[2] >> 5));
        // In world mode shard_draw loads the rotation alone, so the eye offset is added to the
        // vertex here. The two branches must change together.
        if (e->world) {
            const Matrix& w = g_world_eye_matrix;
            out[k] = effect_draw::short_vector(out[k].x + w.t[0], out[k].y + w.t[1], out[k].z + w.t[2]);
        }
    }
}

// Projects, faces, lights and links one shard; false when its first corner
// left the screen.
bool shard_draw(DebrisEffect* e, DebrisShard& s, const Matrix& m) {
    ShortVector v[3];
    shard_vertices(e, s, m, v);
    if (e->world) load_world_eye_rotation();
    else load_eye_matrix();
    // One packet per display buffer, so the one drawn last frame is not overwritten.
    PacketFT3* t = &s.tri[effect_draw::buffer()];
    i32 cue = 0;
    u32 flag = 0;
    const i32 z = project_three(&v[0], &v[1], &v[2], &t->xy0, &t->xy1, &t->xy2, &cue, &flag);
    // Tests the first corner only; the other two may lie outside. The result does not stop this
    // frame's drawing, it tells debris_run to retire the shard.
    const bool on_screen = t->xy0.x >= -168 && t->xy0.x <= 168 && t->xy0.y >= -128 && t->xy0.y <= 128;
    const bool front = normal_clip(t->xy0.x, t->xy0.y, t->xy1.x, t->xy1.y, t->xy2.x, t->xy2.y) > 0;
    // Each variant is a cell 16 texels wide: variant 2 gives k = 32, so the front spans u 160 to
    // 174. The back face takes the opposite triangle of the same cell.
    const u8 k = u8(16 * (s.variant & 3));
    ColorVector colour{};
    if (front) {
        t->uv0 = {u8(128 + k), 240}, t->uv1 = {u8(142 + k), 240}, t->uv2 = {u8(128 + k), 254};
        const u32 c = e->front_colour;
        colour = {u8(c), u8(c >> 8), u8(c >> 16), u8(c >> 24)};
    } else {
        t->uv0 = {u8(143 + k), 255}, t->uv1 = {u8(129 + k), 255}, t->uv2 = {u8(143 + k), 241};
        colour = {e->back_colour[0], e->back_colour[1], e->back_colour[2], 0};
    }
    // The flat shard has one normal in its own frame, 4,096 = 1.0, flipped when the back shows so
    // that the visible side is lit.
    const ShortVector normal{0, 0, i16(front ? 4096 : -4096), 0};
    Matrix lights;
    // Multiplying the lights by the shard's matrix lets that unturned normal be used directly.
    // Light matrix and back colour must be loaded before light_normal_color.
    multiply_matrix(e->world ? &g_light_matrix_world : &g_light_matrix_play, &m, &lights);
    set_light_matrix(&lights);
    load_back_colour(e->world ? g_back_colour_world : g_back_colour_play);
    ColorVector lit{};
    light_normal_color(&normal, &colour, &lit);
    t->r = lit.r, t->g = lit.g, t->b = lit.b;
    effect_draw::link_clamped(z + e->depth_bias, effect_draw::failure_marked(flag), t);
    return on_screen;
}

i32 debris_run(void* record) {
    auto* e = static_cast<DebrisEffect*>(record);
    // Nothing moves, draws or ages during the delay; a delay of 5 uses up five runs.
    if (e->counter < e->delay) {
        ++e->counter;
        return 0;
    }
    const bool underwater = g_stage_id == kStageUnderwater;
    bool lived = false;
    for (DebrisShard& s : e->shards) {
        const i32 ss = e->speed_scale;
        // Worked out before the life test because the closing burst inherits it too.
        const LongVector motion{((s.velocity[0] * ss) >> 12) + e->second[0], ((s.velocity[1] * ss) >> 12) + e->second[1],
                                ((s.velocity[2] * ss) >> 12) + e->second[2]};
        // The done flag keeps the burst to one per shard, since an expired shard passes here again
        // while others live.
        if (--s.life < 0) {
            if (!s.done) {
                s.done = 1;
                const LongVector at{s.position[0], s.position[1], s.position[2]};
                const u32 id = u32(kEffectSilent) << 16 | (e->world ? kEffectIdWorld : 0) | kEffectShotBurst;
                spawn_effect_at(id, &at, &motion, u16((ss * 1536) >> 12), 0);
            }
            continue;
        }
        lived = true;
        s.position[0] += motion.x, s.position[1] += motion.y, s.position[2] += motion.z;
        // Capped after the move, so the first step uses the full starting speed; from then on the
        // rise is at most 64, or 32 underwater.
        if (underwater) s.velocity[2] = i16(std::min(s.velocity[2] + e->gravity / 2, 32));
        else s.velocity[2] = i16(std::min(s.velocity[2] - e->gravity, 64));
        // Sideways drag of 1/128. The shift rounds down, so positive speeds under 128 stay as they
        // are while negative ones creep to 0.
        s.velocity[0] = i16(s.velocity[0] - (s.velocity[0] >> 7));
        s.velocity[1] = i16(s.velocity[1] - (s.velocity[1] >> 7));
        // Fades once per living shard, so with three alive 1,600 becomes 1,500, 1,407 and 1,320
        // within one run, and later shards move by the reduced value.
        for (i32& v : e->second) v -= v >> 4;
        if (s.variant == 1 && !underwater && e->counter % 3 == 0) {
            const LongVector at{s.position[0], s.position[1], s.position[2]};
            if (e->world) spawn_effect_at(kEffectIdWorld | kEffectDustPuff, &at, nullptr, 1024, -100);
            else spawn_effect_at(kEffectDustPuff, &at, nullptr, u16((ss * 1280) >> 12), -100);
        }
        s.spin = i16(s.spin + s.spin_speed);
        Matrix m{};
        // Angles are kept at 65,536 per turn, so the 16-bit spin wraps cleanly; the shift gives
        // the 4,096 per turn used here. Only the third angle changes.
        rot_matrix_zyx(s.fixed[1] >> 4, s.fixed[0] >> 4, s.spin >> 4, &m);
        // A life of 0 falls below zero on the next run, so a shard that left the screen still
        // gives its burst.
        if (!shard_draw(e, s, m)) s.life = 0;
    }
    if (!lived) return effect_draw::end(e);
    ++e->counter;
    return 0;
}

}  // namespace

// Sets the packet fields that stay fixed, then draws each shard's random values. Positions scatter
// by -4,096 to 4,064 world units in x and y.
i32 effect_debris_init(void* record) {
    auto* e = static_cast<DebrisEffect*>(record);
    for (DebrisShard& s : e->shards) {
        for (PacketFT3& t : s.tri) {
            init_textured_triangle_packet(&t);
            t.clut = kShardClut;
            t.tpage = kShardPage;
        }
        s.variant = i16(rand_mod(4));
        s.position[0] = e->position[0] + (rand_mod(256) - 128) * 32;
        s.position[1] = e->position[1] + (rand_mod(256) - 128) * 32;
        s.position[2] = e->position[2];
        s.spin = 0;
        const i32 a = rand_mod(4096), b = rand_mod(2048);
        // Sideways speed from half a turn of cosine: b = 0 gives 1,536, b = 1,024 gives 768, and b
        // near 2,048 almost 0.
        const i32 radius = ((effect_draw::cos_of(b) + 4096) * 768) >> 12;
        s.velocity[0] = i16((effect_draw::cos_of(a) * radius) >> 12);
        s.velocity[1] = i16((effect_draw::sin_of(a) * radius) >> 12);
        s.velocity[2] = i16(rand_mod(1024) + e->up_bias - 256);
        s.spin_speed = i16((rand_mod(256) - 128) * 32);
        s.fixed[0] = i16((rand_mod(256) - 128) * 256);
        s.fixed[1] = i16((rand_mod(256) - 128) * 256);
        s.done = 0;
        // Counted only after the delay, yet the delay is added as well: delay 5 gives 75 to 94
        // runs of flight.
        s.life = i16(rand_mod(20) + e->delay + 70);
    }
    e->back_colour[0] = e->back_colour[1] = e->back_colour[2] = 255;
    e->state = debris_run;
    return 0;
}

i32 spawn_debris(const LongVector* position, u16 gravity, const u32* colour, u32 packed) {
    return result(spawn(position, nullptr, gravity, colour, 4096, 4096, packed, 0));
}

i32 spawn_debris_world(const LongVector* position, const LongVector* velocity, u16 gravity, const u32* colour,
                       u32 packed) {
    return result(spawn(position, velocity, gravity, colour, 4096, 4096, packed, 1));
}

i32 spawn_debris_sized(const LongVector* position, const LongVector* velocity, u16 gravity, const u32* colour,
                       u16 size, u16 speed_scale, u32 packed) {
    return result(spawn(position, velocity, gravity, colour, size, speed_scale, packed, 0));
}

i32 spawn_debris_sized_world(const LongVector* position, const LongVector* velocity, u16 gravity,
                             const u32* colour, u16 size, u16 speed_scale, u32 packed) {
    return result(spawn(position, velocity, gravity, colour, size, speed_scale, packed, 1));
}

i32 spawn_debris_from_playfield(const LongVector* position, const LongVector* velocity, u16 gravity,
                                const u32* colour, u32 packed) {
    return spawn_debris_sized_from_playfield(position, velocity, gravity, colour, 4096, 4096, packed);
}

// A null velocity becomes the zero vector, so the shards still pick up the camera's motion. The
// record is always spawned in world coordinates.
i32 spawn_debris_sized_from_playfield(const LongVector* position, const LongVector* velocity, u16 gravity,
                                      const u32* colour, u16 size, u16 speed_scale, u32 packed) {
    LongVector p, v;
    from_playfield(position, velocity ? velocity : &g_zero_vector, &p, &v);
    return result(spawn(&p, &v, gravity, colour, size, speed_scale, packed, 1));
}
