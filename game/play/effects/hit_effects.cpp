/*
 * Draws and times a family of brief visual effects: flashes, sparks, markers and smoke. An init
 * prepares a record's packets or sprite and puts a run function into its state; each run projects
 * the position, fills the packet of the current display buffer and links it into the ordering
 * table until the effect finishes. The two marker types are kept going by their owner through a
 * handle: an update raises hits, and the run compares it with hits_seen. Spawners store their
 * values after the pool returns a record, and some inits read those values. Two helpers at the
 * end, a point transform and an enemy spawner, stand apart from this.
 */
#include "game/play/effects/hit_effects.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/effect_draw.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"

using effect_draw::script;

namespace {

// ---- Hit flash --------------------------------------------------------------

struct FlashStep {
    // A right shift, so a larger value gives a smaller flash. From life 3 down to 0 the shifts are
    // 17, 16, 17, 18: the flash doubles in its second frame, then halves twice. With a projected
    // scale of 4096, s is 6, 12, 6 and 3 pixels.
    u8 shift;
    u8 r, g, b;
};
// By life 0..3 (3 is the first frame).
constexpr FlashStep kFlashSteps[4] = {{18, 176, 252, 255}, {17, 13, 232, 255}, {16, 69, 255, 255}, {17, 229, 255, 255}};

// Draws two trapezoids that share their wide edge at the projected centre, one reaching to y + h
// and one to y - h, so together they form a hexagon. A failed projection skips only the drawing;
// the life still counts down.
i32 hit_flash_run(void* record) {
    auto* e = static_cast<HitFlashEffect*>(record);
    ScreenPoint sp{};
    if (e->life <= 3 && project_point(&sp, 0, e->header.position, -32) == 0) {
        const FlashStep& step = kFlashSteps[e->life];
        const i32 f = sp.scale, s = (f * 192) >> step.shift, h = (f * 166) >> step.shift;
        auto& b = e->buffers[effect_draw::buffer()];
        const i32 x = sp.x, y = sp.y;
        for (int q = 0; q < 2; ++q) {
            PacketF4& quad = b.quads[q];
            const i32 ty = q == 0 ? y + h : y - h;
            quad.xy0 = {i16(x + s), i16(y)};
            quad.xy1 = {i16(x - s), i16(y)};
            quad.xy2 = {i16(x + s / 2), i16(ty)};
            quad.xy3 = {i16(x - s / 2), i16(ty)};
            quad.r = step.r, quad.g = step.g, quad.b = step.b;
        }
        PacketTag* entry = &g_current_ot[sp.ot_entry];
        ot_add_packet(entry, &b.quads[0]);
        ot_add_packet(entry, &b.quads[1]);
        // Linked last: a packet added to an ordering table entry goes ahead of those already
        // there, so the draw mode takes effect before both quads.
        ot_add_packet(entry, &b.mode);
    }
    // Life 0 is still a drawn frame. The decrement after it gives -1 when read as a signed byte,
    // which ends the effect after four runs.
    if (i8(--e->life) < 0) return object_set_state_finish(e);
    return 0;
}

// ---- Spark burst ------------------------------------------------------------

constexpr auto kSparkBurstScript = script<8>({0x45B1, 42, 64, 192, 32, 32, 8, 1, 1, false});  // 16 frames
// Ties the script's length to the frame limit of 16 in spark_burst_run; change both together.
static_assert(effect_draw::script_frames(kSparkBurstScript) == 16);
// Packs a one-pixel dot packet word: the GPU command in the top byte, then blue, green and red
// downwards. dot(255, 176, 48) gives 0x6830B0FF.
constexpr u32 dot(u32 r, u32 g, u32 b) { return 0x68000000u | b << 16 | g << 8 | r; }
const u32 kSparkColours[16] = {dot(255, 255, 255), dot(255, 255, 224), dot(255, 255, 192), dot(255, 240, 160),
                               dot(255, 224, 128), dot(255, 208, 96),  dot(255, 192, 64),  dot(255, 176, 48),
                               dot(240, 160, 32),  dot(224, 136, 24),  dot(208, 112, 16),  dot(192, 96, 8),
                               dot(160, 80, 0),    dot(128, 64, 0),    dot(96, 48, 0),     dot(64, 32, 0)};
const SparkStyle kSparkStyle = {kSparkColours, 24, 40, 0, 1024, 0, 256, kSparkBurstParticles, 16};

// For burst frames 0 to 15 the central sprite is drawn along with the particles; after that only
// the particles go on. A failed projection in the sprite phase ends the whole effect, particles
// included. Otherwise the particle step alone decides when it is over, as the sprite's result is
// ignored.
i32 spark_burst_run(void* record) {
    auto* e = static_cast<SparkBurstEffect*>(record);
    if (e->burst.frame < 16) {
        ScreenPoint sp{};
        if (project_point(&sp, 0, e->header.position, -64) != 0) return effect_draw::end(e);
        sprite_anim_step(&e->sprite, &sp.x, sp.ot_entry, u16(sp.scale), 0);
    }
    if (spark_burst_step(&e->burst, e->particles) != 0) return object_set_state_finish(e);
    return 0;
}

// ---- Hit marker ---------------------------------------------------------------

constexpr u16 kMarkerClut = 0x48FA, kMarkerPage = 8;
constexpr u8 kMarkerV[4] = {0x78, 0x90, 0xA8, 0xC0};

// The marker keeps its spin in the header's angle fields: the first is the speed, read as signed
// so that it can turn both ways, the second the angle.
i16& spin_speed(HitMarkerEffect* e) { return reinterpret_cast<i16&>(e->header.angles[0]); }
u16& spin_angle(HitMarkerEffect* e) { return e->header.angles[1]; }

// Turns the marker and draws it as a square around its projected centre. The spin advances even in
// a frame where the depth test rejects the drawing.
void marker_draw(HitMarkerEffect* e) {
    spin_angle(e) = u16(spin_angle(e) + spin_speed(e) / 4);
    load_eye_matrix();
    const effect_draw::Projected p = effect_draw::project(effect_draw::geometry_point(e->header.position));
    i32 depth = (p.sz - 256) / 4;
    if (clamp_ot_depth(&depth, i32(p.flag)) != 0 || p.sz <= 0) return;
    // The 16-bit angle wraps by itself at a full turn; dividing by 16 brings it to the 4096 steps
    // per turn that the sine and cosine take.
    const i32 a = spin_angle(e) / 16;
    const i32 c = effect_draw::cos_of(a) * e->size / 64, s = effect_draw::sin_of(a) * e->size / 64;
    // Perspective divide: at a depth of 704 hx equals c, at 1408 half of it. The return above for
    // a depth of 0 or less keeps this from dividing by zero.
    const i32 hx = i32(i64(c) * 704 / p.sz), hy = i32(i64(s) * 704 / p.sz);
    PacketFT4* q = &e->quads[effect_draw::buffer()];
    const i32 x = p.xy.x, y = p.xy.y;
    // (hx, hy) is half a diagonal, and the other two corners are the same vector turned by a
    // quarter. At angle 0 hy is 0, so the square stands on one corner.
    q->xy0 = {i16(x - hx), i16(y - hy)};
    q->xy1 = {i16(x + hy), i16(y - hx)};
    q->xy2 = {i16(x - hy), i16(y + hx)};
    q->xy3 = {i16(x + hx), i16(y + hy)};
    // The two low bits of the hit count choose one of four texture rows, so each new hit changes
    // the picture and hit 5 shows the same one as hit 1.
    const u8 v0 = kMarkerV[e->hits & 3], v1 = u8(v0 + 0x17);
    q->uv0 = {0x60, v0}, q->uv1 = {0x77, v0}, q->uv2 = {0x60, v1}, q->uv3 = {0x77, v1};
    // A depth of 4352 becomes (4352 - 256) / 4 = 1024 and so entry 256, if the clamp leaves it
    // alone.
    ot_add_packet(&g_current_ot[depth / 4], q);
}

// Takes off about 1/32 of the speed per call, so 320 becomes 310. The shift rounds down, which
// lets negative speeds run to 0 while positive ones below 32 stay as they are.
void spin_decay(HitMarkerEffect* e) {
    if (spin_speed(e)) spin_speed(e) = i16(spin_speed(e) - (spin_speed(e) >> 5));
}

// Shrinks the marker to nothing, slowing towards the end: 528 per frame while the size is 1024 or
// more, where the cosine is 0, down to 16 near size 0. The 4224, being 128 above the cosine's peak
// of 4096, keeps the step above zero so the fade finishes.
i32 hit_marker_fade(void* record) {
    auto* e = static_cast<HitMarkerEffect*>(record);
    spin_decay(e);
    e->size -= (4224 - effect_draw::cos_of(std::min(e->size, 1024))) / 8;
    if (e->size < 0) return effect_draw::end(e);
    marker_draw(e);
    return 0;
}

i32 hit_marker_run(void* record) {
    auto* e = static_cast<HitMarkerEffect*>(record);
    // No update since the last run means the owner has let go; the marker changes to its fade and
    // does not return to this state.
    if (e->hits == e->hits_seen) {
        e->header.state = hit_marker_fade;
        return 1;
    }
    e->hits_seen = e->hits;
    const i32 x = e->header.position[0];
    if (x == e->last_x) {
        spin_decay(e);
    } else {
        // Sideways movement feeds the spin: moving 300 units to the right raises a speed of 1000
        // to 1300. At the limit of 8192 the angle gains 2048 per frame, 1/32 of a turn.
        spin_speed(e) = i16(std::clamp(spin_speed(e) + (x - e->last_x), -8192, 8192));
        e->last_x = x;
    }
    if (e->size != e->target_size) {
        // Eases the size towards its target without overshooting: the step is 512 for a gap of
        // 1024 or more, shrinks as the gap closes, and rounds to 0 for the last few dozen units.
        const i32 d = std::clamp(e->target_size - e->size, -1024, 1024);
        const i32 step = (4096 - effect_draw::cos_of(d)) / 8;
        e->size += d < 0 ? -step : step;
    }
    marker_draw(e);
    return 0;
}

// ---- Chain marker -------------------------------------------------------------

constexpr auto kChainScript = script<4>({0x48FA, 8, 0x78, 0x60, 24, 24, 4, 1, 1, true});

// Unlike the hit marker this one has no fade: a frame without an update, a failed projection or
// the end of the sprite animation ends it at once.
i32 chain_marker_run(void* record) {
    auto* e = static_cast<ChainMarkerEffect*>(record);
    if (e->hits == e->hits_seen) return effect_draw::end(e);
    e->hits_seen = e->hits;
    ScreenPoint sp{};
    if (project_point(&sp, 0, e->header.position, -48) != 0) return effect_draw::end(e);
    // Draws at three quarters of the projected scale: 4096 becomes 3072.
    const i32 f = sp.scale - sp.scale / 4;
    if (sprite_anim_step(&e->sprite, &sp.x, sp.ot_entry, u16(f), 0) == 1) return effect_draw::end(e);
    return 0;
}

// ---- Directional flash --------------------------------------------------------

constexpr u8 kFlashU[11] = {0, 32, 32, 64, 96, 128, 160, 192, 192, 224, 224};

// Adds the corner offsets prepared by the init to the current position and projects all four, so
// the quad follows its position but keeps its direction. The frame counter advances even when the
// projection fails.
i32 directional_flash_run(void* record) {
    auto* e = static_cast<DirectionalFlashEffect*>(record);
    const ShortVector c = effect_draw::geometry_point(e->header.position);
    ShortVector v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = effect_draw::short_vector(c.x + e->corners[i].x, c.y + e->corners[i].y, c.z + e->corners[i].z);
    load_eye_matrix();
    PacketFT4* q = &e->quads[effect_draw::buffer()];
    i32 cue = 0;
    u32 flag = 0;
    project_four(&v[0], &v[1], &v[2], &v[3], &q->xy0, &q->xy1, &q->xy2, &q->xy3, &cue, &flag);
    // One 32-texel cell per frame, some held for two. The last cell starts at 224 and ends at 255,
    // the highest u a byte can hold.
    const u8 u0 = kFlashU[std::min<u16>(e->frame, 10)], u1 = u8(u0 + 31);
    q->uv0 = {u0, 0}, q->uv1 = {u1, 0}, q->uv2 = {u0, 24}, q->uv3 = {u1, 24};
    // Linked at the fixed entry 1, not at one derived from its depth.
    if (!(flag & kProjectionFailMask)) ot_add_packet(&g_current_ot[1], q);
    if (++e->frame > 10) return object_set_state_finish(e);
    return 0;
}

// ---- Smoke trail --------------------------------------------------------------

constexpr auto kPuffScript = script<10>({0x46F4, 13, 0, 192, 32, 32, 8, 2, 8, false});  // 36 frames
static_assert(effect_draw::script_frames(kPuffScript) == 36);
constexpr u16 kSmokeCluts[8] = {0x46F4, 0x4734, 0x4774, 0x47B4, 0x47F4, 0x46F4, 0x4734, 0x4734};

// Reads bits 7 to 22 of the style as a signed divisor. A negative one slows the smoke, a positive
// one speeds it up; 0 is replaced by -16, which also avoids a division by zero.
i32 smoke_divisor(u32 style) {
    const i16 d = i16(style >> 7);
    return d == 0 ? -16 : d;
}

i32 smoke_trail_run(void* record) {
    auto* e = static_cast<SmokeTrailEffect*>(record);
    const i32 d = smoke_divisor(e->style);
    for (int i = 0; i < 3; ++i) {
        // Moves by the present velocity first, then changes it. With a divisor of -16 a velocity
        // of 1600 becomes 1500.
        e->position[i] += e->velocity[i];
        e->velocity[i] += e->velocity[i] / d;
    }
    ScreenPoint sp{};
    if (project_point(&sp, (e->style & kSmokeTrailWorld) ? 1 : 0, e->position, e->depth_bias) != 0)
        return effect_draw::end(e);
    const u16 size = u16((e->scale * sp.scale) >> 12);
    if (sprite_anim_step(&e->sprite, &sp.x, sp.ot_entry, size, 0) != 0) return effect_draw::end(e);
    PacketFT4& q = e->sprite.quads[effect_draw::buffer()];
    // Set after the sprite step, so the style's page and palette win over anything the step writes
    // there.
    q.tpage = e->tpage;
    q.clut = e->clut;
    return 0;
}

}  // namespace

i32 effect_hit_flash_init(void* record) {
    auto* e = static_cast<HitFlashEffect*>(record);
    for (auto& b : e->buffers) {
        for (PacketF4& q : b.quads) {
            init_flat_quad_packet(&q);
            set_packet_semi_transparent(&q, 1);
        }
        set_draw_mode_prim(reinterpret_cast<u32*>(&b.mode), 0);
    }
    e->life = 3;
    e->header.state = hit_flash_run;
    return 0;
}

i32 effect_spark_burst_init(void* record) {
    auto* e = static_cast<SparkBurstEffect*>(record);
    anim_sprite_init(&e->sprite, kSparkBurstScript.data());
    // The first angle is random from 2816 to 3327, so bursts vary around a common direction.
    const u16 angles[2] = {u16(2816 + (library_rand() & 511)), 0};
    spark_burst_init(&e->burst, e->particles, &kSparkStyle, e->header.position, angles);
    e->header.state = spark_burst_run;
    return 0;
}

i32 effect_hit_marker_init(void* record) {
    auto* e = static_cast<HitMarkerEffect*>(record);
    for (PacketFT4& q : e->quads) {
        init_textured_quad_packet(&q);
        q.r = q.g = q.b = 128;
        q.clut = kMarkerClut;
        q.tpage = kMarkerPage;
    }
    spin_speed(e) = 0;
    spin_angle(e) = 0;
    e->hits = 1;
    // Must differ from hits, or the first run would take the marker for abandoned and start the
    // fade.
    e->hits_seen = 0;
    e->last_x = e->header.position[0];
    // Relies on hit_marker_update having stored target_size, which it does only after the spawn
    // call returns.
    e->size = e->target_size;
    e->header.state = hit_marker_run;
    return 1;
}

i32 effect_chain_marker_init(void* record) {
    auto* e = static_cast<ChainMarkerEffect*>(record);
    e->hits = 1;
    e->hits_seen = 0;
    anim_sprite_init(&e->sprite, kChainScript.data());
    e->header.state = chain_marker_run;
    return 1;
}

i32 effect_directional_flash_init(void* record) {
    auto* e = static_cast<DirectionalFlashEffect*>(record);
    // Turns a rectangle of 256 by 192 units so that its local +y side faces the direction in
    // header.second. For the direction (1, 0) the angle is -1024, and the last two corners land at
    // x = 96, y = 128 and -128.
    const i32 a = fixed_atan2(e->header.second[1], e->header.second[0]) - 1024;
    const i32 c = fixed_cos(a), s = fixed_sin(a);
    const i32 xy[4][2] = {{(96 * s - 128 * c) >> 12, (-96 * c - 128 * s) >> 12},
                          {(96 * s + 128 * c) >> 12, (128 * s - 96 * c) >> 12},
                          {(-128 * c - 96 * s) >> 12, (96 * c - 128 * s) >> 12},
                          {(128 * c - 96 * s) >> 12, (128 * s + 96 * c) >> 12}};
    for (int i = 0; i < 4; ++i) e->corners[i] = effect_draw::short_vector(xy[i][0], xy[i][1], 0);
    for (PacketFT4& q : e->quads) {
        init_textured_quad_packet(&q);
        q.r = q.g = q.b = 128;
        q.clut = 0x493A;
        q.tpage = 8;
    }
    e->frame = 0;
    e->header.state = directional_flash_run;
    return 0;
}

i32 effect_smoke_trail_init(void* record) {
    auto* e = static_cast<SmokeTrailEffect*>(record);
    anim_sprite_init(&e->sprite, kPuffScript.data());
    // Style and its world flag are read here, so the spawner must have filled the record before
    // this runs.
    sprite_anim_set_mode(&e->sprite, (e->style & kSmokeTrailWorld) ? 1 : 0);
    // The style's top byte is the brightness; 0 stands for 128, at which the GPU shows the texture
    // unchanged.
    const u8 grey = u8(e->style >> 24) ? u8(e->style >> 24) : 128;
    for (PacketFT4& q : e->sprite.quads) q.r = q.g = q.b = grey;
    // Texture page 13, with style bits 18 and 19 as the blend mode in bits 5 and 6: mode 1,
    // additive, gives 45.
    e->tpage = u16(13 + 32 * ((e->style >> 18) & 3));
    e->clut = kSmokeCluts[e->style & 7];
    e->state = smoke_trail_run;
    return 0;
}

// ---- Spawners ---------------------------------------------------------------------

void hit_marker_update(ObjectHandle* marker, i32 x, i32 y, i32 size) {
    // A fading marker is no longer its owner's: a new hit starts a new one.
    auto* e = marker->slot > 0 ? reinterpret_cast<HitMarkerEffect*>(effect_from_handle(marker)) : nullptr;
    if (e && e->header.state == hit_marker_run) {
        e->header.position[0] = x;
        e->header.position[1] = y;
        e->target_size = size;
        // This keeps the marker alive through its next run; the run then turns the change of x
        // into spin and eases the size.
        ++e->hits;
        return;
    }
    const LongVector at{x, y, 0};
    e = reinterpret_cast<HitMarkerEffect*>(spawn_effect_at(kEffectHitMarker, &at, nullptr, 4096, 0));
    if (!e) {
        marker->slot = kNoSlot;
        return;
    }
    effect_handle_store(marker, &e->header);
    e->target_size = size;
    e->hits = 1;
}

// Moves the owner's marker, or spawns one when the handle no longer resolves. Returns null when no
// record is free, leaving the handle as it was.
EffectRecord* chain_marker_update(ObjectHandle* marker, i32 x, i32 y) {
    auto* e = marker->slot >= 0 ? reinterpret_cast<ChainMarkerEffect*>(effect_from_handle(marker)) : nullptr;
    if (e) {
        e->header.position[0] = x;
        e->header.position[1] = y;
        ++e->hits;
        return reinterpret_cast<EffectRecord*>(e);
    }
    const LongVector at{x, y, 0};
    EffectRecord* r = spawn_effect_at(kEffectChainMarker, &at, nullptr, 4096, 0);
    if (!r) return nullptr;
    effect_handle_store(marker, r);
    reinterpret_cast<ChainMarkerEffect*>(r)->hits = 1;
    return r;
}

void hit_spark_spawn(i32 x, i32 y) {
    const i32 r = rand_next();
    // One random number gives both offsets: x from -2048 to 2032, y from the higher bits. For r =
    // 4660 they are (52 - 128) * 16 = -1216 and -72.
    const LongVector at{x + ((r & 255) - 128) * 16, y - (r >> 6), 0};
    spawn_effect_at(kEffectHitFlash2, &at, nullptr, 4096, 0);
}

EffectRecord* spawn_smoke_trail(const LongVector* position, u16 speed, u16 angle_z, u16 angle_y, i32 depth_bias,
                                u32 scale, u32 style) {
    return spawn_smoke_trail_typed(position, speed, angle_z, angle_y, depth_bias, scale, style, kEffectSmokeTrailPuff);
}

// Returns null when the pool has no room. Otherwise the record gets its position and velocity in
// the space in which smoke_trail_run will project them.
EffectRecord* spawn_smoke_trail_typed(const LongVector* position, u16 speed, u16 angle_z, u16 angle_y,
                                      i32 depth_bias, u32 scale, u32 style, i16 type) {
    auto* e = reinterpret_cast<SmokeTrailEffect*>(spawn_effect(u16(type)));
    if (!e) return nullptr;
    Matrix m{};
    rot_matrix_zy(angle_z >> 4, angle_y >> 4, &m);
    // The matrix's first column is the turned x axis, so this is a vector of length speed along
    // it; with both angles 0 it is (speed, 0, 0).
    LongVector v{(m.m[0][0] * speed) >> 12, (m.m[1][0] * speed) >> 12, (m.m[2][0] * speed) >> 12};
    LongVector p = *position;
    // Tested first because it sets the world flag: input already in world space must not go
    // through the camera conversion below.
    if (style & kSmokeTrailGivenWorld) {
        style |= kSmokeTrailWorld;
    } else if (style & kSmokeTrailWorld) {
        const i32 in[3] = {p.x, p.y, p.z};
        i32 out[3];
        camera_to_world(out, in);
        p = {out[0], out[1], out[2]};
        LongVector turned;
        // A velocity is a direction, so it is only rotated; the position above goes through the
        // full conversion.
        apply_matrix_long(&g_camera_rotation, &v, &turned);
        v = turned;
    }
    e->position[0] = p.x, e->position[1] = p.y, e->position[2] = p.z;
    e->velocity[0] = v.x, e->velocity[1] = v.y, e->velocity[2] = v.z;
    // Doubled, so a caller's 2048 is stored as 4096 and draws at exactly the projected scale.
    // Values from 32,768 up would wrap in 16 bits.
    e->scale = u16(scale * 2);
    e->depth_bias = i16(depth_bias);
    e->style = style;
    return reinterpret_cast<EffectRecord*>(e);
}

// Rotates the point, then adds the matrix's translation; returns out so that calls can be nested.
LongVector* matrix_point_transform_long(const Matrix* m, const ShortVector* v, LongVector* out) {
    apply_matrix(m, v, out);
    out->x += m->t[0];
    out->y += m->t[1];
    out->z += m->t[2];
    return out;
}

// Returns 0, or -1 when no enemy could be spawned, in which case link_out is left untouched. A
// null link_out is stored as address 0.
i32 spawn_linked_enemy_4096(u32 owner_a, u32* link_out, i32 param_a, i32 param_b, u32 owner_b) {
    auto* e = reinterpret_cast<LinkedEnemy*>(spawn_enemy_generator(kLinkedEnemyType));
    if (!e) return -1;
    if (link_out) link_out[0] = link_out[1] = 0;
    // The enemy keeps the address, not a copy, so the caller's two words must outlive its use of
    // them.
    e->link = link_out ? addr32(link_out) : 0;
    e->owner_a = owner_a;
    e->param_a = param_a;
    e->param_b = param_b;
    // A second copy of the starting value, apart from param_b.
    e->param_b_start = param_b;
    e->owner_b = owner_b;
    for (auto& s : e->sub_slots) s[0] = 0;
    e->extra = 0;
    return 0;
}
