// The lock-only kinds of the world frame: what only lock-on weapons reach,
// the turret's fire windows and rates, and each copy's own row.
#include <gtest/gtest.h>

#include <functional>

#include "game/enemies/kinds/enemy_f3.h"
#include "game/enemies/kinds/enemy_f8.h"
#include "game/enemies/kinds/enemy_gunship.h"
#include "game/enemies/kinds/enemy_ring_drone.h"
#include "game/enemies/kinds/enemy_rotorcraft.h"
#include "game/enemies/kinds/enemy_tank.h"
#include "game/enemies/kit/stage4_loop_sound.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/lock_slots.h"

namespace {

class WorldKinds : public test_support::KindHarness {
public:
    // A kind up and hittable: its record, target and hit-point word.
    struct Standing {
        EnemyRecord* enemy;
        LockTarget* target;
        std::function<i32()> hit_points;
        ObjectState* dying;
    };

    Standing f8_standing() {
        stage(kStage4);
        model_file(155, 3);
        auto* f = spawn<F8Record>(kind_type_id(kF8Rows[kF8Stage4]), {0, 0, 0}, 0);
        frame();
        return {&f->header, &f->target, [f] { return i32(f->hit_points); }, kind_end_next_frame<kF8Tail>};
    }
    F3Record* f3(u32 parameter = 0, F3Copy copy = kF3Stage2) {
        stage(kF3Rows[copy].stage);
        model_file(kF3Rows[copy].model_file, kF3Parts);
        auto* f = spawn<F3Record>(kind_type_id(kF3Rows[copy]), {0, -38912, -32768}, parameter);
        frame();
        return f;
    }
    // A tank standing guard (script row 11), on screen.
    TankRecord* tank(u32 parameter = 11) {
        stage(kStage2);
        model_file(kTankModelFile, 2);
        auto* t = spawn<TankRecord>(kind_type_id(kTankRows[kTankStage2]), {0, 16384, 0}, parameter);
        frame();
        return t;
    }
    Standing tank_standing() {
        TankRecord* t = tank();
        frame();
        return {&t->header, &t->target, [t] { return t->target.hit_points; }, enemy_tank_state_dying};
    }
    Standing f3_standing() {
        F3Record* f = f3();
        // The hit check's kill runs the end-next-frame state at once.
        return {&f->header, &f->target, [f] { return i32(f->hit_points); }, enemy_f3_free};
    }
    GunshipRecord* gunship(u32 parameter) {
        stage(kStage4);
        model_file(kGunshipModelFile, 2);
        auto* g = spawn<GunshipRecord>(kind_type_id(kGunshipRows[kGunshipStage4]), {0, 0, 0}, parameter);
        frame();
        return g;
    }
    Standing gunship_standing() {
        GunshipRecord* g = gunship(0);
        return {&g->header, &g->target, [g] { return i32(g->hit_points); }, kind_end_next_frame<kGunshipTail>};
    }
    RingDroneRecord* ring_drone(u32 parameter = 0) {
        stage(kStage2);
        model_file(kRingDroneModelFile, 1);
        auto* r = spawn<RingDroneRecord>(kind_type_id(kRingDroneRows[kRingDroneStage2]), {0, 0, 0}, parameter);
        frame();
        r->hold_time = 190;  // as the generator sets it
        return r;
    }
    Standing ring_drone_standing() {
        RingDroneRecord* r = ring_drone();
        return {&r->header, &r->target, [r] { return i32(r->hit_points); }, kind_end_next_frame<kRingDroneTail>};
    }
    // A rotorcraft past its approach (parameter 1: two frames), levelled out
    // and attacking.
    RotorcraftRecord* rotorcraft(u32 parameter = 1) {
        stage(kStage4);
        model_file(kRotorcraftModelFile, 4);
        auto* r = spawn<RotorcraftRecord>(kind_type_id(kRotorcraftRows[kRotorcraftStage4]), {0, 0, 0}, parameter);
        frame();
        return r;
    }
    Standing rotorcraft_standing() {
        RotorcraftRecord* r = rotorcraft();
        EXPECT_TRUE(frames_until("the attack", 200, [&] { return r->header.state == enemy_rotorcraft_state_attack; }));
        EXPECT_EQ(r->header.state.get(), enemy_rotorcraft_state_attack);
        r->header.position[0] = r->header.position[1] = r->header.position[2] = 0;
        return {&r->header, &r->target, [r] { return i32(r->hit_points); }, kind_end_next_frame<kRotorcraftTail>};
    }
};

// An item carrier wears its colours on both display buffers, on every part
// (F8: hull and turret).
TEST_F(WorldKinds, ItemCarriersWearTheirColoursInBothBuffers) {
    struct Case {
        const char* name;
        StageId stage;
        i32 file;
        u32 objects;
        u16 clut, carrier_clut;
        u32 type, parameter;
        std::vector<ModelInstance*> (*models)(EnemyRecord*);
    };
    const Case cases[] = {
        {"F3", kStage2, kF3Rows[kF3Stage2].model_file, kF3Parts, 0x413E, 0x41BE, kind_type_id(kF3Rows[kF3Stage2]), 2,
         [](EnemyRecord* e) {
             std::vector<ModelInstance*> v;
             for (ModelInstance& m : reinterpret_cast<F3Record*>(e)->models) v.push_back(&m);
             return v;
         }},
        {"ring drone", kStage2, kRingDroneModelFile, 1, 0x4231, 0x42B1, kind_type_id(kRingDroneRows[kRingDroneStage2]),
         0, [](EnemyRecord* e) { return std::vector<ModelInstance*>{&reinterpret_cast<RingDroneRecord*>(e)->model}; }},
        {"tank", kStage2, kTankModelFile, 2, 0x413C, 0x41BC, kind_type_id(kTankRows[kTankStage2]), 11,
         [](EnemyRecord* e) {
             auto* t = reinterpret_cast<TankRecord*>(e);
             return std::vector<ModelInstance*>{&t->model, &t->turret.model};
         }},
        {"F8", kStage4, 155, 3, 0x413F, 0x41BF, kind_type_id(kF8Rows[kF8Stage4]), 0,
         [](EnemyRecord* e) {
             auto* f = reinterpret_cast<F8Record*>(e);
             return std::vector<ModelInstance*>{&f->models[0], &f->models[1]};  // its third part keeps its colours
         }},
        {"gunship", kStage4, kGunshipModelFile, 2, 0x4232, 0x42B2, kind_type_id(kGunshipRows[kGunshipStage4]), 0,
         [](EnemyRecord* e) {
             auto* g = reinterpret_cast<GunshipRecord*>(e);
             return std::vector<ModelInstance*>{&g->models[0], &g->models[1]};
         }},
        {"rotorcraft", kStage4, kRotorcraftModelFile, 4, 0x4230, 0x42B0, kind_type_id(kRotorcraftRows[kRotorcraftStage4]),
         1, [](EnemyRecord* e) {
             auto* r = reinterpret_cast<RotorcraftRecord*>(e);
             return std::vector<ModelInstance*>{&r->models[0], &r->models[1], &r->models[2], &r->models[3]};
         }},
    };
    for (const Case& c : cases) {
        for (const bool carrier : {false, true}) {
            stage(c.stage);
            model_file(c.file, c.objects, c.clut);
            EnemyRecord* e = spawn(c.type, {0, 0, 0}, c.parameter | (carrier ? 0x10000000u : 0u));
            frame();
            for (ModelInstance* m : c.models(e))
                for (u32 b = 0; b < 2; ++b) {
                    const std::vector<u16> cluts = packet_cluts(*m, b);
                    ASSERT_FALSE(cluts.empty()) << c.name;
                    for (u16 got : cluts) EXPECT_EQ(got, carrier ? c.carrier_clut : c.clut) << c.name << " buffer " << b;
                }
        }
    }
}

// Neither shots nor the ship's body reach these kinds (no shape is ever
// registered); lock damage equal to the hit points leaves 0 and the kind
// alive, one point more destroys it by lock, in its explosion.
TEST_F(WorldKinds, OnlyLocksDestroy) {
    struct Case {
        const char* name;
        Standing (WorldKinds::*make)();
        i16 hit_points;
        u16 blast;  // the death's explosion effect
    } cases[] = {
        {"F8", &WorldKinds::f8_standing, 511, kEffectExplosionSprite1b},
        {"rotorcraft", &WorldKinds::rotorcraft_standing, 511, kEffectExplosionSprite1b},
        {"ring drone", &WorldKinds::ring_drone_standing, 511, kEffectExplosionSprite1b},
        {"F3", &WorldKinds::f3_standing, 255, kEffectExplosionSprite2},
        {"gunship", &WorldKinds::gunship_standing, 511, kEffectExplosionSprite1b},
        {"tank", &WorldKinds::tank_standing, 511, kEffectExplosionSprite1b},
    };
    test_support::PlayerLockSlots slots;
    for (const Case& c : cases) {
        Standing s = (this->*c.make)();
        EXPECT_EQ(s.hit_points(), c.hit_points) << c.name;
        frame();
        EXPECT_EQ(g_shape_buffer.used, 0u) << c.name;
        lock_hit(s.target, c.hit_points);
        frame();
        EXPECT_EQ(s.hit_points(), 0) << c.name;
        EXPECT_EQ(s.target->hit_points, 0) << c.name;  // what the lock-on sees left
        EXPECT_NE(s.enemy->state, s.dying) << c.name;
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 0) << c.name;
        slots.lock(s.target);
        const u32 score = g_players[0].score;
        const size_t blasts = effects(c.blast).size();
        lock_hit(s.target, 1);
        frame();
        EXPECT_EQ(s.enemy->state.get(), s.dying) << c.name;
        EXPECT_EQ(effects(c.blast).size(), blasts + 1) << c.name << ": its blast";
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1) << c.name;
        EXPECT_GE(g_players[0].score - score, 100u) << c.name;
        EXPECT_EQ(target_lock_count(s.target), 0) << c.name;
    }
}

// F8's turret turns toward player 1 a step a frame, and holds on it.
TEST_F(WorldKinds, F8TurretTurnsOntoThePlayer) {
    for (const i32 player_x : {-30000, 30000}) {
        player_at(player_x, -20000);
        auto* f = reinterpret_cast<F8Record*>(f8_standing().enemy);
        const u16 wanted = enemy_f8_aim_angle(f);
        const u16 start = u16(f->header.angles[2] + f->turret_angles[2]);
        frame();
        const i16 first = i16(u16(f->header.angles[2] + f->turret_angles[2]) - start);
        EXPECT_EQ(first > 0, i16(wanted - start) > 0) << player_x;  // the short way round
        EXPECT_LT(std::abs(first), std::abs(i16(wanted - start))) << player_x;
        frame(60);
        EXPECT_EQ(u16(f->header.angles[2] + f->turret_angles[2]), enemy_f8_aim_angle(f)) << player_x;
    }
}

// F8 fires only with its target's screen y in -110..-28, on multiples of
// the rank's interval.
TEST_F(WorldKinds, F8FireWindowAndRate) {
    struct Case {
        u16 rank;
        i16 screen_y;
        u32 frames;
        size_t shots;
    } cases[] = {
        {64, -50, 300, 2},    // timer 150 and 300
        {128, -50, 270, 3},   // 90, 180, 270
        {128, -28, 90, 1},  {128, -110, 90, 1},
        {128, -27, 270, 0}, {128, -111, 270, 0},
    };
    for (const Case& c : cases) {
        stage(kStage4);
        model_file(155, 3);
        g_rank = c.rank;
        game_camera({0, 0, 0});
        auto* f = spawn<F8Record>(kind_type_id(kF8Rows[kF8Stage4]), {0, 0, 0}, 0);
        frame();  // init: timer 1
        for (u32 i = 0; i < c.frames; ++i) {
            screen_at(&f->target, 0, c.screen_y);
            frame();
        }
        EXPECT_EQ(shots(1).size(), c.shots) << c.rank << " " << c.screen_y;
    }
}

// A driving F8 waits out its delay, gains 25 a frame to 775, cruises its
// time + 1 frames, brakes to a stop and stands.
TEST_F(WorldKinds, F8DrivesAndStands) {
    stage(kStage4);
    model_file(155, 3);
    // Drives, heading 0 (moves along +y), cruise 5, delay 16.
    auto* f = spawn<F8Record>(kind_type_id(kF8Rows[kF8Stage4]), {0, 0, 0}, 1 | 5 << 8 | 1 << 16);
    frame();
    frame();  // drive start, then the first drive frame
    EXPECT_EQ(f->header.state.get(), enemy_f8_state_drive);
    EXPECT_EQ(f->delay, 15);
    frame(15);
    EXPECT_EQ(f->speed, 0);
    frame(31);
    EXPECT_EQ(f->speed, 775);
    frame(6);
    EXPECT_EQ(f->header.state.get(), enemy_f8_state_brake);
    EXPECT_GT(f->header.position[1], 0);
    EXPECT_EQ(f->header.position[0], 0);
    frame(31);
    EXPECT_EQ(f->header.state.get(), enemy_f8_state_guard);
}

// Parameter 0: 101 frames of approach, unseen and out of reach of locks;
// the engine sound's users count the approaches in flight.
TEST_F(WorldKinds, RotorcraftApproachesUnseen) {
    g_loop_sound_users = 0;  // as the stage script leaves it
    RotorcraftRecord* r = rotorcraft(0);
    auto* second = spawn<RotorcraftRecord>(kind_type_id(kRotorcraftRows[kRotorcraftStage4]), {0, 0, 0}, 50);
    frame();  // the second's init, the first's first approach frame
    EXPECT_EQ(g_loop_sound_users, 2);
    for (int i = 0; i < 99; ++i) {
        lock_hit(&r->target, 600);
        frame();
        ASSERT_EQ(r->header.state.get(), enemy_rotorcraft_state_approach) << i;
    }
    EXPECT_EQ(r->hit_points, kRotorcraftHitPoints);
    EXPECT_EQ(g_shape_buffer.used, 0u);
    EXPECT_EQ(g_loop_sound_users, 1);  // the second's 51 frames ended first
    EXPECT_NE(second->header.state.get(), enemy_rotorcraft_state_approach);
    frame();
    EXPECT_EQ(r->header.state.get(), enemy_rotorcraft_state_level_out);
    EXPECT_EQ(g_loop_sound_users, 0);
    EXPECT_GT(r->header.position[1], 100 * 1664);
}

// Rank 64: period 150, a volley of two shots at frames 130 and 140 of each
// period, only inside the fire window.
TEST_F(WorldKinds, RotorcraftBursts) {
    for (i16 screen_y : {-50, 0}) {
        g_rank = 64;
        RotorcraftRecord* r = rotorcraft(1 | 0x100);  // hovers at rest
        game_camera({0, 0, 0});
        player_at(0, -80000);  // far enough for the shots' near cancel
        ASSERT_TRUE(frames_until("the attack", 200, [&] { return r->header.state == enemy_rotorcraft_state_attack; }));
        r->header.position[0] = r->header.position[1] = r->header.position[2] = 0;
        r->header.velocity[0] = r->header.velocity[1] = 0;
        std::vector<size_t> counts;
        for (int t = 0; t < 300; ++t) {
            screen_at(&r->target, 0, screen_y);
            frame();
            if (t == 129 || t == 130 || t == 139 || t == 140 || t == 299) counts.push_back(shots(1).size());
        }
        if (screen_y == -50) EXPECT_EQ(counts, (std::vector<size_t>{0, 2, 2, 4, 8}));
        else EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 0, 0, 0}));
    }
}

// Only the hold fires: at rank 128 (interval 100) at hold timers 100, 200
// and 300; at ranks 1-32 (interval 500) never; the place's frame never.
TEST_F(WorldKinds, RingDroneFiresOnlyInTheHold) {
    struct Case {
        u16 rank;
        std::vector<i16> fired_at;
    } cases[] = {{128, {100, 200, 300}}, {1, {}}, {32, {}}, {0, {}}};
    for (const Case& c : cases) {
        g_rank = c.rank;
        RingDroneRecord* r = ring_drone();
        game_camera({0, 0, 0});
        player_at(0, -80000);
        std::vector<i16> fired_at;
        size_t before = 0;
        ASSERT_TRUE(frames_until(
            "the spread", 2000,
            [&] { return r->header.state != enemy_ring_drone_state_fly || r->phase == kRingDroneSpread; }, [&] {
                const i16 timer = r->timer;
                const i16 phase = r->phase;
                frame();
                if (shots(1).size() != before) {
                    EXPECT_EQ(phase, kRingDroneHold) << c.rank;
                    fired_at.push_back(timer);
                    before = shots(1).size();
                }
            }))
            << c.rank;
        EXPECT_EQ(fired_at, c.fired_at) << c.rank;
    }
}

// The generator's ring of five, each on its slot; an arc drone leaves after
// 450 frames, counted as escaped.
TEST_F(WorldKinds, RingDroneRingAndArc) {
    stage(kStage2);
    model_file(kRingDroneModelFile, 1);
    spawn(kind_generator_id(kRingDroneRows[kRingDroneStage2]), {1000, 2000, 0}, 0, 1);
    frame(3);
    const auto drones = enemies(kind_type_id(kRingDroneRows[kRingDroneStage2]));
    ASSERT_EQ(drones.size(), 5u);
    const auto* first = reinterpret_cast<RingDroneRecord*>(drones[0]);
    EXPECT_EQ(first->phase, kRingDroneHold);
    EXPECT_EQ(first->header.position[0], 1000 - 49152);  // heading 0x8000 on radius 49152
    EXPECT_EQ(first->header.position[1], 2000);

    RingDroneRecord* arc = ring_drone(1);
    i32 frames = 0;  // of flight, timer 1..451
    i64 travelled = 0;
    ASSERT_TRUE(frames_until("the arc's leave", 2000, [&] { return arc->header.state != enemy_ring_drone_state_fly; }, [&] {
        const i32 x = arc->header.position[0], y = arc->header.position[1];
        frame();
        ++frames;
        EXPECT_EQ(arc->header.position[0] - x, arc->header.velocity[0]);
        EXPECT_EQ(arc->header.position[1] - y, arc->header.velocity[1]);
        travelled += std::abs(arc->header.velocity[0]) + std::abs(arc->header.velocity[1]);
    }));
    EXPECT_EQ(frames, 451);
    EXPECT_GT(travelled, 451 * 1024) << "at 288..1,824 a frame";
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
}

// The generator: nothing when its threshold is at or above the rank, else
// eight children at frames 0, 24 ... 168, the first four variant +1.
TEST_F(WorldKinds, F3GeneratorByRank) {
    struct Case {
        u16 rank;
        u32 threshold;
        size_t children;
    } cases[] = {{64, 64, 0}, {64, 100, 0}, {64, 63, 8}, {1, 0, 8}};
    for (const Case& c : cases) {
        stage(kStage2);
        model_file(117, kF3Parts);
        g_rank = c.rank;
        const u32 child = kind_type_id(kF3Rows[kF3Stage2]);
        spawn(kind_generator_id(kF3Rows[kF3Stage2]), {}, c.threshold << 16, 1);
        frame();  // the generator's init
        std::vector<i32> born;
        for (i32 t = 0; t < 200; ++t) {
            const size_t before = enemies(child).size();
            frame();
            if (enemies(child).size() > before) born.push_back(t);
        }
        EXPECT_EQ(born.size(), c.children) << c.rank << " " << c.threshold;
        if (c.children == 0) continue;
        EXPECT_EQ(born, (std::vector<i32>{0, 24, 48, 72, 96, 120, 144, 168}));
        const auto kids = enemies(child);
        EXPECT_EQ(reinterpret_cast<F3Record*>(kids[0])->variant, 1);
        EXPECT_EQ(reinterpret_cast<F3Record*>(kids[7])->variant, -1);
    }
}

// The flight: the glide (turning from its side for variants +1 and -1),
// 201 frames; the back-off, 71; then the dive, its two engines lit, faster
// and faster ahead until it leaves the screen.
TEST_F(WorldKinds, F3GlideBackOffAndDive) {
    struct Case {
        u32 parameter;
        u16 start_heading;
    } cases[] = {{0, 0x7000}, {1, 0x1000}, {2, 0x4000}};
    for (const Case& c : cases) {
        F3Record* f = f3(c.parameter);
        EXPECT_EQ(f->header.angles[2], c.start_heading) << c.parameter;
        frame(100);
        const u16 turned = f->header.angles[2];
        EXPECT_LE(std::abs(i16(turned - 0x4000)), 256) << "about level after its turn";
        frame(100);
        EXPECT_EQ(f->header.state.get(), c.parameter == 2 ? enemy_f3_state_enter : enemy_f3_state_enter_turn);
        EXPECT_EQ(f->header.angles[2], turned);
        frame();
        EXPECT_EQ(f->header.state.get(), enemy_f3_state_back) << c.parameter;
        frame(70);
        EXPECT_EQ(f->header.state.get(), enemy_f3_state_back) << c.parameter;
        frame();
        ASSERT_EQ(f->header.state.get(), enemy_f3_state_dive) << c.parameter;
        EXPECT_GE(f->flame_status[0], 0);
        EXPECT_GE(f->flame_status[1], 0);
        i32 y = f->header.position[1], step = 0;
        for (int i = 0; i < 20; ++i) {
            screen_at(&f->target, 0, 0);  // held on screen (the fixture's camera is not the game's)
            frame();
            const i32 d = f->header.position[1] - y;
            EXPECT_GE(d, step) << i;
            step = d;
            y = f->header.position[1];
        }
        EXPECT_GT(step, 0);
        EXPECT_TRUE(frames_until("its leave", 400, [&] { return !alive(f); })) << c.parameter;
        EXPECT_EQ(g_enemy_tallies.escaped, 1) << c.parameter;
    }
}

// Variant 2 scores 4000 (40 times the others' 100); the unfolding at frame
// 150 of the glide swaps parts 3, 4 for 1, 2, 5, 6.
TEST_F(WorldKinds, F3ScoreAndUnfolding) {
    u32 scores[2] = {};
    for (u32 v : {0u, 1u}) {
        F3Record* f = f3(v == 0 ? 0 : 3);
        frame(150);
        EXPECT_EQ(f->part_visible[3], 1);
        frame();
        EXPECT_EQ(std::vector<i16>(f->part_visible, f->part_visible + kF3Parts),
                  (std::vector<i16>{1, 1, 1, 0, 0, 1, 1}));
        const u32 before = g_players[0].score;
        lock_hit(&f->target, 256);
        frame();
        scores[v] = g_players[0].score - before;
    }
    EXPECT_GT(scores[0], 0u);
    EXPECT_EQ(scores[1], 40 * scores[0]);
}

// The swing tracks: forward scale from 0 (track 0) or 6656 sinking back
// (track 2); a swing block past the eighth ends the craft unseen and
// uncounted, where the rise reads the same bits as its height.
TEST_F(WorldKinds, GunshipTracks) {
    GunshipRecord* g = gunship(0x0000);  // track 0, block 0
    frame();
    EXPECT_EQ(g->header.state.get(), enemy_gunship_state_swing);
    EXPECT_EQ(g->forward_scale, 88);
    frame(3);
    EXPECT_EQ(g->forward_scale, 4 * 88);
    EXPECT_EQ(g->frame_counter, 4);

    g = gunship(0x0702);  // track 2, block 7: ramp step 16
    EXPECT_EQ(g->forward_scale, 6656);
    for (int i = 0; i < 2; ++i) {
        screen_at(&g->target, 0, 100);  // low on the screen: still sinking
        frame();
    }
    EXPECT_EQ(g->header.state.get(), enemy_gunship_state_sink);
    EXPECT_EQ(g->forward_scale, 6656 - 2 * 28);
    screen_at(&g->target, 0, 49);
    frame();
    EXPECT_EQ(g->header.state.get(), enemy_gunship_next_step);
    frame();
    EXPECT_EQ(g->header.state.get(), enemy_gunship_state_swing);
    EXPECT_EQ(g->segment, 1);

    struct Case {
        u32 parameter;
        u16 appeared;
    } cases[] = {{0x0800, 0}, {0x0802, 0}, {0xFF00, 0}, {0x0801, 1}, {0xFF01, 1}};
    for (const Case& c : cases) {
        gunship(c.parameter);
        EXPECT_EQ(g_enemy_tallies.appeared, c.appeared) << c.parameter;
    }
}

// Track 1: the rise climbs 2816 a frame over the camera's motion until the
// craft stands higher on the screen than its parameter's height; the turn
// picks its side once (heading 36864 when first seen left of centre, else
// 28672) and swings there, braking by a 42nd a frame; the hover brakes by
// an eighth, keeps its turret on the player and fires on the fire period.
// In each state it moves by its velocity, is drawn where it is and takes
// lock damage.
TEST_F(WorldKinds, GunshipRiseTurnAndHover) {
    struct Case {
        i16 screen_x;
        u16 heading;
    } cases[] = {{0, 36864}, {1, 28672}};
    for (const Case& c : cases) {
        camera_step(100, 200, 300);
        GunshipRecord* g = gunship(0x0801);  // track 1, height 8
        EnemyRecord& e = g->header;
        // One frame seen at (x, y), hit by the lock for 1; the turn's lift
        // on a puff's frame comes after the move.
        auto step = [&](i16 x, i16 y, const char* what, bool lifted = false) {
            const i32 p[3] = {e.position[0], e.position[1], e.position[2]};
            const i16 hp = g->hit_points;
            screen_at(&g->target, x, y);
            lock_hit(&g->target, 1);
            frame();
            for (int i = 0; i < 3; ++i) {
                const i32 lift = lifted && i == 1 ? g_sincos_table[u16(e.angles[2] + 0x1000) >> 4].sin >> 6 : 0;
                EXPECT_EQ(e.position[i] - p[i], e.velocity[i] - lift) << what << " moves, axis " << i;
                EXPECT_EQ(g->nodes[0].local.t[i], e.position[i] >> 5) << what << " drawn where it is, axis " << i;
            }
            EXPECT_EQ(g->hit_points, hp - 1) << what << " takes damage";
        };
        screen_at(&g->target, c.screen_x, 0);
        frame();
        ASSERT_EQ(e.state.get(), enemy_gunship_state_rise) << c.screen_x;
        step(c.screen_x, -8, "rise");
        EXPECT_EQ(e.velocity[0], 100);
        EXPECT_EQ(e.velocity[1], 200 + 2816);
        EXPECT_EQ(e.velocity[2], 300);
        EXPECT_EQ(e.state.get(), enemy_gunship_state_rise) << "not yet above its height";
        screen_at(&g->target, c.screen_x, -9);
        frame();
        EXPECT_EQ(e.state.get(), enemy_gunship_next_step);
        step(c.screen_x, 0, "turn", true);
        ASSERT_EQ(e.state.get(), enemy_gunship_state_turn);
        EXPECT_EQ(g->saved_height, c.heading) << c.screen_x;
        const u16 h = e.angles[2];
        EXPECT_EQ(h, u16(c.heading > 32768 ? -512 : 512)) << "the short way round";
        EXPECT_EQ(e.velocity[0], 100 - 100 / 42 + ((g_sincos_table[u16(h + 0x4000) >> 4].cos * 3) >> 8));
        EXPECT_EQ(e.velocity[1], 3016 - 3016 / 42 + ((g_sincos_table[u16(h + 0x4000) >> 4].sin * 3) >> 8) +
                                     (g_sincos_table[u16(h + 0x1000) >> 4].sin >> 6))
            << "braked, pushed along the heading and, on the puff's frame, lifted";
        step(i16(1 - c.screen_x), 0, "turn");
        EXPECT_EQ(g->saved_height, c.heading) << "the side is picked once";
        ASSERT_TRUE(frames_until("the turn's end", 200, [&] { return e.state != enemy_gunship_state_turn; }, [&] {
            screen_at(&g->target, c.screen_x, 0);
            frame();
        }));
        EXPECT_EQ(e.angles[2], c.heading);
        e.position[0] = e.position[1] = e.position[2] = 0;  // back in view
        player_at(0, -80000);                               // far enough for the near cancel
        screen_at(&g->target, c.screen_x, 0);
        frame();
        ASSERT_EQ(e.state.get(), enemy_gunship_state_hover);
        const i32 vx = e.velocity[0];
        g->frame_counter = 2 * enemy_gunship_fire_period();
        const size_t before = shots(6).size();
        step(c.screen_x, 0, "hover");
        EXPECT_EQ(e.velocity[0], vx - (vx >> 3));
        EXPECT_NE(g->turret_angles[2], 0) << "aimed";
        EXPECT_EQ(shots(6).size(), before + 1) << c.screen_x;
        step(c.screen_x, 0, "hover");
        EXPECT_EQ(shots(6).size(), before + 1);
        EXPECT_EQ(e.state.get(), enemy_gunship_state_hover) << "it stays";
    }
}

TEST_F(WorldKinds, EveryCopySpawnsFromItsOwnRow) {
    test_support::expect_distinct_addresses({{"F8", g_enemy_f8_rows}, {"F3", g_enemy_f3_rows}});
    for (F3Copy copy : {kF3Stage2, kF3Stage5}) {
        F3Record* f = f3(0, copy);
        EXPECT_EQ(f->copy, copy);
        EXPECT_NE(f->models[0].packets.get(), nullptr);
    }
    struct Case {
        StageId stage;
        i32 file;
        F8Copy copy;
    } cases[] = {{kStage4, 155, kF8Stage4}, {kStage6, 197, kF8Stage6}};
    for (const Case& c : cases) {
        stage(c.stage);
        model_file(c.file, 3);
        auto* f = spawn<F8Record>(kind_type_id(kF8Rows[c.copy]), {0, 0, 0}, 0);
        frame();
        EXPECT_EQ(f->copy, c.copy);
        EXPECT_NE(f->models[0].packets.get(), nullptr);
    }
}

}  // namespace
