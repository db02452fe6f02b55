// The stage-13 boss: the task, set-up and frame step, and the 31 states of
// its fight from the entrance to the end of the stage.
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_defeat.h"
#include "game/bosses/stage13/boss13.h"
#include "game/draw2d/transition.h"
#include "game/enemies/boss_parts/drone.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr u32 kSmokeEffect = 1;
constexpr i32 kTurn = 1048576;  // one turn of a boss angle (4,096 x 256)

// Rows 0 to 16 are the body, 17 to 25 arm A, 26 to 34 arm B, then the two beams. An object number
// may repeat (7 appears eight times) because each row becomes an instance of its own. The table is
// static, so the pointer stays good after the return.
const BossModelRow* model_rows() {
    static BossModelRow rows[kBoss13Parts];
    static constexpr i8 kBodyObjects[17] = {0, 1, 2, 3, 4, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7};
    static constexpr i8 kArmObjects[9] = {0, 1, 2, 3, 5, 6, 8, 9, 10};
    for (i32 k = 0; k < 17; ++k) rows[k] = {kBoss13ModelFile, kBoss13BodyEntry, kBodyObjects[k]};
    for (i32 k = 0; k < 9; ++k) {
        rows[17 + k] = {kBoss13ModelFile, kBoss13ArmAEntry, kArmObjects[k]};
        rows[26 + k] = {kBoss13ModelFile, kBoss13ArmBEntry, kArmObjects[k]};
    }
    rows[kBoss13BeamA] = {kBoss13ModelFile, kBoss13BeamFrameAEntry, 0};
    rows[kBoss13BeamB] = {kBoss13ModelFile, kBoss13BeamFrameBEntry, 0};
    return rows;
}

// Eases V toward T with its ease word (step, divisors); true on arrival.
bool ease(i32 target, i32* value, i32* word, i32 step, i32 d1, i32 d2) {
    // The ease word carries the current step from call to call, so it must be set to 0, or to a
    // known speed, before a new movement begins.
    return ease_toward_target(target, value, word, step, d1, d2) == 0;
}
bool ease_angle(Boss13Angle& a, i32 step, i32 d1, i32 d2) { return ease(a.target, &a.value, &a.ease, step, d1, d2); }

// A difference taken the shorter way round one turn (a signed 20-bit value).
i32 sx20(i32 v) { return i32(u32(v) << 12) >> 12; }

// The smoothed turn of the pitch (and the web sweep's roll speed).
void smooth(i32 target, i32* value, i32* velocity, i32 d1, i32 d2) {
    // The difference is wrapped to half a turn either way: from 65536 to 983040 it is -131072, not
    // +917504. The velocity then closes on delta / d1 by one part in d2 each frame, so starting
    // from rest with 32 and 33 it becomes -124.
    const i32 delta = sx20(target - *value);
    *velocity += (delta / d1 - *velocity) / d2;
    *value += *velocity;
}

// These three bytes mean something different in each state, sometimes no more than a flag that a
// movement is done. A state that needs one set must do so after this call.
void clear_bytes(Boss13Work* b) { b->step = b->side = b->sub_step = 0; }

PlayerRecord& player1() { return g_players[0]; }
bool player1_present() { return (g_players_targetable & kPlayer1Gone) == 0; }

// Stage enemy 4096 at the boss with a target and the attack byte.
void spawn_drone(Boss13Work* b, const LongVector& target) {
    // A failed spawn simply means no drone.
    auto* d = reinterpret_cast<DroneRecord*>(spawn_enemy(kBoss13DroneType));
    if (!d) return;
    for (int i = 0; i < 3; ++i) d->header.position[i] = b->head.position[i];
    d->mark = target;
    // The drone is given the address, not the value, so a later change of attack_byte reaches
    // drones already in flight. The boss's work must outlive them.
    d->boss_command = &b->attack_byte;
}

i32 rnd() { return library_rand(); }

}  // namespace

const BossTaskRow g_boss13_task_row = {sizeof(Boss13Work), boss13_init, boss13_state_enter, boss13_frame};

void boss_task_stage13(void*, u32) { boss_task_run(g_boss13_task_row); }

// ---- Set-up ---------------------------------------------------------------------

i32 boss13_init(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    // The return value 1 reports that the models could not be built, and nothing after this is set
    // up then.
    if (!model_instance_set_build(b->instances, model_rows(), kBoss13Parts)) return 1;
    boss13_nodes_init(b);
    boss13_life_for(g_game_mode, g_area_level, &b->life, &b->threshold);
    boss13_arm_start(b, 0);
    for (int i = 0; i < 3; ++i) boss->position[i] = b->velocity[i] = b->velocity_ease[i] = 0;
    b->commands.count = kBoss13Slots;
    command_slots_clear(b->commands.array());
    b->attack = nullptr;
    boss13_beams_init(b);
    boss13_web_init(b);
    boss13_parts_init(b);
    boss13_pods_clear(b);
    boss13_camera_init(b);
    boss13_jaw_reset(b);
    boss13_fires_reset(b);
    boss13_flames_reset(b);
    boss13_glow_init(b);
    b->clock = b->timer = b->timer2 = 0;
    clear_bytes(b);
    b->attack_byte = 0;
    b->timed_out = 0;
    b->invulnerable = 0;
    b->debug = 0;
    return 0;
}

i32 boss13_frame(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    boss13_camera_scroll(b);
    // A state that returns 0 has only handed over, and the next one runs within the same frame; 1
    // ends the boss's turn for this frame. The commands run afterwards, so one started by a state
    // gets its first step at once.
    boss_state_loop(boss);
    command_slots_run(b->commands.array());
    boss13_beams_step(b);
    boss13_web_step(b);
    boss13_hit_flash(b);
    boss13_fires_step(b);
    boss13_flames_step(b);
    // Held off while the stage end state is set, which covers the part of the entrance where the
    // player is held and the time from the boss's death on.
    if (g_stage_end_state == 0) boss_encroachment_tick();
    // Counts frames since set-up or since the knock-down last cleared it; the time limit in phase
    // 2 reads it.
    ++b->clock;
    return 0;
}

// ---- The entrance's glow sphere ----------------------------------------------------

namespace {

// Red goes in the lowest byte and the code in the highest, so (144, 144, 144, 0x3A) gives
// 0x3A909090.
constexpr u32 colour_word(i32 r, i32 g, i32 b, u32 code) {
    return u32(r & 0xFF) | u32(g & 0xFF) << 8 | u32(b & 0xFF) << 16 | code << 24;
}

}  // namespace

void boss13_glow_init(Boss13Work* b) {
    Boss13Glow& g = b->glow;
    // Cleared first, so any early return leaves no glow, a case that the entrance and the release
    // both test for.
    g.instance = nullptr;
    EffectInstance* instance = effect_instance_create_copy2(0);
    if (!instance) return;
    g.position[0] = 0, g.position[1] = -65536, g.position[2] = 266804, g.position[3] = 0;
    g.shape = {.radius = 0, .width_bc = 192, .offset_a = 0, .width_cd = 2560};
    const u32 words[4] = {0, colour_word(255, 255, 255, 0x2A), colour_word(144, 144, 144, 0x3A),
                          colour_word(0, 0, 0, 0x3A)};
    // Each colour fills two neighbouring entries, making eight from four.
    for (u32 n = 0; n < 4; ++n) g.colours[2 * n] = g.colours[2 * n + 1] = words[n];
    g.flags = FX_FLAG_COLORS;
    auto* w = reinterpret_cast<FxGlowRingWork*>(instance->work.get());
    // The effect reads position, shape, colours and flags straight from the boss's work, so
    // b->glow must stay in place until the glow is released.
    w->position = reinterpret_cast<const LongVector*>(g.position);
    w->shape = &g.shape;
    w->colors = g.colours;
    w->kinds[0] = FX_KIND_MODE_F4;
    w->kinds[1] = FX_KIND_MODE_F4;
    w->kinds[2] = FX_KIND_MODE_G4;
    w->count = 32;
    w->flags = &g.flags;
    w->depth_bias = nullptr;
    if (!instance->init(instance->work)) {
        // On failure the effect ends itself, then its work is freed, then the instance; the
        // instance holds the pointer to the work and so must go last.
        instance->term(instance->work);
        mem_free(instance->work);
        mem_free(instance);
        return;
    }
    g.instance = instance;
}

void boss13_glow_release(Boss13Work* b) {
    EffectInstance* instance = b->glow.instance.get();
    if (!instance) return;
    instance->term(instance->work);
    mem_free(instance->work);
    mem_free(instance);
    // Cleared so that a second release does nothing.
    b->glow.instance = nullptr;
}

// ---- Entrance -----------------------------------------------------------------------

i32 boss13_state_enter(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    Boss13Camera& c = b->camera;
    // Value and target are the same and the eases are 0, so the camera rests until the entrance
    // sets new targets on its first frame.
    c.distance_target = c.distance = 45056;
    c.pitch_target = c.pitch = 107776;
    c.angle_target = c.angle = 0;
    c.distance_ease = c.pitch_ease = c.angle_ease = 0;
    boss->position[0] = 0, boss->position[1] = -262144, boss->position[2] = 4096;
    // Velocities here have 8 fraction bits: 266496 is 1041 units a frame.
    b->velocity[0] = 0, b->velocity[1] = 266496, b->velocity[2] = 0;
    for (Boss13Angle* a : {&b->pitch, &b->yaw, &b->roll}) a->value = a->velocity = a->ease = a->target = 0;
    b->roll.value = 262144;
    b->heading = b->heading_velocity = b->heading_ease = b->heading_target = 0;
    // One advance and one pose give the arms a defined shape before the body is first drawn.
    boss13_arm_start(b, 0);
    boss13_arm_advance(b);
    boss13_arm_pose(b);
    clear_bytes(b);
    se_play(15, 6);
    b->timer = 0;
    boss->state = boss13_state_entrance;
    return 0;
}

i32 boss13_state_entrance(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    const i32 t = b->timer;
    // The glow is needed only for the entrance, so it is freed here, and the boss timer starts
    // with the fight itself.
    if (t > 550) {
        boss13_glow_release(b);
        boss_timer_start();
        g_special_boss_flag = 1;
        boss->state = boss13_state_sweep_begin;
        return 0;
    }
    i32* p = boss->position;
    if (b->step == 0) {
        // From -262144 at 1041 a frame, the boss passes 24576 after 276 frames. After that its
        // speed eases toward a slow fall of 64 a frame.
        p[1] += b->velocity[1] >> 8;
        if (p[1] > 24576) {
            b->step = 1;
            b->jaw.command = 1;
        }
    } else {
        ease(-16384, &b->velocity[1], &b->velocity_ease[1], 16, 20, 32);
        p[1] += b->velocity[1] >> 8;
    }
    // velocity[2] serves as the ease word of the position here, not as a speed with fraction bits.
    // `side` records the arrival so that the easing is not run again.
    if (t >= 301 && !b->side && ease(0, &p[2], &b->velocity[2], 33, 48, 72)) b->side = 1;
    // The rumble grows from 1 at frame 101 to 179 at frame 279, peaks at 180 and fades back to 1
    // at frame 459.
    if (t >= 101 && t <= 279) vibration_request(u8(t - 100), 1);
    if (t >= 280 && t <= 459) vibration_request(u8(460 - t), 1);
    boss13_update_parts(b);
    if (EffectInstance* glow = b->glow.instance.get()) glow->draw(glow->work);
    Boss13Camera& c = b->camera;
    // Each cue only sets a target; the eases below carry the camera there. The angle ends at
    // 1048576, one full turn from where it began.
    switch (t) {
        case 0: c.distance_target = 18432, c.angle_target = 425984, c.pitch_target = 294912; break;
        case 230: c.pitch_target = 983040; break;
        case 254: c.angle_target = 1048576; break;
        case 264: c.distance_target = 45056; break;
        case 274: c.pitch_target = 107776; break;
        default: break;
    }
    ease(c.distance_target, &c.distance, &c.distance_ease, 16, 32, 256);
    ease(c.pitch_target, &c.pitch, &c.pitch_ease, 16, 32, 256);
    ease(c.angle_target, &c.angle, &c.angle_ease, 16, 32, 256);
    g_camera_state.eye_distance = c.distance;
    g_camera_state.eye_pitch = u16(c.pitch >> 8);
    g_camera_state.eye_angles[1] = u16(c.angle >> 8);
    // Frame 0 holds the player and frame 470 lets go. The stage end state, hold mask and hold are
    // set and undone as a set, so a change to one side needs the same on the other.
    if (t == 0) {
        if (!g_end_flag) g_stage_end_state = 1;
        g_player_hold_mask = 1;
        player_hold(&player1(), 8192, 4096);
    }
    if (t == 470) {
        if (!g_end_flag) g_stage_end_state = 0;
        se_play(15, 7);
        g_player_hold_mask = 0;
        player_release(&player1());
    }
    ++b->timer;
    return 1;
}

// ---- Phase 1: sweeps ------------------------------------------------------------------

i32 boss13_state_sweep_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    b->pitch.target = b->pitch.value;
    b->velocity[0] = b->pitch.velocity = b->pitch.ease = 0;
    // Damage below the threshold is not carried into the sweeps.
    if (b->life < b->threshold) b->life = b->threshold;
    clear_bytes(b);
    b->timer2 = 0;
    // Side 0 is left of the camera's centre and 1 is at or right of it; the sweep then pushes
    // toward the centre.
    b->side = boss->position[0] >= g_camera_state.eye_offset[0] ? 1 : 0;
    boss->state = boss13_state_sweep_turn;
    return 0;
}

i32 boss13_state_sweep_turn(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    // Only the per-pass counters restart. timer2 and side are kept, as timer2 adds up the time
    // over all passes and side gives the new direction.
    b->sub_step = 0;
    b->timer = 0;
    boss->state = boss13_state_sweep;
    return 0;
}

namespace {

// Out of phase 1 from a sweep: the knock-down.
i32 to_knockdown(Boss13Work* b) {
    // Stops the spray, restarts the clock for the time limit and sets the life to exactly the
    // threshold. The boss stays invulnerable until the knock-down ends.
    command_slot_stop(b->attack.get());
    b->attack = nullptr;
    b->clock = 0;
    b->invulnerable = 1;
    b->life = b->threshold;
    b->head.state = boss13_state_knockdown_begin;
    return 0;
}

}  // namespace

i32 boss13_state_sweep(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (!boss13_phase1_holds(b)) return to_knockdown(b);
    i32* p = boss->position;
    const i32 sign = b->side == 0 ? 1 : -1;
    if (b->sub_step == 0) {
        // From rest it takes 31 frames to pass 147456, since 30 steps give 147450. After a turn at
        // full speed the other way it takes 61.
        b->velocity[0] += 4915 * sign;
        b->pitch.target = 32768 * sign;
        if (b->velocity[0] * sign > 147456) {
            b->velocity[0] = 147456 * sign;
            b->timer = 0;
            b->sub_step = 1;
            // The change to the dive is considered only at the moment full speed is reached, so a
            // pass in progress is not cut short.
            if (b->timer2 > 360) {
                boss->state = boss13_state_dive_begin;
                return 0;
            }
        }
    } else {
        if (b->timer == 10) b->attack = boss13_cmd_spray_start(b, g_boss13_emission_points);
        const u8 now = p[0] >= g_camera_state.eye_offset[0] ? 1 : 0;
        // Crossing the camera's centre ends the pass, but not within 50 frames of reaching full
        // speed, which leaves the spray begun at frame 10 at least 40 frames.
        if (b->timer >= 50 && now != b->side) {
            command_slot_stop(b->attack.get());
            b->attack = nullptr;
            b->side = now;
            boss->state = boss13_state_sweep_turn;
            return 0;
        }
    }
    p[0] += b->velocity[0] >> 8;
    ease_angle(b->pitch, 16, 16, 80);
    boss13_update_parts(b);
    boss13_pods_check(b);
    ++b->timer;
    ++b->timer2;
    return 1;
}

// ---- Phase 1: dive, climb, return ----------------------------------------------------

i32 boss13_state_dive_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    command_slot_stop(b->attack.get());
    b->attack = nullptr;
    b->jaw.command = 2;
    b->attack_byte = 0;
    clear_bytes(b);
    b->velocity[1] = b->velocity_ease[1] = 0;
    b->timer = 0;
    boss->state = boss13_state_dive;
    return 0;
}

i32 boss13_state_dive(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    i32* p = boss->position;
    // Tested before moving, so the frame that passes the limit is still drawn and the climb begins
    // on the next one.
    if (p[1] <= -65537) {
        boss->state = boss13_state_climb_begin;
        return 0;
    }
    const i32 t = b->timer;
    if (t < 75) {
        const i32 v = b->velocity[0];
        // Speeds up in the direction the boss is already moving. From 147456 the limit of 262144
        // is met on the 22nd frame.
        b->velocity[0] = std::clamp(v + (v < 0 ? -5461 : 5461), -262144, 262144);
        p[0] += b->velocity[0] >> 8;
    } else {
        // From here velocity[0] becomes the ease word of the position, in whole units. Dropping
        // the 8 fraction bits keeps the speed: 262144 turns into 1024.
        if (t == 75) b->velocity[0] >>= 8;
        ease(g_camera_state.eye_offset[0], &p[0], &b->velocity[0], 16, 48, 32);
    }
    if (t > 50) ease(-65536, &p[2], &b->velocity[2], 256, 32, 32);
    // One full roll over in the direction the boss already leans. The target is fixed on this
    // frame, so a sign change during the turn cannot reverse it.
    if (t == 41) b->pitch.target = b->pitch.value >= 0 ? kTurn : -kTurn;
    if (t >= 41) ease_angle(b->pitch, 16, 40, 64);
    if (t > 119) ease(-262144, &b->velocity[1], &b->velocity_ease[1], 256, 64, 64);
    p[1] += b->velocity[1] >> 8;
    // Five drones, ten frames apart, each sent to a random screen point. With rnd() at 16384 the
    // point is (0, 25). The drone is skipped when the point cannot be placed on the plane at the
    // boss's depth; `out` is in geometry units, hence the 32.
    if (t == 105 || t == 115 || t == 125 || t == 135 || t == 145) {
        const i16 sx = i16(rnd() * 160 / 32768 - 80), sy = i16(rnd() * 110 / 32768 - 30);
        i32 out[3];
        if (screen_point_to_playfield(sx, sy, p[2] >> 5, g_camera_state.eye_offset_x_gu, out))
            spawn_drone(b, {out[0] * 32, out[1] * 32, out[2] * 32});
    }
    boss13_update_parts(b);
    boss13_pods_check(b);
    ++b->timer;
    return 1;
}

i32 boss13_state_climb_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    boss->position[0] = 0, boss->position[1] = -65536, boss->position[2] = -65536;
    clear_bytes(b);
    b->heading = b->heading_velocity = b->heading_ease = b->heading_target = 0;
    b->roll.value = 262144;
    b->velocity[1] = 262144;
    b->pitch.value = b->pitch.velocity = b->pitch.ease = b->pitch.target = 0;
    boss13_fires_set(b, 100);
    // Here side 1 means waiting and timer counts down; both must follow clear_bytes, which would
    // wipe the flag.
    b->side = 1;
    b->timer = 300;
    boss->state = boss13_state_climb;
    return 0;
}

i32 boss13_state_climb(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->side == 1) {
        // During the wait neither the position nor the parts are updated; the 300th call falls
        // through and starts the climb.
        if (--b->timer > 0) return 1;
        b->side = 0;
    }
    i32* p = boss->position;
    if (p[2] > 78934) {
        boss->state = boss13_state_return_begin;
        return 0;
    }
    if (b->step == 0 && p[1] > 49152) {
        b->step = 1;
        boss13_fires_set(b, 200);
        b->timer = 0;
    }
    if (b->step == 1) {
        // Steers toward the far point y 2621440, z 4194304. Heading 0 points along +y, so cosine
        // drives y and sine drives z below.
        b->heading_target = fixed_atan2(4194304 - p[2], 2621440 - p[1]) << 8;
        ease(b->heading_target, &b->heading, &b->heading_ease, 16, 16, 16);
        if (b->timer > 5) {
            b->pitch.target = kTurn;
            ease_angle(b->pitch, 16, 96, 32);
        }
    }
    const SinCos& sc = g_sincos_table[(b->heading >> 8) & 4095];
    p[1] += (sc.cos * (b->velocity[1] >> 8)) >> 12;
    p[2] += (sc.sin * (b->velocity[1] >> 8)) >> 12;
    // The yaw is the heading reversed, keeping the body in line with its path.
    b->yaw.value = -b->heading;
    boss13_update_parts(b);
    boss13_pods_check(b);
    ++b->timer;
    return 1;
}

i32 boss13_state_return_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    boss->position[0] = 0, boss->position[1] = 131072, boss->position[2] = 0;
    clear_bytes(b);
    boss13_arm_start(b, 0);
    boss13_arm_advance(b);
    boss13_web_init(b);
    // These put the boss half a turn over in pitch and three quarters of a turn in roll while it
    // is placed out at y = 131072.
    b->pitch.value = 524288, b->yaw.value = 0, b->roll.value = 786432;
    // In whole units a frame, unlike the speeds with 8 fraction bits elsewhere; the next state
    // adds it directly and then hands it to the ease as its starting step.
    b->velocity[1] = -1024;
    boss13_fires_set(b, 0);
    b->timer = 0;
    boss->state = boss13_state_return;
    return 0;
}

i32 boss13_state_return(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    i32* p = boss->position;
    const i32 t = b->timer;
    // Tells the drones still about to destroy themselves. The approach lasts 97 frames, so frame
    // 60 falls inside it.
    if (t == 60 && b->step == 0) b->attack_byte = kB13AttackSelfDestruct;
    if (b->step == 0 && p[1] < 32512) {
        b->step = 1;
        b->timer = 0;
    }
    bool arrived = false;
    if (b->step == 0) {
        p[1] += b->velocity[1];
    } else {
        arrived = ease(32768, &p[1], &b->velocity[1], 16, 28, 33);
        // Reads b->timer rather than t, because the timer may have been reset a few lines above on
        // this same frame.
        if (b->timer > 30) {
            boss13_arm_advance(b);
            boss13_arm_pose(b);
        }
        if (b->timer == 60) b->web.command = 1;
        if (b->timer == 150) b->web.shield_up = 1;
    }
    boss13_update_parts(b);
    boss13_pods_check(b);
    ++b->timer;
    // The web sweep begins with the next frame: this one is drawn.
    if (arrived) boss->state = boss13_state_web_begin;
    return 1;
}

// ---- Phase 1: web sweep, retreat, descend ------------------------------------------------

i32 boss13_state_web_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    clear_bytes(b);
    b->pitch.velocity = b->pitch.ease = 0;
    // Only the motion is cleared; the roll's value stays, and tracking of the player starts from
    // it.
    b->roll.velocity = b->roll.ease = b->roll.target = 0;
    b->roll_speed = b->roll_speed_ease = 0;
    b->pitch.target = 524288;
    b->timer = 0;
    boss->state = boss13_state_web_sweep;
    return 0;
}

namespace {

// Used both at the sweep's normal end and when phase 1 is lost. The retreat follows either way,
// and its end chooses between another round and phase 2.
i32 web_sweep_over(Boss13Work* b) {
    b->web.shield_up = 0;
    b->web.command = 2;
    b->head.state = boss13_state_retreat_begin;
    return 0;
}

}  // namespace

i32 boss13_state_web_sweep(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (!boss13_phase1_holds(b)) return web_sweep_over(b);
    const i32* p = boss->position;
    i32& t = b->timer;
    if (b->step == 0) {
        // The aim is kept between 2304 and 3840 of 4096. An angle of 500 becomes 3840, 1500
        // becomes 2304 and 3000 stays.
        i32 a = fixed_atan2(player1().y - p[1], player1().x - p[0]) & 4095;
        if (a < 1024 || a > 3840) a = 3840;
        else if (a <= 2303) a = 2304;
        const i32 r = a * 256;
        b->roll_speed += ((sx20(r - b->roll.value) / 24) - b->roll_speed) / 32;
        b->roll.value += b->roll_speed;
        if (t >= 11) {
            b->step = 1;
            // Bit 19 of the difference tells whether the shorter way to the player is backward.
            // The roll first winds up by 98304 away from that side, then sweeps across in step 2.
            b->side = u8(((r - b->roll.value) >> 19) & 1);
            b->roll.target = b->roll.value + (b->side == 0 ? -98304 : 98304);
            // The increment at the end of the frame brings this to 0, so the next step begins at t
            // = 0.
            t = -1;
        }
    } else if (b->step == 1) {
        ease_angle(b->roll, 16, 8, 32);
        if (t >= 26) {
            b->step = 2;
            b->roll_speed_target = b->side == 0 ? 5120 : -5120;
            b->pitch.target = b->side == 0 ? 458752 : 589824;
            t = -1;
        }
    } else {
        const i32 w = b->roll.value & (kTurn - 1);
        // Ends the sweep when the roll passes the edge of its range: turning backward, between a
        // quarter and half a turn; turning forward, in the first quarter.
        const bool out = b->side == 1 ? (w > 262144 && w < 524288) : w <= 262143;
        if (t >= 181 || (t > 0 && out)) return web_sweep_over(b);
        ease(b->roll_speed_target, &b->roll_speed, &b->roll_speed_ease, 16, 24, 18);
        b->roll.value += b->roll_speed;
        ease_angle(b->pitch, 16, 16, 32);
        // Shots leave every sixth frame from 24 to 180, 27 in a full sweep.
        if (t > 19 && t % 6 == 0) boss13_web_sweep_shot(b);
    }
    boss13_update_parts(b);
    boss13_pods_check(b);
    ++t;
    return 1;
}

i32 boss13_state_retreat_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    boss13_arm_start(b, 1);
    b->web.command = 2;
    b->web.shield_up = 0;
    clear_bytes(b);
    b->pitch.velocity = b->pitch.ease = 0;
    // Set relative to the current pitch, so it is three quarters of a turn from wherever the sweep
    // left off.
    b->pitch.target = b->pitch.value + 786432;
    b->yaw.velocity = b->yaw.ease = 0;
    b->yaw.target = -262144;
    b->velocity[2] = b->velocity_ease[2] = 0;
    b->timer = 0;
    boss->state = boss13_state_retreat;
    return 0;
}

i32 boss13_state_retreat(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    const i32 t = b->timer;
    if (t > 300) {
        boss13_fires_set(b, 0);
        // Life is judged only now, after the boss has left. A phase 1 lost during the sweep or the
        // retreat is settled here, with the life put back to the threshold for phase 2.
        if (boss13_phase1_holds(b)) {
            boss->state = boss13_state_descend_begin;
        } else {
            b->life = b->threshold;
            boss->state = boss13_state_phase2_begin;
        }
        return 0;
    }
    ease(0, &b->roll_speed, &b->roll_speed_ease, 16, 8, 18);
    b->roll.value += b->roll_speed;
    if (t > 30) {
        ease_angle(b->pitch, 16, 48, 16);
        ease_angle(b->yaw, 16, 48, 18);
        // For frames 31 to 59 the speed is drawn backward in z; after that it is eased toward a
        // large forward speed that carries the boss away.
        if (t < 60)
            ease(-524288, &b->velocity[2], &b->velocity_ease[2], 16, 32, 64);
        else
            ease(2097152, &b->velocity[2], &b->velocity_ease[2], 16, 33, 256);
    }
    boss->position[2] += b->velocity[2] >> 8;
    if (t == 100) boss13_fires_set(b, 200);
    if (t > 20) {
        boss13_arm_advance(b);
        boss13_arm_pose(b);
    }
    boss13_update_parts(b);
    boss13_pods_check(b);
    ++b->timer;
    return 1;
}

i32 boss13_state_descend_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    boss->position[0] = 0, boss->position[1] = 98304, boss->position[2] = 16384;
    // A fall of 1281 a frame, so the drop from 98304 passes 69632 after 23 frames and the braking
    // begins.
    b->velocity[0] = 0, b->velocity[1] = -327936, b->velocity[2] = 0;
    for (i32& e : b->velocity_ease) e = 0;
    b->yaw.value = b->pitch.value = 0;
    b->roll.value = 262144;
    clear_bytes(b);
    boss13_arm_start(b, 0);
    boss13_arm_advance(b);
    boss13_arm_pose(b);
    b->pitch.velocity = b->pitch.ease = 0;
    b->timer = 0;
    b->pitch.target = b->pitch.value;
    boss->state = boss13_state_descend;
    return 0;
}

i32 boss13_state_descend(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    i32* p = boss->position;
    bool arrived = false;
    if (b->step == 0 && p[1] < 69632) {
        b->step = 1;
        b->jaw.command = 1;
    }
    // It is the speed that must arrive, not the position: the state ends when the fall has turned
    // into a slow rise of 64 a frame.
    if (b->step == 1) arrived = ease(16384, &b->velocity[1], &b->velocity_ease[1], 16, 20, 32);
    p[1] += b->velocity[1] >> 8;
    // `side` marks that z has arrived; the sweep's set-up works it out afresh, so using it here
    // does no harm.
    if (!b->side && ease(0, &p[2], &b->velocity[2], 33, 48, 24)) b->side = 1;
    boss13_update_parts(b);
    boss13_pods_check(b);
    ++b->timer;
    if (arrived) boss->state = boss13_state_sweep_begin;
    return 1;
}

// ---- Knock-down ---------------------------------------------------------------------------

i32 boss13_state_knockdown_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    const i32* p = boss->position;
    // The projection works in geometry units, 32 world units each. The eye matrix has to be loaded
    // before the vertex is projected.
    const ShortVector at = {i16(p[0] >> 5), i16(p[1] >> 5), i16(p[2] >> 5), 0};
    load_eye_matrix();
    ScreenXY screen{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&at, &screen, &cue, &flag);
    // The point 96 pixels lower on the screen, on a plane 65,536 below the
    // boss: the way it falls.
    i32 out[3] = {p[0] >> 5, (p[1] >> 5) - 96, (p[2] - 65536) >> 5};
    screen_point_to_playfield(screen.x, i16(screen.y + 96), (p[2] - 65536) >> 5, g_camera_state.eye_offset_x_gu,
                              out);
    // Zero points along +y, and the fall's cosine and sine drive y and z to match. `out` is
    // brought back to world units before the subtraction.
    b->fall_heading = fixed_atan2(out[2] * 32 - p[2], out[1] * 32 - p[1]);
    b->flames[0] = b->flames[1] = 1;
    clear_bytes(b);
    const LongVector here = {p[0], p[1], p[2]};
    spawn_effect_at(kSmokeEffect, &here, nullptr, 8192, -64);
    // The sideways speed from the sweep is not cleared, because the next state lets it die away.
    b->velocity[1] = b->velocity[2] = b->velocity_ease[1] = b->velocity_ease[2] = 0;
    b->timer = 0;
    boss->state = boss13_state_knockdown;
    return 0;
}

i32 boss13_state_knockdown(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->step == 1 && b->timer > 350) {
        boss13_fires_set(b, 0);
        b->invulnerable = 0;
        b->life = b->threshold;
        boss->state = boss13_state_phase2_begin;
        return 0;
    }
    i32* p = boss->position;
    const SinCos& sc = g_sincos_table[b->fall_heading & 4095];
    if (b->step == 0) {
        // velocity[2] is the speed along the fall heading, not along z; its target of 229376 is
        // 896 units a frame.
        ease(229376, &b->velocity[2], &b->velocity_ease[2], 256, 49, 65);
        if (p[2] < -24576) b->step = 1, b->timer = 0;
    } else {
        const i32 t = b->timer;
        // The pods still attached are dropped together here, after those lost in the fight are
        // skipped.
        if (t == 120) {
            for (i32 k = 0; k < kBoss13Pods; ++k)
                if (!b->parts[kBoss13KeyParts[k]].detached) boss13_pod_detach(b, k, false);
            b->flames[0] = b->flames[1] = 0;
        }
        if (t == 155) boss13_fires_set(b, 200);
        if (t > 154) {
            // A second movement, straight up in y, is laid over the dying fall and takes the boss
            // off for phase 2.
            ease(2162688, &b->velocity[1], &b->velocity_ease[1], 256, 49, 50);
            p[1] += b->velocity[1] >> 8;
        }
        ease(0, &b->velocity[2], &b->velocity_ease[2], 256, 64, 65);
    }
    p[1] += (sc.cos * (b->velocity[2] >> 8)) >> 12;
    p[2] += (sc.sin * (b->velocity[2] >> 8)) >> 12;
    b->velocity[0] = b->velocity[0] * 10 / 11;
    b->pitch.target = 0;
    ease_angle(b->pitch, 16, 96, 96);
    boss13_update_parts(b);
    ++b->timer;
    return 1;
}

// ---- Phase 2 ----------------------------------------------------------------------------

i32 boss13_state_phase2_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    // The rise ends here as well, so phase 2 runs in a circle of shedding, final pattern, roaming
    // and rising until the life falls below zero or the time is up. Everything set here must suit
    // a repeat as well as a first entry.
    boss->position[0] = 0, boss->position[1] = 131072, boss->position[2] = 0;
    b->velocity[0] = 0, b->velocity[1] = -327936, b->velocity[2] = 0;
    for (i32& e : b->velocity_ease) e = 0;
    b->yaw.value = b->pitch.value = 0;
    b->roll.value = 262144;
    clear_bytes(b);
    boss13_arm_pose(b);
    b->pitch.target = b->pitch.velocity = b->pitch.ease = 0;
    boss13_beams_init(b);
    b->timer = 0;
    boss->state = boss13_state_shed;
    return 0;
}

i32 boss13_state_shed(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->life < 0) return boss->state = boss13_state_death, 0;
    i32* p = boss->position;
    const i32 t = b->timer;
    if (b->step == 1 && t > 260) {
        boss->state = boss13_state_final_begin;
        return 0;
    }
    if (b->step == 0) {
        p[1] += b->velocity[1] >> 8;
        if (p[1] < 69632) b->step = 1, b->timer = 0;
    } else {
        ease(4096, &b->velocity[1], &b->velocity_ease[1], 16, 20, 32);
        p[1] += b->velocity[1] >> 8;
        if (t == 63) b->jaw.command = 2;
        if (t >= 40 && t < 170) {
            if (t >= 42) {
                ease(8192, &b->pitch.velocity, &b->pitch.ease, 16, 17, 49);
                b->pitch.value += b->pitch.velocity;
            }
        } else if (t >= 170) {
            // Rounds the pitch up to the next whole turn: 700000 becomes 1048576, and an exact
            // turn stays. The spin then comes to rest upright without turning back.
            if (t == 170) b->pitch.target = (b->pitch.value + kTurn - 1) & ~(kTurn - 1), b->pitch.ease = 0;
            ease(b->pitch.target, &b->pitch.value, &b->pitch.ease, 16, 18, 50);
        }
        static constexpr i8 kShedOrder[kBoss13Pods] = {2, 4, 1, 5, 0, 3};
        // One pod goes every ten frames from 50 to 100, in the order 2, 4, 1, 5, 0, 3. One already
        // gone leaves its turn empty, as it will on later rounds.
        if (t >= 50 && t < 110 && (t - 50) % 10 == 0) {
            const i32 pod = kShedOrder[(t - 50) / 10];
            if (!b->parts[kBoss13KeyParts[pod]].detached) boss13_pod_detach(b, pod, true);
        }
        if (t == 60) b->beams.command = 1;
    }
    boss13_update_parts(b);
    ++b->timer;
    return 1;
}

i32 boss13_state_final_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->life < 0) b->life = 0;
    b->pitch.step = 16;
    b->roll.target = b->roll.value;
    b->roll.step = 16;
    b->velocity[0] = b->velocity[1] = b->velocity_ease[0] = b->velocity_ease[1] = 0;
    b->pitch.target = b->pitch.value = 0;
    b->pitch.divisor = 32, b->pitch.smoothing = 33;
    b->roll.divisor = 32, b->roll.smoothing = 33;
    clear_bytes(b);
    // The starting side follows the player's score: 12300 gives 123, which is odd, so side 1. A
    // copy is kept because the roaming starts from the opposite value.
    b->side = u8((player1().score / 100) & 1);
    b->saved_side = b->side;
    b->timer = 0;
    boss->state = boss13_state_final_pattern;
    return 0;
}

namespace {

// Steps 1, 3 and 5: the turn at the end of a pass.
void final_turn_frame(Boss13Work* b) {
    ease(0, &b->velocity[0], &b->velocity_ease[0], 16, 16, 17);
    // Height is eased as a position here with velocity[1] as its ease word, so the caller must not
    // add velocity[1] again.
    ease(-4096, &b->head.position[1], &b->velocity[1], 16, 12, 32);
}
void final_pass_frame(Boss13Work* b, i32 vx) {
    ease(vx, &b->velocity[0], &b->velocity_ease[0], 16, 32, 33);
    ease(131072, &b->velocity[1], &b->velocity_ease[1], 16, 34, 35);
}
void final_turn_start(Boss13Work* b, i32 pitch, i32 roll) {
    b->pitch.target = pitch, b->pitch.divisor = 16, b->pitch.smoothing = 32;
    b->roll.target = roll, b->roll.divisor = 24, b->roll.smoothing = 25;
    // Turns a speed with 8 fraction bits into whole units, so that the height's ease carries on at
    // the same pace.
    b->velocity[1] >>= 8;
}

}  // namespace

i32 boss13_state_final_pattern(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->life < 0) return boss->state = boss13_state_death, 0;
    i32* p = boss->position;
    const i32 t = b->timer;
    const bool s1 = b->side != 0;
    const i32 sign = s1 ? 1 : -1;  // side 0 runs to -x first
    // The step's end, checked as the run begins: the next step starts in
    // the same frame.
    bool next = false;
    // The passes end by position and the turns after 36 frames. The last pass stops 32768 short of
    // the centre, so roaming starts from near the middle.
    switch (b->step) {
        case 0:
        case 4: next = s1 ? p[0] > 81920 : p[0] < -81920; break;
        case 2: next = s1 ? p[0] < -81920 : p[0] > 81920; break;
        case 6: next = s1 ? p[0] < 32768 : p[0] > -32768; break;
        default: next = t > 35; break;
    }
    // Requiring t > 0 gives each step at least one frame, even when its end condition already
    // holds as it starts.
    if (t > 0 && next) {
        b->timer = 0;
        if (b->step == 6)
            boss->state = boss13_state_final_end;
        else
            ++b->step;
        return 0;
    }
    bool direct_y = false;
    switch (b->step) {
        case 0:
            if (t == 0) b->pitch.target = 65536 * sign, b->pitch.divisor = 32, b->pitch.smoothing = 33;
            ease(393216 * sign, &b->velocity[0], &b->velocity_ease[0], 16, 32, 33);
            ease(-131072, &b->velocity[1], &b->velocity_ease[1], 16, 64, 65);
            break;
        case 1:
        case 3:
        case 5:
            if (t == 0) {
                if (b->step == 1) final_turn_start(b, s1 ? -131072 : 131072, s1 ? 458752 : 65536);
                // The roll's ease takes the plain difference, so the choice of turn matters:
                // -589824 is the same angle as 458752 but one turn lower, which makes side 0 roll
                // downward to it.
                if (b->step == 3) final_turn_start(b, s1 ? -393216 : 393216, s1 ? 65536 : -589824);
                if (b->step == 5) final_turn_start(b, s1 ? -131072 : 131072, 262144);
            }
            final_turn_frame(b);
            direct_y = true;
            break;
        case 2: {
            // The period shrinks with rank: 30 frames at 0, 23 at 128 and 15 at 256. The first fan
            // comes at the end of a period, not on frame 0.
            const i32 period = 30 - (15 * g_rank) / 256;
            if (t % period == period - 1) boss13_cmd_fan_start(b, g_boss13_emission_points, 10);
            final_pass_frame(b, -393216 * sign);
            break;
        }
        case 4: {
            // From 8 frames at rank 0 to 4 at rank 256.
            const i32 period = 8 - (4 * g_rank) / 256;
            if (t % period == period - 1) boss13_aimed_volley(b);
            final_pass_frame(b, 393216 * sign);
            break;
        }
        default: final_pass_frame(b, -393216 * sign); break;
    }
    p[0] += b->velocity[0] >> 8;
    // Skipped in the turns, which have already moved the height themselves.
    if (!direct_y) p[1] += b->velocity[1] >> 8;
    smooth(b->pitch.target, &b->pitch.value, &b->pitch.velocity, b->pitch.divisor, b->pitch.smoothing);
    ease(b->roll.target, &b->roll.value, &b->roll.ease, b->roll.step, b->roll.divisor, b->roll.smoothing);
    boss13_update_parts(b);
    ++b->timer;
    return 1;
}

i32 boss13_state_final_end(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->life < 0) b->life = 0;
    b->pitch.target = b->pitch.velocity = b->pitch.ease = 0;
    clear_bytes(b);
    // Cleared here and not in the roam's turn, so it measures the whole of the roaming across its
    // passes.
    b->timer2 = 0;
    b->side = u8(1 - b->saved_side);
    boss->state = boss13_state_roam_turn;
    return 0;
}

i32 boss13_state_roam_turn(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    b->attack_byte = 0;
    b->sub_step = 0;
    b->timer = 0;
    boss->state = boss13_state_roam;
    return 0;
}

namespace {

bool timed_out(Boss13Work* b) {
    // The limit of 7200 frames applies only while player 1 is present. Setting timed_out makes the
    // defeat skip the bonus and the items.
    if (player1_present() && b->clock > 7200) {
        b->timed_out = 1;
        b->head.state = boss13_state_death;
        return true;
    }
    return false;
}

}  // namespace

i32 boss13_state_roam(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->life < 0) return boss->state = boss13_state_death, 0;
    if (timed_out(b)) return 0;
    i32* p = boss->position;
    const i32 sign = b->side == 0 ? 1 : -1;
    if (b->sub_step == 0) {
        b->velocity[0] += 2867 * sign;
        b->pitch.target = 32768 * sign;
        // Reached on the 41st frame from rest, as 40 steps of 2867 give 114680.
        if (b->velocity[0] * sign >= 114688) {
            b->velocity[0] = 114688 * sign;
            b->timer = 0;
            b->sub_step = 1;
        }
    } else if (b->timer > 49) {
        const u8 now = p[0] >= g_camera_state.eye_offset[0] ? 1 : 0;
        if (now != b->side) {
            // Leaves for the rise only at a crossing of the centre, so 480 frames is a minimum.
            if (b->timer2 > 480) {
                boss->state = boss13_state_rise_begin;
            } else {
                b->side = now;
                boss->state = boss13_state_roam_turn;
            }
            return 0;
        }
    }
    // The timer restarts at each turn and again at full speed, so a drone also leaves on those
    // frames. Its mark lies within 8192 to either side and 16384 above the boss.
    if (b->timer % 90 == 0) spawn_drone(b, {p[0] + (rnd() % 16384 - 8192), p[1] + 16384, p[2]});
    p[0] += b->velocity[0] >> 8;
    ease_angle(b->pitch, 16, 32, 40);
    boss13_update_parts(b);
    ++b->timer;
    ++b->timer2;
    return 1;
}

i32 boss13_state_rise_begin(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->life < 0) b->life = 0;
    clear_bytes(b);
    b->velocity[1] = b->velocity_ease[1] = 0;
    b->timer = 0;
    boss->state = boss13_state_rise;
    return 0;
}

i32 boss13_state_rise(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->life < 0) return boss->state = boss13_state_death, 0;
    if (timed_out(b)) return 0;
    i32* p = boss->position;
    // Checked before moving. The stream is normally stopped on the way up, but the slot is
    // released here too before the round starts again.
    if (p[1] > 1179648) {
        boss13_fires_set(b, 0);
        command_slot_stop(b->attack.get());
        b->attack = nullptr;
        boss->state = boss13_state_phase2_begin;
        return 0;
    }
    if (p[1] > 180224 && b->attack) {
        command_slot_stop(b->attack.get());
        b->attack = nullptr;
    }
    const i32 t = b->timer;
    ease(0, &b->velocity[0], &b->velocity_ease[0], 16, 32, 32);
    ease(-16384, &p[2], &b->velocity[2], 16, 32, 64);
    // Half a turn past the last whole turn: 1300000 gives 1572864.
    if (t == 0) b->pitch.target = (b->pitch.value & ~(kTurn - 1)) + 524288;
    ease_angle(b->pitch, 16, 22, 66);
    if (t == 1) b->beams.command = 2;
    if (t == 120) boss13_fires_set(b, 200);
    if (t < 140)
        b->velocity[1] = std::max(b->velocity[1] - 512, -65536);
    else
        ease(1048576, &b->velocity[1], &b->velocity_ease[1], 256, 33, 82);
    const i32 before = p[1];
    p[0] += b->velocity[0] >> 8;
    p[1] += b->velocity[1] >> 8;
    // Comparing the heights before and after the move catches the crossing of 32768 even though
    // the boss does not land on it exactly. The test on `attack` keeps a second stream from
    // starting while one runs.
    if (t >= 140 && (before < 32768) != (p[1] < 32768) && !b->attack) {
        // The last argument grows with rank: 4096 at 0, 6144 at 128, 8192 at 256.
        b->attack = boss13_cmd_stream_start(b, g_boss13_emission_points, 4096 + g_rank * 4096 / 256);
        b->attack_byte = kB13AttackBreakOff;
    }
    boss13_update_parts(b);
    ++b->timer;
    return 1;
}

// ---- Destruction ---------------------------------------------------------------------------

void boss13_commands_stop(Boss13Work* b) {
    CommandSlotArray* a = b->commands.array();
    for (i32 i = 0; i < a->count; ++i)
        if (a->slot(i)->handler) command_slot_stop(a->slot(i));
    // The pointer named one of the slots just stopped, so it must not be kept.
    b->attack = nullptr;
}

i32 boss13_state_death(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    // Attacks are stopped before the shots are cancelled, so no command is left to fire new ones.
    boss13_commands_stop(b);
    if (!g_end_flag) g_stage_end_state = 1;
    g_special_boss_flag = 0;
    shot_pool_cancel_all();
    // Reaches the drones through the address they were given when spawned.
    b->attack_byte = kB13AttackSelfDestruct;
    boss13_fires_set(b, 0);
    transition_start(6, 2, 2);
    boss13_parts_release_locks(b);
    b->velocity[1] = b->velocity[2] = b->velocity_ease[1] = b->velocity_ease[2] = 0;
    b->flames[0] = b->flames[1] = 1;
    clear_bytes(b);
    // Must be 0 before the next state begins, since that state ends as soon as it sees the signal.
    b->defeat_signal = 0;
    b->web.shield_up = 0;
    b->timer = 0;
    boss->state = boss13_state_defeat;
    return 0;
}

i32 boss13_state_defeat(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    if (b->defeat_signal) {
        boss->state = boss13_state_defeated;
        return 0;
    }
    i32* p = boss->position;
    const i32 t = b->timer;
    b->velocity[0] = b->velocity[0] * 30 / 31;
    p[0] += b->velocity[0] >> 8;
    // In whole units a frame here, unlike velocity[0]: it grows by 3 a frame to 384, which takes
    // 128 frames.
    if (t > 60) b->velocity[2] = std::max(b->velocity[2] - 3, -384);
    p[2] += b->velocity[2];
    if (t % 4 == 0) {
        const LongVector at = {p[0] + rnd() % 24576 - 12288, p[1] + rnd() % 24576 - 12288, p[2] + rnd() % 24576 - 12288};
        spawn_effect_at(kSmokeEffect, &at, nullptr, 4096, 0);
    }
    // The defeat sequence is given this array's address, so it is kept up to date every frame and
    // not only when the sequence starts.
    for (int i = 0; i < 3; ++i) b->defeat_at[i] = p[i];
    b->defeat_at[3] = 0;
    if (t == 120) {
        // If the sequence cannot be started, the signal is set by hand; otherwise this state would
        // wait for it for ever.
        if (!boss_defeat_spawn(kBoss13DefeatSequence, b->defeat_at, &b->defeat_signal)) b->defeat_signal = 1;
        boss_timer_record();
    }
    boss13_update_parts(b);
    ++b->timer;
    return 1;
}

void boss13_award_bonus(Boss13Work*) { boss_bonus_award(); }

void boss13_drop_items(Boss13Work* b) {
    const LongVector at = {b->head.position[0], b->head.position[1], b->head.position[2]};
    boss_item_drop(&at, 0);
}

i32 boss13_state_defeated(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    boss13_parts_release_locks(b);
    // A boss that ran out of time gives neither bonus nor items; items also need the special mode.
    if (!b->timed_out) {
        boss13_award_bonus(b);
        if (g_game_mode == kGameModeSpecial) boss13_drop_items(b);
    }
    // Ends the sound begun at frame 470 of the entrance.
    se_stop(15, 7);
    b->flames[0] = b->flames[1] = 0;
    boss13_beams_reset(b);
    b->timer = 0;
    boss->state = boss13_state_end;
    return 0;
}

i32 boss13_state_end(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    const i32 end = g_game_mode == kGameModeSpecial ? 360 : 240;
    // The test for equality makes this happen once, after 240 frames or 360 in the special mode,
    // where items may have been dropped. The state then stays on, counting, without updating the
    // parts.
    if (b->timer == end && !g_end_flag) g_stage_end_state = -1;
    ++b->timer;
    return 1;
}
