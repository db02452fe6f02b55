/*
 * Brings a lander onto the plane z 0 and then sends it charging at player 1, and spawns groups of
 * them along fixed start lines. Parameter bits 8-11 choose the approach: descending from above, or
 * waiting below at a fixed world point and then rising. descent_step guards the stages of either
 * approach, so that each burst of flames is lit once. Both approaches end in land, which aims once
 * and starts the charge. Every state runs its hit check first and moves and draws last.
 */
#include "game/enemies/kinds/enemy_lander.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"

namespace {

constexpr i32 kModelFile = 154;
constexpr u16 kFlashClut = 0x413E;
constexpr u32 kDebris = debris_rgb(144, 200, 208);
constexpr i8 kFlashParts[] = {0, 1, -1};
constexpr LongVector kFlamePoints[2] = {{69, 69, 0}, {69, -69, 0}};  // in the part's frame
// The generator's start lines (world units), by pattern: child k takes x[k].
struct StartLine {
    i32 x[kLanderMaxChildren];
    i32 y, z;
};
// Pattern 1 starts at z 0, so its landers land on their first frame and charge at once; patterns 0
// and 2 come down from 32768 and 20480. Pattern 1 also fills its line from right to left.
constexpr StartLine kStartLines[kLanderStartLines] = {
    {{-24576, 0, 24576, 49152}, 131072, 32768},
    {{49152, 24576, 0, -24576}, 229376, 0},
    {{-36864, -12288, 12288, 36864}, 40960, 20480},
};

LanderRecord& rec(void* record) { return *static_cast<LanderRecord*>(record); }
u16& pitch(LanderRecord& l) { return l.header.angles[1]; }
u16& heading(LanderRecord& l) { return l.header.angles[2]; }

// Writes over both handles, so flames still burning from an earlier call are no longer followed by
// this record.
void light_flames(LanderRecord& l, u16 strength) {
    for (ObjectHandle& h : l.exhaust) spawn_explosion(strength, &h);  // a failure leaves slot -1
}

// The last part of a descent or a rise: the flames flare once as it begins,
// and the moving part turns toward its landing pose.
void final_approach(LanderRecord& l) {
    if (l.descent_step == 1) {
        light_flames(l, 30);
        l.descent_step = 2;
    }
    approach_angle(&l.part_turn);
}

// pitch_turn keeps its own current angle, seeded at init, and overwrites the pitch; a pitch
// changed elsewhere would be lost at the next call.
void turn_pitch(LanderRecord& l) {
    approach_angle(&l.pitch_turn);
    pitch(l) = l.pitch_turn.current;
}

// On the plane: the charge along player 1's direction starts this frame.
i32 land(LanderRecord& l) {
    EnemyRecord& e = l.header;
    // Read before the state is replaced, since the state is what tells a rise from a descent.
    const bool world = e.state == enemy_lander_state_rise;
    e.state = enemy_lander_state_charge;
    l.timer = 0;
    l.speed = 80;
    e.position[2] = 0;
    if (world) e.velocity[0] = e.velocity[1] = 0;
    e.velocity[2] = 0;
    l.descent_step = 0;
    light_flames(l, 60);
    AimPoint from{e.position[0], e.position[1], e.position[2], 0};
    // The aim is taken once, here. The charge only turns toward this heading, so a player who
    // moves afterwards is not followed.
    const i32 a = aim_at_player(3, &from);
    l.pitch_turn.target = 0;
    l.heading_turn.target = u16(a * 16);
    return 1;
}

}  // namespace

const std::array<EnemyKindRows, kLanderCopyCount> g_enemy_lander_rows =
    kind_copy_rows<LanderRecord, GeneratorRecord, 0x10000, kLanderRows, enemy_lander_init,
                   enemy_lander_generator_init>();

i32 enemy_lander_init(void* record, LanderCopy) {
    LanderRecord& l = rec(record);
    EnemyRecord& e = l.header;
    const u32 p = e.parameter;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kModelFile, 2));
    if (!kind_models_build(&e, l.models, 2, model)) return 0;
    for (int k = 0; k < 2; ++k) l.models[k].node = &l.nodes[k];
    coord_init(nullptr, &l.nodes[0]);
    coord_init(&l.nodes[0], &l.nodes[1]);
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&l.shape, position, 2560);
    target_init(&l.target, position, kLanderHitPoints, 10);
    l.speed = 0;
    const bool world = (p & 0xF00) != 0;
    l.descent_step = world ? -1 : 0;
    if (!world) {
        e.velocity[2] = -640;
        pitch(l) = 0xF000;
        l.pitch_turn.target = 0x2000;
        l.heading_turn.max_speed = 0x100;
        l.part_turn.max_speed = 0x200;
        e.state = enemy_lander_state_descend;
    } else {
        // The anchor keeps the world position, because the next line converts the spawn position
        // to the camera's frame in place and the rise recomputes it from the anchor every frame.
        for (int i = 0; i < 3; ++i) l.world_anchor[i] = e.position[i];
        world_to_camera(e.position, e.position);
        e.velocity[2] = 0;
        pitch(l) = 0x1000;
        l.pitch_turn.target = 0;
        l.heading_turn.max_speed = 0x200;
        l.part_turn.max_speed = 0x800;
        e.state = enemy_lander_state_rise;
    }
    l.pitch_turn.current = pitch(l);
    l.pitch_turn.speed = 0;
    l.pitch_turn.max_speed = 0x100;
    e.velocity[0] = e.velocity[1] = 0;
    e.angles[0] = 0;
    heading(l) = 0xC000;
    l.heading_turn.current = 0xC000;
    l.heading_turn.target = 0;
    l.heading_turn.speed = 0;
    // Start pattern 1 arrives here as a low nibble of 1: those landers begin on the plane, so the
    // part already has its landing pose. Others start a quarter turn away.
    l.part_turn.current = (p & 0xF) == 1 ? 0 : 0xC000;
    l.part_turn.target = 0;
    l.part_turn.speed = 0;
    l.flash_state = -1;
    // Must come before the flames are lit: drawing skips handles with a negative slot, and a
    // lander that starts at z 0 or lower lights none here.
    l.exhaust[0].slot = l.exhaust[1].slot = kNoSlot;
    if (!world && e.position[2] > 0) light_flames(l, 40);
    l.timer = 0;
    enemy_appeared(&e);
    return 0;
}

i32 enemy_lander_state_descend(void* record) {
    LanderRecord& l = rec(record);
    EnemyRecord& e = l.header;
    i32& vz = e.velocity[2];
    if (!enemy_lander_hit_check(&l)) return kind_start_explode<kLanderTail>(l);
    if (e.position[2] < 1) return land(l);
    if (e.position[2] < 0x4000) {
        // Braking begins below 0x4000: the fall of -640 loses a quarter at once and becomes -480.
        // From 32768 that height is passed after 26 moves.
        if (l.descent_step == 0) {
            light_flames(l, 60);
            l.descent_step = 1;
            vz -= vz >> 2;
        }
        turn_pitch(l);
        if (e.position[2] < 0x2000) {
            // The fall eases by a sixteenth a frame but stops easing between -64 and -60. It never
            // reaches 0, so the lander is sure to touch the plane.
            if (vz < -64) vz -= vz >> 4;
            final_approach(l);
        }
    }
    ++l.timer;
    enemy_lander_move_draw(&l);
    return 0;
}

i32 enemy_lander_state_rise(void* record) {
    LanderRecord& l = rec(record);
    EnemyRecord& e = l.header;
    i32& vz = e.velocity[2];
    if (!enemy_lander_hit_check(&l)) return kind_start_explode<kLanderTail>(l);
    // Step 2 is required as well as the height, so a lander that has not gone through the final
    // approach cannot land.
    if (e.position[2] >= 0 && l.descent_step == 2) return land(l);
    if (l.descent_step < 0) {
        // QUIRK: the wait is the whole parameter shifted as a signed word,
        // so a carrier (bit 31 set) does not wait at all (test
        // Lander.WorldModeWait).
        if (i32(e.parameter) >> 16 < l.timer) {
            // Until now the vertical speed was 0, so the lander kept its world point while the
            // camera moved.
            l.descent_step = 0;
            light_flames(l, 60);
        }
    } else if (e.position[2] < -12287) {
        // The only place that builds up the climb, 24 frames from 0 to 768. A lander therefore has
        // to be below -12287 after its wait, or it gains no speed of its own.
        if (vz < 0x300) vz += 32;
    } else {
        if (l.descent_step == 0) {
            light_flames(l, 30);
            l.descent_step = 1;
            vz -= vz >> 2;
        }
        turn_pitch(l);
        if (e.position[2] > -6144) {
            // The climb entered at 576 after the quarter cut eases by an eighth a frame: 504, 441,
            // 386 and so on to 227, where it stays and still carries the lander up to z 0.
            if (vz > 256) vz -= vz >> 3;
            final_approach(l);
        }
    }
    ++l.timer;
    enemy_lander_move_draw(&l);
    return 0;
}

i32 enemy_lander_state_charge(void* record) {
    LanderRecord& l = rec(record);
    EnemyRecord& e = l.header;
    if (!enemy_lander_hit_check(&l)) return kind_start_explode<kLanderTail>(l);
    if (!kind_bounds_check<kLanderTail>(l)) return 1;
    // The limit grows with rank: 1280 at rank 0, reached from 80 in 50 frames, and 1408 at rank
    // 64. There the steps of 32 end at 1424, as the test comes before the addition.
    if (l.speed < i16((g_rank + 640) * 2)) l.speed += g_rank < 64 ? 24 : 32;
    approach_angle(&l.heading_turn);
    heading(l) = l.heading_turn.current;
    if (pitch(l) != 0) turn_pitch(l);
    velocity_along(e.velocity, heading(l), l.speed);
    ++l.timer;
    enemy_lander_move_draw(&l);
    return 0;
}

// A plain score and no item.
KindLook enemy_lander_look(const LanderRecord&) {
    return {.base_score = 200, .max_hit_points = kLanderHitPoints, .flash_clut = kFlashClut, .flash_pairs = nullptr,
            .flash_parts = kFlashParts, .fixed_score = true, .no_item = true, .debris = &kDebris};
}

// The frame's hit check with effects of its own.
i32 enemy_lander_hit_check(LanderRecord* l) {
    EnemyRecord& e = l->header;
    const KindLook look = enemy_lander_look(*l);
    auto* position = reinterpret_cast<LongVector*>(e.position);
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    // The lock-on hit is settled before the shot. Both can take damage off in one frame, and
    // whichever brings the hit points below 0 decides the score and the effect; at exactly 0 the
    // lander lives on. On a kill this returns 0 and the caller starts the explosion.
    const u8 lock_hit = l->target.frame_flags & kTargetKillerMask;
    if (lock_hit) {
        l->target.hit_points -= l->target.damage;
        if (l->target.hit_points < 0) {
            target_release_locks(&l->target);
            enemy_destroyed_by_lock(&e, l->target.frame_flags, 0x10000);
            target_award_score(&l->target, look.base_score);
            spawn_destruction_effect_world(&l->target, kEffectExplosionSprite2, position, velocity, 4096, -256);
            return 0;
        }
    }
    if (l->shape.result) {
        l->target.hit_points -= l->shape.damage;
        if (l->target.hit_points < 0) {
            target_release_locks(&l->target);
            enemy_destroyed_by_shot(&e, l->shape.result, 0x10000);
            shape_award_score(&l->shape, look.base_score);
            spawn_effect_at_world(kEffectExplosionSprite1, position, velocity, 4096, 0);
            return 0;
        }
    }
    model_parts_flash(&l->flash_state, l->models, lock_hit | l->shape.result, look.flash_clut, look.flash_parts);
    return 1;
}

void enemy_lander_move_draw(LanderRecord* l) {
    EnemyRecord& e = l->header;
    // While rising, only the anchor's height moves and the position is recomputed from it, so the
    // lander scrolls with the world. Once landed it moves directly in the camera's frame.
    if (e.state == enemy_lander_state_rise) {
        l->world_anchor[2] += e.velocity[2];
        world_to_camera(e.position, l->world_anchor);
    } else {
        for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    }
    // With its hit points below 0 it is no longer offered to shots or lock-on.
    if (l->target.hit_points >= 0) {
        shape_submit_sphere(&l->shape);
        target_update(&l->target);
    }
    CoordNode& body = l->nodes[0];
    CoordNode& part = l->nodes[1];
    kind_matrix(e, &body.local);
    coord_set_root(&body);
    part.valid = 0;
    rot_matrix_y(l->part_turn.current >> 4, &part.local);
    for (i32& t : part.local.t) t = 0;
    const i32 level = depth_light_level(body.local.t[2]);
    for (int k : {1, 0}) {
        ModelInstance& m = l->models[k];
        setup_node_play_levellit_due(m.node, &m, level);
        model_draw_biased(&m, 0);
    }
    // Copied after the loop, because the part's node was marked invalid above and its world matrix
    // is brought up to date when the part is set up for drawing.
    Matrix flame = part.world;
    Matrix turn{};
    // 0x800 is half a turn of 4096. The turned matrix both places the flame points and is handed
    // to the effect.
    rot_matrix_y(0x800, &turn);
    multiply_matrix_left(&flame, &turn);
    for (int k = 0; k < 2; ++k) {
        if (l->exhaust[k].slot < 0) continue;  // slot 0 is a slot like any other
        LongVector at{};
        apply_matrix_long(&flame, &kFlamePoints[k], &at);
        // The matrix call only rotates the point, so the translation is added by hand before the
        // change to world units.
        i32 w[3] = {at.x + flame.t[0], at.y + flame.t[1], at.z + flame.t[2]};
        geometry_to_world_units(w);
        explosion_set_params(reinterpret_cast<LongVector*>(w), &flame, 0, 128, &l->exhaust[k]);
    }
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_lander_generator_init(void* record, LanderCopy) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    generator_setup(&g, 0xF, kFirstSlotZero);
    // Too many children, or a start line past the table: nothing spawned,
    // nothing reported.
    generator_begin(g.header, g.remaining <= kLanderMaxChildren && g.pattern < kLanderStartLines,
                    enemy_lander_generator_run);
    return 0;
}

i32 enemy_lander_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    // The checks in enemy_lander_generator_init keep both indexes in range: a pattern below the
    // number of lines and at most four children.
    const StartLine& line = kStartLines[g.pattern];
    g.header.position[0] = line.x[g.index];
    g.header.position[1] = line.y;
    g.header.position[2] = line.z;
    // The pattern is the child's whole parameter. Being below 3 it leaves bits 8-11 clear, so
    // generated landers always take the descent.
    generator_spawn(&g, kind_type_id(kLanderRows[kLanderStage4]), u32(g.pattern));
    return 0;
}
