/*
 * Sends fighters in from the top of the screen on a curve past player 1: a fast approach, a slower
 * pass with shots, then flight away. The generator chooses only the x of each release; the
 * fighter's init finds the top row and fixes a goal heading half a turn away, which both flight
 * states ease toward and never replace. Each flight state starts with the damage check, which may
 * switch to a kill or the escape, and otherwise ends by drawing, which also counts the frames and
 * refreshes the collision shape and lock target. Both kills and the escape release the locks
 * before the model is freed.
 */
#include "game/enemies/kinds/swoop_fighter.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

constexpr i8 kFlashParts[] = {0, -1};
constexpr u32 kExplosion = debris_rgb(223, 223, 247);
constexpr u32 kCarrierExplosion = debris_rgb(255, 231, 231);
constexpr AnglePair kPassShotAngles{0, 0};
constexpr AnglePair kFirstShotAngles{1, 0};
constexpr u32 kNear2 = 147456;  // (384 x 256 units)^2 >> 16
constexpr u32 kPass2 = 82944;   // 288^2
constexpr i32 kPassTurnFrames = 110;
constexpr i32 kPassBankFrames = 24;
// Angles are 16.16 fixed point with 4,096 to a turn: 0x380 is 896, a bank of 78.75 degrees.
constexpr i32 kBankTurned = 0x3800000;
constexpr u16 kEscapeAfter = 60;
constexpr ScreenBounds kBounds{-184, 184, -158, 158};

SwoopFighterRecord& rec(void* record) { return *static_cast<SwoopFighterRecord*>(record); }
LongVector* position_of(SwoopFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.position); }
LongVector* velocity_of(SwoopFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.velocity); }
const SinCos& motion_sincos(const SwoopFighterRecord& f) { return g_sincos_table[(f.heading >> 16) & 4095]; }
i32 follow_half() { return g_camera_state.follow_value / 2; }
bool carries_item(const SwoopFighterRecord& f) { return is_item_carrier(f.header.parameter); }
u8 aim_at_target(const SwoopFighterRecord& f) { return u8(f.target_player->index + 1); }

void ease_heading(SwoopFighterRecord& f, i32 divisor, i32 smoothing) {
    ease_toward_value(&f.heading, &f.heading_velocity, f.target_heading, divisor, 8192, smoothing);
}

void fire(SwoopFighterRecord& f, const AnglePair& angles, i16 speed_class) {
    spawn_shot(0, position_of(f), aim_at_target(f), &angles, speed_class, 0, 0);
}

// The pass's shots: the first once the fighter shows below the top of the
// screen, then one each time the armed timer runs out (not in the turn's
// last stretch).
void pass_shots(SwoopFighterRecord& f) {
    const i32 rank = g_rank;
    if (f.shot_timer == kSwoopUnarmed) {
        if (f.target.screen_y <= -118) return;
        if (rank >= 64) {
            const i32 r = library_rand() & 15;
            // The chance rises with rank: the bound is 0 at rank 64, so 1 in 16, and 15 at rank
            // 256, so certain. The timer is armed either way, and a missed first shot is not tried
            // again.
            if (r <= (rank * 15 - 960) / 192) fire(f, kFirstShotAngles, 4);
        }
        f.shot_timer = ((library_rand() & 31) + 48) << 16;
        return;
    }
    if (f.pass_frames >= kPassTurnFrames || rank < 64) return;
    // In 16.16 the timer loses 1 a frame at rank 64 and 2.25 at rank 256, where a wait of 45 lasts
    // about 20 frames.
    f.shot_timer += ((64 - rank) * 40960) / 96 - 0x10000;
    if (f.shot_timer >= 0) return;
    // Stage 1 spares a player who is too close.
    const bool spare = g_stage_id == kStage1 && fixed_sqrt(i32(f.distance2)) < 192 - rank * 192 / 256;
    // The sparing distance shrinks with rank, in steps of 256 units: 144 at rank 64, 96 at rank
    // 128 and 0 at rank 256. A spared shot is dropped, not delayed, since the timer is set again.
    if (!spare) fire(f, kPassShotAngles, 2);
    f.shot_timer = ((library_rand() & 31) + 30) << 16;
}

void explosion_sprite(SwoopFighterRecord& f) {
    spawn_effect_at_point_moving(position_of(f), velocity_of(f), 16, carries_item(f) ? &kCarrierExplosion : &kExplosion,
                                 0);
}

i32 end_with(SwoopFighterRecord& f) {
    target_release_locks(&f.target);
    f.header.state = object_end_free_model;
    return 0;
}

}  // namespace

const std::array<EnemyKindRows, kSwoopCopyCount> g_swoop_fighter_rows =
    kind_copy_rows<SwoopFighterRecord, SwoopGeneratorRecord, 0x8000, kSwoopRows, swoop_fighter_init,
                   swoop_generator_init>();

// ---- Generator -----------------------------------------------------------------------------------

i32 swoop_generator_init(void* record, SwoopCopy) {
    auto& g = *static_cast<SwoopGeneratorRecord*>(record);
    EnemyRecord& e = g.header;
    g.delay = 0;
    g.remaining = u16((e.parameter >> 16) & 0xFF);
    const i32 s = i32(e.parameter & 0xFF);
    if (s != 128) {
        // Lays out a row that ends at the outer limit on the side away from player 1. With s = 16,
        // five fighters and the player at x > 0, the span is 16,384: the first stands at -32,768
        // and each next one 4,096 further left, down to -49,152.
        const i32 span = (i32(g.remaining) - 1) * s * 256;
        if (g_players[0].x > 0) {
            e.velocity[0] = -s * 256;
            e.position[0] = -49152 + span;
        } else {
            e.velocity[0] = s * 256;
            e.position[0] = 49152 - span;
        }
    }
    e.state = swoop_generator_run;
    return 1;
}

i32 swoop_generator_run(void* record) {
    auto& g = *static_cast<SwoopGeneratorRecord*>(record);
    EnemyRecord& e = g.header;
    if (--g.delay >= 0) return 0;
    // remaining is unsigned, so the cast reveals the step below zero. A count of 3 releases at 2,
    // 1 and 0 and ends on the fourth turn; a count of 0 releases nothing.
    if (i16(--g.remaining) < 0) {
        enemy_group_count_issued(e.group_id);
        e.state = nullptr;
        return 0;
    }
    const i32 s = i32(e.parameter & 0xFF);
    i32 x;
    if (s < 128) {
        x = e.position[0] + follow_half();
        e.position[0] += e.velocity[0];
    } else {
        const i32 r = library_rand();
        // 16,384 to 48,896 units from the middle. A low byte of 128 picks the side away from
        // player 1; above 128 the parity of slot and count alternates the sides.
        i32 offset = (((r >> 4) & 127) + 64) * 256;
        const bool away = s == 128 ? g_players[0].x >= 0 : ((u8(e.slot) + u8(g.remaining)) & 1) != 0;
        if (away) offset = -offset;
        x = offset + follow_half();
    }
    const LongVector at{x, 0, 0};
    const u32 item = g.remaining == 0 ? e.parameter & kItemBitsMask : 0;
    generator_release(&e, generator_sibling_type(e), &at, item);
    // A value of d gives one release every d + 1 frames.
    g.delay = i16((e.parameter >> 8) & 0xFF);
    return 0;
}

// ---- Init ----------------------------------------------------------------------------------------

i32 swoop_fighter_init(void* record, SwoopCopy) {
    SwoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    i32 row_y = 0;
    if (!screen_row_to_playfield(-136, 0, &row_y)) {
        e.state = nullptr;  // the top row never meets the plane: no fighter
        return 0;
    }
    e.position[1] = row_y * 32;
    e.position[2] = 0;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kSwoopModelFile, 2));
    if (!model_instance_build(&f.model, model, 0)) {
        model_instance_free(&f.model);
        e.state = nullptr;
        return 0;
    }
    if (carries_item(f))
        for (u32 b = 0; b < 2; ++b) model_replace_clut(&f.model, kSwoopClut, kSwoopCarrierClut, b);
    // Must follow the position, which it measures from, and come before target_player is read
    // below.
    swoop_fighter_retarget(&f);
    f.right_side = e.position[0] - follow_half() >= 0 ? 1 : 0;
    const PlayerRecord& p = *f.target_player;
    const i32 a = fixed_atan2(p.y - e.position[1], p.x - e.position[0]) & 4095;
    // 3,072 is straight down: a player at 3,272 gives a heading of 3,172.
    const i32 h = (a - 3072) / 2 + 3072;  // halfway between straight down and the player
    f.heading = f.draw_heading = h << 16;
    f.heading_velocity = f.draw_heading_velocity = 0;
    f.bank = f.right_side ? 0x800000 : -0x800000;
    f.bank_velocity = 0;
    // The goal is half a turn away. From 3,072 on the right it is 1,024, reached by way of 2,048
    // (left); on the left it is 5,120. That is left unwrapped, since 1,024 would turn the fighter
    // the other way; the mask at the table lookup takes care of it.
    f.target_heading = (h << 16) + (f.right_side ? -0x8000000 : 0x8000000);  // turning toward the centre
    shape_init_sphere(&f.shape, position_of(f), 2560);
    target_init(&f.target, position_of(f), kSwoopHitPoints, 10);
    f.flash_state = -1;
    clut_level_init(&f.clut_level, kSwoopHitPoints, kSwoopHitPoints);
    f.frames = 0;
    // There is no screen position before the first draw updates the target, so the marker stands
    // in until then.
    f.target.screen_x = f.target.screen_y = kTargetOffScreen;
    enemy_appeared(&e);
    e.state = swoop_fighter_start;
    return 0;
}

// ---- Flight --------------------------------------------------------------------------------------

i32 swoop_fighter_start(void* record) {
    SwoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    f.near = f.distance2 <= kNear2 ? 1 : 0;
    // A higher start enters faster: y up to 57,344 gives 1,280, 81,920 gives 1,691, and 2,048 is
    // the cap. The approach then eases the speed toward 1,280.
    const i32 speed = std::clamp(1280 + (((e.position[1] >> 8) * 1280 / 224 - 1280) * 3 / 4), 1280, 2048);
    const SinCos& sc = motion_sincos(f);
    e.velocity[0] = sc.cos * speed / 4096;
    e.velocity[1] = sc.sin * speed / 4096;
    e.velocity[2] = 0;
    e.state = swoop_fighter_approach;
    return 1;
}

i32 swoop_fighter_approach(void* record) {
    SwoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (swoop_fighter_damage(&f)) return 1;
    if (!f.near) {
        ease_heading(f, 128, 256);
        // near is never cleared, so the tighter turn stays even if the distance grows again.
        if (f.distance2 <= kNear2) f.near = 1;
    } else {
        ease_heading(f, 24, 48);
    }
    const SinCos& sc = motion_sincos(f);
    e.velocity[0] += (sc.cos * 1280 / 4096 - e.velocity[0]) / 42;
    e.position[0] += e.velocity[0];
    e.velocity[1] += (sc.sin * 1280 / 4096 - e.velocity[1]) / 42;
    e.position[1] += e.velocity[1];
    ease_toward_value(&f.draw_heading, &f.draw_heading_velocity, f.target_heading, 64, 2048, 128);
    ease_toward_value(&f.bank, &f.bank_velocity, f.right_side ? kBankTurned : -kBankTurned, 64, 2048, 128);
    swoop_fighter_draw(&f);
    swoop_fighter_retarget_due(&f);
    // The pass starts within 288 steps of the player or less than 57,344 above, so a fighter far
    // to the side starts it too.
    if (f.distance2 < kPass2 || e.position[1] - 57344 < f.target_player->y) e.state = swoop_fighter_pass_start;
    return 0;
}

i32 swoop_fighter_pass_start(void* record) {
    SwoopFighterRecord& f = rec(record);
    f.pass_frames = 0;
    f.shot_timer = kSwoopUnarmed;
    f.header.state = swoop_fighter_pass;
    return 1;
}

i32 swoop_fighter_pass(void* record) {
    SwoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    if (swoop_fighter_damage(&f)) return 1;
    ease_heading(f, 22, 44);
    const SinCos& sc = motion_sincos(f);
    // For 110 frames the fighter drifts mainly sideways, with the vertical part held to 640. After
    // that it gathers speed slowly toward 1,792 along its heading and leaves.
    if (f.pass_frames < kPassTurnFrames) {
        e.velocity[0] += (sc.cos * 1152 / 4096 - e.velocity[0]) / 32;
        e.position[0] += e.velocity[0];
        e.velocity[1] += (sc.sin * 640 / 4096 - e.velocity[1]) / 32;
        e.position[1] += e.velocity[1];
    } else {
        e.velocity[0] += (sc.cos * 1792 / 4096 - e.velocity[0]) / 96;
        e.position[0] += e.velocity[0];
        e.velocity[1] += (sc.sin * 1792 / 4096 - e.velocity[1]) / 96;
        e.position[1] += e.velocity[1];
    }
    ease_toward_value(&f.draw_heading, &f.draw_heading_velocity, f.target_heading, 16, 2048, 96);
    if (f.pass_frames < kPassBankFrames)
        ease_toward_value(&f.bank, &f.bank_velocity, f.right_side ? kBankTurned : -kBankTurned, 16, 2048, 64);
    else
        ease_toward_value(&f.bank, &f.bank_velocity, 0, 32, 2048, 64);
    pass_shots(f);
    swoop_fighter_draw(&f);
    swoop_fighter_retarget_due(&f);
    ++f.pass_frames;
    return 0;
}

// ---- Damage, kills and the escape -----------------------------------------------------------------

i32 swoop_fighter_damage(SwoopFighterRecord* f) {
    EnemyRecord& e = f->header;
    // Only drawn frames count, so the first 60 give the fighter time to come into view before the
    // bounds apply.
    if (f->frames >= kEscapeAfter && !target_in_bounds(f->target, kBounds)) {
        e.state = swoop_fighter_escape;
        return 1;
    }
    // Lock damage counts only with a killer flag set. It is taken before shot damage, so when both
    // would kill in one frame the lock gets the kill. Exactly 0 hit points is still alive.
    const i32 lock_damage = (f->target.frame_flags & kTargetKillerMask) ? f->target.damage : 0;
    if (lock_damage) {
        f->target.hit_points -= lock_damage;
        if (f->target.hit_points < 0) {
            e.state = swoop_fighter_lock_kill;
            return 1;
        }
    }
    const i32 shot_damage = f->shape.damage;
    if (shot_damage) {
        f->target.hit_points -= shot_damage;
        if (f->target.hit_points < 0) {
            e.state = swoop_fighter_shot_kill;
            return 1;
        }
    }
    const i32 on = lock_damage | shot_damage;
    if (on) clut_level_set(&f->clut_level, f->target.hit_points, kSwoopHitPoints);
    model_parts_flash(&f->flash_state, &f->model, on, carries_item(*f) ? kSwoopCarrierClut : kSwoopClut, kFlashParts);
    clut_level_apply(&f->clut_level, &f->model, g_packet_buffer_index);
    return 0;
}

i32 swoop_fighter_shot_kill(void* record) {
    SwoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    const u32 score = shape_award_score(&f.shape, score_double_if_flagged(100, e.parameter));
    // The drop takes the awarded score, so the award has to come first.
    item_drop(position_of(f), e.parameter, i32(score));
    enemy_destroyed_by_shot(&e, f.shape.result, 0);
    spawn_effect_at_world(kEffectExplosionSprite1b, position_of(f), velocity_of(f), 4096, 0);
    explosion_sprite(f);
    return end_with(f);
}

i32 swoop_fighter_lock_kill(void* record) {
    SwoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    const u32 score = target_award_score(&f.target, score_double_if_flagged(100, e.parameter));
    item_drop(position_of(f), e.parameter, i32(score));
    enemy_destroyed_by_lock(&e, f.target.frame_flags, 0);
    spawn_destruction_effect_world(&f.target, kEffectExplosionSprite2, position_of(f), velocity_of(f), 4096, 0);
    explosion_sprite(f);
    return end_with(f);
}

i32 swoop_fighter_escape(void* record) {
    SwoopFighterRecord& f = rec(record);
    enemy_escaped(&f.header);
    return end_with(f);
}

// ---- Steps ---------------------------------------------------------------------------------------

void swoop_fighter_retarget(SwoopFighterRecord* f) {
    f->target_player = &g_players[0];
    const PlayerRecord& p = *f->target_player;
    // Cut to 256-unit steps before squaring, to match the squared limits 384 and 288 above.
    const i64 dy = (p.y - f->header.position[1]) >> 8, dx = (p.x - f->header.position[0]) >> 8;
    f->distance2 = u32(dy * dy + dx * dx);
}

void swoop_fighter_retarget_due(SwoopFighterRecord* f) {
    // Measures every fourth frame, staggered by slot so that fighters share the work: slot 1 is
    // due at frames 3, 7 and 11. The distance may therefore be a few frames old.
    if (((f->frames & 0xFF) + (f->header.slot & 0xFF)) % 4 == 0) swoop_fighter_retarget(f);
}

void swoop_fighter_draw(SwoopFighterRecord* f) {
    EnemyRecord& e = f->header;
    rot_matrix_zx(f->draw_heading >> 16, f->bank >> 16, &f->matrix);
    for (int i = 0; i < 3; ++i) f->matrix.t[i] = e.position[i] >> 5;
    setup_object_play_lit_due(&f->matrix, &f->model);
    model_draw(&f->model);
    shape_submit_sphere(&f->shape);
    target_update(&f->target);
    ++f->frames;
}
