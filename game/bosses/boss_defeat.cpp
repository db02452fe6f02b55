/*
 * Plays a boss's defeat as a frame-counted timeline: a growing sphere that draws in particles, a
 * screen flash, sweeping rays, fading shapes, sound and vibration. boss_defeat_spawn hands the
 * effect record the boss's position and a signal byte; setup then allocates the blocks, and the
 * run function steps them in a fixed order until frame 651 hands over to the release. Library
 * instances keep pointers into those blocks and records, so the stepping code changes plain fields
 * and calls draw, and an instance is released before the block it reads. Fade items, puffs and
 * sparks are separate pool records.
 */
#include "game/bosses/boss_defeat.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/play/gauges/feedback.h"
#include "game/render/camera.h"
#include "game/render/centroid.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/scene/effects/fx_flat.h"
#include "game/scene/effects/fx_shared.h"
#include "game/scene/effects/fx_sprites.h"

BossDefeatCreate* g_boss_defeat_library[kDefeatCopyCount] = {
    effect_instance_create,       effect_instance_create_copy2, effect_instance_create_copy3,
    effect_instance_create_copy4, effect_instance_create_copy5, effect_instance_create_copy6,
    effect_instance_create_copy7,
};
// Stops the build when a row's library number differs from its own position, since create() picks
// the creator by the copy number alone and does not consult that field.
static_assert([] {
    for (u32 c = 0; c < kDefeatCopyCount; ++c)
        if (kBossDefeatRows[c].library != c) return false;
    return true;
}());

namespace {

// ---- The parameter block (the same in every copy) -------------------------------

constexpr i32 kDomeFrame = 50;
// These frames count the sequence's own runs from 0. The shock sphere at 160 appears while the
// main sphere shrinks (its segment 1), and the sounds at 172 and 181 fall on the start and end of
// its regrowth in segment 3.
constexpr i32 kShockSphereFrame = 160;
constexpr i32 kMusicFadeFrame = 139;
constexpr i32 kFirstSoundFrame = 172;
constexpr i32 kBurstSoundFrame = 181;
constexpr i32 kLastTimelineFrame = 650;
constexpr i32 kSphereStartFrame = 0;
// Segment bounds in the sphere's counter c: start, then the ends of segments
// 0 to 4; the sphere is drawn while c is before the last.
constexpr i32 kSphereBounds[] = {0, 136, 167, 172, 181, 190};
constexpr i32 kSphereSegments = 5;
constexpr i32 kSphereEnd = kSphereBounds[kSphereSegments];
constexpr i32 kParticleFirst = 20, kParticleEnd = 110;  // in c
constexpr i32 kFlashStartFrame = 180;
constexpr i32 kFlashEnd = 222;                           // in its own counter
constexpr i32 kFlashPeak = 2;
struct RingItem {
    i32 frame;
    i16 yaw;
};
constexpr RingItem kRingItems[] = {{170, 0}, {180, 512}, {190, -512}};
struct RayRow {
    i32 frame;
    u16 angle;
    i16 speed;
};
constexpr RayRow kRayRows[kDefeatRays] = {{158, 512, 85}, {158, 1536, 102}, {158, 2560, 128}, {158, 3584, 146}};
constexpr i32 kRayLength = 512;
constexpr u16 kRayHalfWidth = 32, kRayThird = 128;

// Sphere colour keyframes: colours 1 to 3, red, green and blue. Segment i runs
// from keyframe i to keyframe i + 1; the last segment holds keyframe 4 (the
// table has no sixth keyframe to run toward).
struct Rgb {
    i32 r, g, b;
};
constexpr Rgb kSphereKeys[5][3] = {
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{255, 255, 255}, {191, 0, 0}, {159, 0, 0}},
    {{255, 255, 255}, {255, 255, 255}, {223, 223, 223}},
    {{255, 255, 255}, {255, 0, 0}, {0, 0, 0}},
    {{127, 127, 255}, {255, 0, 0}, {255, 0, 0}},
};
constexpr i32 kLastKey = 4;

// Descriptors.
const TextureRect kParticleSprite{0x2A, 0x4531, 192, 192, 255, 255};
const TextureRect kRingTexture{0x2A, 0x44F6, 72, 0, 119, 47};
const TextureRect kPuffTexture{0x39, 0x40F8, 56, 0, 119, 63};
const FxTileOrigin kScreenOrigin{0, 0, 1};  // in front of the whole scene
const FxTileRect kScreenRect{-160, -120, 320, 240};
constexpr i16 kPuffDrift = 2048;

// GPU codes of the colour words.
constexpr u32 kCodeFlatQuad = 0x2A, kCodeGouraudQuad = 0x3A, kCodeTexturedQuad = 0x2E;
constexpr u32 kModeAdditive = 1;
constexpr u8 kSparkDotCode = 0x6A;
constexpr u32 kSparkPage = 0x20;

constexpr u32 colour_word(i32 r, i32 g, i32 b, u32 code) {
    return u32(r & 0xFF) | u32(g & 0xFF) << 8 | u32(b & 0xFF) << 16 | code << 24;
}
constexpr u32 grey_word(i32 v, u32 code) { return colour_word(v, v, v, code); }
// Both buffers' words of colour n (0-based) of a colour array.
void set_colour(u32* colours, u32 n, u32 word) { colours[2 * n] = colours[2 * n + 1] = word; }
// This frame's buffer's word of colour n keeps its code; its RGB changes.
u32& current(u32* colours, u32 n) { return colours[2 * n + g_packet_buffer_index]; }
void put_rgb(u32& word, i32 r, i32 g, i32 b) { word = colour_word(r, g, b, word >> 24); }

const LongVector* as_vector(const i32* words) { return reinterpret_cast<const LongVector*>(words); }

// ---- Library instances ----------------------------------------------------------

template <class Work>
Work* work_of(EffectInstance* instance) {
    return reinterpret_cast<Work*>(instance->work.get());
}

// term runs while the work still exists, then the work goes before the instance that holds its
// pointer. The instance pointer is dead afterwards, which is why slots go through release_slot.
void release(EffectInstance* instance) {
    instance->term(instance->work);
    mem_free(instance->work);
    mem_free(instance);
}

// Inits an instance whose work has been filled; a refused init releases it.
bool start(EffectInstance* instance) {
    if (instance->init(instance->work)) return true;
    release(instance);
    return false;
}

EffectInstance* create(u8 copy, u8 kind) {
    if (kind == kDefeatNoKind) return nullptr;
    return g_boss_defeat_library[copy](kind);
}

void release_slot(Ptr32<EffectInstance>& instance) {
    if (!instance) return;
    release(instance);
    instance = nullptr;
}

// ---- The sequence -------------------------------------------------------------

void sequence_release(BossDefeatSequence* s) {
    // Works on a half-built sequence too: missing blocks are skipped, and slots without an
    // instance are passed over. Each instance is released before its block, because its work
    // points at colours and shapes stored there.
    if (DefeatSphere* sphere = s->sphere) {
        release_slot(sphere->instance);
        mem_free(sphere);
    }
    if (DefeatFlash* flash = s->flash) {
        release_slot(flash->instance);
        mem_free(flash);
    }
    if (DefeatParticle* particles = s->particles) {
        for (u32 i = 0; i < kDefeatParticles; ++i) release_slot(particles[i].instance);
        mem_free(particles);
    }
    if (DefeatRay* rays = s->rays) {
        for (u32 i = 0; i < kDefeatRays; ++i) release_slot(rays[i].instance);
        mem_free(rays);
    }
    s->sphere = nullptr;
    s->flash = nullptr;
    s->particles = nullptr;
    s->rays = nullptr;
}

template <class T>
T* alloc_words_for(u32 n = 1) {
    return static_cast<T*>(mem_alloc_words((sizeof(T) * n + 3) / 4));
}

// The work receives addresses inside the sphere block, so sphere_step later changes the drawing
// just by writing the block. The instance field is filled only after a successful start, so a
// release never meets a refused instance.
bool sphere_create(BossDefeatSequence* s) {
    DefeatSphere& sphere = *s->sphere;
    EffectInstance* instance = create(s->copy, kBossDefeatRows[s->copy].sphere);
    if (!instance) return false;
    set_colour(sphere.colours, 0, colour_word(0, 0, 0, kCodeFlatQuad));
    for (u32 n = 1; n < 5; ++n) set_colour(sphere.colours, n, colour_word(0, 0, 0, kCodeGouraudQuad));
    auto* w = work_of<FxGlowRingWork>(instance);
    w->position = as_vector(sphere.position);
    w->shape = &sphere.shape;
    w->colors = sphere.colours;
    w->kinds[0] = FX_KIND_MODE_F4;
    w->kinds[1] = FX_KIND_MODE_G4;
    w->kinds[2] = FX_KIND_MODE_G4;
    w->count = 32;
    w->flags = &sphere.flags;
    w->depth_bias = &sphere.depth_bias;
    if (!start(instance)) return false;
    sphere.instance = instance;
    return true;
}

bool flash_create(BossDefeatSequence* s) {
    DefeatFlash& flash = *s->flash;
    EffectInstance* instance = create(s->copy, kBossDefeatRows[s->copy].screen_fill);
    if (!instance) return false;
    set_colour(flash.colours, 0, colour_word(0, 0, 0, kModeAdditive));
    auto* w = work_of<FxTileWork>(instance);
    w->origin = &kScreenOrigin;
    w->rect = &kScreenRect;
    w->colors = flash.colours;
    if (!start(instance)) return false;
    flash.instance = instance;
    return true;
}

// Raises the signal that the flash would have raised at its peak, so a spawner polling it is not
// left waiting. The release may run before anything was allocated, which relies on the record's
// block pointers starting out null.
void fail_setup(BossDefeatSequence* s) {
    sequence_release(s);
    if (s->signal) *s->signal = 1;
    s->header.state = nullptr;
}

}  // namespace

// Counts how many end bounds t has passed, with t first made relative to the start. For the
// sphere, t = 170 has passed 136 and 167 and gives segment 2; t = 190 would give 5, one past the
// last segment, so callers have to stop before the end bound. Times before the start give 0.
i32 boss_defeat_segment_index(const i32* bounds, i32 n, i32 t) {
    const i32 r = t - bounds[0];
    if (r < 0) return 0;
    i32 reached = 0;
    for (i32 k = 1; k <= n; ++k)
        if (bounds[k] <= r) ++reached;
    return reached;
}

// Reaches the run state only with all four blocks, the sphere and the flash in place. A particle
// or ray that cannot be created later costs just that effect, but a failure here ends the whole
// sequence.
i32 boss_defeat_sequence_setup(BossDefeatSequence* s) {
    // A sequence spawned without its spawner's position has nothing to follow.
    if (!s->position) {
        fail_setup(s);
        return 0;
    }
    s->particles = alloc_words_for<DefeatParticle>(kDefeatParticles);
    s->sphere = alloc_words_for<DefeatSphere>();
    s->flash = alloc_words_for<DefeatFlash>();
    s->rays = alloc_words_for<DefeatRay>(kDefeatRays);
    if (!s->particles || !s->sphere || !s->flash || !s->rays || !sphere_create(s) || !flash_create(s)) {
        fail_setup(s);
        return 0;
    }
    // The blocks come zeroed: every particle and ray slot is free.
    s->sphere->state = kDefeatBlockCreated;
    s->sphere->counter = 0;
    s->flash->state = kDefeatBlockCreated;
    s->flash->counter = 0;
    s->frame = 0;
    s->header.state = boss_defeat_sequence_run;
    return 1;
}

namespace {

template <class Slot, u32 N>
Slot* free_slot(Slot* slots) {
    for (u32 i = 0; i < N; ++i)
        if (!slots[i].active) return &slots[i];
    return nullptr;
}

// Fills the slot's drawn fields and starts the instance before marking the slot active, so a
// refused start leaves the slot free. The streak's tail is the sequence's own position pointer, so
// it follows the centre while the head moves in.
void particle_spawn(BossDefeatSequence* s) {
    DefeatParticle* p = free_slot<DefeatParticle, kDefeatParticles>(s->particles);
    if (!p) return;
    EffectInstance* instance = create(s->copy, kBossDefeatRows[s->copy].particle);
    if (!instance) return;
    p->sprite = &kParticleSprite;
    p->size = 2;
    auto* w = work_of<FxStreakWork>(instance);
    w->head = as_vector(p->position);
    w->tail = as_vector(s->position);
    w->size = &p->size;
    w->colors = p->colours;
    w->texture = &p->sprite;
    if (!start(instance)) return;
    p->instance = instance;
    p->progress = 0;
    p->active = 1;
    // Drawn after the start has succeeded, so a refused particle uses up no random numbers. With
    // values up to 32767, pitch spans -1024 to 1022, yaw 0 to 4094 and the distance 1024 to 7167.
    const i32 r1 = library_rand(), r2 = library_rand(), r3 = library_rand();
    p->pitch = i16((r1 * 2047 >> 15) - 1024);
    p->yaw = i16(r2 * 4095 >> 15);
    p->start_distance = (r3 * 6144 >> 15) + 1024;
}

// With 4096 as one turn and as 1.0 in fixed_cos, the radius grows from 0 towards 2048 up to c =
// 136, starts again at 2304 and shrinks towards 0 until 167, stays 0 until 172, grows to 3584 by
// 181 and holds there.
i32 sphere_radius(i32 segment, i32 c) {
    switch (segment) {
        case 0: return 1024 + ((-fixed_cos(2048 * c / 136) * 1024) >> 12);
        case 1: return (fixed_cos(1024 * (c - 136) / 31) * 2304) >> 12;
        case 2: return 0;
        case 3: return 3584 + ((-fixed_cos(1024 * (c - 172) / 9) * 3584) >> 12);
        default: return 3584;
    }
}

void sphere_step(BossDefeatSequence* s) {
    DefeatSphere& sphere = *s->sphere;
    if (s->frame == kSphereStartFrame) {
        sphere.state = kDefeatBlockRunning;
        sphere.counter = 0;
    }
    // The end test must come before the segment look-up: at c = 190 the index would be 5, and the
    // bound after it would lie outside the table.
    if (sphere.state != kDefeatBlockRunning || sphere.counter >= kSphereEnd) return;
    const i32 c = sphere.counter;
    const i32 i = boss_defeat_segment_index(kSphereBounds, kSphereSegments, c);
    const i32 from = kSphereBounds[i], to = kSphereBounds[i + 1];
    const i32 radius = sphere_radius(i, c);
    const Rgb* k0 = kSphereKeys[i];
    const Rgb* k1 = kSphereKeys[std::min(i + 1, kLastKey)];
    // Integer steps between two keyframes: at c = 68, halfway through segment 0, colour 1 has red
    // 255 * 68 / 136 = 127 and colour 2 has 95. The bounds rise strictly, so the divisor is never
    // 0.
    const auto lerp = [&](i32 a, i32 b) { return a + (b - a) * (c - from) / (to - from); };
    for (u32 n = 0; n < 3; ++n)
        put_rgb(current(sphere.colours, n + 1), lerp(k0[n].r, k1[n].r), lerp(k0[n].g, k1[n].g),
                lerp(k0[n].b, k1[n].b));
    put_rgb(current(sphere.colours, 4), 0, 0, 0);
    sphere.shape = {.radius = 0, .width_bc = i16(radius), .offset_a = 0, .width_cd = 1024};
    std::copy(s->position.get(), s->position.get() + 4, sphere.position);
    sphere.depth_bias = i16(-150 * radius / 3584);
    sphere.flags = FX_FLAG_COLORS;
    sphere.instance->draw(sphere.instance->work);
    if (c >= kParticleFirst && c < kParticleEnd) {
        particle_spawn(s);
        particle_spawn(s);
    }
    ++sphere.counter;
}

// A particle is drawn 81 times, at progress 0, 51 and so on up to 4080; the next sum, 4131, is cut
// to 4096. One idle run moves it to 4097, and the run after that releases it, so its instance
// outlasts the last draw by a full run. A slot is therefore taken for 83 runs.
void particles_step(BossDefeatSequence* s) {
    const i32* centre = s->position;
    for (u32 n = 0; n < kDefeatParticles; ++n) {
        DefeatParticle& p = s->particles[n];
        if (!p.active) continue;
        if (p.progress < 4096) {
            p.size = 2;
            Matrix m{};
            rot_matrix_z(p.pitch, &m);
            rotate_matrix_y(p.yaw, &m);
            // Squared falloff: the particle closes in fast at first and slows near the centre. A
            // start distance of 4096 is already down to 1024 at progress 2048.
            const i32 d = (((4096 - p.progress) * (4096 - p.progress) >> 12) * p.start_distance) >> 12;
            const ShortVector v{i16(d), 0, 0, 0};
            LongVector offset;
            apply_matrix(&m, &v, &offset);
            p.position[0] = centre[0] + 32 * offset.x;
            p.position[1] = centre[1] + 32 * offset.y;
            p.position[2] = centre[2] + 32 * offset.z;
            p.position[3] = centre[3];
            // Blue rises twice as fast as red and green: at progress 2048 the word has 64, 64,
            // 128, and blue holds there while the others catch up.
            const i32 rg = (p.progress * 128) >> 12;
            const i32 blue = p.progress < 2048 ? (p.progress * 128) >> 11 : 128;
            p.colours[g_packet_buffer_index] = colour_word(rg, rg, blue, 0);
            p.instance->draw(p.instance->work);
            p.progress = std::min(p.progress + 51, 4096);
        } else if (p.progress == 4096) {
            p.progress = 4097;
        } else {
            release_slot(p.instance);
            p.active = 0;
        }
    }
}

// The level climbs from 0 to 255 in two frames (about 74 at k = 1), eases from 255 towards 239
// until k = 32, then falls from 238 towards 0 over the last 190 frames.
i32 flash_level(i32 k) {
    if (k < 2) return 255 + ((-fixed_cos(1024 * k / 2) * 255) >> 12);
    if (k == 2) return 255;
    if (k < 32) return 247 + ((fixed_cos(2048 * (k - 3) / 29) * 8) >> 12);
    return 119 + ((fixed_cos(2048 * (k - 32) / 190) * 119) >> 12);
}

void flash_step(BossDefeatSequence* s) {
    DefeatFlash& flash = *s->flash;
    if (s->frame == kFlashStartFrame) {
        flash.state = kDefeatBlockRunning;
        flash.counter = 0;
    }
    if (flash.state != kDefeatBlockRunning || flash.counter >= kFlashEnd) return;
    const i32 b = flash_level(flash.counter);
    put_rgb(flash.colours[g_packet_buffer_index], b, b, b);
    // The run function clears the byte at the start of each run, so this 1 lasts from frame 182
    // until the next run; a spawner has to look at it every frame.
    if (flash.counter == kFlashPeak && s->signal) *s->signal = 1;
    flash.instance->draw(flash.instance->work);
    ++flash.counter;
}

void rays_start(BossDefeatSequence* s) {
    for (const RayRow& row : kRayRows) {
        if (row.frame != s->frame) continue;
        DefeatRay* ray = free_slot<DefeatRay, kDefeatRays>(s->rays);
        if (!ray) continue;
        EffectInstance* instance = create(s->copy, kBossDefeatRows[s->copy].ray);
        if (!instance) continue;
        ray->length = kRayLength;
        ray->angles[0] = row.angle;
        ray->angles[1] = kRayHalfWidth;
        ray->angles[2] = kRayThird;
        auto* w = work_of<FxWedgeWork>(instance);
        w->position = as_vector(s->position);
        w->radius = &ray->length;
        w->angles = ray->angles;
        w->colors = ray->colours;
        if (!start(instance)) continue;
        ray->instance = instance;
        ray->speed = row.speed;
        ray->progress = 0;
        ray->active = 1;
    }
}

void rays_step(BossDefeatSequence* s) {
    for (u32 n = 0; n < kDefeatRays; ++n) {
        DefeatRay& ray = s->rays[n];
        if (!ray.active) continue;
        if (ray.progress < 4096) {
            ray.length = kRayLength;
            // The angle moves before the first draw, so the ray with angle 512 and speed 85 first
            // appears at 597. It is drawn eleven times, at progress 0 to 4090.
            ray.angles[0] = u16(ray.angles[0] + ray.speed);
            ray.angles[1] = kRayHalfWidth;
            ray.angles[2] = kRayThird;
            constexpr u32 kWhite = grey_word(255, kModeAdditive), kGrey = grey_word(191, kModeAdditive);
            const u32 colours[4] = {kWhite, kWhite, kGrey, kGrey};
            std::copy(colours, colours + 4, ray.colours);
            ray.instance->draw(ray.instance->work);
            ray.progress = std::min(ray.progress + 409, 4096);
        } else if (ray.progress == 4096) {
            ray.progress = 4097;
        } else {
            release_slot(ray.instance);
            ray.active = 0;
        }
    }
}

// The position is copied, so unlike the sphere the item stays where the boss was on this frame.
// The item belongs to the effect pool: the sequence keeps no pointer to it and does not release
// it. Its setup reads these fields, so it must not run before they are written.
void fade_item_spawn(BossDefeatSequence* s, DefeatFadeKind kind, i16 yaw) {
    auto* item =
        reinterpret_cast<BossDefeatFadeItem*>(spawn_effect(kBossDefeatRows[s->copy].fade_item_row));
    if (!item) return;
    std::copy(s->position.get(), s->position.get() + 4, item->position);
    item->kind = kind;
    item->yaw = yaw;
}

void fade_items_start(BossDefeatSequence* s) {
    if (s->frame == kDomeFrame) fade_item_spawn(s, kFadeDome, 0);
    if (s->frame == kShockSphereFrame) fade_item_spawn(s, kFadeShockSphere, 0);
    for (const RingItem& ring : kRingItems)
        if (s->frame == ring.frame) fade_item_spawn(s, kFadeShockRing, ring.yaw);
}

// Strength climbs from 64 to 131 by frame 135, nothing is requested from 136 to 172, 255 holds
// from 173 to 180, and then it falls by one a frame from 255 at 181 to 1 at 435.
void vibration_step(i32 f) {
    if (f < 136)
        vibration_request(u8(64 + (f >> 1)), 1);
    else if (f >= 173 && f <= 180)
        vibration_request(255, 1);
    else if (f >= 181 && f <= 435)
        vibration_request(u8(436 - f), 1);
}

}  // namespace

i32 boss_defeat_sequence_run(void* record) {
    auto* s = static_cast<BossDefeatSequence*>(record);
    const i32 f = s->frame;
    if (s->signal) *s->signal = 0;
    if (f == kMusicFadeFrame) bgm_fade_in_game(3);
    if (f == kFirstSoundFrame) se_play(1, 47);
    if (f == kBurstSoundFrame) {
        se_play(1, 48);
        se_play(1, 46);
        se_play(1, 37);
    }
    vibration_step(f);
    // The 652nd run releases everything at once, so the presentation lasts
    // 652 frames from its first run.
    if (f > kLastTimelineFrame) {
        s->header.state = boss_defeat_sequence_end;
        return 1;
    }
    // Spawning steps come before the steps that draw: sphere_step feeds particles_step and
    // rays_start feeds rays_step, so new particles and rays are placed and drawn on the frame they
    // begin.
    sphere_step(s);
    particles_step(s);
    flash_step(s);
    rays_start(s);
    rays_step(s);
    fade_items_start(s);
    s->frame = f + 1;
    return 0;
}

i32 boss_defeat_sequence_end(void* record) {
    auto* s = static_cast<BossDefeatSequence*>(record);
    sequence_release(s);
    s->header.state = nullptr;
    return 0;
}

// ---- Fade items ------------------------------------------------------------------

namespace {

// Returns the instance unstarted; boss_defeat_fade_item_setup starts it, as it does for the other
// two shapes. Colours 0 and 4 stay black for the item's life, and the run function brings up red
// in colours 1 to 3.
EffectInstance* dome_create(BossDefeatFadeItem* item) {
    EffectInstance* instance = create(item->copy, kBossDefeatRows[item->copy].dome);
    if (!instance) return nullptr;
    item->dome_shape = {.radius = 0, .height0 = 0, .width2 = 64, .height1 = 0, .offset0 = -128, .height2 = 0,
                        .width3 = 128, .height3 = 0};
    for (u32 n = 0; n < 5; ++n)
        set_colour(item->colours, n, colour_word(0, 0, 0, n == 2 ? kCodeFlatQuad : kCodeGouraudQuad));
    rot_matrix_x(-fixed_atan2(-item->position[2], item->position[1]), &item->rotation);
    item->flags = FX_FLAG_COLORS;
    auto* w = work_of<FxTieredRingWork>(instance);
    w->position = as_vector(item->position);
    w->shape = &item->dome_shape;
    w->colors = item->colours;
    w->kinds[0] = FX_KIND_MODE_G4;
    w->kinds[1] = FX_KIND_MODE_F4;
    w->kinds[2] = FX_KIND_MODE_G4;
    w->count = 48;
    w->rotation = &item->rotation;
    w->flags = &item->flags;
    return instance;
}

EffectInstance* shock_sphere_create(BossDefeatFadeItem* item) {
    EffectInstance* instance = create(item->copy, kBossDefeatRows[item->copy].sphere);
    if (!instance) return nullptr;
    item->sphere_shape = {.radius = 0, .width_bc = 64, .offset_a = -896, .width_cd = 896};
    const u32 black = colour_word(0, 0, 0, kCodeGouraudQuad), grey = grey_word(160, kCodeGouraudQuad);
    set_colour(item->colours, 0, black);
    set_colour(item->colours, 1, grey);
    set_colour(item->colours, 2, grey_word(255, kCodeFlatQuad));
    set_colour(item->colours, 3, grey);
    set_colour(item->colours, 4, black);
    item->flags = 0;
    auto* w = work_of<FxGlowRingWork>(instance);
    w->position = as_vector(item->position);
    w->shape = &item->sphere_shape;
    w->colors = item->colours;
    w->kinds[0] = FX_KIND_MODE_G4;
    w->kinds[1] = FX_KIND_MODE_F4;
    w->kinds[2] = FX_KIND_MODE_G4;
    w->count = 48;
    w->flags = &item->flags;
    return instance;
}

// The ring reaches from the item to the floor: R = 4/3 of that distance.
i32 shock_ring_radius(const i32* position) {
    // The shift by 5 drops to the coarser units of the ring's radius; at y = 0, b is -16385 >> 5 =
    // -513. The squares are summed in 64 bits because they can pass 31 bits, in which case the
    // wide root takes over.
    const i64 a = (-i64(position[2])) >> 5, b = (-16385 - i64(position[1])) >> 5;
    const i64 sum = a * a + b * b;
    const i64 root = sum <= 0x7FFFFFFF ? fixed_sqrt(i32(sum)) : fixed_sqrt_wide(sum);
    return i32(4 * root / 3);
}

EffectInstance* shock_ring_create(BossDefeatFadeItem* item) {
    EffectInstance* instance = create(item->copy, kBossDefeatRows[item->copy].ring);
    if (!instance) return nullptr;
    item->ring_radius = shock_ring_radius(item->position);
    item->ring_shape = {.radius = 0, .height_inner = 0, .width = 192, .height_outer = 0};
    set_colour(item->colours, 0, grey_word(128, kCodeTexturedQuad));
    item->texture = &kRingTexture;
    rot_matrix_y(item->yaw, &item->rotation);
    item->flags = FX_FLAG_COLORS;
    auto* w = work_of<FxPlaneRingWork>(instance);
    w->position = as_vector(item->position);
    w->shape = &item->ring_shape;
    w->colors = item->colours;
    w->texture = &item->texture;
    w->kind = FX_KIND_FT4;
    w->count = 48;
    w->rotation = &item->rotation;
    w->flags = &item->flags;
    return instance;
}

i32 fade_item_end(BossDefeatFadeItem* item) {
    release_slot(item->instance);
    item->header.state = nullptr;
    return 0;
}

}  // namespace

i32 boss_defeat_fade_item_setup(BossDefeatFadeItem* item) {
    EffectInstance* instance = nullptr;
    switch (item->kind) {
        case kFadeDome: instance = dome_create(item); break;
        case kFadeShockSphere: instance = shock_sphere_create(item); break;
        case kFadeShockRing: instance = shock_ring_create(item); break;
        default: break;  // no such kind: the item ends
    }
    if (!instance || !start(instance)) {
        item->header.state = nullptr;
        return 0;
    }
    item->instance = instance;
    item->progress = 0;
    item->header.state = boss_defeat_fade_item_run;
    return 1;
}

// Progress moves in steps of 22 for the dome (187 draws), 409 for the shock sphere (11) and 20 for
// a ring (205); the first run that finds it beyond 4096 releases the instance without drawing.
i32 boss_defeat_fade_item_run(void* record) {
    auto* item = static_cast<BossDefeatFadeItem*>(record);
    const i32 p = item->progress;
    if (p > 4096) return fade_item_end(item);
    switch (item->kind) {
        case kFadeDome: {
            item->dome_shape.radius = i16(p);
            if (p < 256 || p > 3840) {
                // The fade-out relies on wrapping to 8 bits: at p = 3850, -10 * 128 / 256 - 128 is
                // -133, which becomes 123. The level thus drops from 128 towards 0 between 3840
                // and 4096, mirroring the rise below 256.
                const u8 v = p < 256 ? u8(p * 128 / 256) : u8((3840 - p) * 128 / 256 - 128);
                const u8 side = u8((v * 5) >> 3);
                for (u32 n : {1u, 3u}) {
                    u32& w = current(item->colours, n);
                    w = (w & ~0xFFu) | side;
                }
                u32& middle = current(item->colours, 2);
                middle = (middle & ~0xFFu) | v;
                item->flags = FX_FLAG_COLORS;
            } else {
                item->flags = 0;
            }
            item->progress = p + 22;
            break;
        }
        case kFadeShockSphere:
            item->sphere_shape.radius = i16((p * 199) >> 8);
            item->progress = p + 409;
            break;
        default: {
            item->ring_shape.radius = i16((i64(item->ring_radius) * p) >> 12);
            if (p < 768 || p > 2560) {
                // Falls half as fast as it rises: p = 600 gives 100 on the way up, and p = 3520
                // gives 48 on the way down.
                const i32 v = p < 768 ? p * 128 / 768 : (2560 - p) * 128 / 1536 + 128;
                put_rgb(current(item->colours, 0), v, v, v);
                item->flags = FX_FLAG_COLORS;
            } else {
                item->flags = 0;
            }
            // True for one step only: p = 3260, whose next value 3280 passes 3276. A test for
            // equality would miss, as p moves in steps of 20.
            if (p < 3276 && 3276 <= p + 20) se_play(1, 45);
            item->progress = p + 20;
            break;
        }
    }
    item->instance->draw(item->instance->work);
    return 0;
}

// ---- Puffs -------------------------------------------------------------------------

i32 boss_defeat_puff_setup(BossDefeatPuff* puff) {
    EffectInstance* instance = create(puff->copy, kBossDefeatRows[puff->copy].puff);
    if (!instance) {
        puff->header.state = nullptr;
        return 0;
    }
    puff->rotation = g_identity_matrix;
    puff->texture = &kPuffTexture;
    puff->flags = 0;
    auto* w = work_of<FxPlateWork>(instance);
    w->position = as_vector(puff->position);
    w->half_size = &puff->size;
    w->colors = puff->colours;
    w->texture = &puff->texture;
    w->rotation = &puff->rotation.m[0][0];
    w->flags = &puff->flags;
    if (!start(instance)) {
        puff->header.state = nullptr;
        return 0;
    }
    puff->instance = instance;
    puff->progress = 0;
    puff->header.state = boss_defeat_puff_run;
    return 1;
}

// The puff grows from 0 to 449 and fades from grey 128 to 1 over 92 draws, p = 0 to 4095 in steps
// of 45. The position moves after the draw, so the first frame shows the puff at its spawn point.
i32 boss_defeat_puff_run(void* record) {
    auto* puff = static_cast<BossDefeatPuff*>(record);
    const i32 p = puff->progress;
    if (p > 4096) {
        release_slot(puff->instance);
        puff->header.state = nullptr;
        return 0;
    }
    puff->size = i16((450 * p) >> 12);
    const i32 grey = 128 - ((p * 128) >> 12);
    puff->colours[g_packet_buffer_index] = colour_word(grey, grey, grey, 0);
    puff->progress = p + 45;
    puff->instance->draw(puff->instance->work);
    // Drift against the camera: a factor of 2048 moves half as far as it.
    for (int a = 0; a < 3; ++a)
        puff->position[a] -= i32((i64(puff->drift[a]) * g_camera_state.motion_camera[a]) >> 12);
    return 0;
}

// Takes the puff row of kDefeatStage15 and no other. Records not in state 1 are passed over, and a
// failed spawn does not use up the limit: the walk goes on to the next record. The result is 1
// when at least one puff was spawned; a null list or a limit of 0 gives 0.
i32 boss_defeat_puffs_spawn(CentroidList* list, i32 depth_offset, i32 limit) {
    if (!list) return 0;
    const u16 row = kBossDefeatRows[kDefeatStage15].puff_row;
    i32 spawned = 0;
    CentroidRecord* records = list->records();
    for (u32 i = 0; i < list->primitive_count && spawned < limit; ++i) {
        const CentroidRecord& r = records[i];
        if (r.state != 1) continue;
        auto* puff = reinterpret_cast<BossDefeatPuff*>(spawn_effect(row));
        if (!puff) continue;
        puff->position[0] = r.crossing_x;
        puff->position[1] = r.crossing_y;
        puff->position[2] = r.fade_value + depth_offset - 65536;
        puff->drift[0] = kPuffDrift;
        puff->drift[1] = kPuffDrift;
        puff->drift[2] = 0;
        ++spawned;
    }
    return spawned > 0 ? 1 : 0;
}

// ---- Sparks -------------------------------------------------------------------------

i32 boss_defeat_spark(void* record) {
    auto* spark = static_cast<BossDefeatSpark*>(record);
    auto* packets = alloc_words_for<DefeatSparkPackets>(2);
    if (!packets) {
        spark->header.state = nullptr;
        return 0;
    }
    // One packet per buffer, each with its draw mode linked to the dot after it, so that the mode
    // is set before the dot is drawn. Code and link are written once; the run function changes
    // colour and place.
    for (int b = 0; b < 2; ++b) {
        DefeatSparkPackets& p = packets[b];
        p.prim.code = kSparkDotCode;
        set_draw_mode_prim(reinterpret_cast<u32*>(&p.mode), kSparkPage);
        set_link_word_true(&p.mode.tag, addr32(&p.prim));
    }
    spark->packets = packets;
    spark->frame = 0;
    spark->header.state = boss_defeat_spark_run;
    return 1;
}

i32 boss_defeat_spark_run(void* record) {
    auto* spark = static_cast<BossDefeatSpark*>(record);
    const i32 n = spark->frame, fade = spark->fade;
    // A spark with fade 16 lives through frames 0 to 20 and is freed on 21. With fade 0 it still
    // has frame 4, and the test for n >= 4 keeps the first four frames even when fade is negative.
    if (n >= 4 && n > fade + 4) {
        mem_free(spark->packets);
        spark->packets = nullptr;
        spark->header.state = nullptr;
        return 0;
    }
    // A fade of 0 frames (or less) leaves only full-level frames.
    const i32 level = n < 4 || fade <= 0 ? 4096 : (4 - n) * 4096 / fade + 4096;
    DefeatSparkPackets& p = spark->packets[g_packet_buffer_index];
    // With fade 16, n = 4 still gives the full 255, n = 12 gives level 2048 and v = 127, and n =
    // 20 gives black.
    const i32 v = (level * 255) >> 12;
    p.prim.r = u8(v);
    p.prim.g = u8(v);
    p.prim.b = 0;
    FxAnchor anchor;
    if (fx_anchor_project(as_vector(spark->position), false, &anchor)) {
        p.prim.xy = anchor.xy;
        ot_link_pair(&g_current_ot[anchor.depth >> 2], &p);
    }
    for (int a = 0; a < 3; ++a) {
        spark->position[a] += spark->velocity[a];
        // Integer division rounds towards zero, so 21 goes to 20, then 19, and a speed of 1 or -1
        // becomes 0: the spark comes to a full stop.
        spark->velocity[a] = spark->velocity[a] * 20 / 21;
    }
    spark->frame = n + 1;
    return 0;
}

// ---- Spawning ------------------------------------------------------------------------

namespace {

constexpr ObjectState* kSequenceEntries[kDefeatCopyCount] = {
    boss_defeat_sequence, boss_defeat_sequence_copy2, boss_defeat_sequence_copy3, boss_defeat_sequence_copy4,
    boss_defeat_sequence_copy5, boss_defeat_sequence_copy6, boss_defeat_sequence_copy7,
};

}  // namespace

// Both pointers are kept: position is read and signal written while the sequence runs, so they
// have to stay valid until it ends. signal may be null. When no sequence could be spawned it is
// set to 1 at once, as after a failed setup.
EffectRecord* boss_defeat_spawn(u32 effect_id, const i32* position, u8* signal) {
    EffectRecord* e = spawn_effect(effect_id);
    if (e && std::find(std::begin(kSequenceEntries), std::end(kSequenceEntries), e->state.get()) ==
                 std::end(kSequenceEntries)) {
        // Not a defeat sequence's row: the pool frees the record unrun.
        e->state = nullptr;
        e = nullptr;
    }
    if (!e) {
        if (signal) *signal = 1;
        return nullptr;
    }
    auto* s = reinterpret_cast<BossDefeatSequence*>(e);
    s->position = position;
    s->signal = signal;
    return e;
}

// ---- The stages' effect rows ---------------------------------------------------------

namespace {

template <BossDefeatCopy C>
constexpr BossDefeatTypeRow sequence_row() {
    return {kBossDefeatRows[C].stage_id, kBossDefeatRows[C].sequence_row, boss_defeat_sequence_n<C>,
            sizeof(BossDefeatSequence)};
}
template <BossDefeatCopy C>
constexpr BossDefeatTypeRow fade_item_row() {
    return {kBossDefeatRows[C].stage_id, kBossDefeatRows[C].fade_item_row, boss_defeat_fade_item_n<C>,
            sizeof(BossDefeatFadeItem)};
}
template <BossDefeatCopy C>
constexpr BossDefeatTypeRow puff_row() {
    return {kBossDefeatRows[C].stage_id, kBossDefeatRows[C].puff_row, boss_defeat_puff_n<C>, sizeof(BossDefeatPuff)};
}
template <BossDefeatCopy C>
constexpr BossDefeatTypeRow spark_row() {
    return {kBossDefeatRows[C].stage_id, kBossDefeatRows[C].spark_row, boss_defeat_spark, sizeof(BossDefeatSpark)};
}

}  // namespace

// Puff rows exist for three of the copies and spark rows for two. An effect added to another stage
// needs its row here as well as its number in kBossDefeatRows.
const BossDefeatTypeRow g_boss_defeat_type_rows[] = {
    sequence_row<kDefeatStage12>(), fade_item_row<kDefeatStage12>(), puff_row<kDefeatStage12>(),
    sequence_row<kDefeatStage13>(), fade_item_row<kDefeatStage13>(), spark_row<kDefeatStage13>(),
    sequence_row<kDefeatStage14>(), fade_item_row<kDefeatStage14>(),
    sequence_row<kDefeatStage15>(), fade_item_row<kDefeatStage15>(), puff_row<kDefeatStage15>(),
    spark_row<kDefeatStage15>(),
    sequence_row<kDefeatStage16>(), fade_item_row<kDefeatStage16>(), puff_row<kDefeatStage16>(),
    sequence_row<kDefeatStage19>(), fade_item_row<kDefeatStage19>(),
    sequence_row<kDefeatStage9>(), fade_item_row<kDefeatStage9>(),
};
const u32 g_boss_defeat_type_row_count = std::size(g_boss_defeat_type_rows);
