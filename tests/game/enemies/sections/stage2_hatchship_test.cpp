// Stage 2's hatch ship on the stage clock: doors, pods and core spawned on
// their frames, the core kept alive while the ship glides in, the sink's
// explosions and pod break-offs by sink timer, the view test skipped one
// frame in four, and the failures (no model, no path set, no pod type).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/enemies/sections/stage2_hatchship.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"
#include "tests/support/lock_slots.h"

namespace {

const u32 kShip = kind_type_id(kHatchshipRows[kHatchshipStage2]);
const u32 kCore = kind_type_id(kHatchshipCoreRows[kHatchshipStage2]);
const u32 kDoor = kind_type_id(kHatchshipDoorRows[kHatchshipStage2]);
const u32 kPod = stage_type_id(kHatchshipPodRow);
constexpr u32 kPodRecordSize = sizeof(SalvoTurretRecord);
constexpr u16 kExplosionType = 0x15;

// The side pods' stand-in: records of the pod's size that do nothing, and
// the spawns it saw.
std::vector<EnemyRecord*> g_pods;
i32 pod_idle(void*) { return 0; }
i32 pod_init(void* record) {
    auto* e = static_cast<EnemyRecord*>(record);
    g_pods.push_back(e);
    e->state = pod_idle;
    return 0;
}
u8 pod_crash_flag(const EnemyRecord* pod) { return reinterpret_cast<const SalvoTurretRecord*>(pod)->crash_flag; }

class Hatchship : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        g_pods.clear();
        model_entries(kHatchshipModelFile, {{kHatchshipEntry, 1},
                                            {kHatchshipDoorAEntry, 1},
                                            {kHatchshipDoorBEntry, 1},
                                            {kHatchshipEntryMirrored, 1},
                                            {kHatchshipDoorAEntryMirrored, 1},
                                            {kHatchshipDoorBEntryMirrored, 1}});
        // The core and the stage's salvo turret share a file.
        model_entries(kHatchshipCoreModelFile,
                      {{kHatchshipCoreEntry, 1}, {u32(kSalvoTurretModelEntry[kSalvoTurretStage2]), 2}});
        stage(kStage2);
        g_frame_mod4 = 0;  // no view test unless a test asks for one
    }
    void TearDown() override {
        g_frame_mod4 = 0;
        KindHarness::TearDown();
    }
    // Stage 2's list with the pod's row replaced: the stand-in, or none.
    void with_pods(bool present = true) {
        const EnemyTypeList list = g_enemy_type_lists[kStage2];
        ASSERT_LE(list.count, std::size(rows_));
        std::copy(list.rows.get(), list.rows.get() + list.count, rows_);
        rows_[kHatchshipPodRow] = present ? EnemyTypeEntry{pod_init, kPodRecordSize, 0} : EnemyTypeEntry{};
        g_enemy_type_lists[kStage2] = {rows_, list.count};
        stage(kStage2);
    }
    // Frames until the stage clock reads `clock` (one frame a tick).
    void run_to(i32 clock) {
        while (g_stage_clock < clock) {
            ++g_stage_clock;
            frame();
        }
    }
    HatchshipCoreRecord* core() {
        const auto cores = enemies(kCore);
        return cores.empty() ? nullptr : reinterpret_cast<HatchshipCoreRecord*>(cores.front());
    }
    // A ship of the set at rest in its hold state, its core alive.
    HatchshipRecord* held_ship(u32 parameter) {
        g_stage_clock = 2800;
        auto* s = spawn<HatchshipRecord>(kShip, {}, parameter);
        run_to(3300);
        EXPECT_EQ(s->header.state, enemy_hatchship_state_hold);
        return s;
    }

    static inline EnemyTypeEntry rows_[64] = {};
};

TEST_F(Hatchship, DoorsAtOncePodsAndCoreWhenTheGlideStarts) {
    with_pods();
    g_stage_clock = 2900;
    auto* s = spawn<HatchshipRecord>(kShip, {}, 0);
    frame();
    EXPECT_EQ(s->header.state, enemy_hatchship_state_wait);
    EXPECT_EQ(s->header.position[0], -25200 * 32);
    EXPECT_EQ(s->header.position[2], -7440 * 32);
    std::vector<u32> door_parameters;
    for (EnemyRecord* d : enemies(kDoor)) door_parameters.push_back(d->parameter);
    EXPECT_EQ(door_parameters, (std::vector<u32>{0, kHatchshipDoorB}));
    EXPECT_TRUE(g_pods.empty());
    EXPECT_EQ(core(), nullptr);
    run_to(2920);  // the doors start to slide, each with its sound
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{3, 10, false}), 2);
    run_to(2929);
    EXPECT_EQ(s->header.state, enemy_hatchship_state_wait);
    run_to(2930);
    EXPECT_EQ(s->header.state, enemy_hatchship_state_move);
    ASSERT_EQ(g_pods.size(), 2u);
    EXPECT_EQ(g_pods[0]->parameter, 0u);
    EXPECT_EQ(g_pods[0]->position[0], -25200 * 32 + 34560);
    EXPECT_EQ(g_pods[1]->position[0], -25200 * 32 + 59392);
    EXPECT_EQ(g_pods[1]->position[2], -7440 * 32 + 6912);
    ASSERT_NE(core(), nullptr);
    EXPECT_EQ(s->entering, 1);
    // The glide eases x toward the stop until the stop frame; y and z stay;
    // pods and core follow.
    run_to(3030);
    EXPECT_EQ(s->header.state, enemy_hatchship_state_hold);
    EXPECT_EQ(s->entering, 0);
    const i32 x = s->header.position[0];
    EXPECT_GT(x, -22832 * 32 - 2048);
    EXPECT_LE(x, -22832 * 32);
    EXPECT_EQ(s->header.position[1], 16720 * 32);
    EXPECT_EQ(s->header.position[2], -7440 * 32);
    frame();
    EXPECT_EQ(g_pods[0]->position[0], x + 34560);
    EXPECT_EQ(core()->header.position[0], x + 9728);
    EXPECT_EQ(core()->header.position[2], -7440 * 32 + 6912);
}

TEST_F(Hatchship, AMirroredShipCarriesItsPodsAndCoreOnTheOtherSide) {
    with_pods();
    HatchshipRecord* s = held_ship(0x10001);  // set 1, pods of the second style
    const i32 x = s->header.position[0];
    EXPECT_LT(x, -18832 * 32 + 2048);
    EXPECT_GE(x, -18832 * 32);
    ASSERT_EQ(g_pods.size(), 2u);
    for (EnemyRecord* pod : g_pods) EXPECT_EQ(pod->parameter, 0x1000000u);
    EXPECT_EQ(g_pods[1]->position[0], x - 59392);
    EXPECT_EQ(core()->header.position[0], x - 9728);
}

TEST_F(Hatchship, TheCoreHoldsAtZeroWhileEnteringAndDiesAtTheFirstHitAfter) {
    g_stage_clock = 2929;
    auto* s = spawn<HatchshipRecord>(kShip, {}, 2 | 0);
    run_to(3010);  // set 2 glides 3010 -> 3190
    HatchshipCoreRecord* c = core();
    ASSERT_NE(c, nullptr);
    lock_hit(&c->target, kHatchshipCoreHitPoints + 100);
    run_to(3011);
    EXPECT_EQ(c->target.hit_points, 0);
    EXPECT_EQ(c->header.state, enemy_hatchship_core_state_run);
    run_to(3190);
    ASSERT_EQ(s->header.state, enemy_hatchship_state_hold);
    const u32 score = g_players[0].score;
    const size_t effects_before = effects(kExplosionType).size();
    // Player 1 holds a lock on the core as it dies.
    test_support::PlayerLockSlots slots;
    slots.lock(&c->target);
    ASSERT_EQ(target_lock_count(&c->target), 1);
    g_vibration = {};
    g_frame_mod4 = 0;  // no view test this frame
    lock_hit(&c->target, 1);
    frame();
    EXPECT_EQ(c->destroyed, 1);
    EXPECT_EQ(c->header.state, enemy_hatchship_core_end);
    EXPECT_GT(g_players[0].score, score);
    EXPECT_EQ(effects(kExplosionType).size(), effects_before + 1);
    EXPECT_EQ(g_vibration.big_strength, 128);
    EXPECT_EQ(g_vibration.big_frames, 4);
    g_frame_mod4 = 0;
    frame();
    EXPECT_EQ(target_lock_count(&c->target), 0);
    EXPECT_FALSE(g_players[0].lock_head);
    EXPECT_EQ(s->core_destroyed, 1);
    EXPECT_EQ(s->header.state, enemy_hatchship_start_sink);
}

TEST_F(Hatchship, TheSinkBurstsOnItsTimersAndBreaksThePodsOff) {
    with_pods();
    HatchshipRecord* s = held_ship(0);
    s->core_destroyed = 1;  // as the core reports it
    g_frame_mod4 = 0;
    frame();  // into the sink
    ASSERT_EQ(s->header.state, enemy_hatchship_start_sink);
    std::vector<i16> bursts, pod0_off, pod1_off;
    size_t explosions = effects(kExplosionType).size();
    ASSERT_TRUE(frames_until("the sink's end", 100,
                             [&] { return !alive(s) || s->header.state == object_end_free_model; }, [&] {
        const i16 timer = s->timer;
        const u8 pod0 = pod_crash_flag(g_pods[0]), pod1 = pod_crash_flag(g_pods[1]);
        frame();
        if (effects(kExplosionType).size() != explosions) bursts.push_back(timer);
        explosions = effects(kExplosionType).size();
        if (!pod0 && pod_crash_flag(g_pods[0])) pod0_off.push_back(timer);
        if (!pod1 && pod_crash_flag(g_pods[1])) pod1_off.push_back(timer);
    }));
    EXPECT_EQ(bursts, (std::vector<i16>{5, 46, 47, 56, 57, 58, 59, 60, 61, 62, 63, 72, 73, 74}));
    EXPECT_EQ(pod0_off, std::vector<i16>{20});
    EXPECT_EQ(pod1_off, std::vector<i16>{25});
    // Ended on the frame after timer 74, with the strong rumble.
    EXPECT_EQ(s->timer, 75);
    EXPECT_FALSE(alive(s) && s->header.state != object_end_free_model && s->header.state != nullptr);
    // Sunk away: pushed along +x, down in z, turned about y.
    EXPECT_GT(s->header.position[0], -22832 * 32);
    EXPECT_LT(s->header.position[2], -7440 * 32);
    EXPECT_NE(s->header.angles[1], 0);
}

TEST_F(Hatchship, HoldEndsOnlyOffScreenAndSkipsTheTestOneFrameInFour) {
    HatchshipRecord* s = held_ship(0);
    HatchshipCoreRecord* c = core();
    ASSERT_NE(c, nullptr);
    // In view (the identity camera looks at the origin) it holds, whatever
    // the clock says.
    s->header.position[0] = s->header.position[1] = s->header.position[2] = 0;
    for (u32 k = 0; k < 40; ++k) {
        g_frame_mod4 = k & 3;
        run_to(g_stage_clock + 100);
    }
    EXPECT_EQ(s->header.state, enemy_hatchship_state_hold);
#ifndef NDEBUG
    // Freeing the ship now would leave its core pointing into it.
    EXPECT_DEATH(hatchship_cores_check(s, sizeof *s), "outlives the ship");
#endif
    // Out of view: not on phase 0, then on the next phase.
    s->header.position[0] = -22832 * 32;
    g_frame_mod4 = 0;
    frame();
    EXPECT_EQ(s->header.state, enemy_hatchship_state_hold);
    g_frame_mod4 = 1;
    frame();
    EXPECT_NE(s->header.state, enemy_hatchship_state_hold);
    EXPECT_FALSE(alive(c) && c->header.state == enemy_hatchship_core_state_run);
    // The core no longer points into the ship, which a debug build checks
    // as each record is freed.
    EXPECT_FALSE(alive(c) && c->entering);
    hatchship_cores_check(s, sizeof *s);
    frame(2);
    EXPECT_TRUE(enemies(kShip).empty());
    EXPECT_TRUE(enemies(kCore).empty());
}

TEST_F(Hatchship, FailuresEndQuietly) {
    struct Case {
        const char* what;
        u32 parameter;
        bool fail_model;
    };
    for (const Case& k : {Case{"path set 6", 6, false}, Case{"path set 7", 7, false}, Case{"no model", 0, true}}) {
        stage(kStage2);
        if (k.fail_model) fail_model(kHatchshipModelFile);
        const u32 draws = rand_draws();
        spawn(kShip, {}, k.parameter);
        frame(2);
        EXPECT_TRUE(enemies(kShip).empty()) << k.what;
        EXPECT_TRUE(enemies(kDoor).empty()) << k.what;
        EXPECT_EQ(rand_draws(), draws) << k.what;
    }
}

TEST_F(Hatchship, WithoutAPodTypeThePodsAreMissingAndTheRestGoesOn) {
    with_pods(false);
    HatchshipRecord* s = held_ship(0);
    EXPECT_TRUE(g_pods.empty());
    for (const ObjectHandle& h : s->pods) EXPECT_EQ(enemy_from_handle(&h), nullptr);
    EXPECT_NE(core(), nullptr);
    s->core_destroyed = 1;
    g_frame_mod4 = 0;
    frame(90);  // the whole sink, pod break-offs included
    EXPECT_TRUE(enemies(kShip).empty());
}

TEST_F(Hatchship, DoorsSlideOpenOnTheirFramesAndHold) {
    struct Case {
        u32 parameter;
        i32 z1;
        i32 stop;
    };
    for (const Case& k : {Case{2, -7280, 3150}, Case{2 | kHatchshipDoorB, -8080, 3150}, Case{5 | kHatchshipDoorB, -8560, 3070}}) {
        stage(kStage2);
        g_stage_clock = 2990;
        auto* d = spawn<HatchshipDoorRecord>(kDoor, {}, k.parameter);
        run_to(3000);
        EXPECT_EQ(d->header.state, enemy_hatchship_door_state_move) << k.parameter;
        run_to(k.stop - 1);
        EXPECT_EQ(d->header.state, enemy_hatchship_door_state_move) << k.parameter;
        run_to(k.stop);
        EXPECT_EQ(d->header.state, enemy_hatchship_door_state_hold) << k.parameter;
        EXPECT_EQ(d->header.position[2], k.z1 * 32) << k.parameter;
    }
}

}  // namespace
