// The stage-12 boss (and the stage-16 copy): the task, init and frame step,
// the camera it drives, the phase machine, the second form, the bits and
// the defeat.
#include <algorithm>
#include "game/bosses/boss_defeat.h"
#include "game/bosses/stage12/boss12.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"

// Runs one boss fight as a chain of state functions stored in boss->state, for two copies that
// differ by the rows below. A task row leads from init to the entry setup and then to the
// per-frame step. A state returns 0 after choosing a successor, which then runs in the same frame,
// and 1 when its work for the frame is finished. States share the timer and the work slots, so a
// new state must reset those it uses. They steer the camera and the bits by setting targets and
// trigger flags, which the frame step acts on after the states have run.
const Boss12Row g_boss12_rows[kBoss12CopyCount] = {
    {.special_core_hit_points = 61439,
     .special_second_hit_points = 46079,
     .attack_bits_original_only = false,
     .two_bits_always = false,
     .special_spark_colour = 0x685868,
     .clut_rotate = clut_rotate_upload},
    {.special_core_hit_points = 92159,
     .special_second_hit_points = 40959,
     .attack_bits_original_only = true,
     .two_bits_always = true,
     .special_spark_colour = 0x385078,
     .clut_rotate = clut_rotate_upload_copy2},
};

namespace {

using effect_draw::cos_of;
using effect_draw::sin_of;

// Indexed by level_row() outside the special mode; the special mode takes its hit points from the
// copy's row instead. The second-form table is used the same way when the core is refilled.
constexpr i32 kFirstFormHitPoints[6] = {71679, 71679, 71679, 81919, 97279, 97279};
constexpr i32 kSecondFormHitPoints[6] = {35839, 35839, 35839, 35839, 46079, 46079};
// Order of the attack setups: 0, 1 and 2 pick A, B and C in boss12_next_phase, so the fight runs
// A, B, C, A, B, C, A before the core breaks.
constexpr u8 kPhases[7] = {0, 1, 2, 0, 1, 2, 0};
constexpr u32 kEffectLandingDust = 0x1008;
constexpr u32 kEffectDefeat = 0x1009;
constexpr u32 kBitType = 0x1000;
constexpr u32 kExplosionWorld = 0x10015;
constexpr ShortVector kBitAnchorOffset = {512, 256, 0, 0};

// Clamping keeps the index inside the six-entry hit point tables whatever the area level is: a
// level of 7 reads entry 5, and a negative one reads entry 0.
i32 level_row() { return std::clamp<i32>(g_area_level, 0, 5); }

template <Boss12Copy C>
i32 boss12_init_n(BossWork* boss) {
    // The copy must be stored before boss12_init runs, because init already reads this copy's row
    // for the special-mode hit points.
    boss12(boss)->copy = C;
    return boss12_init(boss);
}

template <Boss12Copy C>
void boss_task_n(void*, u32) {
    boss_task_run(g_boss12_task_rows[C]);
}

}  // namespace

const BossTaskRow g_boss12_task_rows[kBoss12CopyCount] = {
    {sizeof(Boss12Work), boss12_init_n<kBoss12Stage12>, boss12_entry_setup, boss12_frame},
    {sizeof(Boss12Work), boss12_init_n<kBoss12Stage16>, boss12_entry_setup, boss12_frame},
};

void boss_task_stage12(void* params, u32 arg) { boss_task_n<kBoss12Stage12>(params, arg); }
void boss_task_stage16(void* params, u32 arg) { boss_task_n<kBoss12Stage16>(params, arg); }

// ---- Init --------------------------------------------------------------------------

i32 boss12_init(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    BossModelRow rows[kBoss12Models];
    for (i32 i = 0; i < kBoss12Models; ++i) rows[i] = {kBoss12ModelFile, 2, i};
    // A failed model build returns 1 before anything else in the work is set up.
    if (!model_instance_set_build(b->instances, rows, kBoss12Models)) return 1;
    boss12_body_init(b);
    b->parts[kBoss12Core].hit_points = b->parts[kBoss12Core].start_hit_points =
        g_game_mode == kGameModeSpecial ? boss12_row(b).special_core_hit_points : kFirstFormHitPoints[level_row()];
    boss12_part_models_init(b->instances, b->parts);
    b->commands.count = kBoss12Slots;
    command_slots_clear(b->commands.array());
    boss12_motion_init(b, &b->motion);
    boss12_hatches_init(b, b->hatches);
    boss12_bits_init(b);
    for (EaseChannel& c : b->body_angles) c = {};
    // Starting values in channel order. The x and z positions are plain world units; the y
    // velocity, the angles and the eye pitch carry 8 fraction bits, which boss12_camera_update
    // shifts off again. A new channel value must follow the same scaling.
    const i32 values[6] = {g_boss_camera_position[0], g_boss_camera_velocity[1] << 8, g_boss_camera_position[2],
                           g_boss_camera_angles[1] << 8, g_boss_camera_angles[2] << 8, g_boss_camera_eye[0] << 8};
    // Targets start at zero here. boss12_entry_setup later points them at the current values, so
    // that no channel eases away towards zero before the entry gives it a goal.
    for (int i = 0; i < 6; ++i) b->camera[i] = {values[i], 0, 0, 64, 32};
    b->camera[kCamX].velocity = g_boss_camera_velocity[0];
    // Kept so that the entry can swing the camera aside and bring it back to exactly the x it
    // started from.
    std::copy(std::begin(b->camera), std::end(b->camera), std::begin(b->camera_start));
    // From here the y channel carries the camera's motion on from the
    // script's velocity, and the boss walks at the pace it eases to. The
    // stage script goes on with its linear camera frames; they would move
    // the camera a second time, some 10,000 world units a frame past a boss
    // that walks about 500, so they move it no more.
    for (i32& v : g_boss_camera_velocity) v = 0;
    for (int i = 0; i < 3; ++i) boss->position[i] = g_boss_camera_position[i];
    b->debug = 0;
    b->clock = 0;
    b->work_shown = 0;
    b->body_drawn = 1;
    return 0;
}

// ---- Camera ----------------------------------------------------------------------

void boss12_camera_set(Boss12Work* b, Boss12Camera c, i32 target, i16 divisor, i16 smoothing) {
    // A divisor of 0 changes the target alone and keeps the easing rate of an earlier call. The
    // entry relies on this: the eye pitch goal set at frame 180 still uses the 64 and 128 given at
    // frame 0.
    b->camera[c].target = target;
    if (divisor) b->camera[c].divisor = divisor, b->camera[c].smoothing = smoothing;
}

namespace {

void ease(EaseChannel& c, i32 minimum = 16) {
    ease_toward_target(c.target, &c.value, &c.velocity, minimum, c.divisor, c.smoothing);
}
// The kind has to be tested as well, since work[2] is a shared slot that other states may use for
// something else.
bool swaying(const Boss12Work* b) { return b->attack_kind == kBoss12KindSecondForm && b->work[2]; }

}  // namespace

// Eases the channels and writes them to the camera. While the second form sways, that state has
// already written x and y for this frame, so both channels are left alone here.
void boss12_camera_update(Boss12Work* b) {
    CameraState& cam = g_camera_state;
    const bool sway = swaying(b);
    if (!sway) {
        ease(b->camera[kCamX]);
        ease(b->camera[kCamYVelocity]);
        cam.position[0] = b->camera[kCamX].value;
        // This channel is a velocity, so it is added to the position rather than stored in it. A
        // value of 81,920 moves the camera 320 world units a frame.
        cam.position[1] += b->camera[kCamYVelocity].value >> 8;
    }
    ease(b->camera[kCamZ]);
    // Once work[3] is set, the z channel holds a velocity with 8 fraction bits instead of a
    // height, so it must be added. A value of 12,288 raises the camera by 48 units a frame.
    if (sway && b->work[3])
        cam.position[2] += b->camera[kCamZ].value >> 8;
    else
        cam.position[2] = b->camera[kCamZ].value;
    for (Boss12Camera c : {kCamAngle2, kCamAngle3, kCamEyePitch}) ease(b->camera[c]);
    cam.angles[1] = u16(b->camera[kCamAngle2].value >> 8);
    cam.angles[2] = u16(b->camera[kCamAngle3].value >> 8);
    cam.eye_pitch = u16(b->camera[kCamEyePitch].value >> 8);
}

// Clears the timer and the shared work slots so that nothing is inherited from the state before.
// The second argument is the number of slots the debug display prints.
void boss12_state_begin(Boss12Work* b, i16 shown) {
    b->timer = 0;
    std::fill(std::begin(b->work), std::end(b->work), 0);
    b->work_shown = shown;
}

// ---- Frame -----------------------------------------------------------------------

i32 boss12_frame(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    if (b->debug) boss_debug_header(b->commands.array());
    // Damage comes before the states, so that a state testing the hit points sees this frame's
    // hits. The camera and the bits come after them and act on new targets and triggers without a
    // frame's delay.
    boss12_part_damage(b);
    const i32 result = boss_state_loop(boss);
    boss12_camera_update(b);
    command_slots_run(b->commands.array());
    boss12_damage_flash(b);
    // Ticks until the defeat sets the stage end state to a non-zero value.
    if (g_stage_end_state == 0) boss_encroachment_tick();
    boss12_bits_update(b);
    boss12_row(b).clut_rotate();
    if (b->debug) {
        debug_text("CLOCK ");
        debug_uint(b->clock);
        debug_text(" ");
        debug_hex16(b->sway_phase);
        debug_text(" ");
        debug_hex16(u32(b->sway_amplitude.value >> 8));
        debug_text("\nCOUNT ");
        debug_uint(b->timer);
        debug_text("\nETYPE ");
        debug_int(b->attack_kind);
        debug_text("\nPOS ");
        for (int i = 0; i < 3; ++i) {
            debug_hex16(u32(b->head.position[i]) >> 16);
            debug_hex16(u32(b->head.position[i]) & 0xFFFF);
            debug_text(i < 2 ? " " : "");
        }
        debug_text("\nLIFE ");
        debug_int(b->parts[kBoss12Core].hit_points);
        debug_text("\nLF: ");
        for (i32 i = 0; i < b->work_shown && i < 8; ++i) debug_hex_digit(b->work[i]);
        debug_text("\n");
    }
    ++b->clock;
    // A negative result from the state loop becomes 1; any other result becomes 0.
    return result < 0 ? 1 : 0;
}

// ---- Entry -------------------------------------------------------------------------

i32 boss12_entry_setup(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    // Holds the camera channels at their current values until the entry script gives them new
    // goals.
    for (Boss12Camera c : {kCamX, kCamZ, kCamAngle2, kCamAngle3, kCamEyePitch}) b->camera[c].target = b->camera[c].value;
    b->camera[kCamYVelocity].target = b->camera[kCamYVelocity].value;
    b->body_angles[2].value = 0x40000;
    b->work[0] = b->work[1] = b->work[2] = 0;
    b->timer = 0;
    boss12_motion_init(b, &b->motion);
    b->body_drawn = 0;
    b->attack_kind = kBoss12KindEntry;
    boss->state = boss12_entry;
    return 0;
}

// Plays the arrival by frame count. The camera goals change at fixed frames, the boss appears high
// above the ground at frame 240 and drops, and the fight takes over after frame 510. work[0] marks
// the drop as begun and work[1] as landed, which makes the landing effects play once.
i32 boss12_entry(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    const u32 t = b->timer;
    const i32 start_x = b->camera_start[kCamX].value;
    switch (t) {
        case 0:
            boss12_camera_set(b, kCamX, b->camera[kCamX].value, 64, 32);
            boss12_camera_set(b, kCamYVelocity, 1048576, 64, 32);
            boss12_camera_set(b, kCamZ, b->camera[kCamZ].value, 64, 32);
            boss12_camera_set(b, kCamAngle2, b->camera[kCamAngle2].value, 32, 96);
            boss12_camera_set(b, kCamAngle3, b->camera[kCamAngle3].value, 64, 32);
            boss12_camera_set(b, kCamEyePitch, 196608, 64, 128);
            break;
        case 120: boss12_camera_set(b, kCamZ, kBoss12Ground + 22528); break;
        case 180: boss12_camera_set(b, kCamEyePitch, 114688); break;
        case 300:
            boss12_camera_set(b, kCamX, start_x - 98304);
            boss12_camera_set(b, kCamYVelocity, 81920);
            boss12_camera_set(b, kCamAngle3, -524288, 64, 128);
            break;
        case 303: boss12_camera_set(b, kCamAngle2, 98304); break;
        case 400: boss12_camera_set(b, kCamX, start_x); break;
        case 410: boss12_camera_set(b, kCamAngle2, 0); break;
        default: break;
    }
    i32* p = boss->position;
    if (t == 240) {
        b->work[0] = 1;
        p[0] = g_camera_state.position[0];
        p[1] = g_camera_state.position[1] + 565812;
        // The drop starts 524,288 above the ground and falls 8,192 a frame, so 64 steps bring it
        // level. The test below is strict, so the next step goes under, is clamped back to the
        // ground and counts as the landing.
        p[2] = kBoss12Ground + 524288;
        // The body is drawn and can be targeted and hit from this frame on; the entry setup had
        // switched the drawing off.
        b->body_drawn = b->targets_active = b->shapes_active = 1;
    } else if (b->work[0] && !b->work[1]) {
        p[2] -= 8192;
        if (p[2] < kBoss12Ground) {
            p[2] = kBoss12Ground;
            b->work[1] = 1;
            b->motion.request = 2;
            screen_shake_start();
            const LongVector dust = {p[0], p[1], p[2] - 57344};
            spawn_effect_at_world(kEffectLandingDust | kEffectIdWorld, &dust, nullptr, 0, 0);
            se_play(12, 2);
            vibration_request(200, 40);
        }
    }
    // After frame 510 the fight's first state runs in this same frame and
    // updates and draws the body itself: updating it here as well would
    // step its motion twice and link its packets twice (a cyclic chain).
    if (t > 510) {
        boss_timer_start();
        boss->state = boss12_fight_start;
        return 0;
    }
    boss12_body_update(b);
    ++b->timer;
    return 1;
}

i32 boss12_fight_start(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    b->phase = 0;
    b->attack_kind = kBoss12KindStart;
    g_special_boss_flag = 1;
    boss->state = boss12_next_phase;
    return 0;
}

i32 boss12_next_phase(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    // The phase is advanced as soon as a setup is chosen, so it counts the phases begun. After the
    // seventh it is 7, the end of the table, and the test must come before the lookup.
    if (b->phase >= std::size(kPhases)) {
        boss->state = boss12_core_broken;
        return 0;
    }
    static constexpr BossState* kSetups[3] = {boss12_attack_a_setup, boss12_attack_b_setup, boss12_attack_c_setup};
    boss->state = kSetups[kPhases[b->phase++]];
    return 0;
}

// ---- Core broken and the second form ---------------------------------------------

void boss12_core_break_parts(Boss12Work* b) {
    b->parts[kBoss12CoreCover].hidden = 1;
    b->hatches[kHatchCover].frozen = 1;
    b->parts[kBoss12Core].variant = 2;
    boss12_part_variant_apply(b->instances, b->parts, kBoss12Core);
}

// Blows up the core, orders the bits to destroy themselves and chooses what follows: area level 2
// goes straight to the defeat, any other level to the second form.
i32 boss12_core_broken(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    const LongVector at = boss12_node_point(&b->nodes[kBoss12Core], ShortVector{0, 0, 0, 0});
    spawn_effect_at_world(kExplosionWorld, &at, nullptr, 24576, -128);
    vibration_request(200, 40);
    boss12_core_break_parts(b);
    b->bit_triggers |= kBitTriggerEnd;
    if (g_area_level == 2) {
        boss->state = boss12_defeat_setup;
        return 0;
    }
    b->work[0] = b->work[1] = b->work[2] = b->work[3] = 0;
    b->timer = 0;
    b->attack_kind = kBoss12KindSecondForm;
    // The refill has to happen before the state changes. The second form runs in this same frame
    // and begins by testing for hit points below zero, so without it the fight would end at once.
    b->parts[kBoss12Core].hit_points = g_game_mode == kGameModeSpecial ? boss12_row(b).special_second_hit_points
                                                                        : kSecondFormHitPoints[level_row()];
    boss->state = boss12_second_form;
    return 0;
}

void boss12_nodes_detach(Boss12Work* b) {
    // The arms and the launcher leave the body where they stand.
    static constexpr u8 kDetach[] = {17, 21, 28};
    for (u8 n : kDetach) {
        CoordNode& node = b->nodes[n];
        // A node without a parent takes its local transform as its world transform, so copying the
        // world one keeps the part from jumping when the link is cut.
        node.local = node.world;
        node.parent = nullptr;
    }
}

// Advances through the work slots: work[0] the first motion requested, work[1] the second
// requested and the parts detached, work[2] the camera circling, work[3] the camera's z run as a
// velocity. The timer restarts when the circling begins, so the limit of 1,800 frames is counted
// afresh from there.
i32 boss12_second_form(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    if (b->parts[kBoss12Core].hit_points < 0) return boss->state = boss12_defeat_setup, 0;
    if (b->timer > 1800) {
        // Remembered so that the defeat gives neither bonus nor item when the time ran out.
        b->timed_out = 1;
        return boss->state = boss12_defeat_setup, 0;
    }
    const u32 t = b->timer;
    Boss12Channel* ch = b->motion.channels;
    // The timer passes 30 a second time after its restart; the work[2] test keeps a second fire
    // from being started on the core.
    if (t == 30 && !b->work[2]) {
        b->core_fire_stop = 0;
        b->core_fire = boss12_fire_start(b, kBoss12Core, &b->core_fire_stop, {-3, 4096, 2048, 1024, 2048, 0});
    }
    if (ch[0].finished && !b->work[0]) {
        b->work[0] = 1;
        b->motion.request = 11;
    } else if (ch[0].finished && !b->work[1]) {
        b->work[1] = 1;
        b->motion.request = 12;
        ch[0].current = 0;
        boss12_nodes_detach(b);
    }
    if (b->work[1] && ch[1].finished && !b->work[2]) {
        b->work[2] = 1;
        b->timer = 0;
        // The camera's place and forward speed are remembered here, so that the circle can be
        // blended in gradually from the path the camera was already on.
        b->sway_x = g_camera_state.position[0];
        b->sway_y = g_camera_state.position[1];
        b->sway_velocity = b->camera[kCamYVelocity].value;
        b->sway_phase = 0;
        b->sway_amplitude = {0, 0, 0x100000, 128, 128};
    }
    if (b->work[2]) {
        const u32 s = b->timer;
        // The angle has 4,096 steps a turn, so 6 a frame makes a full circle in about 683 frames.
        // Wrapping at 16 bits does no harm, as 65,536 is a whole number of turns.
        b->sway_phase = u16(b->sway_phase - 6);
        ease(b->sway_amplitude, 48);
        const i32 a = b->sway_amplitude.value >> 8;
        const i32 ph = b->sway_phase & 4095;
        const i32* p = boss->position;
        // Blends from the remembered camera path to a point on a circle around the boss. The
        // weight a goes from 0 towards 4,096: at 0 the result is the remembered position, at 2,048
        // it lies halfway, and at 4,096 the shifts cancel out and give the circle point. Shifting
        // right by 8 before the multiplication keeps the product small enough for 32 bits.
        auto circle = [&](i32 trig, i32 centre, i32 remembered) {
            return remembered + ((((((trig >> 4) * 131072) >> 8) + centre - remembered) >> 8) * a >> 4);
        };
        g_camera_state.position[0] = circle(sin_of(ph), p[0], b->sway_x);
        g_camera_state.position[1] = circle(cos_of(ph), p[1], b->sway_y);
        // The remembered y keeps travelling at the old speed, so the camera does not stop short
        // while the weight is still low.
        b->sway_y += b->sway_velocity >> 8;
        if (s == 120) {
            // The z channel turns into a velocity: its rate becomes the value.
            b->camera[kCamZ].value = b->camera[kCamZ].velocity * 256;
            b->camera[kCamZ].velocity = 0;
            b->work[3] = 1;
        }
        // Must follow the switch above within the same frame, because the old target was a height
        // and would be taken for an enormous speed.
        if (s >= 120) boss12_camera_set(b, kCamZ, 12288, 32, 64);
        boss12_camera_set(b, kCamAngle2, s >= 60 ? -65536 : 65536, 32, 96);
        if (s >= 80)
            boss12_camera_set(b, kCamAngle3, -393216 - (i32(b->sway_phase) << 8), 64, 256);
        else
            boss12_camera_set(b, kCamAngle3, -655360, 32, 512);
        boss12_second_form_shots(b);
    }
    boss12_body_update(b);
    ++b->timer;
    return 1;
}

// ---- Defeat ----------------------------------------------------------------------

void boss12_parts_release_locks(Boss12Work* b) {
    for (Boss12Part& p : b->parts) target_release_locks(&p.target);
}

void boss12_bonus_award(Boss12Work*) { boss_bonus_award(); }

void boss12_item_drop(const LongVector* position, i32 form) { boss_item_drop(position, form); }

i32 boss12_defeat_setup(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    // Targets are switched off before the locks are released, and the shots are cancelled further
    // down, before the defeat state first runs.
    b->targets_active = 0;
    boss12_parts_release_locks(b);
    b->work[0] = b->work[1] = b->work[2] = 0;
    b->timer = 0;
    b->presentation_done = 0;
    b->attack_kind = kBoss12KindDefeat;
    g_special_boss_flag = 0;
    shot_pool_cancel_all();
    boss_timer_record();
    // A stage end already under way, shown by a non-zero end flag, is left as it is.
    if (g_end_flag == 0) g_stage_end_state = 1;
    boss12_camera_set(b, kCamYVelocity, -16384, 64, 32);
    boss12_camera_set(b, kCamZ, kBoss12Ground + 131072, 96, 128);
    boss->state = boss12_defeat;
    return 0;
}

namespace {

// Defeat progress (work byte 0).
enum : u8 { kDefeatWaiting = 0, kDefeatPresenting = 1, kDefeatDone = 2 };

}  // namespace

// Waits 120 frames, spawns the defeat effect, and waits for its done flag. The timer then
// restarts, and the stage end is signalled 240 frames later, or 360 in the special mode. The body
// is updated until the effect is done and neither updated nor drawn afterwards.
i32 boss12_defeat(BossWork* boss) {
    Boss12Work* b = boss12(boss);
    u8& progress = b->work[0];
    if (progress == kDefeatWaiting && b->timer == 120) {
        progress = kDefeatPresenting;
        b->core_world[3] = 0;
        // If the effect cannot be spawned, nothing else would raise the flag and the stage would
        // never end, so it is raised here and the next step follows in this same call.
        if (!boss_defeat_spawn(kEffectDefeat, b->core_world, &b->presentation_done)) b->presentation_done = 1;
    }
    if (progress == kDefeatPresenting && b->presentation_done) {
        progress = kDefeatDone;
        b->timer = 0;
        // The core fire was given the address of this flag when it started in the second form, so
        // it burns on through the defeat until this point.
        b->core_fire_stop = 1;
        if (!b->timed_out) {
            boss12_bonus_award(b);
            if (g_game_mode == kGameModeSpecial) {
                const LongVector at = {boss->position[0], boss->position[1], boss->position[2]};
                boss12_item_drop(&at, 1);
            }
        }
        b->body_drawn = 0;
    }
    if (progress != kDefeatDone) boss12_body_update(b);
    const u32 end = g_game_mode == kGameModeSpecial ? 360 : 240;
    if (progress == kDefeatDone && b->timer >= end && g_end_flag == 0) g_stage_end_state = -1;
    ++b->timer;
    return 1;
}

// ---- Bits ------------------------------------------------------------------------

void boss12_bits_init(Boss12Work* b) {
    b->bit_triggers = 0;
    b->bit_second = 0;
    for (BitControl& c : b->bits) c.trig = c.mode = 0;
}

namespace {

// One bit flies only in the special mode, and there only for a copy whose row does not ask for
// two; otherwise there are two.
i32 bit_count(const Boss12Work* b) {
    return boss12_row(b).two_bits_always || g_game_mode != kGameModeSpecial ? 2 : 1;
}
constexpr i32 kBitPalettes[2] = {0, 15};

void bit_command(Boss12Work* b, i32 n, u8 command, bool parameters) {
    for (i32 i = 0; i < n; ++i) {
        b->bits[i].trig = command;
        if (parameters) b->bits[i].formation_pair = u8(b->bit_mode), b->bits[i].mirror = u8(b->bit_second);
    }
}

}  // namespace

// Handles at most one trigger a frame, in the order end, launch, new mode, return. The others stay
// pending for later frames, except that the end trigger discards whatever else was set.
void boss12_bits_update(Boss12Work* b) {
    const i32 n = bit_count(b);
    if (b->bit_triggers & kBitTriggerEnd) {
        b->bit_triggers = 0;
        bit_command(b, n, kBitCommandSelfDestruct, false);
    } else if (b->bit_triggers & kBitTriggerLaunch) {
        b->bit_triggers &= u8(~kBitTriggerLaunch);
        // A launch is dropped, not postponed, while a bit is still busy, since its flag has
        // already been cleared. With a single bit, n - 1 is 0 and both tests look at the same one.
        if (b->bits[0].mode != 0 || b->bits[n - 1].mode != 0) return;
        for (i32 i = 0; i < n; ++i) {
            EnemyRecord* bit = spawn_enemy(kBitType);
            if (!bit) {
                // Bits fly as a pair or not at all: if the second cannot be spawned, the first is
                // cancelled again.
                if (i == 1 && b->bits[0].record) boss_bit_cancel(b->bits[0].record.get());
                break;
            }
            b->bits[i].side = u8(i);
            boss_bit_link(bit, &b->bits[i], &b->nodes[kBoss12Core].world, &kBitAnchorOffset, kBitPalettes[i]);
            b->bits[i].record = bit;
            // Clears any command left over from an earlier flight, so that the new bit does not
            // act on it.
            b->bits[i].trig = kBitCommandNone;
            b->bits[i].formation_pair = u8(b->bit_mode);
            b->bits[i].mirror = u8(b->bit_second);
        }
    } else if (b->bit_triggers & kBitTriggerNewMode) {
        b->bit_triggers &= u8(~kBitTriggerNewMode);
        bit_command(b, n, kBitCommandAttack, true);
    } else if (b->bit_triggers & kBitTriggerReturn) {
        b->bit_triggers &= u8(~kBitTriggerReturn);
        bit_command(b, n, kBitCommandReturn, false);
        for (i32 i = 0; i < n; ++i)
            if (b->bits[i].record) boss_bit_set_palette(b->bits[i].record.get(), kBitPalettes[i]);
    }
}
