// The stage-14 boss: its task, start, attack chooser and phases, time
// limit and death.
#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_defeat.h"
#include "game/bosses/stage14/boss14.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"

namespace {

constexpr u32 kEffectDefeat = 0x1004;
constexpr u32 kEffectBlast = 21;
constexpr u32 kEffectSmall = 32;
// This bit is ORed onto an effect id in boss14_death, so plain ids must stay clear of the top bit.
constexpr u32 kScreenSpace = 0x80000000u;

// Hit points by area level 0-4 (levels 0 and 1 as level 2), and the special
// mode's.
struct HitPointRow {
    i32 level[5];
    i32 special;
};
constexpr HitPointRow kBodyHitPoints = {{102399, 102399, 102399, 138239, 174079}, 127999};
constexpr HitPointRow kCannonHitPoints = {{15359, 15359, 15359, 23039, 27647}, 20479};
constexpr HitPointRow kWingGunHitPoints = {{10239, 10239, 10239, 12799, 15359}, 12287};
constexpr HitPointRow kHatchHitPoints = {{7679, 7679, 7679, 10239, 12287}, 9215};

// Special mode wins over the area level. The clamp keeps the index inside the five entries: a
// level of 7 reads level[4], which gives the body 174079.
i32 hit_points(const HitPointRow& row) {
    if (g_game_mode == kGameModeSpecial) return row.special;
    return row.level[std::clamp<i32>(g_area_level, 0, 4)];
}

// The attack tables: phase 1, then phases 2 and 3 by level (2, others).
using Pattern = i32(BossWork*);
// The chooser walks these tables in order and wraps, so a repeated entry makes its attack come
// round more often: sweep takes two of the five turns here.
constexpr Pattern* kPhase2Level2[] = {boss14_attack_sweep, boss14_attack_orbit, boss14_attack_sweep, boss14_attack_arms,
                                      boss14_attack_dive};
constexpr Pattern* kPhase3Level2[] = {boss14_attack_sweep, boss14_attack_scatter, boss14_attack_orbit,
                                      boss14_attack_arms, boss14_attack_dive};
constexpr Pattern* kPhase2Other[] = {boss14_attack_sweep, boss14_attack_sweep, boss14_attack_scatter,
                                     boss14_attack_orbit, boss14_attack_scatter, boss14_attack_orbit,
                                     boss14_attack_arms,  boss14_attack_dive};
constexpr Pattern* kPhase3Other[] = {boss14_attack_strafe, boss14_attack_beams};

// Uses the current sequence, then advances it modulo the table length, so the attack after the
// last is the first again. The sequence must already be below N. The chooser zeroes it on a phase
// change because the tables differ in length: 5 is valid in the eight-entry kPhase2Other but past
// the end of the two-entry kPhase3Other.
template <std::size_t N>
void install(Boss14Work* b, Pattern* const (&table)[N]) {
    b->head.state = table[b->sequence];
    b->step = 0;
    b->sequence = i16((b->sequence + 1) % i32(N));
}

bool player_gone() { return (g_players_targetable & kPlayer1Gone) != 0; }

// Once g_end_flag is set, the stage end state is left as it stands.
void end_state_if_playing(i16 value) {
    if (g_end_flag == 0) g_stage_end_state = value;
}

// The parts the death's small blasts come from.
constexpr u8 kDeathBlastParts[13] = {0, 1, 2, 7, 8, 15, 16, 20, 23, 24, 26, 29, 30};

}  // namespace

// ---- Task ---------------------------------------------------------------------------

namespace {

BossModelRow g_model_rows_storage[kBoss14Instances];
// Refills the same static rows on every call, so the returned pointer stays valid after the call
// and each row differs only in its instance index.
const BossModelRow* model_rows() {
    for (i32 i = 0; i < kBoss14Instances; ++i) g_model_rows_storage[i] = {kBoss14ModelFile, kBoss14ModelEntry, i};
    return g_model_rows_storage;
}

}  // namespace

// Allocates and clears the work, waits until the model instances can be built, then runs
// boss14_init as the first state. This task stays in boss14_run_states until head.state becomes
// null.
void boss_task_stage14(void*, u32) {
    // The allocator counts in words, so the byte size is rounded up: 10 bytes would ask for 3
    // words.
    auto* b = static_cast<Boss14Work*>(mem_alloc_words((sizeof(Boss14Work) + 3) / 4));
    if (!b) return boss_start_failed();
    // Cleared before g_boss_work is set, so a reader of that global finds zeros rather than
    // leftover heap contents.
    std::memset(static_cast<void*>(b), 0, sizeof(Boss14Work));
    g_boss_work = &b->head;
    // Memory that is short now may be free a frame later; a boss file that
    // holds no model, or one that cannot be built (refused, or without the
    // boss's last object), never will, and the stage then ends as it does
    // for a boss that cannot start.
    ModelData* model = model_in_file(kBoss14ModelFile, kBoss14ModelEntry + 1);
    if (!model_object_ready(model, kBoss14Instances - 1)) return boss_start_failed();
    // A failed build is released before the wait, so each retry starts over without holding on to
    // the previous attempt's instances.
    while (!model_instance_set_build(b->instances, model_rows(), kBoss14Instances)) {
        model_instances_free(b->instances, kBoss14Instances);
        task_wait(1);
    }
    b->head.state = boss14_init;
    boss14_run_states(b);
}

void boss14_run_states(Boss14Work* b) {
    while (boss14_run_frame(b)) task_wait(1);
}

namespace {

// Makes a single attempt: 1 means the instances could not be built, otherwise the result is
// boss14_init's 0. A caller that wants a retry must call again.
i32 build_and_init(BossWork* boss) {
    Boss14Work* b = boss14(boss);
    if (!model_instance_set_build(b->instances, model_rows(), kBoss14Instances)) return 1;
    return boss14_init(boss);
}
// Turns the result round: 0 while a state is still installed, 1 once head.state is null.
i32 frame(BossWork* boss) { return boss14_run_frame(boss14(boss)) ? 0 : 1; }

}  // namespace

const BossTaskRow g_boss14_task_row = {sizeof(Boss14Work), build_and_init, boss14_choose_attack, frame};

// A state returns nonzero to have head.state called again in the same frame and 0 to end the
// frame. The chooser returns 1 after installing an attack, so that attack's first step runs
// without losing a frame. boss_loop_runaway can break the loop if states keep returning nonzero.
i32 boss14_run_frame(Boss14Work* b) {
    for (i32 rounds = 0; b->head.state && b->head.state(&b->head);)
        if (boss_loop_runaway(++rounds, "boss state")) break;
    return b->head.state ? 1 : 0;
}

// ---- Init ---------------------------------------------------------------------------

namespace {

// Runs after boss14_init has set up the part tree and cleared draw_modes, since it points shapes
// at part matrices and sets some draw modes to 1.
void weapons_init(Boss14Work* b) {
    for (i32 side = 0; side < 2; ++side) {
        Boss14Cannon& c = b->cannons[side];
        c.hit_points = hit_points(kCannonHitPoints);
        // The source array is viewed as a LongVector, so its three values must stay laid out as x,
        // y, z. boss14_tail refills them from the same part, 11 or 19.
        target_init(&c.target, reinterpret_cast<const LongVector*>(c.piece.source), c.hit_points, 20);
        const i32 part = side ? 19 : 11;
        shape_init_matrix_points(&c.shape, &b->parts[part].world, boss14_shape_points());
        c.shape.flags = 0x42;
        b->draw_modes[boss14_cannon_glow(side)] = 1;
        c.piece.state = kCannonIdle;
        c.piece.flags = 0;
        c.piece.flash = -1;
        c.glow = 0;
        boss14_instance_set_brightness(&b->instances[boss14_cannon_glow(side)], 0);
        // An empty handle needs kNoSlot rather than zero, because boss14_tail takes a slot of 0 or
        // more as held.
        c.charge = {kNoSlot, 0};
        Boss14WingGun& g = b->wing_guns[side];
        g.hit_points = hit_points(kWingGunHitPoints);
        target_init(&g.target, reinterpret_cast<const LongVector*>(g.piece.source), g.hit_points, 20);
        g.piece.state = 0;
        g.piece.flags = 0;
        g.piece.flash = -1;
        Boss14Hatch& h = b->hatches[side];
        // The hatch order is reversed here: side 0 uses entry 35 and side 1 uses entry 34.
        b->draw_modes[side ? 34 : 35] = 1;
        h.hit_points = hit_points(kHatchHitPoints);
        target_init(&h.target, reinterpret_cast<const LongVector*>(h.source), h.hit_points, 10);
        h.counter = 0;
        h.state = kHatchClosed;
        h.flags = 0;
        h.flash = -1;
    }
}

// Jets: three on each engine part; glows: one on each.
constexpr i16 kJetX[3] = {-8640, -9728, -10816};

void followers_init(Boss14Work* b) {
    for (i32 side = 0; side < 2; ++side) {
        const i16 y = side ? -10048 : 10048;
        const i16 part = side ? 26 : 20;
        for (i32 k = 0; k < 3; ++k) {
            Boss14Follower& j = b->jets[side * 3 + k];
            // The kJetX values go into the third coordinate of the offset. The same offset is kept
            // in the follower and used for the spawn point below, so the two must be changed
            // together.
            j = {{kNoSlot, 0}, part, {0, y, kJetX[k]}};
            LongVector p;
            boss14_part_point(b, part, 0, y, kJetX[k], &p);
            const LongVector none{};
            // A spawn can fail, in which case the handle keeps the empty value set above.
            if (EffectRecord* e = spawn_effect_at_world(tail_effect_id(kS14GlowSprite, kS14EffectTail), &p, &none, 1024, -40)) {
                effect_handle_store(&j.handle, e);
                e->work = 0;
            }
        }
        Boss14Follower& g = b->glows[side];
        g = {{kNoSlot, 0}, part, {-2528, i16(side ? -4704 : 4704), -7008}};
        spawn_explosion(6144, &g.handle);
    }
}

}  // namespace

// Builds the part tree first, then the shapes, weapons and followers that refer to it. It installs
// the chooser and returns 0, so the first choice is made on the next frame.
i32 boss14_init(BossWork* boss) {
    Boss14Work* b = boss14(boss);
    for (i32 i = 0; i < kBoss14Instances; ++i) b->instances[i].node = &b->parts[g_boss14_instance_part[i]];
    coord_init(nullptr, &b->root);
    for (i32 p = 0; p < kBoss14Parts; ++p) {
        const i8 parent = g_boss14_part_parent[p];
        // A negative parent index hangs the part directly on the root.
        coord_init(parent < 0 ? &b->root : &b->parts[parent], &b->parts[p]);
    }
    b->animation = 1;
    b->head.position[0] = b->head.position[1] = b->head.position[2] = 0;
    for (i32 k = 0; k < kBoss14RestPoses; ++k) {
        // Rest poses fill the tracks from index 32 up. Each row holds three rotation values
        // followed by three position values.
        KeyframeTracks& t = b->tracks[32 + k];
        for (i32 a = 0; a < 3; ++a) {
            t.rotation.values[a] = g_boss14_rest_poses[k][a];
            t.position.values[a] = g_boss14_rest_poses[k][3 + a];
        }
    }
    b->head.state = boss14_choose_attack;
    for (u8& m : b->draw_modes) m = 0;
    b->hit_points = hit_points(kBodyHitPoints);
    target_init(&b->target, reinterpret_cast<const LongVector*>(b->lock_position), b->hit_points, 40);
    for (i32 s = 0; s < kBoss14BodyShapes; ++s) {
        shape_init_matrix_points(&b->shapes[s], &b->parts[g_boss14_shape_parts[s]].world, boss14_shape_points());
        if (g_boss14_shape_parts[s] == 8 || g_boss14_shape_parts[s] == 16) b->shapes[s].flags |= kShapeNoHoming;
    }
    b->flash = -1;
    weapons_init(b);
    b->sway_x = b->sway_y = 0;
    followers_init(b);
    b->sequence = 0;
    // A plain assignment, so all destroyed, held and withdrawn bits start clear. With the sequence
    // at 0, it leads the chooser to the entry state.
    b->flags = kB14Phase1;
    b->beams[0] = b->beams[1] = {kNoSlot, 0};
    for (ObjectHandle& h : b->arm_shots) h = {kNoSlot, 0};
    b->time_left = kBoss14FightFrames;
    b->debug = 0;
    return 0;
}

// ---- Chooser ------------------------------------------------------------------------

i32 boss14_phase_change_due(const Boss14Work* b) {
    // While the hold flag is set, neither lost weapons nor low hit points can end the phase.
    if (b->flags & kB14PhaseHeld) return 0;
    const bool cannons = (b->flags & (kB14CannonLeftGone | kB14CannonRightGone)) ==
                         (kB14CannonLeftGone | kB14CannonRightGone);
    const bool guns = (b->flags & (kB14WingGunLeftGone | kB14WingGunRightGone)) ==
                      (kB14WingGunLeftGone | kB14WingGunRightGone);
    // Losing both cannons ends the phase on every level; losing both wing guns does so only on
    // level 2.
    if (cannons) return 1;
    switch (g_area_level) {
    case 2:
        // The comparisons are strict: on level 2, a body at exactly 25599 stays in the phase and
        // 25598 leaves it.
        return guns || b->hit_points < 25599;
    case 3:
        return b->hit_points < 46079;
    default:
        return b->hit_points < (g_game_mode == kGameModeSpecial ? 40959 : 61439);
    }
}

void boss14_break_all_pods(Boss14Work* b) {
    constexpr u32 kBits[4] = {kB14WingGunLeftGone, kB14WingGunRightGone, kB14CannonLeftGone, kB14CannonRightGone};
    u16* const own[4] = {&b->wing_guns[0].piece.flags, &b->wing_guns[1].piece.flags, &b->cannons[0].piece.flags,
                         &b->cannons[1].piece.flags};
    // kBits and own are parallel, so their order must match. Weapons already marked gone are
    // skipped, so a piece that has been destroyed is not set falling and pending again.
    for (i32 i = 0; i < 4; ++i) {
        if (b->flags & kBits[i]) continue;
        b->flags |= kBits[i];
        *own[i] |= kB14WeaponDestroyed | kB14WeaponFalling | kB14WeaponPending;
    }
}

// Always returns 1. On a phase change head.state is left alone, so the chooser is called again at
// once and picks from the new phase's table in the same frame.
i32 boss14_choose_attack(BossWork* boss) {
    Boss14Work* b = boss14(boss);
    const bool level2 = g_area_level == 2;
    if (b->flags & kB14Phase1) {
        // The sequence counts entries here: the first call sees 0, installs boss14_entry and
        // leaves 1; the next call sees 1 and moves to phase 2 with the sequence back at 0.
        if (b->sequence == 1) {
            b->sequence = 0;
            b->flags = (b->flags & ~kB14Phase1) | kB14Phase2;
            return 1;
        }
        b->head.state = boss14_entry;
        b->step = 0;
        ++b->sequence;
        return 1;
    }
    if (b->flags & kB14Phase2) {
        if (boss14_phase_change_due(b)) {
            b->sequence = 0;
            b->flags = (b->flags & ~kB14Phase2) | kB14Phase3;
            // On level 2 the surviving weapons are kept into phase 3.
            if (!level2) boss14_break_all_pods(b);
            return 1;
        }
        if (level2)
            install(b, kPhase2Level2);
        else
            install(b, kPhase2Other);
        return 1;
    }
    if (b->flags & kB14Phase3) {
        if (level2)
            install(b, kPhase3Level2);
        else
            install(b, kPhase3Other);
        return 1;
    }
    return 1;
}

// ---- Time -----------------------------------------------------------------------------

i32 boss14_time_up(Boss14Work* b) {
    if (b->time_left > 0 || (b->flags & kB14Invulnerable) || player_gone()) return 0;
    end_state_if_playing(1);
    boss14_break_all_pods(b);
    b->flags |= kB14Withdrawn | kB14Dead;
    b->head.state = boss14_death;
    b->step = 0;
    return 1;
}

// The clock stands still while the player is gone or the end flag is set, and it stops at 0 rather
// than going negative.
void boss14_tick(Boss14Work* b) {
    boss_encroachment_tick();
    if (!player_gone() && g_end_flag == 0 && b->time_left > 0) --b->time_left;
}

// The shared end of a boss frame: damage and weapon steps, then animation, then drawing. The
// source positions are refilled last, from the part matrices as they stand after those steps.
void boss14_tail(Boss14Work* b, bool tick, bool animate) {
    boss14_body_damage(b);
    for (i32 s = 0; s < 2; ++s) boss14_cannon_step(b, s);
    for (i32 s = 0; s < 2; ++s) boss14_wing_gun_step(b, s);
    for (i32 s = 0; s < 2; ++s) boss14_hatch_step(b, s);
    if (animate) boss14_animate(b);
    boss14_draw(b);
    if (tick) boss14_tick(b);
    boss14_jets_update(b);
    for (i32 s = 0; s < 2; ++s) {
        Boss14Cannon& c = b->cannons[s];
        const i32 part = s ? 19 : 11;
        const i32 glow = boss14_cannon_glow(s);
        // World translations are multiplied by 32 to match the points used for effects, so 100
        // becomes 3200. A destroyed cannon is no longer refreshed here.
        if (!(c.piece.flags & kB14WeaponDestroyed))
            for (i32 a = 0; a < 3; ++a) c.piece.source[a] = b->parts[part].world.t[a] * 32;
        if (!(c.piece.flags & kB14WeaponDestroyed) && (c.piece.flags & kB14ChargeLive) && c.charge.slot >= 0) {
            static constexpr u8 kChargeColourA[4] = {0x58, 0x40, 0x00, 0};
            static constexpr u8 kChargeColourB[4] = {0xC0, 0x90, 0x50, 0};
            LongVector a, z;
            boss14_part_point(b, glow, 0, 0, -384, &a);
            boss14_part_point(b, glow, 0, 0, 80, &z);
            const i32 from[4] = {a.x, a.y, a.z, 0}, to[4] = {z.x, z.y, z.z, 0};
            effect6_set(&c.charge, from, kChargeColourA, to, kChargeColourB, -100);
        }
        if (c.piece.state == kCannonFiring && !(c.piece.flags & kB14WeaponDestroyed)) {
            // A firing cannon is tested as three parallel lines, at y 0, -3072 and 3072 in the
            // glow part's own space, each running from z -8192 to 13312. Both ends are projected
            // to the playfield before the player test.
            for (const i32 y : {0, -3072, 3072}) {
                LongVector from, to;
                boss14_part_point(b, glow, 0, y, -8192, &from);
                boss14_part_point(b, glow, 0, y, 13312, &to);
                project_to_playfield(&from, &from, 0);
                project_to_playfield(&to, &to, 0);
                segment_hits_player(&from, &to);
            }
        }
    }
    for (i32 s = 0; s < 2; ++s) {
        Boss14WingGun& g = b->wing_guns[s];
        if (!(g.piece.flags & kB14WeaponDestroyed))
            for (i32 a = 0; a < 3; ++a) g.piece.source[a] = b->parts[s ? 39 : 38].world.t[a] * 32;
    }
    for (i32 s = 0; s < 2; ++s) {
        LongVector p;
        // The offset is mirrored in y between the two sides. The point goes in without the factor
        // of 32 that the raw matrix translations need.
        boss14_part_point(b, s ? 26 : 20, 0, s ? -5792 : 5792, 1120, &p);
        b->hatches[s].source[0] = p.x, b->hatches[s].source[1] = p.y, b->hatches[s].source[2] = p.z;
    }
}

// ---- Death ----------------------------------------------------------------------------

i32 boss14_death(BossWork* boss) {
    Boss14Work* b = boss14(boss);
    const LongVector none{};
    switch (b->step) {
    case 0: {
        g_special_boss_flag = 0;
        b->defeat_signal = 0;
        // If the defeat effect cannot be spawned, the signal is set by hand so that step 1 does
        // not wait for it.
        if (!boss_defeat_spawn(kEffectDefeat, b->head.position, &b->defeat_signal)) b->defeat_signal = 1;
        boss_timer_record();
        b->counter = 0;
        b->step = 1;
        const LongVector at{b->root.world.t[0] * 32, b->root.world.t[1] * 32, b->root.world.t[2] * 32};
        spawn_effect_at_world(kEffectBlast | kScreenSpace, &at, &none, 12288, -100);
        // Beams go to their own cancel state if they have one, while arm shots are sent to
        // explode. Handles that no longer yield a shot are skipped.
        for (ObjectHandle& h : b->beams)
            if (ShotRecord* s = shot_from_handle(&h); s && s->cancel_state) s->state = s->cancel_state;
        for (ObjectHandle& h : b->arm_shots)
            if (ShotRecord* s = shot_from_handle(&h)) s->state = object_explode_end_next_frame;
        break;
    }
    case 1:
        ++b->counter;
        // One small blast every tenth frame, at most 36 before the limit of 361. Each offset runs
        // from -512 to 508 in steps of 4.
        if (b->counter % 10 == 0) {
            const i32 part = kDeathBlastParts[library_rand() % 13];
            LongVector p;
            const i32 ox = (library_rand() & 255) * 4 - 512, oy = (library_rand() & 255) * 4 - 512,
                      oz = (library_rand() & 255) * 4 - 512;
            boss14_part_point(b, part, ox, oy, oz, &p);
            spawn_effect_at_world(kEffectSmall | kScreenSpace, &p, &none, u16((library_rand() & 2047) + 2048), -100);
        }
        if (b->defeat_signal == 1 || b->counter >= 361) {
            // The bonus is awarded only for a real defeat, and the item drops only in special
            // mode.
            if (!(b->flags & kB14Withdrawn)) {
                boss_bonus_award();
                if (g_game_mode == kGameModeSpecial) {
                    const LongVector at{b->head.position[0], b->head.position[1], b->head.position[2]};
                    boss_item_drop(&at, 1);
                }
            }
            b->step = 2;
            b->counter = 0;
        }
        break;
    case 2:
        ++b->counter;
        // Holds for 360 frames in special mode and 240 otherwise before the end state is set to
        // -1.
        if (b->counter >= (g_game_mode == kGameModeSpecial ? 360 : 240)) {
            b->step = 3;
            end_state_if_playing(-1);
        }
        break;
    default:
        break;
    }
    // Neither the clock nor the animation advances during death, but weapon steps, drawing and
    // jets carry on.
    boss14_tail(b, false, false);
    return 0;
}

// ---- Shared helpers ------------------------------------------------------------------

i32 boss14_ref_x() { return g_camera_state.follow_value; }

