/*
 * Flies a rotor of a hub, a pulsing core and four arms through a short script: a spiral, then a
 * run at player 1 that ends in a burst of shots. Each state moves the record itself and then calls
 * frame_tail, which animates, applies damage, checks the bounds and draws. A state picks its
 * successor before that call, so a death found in the tail overrides it. The states share step,
 * where 0 asks for setup, and counter, the frames since that setup. Once the end state is set, the
 * damage and bounds checks are skipped but the last frame is still drawn.
 */
#include "game/enemies/kinds/enemy_cross_rotor.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

static_assert(ends_through<ModelsAfterHeader<6>>(offsetof(CrossRotorRecord, models)),
              "object_end_free_models6 frees the instances");

namespace {

struct ScriptRow {
    ObjectState* state;
    i16 first_step;
};
// Rows are taken in order by enemy_cross_rotor_script_next, and an index past the end stays on the
// last row.
constexpr ScriptRow kScript[] = {
    {enemy_cross_rotor_state_spiral, 0}, {enemy_cross_rotor_state_home, 0}, {kind_end_next_frame<kCrossRotorTail>, 0}};
constexpr u32 kCarrierPairs[] = {clut_pair(0x403F, 0x40BF), 0};
constexpr u16 kFlashClut = 0x403F;
constexpr i8 kFlashParts[] = {0, -1};
constexpr u32 kDebris[2] = {debris_rgb(0x50, 0x90, 0xD8), debris_rgb(0xF8, 0x48, 0x48)};
// Offsets on a circle of radius 86 around the hub's x axis, a quarter turn apart and 30 forward
// along it.
constexpr i32 kArms[4][3] = {{30, 0, 86}, {30, -86, 0}, {30, 0, -86}, {30, 86, 0}};
constexpr i32 kSpeed = 320;
constexpr i32 kHomeFrames = 120;

CrossRotorRecord& rec(void* record) { return *static_cast<CrossRotorRecord*>(record); }
// The hub helpers work on the start of the record, so its leading fields must keep the layout of
// HubRecordPrefix.
HubRecordPrefix& hub_of(CrossRotorRecord& r) { return *reinterpret_cast<HubRecordPrefix*>(&r); }
// The mask also wraps negative phases: -1024 becomes 3072, the same angle. A result of 4096 stands
// for 1.
i32 sin12(i32 a) { return g_sincos_table[a & 4095].sin; }
i32 cos12(i32 a) { return g_sincos_table[a & 4095].cos; }
i16 mode_hit_points() { return kCrossRotorHitPoints[g_game_mode ? 1 : 0]; }

i32 frame_tail(CrossRotorRecord& r) {
    clut_level_apply(&r.clut_level, r.models, g_packet_buffer_index);
    enemy_cross_rotor_animate(&r);
    enemy_cross_rotor_hit_check(&r);
    // A rotor that was killed or has arrived is already ending, and must not be ended a second
    // time for leaving the bounds.
    if (r.header.state != kind_end_next_frame<kCrossRotorTail>) kind_bounds_check<kCrossRotorTail>(r);
    enemy_cross_rotor_draw(&r);  // also in the frame that ended it
    ++r.counter;
    return 0;
}

// The death of either kind of damage: debris, item, then the end.
void die(CrossRotorRecord& r, u32 score) {
    EnemyRecord& e = r.header;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    spawn_effect_at_point_moving(position, velocity, 16, r.debris_colour.get(), 4);
    item_drop(position, e.parameter, i32(score));
    e.state = kind_end_next_frame<kCrossRotorTail>;
}

}  // namespace

const std::array<EnemyKindRows, kCrossRotorCopyCount> g_enemy_cross_rotor_rows =
    kind_copy_rows<CrossRotorRecord, NoKindGenerator, 0, kCrossRotorRows, enemy_cross_rotor_init, nullptr>();

i32 enemy_cross_rotor_init(void* record, CrossRotorCopy) {
    CrossRotorRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (!hub_build(hub_of(r), reinterpret_cast<ModelData*>(resource_entry(kCrossRotorModelFile, 2)))) return 0;
    r.hp = mode_hit_points();
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&r.shape, position, 4096);
    r.scale[0] = r.scale[1] = r.scale[2] = 4096;
    clut_level_init(&r.clut_level, r.hp, mode_hit_points());
    r.flash_state = -1;
    enemy_appeared(&e);
    target_init(&r.target, position, r.hp, 16);
    // A carrier differs in its colours and its debris, while hit points and flight are the same as
    // for the others.
    const bool carrier = is_item_carrier(e.parameter);
    if (carrier) {
        for (ModelInstance& m : r.models) {
            model_patch_clut(&m, kCarrierPairs, 0);
            model_patch_clut(&m, kCarrierPairs, 1);
        }
    }
    r.debris_colour = &kDebris[carrier ? 1 : 0];
    r.script_index = 0;
    e.state = enemy_cross_rotor_script_next;
    return 0;
}

// Loads the next row and returns 1 without moving or drawing. Setting step to the row's 0 makes
// the new state run its setup on its first call.
i32 enemy_cross_rotor_script_next(void* record) {
    CrossRotorRecord& r = rec(record);
    const ScriptRow& row = kScript[std::min<i32>(r.script_index, i32(std::size(kScript)) - 1)];
    r.header.state = row.state;
    r.step = row.first_step;
    ++r.script_index;
    return 1;
}

i32 enemy_cross_rotor_state_spiral(void* record) {
    CrossRotorRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (r.step == 0) {
        r.counter = 0;
        // One of 256 headings, spread evenly over the full turn.
        e.angles[2] = u16((library_rand() & 255) << 8);
        e.angles[0] = e.angles[1] = 0;
        r.step = 1;
    }
    e.angles[2] = u16(e.angles[2] + 128);
    e.angles[1] = u16(e.angles[1] - 128);
    Matrix m{};
    // The first column of this matrix is the direction of flight, and the roll in angles[0] does
    // not affect it. As angles[1] runs to a quarter turn, the course swings from the x-y plane
    // onto the z axis.
    rot_matrix_zyx((i16(e.angles[2]) + 16384) >> 4, i16(e.angles[1]) >> 4, e.angles[0] >> 4, &m);
    for (int i = 0; i < 3; ++i) {
        const i32 v = (m.m[i][0] * kSpeed) >> 12;
        e.position[i] += v;
        e.velocity[i] = v;
    }
    // Going down from 0 by 128 wraps to 65408 and meets 49152 after exactly 128 frames. The step
    // must divide the distance, or this equality would be missed.
    if (e.angles[1] == 49152) e.state = enemy_cross_rotor_script_next;
    return frame_tail(r);
}

i32 enemy_cross_rotor_state_home(void* record) {
    CrossRotorRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (r.step == 0) {
        r.counter = 0;
        r.step = 1;
    }
    LongVector s{e.position[0], e.position[1], e.position[2]};
    // The rotor is still away from z 0, so its place is projected before it is compared with
    // player 1's. The aim point lies 8192 beyond the player in y.
    project_to_playfield_screen(&s, &s);
    const PlayerRecord& p = g_players[0];
    const i32 a = fixed_atan2((p.y - s.y + 8192) >> 4, (p.x - s.x) >> 4);
    // The course runs a quarter turn ahead of angles[2], so 16384 is taken off the wanted angle
    // here and added back for the movement.
    e.angles[2] = turn_toward_angle(e.angles[2], u16(a * 16 - 16384), 128, 512);
    const u16 course = u16(e.angles[2] + 16384);
    for (int i = 0; i < 2; ++i) {
        const i32 c = i == 0 ? cos12(course >> 4) : sin12(course >> 4);
        i32 v = (c * kSpeed) >> 12;
        v -= v / 128;
        e.velocity[i] = v;
        e.position[i] += v;
    }
    // Spreads the remaining depth over the remaining frames: from -12000 it covers 100 per frame.
    // The division truncates, but at counter 119 the divisor is 1 and the rest is covered at once,
    // so the state ends before the divisor can reach 0.
    e.velocity[2] = -(e.position[2] / (kHomeFrames - r.counter));
    e.position[2] += e.velocity[2];
    if (e.position[2] >= 0) {
        e.position[2] = 0;
        // Set ahead of frame_tail, so hits from this frame no longer count and the rotor goes down
        // as escaped, with no score.
        e.state = kind_end_next_frame<kCrossRotorTail>;
        enemy_cross_rotor_burst(&r);
        target_release_locks(&r.target);
        enemy_escaped(&e);
    }
    return frame_tail(r);
}

void enemy_cross_rotor_burst(CrossRotorRecord* r) {
    const AnglePair pair{0, 640};
    spawn_shot(9, reinterpret_cast<LongVector*>(r->header.position), 10, &pair, 1, 0, 0);
}

void enemy_cross_rotor_animate(CrossRotorRecord* r) {
    const i32 pulse = sin12(r->pulse_phase * 4096 / 60);
    r->scale[0] = (pulse >> 2) + 6144;
    r->scale[1] = r->scale[2] = (pulse >> 1) + 6144;
    r->pulse_phase = i16(r->pulse_phase == 30 ? -29 : r->pulse_phase + 1);
    r->swing = u16((sin12(r->swing_phase * 4096 / 56) * 10240) >> 13);
    r->swing_phase = i16(r->swing_phase == 28 ? -27 : r->swing_phase + 1);
    r->header.angles[0] = u16(r->header.angles[0] + 512);
}

void enemy_cross_rotor_hit_check(CrossRotorRecord* r) {
    EnemyRecord& e = r->header;
    if (e.state == kind_end_next_frame<kCrossRotorTail>) return;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    const u32 base = score_double_if_flagged(200, e.parameter);
    // Lock damage goes first, and a death returns at once, so a shot landing in the same frame
    // cannot award the score twice.
    const i16 d = i16(r->target.damage);
    if (d > 0) {
        r->hp = i16(r->hp - d);
        if (r->hp < 0) {
            const u32 score = target_award_score(&r->target, base);
            enemy_destroyed_by_lock(&e, r->target.frame_flags, 0x10000);
            target_release_locks(&r->target);
            spawn_destruction_effect_world(&r->target, kEffectExplosionSprite2, position, velocity, 5632, 0);
            die(*r, score);
            return;
        }
        // hp decides between life and death, and the target's own count is lowered by the same
        // amount to stay equal to it.
        r->target.hit_points -= d;
        clut_level_set(&r->clut_level, r->hp, mode_hit_points());
    }
    const u8 result = r->shape.result;
    const i32 shot = r->shape.damage;
    if (result & 7) {
        r->hp = i16(r->hp - shot);
        if (r->hp < 0) {
            const u32 score = shape_award_score(&r->shape, base);
            enemy_destroyed_by_shot(&e, result, 0x10000);
            target_release_locks(&r->target);
            spawn_effect_at_world(kEffectExplosionSprite1b, position, velocity, 5632, 0);
            die(*r, score);
            return;
        }
        r->target.hit_points -= shot;
        clut_level_set(&r->clut_level, r->hp, mode_hit_points());
    }
    model_parts_flash(&r->flash_state, r->models, ((result & 7) ? shot : 0) | (d > 0 ? d : 0), kFlashClut,
                      kFlashParts);
    // Reached by survivors only, so a dead rotor is not offered for further hits.
    target_update(&r->target);
    shape_submit_sphere(&r->shape);
}

void enemy_cross_rotor_draw(CrossRotorRecord* r) {
    EnemyRecord& e = r->header;
    // The parts hang from the hub, so their world matrices are marked stale and have to be worked
    // out from this frame's hub.
    for (int k = 1; k < kCrossRotorParts; ++k) r->nodes[k].valid = 0;
    Matrix& hub = r->nodes[0].local;
    // The added 1024 is the quarter turn used in the spiral, which keeps the hub's x axis on the
    // line of flight there. angles[1] stays at a quarter turn during the homing run, so the axis
    // then points along z.
    rot_matrix_zyx((e.angles[2] >> 4) + 1024, e.angles[1] >> 4, e.angles[0] >> 4, &hub);
    for (int i = 0; i < 3; ++i) hub.t[i] = e.position[i] >> 5;
    coord_set_root(&r->nodes[0]);
    Matrix& core = r->nodes[1].local;
    core = Matrix{};
    // The scale goes on the diagonal of a cleared matrix, so the core takes its rotation from the
    // hub alone.
    for (int i = 0; i < 3; ++i) core.m[i][i] = i16(r->scale[i]);
    core.t[0] = 64;
    core.t[1] = core.t[2] = 0;
    hub_set_arms(hub_of(*r), kArms, r->swing >> 4);
    for (int k = kCrossRotorParts - 1; k >= 0; --k) {
        const Matrix& l = r->nodes[k].local;
        // The hub passes a zero point because its translation is its place in the world, while the
        // parts' translations are offsets from the hub.
        const ShortVector point = k == 0 ? ShortVector{} : ShortVector{i16(l.t[0]), i16(l.t[1]), i16(l.t[2]), 0};
        setup_node_play_depthlit_point_due(&r->nodes[k], &r->models[k], &point);
        model_draw(&r->models[k]);
    }
}
