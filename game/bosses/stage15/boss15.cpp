// The stage-15 boss: its task, init and phases, the leave-rounds rule, the
// defeat and the bonus.
#include "game/bosses/stage15/boss15.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_defeat.h"
#include "game/draw2d/transition.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/centroid.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

namespace {

constexpr i32 kTurn = 0x100000;  // body angles: 4096 a turn, x 256
// With the cosine moving x and the sine moving y, as in the leap, a quarter turn points to +y and
// three quarters to -y.
constexpr i32 kHeadingUp = 0x40000, kHeadingDown = 0xC0000;
constexpr i32 kAimLimit = 0x40000;
constexpr i32 kEndWait = 240, kEndWaitSpecial = 360;

i32 eye_x() { return g_camera_state.eye_offset[0]; }
i32 rnd() { return library_rand(); }
i32 cos_t(i32 a) { return fixed_cos(a); }
i32 sin_t(i32 a) { return fixed_sin(a); }

// The signed difference of two body angles, wrapped to half a turn.
i32 angle_delta(i32 to, i32 from) {
    // The mask works for negative differences too because a turn is a power of two. From 0xF0000
    // to 0x10000 the raw difference is -0xE0000, the mask gives 0x20000, and the short way round
    // is taken. The result lies in -0x80000..0x7FFFF, so an exact half turn comes out negative.
    i32 d = (to - from) & (kTurn - 1);
    return d >= kTurn / 2 ? d - kTurn : d;
}

i32 first_form_hit_points() {
    // The special mode ignores the area level; elsewhere the clamp keeps the level inside the
    // six-entry table.
    return g_game_mode == kGameModeSpecial ? kBoss15CoreHitPointsSpecial
                                           : kBoss15CoreHitPoints[std::clamp<i32>(g_area_level, 0, 5)];
}

bool player1_present() { return (g_players_targetable & kPlayer1Gone) == 0; }

// The direction of player 1 from a point (body angle units).
i32 direction_to_player(i32 x, i32 y) { return fixed_atan2(g_players[0].y - y, g_players[0].x - x) << 8; }

void ease_xy(Boss15Work* b, i32 minimum, i32 divisor, i32 smoothing) {
    ease_toward_target(b->target_x, &b->head.position[0], &b->velocity[0], minimum, divisor, smoothing);
    ease_toward_target(b->target_y, &b->head.position[1], &b->velocity[1], minimum, divisor, smoothing);
}

// Pulls the height back to 0, the fighting plane: the velocity moves a 24th of the way towards -z
// / divisor. A drop given by a lost side unit therefore fades out instead of being cut off.
void ease_z(Boss15Work* b, i32 divisor) {
    i32& z = b->head.position[2];
    b->velocity[2] -= (z / divisor + b->velocity[2]) / 24;
    z += b->velocity[2];
}

// The heading follows player 1 (at most 0x30000 away from where it points)
// and the head aims at it.
void follow_heading(Boss15Work* b) {
    const i32* p = b->head.position;
    // The limit is relative to the present heading, so the target may lie outside one turn;
    // angle_delta wraps it when it is used. The value is kept in the record because the leap goes
    // on turning towards the last one set here.
    b->target_heading = b->angles[2] + std::clamp(angle_delta(direction_to_player(p[0], p[1]), b->angles[2]),
                                                  -0x30000, 0x30000);
    b->heading_velocity += (angle_delta(b->target_heading, b->angles[2]) / 38 - b->heading_velocity) / 20;
    b->angles[2] += b->heading_velocity;
}

void aim_head(Boss15Work* b) {
    const LongVector head = boss15_node_point(&b->nodes[kBoss15Head], ShortVector{0, 0, 0, 0});
    // The head's aim is relative to the body's heading, at most a quarter turn to either side. The
    // sum below is clamped again because the smoothed velocity can carry it past a target that is
    // itself in range.
    const i32 target = std::clamp(angle_delta(direction_to_player(head.x, head.y), b->angles[2]), -kAimLimit, kAimLimit);
    b->head_aim_velocity += ((target - b->head_aim) / 8 - b->head_aim_velocity) / 16;
    b->head_aim = std::clamp(b->head_aim + b->head_aim_velocity, -kAimLimit, kAimLimit);
}

// The heading, its target and the head's aim are left alone. The callers in init and intro set the
// heading themselves, while the defeat keeps the one the boss had.
void motion_clear(Boss15Work* b) {
    b->pitch = b->pitch_velocity = b->roll = b->roll_velocity = b->roll_target = 0;
    b->roll2 = b->roll2_velocity = 0;
    b->angles[0] = b->angles[1] = 0;
    b->heading_velocity = b->forward_speed = b->vertical_speed = 0;
    b->velocity[0] = b->velocity[1] = b->velocity[2] = 0;
    b->banking = 0;
}

// Leaving: every command stops and the phase ends with the flag set.
i32 leave(Boss15Work* b) {
    // No frame_end follows, so the timers and the body stand still for this frame. The null state
    // ends run_state, and the flag then tells the task to skip the phases that remain in its loop.
    boss15_commands_stop(b->commands.array());
    b->leave_rounds = 1;
    b->head.state = nullptr;
    return 1;
}

// A broken core is not enough: the boss must also be back near the fighting plane (z = 0), so a
// drop or a deep position delays the exit.
bool may_leave_late(const Boss15Work* b) { return boss15_core_broken(b) && b->head.position[2] >= -2047; }

bool side_intact(const Boss15Work* b, i32 part) { return b->sides[part - kBoss15SideA].lost == 0; }

// A side unit lost last frame: no more attacks in this run, the boss drops
// and tilts away from the lost side.
bool side_lost_reaction(Boss15Work* b, i32 drop, u32 flag) {
    // `flag` differs by phase: A and E pass kBoss15NoAttacks, but phase C has to pass
    // kBoss15SideLostInC because there kBoss15NoAttacks also means that the body is drawn. The
    // tilt of 8192 is 1/128 of a turn, and a negative `drop` sends the boss down until ease_z
    // brings it back.
    if (!(b->flags & kBoss15SideLostNow)) return false;
    b->flags |= flag;
    boss15_commands_stop(b->commands.array());
    b->velocity[2] = drop;
    b->roll2 += b->side_lost_last == kBoss15SideA ? 8192 : -8192;
    return true;
}

// The rest of a fighting frame: oscillators, commands, timers, body.
i32 frame_end(Boss15Work* b, i32 draw_mode) {
    boss15_wings_update(b);
    command_slots_run(b->commands.array());
    // The timers advance after the state has read them, which is why a state that wants its next
    // frame to be frame 0 stores -1.
    ++b->phase_timer;
    ++b->cycle_timer;
    boss15_body_update(b, draw_mode);
    return 1;
}

// Setup and frame states share this loop. The wait comes before the test for null, so a state that
// ends still gives up its frame before the task starts the next one.
void run_state(Boss15Work* b, BossState* first) {
    b->head.state = first;
    for (;;) {
        boss15_step(&b->head);
        ++b->clock;
        task_wait(1);
        if (!b->head.state) return;
    }
}

}  // namespace

bool boss15_core_broken(const Boss15Work* b) { return (b->flags & kBoss15CoreBroken) != 0; }

// ---- Task ------------------------------------------------------------------------

void boss_task_stage15(void*, u32) {
    // The size is rounded up to whole words: a record of 10 bytes would take 3.
    auto* b = static_cast<Boss15Work*>(mem_alloc_words((sizeof(Boss15Work) + 3) / 4));
    if (!b) return boss_start_failed();
    g_boss_work = &b->head;
    b->leave_rounds = 0;
    if (boss15_init(&b->head) != 0) return boss_start_failed();
    run_state(b, boss15_intro_setup);
    b->leave_rounds = 0;
    b->round_count = 0;
    for (;;) {
        run_state(b, boss15_phase_a_setup);
        if (b->leave_rounds) break;
        run_state(b, boss15_phase_b_setup);
        if (b->leave_rounds) break;
        // Phase B leaves the boss wherever its wandering ended. Phase C's setup restores the
        // height and heading but not x and y, so the place has to be set here.
        b->head.position[0] = 0, b->head.position[1] = 49152, b->head.position[2] = 0;
        b->angles[2] = kHeadingDown;
        run_state(b, boss15_phase_c_setup);
        if (b->leave_rounds) break;
        // Counts rounds that ran through A, B and C without a leave. After the third the fight
        // ends as timed out and the bonus is withheld.
        if (++b->round_count >= 3) {
            b->no_bonus = 1;
            break;
        }
    }
    // Elsewhere the rounds are only the first form: phases D and E follow
    // until the core breaks or phase E's time runs out.
    if (g_area_level != 2) {
        // Running out of rounds does not cost the bonus here, since phase E has its own time limit
        // that can withhold it again. The leave flag must be cleared or the loop below would not
        // run; if the core is already broken, phase D leaves as soon as the height allows.
        b->no_bonus = 0;
        b->leave_rounds = 0;
        while (!b->leave_rounds) run_state(b, boss15_phase_d_setup);
    }
    // Every way out of the fight comes through here, timeouts included; only the bonus differs.
    run_state(b, boss15_defeat_setup);
    run_state(b, boss15_bonus);
}

i32 boss15_instances_build(Boss15Work* b) {
    BossModelRow rows[kBoss15Instances];
    for (i32 i = 0; i < kBoss15Instances; ++i) rows[i] = {kBoss15ModelFile, kBoss15ModelEntry, kBoss15Objects[i]};
    if (!model_instance_set_build(b->instances, rows, kBoss15Instances)) return 0;
    for (i32 i = 0; i < kBoss15Instances; ++i) b->centroids[i] = model_build_centroid_list(&b->instances[i]);
    return 1;
}

i32 boss15_init(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    // The instances come first: if they cannot be built, init stops before the rest of the record
    // is set up, and the task reports a failed start.
    if (!boss15_instances_build(b)) return 1;
    boss15_body_init(b);
    boss->position[0] = 0, boss->position[1] = -32768, boss->position[2] = 0;
    motion_clear(b);
    b->angles[2] = kHeadingUp;
    boss15_wings_init(b);
    // 4096 is full size, the same ceiling phase D grows the pods back to.
    for (u16& s : b->pod_scales) s = 4096;
    b->commands.count = kBoss15Slots;
    command_slots_clear(b->commands.array());
    b->flags = 0;
    b->debug = 0;
    b->floor = kBoss15Floor;
    return 0;
}

i32 boss15_step(BossWork* boss) {
    const i32 result = boss_state_loop(boss);
    // The tick stops once the defeat's setup has set the stage end state to 1.
    if (g_stage_end_state == 0) boss_encroachment_tick();
    return result;
}

// ---- Intro ---------------------------------------------------------------------------

i32 boss15_intro_setup(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    boss->position[0] = 0, boss->position[1] = -32768, boss->position[2] = -32768;
    b->damage_mode = kBoss15Invulnerable;
    motion_clear(b);
    b->angles[2] = b->target_heading = kHeadingUp;
    b->forward_speed = 768;
    boss15_wings_setup(b);
    b->sub_phase = 0;
    b->phase_timer = 0;
    boss->state = boss15_intro;
    return 0;
}

i32 boss15_intro(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    i32* p = boss->position;
    // The flight direction stays up the screen while the heading turns.
    p[1] += b->forward_speed;
    const i32 t = b->phase_timer;
    if (b->sub_phase == 0) {
        // At 768 a frame from -32768, the 26th frame reaches -12800 and passes this line. Storing
        // -1 makes the next part start at frame 0 after the increment at the end.
        if (p[1] >= -13311) b->sub_phase = 1, b->phase_timer = -1;
    } else if (b->sub_phase == 1) {
        // A half cosine brakes the flight smoothly: 768 at frame 0, 384 at frame 60 and 0 at frame
        // 120.
        b->forward_speed = t <= 120 ? 384 + ((384 * cos_t(t * 2048 / 120)) >> 12) : 0;
        if (t >= 8) {
            // A plain difference is used on purpose of direction: the two headings are exactly
            // half a turn apart, where angle_delta would return the negative way and turn the boss
            // the other way round.
            b->heading_velocity += ((kHeadingDown - b->angles[2]) / 64 - b->heading_velocity) / 24;
            b->angles[2] += b->heading_velocity;
        }
        if (t >= 31) {
            b->velocity[2] -= (p[2] / 64 + b->velocity[2]) / 12;
            p[2] += b->velocity[2];
        }
        if (t == 56) vibration_request(128, 60);
        // The pitch runs from 0 at frame 15 to -0x21000 at frame 80, holds, then loses a sixteenth
        // a frame from 100. That decay leaves a remainder, which the end of the intro sets to 0.
        if (t >= 15 && t <= 80) b->pitch = ((0x10800 * cos_t((t - 15) * 2048 / 65)) >> 12) - 0x10800;
        if (t >= 100) b->pitch -= b->pitch / 16;
        if (t >= 180) b->sub_phase = 2, b->phase_timer = -1;
    } else if (t >= 90) {
        b->pitch = 0;
        boss_timer_start();
        g_special_boss_flag = 1;
        boss15_wings_update(b);
        boss15_body_update(b, kBoss15DrawShaded);
        boss->state = nullptr;
        return 1;
    }
    ++b->phase_timer;
    boss15_wings_update(b);
    boss15_body_update(b, kBoss15DrawShaded);
    return 1;
}

// ---- Phase A -------------------------------------------------------------------------

i32 boss15_phase_a_setup(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    b->damage_mode = kBoss15Vulnerable;
    // Both flags can be left over from phase C of the round before; without this the new phase
    // would start with its attacks off.
    b->flags &= ~(kBoss15NoAttacks | kBoss15SideLostInC);
    b->phase_timer = b->cycle_timer = 0;
    b->run_count = 0;
    b->missile_slot = nullptr;
    boss->state = boss15_phase_a;
    return 0;
}

void boss15_sweeps_at(Boss15Work* b, i32 t) {
    // The interval shrinks as the count grows, so a sweep stays near 40 frames: rank 0 gives 5 at
    // 8 frames, rank 256 gives 8 at 5. The two sides mirror each other, and a lost side skips its
    // turn.
    const i32 count = g_rank * 3 / 256 + 5, interval = 40 / count;
    if ((t == 100 || t == 190) && side_intact(b, kBoss15SideA))
        boss15_sweep_start(b, kBoss15SideA, 0x18000, -0x30000, count, interval, 576);
    if ((t == 120 || t == 210) && side_intact(b, kBoss15SideB))
        boss15_sweep_start(b, kBoss15SideB, -0x18000, 0x30000, count, interval, 576);
}

i32 boss15_phase_a(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    i32* p = boss->position;
    const Boss15Part& hull = b->parts[kBoss15Hull];
    // Besides a broken core, a hull worn below a quarter of its first-form points ends the rounds.
    // At area level 0 that is below 76799 / 4 = 19199.
    if (p[2] > -1024 && (boss15_core_broken(b) || hull.hit_points < first_form_hit_points() / 4)) return leave(b);
    const i32 t = b->cycle_timer;
    if (t == 0) {
        // Each run heads for the side of the view opposite player 1, picked once at frame 0 and
        // then held.
        b->target_x = g_players[0].x > eye_x() ? eye_x() - 45056 + rnd() / 4 : eye_x() + 36864 + rnd() / 4;
        b->target_y = 24576 + rnd() / 4;
        b->banking = 1;
        b->run_side = p[0] >= b->target_x;
    }
    if (t <= 44) b->roll_target = b->run_side ? -32768 : 32768;
    if (t == 45) b->banking = 0;
    ease_xy(b, 16, 48, 32);
    // A run ends at frame 271, or from frame 131 once the boss is far to one side of the view,
    // provided it is near the fighting plane.
    if ((t == 271 || (t >= 131 && std::abs(p[0] - eye_x()) > 49152)) && p[2] > -2048) {
        boss15_commands_stop(b->commands.array());
        b->missile_slot = nullptr;
        b->flags &= ~kBoss15NoAttacks;
        ++b->run_count;
        b->cycle_timer = -1;
        // The phase ends only at the end of a run. With full runs of 272 frames, the second ends
        // at phase frame 543, too early, and the third at 815, which leads to the leap.
        if (b->phase_timer > 550) {
            // Undoes the -1 above, because this return skips frame_end and its increment.
            ++b->cycle_timer;
            boss->state = boss15_leap_setup;
            return 0;
        }
    }
    if (side_lost_reaction(b, -768, kBoss15NoAttacks)) b->missile_slot = nullptr;
    if (!(b->flags & kBoss15NoAttacks)) {
        boss15_sweeps_at(b, t);
        if (g_rank >= 64 && t == 130 && side_intact(b, kBoss15SideA)) boss15_stream_start(b, kBoss15SideA);
        if (g_rank >= 64 && t == 137 && side_intact(b, kBoss15SideB)) boss15_stream_start(b, kBoss15SideB);
        // The phase timer keeps the missiles out of the first run, where it is still 1 at this
        // point. Rank 0 gives 4 at 12 frames, rank 256 gives 7 at 7, so the volley stays near 50
        // frames.
        if (b->phase_timer > 100 && t == 1) {
            const i32 count = g_rank * 3 / 256 + 4;
            b->missile_slot = boss15_missiles_start(b, 50 / count, count, u16(1024 + g_rank), 0, 0);
        }
        // Cuts off a volley still held at frame 80. The pointer is cleared wherever the commands
        // are stopped, so that this does not stop a slot the volley has given up.
        if (t == 80 && b->missile_slot) {
            command_slot_stop(b->missile_slot.get());
            b->missile_slot = nullptr;
        }
    }
    follow_heading(b);
    aim_head(b);
    ease_z(b, 36);
    return frame_end(b, kBoss15DrawShaded);
}

// ---- Leap ----------------------------------------------------------------------------

i32 boss15_leap_setup(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    b->damage_mode = kBoss15Invulnerable;
    b->phase_timer = 0;
    b->forward_speed = b->vertical_speed = 0;
    b->pitch = 0;
    se_play(10, 2);
    boss->state = boss15_leap;
    return 0;
}

i32 boss15_leap(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    const i32 t = b->phase_timer;
    if (t > 210) {
        boss->state = nullptr;
        return 1;
    }
    i32* p = boss->position;
    // The speed falls by 32 a frame from 1280, reaching 0 at frame 70, some 26,240 up. By frame
    // 110 it is -1280 and the boss is back at its starting height; from there it keeps sinking at
    // that speed until the leap ends.
    if (t == 30) b->vertical_speed = 1280, b->forward_speed = 256;
    else if (t > 30) b->vertical_speed = std::max(b->vertical_speed - 32, -1280);
    p[2] += b->vertical_speed;
    const i32 h = (b->angles[2] >> 8) & 4095;
    p[0] += (cos_t(h) * b->forward_speed) >> 12;
    p[1] += (sin_t(h) * b->forward_speed) >> 12;
    // The two curves join: this one goes from 0 to -131072 (an eighth of a turn back), the next
    // starts at -131072 on frame 60 and ends at 196608 on frame 120.
    if (t >= 20 && t <= 40) b->pitch = 16 * cos_t((t - 20) * 2048 / 20) - 65536;
    if (t >= 60 && t <= 120) b->pitch = 32768 - 40 * cos_t((t - 60) * 2048 / 60);
    if (t == 90) vibration_request(144, 40);
    if (t == 120) {
        b->summon_done = 0;
        // Phase B waits for this signal and has no time limit, so a summon that could not start
        // must count as done. The command keeps running across the change of phase, as both states
        // run the slots.
        if (!boss15_summon_start(b, &b->summon_done)) b->summon_done = 1;
    }
    b->heading_velocity += (angle_delta(b->target_heading, b->angles[2]) / 38 - b->heading_velocity) / 20;
    b->angles[2] += b->heading_velocity;
    return frame_end(b, kBoss15DrawShaded);
}

// ---- Phase B -------------------------------------------------------------------------

i32 boss15_phase_b_setup(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    b->damage_mode = kBoss15Invulnerable;
    boss->position[0] = 0, boss->position[1] = -32768, boss->position[2] = -65536;
    b->angles[2] = kHeadingUp;
    b->pitch = 0;
    boss15_parts_release_locks(b);
    b->grid_previous = b->grid_current = 13;
    b->phase_timer = 0;
    // The boss starts on its own target, so it has a valid one even if the first screen point
    // cannot be converted.
    b->target_x = boss->position[0], b->target_y = boss->position[1];
    boss->state = boss15_phase_b;
    return 0;
}

i32 boss15_phase_b(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    if (b->summon_done) {
        boss->state = nullptr;
        return 1;
    }
    i32* p = boss->position;
    if (b->phase_timer % 151 == 0) {
        // A new cell every 151 frames, 4 to 6 steps from the last and not the one before it, keeps
        // the boss crossing the screen instead of hovering.
        const i32 c = boss15_grid_pick(8, 8, 4, 6, b->grid_previous, b->grid_current);
        b->grid_previous = b->grid_current;
        b->grid_current = i16(c);
        // The centre of the cell in pixels from the middle of the screen. Cell 13 is column 5, row
        // 1: x = 4928 / 16 - 224 = 84 and y = 576 / 16 - 96 = -60. Columns span -196..196 and rows
        // -84..84.
        const i16 sx = i16(((c % 8) * 896 + 448) / 16 - 224), sy = i16(((c / 8) * 384 + 192) / 16 - 96);
        i32 at[3];
        if (screen_point_to_playfield(sx, sy, p[2], eye_x(), at)) b->target_x = at[0], b->target_y = at[1];
    }
    ease_xy(b, 33, 48, 48);
    const i32 to = fixed_atan2(b->target_y - p[1], b->target_x - p[0]) << 8;
    b->heading_velocity += (angle_delta(to, b->angles[2]) / 30 - b->heading_velocity) / 16;
    b->angles[2] += b->heading_velocity;
    return frame_end(b, kBoss15DrawShaded | kBoss15DrawFlashing);
}

// ---- Phase C -------------------------------------------------------------------------

i32 boss15_phase_c_setup(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    b->damage_mode = kBoss15Invulnerable;
    b->angles[2] = kHeadingDown;
    boss->position[2] = 0;
    // Clearing kBoss15NoAttacks also hides the body: the aura is drawn in its place until the
    // lightning is done.
    b->flags &= ~(kBoss15NoAttacks | kBoss15SideLostInC);
    boss15_aura_init(b);
    boss15_parts_release_locks(b);
    b->phase_timer = 0;
    b->lightning_slot = nullptr;
    b->lightning_done = 0;
    boss->state = boss15_phase_c;
    return 0;
}

i32 boss15_phase_c(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    const i32 t = b->phase_timer;
    // The flag test means the boss has appeared; before that a broken core does not end the phase.
    if (t >= 371 && (b->flags & kBoss15NoAttacks) && may_leave_late(b)) return leave(b);
    if (t > 400) {
        boss15_commands_stop(b->commands.array());
        boss->state = nullptr;
        return 1;
    }
    if (t == 120) {
        b->lightning_done = 0;
        b->lightning_slot = boss15_lightning_start(b, &b->lightning_done);
        // Without the lightning nothing would signal the boss to appear, so the phase is given up.
        if (!b->lightning_slot) {
            boss->state = nullptr;
            return 1;
        }
    }
    // Clearing the slot makes this happen once. The boss becomes vulnerable and visible in the
    // same frame, since `drawn` is read further down, and the pods are shown and lockable again.
    if (b->lightning_slot && b->lightning_done) {
        b->lightning_slot = nullptr;
        b->damage_mode = kBoss15Vulnerable;
        transition_start(6, 2, 2);
        b->flags |= kBoss15NoAttacks;
        for (i32 i = 0; i < kBoss15Parts; ++i)
            if (b->centroids[i]) centroid_list_set_mode(b->centroids[i].get());
        for (i32 k = kBoss15FirstPod; k < kBoss15Parts; ++k) {
            b->parts[k].hidden = 0;
            b->parts[k].lockable = 1;
        }
    }
    side_lost_reaction(b, -768, kBoss15SideLostInC);
    if (t >= 210 && !(b->flags & kBoss15SideLostInC)) {
        aim_head(b);
        if (t == 210) {
            // Rank 0 gives 10 missiles at 8 frames, rank 256 gives 16 at 5: 80 frames either way.
            const i32 count = 10 + g_rank * 6 / 256;
            boss15_missiles_start(b, 80 / count, count, u16(1024 + g_rank * 3 * 128 / 256), 1, 1);
        }
    }
    ease_z(b, 36);
    const bool drawn = (b->flags & kBoss15NoAttacks) != 0;
    const i32 result = frame_end(b, drawn ? kBoss15DrawShaded : kBoss15DrawNone);
    if (!drawn) boss15_aura_draw(b);
    return result;
}

// ---- Phase D -------------------------------------------------------------------------

i32 boss15_phase_d_setup(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    b->damage_mode = kBoss15Invulnerable;
    b->phase_timer = b->cycle_timer = b->cycle_count = 0;
    b->sub_phase = 0;  // pods growing back, one bit each
    boss->state = boss15_phase_d;
    return 0;
}

i32 boss15_phase_d(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    if (may_leave_late(b)) return leave(b);
    const i32 t = b->phase_timer;
    // The state changes without going null, so phases D and E form one run_state call. Every exit
    // from the two sets leave_rounds, which ends the task's loop.
    if (t > 320) {
        boss->state = boss15_phase_e_setup;
        return 0;
    }
    b->target_x = eye_x() / 2;
    b->target_y = 32768;
    ease_xy(b, 33, 48, 32);
    b->banking = t <= 41;
    if (t <= 41) b->roll_target = 32768;
    // One pod every third frame, 0 to 7 over frames 0 to 21. A pod already shot off is not thrown,
    // but its state is reset all the same so that it can regrow.
    if (t % 3 == 0 && t <= 21) {
        const i32 k = t / 3;
        Boss15Part& pod = b->parts[kBoss15FirstPod + k];
        if (!pod.hidden) boss15_pod_eject(b, k);
        pod.hidden = 1;
        pod.lockable = 0;
        b->pod_scales[k] = 0;
        b->palette_offsets[kBoss15FirstPod + k] = 128;
        target_release_locks(&pod.target);
    }
    // Pods 0 to 7 start growing back at frames 181, 189 and so on to 237. At 68 a frame one takes
    // 61 frames to reach 4096, so the last is full at frame 297, before the phase ends.
    if (t >= 181 && (t - 181) % 8 == 0 && (t - 181) / 8 < kBoss15Pods) {
        const i32 k = (t - 181) / 8;
        b->sub_phase |= 1 << k;
        se_play(10, 11);
        b->parts[kBoss15FirstPod + k].hidden = 0;
        b->parts[kBoss15FirstPod + k].lockable = 1;
    }
    for (i32 k = 0; k < kBoss15Pods; ++k)
        if (b->sub_phase & (1 << k)) b->pod_scales[k] = u16(std::min(b->pod_scales[k] + 68, 4096));
    b->heading_velocity += (angle_delta(kHeadingDown, b->angles[2]) / 38 - b->heading_velocity) / 20;
    b->angles[2] += b->heading_velocity;
    aim_head(b);
    return frame_end(b, kBoss15DrawShaded);
}

// ---- Phase E -------------------------------------------------------------------------

i32 boss15_phase_e_setup(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    b->damage_mode = kBoss15Vulnerable;
    b->flags &= ~(kBoss15NoAttacks | kBoss15SideLostInC);
    b->phase_timer = b->cycle_timer = b->cycle_count = 0;
    boss->state = boss15_phase_e;
    return 0;
}

i32 boss15_phase_e(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    if (may_leave_late(b)) return leave(b);
    // A cycle takes 452 frames, so the fourth would end at phase frame 1807; this comes just
    // before. The hull's points are put below zero and the bonus is lost.
    if (b->phase_timer == 1801 && !boss15_core_broken(b)) {
        b->parts[kBoss15Hull].hit_points = -1;
        b->no_bonus = 1;
    }
    const i32 t = b->cycle_timer;
    if (t == 0) {
        b->target_x = eye_x() - eye_x() / 2;
        // The height on the screen alternates: 49152 in even cycles, 24576 in odd ones.
        b->target_y = b->cycle_count & 1 ? 24576 : 49152;
        b->banking = 1;
    }
    if (t <= 25) b->roll_target = b->head.position[0] >= b->target_x ? -65536 : 65536;
    if (t == 26) b->banking = 0;
    ease_xy(b, 16, 32, 32);
    side_lost_reaction(b, -1024, kBoss15NoAttacks);
    if (!(b->flags & kBoss15NoAttacks) && t >= 70 && t <= 299) {
        boss15_sweeps_at(b, t);
        if (t == 220) {
            i32 intact = 0;
            for (i32 s : {kBoss15SideA, kBoss15SideB}) {
                if (!side_intact(b, s)) continue;
                ++intact;
                if (g_rank >= 64) boss15_stream_start(b, s);
            }
            // Missiles make up for a missing side unit. The count of intact sides is kept at low
            // ranks too, where the streams themselves are left out.
            if (intact < 2) {
                const i32 count = 8 + g_rank * 3 / 256;
                boss15_missiles_start(b, 120 / count, count, u16(1280 + g_rank), 0, 0);
            }
        }
        if (t == 130) boss15_ring_start(b);
    }
    if (t > 450) {
        boss15_commands_stop(b->commands.array());
        b->flags &= ~kBoss15NoAttacks;
        b->cycle_timer = -1;
        // While player 1 is gone the cycles go on past the fourth, and the test is made again at
        // the end of each.
        if (++b->cycle_count >= 4 && player1_present()) {
            b->leave_rounds = 1;
            boss->state = nullptr;
        }
    }
    follow_heading(b);
    aim_head(b);
    ease_z(b, 48);
    return frame_end(b, kBoss15DrawShaded);
}

// ---- Defeat ---------------------------------------------------------------------------

i32 boss15_defeat_setup(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    if (g_end_flag == 0) g_stage_end_state = 1;
    g_special_boss_flag = 0;
    boss15_commands_stop(b->commands.array());
    shot_pool_cancel_all();
    boss15_parts_release_locks(b);
    // Set here as well because a fight that ran out of rounds arrives with the core unbroken.
    b->flags |= kBoss15CoreBroken;
    transition_start(6, 2, 2);
    // The defeat adds the vertical speed from frame 0 but first sets it at frame 64, so it must
    // start at 0.
    motion_clear(b);
    boss_timer_record();
    b->phase_timer = 0;
    b->presentation_done = 0;
    boss->state = boss15_defeat;
    return 0;
}

i32 boss15_defeat(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    const i32 t = b->phase_timer;
    i32* p = boss->position;
    // A cosine of a sine eases the spin from 0 at frame 0 to 1364 at frame 128, matching the
    // constant that follows. The fall below uses the same curve 64 frames later, from 0 to -384.
    const i32 spin = t <= 128 ? 682 - (341 * cos_t(sin_t(8 * t) / 2)) / 2048 : 1364;
    b->angles[1] += spin;
    if (t >= 64) b->vertical_speed = t <= 192 ? -192 + (192 * cos_t(sin_t(8 * (t - 64)) / 2)) / 4096 : -384;
    p[2] += b->vertical_speed;
    if (t % 4 == 0) {
        for (i32& o : b->scatter_offset) o = rnd() * 3 / 4 - 12288;
        b->scatter_request = 1;
    }
    for (const auto& [frame, part] : {std::pair{60, kBoss15SideB}, std::pair{180, kBoss15SideA}}) {
        if (t != frame) continue;
        const LongVector at = boss15_node_point(&b->nodes[part], ShortVector{0, 0, 0, 0});
        spawn_effect_at_world(21, &at, nullptr, 8192, -32);
        b->parts[part].hidden = 1;
        transition_start(6, 2, 2);
        se_play(1, 41);
        vibration_request(144, 12);
    }
    if (t == 120) {
        for (i32 i = 0; i < 3; ++i) b->presentation_position[i] = p[i];
        b->presentation_position[3] = 0;
        // If the presentation cannot be started it counts as finished; otherwise the defeat would
        // wait for it without end. Its position is refreshed from here on while the body falls.
        if (!boss_defeat_spawn(kBoss15EffectDefeat, b->presentation_position, &b->presentation_done))
            b->presentation_done = 1;
    }
    if (t >= 120) for (i32 i = 0; i < 3; ++i) b->presentation_position[i] = p[i];
    ++b->phase_timer;
    boss15_body_update(b, kBoss15DrawShaded);
    if (t >= 120 && b->presentation_done) {
        boss->state = nullptr;
        b->phase_timer = 0;
    }
    return 1;
}

// The bonus (unless the fight ran out of time or rounds), then the wait
// before the stage ends.
i32 boss15_bonus(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    if (!b->no_bonus) boss15_bonus_award(b);
    b->phase_timer = 0;
    boss->state = boss15_end_wait;
    return 0;
}

i32 boss15_end_wait(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    const i32 end = g_game_mode == kGameModeSpecial ? kEndWaitSpecial : kEndWait;
    // The timer is tested before it is raised, so the wait ends on the frame that reads 240, or
    // 360 in the special mode.
    if (b->phase_timer++ >= end) {
        if (g_end_flag == 0) g_stage_end_state = -1;
        boss->state = nullptr;
    }
    return 1;
}

void boss15_bonus_award(Boss15Work* b) {
    boss_bonus_award();
    if (g_game_mode == kGameModeSpecial) {
        const LongVector at = {b->head.position[0], b->head.position[1], b->head.position[2]};
        boss15_item_drop(&at);
    }
}

void boss15_item_drop(const LongVector* position) { boss_item_drop(position, 0); }
