/*
 * Runs player 1 for one frame: it sets the horizontal bounds, then calls the record's state
 * function until one returns 0. The states own visibility, vulnerability and the shared
 * state_timer, and those with a ship in the field call player_move, which turns pad input into
 * position, banking and weapon calls. Hits collect in hit_flags, which player_state_play reads
 * after the move and passes on to die. g_players_targetable is rebuilt from zero each frame, so a
 * state has to set its bit again every time.
 */
#include "game/play/player/player_control.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/gauges/feedback.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/rank.h"
#include "game/play/play_hooks.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/player/player_burst.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr u8 kButtonDirections = 0x0F;
constexpr u8 kButtonShot = 0x10;
constexpr u8 kButtonLock = 0x20;
constexpr u8 kButtonSpecial = 0x40;

constexpr i32 kMinY = -21504, kMaxY = 31744;
constexpr i32 kPitchLowY = -21030;
constexpr i8 kBankMax = 64, kPitchMin = -42;
constexpr i32 kHeldBound = 131072;
constexpr i32 kEntryY = -13312;
constexpr i16 kEntryFrames = 55, kEntryBlink = 10;
constexpr i16 kInvulnerableFrames = 180;
constexpr i16 kRespawnFrames = 62, kRespawnSound = 2;
constexpr i16 kGameOverFrames = 90;
constexpr u8 kShotRepeat = 3;
constexpr u8 kTapVolleys = 2;  // after the first: a tap fires three
constexpr u8 kRefireFrames = 30, kRefireSequence = 28;
constexpr i32 kAssistBase = 600, kAssistStep = 32;
constexpr i32 kFinalAreaLevel = 5;
constexpr i32 kDummySpeed = 6960;

// Effects of the ship's life.
constexpr u16 kFlashScale = 2048, kDeathFlashScale = 3072;
constexpr i16 kFlashBias = -40;

bool held_by_script(const PlayerRecord* p) { return (g_player_hold_mask & p->hold_bit) != 0; }

bool final_area() { return g_area_level - 2 * g_game_mode == kFinalAreaLevel; }

LongVector position_of(const PlayerRecord* p) { return {p->x, p->y, p->z}; }

void spawn_owned(u32 type, PlayerRecord* p) {
    const LongVector at = position_of(p);
    spawn_player_burst(type, p, &at);
}

i32 set_state(PlayerRecord* p, PlayerState* next) {
    p->state = next;
    return 1;
}

// Ship type 0's shot button: a tap fires three volleys, holding one every
// third frame.
void ship0_shot(PlayerRecord* p, u8 held) {
    Ship0Weapons& w = p->ship0;
    // A started burst runs on without the button, and the counter falls only when wide_shot_try
    // reports a volley. The first volley sets 2, the next two bring it to 0, and a button still
    // held then starts another group of three.
    if (w.burst_counter > 0) {
        if (wide_shot_try(p)) --w.burst_counter;
    } else if (held & kButtonShot) {
        if (wide_shot_try(p) && w.burst_counter == 0) w.burst_counter = kTapVolleys;
    } else {
        w.shot_timer = 0;
        w.burst_counter = 0;
    }
}

void ship2_shot(PlayerRecord* p, u8 held, u8 pressed) {
    Ship2Weapons& w = p->ship2;
    // The timer is lowered before it is tested: after a shot sets 30, a press on the next frame
    // sees 29 and is dropped, one at 28 down to 1 fires the sequence, and at 0 the normal shot
    // fires again.
    if (w.refire_timer > 0) --w.refire_timer;
    if (pressed & kButtonShot) {
        if (w.refire_timer > kRefireSequence) return;
        if (w.refire_timer > 0) homing_shot_fire_sequence(p);
        else homing_shot_fire_normal(p);
        w.refire_timer = kRefireFrames;
    } else if ((held & kButtonShot) && w.refire_timer == 0) {
        w.pattern_step = 0;
        homing_shot_fire_normal(p);
        w.refire_timer = kRefireFrames;
    }
}

// The run of slots from the head on the head's target without a weapon.
i32 head_run(const PlayerRecord* p) {
    const LockSlot* head = p->lock_head.get();
    i32 run = 1;
    for (const LockSlot* s = head->next.get(); s && s->target == head->target && s->weapon == 0; s = s->next.get())
        ++run;
    return run;
}

// A press becomes a full attack only when the slots are at the limit and all of them wait on the
// head's target: with limit 8, eight on one target give a run of 8, while seven and one give 7 and
// take the ordinary path below.
void lock_button(PlayerRecord* p) {
    if (p->ship_type == 2) {
        lock_fire_ship2(p);
        return;
    }
    const bool ready = p->ship_type == 0 || p->ship1.chain.state == 0;
    if (!p->attack.running && p->lock_count == p->lock_limit && ready && p->lock_head) {
        const i32 run = head_run(p);
        if (run >= p->lock_limit) {
            if (p->attack.beam_running) play_hud_popup_chain_bonus();
            p->attack.collected = 0;
            p->attack.locks_used = u8(run);
            p->attack.kills = 0;
            p->attack.running = 1;
            if (p->ship_type == 0) lock_fire_single(p);
            else lock_fire_ship1(p);
        }
    }
    if (!p->attack.running) {
        if (p->ship_type == 0) lock_fire(p);
        else lock_fire_ship1(p);
    }
}

void fire(PlayerRecord* p, u8 held, u8 pressed) {
    // The special goes first and strips everything but the directions from held and pressed, so
    // the press that starts it cannot also fire a shot or the locks. Shot and lock together count
    // only when both are new in the same frame.
    if (!g_special_owner && p->special_gauge >= kSpecialGaugeFull &&
        ((pressed & (kButtonShot | kButtonLock)) == (kButtonShot | kButtonLock) || (pressed & kButtonSpecial))) {
        held &= kButtonDirections;
        pressed &= kButtonDirections;
        special_attack_start(p);
    }
    if (!g_special_owner && (g_settings.flags & kSettingsGaugeAssist))
        special_gauge_add(p, kAssistBase - kAssistStep * g_settings.difficulty);
    if (pressed & kButtonLock) lock_button(p);
    else if ((held & kButtonLock) && p->ship_type == 2 && p->lock_tail && p->lock_tail->weapon == 0)
        lock_fire_ship2(p);
    switch (p->ship_type) {
        case 0: ship0_shot(p, held); break;
        case 1: beam_step(p, held & kButtonShot); break;
        case 2: ship2_shot(p, held, pressed); break;
        default: break;
    }
}

void firing_blocked(PlayerRecord* p) {
    switch (p->ship_type) {
        case 0:
            p->ship0.shot_timer = 0;
            p->ship0.burst_counter = 0;
            break;
        case 1: beam_step(p, 0); break;
        case 2:
            p->ship2.pattern_step = 0;
            p->ship2.refire_timer = 0;
            break;
        default: break;
    }
}

// The ship dies: the losses of a death, then respawn or game over.
i32 die(PlayerRecord* p) {
    p->body_hit = 0;
    p->display = kDisplayHidden;
    p->sight_right = p->sight_lower = 32767;
    p->sight_width = p->sight_height = 0;
    if (p->ship_type == 1) beam_reset(p);
    player_release_all_locks(p);
    rank_bias_add(-16);
    if (g_game_mode == kGameModeOriginal) {
        // A death costs one shot level, or at level 0 the progress in shot_level_up instead. The
        // lock limit never falls below its initial value: with an initial 5, 7 becomes 6 and 5
        // stays 5.
        if (p->shot_level > 0) --p->shot_level;
        else p->shot_level_up = 0;
        if (p->lock_limit > p->initial_lock_limit) --p->lock_limit;
    }
    p->shot_surplus = p->lock_surplus = 0;
    const LongVector at = position_of(p);
    const LongVector velocity{p->vx, p->vy, p->vz};
    spawn_effect_at(kEffectFlashLong, &at, &velocity, kDeathFlashScale, kFlashBias);
    spawn_owned(kEffectPlayerExplosion, p);
    se_play(1, 37);
    p->lives = i8(p->lives - 1);
    // Lives count the ships in reserve: a death at 1 leaves 0 and respawns, a death at 0 leaves -1
    // and ends the game.
    if (p->lives >= 0) {
        vibration_request(176, 32);
        return set_state(p, player_state_respawn_start);
    }
    if (g_game_mode == kGameModeOriginal) {
        if ((p->continues_used & 1) == 0) {
            item_drop(&at, 0x10000000u, 0);
            item_drop(&at, 0x10000000u, 0);
            item_drop(&at, 0x20000000u, 0);
        } else {
            item_drop(&at, 0x30000000u, 0);
        }
    }
    vibration_request(200, 64);
    vibration_request(0, 48);
    return set_state(p, player_state_game_over_start);
}

}  // namespace

void player_move(PlayerRecord* p) {
    // Both stay zero while input is frozen or a script holds the ship, but the rest still runs:
    // banking and pitch relax and the weapons get their step.
    u8 held = 0, pressed = 0;
    i32 vx = 0, vy = 0;
    if (!g_input_freeze && !held_by_script(p)) {
        const PadState& pad = *p->pad;
        held = pad.actions;
        pressed = pad.new_actions;
        if (g_phase <= 0 && (pad.stick_x != 0 || pad.stick_y != 0)) {
            vx = pad.stick_x * 720 / 4096;
            vy = pad.stick_y * 672 / 4096;
        } else {
            vx = g_ship_move_table[held & 15].vx;
            vy = g_ship_move_table[held & 15].vy;
        }
        if (p->ship_set == 1) {
            vx += vx >> 2;
            vy += vy >> 2;
        }
    }

    // std::clamp needs a lower limit no greater than the upper one, so a negative view width is
    // raised to 0.
    const i32 half = std::max(g_camera_state.view_width, 0);
    const i32 x0 = p->x;
    p->x = std::clamp(p->x + vx, -half, half);
    // The velocity is the move that was really made: against the view edge it is 0, and the ship
    // levels out although the input goes on.
    p->vx = p->x - x0;

    if (p->vx != 0) {
        const i32 sign = p->vx > 0 ? 1 : -1;
        // Turning against the present bank goes twice as fast: from -10 a move right gives -8, -6
        // and on to 0, then 1, 2 and up to 64.
        const i32 step = (p->bank != 0 && (p->bank > 0) != (sign > 0)) ? 2 : 1;
        p->bank = i8(std::clamp<i32>(p->bank + sign * step, -kBankMax, kBankMax));
    } else if (p->bank != 0) {
        p->bank = i8(p->bank > 0 ? p->bank - 1 : p->bank + 1);
    }
    // Full bank 64 becomes angle 1024, a quarter turn, whose sine 4096 gives a roll of 512.
    p->roll = i16(fixed_sin(p->bank * 16) >> 3);

    if (vy < 0 && p->y < kPitchLowY) p->pitch = i8(std::max<i32>(p->pitch - 2, kPitchMin));
    else if (p->pitch < 0) p->pitch = i8(p->pitch + 1);

    if (p->x < g_player_bounds.min_x) p->x = g_player_bounds.min_x;
    if (p->x > g_player_bounds.max_x) p->x = g_player_bounds.max_x;

    const i32 y0 = p->y;
    p->y = std::clamp(p->y + vy, kMinY, kMaxY);
    p->vy = p->y - y0;

    if (g_stage_end_state == 0 && g_end_flag <= 0) fire(p, held, pressed);
    else firing_blocked(p);
}

void player_control_frame() {
    g_players_targetable = 0;
    PlayerBounds& b = g_player_bounds;
    if (g_player_hold_mask) {
        b.min_x = -kHeldBound;
        b.max_x = kHeldBound;
    } else {
        // The half width loses a margin of 128 geometry units and is turned into position units by
        // 32: u = 600 gives 472 * 32 = 15104 on either side of the eye.
        const i32 u = playfield_unproject_x(160, -672, 0, 0);
        const i32 base = g_camera_state.eye_offset[0];
        b.min_x = base - (u - 128) * 32;
        b.max_x = base + (u - 128) * 32;
    }
    i32 row = 0;
    if (screen_row_to_playfield(-104, 0, &row)) b.sight_row = row;

    PlayerRecord& p = g_players[0];
    // The pointer is read again on each turn because the call may have replaced it; the null left
    // by a game over skips the loop on later frames.
    while (p.state && p.state(&p)) {
    }
    if (!p.active || p.lives < 0) {
        p.flow_flag = 0;
        g_players_targetable = u8(g_players_targetable | kPlayer1Gone);
    }
}

void player_dummy_steer(PlayerRecord* p) {
    const i32 a = fixed_atan2((g_lock_dummy_target.y - p->y) >> 8, (g_lock_dummy_target.x - p->x) >> 8);
    const i32 half = std::max(g_camera_state.view_width, 0);
    p->x = std::clamp(p->x + ((fixed_cos(a) * kDummySpeed) >> 18), -half, half);
    p->y = std::clamp(p->y + ((fixed_sin(a) * kDummySpeed) >> 18), kMinY, kMaxY);
    i32 w = 16384;
    // Shifted by 4, a turn of 4096 fills 16 bits, so the cast wraps to the shorter way round:
    // headings 100 and 4000 differ by 196, not -3900. A ship at rest keeps 16384, a quarter turn.
    if (p->vx != 0 || p->vy != 0) w = i16(u16((a - fixed_atan2(p->vy, p->vx)) << 4));
    // The sign flips each frame and the offset lies across the heading, so the drawn ship shakes
    // from side to side, by 256 units at 16384. The position itself is not touched.
    w = (g_frame_counter & 1) ? std::abs(w) : -std::abs(w);
    p->wobble_x = i16(-(i64(w) * fixed_sin(a)) >> 18);
    p->wobble_y = i16((i64(w) * fixed_cos(a)) >> 18);
}

// ---- States ----------------------------------------------------------------------

i32 player_state_enter(PlayerRecord* p) {
    g_players_targetable = u8(g_players_targetable | (4 << p->index));
    p->body_hit = 0;
    p->display = kDisplayHidden;
    if (g_player_hold_mask) {
        p->x = p->hold_x;
        p->y = p->hold_y;
    } else {
        player_start_x(p);
        p->y = kEntryY;
    }
    p->bank = 0;
    p->roll = 0;
    p->state_timer = kEntryFrames;
    spawn_owned(kEffectPlayerEntryBurst, p);
    return set_state(p, player_state_entering);
}

i32 player_state_entering(PlayerRecord* p) {
    g_players_targetable = u8(g_players_targetable | (4 << p->index));
    --p->state_timer;
    if (p->state_timer == kEntryBlink) {
        p->display = kDisplayBlinking;
        const LongVector at = position_of(p);
        spawn_effect_at(kEffectFlashLong, &at, &g_zero_vector, kFlashScale, kFlashBias);
    }
    if (p->state_timer > 0) return 0;
    if (held_by_script(p)) {
        p->hit_flags = 0;
        p->body_hit = 1;
        p->display = kDisplayShown;
        return set_state(p, player_state_glide_start);
    }
    return set_state(p, player_state_play_start);
}

i32 player_state_glide_start(PlayerRecord* p) {
    p->glide_x = p->x - p->hold_x;
    p->glide_y = p->y - p->hold_y;
    p->body_hit = 1;
    p->display = kDisplayShown;
    p->hit_flags = 0;
    p->pitch = 0;
    // Distances go to geometry units before squaring. An offset of 5568 is 174 units, and 174 * 8
    // / 87 = 16 frames; below 11 units the count is 0 and the ship is held at once, without a
    // glide.
    const i64 dx = p->glide_x >> 5, dy = p->glide_y >> 5;
    const i64 sum = dx * dx + dy * dy;
    const i32 root = sum > 0x7FFFFFFF ? i32(fixed_sqrt_wide(sum)) : fixed_sqrt(i32(sum));
    const i32 frames = root * 8 / 87;
    if (frames == 0) return set_state(p, player_state_held);
    p->glide_length = i16(frames);
    p->state_timer = i16(frames);
    return set_state(p, player_state_glide);
}

i32 player_state_glide(PlayerRecord* p) {
    if (!held_by_script(p)) return player_state_held(p);
    // This has to come first: it has no input here but steps pitch and weapons, and the position
    // and velocity it leaves are then replaced.
    player_move(p);
    --p->state_timer;
    // The angle runs down from 2048 to 0 and w from 8192 to 0, so the glide starts and stops
    // softly: with 8 of 16 frames left, a = 1024, w = 4096 and half the offset remains.
    const i32 a = p->glide_length ? p->state_timer * 2048 / p->glide_length : 0;
    const i32 w = 4096 - fixed_cos(a);
    const i32 x = i32(p->hold_x + i64(p->glide_x) * w / 8192);
    const i32 y = i32(p->hold_y + i64(p->glide_y) * w / 8192);
    p->vx = x - p->x;
    p->vy = y - p->y;
    p->x = x;
    p->y = y;
    // The bank follows the sideways speed: at mid-glide an offset of 32768 aims at -256 * 2048 /
    // 12288 = -42, leaning toward the hold point.
    const i32 target = i32(std::clamp<i64>(i64(-fixed_sin(a) >> 4) * (p->glide_x >> 4) / 12288, -kBankMax, kBankMax));
    p->bank = i8(p->bank + std::clamp(target - p->bank, -2, 2));
    if (p->state_timer <= 0) return set_state(p, player_state_held);
    return 0;
}

i32 player_state_held(PlayerRecord* p) {
    if (held_by_script(p)) {
        player_move(p);
        return 0;
    }
    return set_state(p, final_area() ? player_state_resume : player_state_play_start);
}

i32 player_state_play_start(PlayerRecord* p) {
    p->display = kDisplayBlinking;
    p->body_hit = 0;
    p->state_timer = kInvulnerableFrames;
    p->hit_flags = 0;
    return set_state(p, player_state_play);
}

i32 player_state_play(PlayerRecord* p) {
    if (held_by_script(p)) return set_state(p, player_state_glide_start);
    if (g_stage_end_state != 0) {
        if (!final_area()) return set_state(p, player_state_stage_end_start);
        p->hit_flags = 0;
    }
    if (p->state_timer > 0) {
        --p->state_timer;
        if (p->state_timer <= 0) {
            p->body_hit = 1;
            p->display = kDisplayShown;
        }
    }
    if (p->state_timer == 0) g_players_targetable = u8(g_players_targetable | (1 << p->index));
    player_move(p);
    // Tested after player_move, since a special may have started in it; while one runs or the end
    // flag is set, hits are dropped.
    if (g_special_owner || g_end_flag > 0) {
        p->hit_flags = 0;
        if (g_lock_dummy_mode) p->wobble_x = p->wobble_y = 0;
    } else if (g_lock_dummy_mode) {
        player_dummy_steer(p);
    }
    if (p->hit_flags == 0) return 0;
    return die(p);
}

i32 player_state_respawn_start(PlayerRecord* p) {
    p->body_hit = 0;
    p->display = kDisplayHidden;
    p->state_timer = kRespawnFrames;
    return set_state(p, player_state_respawn_wait);
}

i32 player_state_respawn_wait(PlayerRecord* p) {
    --p->state_timer;
    if (p->state_timer == kRespawnSound) se_play(1, 38);
    // The count runs on to -1, so the sound at 2 comes three frames before the ship enters again.
    if (p->state_timer >= 0) return 0;
    p->special_gauge = kSpecialGaugeFull;
    p->gauge_announced = 1;
    return set_state(p, player_state_enter);
}

i32 player_state_game_over_start(PlayerRecord* p) {
    if (p->ship_type == 2) homing_shots_burst(p);
    p->state_timer = kGameOverFrames;
    return set_state(p, player_state_game_over);
}

i32 player_state_game_over(PlayerRecord* p) {
    --p->state_timer;
    // The weapons are cleared one frame before the record is given up, as the next frame makes it
    // inactive.
    if (p->state_timer == 1) {
        switch (p->ship_type) {
            case 0: lasers_reset(p); break;
            case 1: chain_laser_reset(p); break;
            case 2: missiles_reset(p); break;
            default: break;
        }
        full_lock_beams_clear(p);
    }
    if (p->state_timer > 0) return 0;
    if (g_game_mode == kGameModeOriginal) play_profile_note_best_score();
    else p->score = 0;
    p->present = 0;
    p->active = 0;
    p->state = nullptr;
    return 0;
}

i32 player_state_stage_end_start(PlayerRecord* p) {
    p->hit_flags = 0;
    p->body_hit = 0;
    p->display = kDisplayShown;
    return set_state(p, player_state_stage_end);
}

i32 player_state_stage_end(PlayerRecord* p) {
    if (g_stage_end_state == 0) return set_state(p, player_state_resume);
    player_move(p);
    g_players_targetable = u8(g_players_targetable | (1 << p->index));
    return 0;
}

i32 player_state_resume(PlayerRecord* p) {
    p->body_hit = 1;
    p->display = kDisplayShown;
    // With the timer at 0 play has no invulnerable time to count, unlike after
    // player_state_play_start.
    p->state_timer = 0;
    p->hit_flags = 0;
    return set_state(p, player_state_play);
}
