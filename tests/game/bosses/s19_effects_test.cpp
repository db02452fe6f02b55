// Stage 19's boss effects: the pod ray against the pods' shields, a ray
// that cannot start, the charge's burst, the sparks' shots and the flash's
// end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include "game/bosses/stage19/boss19.h"
#include "game/bosses/stage19/s19_effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/shots.h"
#include "game/render/projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/runtime/display.h"
#include "tests/support/boss_harness.h"
#include "tests/support/boss_objects_fixture.h"
#include "tests/support/listed_heap_fake.h"

namespace {

// What a pod hands its ray: its position and angle word, and the done byte.
struct PodLink {
    LongVector position;
    i32 angle;
    u8 done;
};

// An angle difference (4,096 a turn) as the shorter way round.
i32 turn(i32 difference) { return ((difference + 2048) & 4095) - 2048; }

class S19Effects : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        stage(kStage19);
        file_bytes(kBoss19ModelFile, test_support::boss19_fight_file());
        b = start_boss<Boss19Work>({g_boss19_task_row, boss19_release}, boss19_state_final_setup);
        ASSERT_NE(b, nullptr);
        pod = fake_owner<PodLink>();
    }
    // A ray of the pod at `angle` (4,096 x 256 a turn), after its init.
    S19RayEffect* ray(i32 angle = 0) {
        auto* r = reinterpret_cast<S19RayEffect*>(spawn_effect(stage_type_id(kS19Ray)));
        EXPECT_NE(r, nullptr);
        if (!r) return nullptr;
        pod->angle = angle;
        r->link.position = &pod->position;
        r->link.angle = &pod->angle;
        r->link.done = &pod->done;
        r->link.offset = 0;
        r->link.stop = 0;
        effect_frame();
        return r;
    }
    // Pod n's shield up: a plate of x +-1,152 and y +-4,096 about a centre.
    SatelliteUnitRecord* shield(i32 n, LongVector centre) {
        SatelliteSlot& s = b->pods[n];
        auto* u = reinterpret_cast<SatelliteUnitRecord*>(s.unit.get());
        s.active = 1;
        SatelliteBox& box = u->box_out;
        box = {};
        for (i32 i = 0; i < 3; ++i) box.to_unit.m[i][i] = box.back.m[i][i] = 4096;
        box.to_unit.t[0] = centre.x, box.to_unit.t[1] = centre.y;
        box.back.t[0] = -centre.x, box.back.t[1] = -centre.y;
        box.x0 = -1152, box.x1 = 1152, box.y0 = -4096, box.y1 = 4096;
        return u;
    }

    Boss19Work* b = nullptr;
    PodLink* pod = nullptr;
};

TEST_F(S19Effects, AnUnblockedRayEnds131072FromItsPod) {
    S19RayEffect* r = ray(1024 * 256);  // a quarter turn: along +y
    effect_frame();
    EXPECT_EQ(r->ends.end.x, 0);
    EXPECT_EQ(r->ends.end.y, 131072);
    EXPECT_EQ(r->ends.start.y, 1536) << "the muzzle, (4,096 x 6 >> 4) & ~255 out";
    EXPECT_EQ(r->angle, 1024u * 256) << "its angle word, for the muzzle flash";
    EXPECT_EQ(r->hit, 0);
    EXPECT_EQ(b->loop_sound_now, 1);
    EXPECT_EQ(effects(u16(stage_type_id(kS19Muzzle))).size(), 1u) << "its muzzle flash";
}

TEST_F(S19Effects, AShieldBlocksTheRayWhereItEnters) {
    shield(2, {40000, 0, 0});
    shield(4, {90000, 0, 0});  // further along: the nearer one decides
    g_vibration = {};
    S19RayEffect* r = ray();
    effect_frame();
    EXPECT_EQ(r->ends.end.x, 40000 - 1152);
    EXPECT_EQ(r->ends.end.y, 0);
    EXPECT_EQ(r->hit, 1);
    EXPECT_EQ(b->pods[2].shake, 1) << "the blocking pod learns of the hit";
    EXPECT_EQ(b->pods[4].shake, 0);
    EXPECT_EQ(b->loop_sound_now, 1 | 2);
    EXPECT_EQ(g_vibration.big_strength, 104);
    // The shield goes down: the ray reaches its full length again.
    b->pods[2].active = b->pods[4].active = 0;
    effect_frame();
    EXPECT_EQ(r->ends.end.x, 131072);
    EXPECT_EQ(r->hit, 0);
}

TEST_F(S19Effects, AStoppedRayFadesOutAndFreesItsInstance) {
    const int live = test_support::g_alloc_live;
    S19RayEffect* r = ray();
    r->link.stop = 1;
    effect_frame(121);
    EXPECT_TRUE(alive(r));
    effect_frame(30);  // the muzzle flash is long gone too
    EXPECT_FALSE(alive(r));
    EXPECT_EQ(test_support::g_alloc_live, live);
}

TEST_F(S19Effects, ARayThatCannotStartTellsItsPod) {
    fail_allocation(1);
    S19RayEffect* r = ray();
    EXPECT_EQ(pod->done, 1);
    EXPECT_FALSE(alive(r));
}

// A charge dropped on the play plane arrives at once and bursts into 24
// sparks 30 frames later; the sparks fire shot types 4 and 0 in turn at
// their frame 19.
TEST_F(S19Effects, AChargeOnThePlaneBurstsAfter30Frames) {
    auto* c = reinterpret_cast<S19ChargeEffect*>(spawn_effect(stage_type_id(kS19Charge)));
    ASSERT_NE(c, nullptr);
    c->header.position[0] = 1000, c->header.position[1] = 2000, c->header.position[2] = 0;
    effect_frame();  // init
    EXPECT_EQ(c->duration, 1);
    effect_frame();
    EXPECT_EQ(c->arrived, 1);
    // Its colour row steps through the two tables in turn every second
    // frame of the wait, from the coloured end toward the dark one.
    const auto row = [c] { return vram_read(816, 283 + c->colour_slot); };
    EXPECT_EQ(row(), 0x7E1F);
    effect_frame(3);
    EXPECT_EQ(row(), 0x7FE0) << "step 1: the second table";
    effect_frame(26);
    EXPECT_EQ(row(), 0x18C6) << "step 14";
    const u16 spark = u16(stage_type_id(kS19Spark));
    EXPECT_TRUE(effects(spark).empty());
    effect_frame();
    EXPECT_EQ(effects(spark).size(), 24u);
    const auto fired = [](u16 type) { return shots(type).size(); };
    effect_frame();
    EXPECT_TRUE(alive(c));
    effect_frame();
    EXPECT_FALSE(alive(c)) << "the charge ends two frames after its burst";
    // A spark runs in the frame it is made (its frame 0).
    effect_frame(16);
    EXPECT_EQ(fired(4) + fired(0), 0u);
    effect_frame();
    EXPECT_EQ(fired(4), 12u);
    EXPECT_EQ(fired(0), 12u);
    effect_frame(2);
    EXPECT_TRUE(effects(spark).empty());
}

TEST_F(S19Effects, TheRingsSparksStandOnACircleFacingOutAndFireAtItsCentre) {
    auto* c = reinterpret_cast<S19ChargeEffect*>(spawn_effect(stage_type_id(kS19Charge)));
    ASSERT_NE(c, nullptr);
    const LongVector centre{3000, -2000, 0};
    c->header.position[0] = centre.x, c->header.position[1] = centre.y, c->header.position[2] = centre.z;
    effect_frame(32);  // init, arrival, then frame 30 of the wait: the burst
    const std::vector<EffectRecord*> ring = effects(u16(stage_type_id(kS19Spark)));
    ASSERT_EQ(ring.size(), 24u);
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{18, 11, false}), 1);
    // The ring lies flat (a charge on the plane has not turned) at
    // (72 + 256) x 32 from the centre, its first spark 85 units round.
    for (i32 k = 0; k < 24; ++k) {
        const auto* spark = reinterpret_cast<const S19SparkEffect*>(ring[k]);
        const i32 dx = spark->header.position[0] - centre.x, dy = spark->header.position[1] - centre.y;
        EXPECT_NEAR(std::hypot(double(dx), double(dy)), 328 * 32, 64) << k;
        const i32 bearing = fixed_atan2(dy, dx);
        EXPECT_NEAR(turn(bearing - (k * 4096 / 24 + 85)), 0, 2) << k;
        EXPECT_NEAR(turn(spark->heading - bearing), 0, 2) << "pointing outward";
        EXPECT_EQ(spark->size, 72 * 256);
        EXPECT_EQ(spark->parity, k & 1);
    }
    effect_frame(19);
    for (u16 type : {u16(0), u16(4)})
        for (const ShotRecord* shot : shots(type)) {
            const i32 inward = fixed_atan2(centre.y - shot->position[1], centre.x - shot->position[0]);
            EXPECT_NEAR(turn((shot->angle >> 4) - inward), 0, 2) << "each shot flies at the ring's centre";
        }
    EXPECT_EQ(shots(0).size() + shots(4).size(), 24u);
}

TEST_F(S19Effects, AChargeTravelsOneFrameFor512BelowThePlane) {
    struct Case {
        i32 z;
        i32 frames;
    };
    for (const Case& k : {Case{-5120, 10}, Case{-512, 1}, Case{-700, 1}, Case{-40960, 80}}) {
        auto* c = reinterpret_cast<S19ChargeEffect*>(spawn_effect(stage_type_id(kS19Charge)));
        ASSERT_NE(c, nullptr);
        c->header.position[0] = 0, c->header.position[1] = 0, c->header.position[2] = k.z;
        effect_frame();  // init
        EXPECT_EQ(c->duration, k.frames) << k.z;
        i32 frames = 0;
        ASSERT_TRUE(frames_until("the arrival", 200, [&] { return c->arrived != 0; }, [&] { effect_frame(), ++frames; }))
            << k.frames;
        EXPECT_EQ(frames, k.frames + 1) << "from its start in frame 0 to the target in frame d";
        EXPECT_EQ(c->header.position[0], c->target.x);
        EXPECT_EQ(c->header.position[1], c->target.y);
        EXPECT_EQ(c->header.position[2], 0);
        EXPECT_TRUE(c->target.x != 0 || c->target.y != 0) << "a random point of the playfield";
        // Turned on the way: half a turn about x, and a whole one about y, more the deeper it starts.
        EXPECT_EQ(c->angle_x, 524288 - k.z * 4);
        EXPECT_EQ(std::abs(c->angle_y), 1048576 - k.z * 8);
        EXPECT_EQ(c->shape.width, 144);
        EXPECT_EQ(c->colours[0], 0x2E808080u);
        effect_frame(40);
    }
}

TEST_F(S19Effects, ASparksSizeShrinksWithItsDepth) {
    struct Case {
        i32 z;  // world units below the plane
    };
    for (const Case& k : {Case{0}, Case{-20000}}) {
        auto* s = reinterpret_cast<S19SparkEffect*>(spawn_effect(stage_type_id(kS19Spark)));
        ASSERT_NE(s, nullptr);
        s->header.position[0] = 0, s->header.position[1] = 0, s->header.position[2] = k.z;
        s->heading = 0;
        s->size = 72 * 256;
        s->parity = 0;
        const u32 buffer = g_packet_buffer_index & 1;
        effect_frame();
        const i32 depth = eye_view_point({0, 0, k.z >> 5}).z;
        const PacketFT4& q = s->quads[buffer];
        // Half a side: 72 x 88 / (depth / 4) pixels.
        EXPECT_EQ((q.xy3.x - q.xy0.x) / 2, 72 * 88 / (depth / 4)) << k.z;
        effect_frame(20);
    }
}

TEST_F(S19Effects, ASparkThatCannotBeProjectedStillFires) {
    auto* s = reinterpret_cast<S19SparkEffect*>(spawn_effect(stage_type_id(kS19Spark)));
    ASSERT_NE(s, nullptr);
    s->header.position[0] = 0, s->header.position[1] = 0, s->header.position[2] = 0x7FFFFF00;  // behind the eye
    s->heading = 1024;
    s->size = 72 * 256;
    s->parity = 0;
    effect_frame(20);
    EXPECT_EQ(shots(4).size(), 1u);
}

TEST_F(S19Effects, TheFlashFadesAndEnds) {
    const int live = test_support::g_alloc_live;
    auto* f = reinterpret_cast<S19FlashEffect*>(spawn_effect(stage_type_id(kS19Flash)));
    ASSERT_NE(f, nullptr);
    f->follow = &b->glow.position;
    f->brightness = f->initial_brightness = 40;
    f->size = 64;
    effect_frame();  // init
    effect_frame(5);
    EXPECT_TRUE(alive(f));
    EXPECT_EQ(f->brightness, 0);
    EXPECT_EQ(f->shape.radius, 5 * 24) << "it grows as it fades";
    const u32 colour = f->colours[6 + ((g_packet_buffer_index ^ 1) & 1)];
    EXPECT_EQ(colour & 0xFF, 0u) << "the fading pair at brightness 0";
    effect_frame();
    EXPECT_FALSE(alive(f));
    EXPECT_EQ(test_support::g_alloc_live, live);
}

}  // namespace
