// Stage 4's carrier with a stand-in record for its payload: the pods,
// the turrets by tier, the crash and what the payload is told, and the
// starter's reinforcements.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include "game/enemies/kinds/payload_gunship.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/enemies/sections/stage4_carrier.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/sections/section_fixture.h"

namespace {

constexpr u32 kCarrier = stage_type_id(kCarrierRow);
constexpr u32 kPod = stage_type_id(kCarrierPodRow);
constexpr u32 kTurret = kind_type_id(kSalvoTurretRows[kSalvoTurretStage4]);

class Stage4Carrier : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage4);
        scene_file(kStage4SceneFile, {12768, 13208, 13834});
        model_entries(kSalvoTurretRows[kSalvoTurretStage4].model_file, {{.entry = 2, .objects = 2}});
        model_file(154, 2);  // the reinforcements
        // The payload gunship the carrier spawns (its stand-in replaces it).
        model_entries(kPayloadRows[0].model_file,
                      {{.entry = kPayloadFirstEntry, .objects = kPayloadFirstModels},
                       {.entry = kPayloadSecondEntry, .objects = kPayloadModels - kPayloadFirstModels}});
    }
    // A carrier with its pods and turrets made, and a stand-in payload.
    Stage4CarrierRecord* carrier() {
        g_stage_clock = 3000;
        auto* c = spawn<Stage4CarrierRecord>(kCarrier);
        frame(2);  // the carrier's init, then its children's
        if (EnemyRecord* real = enemy_from_handle(&c->payload)) real->state = nullptr;
        payload_ = fake_carrier<PayloadGunshipRecord>();
        enemy_handle_store(&c->payload, &payload_->header);
        return c;
    }
    std::vector<Stage4CarrierPodRecord*> pods() {
        std::vector<Stage4CarrierPodRecord*> out;
        for (EnemyRecord* e : enemies(kPod)) out.push_back(reinterpret_cast<Stage4CarrierPodRecord*>(e));
        return out;
    }
    // Frames with the clock moving on; the turrets held in their firing band
    // (the test's camera does not see the carrier).
    void clock_frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            for (EnemyRecord* t : enemies(kTurret)) screen_at(&reinterpret_cast<SalvoTurretRecord*>(t)->target, 0, 0);
            frame();
            ++g_stage_clock;
        }
    }
    // The payload as the carrier leaves it (a stand-in record of its kind).
    PayloadGunshipRecord* payload_ = nullptr;
};

TEST_F(Stage4Carrier, TurretsByTier) {
    struct Case {
        u8 tier;
        u32 turrets;
    } cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 4}};  // tier 3 has no third pair to mount
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tier));
        encroachment_tier(c.tier);
        Stage4CarrierRecord* carrier_record = carrier();
        auto turrets = enemies(kTurret);
        ASSERT_EQ(turrets.size(), c.turrets);
        std::vector<u32> slots;
        for (EnemyRecord* t : turrets) slots.push_back(reinterpret_cast<SalvoTurretRecord*>(t)->mount_slot);
        std::sort(slots.begin(), slots.end());
        for (u32 k = 0; k < c.turrets; ++k) EXPECT_EQ(slots[k], k + 1);
        EXPECT_EQ(pods().size(), 2u);
        for (EnemyRecord* e : enemies(kTurret)) e->state = nullptr;
        for (auto* p : pods()) p->header.state = nullptr;
        carrier_record->header.state = nullptr;
        payload_->header.state = nullptr;
        frame();
    }
}

TEST_F(Stage4Carrier, PodsAreProofBefore3400) {
    Stage4CarrierRecord* c = carrier();
    g_stage_clock = 3399;
    auto* p = pods()[0];
    lock_hit(&p->target, 100000);
    frame();
    EXPECT_EQ(p->target.hit_points, 0);
    EXPECT_EQ(p->header.state.get(), stage4_carrier_pod_run);
    EXPECT_EQ(c->pod_destroyed, 0);
}

// Every frame the carrier flies its track (at a key here: (4,408, 77,888,
// 3,000) geometry units, turned a quarter about z) and carries its pods,
// its payload and its turrets at their offsets, turned with it.
TEST_F(Stage4Carrier, ItCarriesPodsPayloadAndTurretsAlongItsTrack) {
    encroachment_tier(1);
    carrier();
    g_stage_clock = 3180;
    clock_frame();
    using Point = std::array<i32, 3>;
    auto on_carrier = [](i32 x, i32 y, i32 z) {
        return Point{4408 - 1920 - y, 77888 + x, 3000 + z};  // its own offset (0, 1,920, 0), turned
    };
    std::vector<Point> at_pods;
    for (auto* p : pods()) {
        const i32* w = p->header.position;
        EXPECT_EQ((Point{w[0] / 32, w[1] / 32, w[2] / 32}), (Point{p->carrier_matrix.t[0], p->carrier_matrix.t[1], p->carrier_matrix.t[2]}));
        at_pods.push_back({w[0] / 32, w[1] / 32, w[2] / 32});
    }
    std::sort(at_pods.begin(), at_pods.end());
    EXPECT_EQ(at_pods, (std::vector<Point>{on_carrier(-1360, 640, 0), on_carrier(1360, 640, 0)}));
    const i32* w = payload_->header.position;
    EXPECT_EQ((Point{w[0], w[1], w[2]}), ([&] {
                  Point p = on_carrier(0, -320, 320);
                  return Point{p[0] * 32, p[1] * 32, p[2] * 32};
              }()));
    std::vector<Point> mounts;
    for (EnemyRecord* e : enemies(kTurret)) {
        const Matrix& m = reinterpret_cast<SalvoTurretRecord*>(e)->mount_matrix;
        mounts.push_back({m.t[0], m.t[1], m.t[2]});
    }
    std::sort(mounts.begin(), mounts.end());
    EXPECT_EQ(mounts, (std::vector<Point>{on_carrier(-1320, -900, 80), on_carrier(1320, -900, 80)}));
}

// From 3400 one pod's kill pays 500 once and bursts both; the carrier
// crashes, tells the payload, and sets its turrets' crash flags at crash
// frame 30; the payload lands (byte 1) only below z 32,768.
TEST_F(Stage4Carrier, OnePodKillCrashesItAll) {
    encroachment_tier(1);
    Stage4CarrierRecord* c = carrier();
    g_stage_clock = 3400;
    g_players[0].score = 0;
    auto list = pods();
    lock_hit(&list[1]->target, 100000);
    clock_frame();
    EXPECT_EQ(g_players[0].score, 500u);
    EXPECT_EQ(c->pod_destroyed, 1);
    clock_frame();
    EXPECT_EQ(c->header.state.get(), stage4_carrier_crash);
    for (auto* p : list) EXPECT_EQ(p->header.state.get(), stage4_carrier_pod_burst);
    EXPECT_EQ(payload_->crash_flag, 1);
    const auto before = g_enemy_tallies;
    ASSERT_EQ(enemies(kTurret).size(), 2u);
    ASSERT_TRUE(frames_until("the crash's frame 30", 600, [&] { return c->crash_frame >= 30; }, [&] { clock_frame(); }));
    for (EnemyRecord* t : enemies(kTurret)) EXPECT_EQ(reinterpret_cast<SalvoTurretRecord*>(t)->crash_flag, 0);
    clock_frame();
    for (EnemyRecord* t : enemies(kTurret)) EXPECT_EQ(reinterpret_cast<SalvoTurretRecord*>(t)->crash_flag, 1);
    clock_frame();
    EXPECT_EQ(g_enemy_tallies.destroyed, before.destroyed + 2);
    clock_frame(200);
    EXPECT_EQ(g_players[0].score, 500u);
    EXPECT_EQ(payload_->landing_flag, kPayloadLanded);
    EXPECT_LT(payload_->header.position[2], 32768);
    EXPECT_FALSE(alive(c));
    for (auto* p : list) EXPECT_FALSE(alive(p));
}

// The burst angle halves unsigned, so the row index it picks is never
// negative, whatever the angle held.
TEST_F(Stage4Carrier, CrashBurstWithAHighAngle) {
    Stage4CarrierRecord* c = carrier();
    g_stage_clock = 3400;
    c->pod_destroyed = 1;
    clock_frame();
    ASSERT_EQ(c->header.state.get(), stage4_carrier_crash);
    c->crash_frame = 60;
    c->burst_angle = 0xFFFF;
    c->burst_step = 0;
    clock_frame();
    EXPECT_EQ(c->burst_angle, 0x7FFF);
    clock_frame(122);
    EXPECT_FALSE(alive(c));
}

TEST_F(Stage4Carrier, LeavingAt4240TellsThePayload) {
    Stage4CarrierRecord* c = carrier();
    g_stage_clock = 4079;
    clock_frame();
    EXPECT_EQ(c->header.state.get(), stage4_carrier_approach);
    clock_frame();
    EXPECT_EQ(c->header.state.get(), stage4_carrier_hold);
    g_stage_clock = 4239;
    clock_frame();
    EXPECT_EQ(payload_->landing_flag, 0);
    clock_frame();
    EXPECT_EQ(payload_->landing_flag, kPayloadCarrierLeft);
    EXPECT_EQ(payload_->crash_flag, 0);
    clock_frame(2);
    EXPECT_FALSE(alive(c));
    for (auto* p : pods()) EXPECT_FALSE(alive(p));
}

// After a pod kill the starter sends a generator (parameter 7), then one
// (parameter 1) on every 11th frame without a row-6 enemy; none from 3900.
TEST_F(Stage4Carrier, StarterReinforces) {
    constexpr u32 kGenerator = stage_type_id(kReinforcementGeneratorRow);
    constexpr u32 kReinforcement = stage_type_id(kReinforcementRow);
    g_stage_clock = 3000;
    EnemyRecord* starter = spawn(stage_type_id(kCarrierStarterRow), {}, 0, 1);
    frame(2);
    auto carriers = enemies(kCarrier);
    ASSERT_EQ(carriers.size(), 1u);
    auto clear = [&] {
        for (u32 type : {kGenerator, kReinforcement})
            for (EnemyRecord* e : enemies(type)) e->state = nullptr;
    };
    auto parameters = [&] {
        std::vector<u32> out;
        for (EnemyRecord* e : enemies(kGenerator)) out.push_back(e->parameter);
        return out;
    };
    frame();
    EXPECT_TRUE(parameters().empty());
    reinterpret_cast<Stage4CarrierRecord*>(carriers[0])->pod_destroyed = 1;
    frame();
    EXPECT_EQ(parameters(), std::vector<u32>{7});
    EXPECT_EQ(starter->state.get(), stage4_carrier_reinforcer);
    clear();
    // A row-6 enemy alive holds it back.
    EnemyRecord* f6 = fake_carrier<EnemyRecord>();
    f6->type_id = u16(kReinforcement);
    frame(30);
    EXPECT_TRUE(parameters().empty());
    f6->state = nullptr;
    u32 n = 0;
    ASSERT_TRUE(frames_until("the first launch", 20, [&] { return !parameters().empty(); }, [&] {
        frame();
        ++n;
    }));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(parameters(), std::vector<u32>{1});
    clear();
    g_stage_clock = 3900;
    frame(20);
    EXPECT_TRUE(parameters().empty());
    EXPECT_FALSE(alive(starter));
}

}  // namespace
