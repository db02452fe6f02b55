/*
 * Flies a six-part hub through a chain of states: an optional straight drop, a fall toward z 0,
 * homing on the player in that plane, and a burst into a shot. Init picks the first state from the
 * variant, and each state hands on by storing the next one in `e.state`. Drop, fall and home test
 * for hits before they move, then share one routine that moves, draws and animates the pod. The
 * timer is cleared at each handover because the homing deadline and the spin rate read it. A
 * generator places further pods at formation points far down negative z.
 */
#include "game/enemies/kinds/enemy_seeker_pod.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

static_assert(ends_through<ModelsAfterHeader<6>>(offsetof(SeekerPodRecord, models)),
              "object_end_free_models6 frees the instances");

namespace {

constexpr u16 kFlashClut = 0x413C;
constexpr i8 kFlashParts[] = {0, 1, 2, 3, 4, 5, -1};
constexpr u32 kDebris = debris_rgb(0x68, 0xB0, 0xE8);
// Each arm sits 35 along the hub's x axis and 100 out from it, a quarter turn from the next.
constexpr i32 kArms[4][3] = {{35, 0, 100}, {35, -100, 0}, {35, 0, -100}, {35, 100, 0}};
constexpr i16 kDefaultLife = 300;
constexpr i32 kCloseEnough2 = 1296;  // squared distance that ends the homing
// At the fall's 1,024 a frame a pod needs 80 frames from here to -16384, where it starts to brake.
constexpr i32 kFormationZ = -98304;
// By formation 1-4, points 0-4 (x, y).
constexpr i32 kFormationPoints[kSeekerPodFormations][kSeekerPodFormationSize][2] = {
    {{0, 49152}, {-24576, 32768}, {24576, 32768}, {-24576, 65536}, {24576, 65536}},
    {{0, 65536}, {-12288, 49152}, {12288, 49152}, {-24576, 32768}, {24576, 32768}},
    {{0, 49152}, {-12288, 32768}, {12288, 32768}, {-24576, 65536}, {24576, 65536}},
    {{0, 32768}, {-20480, 65536}, {20480, 65536}, {-12288, 49152}, {12288, 49152}},
};

SeekerPodRecord& rec(void* record) { return *static_cast<SeekerPodRecord*>(record); }
// The cast holds only while the models and nodes have the same offsets in both records, which the
// header asserts.
HubRecordPrefix& hub_of(SeekerPodRecord& p) { return *reinterpret_cast<HubRecordPrefix*>(&p); }
LongVector* position_of(SeekerPodRecord& p) { return reinterpret_cast<LongVector*>(p.header.position); }
LongVector* velocity_of(SeekerPodRecord& p) { return reinterpret_cast<LongVector*>(p.header.velocity); }

i32 random_byte() { return library_rand() & 255; }

constexpr GeneratorStart kGenerator{kSeekerPodFormationSize, kSeekerPodFormations, enemy_seeker_pod_generator_run};

}  // namespace

const std::array<EnemyKindRows, kSeekerPodCopyCount> g_enemy_seeker_pod_rows =
    kind_copy_rows<SeekerPodRecord, GeneratorRecord, 0x10000, kSeekerPodRows, enemy_seeker_pod_init,
                   kind_generator_init<kGenerator>>();

i32 enemy_seeker_pod_init(void* record, SeekerPodCopy) {
    SeekerPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    if (!hub_build(hub_of(p), reinterpret_cast<ModelData*>(resource_entry(kSeekerPodModelFile, 2)))) return 0;
    shape_init_sphere(&p.shape, position_of(p), 3584);
    target_init(&p.target, position_of(p), kSeekerPodHitPoints, 14);
    e.angles[0] = 0;
    e.angles[1] = u16(-16384);
    e.angles[2] = 0;
    p.variant = u8(e.parameter & 0xF);
    // A variant above 2 takes the else branch and behaves like the plain fall. These two variants
    // are spawned with world positions, converted in place; the fall's position is used as it
    // stands.
    if (p.variant == kSeekerPodDrop || p.variant == kSeekerPodQuick) {
        world_to_camera(e.position, e.position);
        if (p.variant == kSeekerPodDrop) {
            e.velocity[0] = 0;
            e.velocity[1] = -768;
            e.velocity[2] = 0;
        } else {
            // The sideways drift points back toward x 0. The -1 on the next line keeps the y speed
            // between -256 and -1, never 0.
            e.velocity[0] = e.position[0] < 1 ? random_byte() : -random_byte();
            e.velocity[1] = -random_byte() - 1;
            e.velocity[2] = 1024;
            spawn_effect_at_world(kEffectSmallSprite12, position_of(p), &g_zero_vector, 10240, -256);
        }
    } else {
        // A z of 0 means that no start point was given. The generator's pods arrive with z at
        // kFormationZ, so they keep their formation point.
        if (e.position[2] == 0) {
            e.position[0] = g_camera_state.follow_value;
            e.position[1] = 49152;
            e.position[2] = kFormationZ;
        }
        e.velocity[0] = random_byte() - 127;
        e.velocity[1] = -random_byte() - 1;
        e.velocity[2] = 1024;
    }
    p.flash_state = -1;
    clut_level_init(&p.clut_level, kSeekerPodHitPoints, kSeekerPodHitPoints);
    p.timer = 0;
    p.pulse = 0;
    // Must start at -1: the first draw finds the pulse at 0 and flips the step to +1 before adding
    // it. Starting at +1 would send the pulse below 0.
    p.pulse_step = -1;
    p.spin = 0;
    const i32 life = i32((e.parameter >> 4) & 0xFFF);
    p.life = i16(life ? life : kDefaultLife);
    p.aim = 0;
    p.home_time = 0;
    enemy_appeared(&e);
    e.state = p.variant == kSeekerPodDrop ? enemy_seeker_pod_state_drop : enemy_seeker_pod_state_fall;
    return 0;
}

i32 enemy_seeker_pod_state_drop(void* record) {
    SeekerPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    if (!kind_hit_check<kSeekerPodTail>(p)) return kind_start_explode<kSeekerPodTail>(p);
    if (p.life == 0) {
        e.state = enemy_seeker_pod_state_fall;
        p.timer = 0;
        e.velocity[0] = random_byte() - 127;
        // The fall speeds this up by a sixteenth a frame in whole numbers, so it must start at 16
        // or more to grow at all: 128 becomes 136, then 144.
        e.velocity[2] = 128;
        e.velocity[1] = -128 - random_byte();
        return 1;
    }
    ++p.timer;
    --p.life;
    enemy_seeker_pod_move_draw(&p);
    return 0;
}

i32 enemy_seeker_pod_state_fall(void* record) {
    SeekerPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    if (!kind_hit_check<kSeekerPodTail>(p)) return kind_start_explode<kSeekerPodTail>(p);
    // Reaching the plane ends the fall. z is pinned to 0, and the homing values are fixed here
    // once from the rank of this moment.
    if (e.position[2] >= 0) {
        p.timer = 0;
        e.velocity[2] = 0;
        e.position[2] = 0;
        AimPoint at{e.position[0], e.position[1], 0, 0};
        p.aim = u16(16 * aim_at_player(1, &at));
        p.dist = at.distance2;
        p.home_time = i16((i32(g_rank) >> 2) + 180);
        if (p.variant == kSeekerPodQuick) p.home_time = i16(p.home_time / 2);
        p.turn_rate = i16((i32(g_rank) + 128) * 2);
        // At rank 0 the turn rate is 256, the speed (32 + 0 + 64) / 2 = 48 and the time 180
        // frames; at rank 128 they are 512, 72 and 212.
        p.home_speed = i16(((p.turn_rate >> 3) + (i32(g_rank) >> 3) + 64) >> 1);
        e.state = enemy_seeker_pod_state_home;
        return 1;
    }
    if (e.position[2] > -16384) {
        // Braking stops at 128 or just below (129 becomes 121), so the pod still moves forward and
        // reaches the plane. The sideways speeds stop shrinking below 32, where the division gives
        // 0.
        if (e.velocity[2] > 128) e.velocity[2] -= e.velocity[2] / 16;
        e.velocity[0] -= e.velocity[0] / 32;
        e.velocity[1] -= e.velocity[1] / 32;
    } else if (e.velocity[2] < 1024) {
        e.velocity[2] += e.velocity[2] / 16;
    }
    ++p.timer;
    enemy_seeker_pod_move_draw(&p);
    return 0;
}

i32 enemy_seeker_pod_state_home(void* record) {
    SeekerPodRecord& p = rec(record);
    EnemyRecord& e = p.header;
    if (!kind_hit_check<kSeekerPodTail>(p)) return kind_start_explode<kSeekerPodTail>(p);
    if (!kind_bounds_check<kSeekerPodTail>(p)) return 1;
    // The distance tested is the one measured on the previous frame, or at the end of the fall on
    // the first. 1,296 is 36 squared.
    if (p.dist >= kCloseEnough2 && p.timer <= p.home_time) {
        const i32 zero[2] = {0, 0};
        p.dist = aim_lead_at_player(position_of(p), e.velocity, zero, 8, &p.aim, p.home_speed, 3, p.turn_rate);
        // Zeroed after this frame's steering, so the last 30 homing frames pass a speed of 0: with
        // a time of 180, those at timer 151 to 180.
        if (p.timer == p.home_time - 30) p.home_speed = 0;
        ++p.timer;
        enemy_seeker_pod_move_draw(&p);
        return 0;
    }
    e.state = enemy_seeker_pod_state_burst;
    p.timer = 0;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    return 1;
}

i32 enemy_seeker_pod_state_burst(void* record) {
    SeekerPodRecord& p = rec(record);
    target_release_locks(&p.target);
    const AnglePair pair{0, 0};
    // If no shot could be spawned, an explosion sprite stands in for it. It gets no motion, since
    // the homing state has zeroed the velocity.
    if (!spawn_shot(9, position_of(p), 5, &pair, 0, 0, 0))
        spawn_effect_at_world(kEffectExplosionSprite2, position_of(p), velocity_of(p), 4096, 0);
    enemy_escaped_gauge(&p.header);
    p.header.state = kind_end_next_frame<kSeekerPodTail>;
    return 0;
}

// A fixed score, and no item.
KindLook enemy_seeker_pod_look(const SeekerPodRecord&) {
    return {.base_score = kSeekerPodScore, .max_hit_points = kSeekerPodHitPoints, .flash_clut = kFlashClut,
            .flash_pairs = nullptr, .flash_parts = kFlashParts, .fixed_score = true, .no_item = true,
            .debris = &kDebris};
}

void enemy_seeker_pod_move_draw(SeekerPodRecord* p) {
    EnemyRecord& e = p->header;
    if (e.state == enemy_seeker_pod_state_drop) {
        e.position[1] += e.velocity[1];
    } else {
        for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    }
    kind_submit(kind_parts(*p));
    HubRecordPrefix& hub = hub_of(*p);
    kind_matrix(e, &hub.nodes[0].local);
    coord_set_root(&hub.nodes[0]);
    // The core and arms hang from the hub, which has just moved, so their results from the last
    // frame no longer hold.
    for (int k = 1; k < kHubParts; ++k) hub.nodes[k].valid = 0;
    // The core: scaled by the pulse, spun about x.
    Matrix spin{};
    rot_matrix_x(p->spin, &spin);
    // 4,096 is full size. A pulse of 0 gives 4,096 on all axes; 32 gives 6,144 (1.5 times) along x
    // and 8,192 (twice) across it.
    const i32 scale[3] = {(p->pulse + 64) * 64, (p->pulse + 32) * 128, (p->pulse + 32) * 128};
    Matrix& core = hub.nodes[1].local;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) core.m[i][j] = i16((scale[i] * spin.m[i][j]) >> 12);
    core.t[0] = 64;
    core.t[1] = core.t[2] = 0;
    hub_set_arms(hub, kArms, p->pulse * 16);
    const i32 level = depth_light_level(e.position[2] / 32);
    for (int k = kHubParts - 1; k >= 0; --k) {
        setup_node_play_levellit_due(&hub.nodes[k], &hub.models[k], level);
        model_draw_fogged_biased(&hub.models[k], 0);
    }
    // The step turns round before it is added, which keeps the pulse within 0 to 32; a full swell
    // and shrink takes 64 frames.
    if (p->pulse == 0 || p->pulse == 32) p->pulse_step = i16(-p->pulse_step);
    p->pulse = i16(p->pulse + p->pulse_step);
    // 16 a frame is a turn in 256 frames. While homing the rate climbs with the timer, reaching
    // 106 at timer 180, as a warning of the burst.
    p->spin = u16(p->spin + (e.state == enemy_seeker_pod_state_home ? (p->timer >> 1) + 16 : 16));
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_seeker_pod_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    // The choice is stored in the record, so the later pods of this generator join the same
    // formation.
    if (g.pattern == 0) g.pattern = i16(library_rand() % kSeekerPodFormations + 1);
    const i32(&point)[2] = kFormationPoints[g.pattern - 1][g.index];
    g.header.position[0] = point[0];
    g.header.position[1] = point[1];
    g.header.position[2] = kFormationZ;
    // Parameter 0 is the plain fall, which starts from the position just written to the
    // generator's header.
    generator_spawn(&g, kind_type_id(kSeekerPodRows[kSeekerPodStage5]), 0);
    return 0;
}
