/*
 * Runs the short-lived flat effects: explosion, smoke and dust sprites, sparks, a muzzle streak
 * and a timed burst that spawns other effects. For the sprites, effect_sprite_init looks up a row
 * of kKinds by type id, applies its one-time changes and installs a state function, and sprite_run
 * then moves, projects, sizes and steps the script until it ends. Growing sprites reuse the
 * header's flags word as a frame counter, so init must read the silent and world bits first.
 * Sparks and streaks are aimed when spawned by a screen angle kept in angles[2]. The burst
 * sequence draws nothing itself and walks g_burst_sequence row by row.
 */
#include "game/play/effects/effect_sprites.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/effect_draw.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/stage_ids.h"

using effect_draw::Strip;
using effect_draw::script;

namespace {

// ---- Scripts ----------------------------------------------------------------

constexpr i16 kPageExplosion = 41, kPageExplosionB = 42, kPageStage34 = 44, kPageSmoke = 13;
constexpr i16 kClutFire = 0x44F3, kClutFireB = 0x4533, kClutFireAlt = 0x4573, kClutStage34 = 0x4673,
              kClutStage34Alt = 0x4633;

// Explosion script 1: 56 frames.
constexpr auto kExplosion1 = script<14>({kClutFire, kPageExplosion, 0, 0, 32, 32, 8, 3, 3, false});
// Stages 3 and 4 use their own page, where the three explosions are stacked at v 0, 64 and 128.
// With 8 cells across, frame 8 starts the second row at u 0, v + 32.
constexpr auto kExplosion1Stage34 = script<14>({kClutStage34, kPageStage34, 0, 0, 32, 32, 8, 3, 3, false});
// Explosion script 2: 56 frames, normal and alternative colours.
constexpr auto kExplosion2 = script<14>({kClutFireB, kPageExplosionB, 0, 0, 32, 32, 8, 3, 3, false});
// Same cells as kExplosion2 with another colour table; init picks between them by bit 0 of the
// work word.
constexpr auto kExplosion2Alt = script<14>({kClutFireAlt, kPageExplosionB, 0, 0, 32, 32, 8, 3, 3, false});
constexpr auto kExplosion2Stage34 = script<14>({kClutStage34, kPageStage34, 0, 64, 32, 32, 8, 3, 3, false});
constexpr auto kExplosion2Stage34Alt = script<14>({kClutStage34Alt, kPageStage34, 0, 64, 32, 32, 8, 3, 3, false});
// Explosion script 3: 47 frames.
constexpr auto kExplosion3 = script<15>({kClutFire, kPageExplosion, 0, 64, 32, 32, 8, 2, 4, false});
// Fourteen frames of 3 and a last one of 5 make 47.
constexpr auto kExplosion3Stage34 = script<15>({kClutStage34, kPageStage34, 0, 128, 32, 32, 8, 2, 4, false});
// Durations are stored less one: 1 here means 2 frames a cell, 8 x 2 = 16.
constexpr auto kSmoke = script<8>({0x46F4, kPageSmoke, 0, 128, 32, 32, 8, 1, 1, false});          // 16 frames
constexpr auto kDust = script<3>({0x4734, kPageSmoke, 0, 160, 32, 32, 8, 2, 2, false});           // 9
// Starts at u 96, just right of the three 32-texel dust cells on the same row.
constexpr auto kSmall12 = script<4>({0x4774, kPageSmoke, 96, 160, 16, 16, 8, 2, 2, false});       // 12
constexpr auto kSmall5 = script<5>({0x47B4, kPageSmoke, 96, 176, 16, 16, 8, 0, 0, false});        // 5
constexpr auto kFlash = script<4>({0x45B2, kPageExplosionB, 0, 192, 32, 32, 8, 0, 0, false});     // 4
// Eight cells of 16 texels from u 128 end exactly at the page's edge, 256, so a ninth would not
// fit in this row.
constexpr auto kOriented = script<8>({0x4572, kPageExplosionB, 128, 192, 16, 32, 8, 1, 1, false}); // 16
constexpr auto kShotBurst = script<6>({kClutFire, kPageExplosion, 0, 160, 32, 32, 8, 2, 2, false}); // 18
constexpr auto kBurst = script<7>({kClutFireB, kPageExplosionB, 0, 96, 32, 32, 8, 3, 3, false});   // 28
constexpr auto kSpark = script<5>({0x4572, kPageExplosionB, 0, 224, 16, 16, 8, 0, 0, false});      // 5
// The five cells that follow kSpark's on the same row; the aimed sparks use these.
constexpr auto kSpark2 = script<5>({0x4572, kPageExplosionB, 80, 224, 16, 16, 8, 0, 0, false});    // 5
// Pins the lengths at compile time, so a changed cell count or duration fails the build instead of
// quietly altering an effect's life.
static_assert(effect_draw::script_frames(kExplosion1) == 56 && effect_draw::script_frames(kExplosion2) == 56 &&
              effect_draw::script_frames(kExplosion3) == 47 && effect_draw::script_frames(kSmoke) == 16 &&
              effect_draw::script_frames(kDust) == 9 && effect_draw::script_frames(kSmall12) == 12 &&
              effect_draw::script_frames(kSmall5) == 5 && effect_draw::script_frames(kFlash) == 4 &&
              effect_draw::script_frames(kOriented) == 16 && effect_draw::script_frames(kShotBurst) == 18 &&
              effect_draw::script_frames(kBurst) == 28 && effect_draw::script_frames(kSpark) == 5);

// ---- Kinds ------------------------------------------------------------------

enum class Run : u8 { kDrift, kGrow1, kGrow2, kDriftNoCull };
// What effect_sprite_init changes once, before the first run; Run by contrast picks the behaviour
// on each frame.
enum class Adjust : u8 { kNone, kGrow, kCounter, kOriented, kDust, kFlash };

// One table row per behaviour. The script is chosen first by stage, then by bit 0 of the record's
// work word.
struct Kind {
    i16 sound;                         // bank 1; -1 none
    const AnimScriptEntry* scripts[2][2];  // [stage 3 or 4][alternative tables]
    Run run;
    Adjust adjust;
    bool semi;
};

// Puts one script in all four slots, so init can index the table without asking whether a kind has
// variants.
constexpr Kind sprite_kind(const AnimScriptEntry* script, i16 sound, Run run, Adjust adjust = Adjust::kNone,
                           bool semi = false) {
    return {sound, {{script, script}, {script, script}}, run, adjust, semi};
}

// Indexed by KindRow, so the rows must keep that enum's order.
const Kind kKinds[] = {
    // kind 1: types 0, 17
    {40, {{kExplosion1.data(), kExplosion1.data()}, {kExplosion1Stage34.data(), kExplosion1Stage34.data()}},
     Run::kGrow1, Adjust::kGrow, false},
    // kind 2: types 21, 32
    {41, {{kExplosion2.data(), kExplosion2Alt.data()}, {kExplosion2Stage34.data(), kExplosion2Stage34Alt.data()}},
     Run::kGrow2, Adjust::kGrow, false},
    // kind 3: type 29
    {41, {{kExplosion3.data(), kExplosion3.data()}, {kExplosion3Stage34.data(), kExplosion3Stage34.data()}},
     Run::kGrow2, Adjust::kGrow, false},
    sprite_kind(kSmoke.data(), 50, Run::kDrift, Adjust::kNone, true),      // kind 4: type 20
    sprite_kind(kDust.data(), -1, Run::kDrift, Adjust::kDust),             // kind 5: type 30
    sprite_kind(kSmall12.data(), -1, Run::kDrift),                         //         type 38
    sprite_kind(kSmall5.data(), -1, Run::kDrift),                          //         type 39
    sprite_kind(kFlash.data(), -1, Run::kDrift, Adjust::kFlash, true),     //         type 40
    sprite_kind(kOriented.data(), 42, Run::kDrift, Adjust::kOriented),     // kind 6: type 18
    sprite_kind(kShotBurst.data(), 42, Run::kDriftNoCull),                 // kind 7: type 22
    sprite_kind(kBurst.data(), 41, Run::kGrow1, Adjust::kCounter),         // kind 8: type 34
};
enum KindRow { kKind1, kKind2, kKind3, kKindSmoke, kKindDust, kKindSmall12, kKindSmall5, kKindFlash, kKindOriented,
               kKindShotBurst, kKindBurst, kKindRows };
// Catches a missing or extra row, but not two rows swapped.
static_assert(std::size(kKinds) == kKindRows);

// Types that share a row differ only by what init does with the type id. An unknown type gives
// null, and init then ends the record.
const Kind* kind_of(u32 type) {
    switch (type) {
        case kEffectExplosionSprite1:
        case kEffectExplosionSprite1b: return &kKinds[kKind1];
        case kEffectExplosionSprite2:
        case kEffectExplosionSprite2b: return &kKinds[kKind2];
        case kEffectExplosionSprite3: return &kKinds[kKind3];
        case kEffectSmokePuff: return &kKinds[kKindSmoke];
        case kEffectDustPuff: return &kKinds[kKindDust];
        case kEffectSmallSprite12: return &kKinds[kKindSmall12];
        case kEffectSmallSprite5: return &kKinds[kKindSmall5];
        case kEffectFlashSprite: return &kKinds[kKindFlash];
        case kEffectOrientedSprite: return &kKinds[kKindOriented];
        case kEffectShotBurst: return &kKinds[kKindShotBurst];
        case kEffectBurstSprite: return &kKinds[kKindBurst];
        default: return nullptr;
    }
}

// Growing kinds count their frames in the flags word.
i16& frame_counter(SpriteEffect* e) { return reinterpret_cast<i16&>(e->header.flags); }

// Size factors for the first four frames, 4.12: half size, 1.125, 1.25, 0.625, then the plain
// size.
constexpr i32 kGrow1[4] = {2048, 4608, 5120, 2560};
// A larger swell, from 0.9375 up to about 2.16; after the fourth frame the size stays at 13/16.
constexpr i32 kGrow2[4] = {3840, 8448, 8832, 4992};

// The common frame step. Velocity loses 1/16 before it is added: 1,600 moves the sprite by 1,500.
// Because the shift rounds down, a positive speed under 16 no longer fades.
i32 sprite_run(SpriteEffect* e, Run run) {
    EffectRecord& h = e->header;
    for (int i = 0; i < 3; ++i) {
        h.second[i] -= h.second[i] >> 4;
        h.position[i] += h.second[i];
    }
    // The growing kinds count frames in the flags word: the mode byte keeps
    // the world bit.
    ScreenPoint sp{};
    const bool projected = project_point(&sp, e->sprite.flags & kEffectWorld, h.position, h.depth_bias) == 0;
    if (run == Run::kDriftNoCull) {
        // The shot burst keeps its timing without a point: the script steps
        // and nothing is linked.
        if (!projected) sp = {};
        // Shifted by 11 where the other kinds use 12, so the shot burst is drawn at twice the size
        // for the same scale.
        const u16 size = u16((h.scale * sp.scale) >> 11);
        return sprite_anim_step(&e->sprite, &sp.x, projected ? sp.ot_entry : 0, size, 0) ? effect_draw::end(e) : 0;
    }
    // The other kinds have no such grace: a point that can't be projected ends the effect at once.
    if (!projected) return effect_draw::end(e);
    i32 factor = sp.scale;
    u32 size;
    if (run == Run::kDrift) {
        size = u32(h.scale * factor) >> 12;
    } else {
        // Init stores 0xFFFF, which reads as -1 here, so the first frame gets index 0 of the
        // table.
        const i16 n = ++frame_counter(e);
        const i32* table = run == Run::kGrow1 ? kGrow1 : kGrow2;
        if (n >= 0 && n < 4) factor = (factor * table[n]) >> 12;
        else if (run == Run::kGrow2 && n >= 4) factor = factor * 13 / 16;
        size = u32(h.scale * factor) >> 12;
        // The test looks at the low 16 bits, the part handed on below: 40,000 becomes 32,767.
        if (run == Run::kGrow2 && (size & 0xFFFF) > 32768) size = 32767;
    }
    // A nonzero answer means the script is over, and the record is given back.
    const i32 r = sprite_anim_step(&e->sprite, &sp.x, sp.ot_entry, u16(size), i16(h.angles[2]));
    return r ? effect_draw::end(e) : 0;
}

// A state function receives just the record, so each Run value needs an entry of its own.
i32 sprite_grow1(void* record) { return sprite_run(static_cast<SpriteEffect*>(record), Run::kGrow1); }
i32 sprite_grow2(void* record) { return sprite_run(static_cast<SpriteEffect*>(record), Run::kGrow2); }
i32 sprite_drift_no_cull(void* record) { return sprite_run(static_cast<SpriteEffect*>(record), Run::kDriftNoCull); }

// Also serves as an index: false and true select row 0 or 1 of a kind's scripts.
bool stage_3_or_4() { return g_stage_id == kStage3 || g_stage_id == kStage4; }

}  // namespace

i32 effect_sprite_drift_run(void* record) { return sprite_run(static_cast<SpriteEffect*>(record), Run::kDrift); }

// The order matters: sound, script and mode are settled from the flags and work words before the
// adjustment step may replace the flags with a counter.
i32 effect_sprite_init(void* record) {
    auto* e = static_cast<SpriteEffect*>(record);
    EffectRecord& h = e->header;
    const Kind* kind = kind_of(h.type_id);
    if (!kind) return effect_draw::end(e);
    // This type is the same explosion in the alternative colours; setting the bit here saves its
    // spawners from doing so.
    if (h.type_id == kEffectExplosionSprite2b) h.work |= 1;
    if (kind->sound >= 0 && !(h.flags & kEffectSilent)) se_play(1, kind->sound);
    anim_sprite_init(&e->sprite, kind->scripts[stage_3_or_4()][h.work & 1]);
    // The world bit is copied into the sprite's mode, where sprite_run reads it after the flags
    // word is gone.
    sprite_anim_set_mode(&e->sprite, u8((kind->run == Run::kDriftNoCull ? 0 : kAnimCull) | (h.flags & kEffectWorld)));
    h.angles[2] = 0;
    switch (kind->adjust) {
        case Adjust::kGrow:
            // Enlarges by 4/3, so 4,096 becomes 5,461. From 24,576 on the product would reach
            // 32,768, hence the cap.
            h.scale = h.scale >= 24576 ? 32767 : u16(h.scale * 4 / 3);
            h.flags = 0xFFFF;
            break;
        case Adjust::kCounter: h.flags = 0xFFFF; break;
        // Turns the 3D orientation into one screen angle, once, so later camera turns don't change
        // it. The third input is already 0 from the line above the switch; only the first two come
        // from the spawner.
        case Adjust::kOriented: {
            const LongVector p{h.position[0], h.position[1], h.position[2]};
            const i16 a[3] = {i16(h.angles[0]), i16(h.angles[1]), i16(h.angles[2])};
            h.angles[2] = u16(h.flags & kEffectWorld ? orientation_screen_angle_world(&p, a)
                                                     : orientation_screen_angle(&p, a));
            h.angles[0] = h.angles[1] = 0;
            break;
        }
        // Dims both buffers' quads. Dividing before multiplying drops the remainder: 1,024 gives
        // 341 x 5 = 1,705.
        case Adjust::kDust:
            for (PacketFT4& q : e->sprite.quads) q.r = q.g = q.b = 112;
            h.scale = u16(h.scale / 3 * 5);
            break;
        case Adjust::kFlash: h.scale = u16(h.scale * 3 / 2); break;
        case Adjust::kNone: break;
    }
    if (kind->semi)
        for (PacketFT4& q : e->sprite.quads) set_packet_semi_transparent(&q, 1);
    // The shot burst alone returns 1; the other kinds fall through to 0.
    switch (kind->run) {
        case Run::kDrift: h.state = effect_sprite_drift_run; break;
        case Run::kGrow1: h.state = sprite_grow1; break;
        case Run::kGrow2: h.state = sprite_grow2; break;
        case Run::kDriftNoCull: h.state = sprite_drift_no_cull; return 1;
    }
    return 0;
}

// ---- Sparks -------------------------------------------------------------------

i32 effect_spark_run(void* record) {
    auto* e = static_cast<SpriteEffect*>(record);
    EffectRecord& h = e->header;
    // Spawned by id alone the sprite has no script yet.
    if (!e->sprite.script) anim_sprite_init(&e->sprite, kSpark.data());
    // Sparks never move, and their flags word is not used as a counter, so the world bit is read
    // from it directly.
    ScreenPoint sp{};
    if (project_point(&sp, h.flags & kEffectWorld, h.position, h.depth_bias) != 0) return effect_draw::end(e);
    const u16 size = u16((h.scale * sp.scale) >> 12);
    return sprite_anim_step(&e->sprite, &sp.x, sp.ot_entry, size, i16(h.angles[2])) ? effect_draw::end(e) : 0;
}

namespace {

// Sets the script right after spawning, so effect_spark_run does not fall back to kSpark. The
// depth is biased by a further -16; -1 means no record was free.
i32 spark(const LongVector* position, const AnimScriptEntry* script, u16 scale, i16 depth, u16 angle) {
    EffectRecord* e = spawn_effect_at(kEffectSpark, position, nullptr, scale, i16(depth - 16));
    if (!e) return -1;
    e->angles[2] = angle;
    anim_sprite_init(&reinterpret_cast<SpriteEffect*>(e)->sprite, script);
    return 0;
}

// Adds a quarter turn of the 65,536-per-turn angle. The cast wraps: 57,344 + 16,384 gives 8,192.
u16 toward(const LongVector* position, i16 heading) { return u16(heading_screen_angle(position, heading) + 16384); }

}  // namespace

i32 spawn_spark(const LongVector* position, i16 depth) { return spark(position, kSpark.data(), 4096, depth, 0); }

i32 spawn_spark_scaled(const LongVector* position, u16 scale, i16 depth) {
    return spark(position, kSpark.data(), scale, depth, 0);
}

// Uses the second spark strip, turned along the heading; the unaimed sparks keep angle 0.
i32 spawn_spark_toward(const LongVector* position, i16 heading, u16 scale, i16 depth) {
    return spark(position, kSpark2.data(), scale, depth, toward(position, heading));
}

// Returns the record itself rather than 0 or -1, so callers must allow for null before touching
// it.
EffectRecord* spawn_smoke_puff(const LongVector* position, const LongVector* velocity, u16 scale, i16 depth_bias) {
    return spawn_effect_at(kEffectSmokePuff, position, velocity, scale, depth_bias);
}

// ---- Muzzle streak ------------------------------------------------------------

namespace {

// Centres a w by h quad on the point and stretches a cell of 16 x 64 texels over it: w = 10 runs
// from x = -5 to 5.
constexpr StreakRow streak_row(i16 w, i16 h, u16 u, u16 clut, u16 duration) {
    return {w, h, i16(-w / 2), i16(-h / 2), 128, 128, 128, 0x2E, {u, u16(u + 15), u, u16(u + 15)},
            {192, 192, 255, 255}, 42, clut, duration};
}
// The streak starts thin and tall, spreads to a square and shrinks, one frame a row; the end
// marker closes the table.
const StreakRow kMuzzleStreak[] = {
    streak_row(4, 60, 0, 0x4572, 0),    streak_row(10, 36, 16, 0x4572, 0), streak_row(20, 20, 32, 0x4572, 0),
    streak_row(8, 12, 48, 0x45B2, 0),   {0, 0, 0, 0, 0, 0, 0, 0, {}, {}, 0, 0, kStreakEnd},
};

// Moves by a constant velocity, without the fade the sprites have, and draws one table row per
// frame.
i32 muzzle_streak_run(void* record) {
    auto* e = static_cast<MuzzleStreakEffect*>(record);
    EffectRecord& h = e->header;
    for (int i = 0; i < 3; ++i) h.position[i] += h.second[i];
    const StreakRow* row = &e->table.get()[e->index];
    // The timer is raised after this test, so duration 0 shows a row for one frame. The end marker
    // is checked only on advancing, so a table must not begin with it.
    if (row->duration < e->timer) {
        ++e->index;
        e->timer = 0;
        row = &e->table.get()[e->index];
        if (row->duration == kStreakEnd) return effect_draw::end(e);
    }
    ++e->timer;
    const effect_draw::Projected p = effect_draw::project_position(h.position, h.flags & kEffectWorld);
    const i32 z = p.sz >> 2;
    // Skips the drawing but keeps the record, so the table runs on in time. It also keeps zero out
    // of the division below.
    if (!p.ok() || z <= 0) return 0;
    // Perspective size: at z = 352 a scale of 4,096 gives 4,096, one pixel per table unit, and at
    // z = 704 half that.
    const i32 f = h.scale * 352 / z;
    PacketFT4* q = &e->quads[effect_draw::buffer()];
    const i32 xs[4] = {row->x, row->x + row->width, row->x, row->x + row->width};
    const i32 ys[4] = {row->y, row->y, row->y + row->height, row->y + row->height};
    ScreenXY* corners[4] = {&q->xy0, &q->xy1, &q->xy2, &q->xy3};
    PacketUV* uvs[4] = {&q->uv0, &q->uv1, &q->uv2, &q->uv3};
    for (int i = 0; i < 4; ++i) {
        *corners[i] = effect_draw::turned(p.xy.x, p.xy.y, (xs[i] * f) >> 12, (ys[i] * f) >> 12, h.angles[2]);
        *uvs[i] = {u8(row->u[i]), u8(row->v[i])};
    }
    // Colour and code come from the row each time, so a table can change them from frame to frame.
    q->r = row->r, q->g = row->g, q->b = row->b, q->code = row->code;
    q->tpage = row->tpage;
    q->clut = row->clut;
    effect_draw::link_clamped(z + e->depth_bias, p.flag, q);
    return 0;
}

}  // namespace

i32 effect_muzzle_streak_init(void* record) {
    auto* e = static_cast<MuzzleStreakEffect*>(record);
    // A record that already has a table keeps it along with its own depth bias; one spawned by id
    // alone gets the defaults.
    if (!e->table) {
        e->table = kMuzzleStreak;
        e->depth_bias = e->header.depth_bias;
    }
    e->timer = 0;
    e->index = 0;
    for (PacketFT4& q : e->quads) {
        init_textured_quad_packet(&q);
    }
    PacketFT4& q = e->quads[effect_draw::buffer()];
    q.r = q.g = q.b = 128;
    e->header.state = muzzle_streak_run;
    return 1;
}

// Aims the streak as spawn_spark_toward aims its spark. The depth bias is stored in the effect's
// own field too, as that is the one the run function reads.
i32 spawn_flash_toward(const LongVector* position, i16 heading, u16 scale) {
    EffectRecord* h = spawn_effect_at(kEffectMuzzleStreak, position, nullptr, scale, -256);
    if (!h) return -1;
    auto* e = reinterpret_cast<MuzzleStreakEffect*>(h);
    e->table = kMuzzleStreak;
    e->depth_bias = -256;
    h->angles[2] = toward(position, heading);
    return 0;
}

// ---- Burst sequence -----------------------------------------------------------

namespace {

constexpr u32 kSilent = u32(kEffectSilent) << 16;

// One blast of a ring: three quarters of full size, flat in z, slightly nearer in depth. Wait is
// nonzero only for the blast that opens a ring.
constexpr BurstRow ring(u32 id, i16 x, i16 y, i16 vx, i16 vy, i16 wait) {
    return {id, {x, y, 0}, 3072, {vx, vy, 0}, -10, wait, 0};
}

}  // namespace

// A central blast, a ring of eight after 10 frames, a second centre after 5, then a ring turned by
// 22.5 degrees and a wider one 5 frames later. Outward speed is about 0.4 of the offset, as 1,228
// to 3,072. The ring blasts are silent, so only the two centres sound. The last row's wait of -1
// ends the sequence.
const BurstRow g_burst_sequence[kBurstRows] = {
    {kEffectExplosionSprite2b, {0, 0, 0}, 6144, {0, 0, 0}, -100, 0, 0},
    ring(kSilent | kEffectExplosionSprite2, 3072, 0, 1228, 0, 10),
    ring(kSilent | kEffectExplosionSprite2, 2172, 2172, 868, 868, 0),
    ring(kSilent | kEffectExplosionSprite2, 0, 3072, 0, 1228, 0),
    ring(kSilent | kEffectExplosionSprite2, -2172, 2172, -868, 868, 0),
    ring(kSilent | kEffectExplosionSprite2, -3072, 0, -1228, 0, 0),
    ring(kSilent | kEffectExplosionSprite2, -2172, -2172, -868, -868, 0),
    ring(kSilent | kEffectExplosionSprite2, 0, -3072, 0, -1228, 0),
    ring(kSilent | kEffectExplosionSprite2, 2172, -2172, 868, -868, 0),
    {kEffectExplosionSprite2, {0, 0, 0}, 8192, {0, 0, 0}, -100, 5, 0},
    ring(kSilent | kEffectExplosionSprite3, 2838, 1175, 1135, 470, 0),
    ring(kSilent | kEffectExplosionSprite3, 1175, 2838, 470, 1135, 0),
    ring(kSilent | kEffectExplosionSprite3, -1175, 2838, -470, 1135, 0),
    ring(kSilent | kEffectExplosionSprite3, -2838, 1175, -1135, 470, 0),
    ring(kSilent | kEffectExplosionSprite3, -2838, -1175, -1135, -470, 0),
    ring(kSilent | kEffectExplosionSprite3, -1175, -2838, -470, -1135, 0),
    ring(kSilent | kEffectExplosionSprite3, 1175, -2838, 470, -1135, 0),
    ring(kSilent | kEffectExplosionSprite3, 2838, -1175, 1135, -470, 0),
    ring(kSilent | kEffectExplosionSprite3, 3584, 0, 1433, 0, 5),
    ring(kSilent | kEffectExplosionSprite3, 2534, 2534, 1013, 1013, 0),
    ring(kSilent | kEffectExplosionSprite3, 0, 3584, 0, 1433, 0),
    ring(kSilent | kEffectExplosionSprite3, -2534, 2534, -1013, 1013, 0),
    ring(kSilent | kEffectExplosionSprite3, -3584, 0, -1433, 0, 0),
    ring(kSilent | kEffectExplosionSprite3, -2534, -2534, -1013, -1013, 0),
    ring(kSilent | kEffectExplosionSprite3, 0, -3584, 0, -1433, 0),
    ring(kSilent | kEffectExplosionSprite3, 2534, -2534, 1013, -1013, 0),
    {65535, {0, 0, 0}, 0, {0, 0, 0}, 0, -1, 0},
};

namespace {

// Each call either waits or spawns one row, returning 1 after a spawn and 0 otherwise.
i32 burst_sequence_run(void* record) {
    auto* e = static_cast<BurstSequenceEffect*>(record);
    EffectRecord& h = e->header;
    if (e->row >= kBurstRows) return effect_draw::end(e);
    const BurstRow& row = g_burst_sequence[e->row];
    if (row.wait < 0) return effect_draw::end(e);
    // Wait 10 means ten calls of counting, with the spawn on the eleventh; wait 0 spawns at once.
    // The centre drifts and slows by 1/32 only on waiting calls, so rows without a wait share one
    // centre.
    if (e->counter != u16(row.wait)) {
        ++e->counter;
        for (int i = 0; i < 3; ++i) {
            h.second[i] -= h.second[i] >> 5;
            h.position[i] += h.second[i];
        }
        return 0;
    }
    // The record's scale applies to offset, speed and size alike: at 2,048 a ring of radius 3,072
    // shrinks to 1,536.
    const i32 s = h.scale;
    LongVector p{h.position[0] + ((row.offset[0] * s) >> 12), h.position[1] + ((row.offset[1] * s) >> 12),
                 h.position[2] + ((row.offset[2] * s) >> 12)};
    LongVector v{h.second[0] + ((row.velocity[0] * s) >> 12), h.second[1] + ((row.velocity[1] * s) >> 12),
                 h.second[2] + ((row.velocity[2] * s) >> 12)};
    u32 id = row.id;
    // In world mode the children also take half of the camera's motion, on top of the sequence's
    // own velocity.
    if (h.flags & kEffectWorld) {
        id |= kEffectIdWorld;
        v.x += g_camera_state.motion[0] / 2;
        v.y += g_camera_state.motion[1] / 2;
        v.z += g_camera_state.motion[2] / 2;
    }
    // Capped before the 16-bit cast: row scale 8,192 at record scale 16,384 gives 32,768, stored
    // as 32,767.
    const u16 scale = u16(std::min((row.scale * s) >> 12, 32767));
    spawn_effect_at(id, &p, &v, scale, i16(h.depth_bias + row.depth_bias));
    // The counter restarts with the row, because each wait is measured from the spawn before it.
    ++e->row;
    e->counter = 0;
    return 1;
}

}  // namespace

// Starts at the first row with no time counted; its wait is 0, so the first run spawns the central
// blast.
i32 effect_burst_sequence_init(void* record) {
    auto* e = static_cast<BurstSequenceEffect*>(record);
    e->counter = 0;
    e->row = 0;
    e->header.state = burst_sequence_run;
    return 1;
}
