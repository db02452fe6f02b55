// The stage-12 boss's three attacks, the second form's shots, and its two
// commands: the aimed strike of attack C and the destruction of a part.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/stage12/boss12.h"
#include "game/enemies/shots/boss_effects.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// The stage's own shot and effect types that the boss spawns.
enum : u32 {
    kShotMissile = 0x1000,
    kShotRing = 0x1001,
    kShotCoreSpread = 0x1003,
    // Shot and effect numbers are separate series that overlap: 0x1001 is the ring when passed to
    // spawn_shot and the rising beam when passed to spawn_effect.
    kEffectStrikeRise = 0x1001,
    kEffectStrikeImpact = 0x1002,
    kEffectLaunchGlow = 0x1003,
    kEffectPartFire = 0x1004,
    kEffectTargetMarker = 0x1006,
    kEffectMuzzle = 0x1007,
};
constexpr u32 kExplosionWorld = 0x10015;
constexpr i32 kShotFan = 0;
constexpr i32 kShotAimed = 7;

// Index 0 belongs to the left gun and index 1 to the right, as in kFanParts; the two offsets
// differ only in the sign of y.
constexpr ShortVector kFanPoints[2] = {{-520, 260, -920, 0}, {-520, -260, -920, 0}};
constexpr u8 kFanParts[2] = {kBoss12GunLeft, kBoss12GunRight};
constexpr ShortVector kRingPoint = {440, 0, 200, 0};
constexpr u8 kRingParts[2] = {kBoss12PodLeft, kBoss12PodRight};
constexpr ShortVector kCorePoint = {480, 0, 440, 0};
// The values are the k of strike_launch_point. Mode 7 means no strike and is filtered out by
// attack C before this lookup.
constexpr u8 kStrikeLaunchPoints[8] = {2, 2, 2, 3, 4, 0, 1, 0};  // by aim mode
constexpr i32 kNoStrike = 7;

// Callers scale a draw with (rnd() * n) >> 15, which gives 0..n-1 for draws of 0..32767. With n =
// 3, a draw of 20000 gives 60000 >> 15 = 1.
i32 rnd() { return library_rand(); }

// Goes through the part's own node, so the offset turns and moves with that part.
LongVector part_point(Boss12Work* b, i32 part, const ShortVector& offset) {
    return boss12_node_point(b->parts[part].node.get(), offset);
}
// Five launch points lie 480 apart across the launcher's node: k = 0 gives x = -960, k = 2 the
// middle at 0 and k = 4 gives 960.
LongVector strike_launch_point(Boss12Work* b, i32 k) {
    return boss12_node_point(&b->nodes[kBoss12Launcher], ShortVector{i16(-960 + 480 * k), -300, -1200, 0});
}

// The hatches of attack A's bits: told to open (+1) or close (-1).
void attack_a_hatches(Boss12Work* b, i8 command) {
    // Bit 1 stands for the two guns, bit 2 for the two pods and bit 4 for the core. attack_a tests
    // the same bits to choose fans, rings and missiles, so the hatches that open match the weapons
    // that fire.
    const u8 bits = b->work[0];
    if (bits & 1) b->hatches[kHatchGunLeft].pending = command, b->hatches[kHatchGunRight].pending = command;
    if (bits & 2) b->hatches[kHatchPodLeft].pending = command, b->hatches[kHatchPodRight].pending = command;
    if (bits & 4) b->hatches[kHatchCore].pending = command;
}

// True at start and then once per period, with end excluded. The t >= start test must come first,
// because t - start is unsigned and would wrap below it.
bool every(u32 t, u32 start, u32 period, u32 end) { return t >= start && t < end && (t - start) % period == 0; }

// Each gun still intact fires a volley spread at random around the direction of player 1, compared
// in screen space because the muzzle is a world point.
void fans(Boss12Work* b) {
    const PlayerRecord& p1 = g_players[0];
    for (int k = 0; k < 2; ++k) {
        if (b->parts[kFanParts[k]].destroyed) continue;
        LongVector at = part_point(b, kFanParts[k], kFanPoints[k]);
        LongVector screen = at;
        project_to_playfield_screen(&screen, &at);
        const i32 aim = fixed_atan2(p1.y - screen.y, p1.x - screen.x);
        // Rank adds shots to the volley: rank 0 gives 8 and rank 128 gives 16.
        const i32 n = g_rank / 16 + 8;
        for (i32 s = 0; s < n; ++s) {
            // The random part is 0..1023, so the angle falls within aim - 512..aim + 511, an
            // eighth of a turn to either side in units of 4096 to a turn. The * 16 below rescales
            // that to a u16, where a full turn wraps naturally.
            const i32 angle = ((rnd() * 1024) >> 15) + aim - 512;
            const i16 speed = i16(320 + ((rnd() * 5 * 128) >> 15));
            const AnglePair pair{u16(angle * 16), 0};
            spawn_shot(kShotFan, &at, 5, &pair, speed, 0, 0);
        }
    }
}

void rings(Boss12Work* b) {
    constexpr u32 kAngles[2] = {512, 1536};
    for (int k = 0; k < 2; ++k) {
        if (b->parts[kRingParts[k]].destroyed) continue;
        const LongVector at = part_point(b, kRingParts[k], kRingPoint);
        const AnglePair zero{0, 0};
        // The low byte carries the starting angle in 256 steps: 512 >> 4 = 32 for the left pod and
        // 1536 >> 4 = 96 for the right.
        spawn_shot(i32(kShotRing), &at, 5, &zero, 0, 0, 0x80000000u | ((kAngles[k] >> 4) & 255));
    }
}

void missiles(Boss12Work* b) {
    if (b->parts[kBoss12Core].destroyed) return;
    const LongVector at = part_point(b, kBoss12Core, kCorePoint);
    spawn_effect_at_world(kEffectMuzzle | kEffectIdWorld, &at, nullptr, 0, 0);
    // Each missile draws its own r of 0..63, and the sum is wrapped to a byte. Offset -32 covers
    // -32..31, so r = 10 gives -22, stored as 234.
    auto missile = [&](i32 offset) {
        const i32 r = (rnd() * 64) >> 15;
        spawn_shot(i32(kShotMissile), &at, 5, nullptr, 0, 0, 0xC0E06000u | u32((r + offset) & 255));
    };
    // Below rank 128 one missile leaves near angle 0. From 128 on there are two, in the separate
    // ranges 64..127 and -64..-1.
    if (g_rank < 128) {
        missile(-32);
    } else {
        missile(64);
        missile(-64);
    }
}

}  // namespace

// ---- Attack A ------------------------------------------------------------------

i32 boss12_attack_a_setup(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    // Must come before work[0] is written, since it clears the work bytes.
    boss12_state_begin(b, 1);
    // The first row holds pairs of weapons and the second single ones, so special mode uses one
    // weapon at a time unless the copy's row keeps the pairs.
    static constexpr u8 kBits[2][3] = {{3, 5, 6}, {1, 2, 4}};
    const bool special = g_game_mode == kGameModeSpecial && !boss12_row(b).attack_bits_original_only;
    b->work[0] = kBits[special ? 1 : 0][(rnd() * 3) >> 15];
    b->attack_kind = kBoss12KindA;
    boss->state = boss12_attack_a;
    return 0;
}

// Hatches open at frame 0, fire runs from 60 up to 539, the hatches close at 540, and the state
// ends after 600. The exits come first and return 0 with the new state set, skipping the body
// update and the timer step; an ordinary frame returns 1.
i32 boss12_attack_a(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    Boss12Channel& ch0 = b->motion.channels[0];
    if (b->parts[kBoss12Core].hit_points < 0) return boss->state = boss12_core_broken, 0;
    // Waiting for the motion as well as the clock keeps the next phase from cutting an animation
    // short, so the attack can last longer than 600 frames.
    if (b->timer > 600 && ch0.finished) return boss->state = boss12_next_phase, 0;
    const u32 t = b->timer;
    if (t == 0) attack_a_hatches(b, +1);
    if (t == 540) attack_a_hatches(b, -1);
    if (t == 0) {
        boss12_camera_set(b, kCamYVelocity, 102400, 64, 32);
        b->motion.request = b->phase == 1 ? 3 : 4;
    } else if (ch0.finished) {
        // Asking for motion 4 again whenever the channel finishes keeps the body moving for the
        // whole attack.
        b->motion.request = 4;
    }
    // Fans fire at 60, 206, 352 and 498. Rings fire 12 times, the last at 533, and missiles 8
    // times, the last at 480.
    if ((b->work[0] & 1) && every(t, 60, 146, 540)) fans(b);
    if ((b->work[0] & 2) && every(t, 60, 43, 540)) rings(b);
    if ((b->work[0] & 4) && every(t, 60, 60, 540)) missiles(b);
    boss12_body_update(b);
    ++b->timer;
    return 1;
}

// ---- Attack B ------------------------------------------------------------------

i32 boss12_attack_b_setup(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    boss12_state_begin(b, 0);
    b->attack_kind = kBoss12KindB;
    boss->state = boss12_attack_b;
    return 0;
}

// The core cover opens twice, at 0..60 around the launch of the bits at 32, and at 780..870 after
// their recall at 750. Both exits order it closed, as they can be taken while it is open.
i32 boss12_attack_b(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    Boss12Hatch& cover = b->hatches[kHatchCover];
    if (b->parts[kBoss12Core].hit_points < 0) {
        cover.pending = -1;
        // Triggers are OR-ed in, so one raised earlier and still pending is kept.
        b->bit_triggers |= kBitTriggerEnd;
        return boss->state = boss12_core_broken, 0;
    }
    if (b->timer > 900 && b->motion.channels[0].finished) {
        cover.pending = -1;
        return boss->state = boss12_next_phase, 0;
    }
    const u32 t = b->timer;
    if (t == 0) boss12_camera_set(b, kCamYVelocity, 131072, 64, 32);
    if (t == 0 || b->motion.channels[0].finished) b->motion.request = 4;
    if (t == 0 || t == 780) cover.pending = +1;
    if (t == 60 || t == 870) cover.pending = -1;
    // The mode is reset every frame and holds a pick for the trigger's frame alone. As 0 is also a
    // valid pick, the trigger bit tells a new mode from no change.
    b->bit_mode = 0;
    if (t == 32) b->bit_triggers |= kBitTriggerLaunch;
    // The first change comes at 212, since t > 32 leaves out the launch frame itself.
    if (t > 32 && (t - 32) % 180 == 0) {
        b->bit_triggers |= kBitTriggerNewMode;
        b->bit_mode = i8((rnd() * 3) >> 15);
        b->bit_second ^= 1;
    }
    if (t == 750) b->bit_triggers |= kBitTriggerReturn;
    boss12_body_update(b);
    ++b->timer;
    return 1;
}

// ---- Attack C ------------------------------------------------------------------

i32 boss12_strike_pattern_pick() {
    // The row rises with rank and area level, with a spread of eight. Rank 128 at level 2 gives 15
    // + 16 - 28 = 3, so rows 3..10; at level 0 the sum stays negative and the clamp gives row 0.
    const i32 row = ((rnd() * 8) >> 15) + (g_rank * 31) / 256 + 8 * g_area_level - 28;
    return std::clamp(row, 0, 31);
}

i32 boss12_attack_c_setup(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    boss12_state_begin(b, 1);
    // Setting the variant changes nothing on screen until boss12_part_variant_apply runs, so the
    // two go together here and when the attack ends.
    b->parts[kBoss12Launcher].variant = 1;
    boss12_part_variant_apply(b->instances, b->parts, kBoss12Launcher);
    b->attack_kind = kBoss12KindC;
    b->work[0] = u8(boss12_strike_pattern_pick());
    boss->state = boss12_attack_c;
    return 0;
}

i32 boss12_attack_c(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    Boss12Part& core = b->parts[kBoss12Core];
    // Attacks A and B leave for the broken core when its hit points are below 0. Holding them at 0
    // here, before the exit test, means this attack cannot end that way and the next state does
    // not start with a negative count.
    core.hit_points = std::max(core.hit_points, 0);
    // Motion 8 is requested at 350, and the attack waits until channel 0 has moved on from it.
    if (b->timer > 460 && b->motion.channels[0].current != 8) {
        b->parts[kBoss12Launcher].variant = 0;
        boss12_part_variant_apply(b->instances, b->parts, kBoss12Launcher);
        return boss->state = boss12_next_phase, 0;
    }
    const u32 t = b->timer;
    if (t == 0) {
        boss12_camera_set(b, kCamYVelocity, 32768, 64, 32);
        boss12_camera_set(b, kCamZ, kBoss12Ground + 131072, 32, 128);
    }
    if (t == 400) boss12_camera_set(b, kCamZ, kBoss12Ground + 22528, 64, 96);
    if (t == 60) b->motion.request = 7;
    if (t == 350) b->motion.request = 8;
    // Ten steps, at t = 160, 175 and so on to 295, match the ten columns of a pattern row. The
    // last strike therefore starts well before motion 8 is requested.
    if (every(t, 160, 15, 160 + 15 * 10)) {
        const i32 mode = g_boss12_strike_patterns[b->work[0]][(t - 160) / 15];
        if (mode != kNoStrike) boss12_strike_start(b, kStrikeLaunchPoints[mode], 0x10000, 0x10000, mode);
    }
    boss12_body_update(b);
    ++b->timer;
    return 1;
}

const u8 g_boss12_strike_patterns[32][10] = {
    {2, 7, 2, 7, 2, 7, 2, 7, 2, 7}, {0, 7, 0, 7, 0, 7, 0, 7, 0, 7}, {2, 2, 7, 2, 7, 2, 2, 2, 0, 3},
    {0, 1, 3, 6, 4, 5, 7, 7, 0, 6}, {1, 1, 1, 7, 1, 7, 1, 1, 1, 1}, {0, 0, 0, 3, 3, 7, 0, 0, 7, 6},
    {3, 7, 3, 7, 3, 6, 7, 2, 7, 3}, {0, 1, 0, 3, 7, 0, 3, 7, 4, 0}, {2, 7, 2, 2, 7, 2, 7, 3, 2, 7},
    {7, 3, 7, 7, 7, 0, 3, 7, 7, 6}, {4, 6, 7, 7, 5, 6, 7, 3, 6, 2}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {1, 7, 1, 3, 7, 1, 3, 3, 7, 6}, {3, 4, 3, 4, 3, 4, 3, 4, 3, 4},
    {3, 7, 3, 7, 3, 7, 3, 7, 6, 7}, {3, 5, 5, 4, 4, 7, 5, 6, 6, 3}, {0, 3, 4, 0, 3, 5, 0, 3, 6, 3},
    {1, 5, 1, 6, 1, 3, 7, 1, 1, 6}, {2, 2, 3, 2, 0, 2, 2, 7, 2, 7}, {3, 7, 2, 7, 2, 7, 2, 7, 2, 7},
    {1, 4, 1, 5, 7, 1, 5, 1, 4, 6}, {1, 3, 4, 6, 5, 6, 7, 3, 6, 2}, {4, 3, 7, 2, 2, 2, 2, 6, 2, 3},
    {0, 3, 0, 6, 0, 3, 7, 3, 3, 6}, {0, 1, 3, 6, 4, 5, 7, 7, 0, 3}, {1, 3, 3, 1, 1, 3, 1, 3, 2, 0},
    {0, 4, 5, 6, 3, 7, 2, 2, 6, 6}, {3, 0, 3, 3, 0, 0, 3, 0, 3, 0}, {3, 4, 3, 5, 3, 4, 3, 5, 3, 6},
    {0, 3, 0, 2, 7, 3, 2, 2, 4, 6}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
};

// ---- The strike ----------------------------------------------------------------

namespace {

// Nothing checks the cast: R must be the layout that belongs to the effect number the record was
// spawned with.
template <class R>
R* effect_as(EffectRecord* e) {
    return reinterpret_cast<R*>(e);
}

// A beam from the strike's position, `length` up, that raises `done` once
// it is gone (never when it could not be spawned).
void beam_start(u32 type, const LongVector& base, u32 length, u8& done) {
    EffectRecord* e = spawn_effect(type);
    if (!e) return;
    auto* beam = effect_as<BossBeamEffect>(e);
    // The beam holds pointers to the caller's position and flag, so both must stay in place while
    // it lives.
    beam->base = &base;
    beam->length = i32(length);
    beam->done = &done;
}

}  // namespace

// Both ends point at the part's lock point itself, not a copy, which is how the sparks follow the
// part. The stop byte is also held by address and must outlive the emitter. Returns null if no
// effect could be spawned.
EffectRecord* boss12_fire_start(Boss12Work* b, i32 part, const u8* stop, const Boss12FireValues& v) {
    EffectRecord* e = spawn_effect(kEffectPartFire);
    if (!e) return nullptr;
    auto* fire = effect_as<SparkSpawnerEffect>(e);
    const LongVector* at = &b->parts[part].lock_point;
    fire->end_a = at;
    fire->end_b = at;
    fire->scale = v.scale;
    fire->parameter = v.parameter;
    fire->rate = v.rate;
    fire->mode = v.mode;
    fire->spread = v.spread;
    fire->threshold = v.threshold;
    fire->stop = stop;
    return e;
}

CommandSlot* boss12_strike_start(Boss12Work* b, i32 launch_point, u32 launch_parameter, u32 impact_parameter,
                                 i32 mode) {
    // With no free slot the strike is simply dropped; attack C ignores the result.
    CommandSlot* slot = command_slot_find(b->commands.array());
    if (!slot) return nullptr;
    auto* s = command_fields<Boss12Strike>(slot);
    *s = {};
    s->owner = b;
    s->launch_point = i16(launch_point);
    // Taken once, so the launch stays where it began even if the launcher moves afterwards.
    s->position = strike_launch_point(b, launch_point);
    s->launch_parameter = launch_parameter;
    s->impact_parameter = impact_parameter;
    s->mode = u8(mode);
    slot->stop = nullptr;
    slot->handler = boss12_strike_launch;
    return slot;
}

i32 boss12_strike_launch(CommandSlot* slot) {
    auto* s = command_fields<Boss12Strike>(slot);
    // The position may be changed to the target only once the rising beam has raised this flag,
    // because the beam reads the same field.
    if (s->launch_done) {
        s->frame = 0;
        slot->handler = boss12_strike_fall;
        return 0;
    }
    if (s->frame == 0)
        if (EffectRecord* e = spawn_effect(kEffectLaunchGlow)) effect_as<BossFlashEffect>(e)->centre = &s->position;
    if (s->frame == 5) {
        beam_start(kEffectStrikeRise, s->position, s->launch_parameter, s->launch_done);
        se_play(12, 0);
        s->owner->motion.request = 9;
    }
    ++s->frame;
    return 1;
}

namespace {

// v turned by a quarter turn about Z (+1024 or -1024).
LongVector quarter_turn(i32 vx, i32 vy, i32 sign) { return {-sign * vy, sign * vx, 0}; }

// Read when the strike begins to fall, not when it is launched. Modes 3 to 6 scale the player's
// velocity, so with a player at rest they all give the same point as mode 0.
LongVector strike_target(u8 mode) {
    const PlayerRecord& p = g_players[0];
    switch (mode) {
        case 0: return {p.x, p.y, 0};
        case 1: {
            const i32 dx = rnd() - 16384;
            return {p.x + dx, p.y + (rnd() - 16384), 0};
        }
        case 2: {
            // x is within 24576 of the camera's eye offset, while y runs from -12288 to 36863
            // regardless of camera or player.
            const i32 x = g_camera_state.eye_offset[0] + ((rnd() * 49152) >> 15) - 24576;
            return {x, ((rnd() * 49152) >> 15) - 12288, 0};
        }
        // Leads the player by 60 frames of movement: vx = 100 puts the target 6000 ahead.
        case 3: return {p.x + 60 * p.vx, p.y + 60 * p.vy, 0};
        case 4: {
            // Aims to one side of the player's path, and mode 5 to the other: velocity (100, 0)
            // becomes (0, -100) here and (0, 100) there.
            const LongVector v = quarter_turn(p.vx, p.vy, -1);
            return {p.x + 60 * v.x, p.y + 60 * v.y, 0};
        }
        case 5: {
            const LongVector v = quarter_turn(p.vx, p.vy, +1);
            return {p.x + 60 * v.x, p.y + 60 * v.y, 0};
        }
        default: return {p.x - 50 * p.vx, p.y - 50 * p.vy, 0};
    }
}

}  // namespace

// The marker appears at frame 0 and the beam strikes the same fixed point at 50, which gives the
// player time to leave it.
i32 boss12_strike_fall(CommandSlot* slot) {
    auto* s = command_fields<Boss12Strike>(slot);
    if (s->frame == 210) {
        slot->handler = nullptr;
        return 1;
    }
    if (s->frame == 0) {
        s->position = strike_target(s->mode);
        s->marker_stop = 0;
        if (EffectRecord* e = spawn_effect(kEffectTargetMarker)) {
            e->position[0] = s->position.x;
            e->position[1] = s->position.y;
            e->position[2] = s->position.z;
            effect_as<TargetMarkerEffect>(e)->stop = &s->marker_stop;
        }
        se_play(12, 3);
    }
    if (s->frame == 50) {
        beam_start(kEffectStrikeImpact, s->position, s->impact_parameter, s->impact);
        se_play(12, 1);
        vibration_request(128, 1);
    }
    // The command runs on to frame 210 after this, because the marker and the beam point into its
    // record.
    if (s->frame == 150) s->marker_stop = 1;
    ++s->frame;
    return 1;
}

// ---- Part destruction ------------------------------------------------------------

CommandSlot* boss12_part_destroy(Boss12Work* b, i32 part) {
    CommandSlot* slot = command_slot_find(b->commands.array());
    // The slot is secured before the part is touched, so when none is free the part stays as it
    // was and the call can be repeated.
    if (!slot) return nullptr;
    Boss12Part& p = b->parts[part];
    if (p.destroyed) return nullptr;
    // Set at once, long before the wreck model appears, so the part's weapon in attack A stops
    // firing while it burns.
    p.destroyed = 1;
    p.lockable = 0;
    target_release_locks(&p.target);
    auto* d = command_fields<Boss12Destroy>(slot);
    *d = {};
    d->owner = b;
    d->part = i16(part);
    slot->stop = nullptr;
    slot->handler = boss12_part_destroy_step;
    return slot;
}

namespace {

void part_bursts(Boss12Work* b, const LongVector& at) {
    const u32 colour = g_game_mode == kGameModeSpecial ? boss12_row(b).special_spark_colour : 0xA87868;
    for (int i = 0; i < 3; ++i) spawn_sprite_effect_sized_moving(&at, &g_zero_vector, 16, &colour, 0x4000, 0x2000, 0);
}

}  // namespace

i32 boss12_part_destroy_step(CommandSlot* slot) {
    auto* d = command_fields<Boss12Destroy>(slot);
    Boss12Work* b = d->owner.get();
    Boss12Part& p = b->parts[d->part];
    // Read anew each frame, so later explosions appear where the part has moved to.
    const LongVector at = p.lock_point;
    switch (d->frame) {
        case 0:
            if (d->part == kBoss12GunLeft || d->part == kBoss12GunRight) p.shootable = 0;
            spawn_effect_at_world(kExplosionWorld, &at, nullptr, 0x2000, -3);
            part_bursts(b, at);
            if (!boss12_fire_start(b, d->part, &d->stop, {-3, 0xC00, 0x800, 0, 0x200, 0x400})) {
                slot->handler = nullptr;
                return 1;
            }
            break;
        case 180: spawn_effect_at_world(kExplosionWorld, &at, nullptr, 0x3000, -3); break;
        case 220:
            // Puts out the fire five frames before the command ends, while the stop byte the
            // emitter points to is still held by this slot.
            d->stop = 1;
            spawn_effect_at_world(kExplosionWorld, &at, nullptr, 0x4000, -128);
            part_bursts(b, at);
            break;
        case 223:
            // The destroyed model is swapped in three frames after the largest explosion starts.
            p.variant = 2;
            boss12_part_variant_apply(b->instances, b->parts, d->part);
            break;
        case 225: slot->handler = nullptr; return 1;
        default: break;
    }
    ++d->frame;
    return 1;
}

// ---- Second-form shots -------------------------------------------------------

void boss12_second_form_shots(Boss12Work* b) {
    const i32 t = i32(b->timer);
    const LongVector at = part_point(b, kBoss12Core, kCorePoint);
    if (t >= 450) {
        // The period shrinks by one frame every 60 frames, from 90 down to 45. As it is tested
        // against the time since 450, gaps differ slightly from it: the first shots come 0, 89 and
        // 176 frames in.
        const i32 period = 90 - std::min((t - 450) / 60, 45);
        if ((t - 450) % period == 0) {
            // Packs two random fields, 0..2 from bit 19 and 0..7 from bit 16, above two bytes set
            // by rank. At rank 128 these are 12 - 2 = 10 and 4 + 4 = 8, so the low half is 0x0A08,
            // and the speed is 5.
            const u32 parameter = (u32((rnd() * 48) >> 19) << 19) | (u32((rnd() * 16) >> 16) << 16) |
                                  (u32(12 - ((g_rank * 4) >> 8)) << 8) | u32(((g_rank * 8) >> 8) + 4);
            spawn_shot(i32(kShotCoreSpread), &at, 5, nullptr, i16(((g_rank * 3) >> 8) + 4), 0, parameter);
        }
    }
    if (t >= 600) {
        const i32 period = 64 - std::min((t - 600) / 60, 32);
        if ((t - 600) % period == 0) {
            // The target is a random playfield point, not the player: x from -49152 in 128 steps
            // of 768 and y from -16384 in 128 steps of 256.
            LongVector from = at, to{((((rnd() >> 8) * 98304) >> 7) - 49152), ((((rnd() >> 8) * 32768) >> 7) - 16384),
                                     at.z / 2};
            LongVector near = {at.x, at.y, at.z / 2};
            project_to_playfield_screen(&from, &near);
            const i32 angle = fixed_atan2(to.y - from.y, to.x - from.x);
            const AnglePair pair{u16(angle * 16), 0};
            spawn_shot_ex(kShotAimed, nullptr, &at, 5, &pair, 1024, 0, u16(-128), 0x10002);
        }
    }
}
