// The final boss: the task, init and frame step, its phases, the attack
// loop, the defeat and the end that closes the game or goes on to stage 19.
#include "game/bosses/final/final_boss.h"

#include <algorithm>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_defeat.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/frontend/records.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/scene/wire_grid.h"

// The size is that of the whole record, because boss_task_run knows just the head and would
// otherwise leave no room for this boss's own fields.
const BossTaskRow g_final_boss_task_row = {sizeof(FinalBossWork), final_boss_init, final_boss_start, final_boss_frame};

Ptr32<FinalBossWork> g_final_boss_record;

void boss_task_stage9(void*, u32) { boss_task_run(g_final_boss_task_row); }

// One move per entry. In the sweeps (1, 2, 0x12, 0x21) the low digit settles which turret fires
// the fan, and a nonzero high digit lets the other turret fire aimed shots. An entry of -1 sends
// the attack loop to phase 6. Entries 6 and 8 are reached by the jumps in final_boss_tail_index.
const i8 g_final_boss_move_lists[2][10] = {
    {0x34, 1, 0x12, 0x21, 0x10, -1, 0x10, -1, 0x20, -1},
    {0x34, 2, 0x21, 0x12, 0x20, -1, 0x10, -1, 0x20, -1},
};

namespace {

// The special mode's items at the end, by the shown encroachment percent.
constexpr BossItemTable kStage9Items = {
    {1, 1, 1, 1, 2, 2, 2, 3}, {1, 2, 0, 0, 0, 0, 0, 0}, {1, 1, 2, 2, 0, 0, 0, 0}, {1, 1, 1, 2, 2, 0, 0, 0},
    {1, 1, 1, 2, 2, 2, 0, 0}, {1, 1, 1, 1, 2, 2, 2, 0}, {1, 1, 1, 2, 2, 2, 0, 0}, {1, 1, 1, 2, 2, 0, 0, 0},
    {1, 1, 2, 2, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0, 0},
};

constexpr u32 kExplosion = 21;
constexpr i32 kRiseFrames = 701;
constexpr i32 kTimeLimit = 10800;
constexpr ShortVector kPodMuzzle = {-300, 0, 0, 0};
constexpr ShortVector kTurretMuzzle = {-444, 0, 166, 0};
// Indexed by a move's low digit: moves 2 and 0x12 give 1, the right turret, and moves 1 and 0x21
// give 0, the left one.
constexpr u8 kFanTurret[5] = {0, 0, 1, 0, 0};
constexpr i32 kMoveFrames = 171;

bool player_gone() { return (g_players_targetable & kPlayer1Gone) != 0; }

void ease_value(EaseBlock& e, i32 divisor, i32 smoothing) {
    ease_toward_target(e.target, &e.value, &e.velocity, 16, divisor, smoothing);
}
// The target is a speed here, not a position as in ease_value: the velocity is eased toward it and
// then added to the value in 256ths. A velocity of 262144 moves the value by 1024 a frame.
void ease_velocity(EaseBlock& e, i32 divisor, i32 smoothing) {
    ease_toward_target(e.target, &e.velocity, &e.rate, 16, divisor, smoothing);
    e.value += e.velocity >> 8;
}

// A new phase: counters and flag bytes cleared, `count` flags shown.
void phase_begin(FinalBossWork* b, u8 count) {
    // Wipes all counters and flags, so a flag the next phase needs must be set after this call, as
    // final_boss_phase7 does. The count matters to the debug overlay alone.
    for (i32& c : b->counter) c = 0;
    std::fill(std::begin(b->flags), std::end(b->flags), 0);
    b->flag_count = count;
}

// The body moves by its velocity, the x velocity easing toward its target.
void body_move(FinalBossWork* b) {
    // The y and z velocities are applied as they stand. A state that wants z eased does it before
    // this call, as final_boss_defeat does.
    ease_toward_target(b->velocity_target[0], &b->velocity[0], &b->velocity_rate[0], 16, 16, 96);
    for (int i = 0; i < 3; ++i) b->head.position[i] += b->velocity[i] >> 8;
}

// Every state ends its frame here: the rig follows, the parts are drawn.
i32 frame_end(FinalBossWork* b) {
    final_boss_update_parts(b);
    final_boss_camera_update(b);
    return 1;
}

void ring_command(FinalBossWork* b, u32 command, i16 argument) {
    // The block holds a pointer to the argument, so the value is kept in the boss record; a
    // pointer to this function's parameter would dangle once it returns.
    b->ring_argument = argument;
    b->ring_block.argument = &b->ring_argument;
    b->ring_block.command = command;
}

void ring_spawn(FinalBossWork* b) {
    auto* ring = reinterpret_cast<SatelliteRingRecord*>(spawn_enemy(kFbEnemyRing));
    // Without a free enemy record the fight goes on with no ring. Later ring commands then just
    // write to the boss's own block.
    if (!ring) return;
    b->ring_block = {};
    ring->block = &b->ring_block;
    ring->owner_point = b->centre_world;
    ring->owner_orientation = &b->nodes[kFbNodeBody].world;
    ring->radius_target = 25600;
    ring->unfold_radius = 38400;
    enemy_handle_store(&b->ring, &ring->header);
}

// Effective rank 0 gives 2, 96 gives 3 and 256 gives 5.
i32 rank_shot_parameter(const FinalBossWork* b) { return b->effective_rank * 3 / 256 + 2; }

// The volley of the opening from one of the two beam pods.
void volley(FinalBossWork* b) {
    const i32 pod = kFbPodFirst + 2 + (library_rand() & 1);
    // The pod is drawn before this test, so with one pod lost its share of the volleys is dropped
    // instead of moving to the other pod.
    if (b->parts[pod].destroyed) return;
    const LongVector at = final_boss_node_playfield(b, pod, kPodMuzzle);
    spawn_shot(kFbShotVolley, &at, 10, nullptr, 0, u16(-192), u32(rank_shot_parameter(b)));
}

bool on_screen(const LongVector& world) {
    ScreenPoint sp{};
    const i32 p[3] = {world.x, world.y, world.z};
    // A point that cannot be projected counts as off screen, so no shot starts from it.
    if (project_point(&sp, 1, p, 0) != 0) return false;
    return sp.x > -230 && sp.x < 230 && sp.y > -152 && sp.y < 152;
}

void turrets_fire(FinalBossWork* b, i32 move, i32 t) {
    const u8 fan_turret = kFanTurret[std::clamp(move & 0xF, 0, 4)];
    // A full turn is 0x100000 in this value, so this is true in the second half of a turn. The
    // start value of -262144 masks to 0xC0000 and counts as turned.
    const bool turned = (b->rotation[0].value & 0xFFFFF) > 0x7FFFF;
    const i32 rank = b->effective_rank;
    for (i32 k = 0; k < 2; ++k) {
        const i32 part = k == 0 ? kFbTurretLeft : kFbTurretRight;
        if (b->parts[part].destroyed) continue;
        const LongVector world = final_boss_node_point(b, part, kTurretMuzzle);
        if (!on_screen(world)) continue;
        // The muzzle is needed twice: as a world point for the screen test above, and as a
        // playfield point for the shot and for aiming at the player.
        const LongVector at = final_boss_node_playfield(b, part, kTurretMuzzle);
        // The two turrets swap roles with the half turn. In move 0x12 the table gives the right
        // turret: when turned, the right one fires the fan and the left one aims; otherwise the
        // left one fires the fan and the right one aims.
        if ((k == fan_turret) == turned) {
            if (t % final_boss_fan_interval(rank, b->flags[1], b->passes) != 0) continue;
            // Angles count 65,536 to a turn, so the three shots lie 22.5 degrees apart around the
            // -16384 direction.
            for (i32 a : {-4096, 0, 4096}) {
                const AnglePair pair{u16(a - 16384), 0};
                spawn_shot_ex(2, nullptr, &at, 10, &pair, 704, 159, 0, 0x3C00);
            }
        } else if (move >> 4) {
            // Moves 1 and 2 have a zero high digit, so this turret stays silent in them. Otherwise
            // effective rank 96 fires each 8th frame and 256 each 3rd; the lower bound of 1 keeps
            // the modulus off zero.
            const i32 every = g_rank == 256 ? 3 : std::max(1, 10 - rank * 7 / 256);
            if (t % every != 0) continue;
            const PlayerRecord& p1 = g_players[0];
            const i32 h = fixed_atan2(p1.y - at.y, p1.x - at.x) * 16;
            AnglePair pair{u16(h), 0};
            spawn_shot_ex(2, nullptr, &at, 10, &pair, 448, 95, 0, 0x3C00);
            // The second shot goes out at a random angle, counted from 45 degrees to one side of
            // the aimed one.
            pair.angle = u16(h - 8192 + library_rand() / 2);
            spawn_shot_ex(2, nullptr, &at, 10, &pair, 448, 95, 0, 0x3C00);
        }
    }
}

// Hatches whose hit points ran out: their score, and they break off.
void hatches_check(FinalBossWork* b) {
    for (u8 h : kFbHatches) {
        FinalBossPart& p = b->parts[h];
        // A part with exactly 0 hit points still holds; it takes a negative count to break it. The
        // destroyed test keeps the score from being awarded again in later frames.
        if (p.destroyed || p.hit_points >= 0) continue;
        // Bit 0 of the hit byte decides whether the score is awarded through the part's lock
        // target or through its collision shape.
        if (p.hit & 1)
            target_award_score(&p.target, p.row->score);
        else
            shape_award_score(&p.shape, p.row->score);
        final_boss_part_break(b, h, false);
        // The four parts numbered directly after a hatch go with it and can no longer be locked,
        // so the part numbering must keep them there.
        for (i32 c = 1; c <= 4; ++c) b->parts[h + c].lockable = 0;
    }
}

// Pods and turrets whose hit points ran out.
void parts_check(FinalBossWork* b) {
    hatches_check(b);
    for (u8 part : {u8(6), u8(7), u8(8), u8(9), u8(kFbTurretLeft), u8(kFbTurretRight)}) {
        FinalBossPart& p = b->parts[part];
        if (p.destroyed || p.hit_points >= 0) continue;
        if (p.hit & 1)
            target_award_score(&p.target, p.row->score);
        else
            shape_award_score(&p.shape, p.row->score);
        final_boss_part_break(b, part, false);
        // A turret takes the three parts after it along, a pod none. The comparison relies on both
        // turrets being numbered above the pods.
        const i32 children = part >= kFbTurretLeft ? 3 : 0;
        for (i32 c = 1; c <= children; ++c) b->parts[part + c].lockable = 0;
        const LongVector at = final_boss_node_point(b, part, ShortVector{0, 0, 0, 0});
        spawn_effect_at(kExplosion | kEffectIdWorld, &at, nullptr, 12288, -64);
        vibration_request(160, 20);
    }
}

// The three launch points farthest from the player each launch a homing
// object (delays 60, 0, 0).
void homing_round(FinalBossWork* b) {
    struct Ranked {
        i32 index;
        i64 distance;
    } ranked[4];
    const PlayerRecord& p1 = g_players[0];
    for (i32 i = 0; i < 4; ++i) {
        const LongVector s = final_boss_launch_point_screen(b, i);
        // The squares are formed in 64 bits, so large coordinate differences do not overflow the
        // sum.
        const i64 dx = s.x - p1.x, dy = s.y - p1.y;
        ranked[i] = {i, dx * dx + dy * dy};
    }
    // The sort is stable, so launch points at equal distance keep their index order.
    std::stable_sort(std::begin(ranked), std::end(ranked),
                     [](const Ranked& l, const Ranked& r) { return l.distance > r.distance; });
    static constexpr i32 kDelays[3] = {60, 0, 0};
    // The farthest point launches last, after the delay of 60, and the nearest of the four is left
    // out.
    for (i32 k = 0; k < 3; ++k) final_boss_homing_start(b, ranked[k].index, kDelays[k]);
}

bool core_broken(const FinalBossWork* b) { return b->parts[kFbCore].hit_points < 0; }

}  // namespace

i16 final_boss_effective_rank() {
    // With a positive end flag the rank counts as it is. Otherwise it is squeezed upward: rank 0
    // gives 96, 128 gives 176 and 256 gives 256.
    if (g_end_flag > 0) return i16(g_rank);
    return i16(i32(g_rank) * 2560 / 4096 + 96);
}

i32 final_boss_fan_interval(i32 rank, i32 sweeps, i32 passes) {
    // At rank 96 a fresh fight gives 8 - 1 = 7 frames, and two finished sweeps bring it to 6.
    // Sweeps start again at 0 with each attack loop while passes keep adding up. The lower bound
    // of 2 keeps turrets_fire from dividing by zero or less.
    return std::max(2, 8 - rank * 5 / 256 - sweeps / 2 - passes);
}

u8 final_boss_tail_index(const FinalBossWork* b, i32 move, u8 index) {
    const bool turrets_gone = b->parts[kFbTurretLeft].destroyed && b->parts[kFbTurretRight].destroyed;
    // With both turrets gone the remaining sweeps would fire nothing, so the list jumps to entry 8
    // (0x20) or 6 (0x10). In both lists a -1 follows, which leads to phase 6.
    if (turrets_gone) {
        if (move == 1 || move == 0x21) return 8;
        if (move == 2 || move == 0x12) return 6;
    }
    return u8(index + 1);
}

// ---- Init and frame ----------------------------------------------------------------

i32 final_boss_init(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    b->rank_mode = g_end_flag > 0 ? 1 : 3;
    BossModelRow rows[kFinalBossParts];
    for (i32 i = 0; i < kFinalBossParts; ++i) rows[i] = {kFinalBossModelFile, kFinalBossModelEntry, i};
    // A failed build has already freed its own instances, so there is nothing to undo here; the
    // channel failure below has to free the models itself.
    if (!model_instance_set_build(b->instances, rows, kFinalBossParts)) return 1;
    final_boss_body_init(b);
    if (!final_boss_channels_alloc(b)) {
        model_instances_free(b->instances, kFinalBossParts);
        return 1;
    }
    // Stored after both allocations have succeeded, so a failed init does not set this pointer.
    g_final_boss_record = b;
    for (int i = 0; i < 3; ++i) {
        b->head.position[i] = b->velocity[i] = b->velocity_target[i] = 0;
        b->offset[i] = b->rotation[i] = {};
    }
    b->commands.count = kFinalBossSlots;
    command_slots_clear(b->commands.array());
    phase_begin(b, 0);
    b->cue = 0;
    b->debug = 0;
    b->clock = 0;
    b->ring = {};
    // The panels stay off until final_boss_phase4 hands over to the attack loop.
    g_grid_panels_on = 0;
    bg_grid_start();
    // Init runs inside the boss task, so it can wait here; the first state starts after that.
    task_wait(2);
    return 0;
}

void final_boss_release(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    // Undoes the two allocations of final_boss_init in reverse order. The boss record itself is
    // not freed.
    final_boss_channels_free(b);
    model_instances_free(b->instances, kFinalBossParts);
}

i32 final_boss_frame(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    if (b->debug) boss_debug_header(b->commands.array());
    // Set before the state runs, because the firing intervals and shot parameters of this frame
    // are worked out from it.
    b->effective_rank = final_boss_effective_rank();
    final_boss_part_damage(b);
    const i32 result = boss_state_loop(boss);
    // The slots run after the state, so a command that a state puts into a slot gets its first
    // turn in the same frame.
    command_slots_run(b->commands.array());
    final_boss_part_flash(b);
    // The rise of the gauge stops as soon as the stage has an end state, which
    // final_boss_defeat_enter normally sets to 1.
    if (g_stage_end_state == 0) boss_encroachment_tick();
    if (b->debug) {
        debug_text("LF: ");
        for (i32 i = 0; i < b->flag_count && i < 13; ++i) {
            debug_hex_digit(b->flags[i]);
            if (i == 7) debug_text(" ");
        }
        auto words = [](const char* name, const i32* w, i32 stride) {
            debug_text(name);
            for (int i = 0; i < 3; ++i) {
                debug_hex32(u32(w[i * stride]));
                debug_text(" ");
            }
            debug_text("\n");
        };
        debug_text("\n");
        // The stride is one EaseBlock counted in words, so the three printed numbers are the same
        // field of three neighbouring blocks.
        const i32 stride = sizeof(EaseBlock) / 4;
        words("SODSP: ", &b->camera_offset[0].target, stride);
        words("SOSPD: ", &b->camera_offset[0].velocity, stride);
        words("SOPOS: ", &b->camera_offset[0].value, stride);
        words("SPOS:  ", b->camera_position, 1);
        words("EDSP:  ", b->velocity_target, 1);
        words("ESPD:  ", b->velocity, 1);
        words("EPOS:  ", b->head.position, 1);
        words("MDG:   ", &b->rotation[0].value, stride);
        debug_text("CNT: ");
        for (i32 c : b->counter) {
            debug_int(c);
            debug_text(" ");
        }
        debug_text("\n");
    }
    ++b->clock;
    // A negative state result ends the fight, but the commands and the flash of this frame have
    // run by then.
    return result < 0 ? 1 : 0;
}

// ---- Rise ----------------------------------------------------------------------------

i32 final_boss_start(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    for (int i = 0; i < 3; ++i) boss->position[i] = 0, b->offset[i] = {};
    b->velocity[0] = b->velocity[1] = 0;
    // Velocities count 256ths, so the boss moves 512 units a frame along negative z from the
    // start.
    b->velocity[2] = b->velocity_target[2] = -131072;
    // The camera starts 196,608 away in z. final_boss_rise lowers the offset's target by 131072 /
    // 256 = 512 a frame down to 65,536, which takes 256 frames.
    const i32 camera[3] = {0, -73728, 196608};
    for (int i = 0; i < 3; ++i) {
        // Value and target start equal with no velocity, so the camera does not drift before a
        // state sets a new target. The offset is held in 256ths, the position in whole units.
        b->camera_offset[i] = {camera[i] << 8, 0, 0, camera[i] << 8};
        b->camera_position[i] = camera[i];
        b->camera_motion[i] = 0;
    }
    b->rotation[0].value = b->rotation[0].target = -262144;
    b->rotation[1].value = b->rotation[1].target = 262144;
    const CameraState& cam = g_camera_state;
    for (int i = 0; i < 3; ++i) b->camera_angle[i] = {i32(i16(cam.angles[i])) << 8, 0, 0, i32(i16(cam.angles[i])) << 8};
    b->eye_pitch = {256 << 8, 0, 0, 256 << 8};
    phase_begin(b, 1);
    b->fog_draw = 1;
    boss->state = final_boss_rise;
    // Returning 0 runs final_boss_rise in this same frame.
    return 0;
}

i32 final_boss_rise(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    const i32 t = b->counter[0];
    if (t >= kRiseFrames) {
        // Stays set through the fight until final_boss_defeat_enter clears it.
        g_special_boss_flag = 1;
        b->special_flag_set = 1;
        phase_begin(b, 3);
        boss->state = final_boss_phase2;
        return 0;
    }
    // The camera comes down onto the boss; once it is near, the boss climbs
    // away faster.
    if (b->camera_position[2] < boss->position[2] + 0x20003) b->velocity_target[2] = -393216;
    ease_toward_target(b->velocity_target[2], &b->velocity[2], &b->velocity_rate[2], 16, 16, 96);
    // The camera's offset target comes down at the start's rate.
    b->camera_offset[2].target = std::max(b->camera_offset[2].target - 131072, 65536 << 8);
    b->camera_offset[1].target = -49152 << 8;
    // Counts frames once it is nonzero. It is set to 1 at t = 0, after this line, so it reaches 30
    // at t = 29 and the camera begins to turn.
    if (b->flags[0]) ++b->flags[0];
    if (t == 0) b->flags[0] = 1;
    if (b->flags[0] >= 30) {
        b->camera_angle[0].target = -262144;
        b->camera_angle[2].target = 0x80000;
    }
    switch (t) {
        case 28: ring_spawn(b); break;
        case 30: ring_command(b, kRingCommandSetHits, 768); break;
        case 32: ring_command(b, kRingCommandVolley, i16(rank_shot_parameter(b))); break;
        case 192: ring_command(b, kRingCommandChase, 1); break;
        case 544:
        case 554:
        case 564:
        case 574: {
            // Frames 544, 554, 564 and 574 give k = 0 to 3, one flare each, with the last argument
            // alternating between 0 and 1.
            const i32 k = (t - 544) / 10;
            final_boss_flare_start(b, kFbFlareFirst + k, &g_final_boss_flare_rows[k], u8(k & 1));
            break;
        }
        default: break;
    }
    for (int i = 0; i < 3; ++i) boss->position[i] += b->velocity[i] >> 8;
    ++b->counter[0];
    return frame_end(b);
}

// ---- Opening ---------------------------------------------------------------------------

i32 final_boss_phase2(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    const i32 t = b->counter[0];
    // The second clock starts at t = 231, so s = t - 230: the beams start at t = 400 and the
    // volleys at t = 530.
    if (t >= 231) ++b->counter[1];
    const i32 s = b->counter[1];
    if (t == 70) b->cue = 11;
    if (t == 212) b->cue = 13;
    if (s == 170) {
        // Both beams receive a pointer to this byte, so it must be 0 before they start; setting it
        // to 1 later reaches both.
        b->beam_stop = 0;
        for (i32 pod : {8, 9})
            final_boss_beam_start(b, pod, &kPodMuzzle, pod, &b->parts[pod].destroyed, &b->beam_stop, b->beam_sounds);
    }
    if (s >= 300 && !b->flags[0]) {
        // Effective rank 96 gives a volley each 18th frame, 256 each 13th.
        const i32 every = std::max(1, 20 - b->effective_rank * 7 / 256);
        if ((s - 300) % every == 0) volley(b);
    }
    // First true at s = 501. The counter below starts in that same frame, so phase 3 follows 60
    // frames later.
    if (s > 500 && !b->flags[0]) b->flags[0] = 1, b->beam_stop = 1;
    if (b->flags[0]) {
        ++b->counter[2];
        if (b->counter[2] == 50) b->cue = 12;
        if (b->counter[2] >= 61) {
            phase_begin(b, 2);
            boss->state = final_boss_phase3;
            return 0;
        }
    }
    // The body turns toward the player's side.
    const i32 side = std::clamp(0x40000 + g_players[0].x * 4, 0x20000, 0x60000);
    // The target is 0x40000 plus four times the player's x, held within 0x20000 of that middle, so
    // beyond x = 32,768 to either side the body turns no further.
    b->rotation[1].target = side;
    ease_value(b->rotation[1], 32, 96);
    b->camera_angle[2].target = 0x80000;
    ++b->counter[0];
    return frame_end(b);
}

// ---- Net ---------------------------------------------------------------------------------

i32 final_boss_phase3(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    const i32 t = b->counter[0];
    u8& ending = b->flags[0];
    if (t == 400) b->cue = 9;
    if (t == 500) {
        // Cleared first because the net gets a pointer to it. A 1 found here later ends the phase
        // early; the phase itself writes 2 when its time is up.
        b->net_result = 0;
        final_boss_net_start(b, &b->net_result);
    }
    // The homing rounds fall on t = 660, 900 and 1140.
    if (t >= 660 && (t - 660) % 240 == 0 && (t - 660) / 240 < 3) homing_round(b);
    hatches_check(b);
    if (!ending) {
        if (t >= 500 && b->net_result == 1) {
            b->cue = 10;
            phase_begin(b, 2);
            boss->state = final_boss_phase4;
            return 0;
        }
        if (t >= 1340) {
            b->net_result = 2;
            b->cue = 10;
            const LongVector at = {b->screen[0], b->screen[1], b->screen[2]};
            for (i32 i = 0; i < 8; ++i) {
                EnemyRecord* e = spawn_enemy(kFbEnemyWave);
                // With the enemy pool full the rest of the wave is given up.
                if (!e) break;
                for (int k = 0; k < 3; ++k) e->position[k] = (&at.x)[k];
                // In the special mode every second one carries an item.
                if (g_game_mode == kGameModeSpecial && (i & 1)) e->parameter = (e->parameter & 0x0FFFFFFFu) | 1u << 28;
            }
            // From the next frame counter[1] runs to 300, which leaves the wave that long before
            // phase 4 begins.
            ending = 1;
        }
    } else if (++b->counter[1] >= 300) {
        phase_begin(b, 2);
        boss->state = final_boss_phase4;
        return 0;
    }
    ++b->counter[0];
    return frame_end(b);
}

// ---- Break -----------------------------------------------------------------------------

i32 final_boss_phase4(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    const i32 t = b->counter[0];
    if (t == 0) bgm_play_in_game(g_game_mode == kGameModeSpecial ? 51 : 30);
    if (t == 20) final_boss_group_break(b, kFbGroupShellPods);
    // Gives 40 small explosions, at t = 0, 3 and so on to 117, each up to 256 units from the
    // shell's origin on each axis.
    if (t < 120 && t % 3 == 0) {
        const ShortVector o = {i16((library_rand() & 511) - 256), i16((library_rand() & 511) - 256),
                               i16((library_rand() & 511) - 256), 0};
        const LongVector at = final_boss_node_point(b, kFbShell, o);
        spawn_effect_at(kExplosion | kEffectIdWorld, &at, nullptr, u16(2048 + (library_rand() & 1023)), 0);
    }
    if (t == 120) {
        const LongVector at = final_boss_node_point(b, kFbShell, ShortVector{0, 0, 0, 0});
        final_boss_group_break(b, kFbGroupShell);
        spawn_effect_at(kExplosion | kEffectIdWorld, &at, nullptr, 24576, -64);
        vibration_request(200, 40);
    }
    // Speeds the boss up toward 2,304 units a frame. The z velocity is eased here because this
    // state does not use body_move.
    b->velocity_target[2] = -589824;
    ease_toward_target(b->velocity_target[2], &b->velocity[2], &b->velocity_rate[2], 16, 16, 96);
    for (int i = 0; i < 3; ++i) boss->position[i] += b->velocity[i] >> 8;
    if (t >= 450) {
        final_boss_set_fight_hit_points(b);
        g_grid_panels_on = 1;
        // phase_begin leaves passes alone, so it is reset here; it shortens the fan interval and
        // picks the move list after phase 7. The first loop uses list 0, as flags[2] is cleared
        // below.
        b->passes = 0;
        phase_begin(b, 3);
        boss->state = final_boss_attack_loop;
        return 0;
    }
    ++b->counter[0];
    return frame_end(b);
}

// ---- Attack loop ----------------------------------------------------------------------

i32 final_boss_phase6_enter(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    // The first pass makes this 1, so final_boss_phase7 picks list 1 next, then list 0 and so on
    // in turn.
    ++b->passes;
    phase_begin(b, 3);
    boss->state = final_boss_phase6;
    return 0;
}

i32 final_boss_attack_loop(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    // The 0 runs the defeat state at once, so a broken core gets no further attack frame.
    if (core_broken(b)) return boss->state = final_boss_defeat_enter, 0;
    parts_check(b);
    u8& index = b->flags[0];
    u8& sweeps = b->flags[1];
    // The index is held at 9, and entry 9 is -1 in both lists, so running past the end leads to
    // phase 6 instead of reading beyond the row.
    const i32 move = g_final_boss_move_lists[b->flags[2] & 1][std::min<u8>(index, 9)];
    i32& t = b->counter[0];
    EaseBlock& ox = b->offset[0];
    EaseBlock& oz = b->offset[2];
    const i32 sign = move == 1 || move == 0x21 ? -1 : 1;
    // Returning 0 without drawing lets the next move begin in this same frame at t = 0, where it
    // sets its start values.
    auto next = [&] {
        t = 0;
        ++index;
        return 0;
    };
    // Ends a sweep: unlike next, it counts the sweep, which shortens the fan interval, and may
    // jump ahead in the list.
    auto tail = [&] {
        t = 0;
        index = final_boss_tail_index(b, move, index);
        ++sweeps;
        return 0;
    };
    switch (move) {
        case 0x34:
            if (t >= 31) return next();
            if (t == 0) b->cue = 17;
            break;
        case 1:
        case 2:
            if (t >= kMoveFrames) return tail();
            if (t == 0) {
                // Starts from rest at the centre; the target is a speed, up to 2,560 units a frame
                // to the side given by sign.
                ox = {0, 0, 0, sign * 655360};
                oz = {0, 262144, 0, -262144};
            }
            if (t == 30) b->velocity_target[0] = sign * 262144;
            ease_velocity(ox, 16, 32);
            ease_velocity(oz, 17, 33);
            if (t >= 31) turrets_fire(b, move, t);
            break;
        case 0x12:
        case 0x21:
            if (t >= kMoveFrames) return tail();
            if (t == 0) {
                // The offset starts on one side and crosses at a constant 2,560 a frame. Move 0x12
                // goes from -131072 over 171 frames to 306688; move 0x21 runs the other way. The
                // old target is carried over, as this move does not ease x.
                ox = move == 0x12 ? EaseBlock{-131072, 655360, 0, ox.target} : EaseBlock{147456, -655360, 0, ox.target};
                oz = {-8192, 262144, 0, -262144};
            }
            // The body's own x velocity is sent against the offset's direction here, while in
            // moves 1 and 2 it goes along with it.
            if (t == 30) b->velocity_target[0] = -sign * 262144;
            ox.value += ox.velocity >> 8;
            ease_velocity(oz, 24, 32);
            turrets_fire(b, move, t);
            break;
        case 0x10:
        case 0x20:
            if (t >= kMoveFrames) return next();
            if (t == 0) {
                // The offset starts at the side and is eased back to 0; the target is a position
                // again, and the body's own sideways motion dies out with its velocity target.
                ox = {move == 0x10 ? -131072 : 147456, 0, 0, 0};
                oz = {-65536, 0, 0, 0};
                b->velocity_target[0] = 0;
            }
            ease_toward_target(ox.target, &ox.value, &ox.velocity, 16, 32, 56);
            ease_toward_target(oz.target, &oz.value, &oz.velocity, 16, 32, 56);
            if (t == 100) b->cue = 18;
            break;
        default: return boss->state = final_boss_phase6_enter, 0;
    }
    body_move(b);
    ++t;
    return frame_end(b);
}

// ---- Phases 6 and 7 -------------------------------------------------------------------

i32 final_boss_phase6(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    if (core_broken(b)) return boss->state = final_boss_defeat_enter, 0;
    parts_check(b);
    const i32 t = b->counter[0];
    const bool right = (b->rotation[0].value & 0xFFFFF) > 0x7FFFF;
    if (t == 0) b->cue = right ? 15 : 14;
    // parts_check may have broken a pod by now, so each is tested before its beam starts.
    if (t == 60) {
        b->beam_stop = 0;
        for (i32 pod : {8, 9})
            if (!b->parts[pod].destroyed)
                final_boss_beam_start(b, pod, &kPodMuzzle, pod, &b->parts[pod].destroyed, &b->beam_stop,
                                      b->beam_sounds);
    }
    if (t == 240) homing_round(b);
    b->offset[0].target = 0;
    b->offset[2].target = -131072;
    ease_toward_target(b->offset[0].target, &b->offset[0].value, &b->offset[0].velocity, 16, 32, 64);
    ease_toward_target(b->offset[2].target, &b->offset[2].value, &b->offset[2].velocity, 16, 32, 64);
    b->velocity_target[0] = 0;
    body_move(b);
    // The beams are told to stop at t = 500. The wait of 90 counts that frame, so the phase ends
    // at t = 589.
    if (t >= 500 && !b->flags[0]) b->flags[0] = 1, b->beam_stop = 1;
    if (b->flags[0] && ++b->counter[2] >= 90) {
        // The clock has run since the first frame, rise and opening included. The limit is tested
        // at the end of this phase alone, so a fight can run past 10,800 frames, and it is not
        // applied while player 1 is gone.
        if (b->clock > u32(kTimeLimit) && !player_gone()) {
            // Makes final_boss_end leave out the bonus, the items and the count of bosses shot
            // down.
            b->no_bonus = 1;
            return boss->state = final_boss_defeat_enter, 0;
        }
        phase_begin(b, 3);
        boss->state = final_boss_phase7;
        return 0;
    }
    ++b->counter[0];
    return frame_end(b);
}

i32 final_boss_phase7(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    if (core_broken(b)) return boss->state = final_boss_defeat_enter, 0;
    parts_check(b);
    const i32 t = b->counter[0];
    if (t == 0) b->cue = 16;
    ease_toward_target(0, &b->offset[0].value, &b->offset[0].velocity, 16, 32, 64);
    ease_toward_target(0, &b->offset[2].value, &b->offset[2].velocity, 16, 32, 64);
    body_move(b);
    if (t >= 120) {
        phase_begin(b, 3);
        // Has to follow phase_begin, which clears the flags. An odd number of passes selects list
        // 1, an even one list 0.
        b->flags[2] = u8(b->passes & 1);
        boss->state = final_boss_attack_loop;
        return 0;
    }
    ++b->counter[0];
    return frame_end(b);
}

// ---- Defeat and end ---------------------------------------------------------------------

i32 final_boss_defeat_enter(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    shot_pool_cancel_all();
    // In the special mode with a nonzero end flag the stage's end state is left as it is.
    if (!(g_game_mode == kGameModeSpecial && g_end_flag != 0)) g_stage_end_state = 1;
    for (i32 g = 0; g < kFbGroupCount; ++g) final_boss_group_break(b, FinalBossGroup(g));
    for (FinalBossPart& p : b->parts) {
        // Broken parts could otherwise keep the player's locks, so each part is made unlockable
        // and its present locks are released.
        p.lockable = 0;
        target_release_locks(&p.target);
    }
    ring_command(b, kRingCommandRelease, 0);
    // Beams and net were given pointers to these two bytes at their start, so the values reach
    // whatever is still running.
    b->beam_stop = 1;
    b->net_result = 2;
    g_special_boss_flag = 0;
    // Cleared before final_boss_defeat passes its address on; an old value would end the wait at
    // once.
    b->presentation_signal = 0;
    phase_begin(b, 1);
    boss->state = final_boss_defeat;
    return 0;
}

i32 final_boss_defeat(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    const i32 t = b->counter[0];
    b->velocity_target[0] = 0;
    b->velocity_target[2] = -131072;
    ease_toward_target(b->velocity_target[2], &b->velocity[2], &b->velocity_rate[2], 16, 32, 96);
    body_move(b);
    b->rotation[2].value += 256;
    if (t == 120) {
        // The presentation follows the body's point in the playfield.
        b->screen[3] = 0;
        // If the presentation cannot be spawned nobody would raise the signal, so it is raised
        // here and the state does not wait for ever.
        if (!boss_defeat_spawn(kFbEffectDefeat, b->screen, &b->presentation_signal)) b->presentation_signal = 1;
        const LongVector at = {b->screen[0], b->screen[1], b->screen[2]};
        spawn_effect_at(kFbEffectDefeatParticles, &at, nullptr, 0, 0);
    }
    if (t >= 120 && b->presentation_signal) {
        phase_begin(b, 1);
        boss->state = final_boss_end;
        return 0;
    }
    ++b->counter[0];
    return frame_end(b);
}

i32 final_boss_end(BossWork* boss) {
    FinalBossWork* b = final_boss(boss);
    i32& c = b->counter[0];
    // The counter is 0 in the first frame alone, so the award is given once, and before the
    // branches below that may end the task in that frame.
    if (c == 0 && !b->no_bonus) {
        boss_bonus_award();
        if (g_game_mode == kGameModeSpecial) {
            const LongVector at = {boss->position[0], boss->position[1], boss->position[2]};
            boss_item_drop(&at, 1, kStage9Items);
        }
    }
    if (g_game_mode != kGameModeSpecial) {
        // Without stage 19 to go on to, or with an end flag set, the stage ends at once and -1
        // ends the boss task. Otherwise the stage ends at frame 240 while this state keeps
        // returning 1.
        if (!stage19_allowed() || g_end_flag != 0) {
            g_stage_end_state = -1;
            return -1;
        }
        if (c == 240) g_stage_end_state = -1;
    } else if (c == 360 && g_end_flag == 0) {
        g_stage_end_state = -1;
    }
    // This state does not go through frame_end, so the rig no longer steers the camera. It glides
    // on by its last motion, and the position is written to the camera state directly.
    for (int i = 0; i < 3; ++i) {
        b->camera_position[i] += b->camera_motion[i];
        g_camera_state.position[i] = b->camera_position[i];
    }
    ++c;
    return 1;
}
