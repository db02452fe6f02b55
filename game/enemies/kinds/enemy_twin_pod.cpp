/*
 * Flies a three-part enemy through a chain of state functions. The four flight states begin with
 * the hit check, then set velocity, spin and pod angles, and end in finish, which counts the timer
 * and calls the draw. The draw also adds velocity to position, so a frame that skips it neither
 * moves nor shows the twin-pod. A state that returns 1 has installed the next one, which runs in
 * the same frame. A kill leads through crash to burst, while leaving the screen goes straight to
 * the end state.
 */
#include "game/enemies/kinds/enemy_twin_pod.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

// The carrier clut 0x41BD appears in three tables: here, second in kFlashClut and first in the
// second kFlashPairs row. A change to one needs the others.
constexpr u32 kCarrierPairs[] = {clut_pair(0x413D, 0x41BD), 0};
constexpr u16 kFlashClut[2] = {0x413D, 0x41BD};
constexpr u32 kFlashPairs[2][2] = {{clut_pair(0x413D, 0x417D), 0}, {clut_pair(0x41BD, 0x417D), 0}};
constexpr i8 kFlashParts[] = {0, 1, 2, -1};
constexpr u32 kDebris[2] = {debris_rgb(0x90, 0x58, 0x90), debris_rgb(0xC8, 0x40, 0x30)};
constexpr i32 kPodPoints[2][3] = {{-7, 120, -10}, {-7, -120, -10}};
constexpr i32 kBeamEnd[3] = {-260, 0, 0};
// Start and end colours, normal then carrier.
constexpr u8 kBeamColours[2][2][4] = {{{0x70, 0xFF, 0x00, 0}, {0x1C, 0x3F, 0x00, 0}},
                                      {{0xFF, 0x80, 0x80, 0}, {0x3F, 0x1F, 0x1F, 0}}};
constexpr ScreenBounds kBounds{-224, 224, -152, 152};
constexpr u32 kScore = 200;
constexpr i16 kPodBeamSegments = 5;
constexpr i32 kCrashFrames = 48;
constexpr i32 kStartOffset = 65536, kStartDepth = -32768;
constexpr i16 kEdgeX = 208;

TwinPodRecord& rec(void* record) { return *static_cast<TwinPodRecord*>(record); }
u32 carrier(const TwinPodRecord& p) { return is_item_carrier(p.header.parameter) ? 1 : 0; }
LongVector* position_of(TwinPodRecord& p) { return reinterpret_cast<LongVector*>(p.header.position); }
LongVector* velocity_of(TwinPodRecord& p) { return reinterpret_cast<LongVector*>(p.header.velocity); }

// Moves *v by step toward target, stopping on it.
void step_toward(i32& v, i32 target, i32 step) {
    if (v < target) v = std::min(v + step, target);
    else if (v > target) v = std::max(v - step, target);
}
void step_toward(i16& v, i32 target, i32 step) {
    i32 w = v;
    step_toward(w, target, step);
    v = i16(w);
}

void fire(TwinPodRecord& p) {
    const AnglePair pair{16384, 0};
    spawn_shot(6, position_of(p), 0, &pair, 4, u16(-128), 0);
}

// Angle x takes the roll's value after one step.
void step_roll(TwinPodRecord& p) {
    approach_angle(&p.roll);
    p.header.angles[0] = p.roll.current;
}

void flash(TwinPodRecord& p, i32 on) {
    model_parts_flash(&p.flash_state, p.models, on, kFlashClut[carrier(p)], kFlashParts);
    model_parts_flash_pairs(&p.flash_state, p.models, on, kFlashPairs[carrier(p)], kFlashParts);
}

i32 finish(TwinPodRecord& p) {
    ++p.timer;
    enemy_twin_pod_draw(&p);
    return 0;
}

}  // namespace

static_assert(ends_through<ModelsAfterHeader<3>>(offsetof(TwinPodRecord, models)));

namespace {
constexpr GeneratorStart kGenerator{kTwinPodMaxCount, 0xFF, enemy_twin_pod_generator_run};
}  // namespace

const std::array<EnemyKindRows, kTwinPodCopyCount> g_enemy_twin_pod_rows =
    kind_copy_rows<TwinPodRecord, GeneratorRecord, 0x10000, kTwinPodRows, enemy_twin_pod_init,
                   kind_generator_init<kGenerator>>();

i32 enemy_twin_pod_init(void* record, TwinPodCopy) {
    TwinPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    auto* body = reinterpret_cast<ModelData*>(resource_entry(kTwinPodModelFile, kTwinPodBodyEntry));
    auto* pod = reinterpret_cast<ModelData*>(resource_entry(kTwinPodModelFile, kTwinPodPodEntry));
    if (!model_instance_build(&p.models[0], body, 0)) {
        model_instance_free(&p.models[0]);
        e.state = nullptr;
        return 0;
    }
    for (int k = 1; k < 3; ++k) {
        if (!model_instance_build(&p.models[k], pod, 0)) {
            // The failing model is freed too: when pod 0 fails at k = 1, two instances go. The
            // null state ends the record before enemy_appeared is reached.
            model_instances_free(p.models, k + 1);
            e.state = nullptr;
            return 0;
        }
    }
    for (int k = 0; k < 3; ++k) {
        p.models[k].node = &p.nodes[k];
        if (carrier(p)) {
            model_patch_clut(&p.models[k], kCarrierPairs, 0);
            model_patch_clut(&p.models[k], kCarrierPairs, 1);
        }
        coord_init(k == 0 ? nullptr : &p.nodes[0], &p.nodes[k]);
    }
    shape_init_sphere(&p.shape, position_of(p), 3584);
    target_init(&p.target, position_of(p), kTwinPodHitPoints, 14);
    p.side = (e.parameter & 0xFF) ? 1 : -1;
    // A depth of 0 asks for the default start. Side +1 then begins 65,536 to the left of the
    // follow value and covers 120 x 832 = 99,840 in the swoop. A generator's child arrives with
    // its place already set.
    if (e.position[2] == 0) {
        e.position[0] = g_camera_state.follow_value - p.side * kStartOffset;
        e.position[1] = 0;
        e.position[2] = kStartDepth;
    }
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = 16384;
    e.velocity[0] = p.side * 832;
    e.velocity[1] = 512;
    e.velocity[2] = -256;
    p.flash_state = -1;
    clut_level_init(&p.clut_level, kTwinPodHitPoints, kTwinPodHitPoints);
    p.roll = {0, 0, 0, 1024};
    for (ObjectHandle& beam : p.beams) {
        // Marked empty first, so a spawn that fails leaves a handle the draw skips.
        beam.slot = kNoSlot;
        spawn_effect_type6(&beam, kPodBeamSegments);
    }
    p.shot_interval = i16(library_rand() % 10 + 20);
    p.timer = p.shot_timer = 0;
    p.pod_yaw = 0;
    p.pod_tilt = 512;
    // The hover's shots are fixed from the rank at spawn: ranks 1 to 64 give 2, 65 to 128 give 3.
    // The signed cast makes rank 0 give -1 >> 6 = -1, hence 1 shot.
    p.shot_count = i16(((i32(g_rank) - 1) >> 6) + 2);
    enemy_appeared(&e);
    e.state = enemy_twin_pod_state_swoop;
    return 0;
}

i32 enemy_twin_pod_state_swoop(void* record) {
    TwinPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    // No bounds check in this state: a twin-pod outside the screen during its entry is neither
    // ended nor tallied.
    if (!enemy_twin_pod_hit_check(&p)) return enemy_twin_pod_start_crash(&p);
    if (p.timer >= 120) {
        p.side = i16(-p.side);
        p.timer = 0;
        e.velocity[2] = 40;
        p.roll.max_speed = 576;
        // Seeds the approach with the signed spin, so that step_roll later continues the motion
        // the dive already shows.
        p.roll.speed = i16(p.side * 576);
        e.state = enemy_twin_pod_state_dive;
        return 1;
    }
    // The spin falls by 16 a frame from timer 37 and reaches 0 at timer 100 (1,024 / 16 = 64
    // steps), so the last 20 frames fly without rolling. The shot at timer 60 does not depend on
    // the rank.
    if (p.timer > 36 && p.roll.max_speed > 0) p.roll.max_speed = u16(std::max(p.roll.max_speed - 16, 0));
    e.angles[0] = u16(e.angles[0] + p.roll.max_speed * p.side);
    p.pod_yaw = i16((p.roll.max_speed * p.side) >> 2);
    if (p.timer == 60) fire(p);
    return finish(p);
}

i32 enemy_twin_pod_state_dive(void* record) {
    TwinPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    if (!enemy_twin_pod_hit_check(&p)) return enemy_twin_pod_start_crash(&p);
    if (!enemy_twin_pod_bounds_check(&p)) return 1;
    if (e.position[2] >= 0) {
        p.timer = 0;
        e.velocity[0] >>= 1;
        e.position[2] = e.velocity[2] = 0;
        e.angles[0] = 0;
        p.roll.max_speed = 128;
        // A player level with the twin-pod or to its right gives side +1, so the first slide goes
        // toward player 1.
        p.side = e.position[0] - g_players[0].x < 1 ? 1 : -1;
        p.roll.target = u16(p.side * 5120);
        e.state = enemy_twin_pod_state_hover;
        return 1;
    }
    // From the default depth the swoop ends at -32,768 - 120 x 256 = -63,488, and this far part
    // then lasts 71 frames. Copying the angle into roll.current gives step_roll the true angle to
    // start from in the near part.
    if (e.position[2] < -20480) {
        if (e.velocity[2] < 1280) e.velocity[2] += 16;
        e.angles[0] = u16(e.angles[0] + p.side * p.roll.max_speed);
        p.roll.current = e.angles[0];
        step_toward(p.pod_yaw, p.side * p.roll.max_speed, 16);
        step_toward(e.velocity[0], p.side * 832, 16);
        step_toward(e.velocity[1], -512, 16);
    } else {
        // The braking stops at 80 or just below: a last step from 81 takes 5 and leaves 76. The
        // speed stays positive, so the depth is sure to reach 0 and the hover to begin.
        if (e.velocity[2] > 80) e.velocity[2] -= e.velocity[2] / 16;
        step_roll(p);
        e.velocity[0] -= e.velocity[0] / 128;
        e.velocity[1] -= e.velocity[1] / 128;
        p.pod_yaw = i16(p.pod_yaw - p.pod_yaw / 32);
        p.pod_tilt = i16(p.pod_tilt - p.pod_tilt / 32);
    }
    return finish(p);
}

i32 enemy_twin_pod_state_hover(void* record) {
    TwinPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    if (!enemy_twin_pod_hit_check(&p)) return enemy_twin_pod_start_crash(&p);
    if (!enemy_twin_pod_bounds_check(&p)) return 1;
    if (p.timer >= 301) {
        p.timer = 0;
        e.velocity[1] = 0;
        e.angles[0] = 0;
        e.state = enemy_twin_pod_state_leave;
        return 1;
    }
    // The hover slides toward side up to timer 149, reverses at 150, starts to level the roll at
    // 240 and coasts from 241 while the velocity decays. From 271 the pods tilt back toward 512,
    // 16 a frame.
    if (p.timer <= 240) {
        step_toward(e.velocity[0], p.side * 256, 8);
        if (p.timer == 150) {
            p.side = i16(-p.side);
            p.roll.target = u16(-i16(p.roll.target));
        }
        if (p.timer == 240) p.roll.target = 0;
        step_toward(p.pod_yaw, e.velocity[0], 8);
    } else {
        e.velocity[0] -= e.velocity[0] / 128;
        p.pod_yaw = i16(p.pod_yaw - p.pod_yaw / 32);
        if (p.timer >= 271 && p.pod_tilt < 512) p.pod_tilt = i16(p.pod_tilt + 16);
    }
    step_roll(p);
    e.velocity[1] -= e.velocity[1] / 128;
    // shot_timer keeps counting when the rank is too low. With an interval of 20 the first shot
    // leaves on the 22nd hover frame and the next 21 frames later, because the reset comes before
    // the increment below.
    if (p.shot_count > 0 && p.shot_timer > p.shot_interval && g_rank >= 64) {
        fire(p);
        --p.shot_count;
        p.shot_timer = 0;
    }
    ++p.shot_timer;
    return finish(p);
}

i32 enemy_twin_pod_state_leave(void* record) {
    TwinPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    if (!enemy_twin_pod_hit_check(&p)) return enemy_twin_pod_start_crash(&p);
    if (!enemy_twin_pod_bounds_check(&p)) return 1;
    e.velocity[0] += p.side * 16;
    if (e.velocity[1] > -512) e.velocity[1] = std::max(e.velocity[1] - 8, -512);
    if (e.velocity[2] > -512) e.velocity[2] = std::max(e.velocity[2] - 8, -512);
    if (p.timer > 25) p.pod_tilt = i16(p.pod_tilt - p.pod_tilt / 64);
    if (p.roll.max_speed < 512) p.roll.max_speed = u16(p.roll.max_speed + 8);
    e.angles[0] = u16(e.angles[0] + p.roll.max_speed * p.side);
    p.roll.current = e.angles[0];
    step_toward(p.pod_yaw, p.side * p.roll.max_speed, 16);
    return finish(p);
}

i32 enemy_twin_pod_start_crash(TwinPodRecord* p) {
    p->timer = 0;
    // Only the depth speed is cleared; the wreck keeps its x and y motion.
    p->header.velocity[2] = 0;
    p->header.state = enemy_twin_pod_state_crash;
    spawn_effect_at(kEffectFlashShort, position_of(*p), velocity_of(*p), 3072, 0);
    return 1;
}

i32 enemy_twin_pod_state_crash(void* record) {
    TwinPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    if (!enemy_twin_pod_bounds_check(&p)) return 1;
    if (p.timer > kCrashFrames) {
        e.state = enemy_twin_pod_state_burst;
        return 1;
    }
    e.velocity[1] -= 4;
    e.velocity[2] -= 4;
    if (p.roll.max_speed < 256) p.roll.max_speed = u16(p.roll.max_speed + 2);
    e.angles[0] = u16(e.angles[0] + p.side * p.roll.max_speed);
    if (p.timer % 16 == 0) spawn_effect_at(kEffectBurstSprite, position_of(p), velocity_of(p), 3072, -32);
    // The hit check, which otherwise drives the flash, does not run in this state, so a flash left
    // by the last hit has to be turned off here.
    flash(p, 0);
    return finish(p);
}

i32 enemy_twin_pod_state_burst(void* record) {
    TwinPodRecord& p = rec(record);
    spawn_effect_at_world(kEffectExplosionSprite1b, position_of(p), velocity_of(p), 4096, 0);
    kind_explode(p.header, nullptr, &kDebris[carrier(p)], kind_end_next_frame<kTwinPodTail>);
    return 0;
}

i32 enemy_twin_pod_state_free(void* record) { return object_end_free_models_of<ModelsAfterHeader<3>, 0>(record); }

i32 enemy_twin_pod_hit_check(TwinPodRecord* p) {
    i32 hit = 0;
    // The effects are the crash's.
    if (kind_damage_quiet(kind_parts(*p), kScore, &hit) != kKindAlive) return 0;
    clut_level_apply(&p->clut_level, p->models, g_packet_buffer_index);
    if (hit) clut_level_set(&p->clut_level, p->target.hit_points, kTwinPodHitPoints);
    flash(*p, hit);
    return 1;
}

i32 enemy_twin_pod_bounds_check(TwinPodRecord* p) {
    if (target_in_bounds(p->target, kBounds)) return 1;
    target_release_locks(&p->target);
    // The state is compared before it is overwritten below. A wreck leaving the screen was already
    // killed and must not count as an escape too.
    if (p->header.state != enemy_twin_pod_state_crash) enemy_escaped(&p->header);
    p->header.state = kind_end_next_frame<kTwinPodTail>;
    return 0;
}

void enemy_twin_pod_draw(TwinPodRecord* p) {
    EnemyRecord& e = p->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    if (p->target.hit_points >= 0) {
        shape_submit_sphere(&p->shape);
        target_update(&p->target);
    }
    Matrix& m = p->nodes[0].local;
    // Angles are stored at 65,536 a turn and drawn at 4,096, hence the shift by 4: 16,384 on z
    // becomes 1,024, a quarter turn that puts the pod points at y +-120 to the left and right.
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, i16(e.angles[0]) >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    setup_object_play_depthlit_due_b(&m, &p->models[0]);
    model_draw_biased(&p->models[0], 0);
    // The crash draws the body alone, without pods or beams.
    if (e.state == enemy_twin_pod_state_crash) return;
    const u32 c = carrier(*p);
    for (int k = 0; k < 2; ++k) {
        i32 q[3];
        Matrix turn{}, a{};
        // One pod_yaw and one pod_tilt swing both pods as mirror images: yaw is negated for pod 1,
        // tilt for pod 0.
        const i32 yaw = k == 1 ? -p->pod_yaw : p->pod_yaw;
        const i32 tilt = k == 0 ? -p->pod_tilt : p->pod_tilt;
        rot_matrix_zy(tilt, yaw, &turn);
        multiply_matrix(&m, &turn, &a);
        // The mount point is turned with the translation cleared, so q is a pure offset. Adding
        // the body's position to it gives the pod's place.
        Matrix rotation = m;
        rotation.t[0] = rotation.t[1] = rotation.t[2] = 0;
        matrix_point_transform(&rotation, kPodPoints[k], q);
        for (int i = 0; i < 3; ++i) a.t[i] = (e.position[i] >> 5) + q[i];
        p->nodes[1 + k].local = a;
        setup_object_play_depthlit_due_b(&a, &p->models[1 + k]);
        model_draw_biased(&p->models[1 + k], 0);
        if (p->beams[k].slot < 0) continue;
        i32 end[3];
        matrix_point_transform(&a, kBeamEnd, end);
        const i32 start4[4] = {a.t[0], a.t[1], a.t[2], 0};
        const i32 end4[4] = {end[0], end[1], end[2], 0};
        effect6_set(&p->beams[k], start4, kBeamColours[c][0], end4, kBeamColours[c][1], 0);
    }
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_twin_pod_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    EnemyRecord& e = g.header;
    e.position[1] = (library_rand() & 0x7FFF) - 8192;
    if (e.position[2] == 0) e.position[2] = kStartDepth;
    // The edge is taken at the child's own depth, so the child starts at screen x +-208, inside
    // the 224 of kBounds. Pattern 1 gives the left edge and, passed on as the child's low bits,
    // side +1: it enters moving right.
    e.position[0] = 32 * playfield_unproject_x(g.pattern > 0 ? -kEdgeX : kEdgeX, e.position[1] / 32,
                                               e.position[2] / 32, g_camera_state.follow_value / 32);
    u32 child = u32(g.pattern) & 0xFFFF;
    // Only the child spawned with one remaining carries the item, so a group yields it once.
    if (g.remaining == 1) child |= e.parameter & kItemBitsMask;
    generator_spawn(&g, kind_type_id(kTwinPodRows[kTwinPodStage5]), child);
    return 0;
}
