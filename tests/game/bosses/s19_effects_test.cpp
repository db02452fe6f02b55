// Stage 19's boss effects: the pod ray against the pods' shields, a ray
// that cannot start, the charge's burst, the sparks' shots and the flash's
// end.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/bosses/stage19/boss19.h"
#include "game/bosses/stage19/s19_effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/shots.h"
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
    const u16 spark = u16(stage_type_id(kS19Spark));
    effect_frame(29);
    EXPECT_TRUE(effects(spark).empty());
    effect_frame();
    EXPECT_EQ(effects(spark).size(), 24u);
    const auto fired = [](u16 type) { return shots(type).size(); };
    // A spark runs in the frame it is made (its frame 0).
    effect_frame(18);
    EXPECT_EQ(fired(4) + fired(0), 0u);
    effect_frame();
    EXPECT_EQ(fired(4), 12u);
    EXPECT_EQ(fired(0), 12u);
    effect_frame(2);
    EXPECT_FALSE(alive(c));
    EXPECT_TRUE(effects(spark).empty());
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
    const u32 colour = f->colours[6 + ((g_packet_buffer_index ^ 1) & 1)];
    EXPECT_EQ(colour & 0xFF, 0u) << "the fading pair at brightness 0";
    effect_frame();
    EXPECT_FALSE(alive(f));
    EXPECT_EQ(test_support::g_alloc_live, live);
}

}  // namespace
