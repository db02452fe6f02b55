/*
 * Flies a large carrier in, across and out again while a pod on it shields its body: the body can
 * be destroyed only after the pod has burst. item_carrier_run steps two independent machines each
 * frame, move_phase for the flight and damage_stage for what can be hit and which model is drawn.
 * The movement comes first, so that boxes, targets, effects and glows use the new position. Damage
 * is read from the targets and boxes before they are submitted again for the next pass. Either the
 * flight's end or the dying state leads to the shared end state.
 */
#include "game/enemies/kinds/item_carrier.h"

#include "game/enemies/kit/kind_common.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr u16 kLightColours[2] = {0x01F5, 0x039F};
constexpr i16 kFadeSteps = 30;
constexpr i16 kLightRowX = 862, kLightRowY = 268, kLightRowYSecond = 270;
constexpr u16 kBodyFlash = 0x4033, kPodFlash = 0x4034, kPodLostFlash = 0x43B3;
// Model indexes ended by -1. Model 0 is the carrier with its pod, model 1 the bare body; the list
// has to name the model that the current damage stage draws, or the flash would not be seen.
constexpr i8 kWithPod[] = {0, -1};
constexpr i8 kWithoutPod[] = {1, -1};
constexpr u32 kBurstColour = debris_rgb(192, 208, 200);
constexpr u32 kDyingColour = debris_rgb(208, 56, 40);
constexpr u8 kGlowColour[3] = {255, 64, 64};
// The effects spawned with this flag have a se_play call beside them; the explosion of a body
// killed by shots goes without both.
constexpr u32 kSilent = u32(kEffectSilent) << 16;
constexpr i32 kEnterFrames = 60;
constexpr i32 kSweepFrames = 260;
constexpr i32 kSweepWidth = 24576;  // each way: the sweep covers twice this
constexpr i32 kDyingFrames = 40;
// The glows in the order they are placed: two on one side, then two on the other.
constexpr i32 kGlowOrder[4] = {0, 2, 1, 3};

ItemCarrierRecord& rec(void* record) { return *static_cast<ItemCarrierRecord*>(record); }
LongVector* position_of(ItemCarrierRecord& c) { return reinterpret_cast<LongVector*>(c.header.position); }
LongVector* velocity_of(ItemCarrierRecord& c) { return reinterpret_cast<LongVector*>(c.header.velocity); }

// The pod has no movement of its own. Its target was given the address of pod_position, so this
// must run after each move and before the target is updated.
void pod_refresh(ItemCarrierRecord& c) {
    const EnemyRecord& e = c.header;
    c.pod_position = {e.position[0], e.position[1] - kCarrierPodOffset, e.position[2]};
}

// The box is placed by its corner, so the offsets go with the sizes set in init: 4,320 is half of
// the body's 8,640, 2,512 half of the pod's 5,024 and 2,416 half of the depth 4,832. In y the pod
// box covers -7,120 to -1,520 and the body box starts at -1,648, an overlap of 128. Change sizes
// and offsets together.
void box_place(CollisionShape& box, const i32 p[3], i32 dx, i32 dy) {
    box.box.x = p[0] - dx;
    box.box.y = p[1] - dy;
    box.box.z = p[2] - 2416;
    shape_submit_box(&box);
}
void body_box_submit(ItemCarrierRecord& c) { box_place(c.body_box, c.header.position, 4320, 1648); }
void pod_box_submit(ItemCarrierRecord& c) { box_place(c.pod_box, c.header.position, 2512, 7120); }

// The body as the pod dies: flashed, its target and box kept for the frame.
void pod_destroyed(ItemCarrierRecord& c) {
    // Only the body is submitted again below; the pod's target and box are left out from this
    // frame on.
    target_release_locks(&c.pod_target);
    c.damage_stage = kCarrierPodBursting;
    model_parts_flash(&c.body_flash, c.models, 1, kPodLostFlash, kWithPod);
    target_update(&c.body_target);
    body_box_submit(c);
}

// A point up to 240 geometry units off the centre in x and y.
LongVector scattered(const LongVector& centre) {
    // Gives -239 to 240 geometry units; the factor 32 turns them into world units.
    const i32 dx = 240 - library_rand() % 480;
    const i32 dy = 240 - library_rand() % 480;
    return {centre.x + dx * 32, centre.y + dy * 32, centre.z};
}

void body_destroyed(ItemCarrierRecord& c) {
    target_release_locks(&c.body_target);
    item_drop(position_of(c), c.header.parameter, 1000);
    // item_carrier_run still draws the body and adds one to the timer after this, so the dying
    // state starts with the timer at 1.
    c.timer = 0;
    c.header.state = item_carrier_dying;
}

void draw(ItemCarrierRecord& c, ModelInstance* m) {
    const EnemyRecord& e = c.header;
    Matrix r{};
    // The matrix takes 4,096 to a turn, so 1,024 turns the model a quarter about z.
    rot_matrix_zyx(e.angles[2] / 16 + 1024, e.angles[1] / 16, e.angles[0] / 16, &r);
    for (int i = 0; i < 3; ++i) r.t[i] = e.position[i] >> 5;
    if (e.position[2] != 0) setup_object_play_depthlit_due(&r, m);
    else setup_object_play_lit_due(&r, m);
    model_draw(m);
}

}  // namespace

// ---- Init ----------------------------------------------------------------------------------------

i32 item_carrier_init(void* record) {
    ItemCarrierRecord& c = rec(record);
    EnemyRecord& e = c.header;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kCarrierModelFile, 2));
    // Nothing else has been set up when the models can't be built, so there is nothing to undo
    // here.
    if (!kind_models_build(&e, c.models, 2, model)) return 0;
    c.body_life = kCarrierBodyLife;
    c.pod_life = kCarrierPodLife;
    shape_init_box(&c.body_box, 8640, 6496, 4832);
    c.body_box.flags |= kShapeNoBodyTest;
    shape_init_box(&c.pod_box, 5024, 5600, 4832);
    c.pod_box.flags |= kShapeNoBodyTest;
    c.move_phase = kCarrierEnter;
    c.damage_stage = kCarrierPodPresent;
    for (u16& a : e.angles) a = 0;
    e.velocity[0] = e.velocity[1] = 0;
    const i32 follow = g_camera_state.follow_value;
    // Starts on one side of the camera, and side has the sign that makes the sweep cross to the
    // other: with a follow value of 0 it starts at -27,136 and moves toward +x.
    e.position[0] = follow >= 0 ? follow - 27136 : follow + 27136;
    e.position[1] = -24576;
    e.position[2] = 9600;
    c.burst_count = 0;
    c.speed = 896;
    c.descent = 180;
    c.side = follow >= 0 ? -1 : 1;
    c.timer = 0;
    c.anchor_x = e.position[0];
    pod_refresh(c);
    c.body_flash = c.pod_flash = -1;
    for (ObjectHandle& g : c.glows) {
        // Slot -1 means no effect; item_carrier_glows skips a glow whose handle still holds it.
        g.slot = -1;
        spawn_effect_type5(&g);
    }
    for (i32& p : c.glow_radius_phase) p = library_rand() % 32768 + 8192;
    for (i16& s : c.glow_radius_step) s = i16(library_rand() % 256 + 512);
    for (u16& p : c.glow_pulse) p = u16((library_rand() % 256 + 64) * 16);
    for (i16& s : c.glow_pulse_step) s = i16(library_rand() % 16 + 4);
    for (int i = 0; i < 2; ++i) {
        c.palette_a[i] = kLightColours[i];
        c.palette_b[i] = 0;
    }
    // The low four bits of the spawn parameter choose between two CLUT rows for the fading lights,
    // so carriers that differ there don't fade the same row.
    clut_fade_init(&c.light_fade, kLightRowX, (e.parameter & 0xF) ? kLightRowYSecond : kLightRowY, 2, c.palette_a,
                   c.palette_b, c.fade_deltas, kFadeSteps);
    target_init(&c.body_target, position_of(c), kCarrierBodyLife, 64);
    target_init(&c.pod_target, &c.pod_position, kCarrierPodLife, 64);
    e.state = item_carrier_run;
    return 0;
}

// ---- The run -------------------------------------------------------------------------------------

i32 item_carrier_run(void* record) {
    ItemCarrierRecord& c = rec(record);
    EnemyRecord& e = c.header;
    switch (c.move_phase) {
        case kCarrierEnter:
            // The speed falls by 16 a frame from 896 and reaches its floor of 96 after 50 frames,
            // the same 96 with which the sweep goes on, so the change of phase causes no jump.
            c.speed = std::max(c.speed - 16, 96);
            e.velocity[1] = c.speed;
            e.position[1] += c.speed;
            c.descent = std::max(c.descent - 1, 0);
            e.velocity[2] = c.descent;
            e.position[2] -= c.descent;
            if (e.position[2] < 0) e.position[2] = e.velocity[2] = 0;
            if (c.timer > kEnterFrames) {
                c.timer = 0;
                c.anchor_x = e.position[0];
                c.move_phase = kCarrierSweep;
            }
            break;
        case kCarrierSweep: {
            // Half a cosine turn, slow at both ends. From an anchor of -27,136 with side -1, x is
            // -2,560 at timer 130 and 22,016 at 260, twice kSweepWidth from the start.
            const i32 a = c.timer * 2048 / kSweepFrames;
            const i32 x = c.anchor_x - ((4096 - g_sincos_table[a & 4095].cos) * kSweepWidth / 4096) * c.side;
            // The position comes from the curve, so the velocity is taken back from it; the bank
            // and the effects use it.
            e.velocity[0] = x - e.position[0];
            e.position[0] = x;
            e.velocity[1] = 96;
            e.position[1] += 96;
            // The bank follows the sideways speed. The unsigned arithmetic keeps the low 16 bits,
            // so a velocity of -100 gives 64,536, which is -1,000 as an angle.
            e.angles[0] = u16(u16(e.velocity[0]) * 10);
            if (c.timer > kSweepFrames) {
                c.speed = 96;
                c.move_phase = kCarrierLeave;
            }
            break;
        }
        case kCarrierLeave:
            e.velocity[1] = c.speed;
            c.speed += 16;
            e.position[1] += e.velocity[1];
            // screen_y is from the last target update; the world limit ends the flight even if the
            // screen value never passes 184.
            if (c.body_target.screen_y > 184 || e.position[1] > 163840) {
                target_release_locks(&c.body_target);
                target_release_locks(&c.pod_target);
                e.state = kind_end_next_frame<kItemCarrierTail>;
            }
            break;
        default: break;
    }
    switch (c.damage_stage) {
        case kCarrierPodPresent:
            // Damage before drawing lets a hit flash the model in the same frame.
            pod_refresh(c);
            item_carrier_damage_both(&c);
            item_carrier_draw_full(&c);
            break;
        case kCarrierPodBursting:
            pod_refresh(c);
            item_carrier_damage_pod_lost(&c);
            item_carrier_draw_full(&c);
            if (item_carrier_pod_burst(&c)) {
                // Bits 28-31 name the item, so the pod gives items 1 and 2 whatever the carrier
                // was spawned with; the body later drops the one in its own parameter.
                item_drop(&c.pod_position, 0x10000000, 100);
                item_drop(&c.pod_position, 0x20000000, 100);
                // The flash so far belonged to model 0; the next stage flashes model 1 and has to
                // start afresh.
                c.body_flash = -1;
                c.damage_stage = kCarrierPodGone;
            }
            break;
        default:
            item_carrier_damage_body(&c);
            item_carrier_draw_bare(&c);
            break;
    }
    item_carrier_glows(&c);
    ++c.timer;
    return 0;
}

// The body takes no damage while the pod is there.
void item_carrier_damage_both(ItemCarrierRecord* c) {
    // Lock damage is taken before shot damage, and whichever brings the life below 0 decides how
    // the score is awarded. A life of exactly 0 survives. pod_life and the target's hit points
    // start equal and are reduced together.
    const i32 pod_lock = c->pod_target.damage;
    if (pod_lock > 0) {
        c->pod_life = i16(c->pod_life - pod_lock);
        if (c->pod_life < 0) {
            target_award_score(&c->pod_target, 200);
            pod_destroyed(*c);
            return;
        }
        c->pod_target.hit_points -= pod_lock;
    }
    const i32 pod_shot = c->pod_box.damage;
    if (pod_shot != 0) {
        c->pod_life = i16(c->pod_life - pod_shot);
        if (c->pod_life < 0) {
            shape_award_score(&c->pod_box, 200);
            pod_destroyed(*c);
            return;
        }
        c->pod_target.hit_points -= pod_shot;
    }
    // Hits on the body only make it flash here; neither its life nor its hit points change.
    const bool body_hit = c->body_box.damage != 0 || c->body_target.damage != 0;
    const bool pod_hit = pod_shot != 0 || pod_lock != 0;
    model_parts_flash(&c->body_flash, c->models, body_hit, kBodyFlash, kWithPod);
    model_parts_flash(&c->pod_flash, c->models, pod_hit, kPodFlash, kWithPod);
    target_update(&c->body_target);
    target_update(&c->pod_target);
    body_box_submit(*c);
    pod_box_submit(*c);
}

// While the pod bursts the body's life never falls below 1.
void item_carrier_damage_pod_lost(ItemCarrierRecord* c) {
    const i32 lock = c->body_target.damage;
    const i32 shot = (c->body_box.result & 7) ? c->body_box.damage : 0;
    // The floor applies after each of the two: with life 100, a lock of 80 leaves 20 and a shot of
    // 50 then leaves 1. The hit points are set along with the life so the two don't drift apart.
    for (const i32 damage : {lock, shot}) {
        c->body_life = i16(c->body_life - damage);
        c->body_target.hit_points -= damage;
        if (c->body_life < 1) c->body_life = i16(c->body_target.hit_points = 1);
    }
    const bool hit = lock != 0 || shot != 0;
    model_parts_flash(&c->body_flash, c->models, hit, kBodyFlash, kWithPod);
    model_parts_flash(&c->body_flash, c->models, hit, kPodFlash, kWithPod);
    target_update(&c->body_target);
    body_box_submit(*c);
}

// Small blasts at counts 0, 5 and 10, the burst at 10: 11 frames.
i32 item_carrier_pod_burst(ItemCarrierRecord* c) {
    if (c->burst_count % 5 == 0) {
        const LongVector at = scattered(c->pod_position);
        spawn_effect_at(kEffectExplosionSprite1b | kSilent, &at, velocity_of(*c), 4096, -32);
        se_play(1, 43);
    }
    // The count goes back to 0 and 1 is returned once, which tells item_carrier_run to drop the
    // items and change the stage.
    if (c->burst_count >= 10) {
        c->burst_count = 0;
        spawn_effect_at(kEffectExplosionSprite1b | kSilent, &c->pod_position, velocity_of(*c), 8192, -32);
        se_play(1, 43);
        spawn_effect_at_point(&c->pod_position, velocity_of(*c), 16, &kBurstColour, 4096, 4096, 10);
        return 1;
    }
    ++c->burst_count;
    return 0;
}

void item_carrier_damage_body(ItemCarrierRecord* c) {
    const i32 lock = c->body_target.damage;
    c->body_life = i16(c->body_life - lock);
    // Death needs a life below 0, so a body left at 1 by the pod's burst still takes one point of
    // damage and lives.
    if (c->body_life < 0) {
        spawn_destruction_effect(&c->body_target, kEffectExplosionSprite2, position_of(*c), velocity_of(*c), 10240, -20);
        target_award_score(&c->body_target, 1000);
        body_destroyed(*c);
        // The early return matters: the locks are already released and the state changed, so the
        // body must not be submitted again as a target.
        return;
    }
    c->body_target.hit_points -= lock;
    const i32 shot = (c->body_box.result & 7) ? c->body_box.damage : 0;
    if (shot) {
        c->body_life = i16(c->body_life - shot);
        if (c->body_life < 0) {
            spawn_effect_at(kEffectExplosionSprite1b, position_of(*c), velocity_of(*c), 10240, -20);
            shape_award_score(&c->body_box, 1000);
            body_destroyed(*c);
            return;
        }
        c->body_target.hit_points -= shot;
    }
    model_parts_flash(&c->body_flash, c->models, lock != 0 || shot != 0, kBodyFlash, kWithoutPod);
    target_update(&c->body_target);
    body_box_submit(*c);
}

// ---- Dying and the end ---------------------------------------------------------------------------

i32 item_carrier_dying(void* record) {
    ItemCarrierRecord& c = rec(record);
    EnemyRecord& e = c.header;
    // The wreck keeps the last velocity of the flight while it sinks and turns.
    e.position[0] += e.velocity[0];
    e.position[1] += e.velocity[1];
    e.position[2] -= 96;
    e.angles[0] = u16(e.angles[0] + 20);
    e.angles[1] = u16(e.angles[1] - 32);
    if (c.timer % 5 == 0) {
        const LongVector at = scattered(*position_of(c));
        spawn_effect_at(kEffectBurstSprite | kSilent, &at, velocity_of(c), 4096, -16);
        se_play(1, 43);
    }
    // The timer runs from 1 to 41: 40 drawn frames with small blasts at 5, 10 and so on up to 40,
    // then the final burst at 41 without a model.
    if (c.timer <= kDyingFrames) {
        item_carrier_draw_bare(&c);
        ++c.timer;
        return 0;
    }
    spawn_effect_at(kEffectExplosionSprite1b | kSilent, position_of(c), velocity_of(c), 10240, -48);
    spawn_effect_at_point(position_of(c), velocity_of(c), 16, &kDyingColour, 4096, 4096, 10);
    se_play(1, 44);
    e.state = kind_end_next_frame<kItemCarrierTail>;
    return 0;
}

i32 item_carrier_end(void* record) {
    ItemCarrierRecord& c = rec(record);
    model_instances_free(c.models, 2);
    // The fade works on a CLUT row outside the record, so freeing the models alone would leave it
    // changed.
    clut_fade_restore(&c.light_fade);
    c.header.state = nullptr;
    return 0;
}

// ---- Drawing -------------------------------------------------------------------------------------

void item_carrier_draw_full(ItemCarrierRecord* c) {
    draw(*c, &c->models[0]);
    // The lights fade only while the model with the pod is drawn; the bare body doesn't step them.
    clut_fade_step(&c->light_fade);
}

void item_carrier_draw_bare(ItemCarrierRecord* c) { draw(*c, &c->models[1]); }

void item_carrier_glows(ItemCarrierRecord* c) {
    const EnemyRecord& e = c->header;
    for (const i32 i : kGlowOrder) {
        const i32 dx = (i == 0 || i == 2) ? 2960 : -2880;
        const LongVector at{e.position[0] + dx, e.position[1] - 2720, e.position[2] + 1920};
        // Each pulse gets a new step of 4 to 19 when it starts from 0, so it lasts between 27 and
        // 129 frames and the four glows fall out of time with one another.
        if (c->glow_pulse[i] == 0) c->glow_pulse_step[i] = i16(library_rand() % 16 + 4);
        const i32 p = c->glow_pulse[i];
        // The size falls and rises again over a pulse: 768 at p = 0, 256 at 256 and 768 at 512,
        // each 128 less for glow 3.
        const i16 size[2] = {i16((p < 256 ? 512 - p : p) * 2 - (i == 3 ? 384 : 256)), 112};
        c->glow_pulse[i] = u16(c->glow_pulse[i] + c->glow_pulse_step[i]);
        if (c->glow_pulse[i] > 512) c->glow_pulse[i] = 0;
        const i32 phase = c->glow_radius_phase[i];
        // Folds the phase into a value that falls to 24,576 and climbs back to 40,960, which still
        // fits the u16 passed on.
        const i32 radius = phase < 24576 ? 49152 - phase : phase;
        if (c->glows[i].slot >= 0) effect5_set(&c->glows[i], &at, u16(radius), kGlowColour, size, 4096, 4);
    }
    for (i32 i = 0; i < 4; ++i)
        if (c->glow_radius_phase[i] == 32768) c->glow_pulse[i] = u16(library_rand() % 1024 + 64);
    for (i32 i = 0; i < 4; ++i) {
        c->glow_radius_phase[i] += c->glow_radius_step[i];
        // Both ends of the phase range give the same radius, so the wrap shows no jump: 41,000
        // becomes 8,232, and the radius is then 40,920.
        if (c->glow_radius_phase[i] > 40960) c->glow_radius_phase[i] -= 32768;
    }
}
