/*
 * Flies a jet along a fixed path in world space, through enter, climb, brake and leave. Each state
 * begins with the shared hit check, sets the speed, lets steer turn heading and speed into
 * velocity and bank, and ends in move_draw, which moves and draws the jet. The flight works on
 * header.position, while the collision sphere, the shot, the exhaust and the death effects use
 * view_pos, its camera-space copy. The exhaust handles stay at -1 until brake ends and are used in
 * leave alone.
 */
#include "game/enemies/kinds/enemy_twinjet.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"

static_assert(ends_through<ModelsAfterHeader<1>>(offsetof(TwinjetRecord, model)),
              "object_end_free_model frees the instances");

namespace {

constexpr u32 kCarrierPairs[] = {clut_pair(0x4235, 0x42B5), 0};
constexpr u16 kFlashCluts[2] = {0x4235, 0x42B5};
constexpr i8 kFlashParts[] = {0, -1};
constexpr u32 kDebris[2] = {debris_rgb(0x98, 0x88, 0xE0), debris_rgb(0xE8, 0x60, 0x48)};
// By side + 2 x start row; start rows 0 and 1 only.
constexpr i32 kStartPoints[4][3] = {{-114688, 786432, -21749760},
                                    {-311296, 786432, -21749760},
                                    {-114688, 917504, -21749760},
                                    {-311296, 917504, -21749760}};
constexpr i32 kStartRows = 2;
constexpr i32 kMaxChildren = 4;
constexpr LongVector kFlamePoints[2] = {{136, 56, 0}, {136, -56, 0}};

TwinjetRecord& rec(void* record) { return *static_cast<TwinjetRecord*>(record); }
u32 carrier(const TwinjetRecord& t) { return is_item_carrier(t.header.parameter) ? 1 : 0; }

constexpr GeneratorStart kGenerator{kMaxChildren, 0xFF, enemy_twinjet_generator_run};

void steer(TwinjetRecord& t) {
    EnemyRecord& e = t.header;
    velocity_along(e.velocity, e.angles[2], t.speed);
    // The bank follows the turn rate: a heading speed of 256 gives a roll target of -8,192, an
    // eighth of a turn, which the cast stores as 57,344.
    t.roll.target = u16(-(t.heading.speed * 32));
    approach_angle(&t.roll);
    e.angles[0] = t.roll.current;
}

void step_heading(TwinjetRecord& t) {
    approach_angle(&t.heading);
    t.header.angles[2] = t.heading.current;
}

void move_draw(TwinjetRecord& t) {
    EnemyRecord& e = t.header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // view_pos has to be refreshed between the move and the submit below, or the collision sphere
    // would lag a frame behind the jet.
    world_to_camera(t.view_pos, e.position);
    if (t.target.hit_points >= 0) {
        shape_submit_sphere(&t.shape);
        target_update(&t.target);
    }
    Matrix m{};
    kind_matrix(e, &m);
    t.node.local = m;
    setup_object_world_camlit_due(&m, &t.model);
    model_draw_biased(&t.model, -128);
    if (e.state != enemy_twinjet_state_leave) return;
    Matrix turn{}, m2{};
    // Half a turn about y, at 4,096 a turn, takes the flame points from x +136 to x -136 and turns
    // the flames with them. The factor 32 below converts matrix units back to position units.
    rot_matrix_y(2048, &turn);
    multiply_matrix(&m, &turn, &m2);
    for (int k = 0; k < 2; ++k) {
        if (t.exhaust[k].slot < 0) continue;
        LongVector d{};
        apply_matrix_long(&m2, &kFlamePoints[k], &d);
        const LongVector p{t.view_pos[0] + d.x * 32, t.view_pos[1] + d.y * 32, t.view_pos[2] + d.z * 32};
        explosion_set_params(&p, &m2, 0, -128, &t.exhaust[k]);
    }
}

}  // namespace

const std::array<EnemyKindRows, kTwinjetCopyCount> g_enemy_twinjet_rows =
    kind_copy_rows<TwinjetRecord, GeneratorRecord, 0x10000, kTwinjetRows, enemy_twinjet_init,
                   kind_generator_init<kGenerator>>();

i32 enemy_twinjet_init(void* record, TwinjetCopy) {
    TwinjetRecord& t = rec(record);
    EnemyRecord& e = t.header;
    const i32 row = i32(e.parameter & 0xF);
    // Start rows 2-3 (a generator's count of 3 or 4) have no start points:
    // the jet ends unseen and uncounted.
    if (row >= kStartRows) {
        e.state = nullptr;
        return 0;
    }
    const KindParts k = kind_parts(t);
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kTwinjetModelFile, 2));
    if (!kind_model_init(k, model, 0, carrier(t) ? kCarrierPairs : nullptr)) return 0;
    target_init(&t.target, reinterpret_cast<LongVector*>(e.position), kTwinjetHitPoints, 14);
    t.target.flags = kTargetCameraRelative;
    shape_init_sphere(&t.shape, reinterpret_cast<LongVector*>(t.view_pos), 3584);
    const i32 side_bits = i32((e.parameter >> 8) & 0xF);
    // Bits 8 to 11 hold the side plus one: 1 means side 0, 2 means side 1, and 0 lets player 1's x
    // decide. Start row 1 with side 1 then picks start point 3.
    t.side = i16(side_bits ? side_bits - 1 : (g_players[0].x < 0 ? 1 : 0));
    const i32(&start)[3] = kStartPoints[(t.side & 1) + 2 * row];
    for (int i = 0; i < 3; ++i) e.position[i] = start[i];
    world_to_camera(t.view_pos, e.position);
    e.angles[0] = 0;
    e.angles[1] = 2048;
    e.angles[2] = t.side == 1 ? 4096 : 28672;
    t.speed = 1024;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    t.flash_state = -1;
    clut_level_init(&t.clut_level, kTwinjetHitPoints, kTwinjetHitPoints);
    t.roll = {e.angles[0], 0, 0, 256};
    // The sides mirror each other about 16,384: they start at 4,096 and 28,672 and turn toward
    // 24,576 and 8,192.
    t.heading = {e.angles[2], u16(t.side ? 24576 : 8192), 0, 256};
    t.timer = 0;
    t.exhaust[0].slot = t.exhaust[1].slot = -1;
    enemy_appeared(&e);
    e.state = enemy_twinjet_state_enter;
    return 0;
}

i32 enemy_twinjet_state_enter(void* record) {
    TwinjetRecord& t = rec(record);
    if (!kind_hit_check<kTwinjetTail>(t)) return kind_start_explode<kTwinjetTail>(t);
    if (t.timer >= 60) {
        t.timer = 0;
        t.heading.target = 16384;
        t.header.state = enemy_twinjet_state_climb;
        return 1;
    }
    steer(t);
    step_heading(t);
    ++t.timer;
    move_draw(t);
    return 0;
}

i32 enemy_twinjet_state_climb(void* record) {
    TwinjetRecord& t = rec(record);
    if (!kind_hit_check<kTwinjetTail>(t)) return kind_start_explode<kTwinjetTail>(t);
    if (t.timer > 60) {
        t.timer = 0;
        // At most one shot a jet, on the change to brake and from rank 128 up. It starts at
        // view_pos because header.position is in world space.
        if (g_rank > 127) {
            const AnglePair pair{16384, 0};
            spawn_shot(6, reinterpret_cast<LongVector*>(t.view_pos), 0, &pair, 3, u16(-128), 0);
        }
        t.header.state = enemy_twinjet_state_brake;
        return 1;
    }
    // The limit is tested before the step, so the speed overshoots it: from 1,024 it grows by
    // about a thirty-second a frame and stops at 1,570 after 14 frames.
    if (t.speed < 1536) t.speed += t.speed >> 5;
    steer(t);
    step_heading(t);
    ++t.timer;
    move_draw(t);
    return 0;
}

i32 enemy_twinjet_state_brake(void* record) {
    TwinjetRecord& t = rec(record);
    if (!kind_hit_check<kTwinjetTail>(t)) return kind_start_explode<kTwinjetTail>(t);
    if (t.timer >= 60) {
        t.timer = 0;
        spawn_explosion(60, &t.exhaust[0]);  // a failure leaves slot -1
        spawn_explosion(60, &t.exhaust[1]);
        // Each side turns back to the heading it had at init.
        t.heading.target = u16(t.side ? 4096 : 28672);
        t.header.state = enemy_twinjet_state_leave;
        return 1;
    }
    // The heading is not stepped in this state, so the jet flies straight while it slows, and the
    // bank target stays put with heading.speed.
    t.speed -= t.speed >> 5;
    steer(t);
    ++t.timer;
    move_draw(t);
    return 0;
}

i32 enemy_twinjet_state_leave(void* record) {
    TwinjetRecord& t = rec(record);
    EnemyRecord& e = t.header;
    if (!kind_hit_check<kTwinjetTail>(t)) return kind_start_explode<kTwinjetTail>(t);
    // Only this state tests the bounds, so a jet outside the screen earlier on its path is not
    // ended.
    if (!kind_bounds_check<kTwinjetTail>(t)) return 1;
    if (t.speed <= 1024) t.speed += 32;
    if (e.velocity[2] < 768) e.velocity[2] += 16;
    // The signed reading matters once the angle wraps below 0: from 2,048 it takes 40 steps of 256
    // to reach -8,192, stored as 57,344. Read unsigned, the test would never stop the turn.
    if (i16(e.angles[1]) > -8192) e.angles[1] = u16(e.angles[1] - 256);
    step_heading(t);
    steer(t);
    ++t.timer;
    move_draw(t);
    return 0;
}

// The death effects, the item and the debris where the twinjet is drawn.
KindLook enemy_twinjet_look(const TwinjetRecord& t) {
    return {.base_score = 300, .max_hit_points = kTwinjetHitPoints, .flash_clut = kFlashCluts[carrier(t)],
            .flash_pairs = nullptr, .flash_parts = kFlashParts,
            .effects_at = reinterpret_cast<const LongVector*>(t.view_pos), .item_at_effects = true,
            .debris = &kDebris[carrier(t)]};
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_twinjet_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    // The index becomes the child's start row and the pattern its side bits: index 1 with pattern
    // 2 gives 0x201, which init reads as row 1, side 1.
    u32 child = u32(g.index) | u32(g.pattern) << 8;
    if (g.remaining == 1) child |= g.header.parameter & kItemBitsMask;
    generator_spawn(&g, kind_type_id(kTwinjetRows[kTwinjetStage6]), child);
    return 0;
}
