/*
 * Runs a world-frame enemy as a small phase machine, together with the generator that spawns five
 * of them in a ring. The generator writes the centre, radius, bearing and hold time into each
 * child's record, and the child's init has to run after that, because it reads the parameter and
 * copies the position as its anchor. A ring drone then goes through place, hold and spread, while
 * a start of 1 to 6 flies an arc instead. Whatever the phase, the frame closes with shading, hit
 * check, drawing and the timer step.
 */
#include "game/enemies/kinds/enemy_ring_drone.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/world_kind.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

static_assert(ends_through<ModelsAfterWord<1>>(offsetof(RingDroneRecord, model)),
              "object_end_free_model_after_word frees the instances");

namespace {

// By (g_rank - 1) >> 4; rank 0 takes the first entry.
constexpr i16 kShotInterval[10] = {500, 500, 260, 250, 200, 180, 120, 100, 80, 75};
struct RingSlot {
    i32 radius;
    u16 heading;
};
// Headings run 65,536 to the turn from the x axis. The slots mirror each other about that axis:
// 0xA800 and 0x5800 lie 0x2800 to either side of 0x8000.
constexpr RingSlot kRing[kRingDroneRingSize] = {
    {49152, 0x8000}, {65536, 0xA800}, {65536, 0x5800}, {69632, 0xC000}, {69632, 0x4000}};
// Start s takes entry s - 1. The sign of the turn picks the side the arc bends to and its size how
// tightly: 144 bends 2.25 times as sharply as 64.
struct ArcStart {
    u16 heading;
    i32 turn;
};
// Starts 1-6.
constexpr ArcStart kArcs[6] = {{0x4000, -64}, {0x4000, 64},   {0xC000, 64},
                               {0xC000, -64}, {0xC000, -144}, {0x4000, 144}};
constexpr u32 kCarrierPairs[] = {clut_pair(0x4231, 0x42B1), 0};
constexpr u16 kFlashClut = 0x4231;
constexpr i8 kFlashParts[] = {0, -1};
constexpr i32 kClutLevelMax = 2048;
// Counts twice for a generated drone: the generator stores it as the hold time and the hold phase
// adds it again, for 380 frames in all.
constexpr i16 kHoldBase = 190;
// The radius gained once e reaches 4096. The spread runs on past that, to about 1.87 times this
// growth at its last frame.
constexpr i32 kRingGrowth = 0x16800;
constexpr LockOnlyLook kLook{.base_score = 200,
                             .effect_scale = 9216,
                             .effect_bias = -480,
                             .debris_gravity = 16,
                             .debris_size = 4096,
                             .debris_speed = 9216,
                             .flash_clut = kFlashClut,
                             .flash_parts = kFlashParts};

RingDroneRecord& rec(void* record) { return *static_cast<RingDroneRecord*>(record); }
// The bearing on the ring or the direction of travel on an arc; the model is also drawn turned by
// it.
u16& heading(RingDroneRecord& r) { return r.header.angles[2]; }

// The point on the ring at radius offset e (4096 = the full growth).
void ring_point(RingDroneRecord& r, i32 e, i32 out[2]) {
    // At e = 0 this is the slot's own radius, and e = 2048 adds 46,080. Heading 0x8000 gives index
    // 2048 and a cosine of -4096, so the first slot starts 49,152 to the -x side of the anchor.
    const i32 radius = ((e * kRingGrowth) >> 12) + r.ring_radius;
    const SinCos& sc = g_sincos_table[heading(r) >> 4];
    out[0] = r.anchor[0] + i32((i64(sc.cos) * radius) >> 12);
    out[1] = r.anchor[1] + i32((i64(sc.sin) * radius) >> 12);
}

// Only switches the state. The caller still finishes its frame, so the drone is shaded, checked
// and drawn once more.
i32 escape(RingDroneRecord& r) {
    enemy_escaped(&r.header);
    target_release_locks(&r.target);
    r.header.state = kind_end_next_frame<kRingDroneTail>;
    return 0;
}

}  // namespace

const std::array<EnemyKindRows, kRingDroneCopyCount> g_enemy_ring_drone_rows =
    kind_copy_rows<RingDroneRecord, RingDroneGeneratorRecord, 0x10000, kRingDroneRows, enemy_ring_drone_init,
                   enemy_ring_drone_generator_init>();

// Rank 33 gives index 2, so 260 frames; from rank 145 up it stays at 75.
i16 enemy_ring_drone_shot_interval() {
    return kShotInterval[std::clamp((i32(g_rank) - 1) >> 4, 0, i32(std::size(kShotInterval)) - 1)];
}

i32 enemy_ring_drone_init(void* record, RingDroneCopy) {
    RingDroneRecord& r = rec(record);
    EnemyRecord& e = r.header;
    const u32 start = e.parameter & 0xFF;
    // Starts 7-255 lie outside the table: the record ends unseen, uncounted.
    if (start > std::size(kArcs)) {
        e.state = nullptr;
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kRingDroneModelFile, 2));
    if (!model_instance_build(&r.model, model, 0)) {
        model_instance_free(&r.model);
        e.state = nullptr;
        return 0;
    }
    r.hit_points = kRingDroneHitPoints;
    // Start 0 keeps the heading the generator wrote, which is why angles[2] is not cleared with
    // the other two below.
    if (start == 0) {
        r.phase = kRingDronePlace;
    } else {
        r.phase = kRingDroneArc;
        heading(r) = kArcs[start - 1].heading;
        r.turn = kArcs[start - 1].turn;
    }
    r.unused = 0;
    // Place and spread work out the position afresh from this centre, so it must be kept apart
    // from the position they overwrite.
    r.anchor[0] = e.position[0];
    r.anchor[1] = e.position[1];
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    e.angles[0] = e.angles[1] = 0;
    r.timer = 1;
    clut_level_init(&r.clut_level, kRingDroneHitPoints, kClutLevelMax);
    r.flash_state = -1;
    enemy_appeared(&e);
    target_init(&r.target, reinterpret_cast<LongVector*>(e.position), kRingDroneHitPoints, 16);
    r.target.flags |= kTargetCameraRelative;
    if (is_item_carrier(e.parameter)) {
        model_patch_clut(&r.model, kCarrierPairs, 0);
        model_patch_clut(&r.model, kCarrierPairs, 1);
    }
    e.state = enemy_ring_drone_state_fly;
    return 0;
}

// A phase change sets the timer to 0 and the increment at the bottom makes it 1, so hold and
// spread both begin at 1. The interval is looked up anew every frame, so a change of rank alters
// the firing rhythm in mid-hold.
i32 enemy_ring_drone_state_fly(void* record) {
    RingDroneRecord& r = rec(record);
    const i16 interval = enemy_ring_drone_shot_interval();
    switch (r.phase) {
    case kRingDronePlace:
        // 121 makes the angle in the place step zero, so e is 0 and the drone stands on its slot
        // radius at once.
        r.timer = 121;
        enemy_ring_drone_place(&r);
        // No interval divides 121: the place never fires.
        if (r.timer % interval == 0) enemy_ring_drone_fire(&r);
        r.phase = kRingDroneHold;
        r.timer = 0;
        break;
    case kRingDroneHold: {
        const i32 hold = r.hold_time + kHoldBase;
        // With a hold of 380 no shot comes before frame 96. An interval of 75 then fires at 150,
        // 225, 300 and 375, 260 fires once and 500 not at all.
        if (r.timer > hold >> 2 && r.timer % interval == 0) enemy_ring_drone_fire(&r);
        if (r.timer > hold) {
            r.timer = 0;
            r.phase = kRingDroneSpread;
        }
        break;
    }
    case kRingDroneSpread:
        enemy_ring_drone_spread(&r);
        if (r.timer > 200) escape(r);
        break;
    case kRingDroneArc:
        enemy_ring_drone_arc(&r);
        if (r.timer > 450) escape(r);
        break;
    default:
        break;
    }
    clut_level_apply(&r.clut_level, &r.model, g_packet_buffer_index);
    enemy_ring_drone_hit_check(&r);
    enemy_ring_drone_draw(&r);
    ++r.timer;
    return 0;
}

void enemy_ring_drone_place(RingDroneRecord* r) {
    const i32 e = 4096 - g_sincos_table[((121 - r->timer) * 1024 / 120) & 4095].cos;
    ring_point(*r, e, r->header.position);
}

void enemy_ring_drone_spread(RingDroneRecord* r) {
    // A quarter turn takes 120 frames: e starts near 0, so the drone leaves its place without a
    // jump, reaches 4096 at frame 120 and keeps growing as the cosine turns negative.
    const i32 e = 4096 - g_sincos_table[(r->timer * 1024 / 120) & 4095].cos;
    i32 p[2];
    ring_point(*r, e, p);
    for (int i = 0; i < 2; ++i) {
        // The step has to be taken before the old position is overwritten.
        r->header.velocity[i] = p[i] - r->header.position[i];
        r->header.position[i] = p[i];
    }
}

void enemy_ring_drone_arc(RingDroneRecord* r) {
    EnemyRecord& e = r->header;
    // Turn rate and speed share the factor 0x1300 - s, which falls from 4,864 to 768 at frame 225
    // and climbs back by 450. With a turn of 64 the heading step goes from 76 to 12 and the speed
    // from 1,824 to 288, so the drone slows in mid-arc while the curve's radius stays nearly the
    // same.
    const i32 s = g_sincos_table[(r->timer * 2048 / 450) & 4095].sin;
    heading(*r) = u16(heading(*r) + (((0x1300 - s) * r->turn) >> 12));
    const i32 speed = ((0x1300 - s) * 1536) >> 12;
    const SinCos& sc = g_sincos_table[heading(*r) >> 4];
    e.velocity[0] = (sc.cos * speed) >> 12;
    e.velocity[1] = (sc.sin * speed) >> 12;
    e.velocity[2] = 0;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
}

void enemy_ring_drone_fire(RingDroneRecord* r) {
    LongVector p{};
    world_to_camera(&p.x, r->header.position);
    const AnglePair pair{0, 0};
    spawn_shot(1, &p, 3, &pair, 2, 1, 0);
}

// The damage shading follows the hit points.
i32 enemy_ring_drone_hit_check(RingDroneRecord* r) {
    i32 d = 0;
    // The level is applied before this check in the frame, so a new one shows from the next frame
    // on.
    if (lock_only_hit_check<kRingDroneTail>(*r, nullptr, kLook, &d) && d > 0)
        clut_level_set(&r->clut_level, r->hit_points, kClutLevelMax);
    return 0;
}

void enemy_ring_drone_draw(RingDroneRecord* r) {
    EnemyRecord& e = r->header;
    Matrix m{};
    // Angles drop from 65,536 to 4,096 per turn, and positions are divided by 32 for the matrix.
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    setup_object_world_camlit_due(&m, &r->model);
    model_draw_biased(&r->model, -300);
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_ring_drone_generator_init(void* record, RingDroneCopy) {
    auto& g = *static_cast<RingDroneGeneratorRecord*>(record);
    g.random_word = u16(library_rand() % 3);
    g.timer = 0;
    g.header.state = enemy_ring_drone_generator_run;
    return 0;
}

i32 enemy_ring_drone_generator_run(void* record) {
    auto& g = *static_cast<RingDroneGeneratorRecord*>(record);
    if (g.timer == 0) {
        const u16 word = u16(library_rand() % 768);
        const u32 child_type = kind_type_id(kRingDroneRows[kRingDroneStage2]);
        for (const RingSlot& slot : kRing) {
            EnemyRecord* child = spawn_enemy(child_type);
            // A failed spawn leaves a gap in the ring and adds nothing to the group; the other
            // slots still get their drones.
            if (!child) continue;
            enemy_group_add(g.header.group_id, child);
            // Only a drone's record takes the drone's fields.
            if (child->type_id != child_type) continue;
            auto& r = *reinterpret_cast<RingDroneRecord*>(child);
            // Start 0 sends the child's init to the place phase.
            child->parameter = 0;
            for (int i = 0; i < 3; ++i) child->position[i] = g.header.position[i];
            r.ring_radius = slot.radius;
            r.header.angles[2] = slot.heading;
            r.hold_time = kHoldBase;
            r.spawn_word = word;
        }
    }
    // The generator stays for 120 frames after spawning before it reports to the group and ends.
    if (g.timer == 120) {
        enemy_group_count_issued(g.header.group_id);
        g.header.state = nullptr;
    }
    ++g.timer;
    return 0;
}
