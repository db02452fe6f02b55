// The stage-19 boss: its task, init, frame step, body and phases.
#include "game/bosses/stage19/boss19.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_defeat.h"
#include "game/bosses/stage19/s19_effects.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/frontend/records.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/scene/tunnel.h"

namespace {

// The part table: parent row, rotation about z of the node's local matrix.
struct NodeRow {
    i8 parent;
    i16 turn_z;
};
constexpr NodeRow kNodes[kBoss19Nodes] = {
    {kB19Root, 1024},  // half A
    {kB19Root, 1024},  // half B
    {kB19Root, 0},     // core
    {-1, 0},           // root
};
struct PartRow {
    u8 node;
    i8 instance;  // -1: none
    u8 lockable;
};
constexpr PartRow kParts[kBoss19Parts] = {{kB19HalfA, 0, 0}, {kB19HalfB, 1, 0}, {kB19Core, -1, 1}};
constexpr ShortVector kZeroOffset{0, 0, 0, 0};
constexpr BossModelRow kModelRows[kBoss19Instances] = {
    {kBoss19ModelFile, kBoss19ModelEntry, 0}, {kBoss19ModelFile, kBoss19ModelEntry, 1}, {0, 0, 0}};

constexpr u32 kGlowColours[10] = {0x2A000000, 0x2A000000, 0x38FFFFFF, 0x38DFDFDF, 0x380000FF,
                                  0x380000DF, 0x3A00007F, 0x3A00005F, 0x3A000000, 0x3A000000};
constexpr u32 kGlowType = 1;  // the stage copy's depth-scaled flare
constexpr i16 kOpeningStep = 273;
constexpr i32 kTerrainStart = -131072, kTerrainFinal = 65536;
constexpr i32 kHalfTurn = 0x80000;

// Flight and final-phase tunables.
constexpr i32 kFlightRange = 32, kFlightOffsetX = 80, kFlightOffsetYUp = 80, kFlightOffsetYDown = 48;
constexpr i32 kFlightSpeed = 16384, kLeavingSpeed = 24576, kFinalHeight = -2048, kFinalSpeed = 16384;
constexpr i32 kLeaveFrom = 1100;
constexpr i16 kLeaveRow = -60;
constexpr i16 kAssaultTunable = -540;

i32 rnd() { return library_rand(); }
i32 eye_x() { return g_camera_state.eye_offset_x_gu; }
bool player1_gone() { return (g_players_targetable & kPlayer1Gone) != 0; }

void ease(Boss19Channel& c, i32 minimum, i32 divisor, i32 smoothing) {
    ease_toward_target(c.target, &c.value, &c.rate, minimum, divisor, smoothing);
}
// The rate eases toward the target; the value moves by it.
void spin(Boss19Channel& c, i32 minimum, i32 divisor, i32 smoothing) {
    ease_toward_target(c.target, &c.rate, &c.rate2, minimum, divisor, smoothing);
    c.value += c.rate;
}

void phase_flags_set(Boss19Work* b, i16 count) {
    b->phase_flags[0] = b->phase_flags[1] = 0;
    b->flag_count = count;
}

// The playfield y of a screen row on the plane at a height, in world units.
i32 row_y(i16 row, i32 height, i32 fallback) {
    i32 y = 0;
    return screen_row_to_playfield(row, height, &y) ? y * 32 : fallback;
}

// A screen point on the plane at a height, in world units; false when it
// has none.
bool screen_point_world(i32 x, i32 y, i32 height, LongVector* out) {
    i32 p[3];
    if (!screen_point_to_playfield(i16(x), i16(y), height, eye_x(), p)) return false;
    *out = {p[0] * 32, p[1] * 32, p[2] * 32};
    return true;
}

// The flight's next random point of the present quadrant, then the next
// quadrant.
LongVector random_corner(Boss19Work* b, i32 offset_x, i32 offset_up, i32 offset_down, i32 height) {
    const i32 rx = rnd() * kFlightRange >> 15, ry = rnd() * kFlightRange >> 15;
    i32 x = offset_x + rx, y = 0;
    switch (b->quadrant & 3) {
        case 0: y = -(offset_up + ry); break;
        case 1: x = -x, y = -(offset_up + ry); break;
        case 2: x = -x, y = offset_down + ry; break;
        default: y = offset_down + ry; break;
    }
    b->quadrant = i16((b->quadrant + 1) & 3);
    LongVector at = b->control[3];
    screen_point_world(x, y, height, &at);
    return at;
}

// Moves the spline on by the speed, shifting in a new point when a segment
// is done; the position channels follow.
template <class NewPoint>
void spline_flight(Boss19Work* b, NewPoint&& new_point) {
    if (b->spline_t > 4095) {
        b->spline_t = i16(b->spline_t - 4096);
        for (i32 i = 0; i < 3; ++i) b->control[i] = b->control[i + 1];
        b->control[3] = new_point();
    }
    boss19_spline_weights(b->spline_t, b->weights, 2);
    for (i32 i = 0; i < 3; ++i) b->channels[kB19PosX + i].value = boss19_spline_eval(&b->control[0].x + i, b->weights);
    ease(b->speed, 256, 24, 48);
    b->spline_t = i16(b->spline_t + (b->speed.value >> 8));
}

void control_points_here(Boss19Work* b) {
    for (LongVector& p : b->control)
        p = {b->channels[kB19PosX].value, b->channels[kB19PosY].value, b->channels[kB19PosZ].value};
}

void pods_command_of(Boss19Work* b, std::initializer_list<i32> pods, u8 command) {
    for (i32 n : pods)
        if (b->pods[n].unit) b->pods[n].command = command;
}

void opening_request(Boss19Work* b, i8 mode) { b->opening.request = mode; }

bool is_boss19_state(BossState* s) {
    return s == boss19_state_descend_setup || s == boss19_state_descend || s == boss19_state_flight_setup ||
           s == boss19_state_flight || s == boss19_state_assault_setup || s == boss19_state_assault ||
           s == boss19_state_final_setup || s == boss19_state_final;
}

Boss19Work* current_boss() {
    BossWork* w = g_boss_work.get();
    return w && is_boss19_state(w->state.get()) ? boss19(w) : nullptr;
}

void debug_overlay(Boss19Work* b) {
    debug_text("CLOCK ");
    debug_uint(b->clock);
    debug_text("\nCOUNT ");
    debug_int(b->phase_counter);
    debug_text(" ");
    debug_int(b->second_counter);
    debug_text(" ");
    debug_int(b->sub_counter);
    debug_text("\nETYPE ");
    debug_int(b->phase);
    debug_text("\nPOS ");
    for (int i = 0; i < 3; ++i) {
        debug_hex32(u32(b->head.position[i]));
        debug_text(i < 2 ? " " : "");
    }
    debug_text("\nET3TYPE ");
    debug_int(b->sub_phase);
    debug_text("\nRIDUVA HIT SOUND TIMER ");
    debug_int(b->hit_sound_timer);
    debug_text("\nLF: ");
    for (i32 i = 0; i < b->flag_count && i < 2; ++i) debug_hex_digit(b->phase_flags[i]);
    debug_text("\n");
}

}  // namespace

// ---- Task --------------------------------------------------------------------------

namespace {
i32 boss19_task_init(BossWork* boss) {
    if (boss19_init(boss) != 0) return 1;
    boss19(boss)->next_state = boss19_state_flight_setup;
    return 0;
}
}  // namespace

const BossTaskRow g_boss19_task_row = {sizeof(Boss19Work), boss19_task_init, boss19_state_descend_setup,
                                       boss19_frame};

void boss_task_stage19() {
    auto* b = static_cast<Boss19Work*>(mem_alloc_words((sizeof(Boss19Work) + 3) / 4));
    if (!b) return boss_start_failed();
    g_boss_work = &b->head;
    // A boss without its model cannot fight: the stage ends instead of
    // waiting for a fight that never comes.
    if (boss19_init(&b->head) != 0) return boss_start_failed();
    bgm_play_in_game(31);
    bg_tunnel_start();
    bg_tunnel_follow_normal();
    bg_tunnel_follow_fast();
    task_wait(4);
    b->head.state = boss19_state_descend_setup;
    b->next_state = boss19_state_flight_setup;
    while (boss19_frame(&b->head) == 0) task_wait(1);
}

i32 boss19_init(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    if (!model_instance_set_build(b->instances, kModelRows, kBoss19Instances)) return 1;
    for (i32 i = 0; i < kBoss19Nodes; ++i) {
        CoordNode* n = &b->nodes[i];
        coord_init(kNodes[i].parent < 0 ? nullptr : &b->nodes[kNodes[i].parent], n);
        if (kNodes[i].turn_z) rot_matrix_z(kNodes[i].turn_z, &n->local);
        else rot_matrix_x(0, &n->local);
        n->local.t[0] = n->local.t[1] = n->local.t[2] = 0;
    }
    for (i32 i = 0; i < kBoss19Parts; ++i) {
        Boss19Part& p = b->parts[i];
        const PartRow& r = kParts[i];
        p.node = &b->nodes[r.node];
        p.instance = r.instance < 0 ? nullptr : &b->instances[r.instance];
        if (p.instance) p.instance->node = &b->nodes[r.node];
        p.lockable = p.lockable_copy = r.lockable;
        p.offset = &kZeroOffset;
        if (r.lockable) {
            target_init(&p.target, &p.target_position, kBoss19LifeUnhurt, 16);
            p.target.frame_flags = 0;
        }
        p.life = p.initial_life = kBoss19LifeUnhurt;
    }
    // The core glow.
    Boss19Glow& g = b->glow;
    for (i32 i = 0; i < 10; ++i) g.colours[i] = kGlowColours[i];
    g.shape = {0, i16(g_boss19_pulse[0] * 8 / 256), 0, 256};
    g.flags = FX_FLAG_DEPTH_SCALE;
    g.depth_bias = 0;
    g.pulse_timer = 0;
    g.pulse_active = g.pulse_request = 0;
    effect_instance_start<FxGlowRingWork>(
        g.instance, effect_instance_create_copy6(kGlowType), [&g](FxGlowRingWork& w) {
            w.kinds[0] = 5, w.kinds[1] = 7, w.kinds[2] = 7;
            w.count = 24;
            w.position = &g.position;
            w.shape = &g.shape;
            w.colors = g.colours;
            w.flags = &g.flags;
            w.depth_bias = &g.depth_bias;
        });
    // The pods.
    for (i32 k = 0; k < kBoss19Pods; ++k) {
        SatelliteSlot& s = b->pods[k];
        s = {};
        b->pod_handles[k] = {kNoSlot, 0};
        auto* u = reinterpret_cast<SatelliteUnitRecord*>(spawn_enemy(stage_type_id(kBoss19PodRow)));
        if (!u) continue;
        s.command = kSatHidden;
        s.unit_index = i8(k);
        s.active = 0;
        s.parent = &b->nodes[kB19Root].world;
        s.palette = b->pod_shared;
        s.rotation_source = &u->rotation.value;
        s.unit = &u->header;
        u->slot = &s;
        enemy_handle_store(&b->pod_handles[k], &u->header);
    }
    b->commands.count = kBoss19Slots;
    command_slots_clear(b->commands.array());
    b->opening = {0, 0, 0, kOpeningStep, 0};
    b->terrain = {0, 0, 0, kTerrainStart};
    b->hit_sound_timer = 0;
    b->loop_sound_now = b->loop_sound_last = 0;
    for (Boss19Channel& c : b->channels) c = {};
    b->channels[kB19PosY].value = row_y(0, -160, 0);
    collision_set_point_sizes(16, 8);
    b->debug = 0;
    b->clock = 0;
    b->flag_count = 0;
    b->draw = 1;
    b->targets_active = 1;
    b->assault_count = 0;
    b->beam_charging = b->beam_firing = 0;
    g_s19_charge_counter = 0;
    g_stage_end_state = 0;
    g_camera_state.eye_pitch = 448;
    return 0;
}

void boss19_release(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    for (i32 i = 0; i < kBoss19Slots; ++i) command_slot_stop(b->commands.array()->slot(i));
    effect_instance_release(b->glow.instance);
    model_instances_free(b->instances, kBoss19Instances);
}

i32 boss19_frame(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    if (b->debug) {
        boss_debug_header(b->commands.array());
        debug_text("DUMMY SYSTEM RUNNING\n");
    }
    boss19_parts_damage(b);
    const i32 result = boss_state_loop(boss);
    command_slots_run(b->commands.array());
    boss19_palette_cycle(b);
    if (b->hit_sound_timer > 0) --b->hit_sound_timer;
    boss19_loop_sound_step(b);
    ease_toward_target(b->terrain.target, &b->terrain.value, &b->terrain.rate, 256, 32, 64);
    g_stage19_yaw_offset = b->terrain.value * 256;
    if (b->debug) debug_overlay(b);
    ++b->clock;
    return result < 0 ? 1 : 0;
}

// ---- Body ---------------------------------------------------------------------------

void boss19_parts_update(Boss19Work* b) {
    Boss19Opening& o = b->opening;
    if (o.mode == 0) o.mode = o.request;
    o.request = 0;
    if (o.mode == 1) {
        o.value = i16(o.value + o.step);
        if (o.value > 4096) o.value = 4096, o.mode = 0;
    } else if (o.mode == -1) {
        o.value = i16(o.value - o.step);
        if (o.value < 0) o.value = 0, o.mode = 0;
    }
    const i32 c = fixed_cos(o.value / 2);
    b->nodes[kB19HalfA].local.t[0] = (c * -58 >> 12) + 58;
    b->nodes[kB19HalfB].local.t[0] = (c * 58 >> 12) - 58;

    for (i32 i = 0; i < 3; ++i) b->head.position[i] = b->channels[kB19PosX + i].value;
    CoordNode& root = b->nodes[kB19Root];
    rot_matrix_xyz(b->channels[kB19AngleX].value >> 8, b->channels[kB19AngleY].value >> 8,
                   b->channels[kB19AngleZ].value >> 8, &root.local);
    for (i32 i = 0; i < 3; ++i) root.local.t[i] = b->head.position[i] >> 5;

    for (CoordNode& n : b->nodes) n.valid = 0;
    for (CoordNode& n : b->nodes)
        if (!n.parent) coord_set_root(&n);
    for (i32 i = kBoss19Nodes - 1; i >= 0; --i) setup_node_play(&b->nodes[i]);
    if (b->draw)
        for (Boss19Part& p : b->parts)
            if (ModelInstance* m = p.instance.get()) {
                setup_node_play_lit(p.node.get());
                model_draw(m);
            }
    boss19_flare_step(b);
    for (Boss19Part& p : b->parts) {
        if (!p.lockable_copy) continue;
        const Matrix& w = p.node->world;
        LongVector r;
        apply_matrix(&w, p.offset.get(), &r);
        p.target_position = {(w.t[0] + r.x) * 32, (w.t[1] + r.y) * 32, (w.t[2] + r.z) * 32};
    }
    for (Boss19Part& p : b->parts) {
        if (b->targets_active && p.lockable) target_update(&p.target);
        else p.target.frame_flags = 0;
    }
}

void boss19_parts_damage(Boss19Work* b) {
    if (player1_gone()) return;
    for (Boss19Part& p : b->parts)
        if ((p.target.frame_flags & kTargetKillerMask) && p.life >= 0)
            p.life = i32(std::clamp<i64>(i64(p.life) - i16(p.target.damage), INT32_MIN, INT32_MAX));
}

void boss19_flare_step(Boss19Work* b) {
    Boss19Glow& g = b->glow;
    if (g.pulse_request && !g.pulse_active) {
        g.pulse_timer = 0;
        g.pulse_active = 1;
    }
    g.pulse_request = 0;
    if (g.pulse_active) {
        if (g.pulse_timer == 48) {
            if (auto* f = reinterpret_cast<S19FlashEffect*>(spawn_effect(stage_type_id(kS19Flash)))) {
                f->follow = &g.position;
                f->brightness = f->initial_brightness = g.shape.width_bc;
                f->size = g.shape.width_cd;
            }
            boss19_ring_command(b, kBoss19RingParameters[g.ring_index & 3]);
            g.ring_index = u8((g.ring_index + 1) & 3);
            se_play(18, 13);
        }
        if (g.pulse_timer < u32(kBoss19PulseLength)) g.shape.width_bc = i16(g_boss19_pulse[g.pulse_timer] * 8 / 256);
        else g.pulse_active = 0;
        ++g.pulse_timer;
    }
    g.shape.width_cd = i16(b->opening.value / 16);
    const Matrix& core = b->nodes[kB19Core].world;
    g.position = {core.t[0] * 32, core.t[1] * 32, core.t[2] * 32};
    effect_instance_draw(g.instance);
}

SatelliteSlot* boss19_pod_record(i32 n) {
    Boss19Work* b = current_boss();
    return b && n >= 0 && n < kBoss19Pods ? &b->pods[n] : nullptr;
}

void boss19_loop_sound_request(u8 bits) {
    if (Boss19Work* b = current_boss()) b->loop_sound_now |= bits;
}

void boss19_pods_command(Boss19Work* b, u8 command) {
    for (SatelliteSlot& s : b->pods)
        if (s.unit) s.command = command;
}

i32 boss19_pod_in_play(Boss19Work* b, i32 n) {
    if (!b->pods[n].unit) return 0;
    auto* u = reinterpret_cast<SatelliteUnitRecord*>(enemy_from_handle(&b->pod_handles[n]));
    if (!u || u->slot.get() != &b->pods[n]) return 0;
    return u->current_mode >= kSatHidden && u->current_mode <= kSatLeaveAttack ? 1 : 0;
}

// ---- Descent ----------------------------------------------------------------------------

i32 boss19_state_descend_setup(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    Boss19Channel& y = b->channels[kB19PosY];
    y.target = row_y(kLeaveRow, 0, y.value);
    y.rate = 0;
    phase_flags_set(b, 1);
    b->phase = kB19Descent;
    boss19_pods_command(b, kSatHidden);
    for (LongVector& p : b->control) p = {};
    b->channels[kB19AngleZ] = {};
    b->phase_counter = 0;
    boss->state = boss19_state_descend;
    return 0;
}

i32 boss19_state_descend(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    if (b->phase_counter == 18) b->channels[kB19AngleZ].target = kHalfTurn;
    const i32 y = ease_toward_target(b->channels[kB19PosY].target, &b->channels[kB19PosY].value,
                                     &b->channels[kB19PosY].rate, 32, 20, 32);
    const i32 z = ease_toward_target(b->channels[kB19AngleZ].target, &b->channels[kB19AngleZ].value,
                                     &b->channels[kB19AngleZ].rate, 32, 10, 28);
    if (!y && !z) {
        boss->state = b->next_state;
        return 0;
    }
    ++b->phase_counter;
    boss19_parts_update(b);
    return 1;
}

// ---- Flight -------------------------------------------------------------------------------

i32 boss19_state_flight_setup(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    g_special_boss_flag = 1;
    b->glow.ring_index = 0;
    phase_flags_set(b, 2);
    b->phase = kB19Flight;
    control_points_here(b);
    b->spline_t = 4095;
    b->channels[kB19AngleZ].target = b->channels[kB19AngleZ].rate;
    b->quadrant = 0;
    b->speed = {};
    b->beam_charging = b->beam_firing = 0;
    b->phase_counter = 0;
    b->second_counter = -1;
    b->phase_flags[0] = 0;
    boss->state = boss19_state_flight;
    return 0;
}

i32 boss19_state_flight(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    const i32 c = b->phase_counter, s = b->second_counter;
    const bool leaving = b->phase_flags[1] != 0;
    CoordNode& root = b->nodes[kB19Root];
    if (c == 0) {
        boss19_pods_command(b, kSatEmerge);
        opening_request(b, 1);
    }
    if (c == 70) boss19_pods_command(b, kSatSwingOut);
    if (c == 86) {
        const ShortVector a{233, 0, 0, 0}, z{-233, 0, 0, 0};
        boss19_beam_command(b, &root.world, &a, &root.world, &b->nodes[kB19HalfA].local, &b->phase_flags[0], 0, 0);
        boss19_beam_command(b, &root.world, &z, &root.world, &b->nodes[kB19HalfB].local, &b->phase_flags[0], 2048,
                            3);
    }
    if (c >= 320 && c < 1220 && (c - 320) % 300 == 0) b->glow.pulse_request = 1;
    if (c == 120) b->speed.value = b->speed.target = kFlightSpeed;
    if (c == 210) b->channels[kB19AngleZ].target = 3584;
    if (s == 0) {
        b->phase_flags[0] = 1;
        opening_request(b, -1);
    }
    if (s == 140) boss19_pods_command(b, kSatBlowUp);
    if (s == 200) {
        boss->state = boss19_state_assault_setup;
        return 0;
    }
    spline_flight(b, [b, c] {
        if (c < kLeaveFrom)
            return random_corner(b, kFlightOffsetX, kFlightOffsetYUp, kFlightOffsetYDown, 0);
        b->phase_flags[1] = 1;
        b->speed.target = kLeavingSpeed;
        return LongVector{0, row_y(kLeaveRow, 0, b->control[3].y), 0};
    });
    boss19_parts_update(b);
    Boss19Channel& z = b->channels[kB19AngleZ];
    if (!leaving) {
        spin(z, 256, 32, 64);
    } else {
        if (s == 0) z.target = (z.value + 0x90000) & ~(kHalfTurn - 1);
        ease(z, 256, 12, 36);
    }
    ++b->phase_counter;
    if (b->phase_flags[1]) ++b->second_counter;
    boss_beam_palette_step();
    return 1;
}

// ---- Assault ------------------------------------------------------------------------------

i32 boss19_assault_interval(i32 c) { return (110 - c) * 27 / 390 + 30; }

i32 boss19_state_assault_setup(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    b->glow.ring_index = 0;
    phase_flags_set(b, 0);
    b->phase = kB19Assault;
    b->phase_counter = 0;
    boss->state = boss19_state_assault;
    return 0;
}

i32 boss19_state_assault(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    const i32 c = b->phase_counter;
    if (c == 0) boss19_pods_command(b, kSatEmerge);
    if (c == 70) boss19_pods_command(b, kSatSwingIn);
    if (c == 690) boss19_pods_command(b, kSatBlowUp);
    if (c >= 110 && c < 500 && ++b->phase_flags[0] > boss19_assault_interval(c)) {
        b->phase_flags[0] = 0;
        const LongVector at{b->head.position[0], b->head.position[1], b->head.position[2]};
        const i32 rank = g_rank;
        for (const u16 heading : {u16(0), u16(32768)}) {
            const i32 r1 = rnd(), r2 = rnd();
            const u32 parameter = u32(r1 & 1) | u32(100 - (rank * 60 >> 8)) * 16 |
                                  (u32(((r2 >> 8) * kAssaultTunable * 3 >> 2) & 0xFFE0) << 12);
            const AnglePair pair{heading, 0};
            spawn_shot(i32(stage_type_id(kBoss19AssaultShotRow)), &at, 10, &pair, i16((rank * 3 >> 8) + 4), 0,
                       parameter);
        }
    }
    if (c == 750) {
        ++b->assault_count;
        boss->state = b->assault_count >= 2 ? boss19_state_final_setup : boss19_state_flight_setup;
        return 0;
    }
    boss19_parts_update(b);
    ++b->phase_counter;
    return 1;
}

// ---- Final phase ------------------------------------------------------------------------

i32 boss19_state_final_setup(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    b->glow.ring_index = 0;
    b->parts[kB19PartCore].life = kBoss19CoreLife;
    phase_flags_set(b, 1);
    b->phase = kB19Final;
    control_points_here(b);
    b->channels[kB19AngleY].rate = 0;
    b->channels[kB19AngleY].target = 0x40000;
    b->spline_t = 4095;
    b->quadrant = 0;
    b->speed = {};
    b->finished = b->presentation_done = 0;
    b->phase_counter = b->sub_counter = 0;
    b->second_counter = -1;
    b->terrain.target = kTerrainFinal;
    b->sub_phase = 0;
    b->pattern_row = u8(rnd() >> 12);
    b->pattern_column = 0;
    b->core_destroyed = 0;
    boss->state = boss19_state_final;
    return 0;
}

namespace {

// The fight is over: the presentation, the medal, the stage's end state and
// the game's completion; the pods go, the shots are cancelled.
void final_defeat(Boss19Work* b) {
    for (i32 i = 0; i < 4; ++i) b->presentation_position[i] = i < 3 ? b->head.position[i] : 0;
    if (!boss_defeat_spawn(stage_type_id(kS19Defeat), b->presentation_position, &b->presentation_done))
        b->presentation_done = 1;
    profile_award_medal(g_game_mode == kGameModeSpecial ? u16(8) : u16(1u << (g_players[0].ship_type & 3)));
    if (g_end_flag == 0) {
        g_stage_end_state = 1;
        g_ending_request = 1;
    }
    b->phase_flags[0] = 1;
    g_special_boss_flag = 0;
    boss19_pods_command(b, kSatBlowUp);
    shot_pool_cancel_all();
    for (Boss19Part& p : b->parts)
        if (p.lockable) target_release_locks(&p.target);
}

void pattern_pods(Boss19Work* b) {
    const u8 value = g_boss19_patterns[b->pattern_row & 7][b->pattern_column < 7 ? b->pattern_column : 6];
    for (i32 n : {1, 2, 4, 5}) {
        SatelliteSlot& s = b->pods[n];
        if (!s.unit) continue;
        s.command = kSatFormation;
        s.mirror = u8(b->pattern_column & 1);
        s.formation_row = i8(value);
    }
    ++b->pattern_column;
}

// The sub-phase's work at its counter; true when it hands on to the next.
bool sub_phase_step(Boss19Work* b) {
    const i32 n = b->sub_counter;
    switch (b->sub_phase) {
        case 0:
            if (n >= 70) return true;
            if (n == 0) boss19_pods_command(b, kSatEmerge);
            return false;
        case 1:
            if (n >= 60) return true;
            if (n == 0) pods_command_of(b, {0, 3}, kSatPark);
            return false;
        case 2: case 3: case 6: case 7: case 10:
            if (n >= 315) return true;
            if (n == 0) pattern_pods(b);
            if (n == 60) pods_command_of(b, {1, 2, 4, 5}, kSatAimFire);
            if (n == 300) pods_command_of(b, {1, 2, 4, 5}, kSatAim);
            return false;
        case 4: case 8:
            if (n >= 30) return true;
            if (n == 0) pattern_pods(b);
            return false;
        case 5: case 9:
            if (n >= 800) return true;
            if (n == 0) pods_command_of(b, {0, 3}, kSatSpinOut);
            if (n > 60 && n < 700 && (n - 60) % 90 == 0)
                if (EffectRecord* e = spawn_effect(stage_type_id(kS19Charge)))
                    for (i32 i = 0; i < 3; ++i) e->position[i] = b->head.position[i];
            return false;
        default:
            if (n != 0) return false;
            if (player1_gone()) {
                b->sub_phase = 2;
                b->pattern_row = u8(rnd() >> 12);
                b->pattern_column = 0;
                return false;
            }
            final_defeat(b);
            return false;
    }
}

}  // namespace

i32 boss19_state_final(BossWork* boss) {
    Boss19Work* b = boss19(boss);
    if (b->parts[kB19PartCore].life < 0 && !b->phase_flags[0]) {
        b->sub_phase = 11;
        b->sub_counter = 0;
        b->core_destroyed = 1;
    }
    if (b->presentation_done && !b->finished) {
        if (b->core_destroyed) boss_bonus_award();
        se_play(1, 60);
        if (g_end_flag == 0) g_stage_end_state = -1;
    }
    b->finished |= b->presentation_done;
    // A sub-phase that hands on serves the next one in the same frame.
    for (i32 guard = 0; guard < 16; ++guard) {
        const u8 before = b->sub_phase;
        if (!sub_phase_step(b)) {
            if (b->sub_phase == before) break;
            continue;  // the pattern restarted: serve sub-phase 2 at once
        }
        b->sub_counter = 0;
        ++b->sub_phase;
    }
    for (i32 i = 0; i < 4; ++i) b->presentation_position[i] = i < 3 ? b->head.position[i] : 0;
    spline_flight(b, [b] {
        if (b->finished) {
            LongVector at = b->control[3];
            screen_point_world(0, 32, kFinalHeight, &at);
            return at;
        }
        return random_corner(b, 0, 0, 0, kFinalHeight);
    });
    if (b->phase_counter == 70) b->speed.value = b->speed.target = kFinalSpeed;
    if (!b->finished) boss19_parts_update(b);
    ease(b->channels[kB19AngleY], 256, 32, 64);
    ++b->phase_counter;
    ++b->sub_counter;
    if (b->phase_flags[0]) ++b->second_counter;
    return 1;
}
