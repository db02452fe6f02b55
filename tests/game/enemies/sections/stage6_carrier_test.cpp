// Stage 6's carrier and its pods: the launcher and battle modes by tier,
// the phase schedule and its fire, the core's kill and the pods' fate, and
// the motion tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>
#include "game/enemies/sections/stage6_carrier.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/sections/section_fixture.h"

namespace {

constexpr u32 kCarrier = stage_type_id(kS6CarrierRow);
constexpr u32 kPod = stage_type_id(kS6CarrierPodRow);
constexpr u32 kGenerator = stage_type_id(kS6FormationGeneratorRow);

class Stage6Carrier : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage6);
        scene_file(kStage6SceneFile, {2, 1082, 2112, 4358, 5628, 7320, 7740, 7872});
        model_file(191, 1);  // the F10 fighters the starter's generator releases
        g_stage_clock = 0;
    }
    Stage6CarrierRecord* carrier(u8 tier) {
        encroachment_tier(tier);
        auto* c = spawn<Stage6CarrierRecord>(kCarrier);
        frame(2);  // the carrier's init, then its pods'
        return c;
    }
    std::vector<Stage6CarrierPodRecord*> pods() {
        std::vector<Stage6CarrierPodRecord*> out;
        for (EnemyRecord* e : enemies(kPod)) out.push_back(reinterpret_cast<Stage6CarrierPodRecord*>(e));
        return out;
    }
    void clock_frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            frame();
            ++g_stage_clock;
        }
    }
    // Ends the carrier and its pods.
    void end_all(Stage6CarrierRecord* c) {
        for (auto* p : pods()) p->header.state = nullptr;
        c->header.state = nullptr;
        frame();
    }
    // Holds the carrier where it is, idle.
    void hold_still(Stage6CarrierRecord* c) {
        c->header.state = carrier_idle;
        c->falling = 1;
        for (i32& v : c->header.velocity) v = 0;
        frame();
    }
    // Runs the entrance out: true once the carrier left carrier_enter.
    void finish_entrance(Stage6CarrierRecord* c) {
        EXPECT_TRUE(frames_until("the entrance's end", 400, [&] { return c->header.state.get() != carrier_enter; },
                                 [&] { clock_frame(); }));
    }
};

u32 sum(const auto& table) { return std::accumulate(std::begin(table), std::end(table), 0u); }

// Each table: its length, its sum, its ends and its peak, rising then falling.
template <class T, std::size_t N>
void expect_bell(const T (&t)[N], u32 total, i32 first, i32 last, i32 peak) {
    EXPECT_EQ(sum(t), total);
    EXPECT_EQ(t[0], first);
    EXPECT_EQ(t[N - 1], last);
    const auto top = std::max_element(std::begin(t), std::end(t));
    EXPECT_EQ(*top, peak);
    EXPECT_TRUE(std::is_sorted(std::begin(t), top + 1));
    EXPECT_TRUE(std::is_sorted(top, std::end(t), std::greater<>()));
}

TEST_F(Stage6Carrier, MotionTables) {
    // Indexed by the remaining count: the first entry read is [359].
    expect_bell(kStage6SpinIn, 0x8000, 0, 1, 181);
    EXPECT_EQ(std::accumulate(kStage6SpinIn, kStage6SpinIn + 180, 0u), 0x4000u);
    EXPECT_EQ(kStage6SpinIn[179], 181);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(kStage6SpinIn[n], 0);
    expect_bell(kCarrierPodSlide, 3072, 3, 3, 99);
    expect_bell(kCarrierPodSwing, 16384, 18, 18, 529);
}

// Launcher frames 0, 180 and 360 each send two formation generators from
// their hatches, with their parameters; the carrier has no target and
// never counts on the gauge, and the entrance ends on a z angle of 0.
TEST_F(Stage6Carrier, TierZeroLaunchesSixGenerators) {
    Stage6CarrierRecord* c = carrier(0);
    EXPECT_TRUE(pods().empty());
    EXPECT_EQ(c->battle, 0);
    finish_entrance(c);
    ASSERT_EQ(c->header.state.get(), carrier_launch_state);
    EXPECT_EQ(c->header.angles[2], 0);
    struct Launch {
        i32 frame;
        u32 parameter;
        LongVector at;
    };
    std::vector<Launch> seen;
    for (i32 f = 0; f <= 400 && alive(c); ++f) {
        clock_frame();
        for (EnemyRecord* g : enemies(kGenerator)) {
            seen.push_back({f, g->parameter, {g->position[0], g->position[1], g->position[2]}});
            g->state = nullptr;
        }
    }
    struct Expected {
        i32 frame, hatch;
        u32 parameter;
    } expected[] = {{0, 2, 0x410},     {0, 3, 0x10410},   {180, 0, 0x2040c},
                    {180, 1, 0x3040c}, {360, 2, 0x40412}, {360, 3, 0x50412}};
    ASSERT_EQ(seen.size(), 6u);
    constexpr i32 kHatchX[4] = {-32256, 32256, -32256, 32256};
    constexpr i32 kHatchZ[4] = {37120, 14080, -14080, -37120};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(seen[k].frame, expected[k].frame);
        EXPECT_EQ(seen[k].parameter, expected[k].parameter);
        // The identity camera: the hatch's offset shows unturned, from the
        // path's first point (z offset -0x2000).
        EXPECT_EQ(seen[k].at.x, -10240 * 32 + kHatchX[expected[k].hatch]);
        EXPECT_EQ(seen[k].at.y, 57920 * 32 - 217088);
        EXPECT_EQ(seen[k].at.z, -648960 * 32 - 0x2000 + kHatchZ[expected[k].hatch]);
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    EXPECT_EQ(c->alive, 0);
}

i32 resting_shot(void*) { return 0; }

// The global bullet's row, which the game's top floor installs, for one test.
struct BulletRow {
    const ObjectTypeEntry saved = g_shot_types[kShotSpinningBullet];
    BulletRow() { g_shot_types[kShotSpinningBullet] = {resting_shot, sizeof(ShotRecord)}; }
    ~BulletRow() { g_shot_types[kShotSpinningBullet] = saved; }
};

// The path's keys 5 and 17 (frames 3000 and 3720), the z offset of -0x2000
// added; after the last key it stays where it is.
TEST_F(Stage6Carrier, FollowsItsPathToTheLastKey) {
    g_stage_clock = 3000;
    Stage6CarrierRecord* c = carrier(0);
    auto expect_at = [&](i32 z) {
        EXPECT_EQ(c->header.position[0], -10240 * 32);
        EXPECT_EQ(c->header.position[1], 57920 * 32);
        EXPECT_EQ(c->header.position[2], z * 32 - 0x2000);
    };
    expect_at(-635360);
    g_stage_clock = 3720;
    frame();
    expect_at(-400800);
    g_stage_clock = 3721;
    frame();
    expect_at(-400800);
    end_all(c);
}

// Past its path the carrier stays where it is put: drawn there during its
// entrance. The entrance lasts 360 frames, out of view too;
// after it, out of view, the carrier ends. In battle mode it leads into 90
// frames of phase 1, whose first volley comes on its 16th frame (with the
// core at the playfield's centre, so that the volley is fired).
TEST_F(Stage6Carrier, EntranceIsDrawnAndLeadsIntoPhaseOne) {
    const BulletRow bullets;
    for (u8 tier : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(tier));
        g_stage_clock = 4000;
        Stage6CarrierRecord* c = carrier(tier);
        const i32 at[3] = {5120, -2560, 0};
        for (int i = 0; i < 3; ++i) c->header.position[i] = at[i];
        frame();
        ASSERT_EQ(c->header.state.get(), carrier_enter);
        expect_drawn_at(c->models[0], at);
        if (tier == 0) c->header.position[0] = 40000000;
        g_frame_mod4 = tier == 0 ? 1 : 0;
        i32 entrance = 2;  // carrier() ran the first entrance frame
        ASSERT_TRUE(frames_until("the entrance's end", 400, [&] { return c->header.state.get() != carrier_enter; }, [&] {
            clock_frame();
            // Halfway it has turned a quarter, the angle rising.
            if (entrance + 1 == 180) {
                EXPECT_EQ(c->header.angles[2], tier == 0 ? 0xC000 : 0x4000);
            }
            ++entrance;
        }));
        EXPECT_EQ(entrance, 360);
        if (tier == 0) {
            frame(2);
            EXPECT_FALSE(alive(c));
            g_frame_mod4 = 0;
            continue;
        }
        ASSERT_EQ(c->header.state.get(), carrier_attack1);
        for (int i = 0; i < 3; ++i) c->header.position[i] -= c->core_point[i];  // the muzzle in view
        player_at(0x8000, 0);
        i32 first_volley = 0, frames = 0;
        ASSERT_TRUE(frames_until("the first attack's end", 200, [&] { return c->header.state.get() != carrier_attack1; },
                                 [&] {
                                     clock_frame();
                                     ++frames;
                                     if (first_volley == 0 && !shots(0).empty()) first_volley = frames;
                                 }));
        EXPECT_EQ(frames, 90);
        EXPECT_EQ(first_volley, 16);
        for (ShotRecord* r : shots(0)) r->state = nullptr;
        shot_frame();
        end_all(c);
    }
}

// A part's matrix is the structure's turn after the part's own, placed at
// the structure's position plus the turned mount: a carrier turned a
// quarter about z, a part turned half a turn about x (its y and z axes
// reversed).
TEST(Stage6Parts, APartTurnsAfterItsStructure) {
    EnemyRecord e{};
    e.angles[2] = 0x4000;
    const i32 position[3] = {100000, -200000, 300000};
    for (int i = 0; i < 3; ++i) e.position[i] = position[i];
    const u16 part[3] = {0x8000, 0, 0};
    const i32 mount[3] = {4096, 8192, -1024};
    const Matrix out = stage6_part_matrix(e, part, mount);
    Matrix quarter{};
    rot_matrix_zyx(0x400, 0, 0, &quarter);
    ASSERT_EQ(std::abs(quarter.m[1][0]), 4096);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.m[i][0], quarter.m[i][0]);
        EXPECT_EQ(out.m[i][1], -quarter.m[i][1]);
        EXPECT_EQ(out.m[i][2], -quarter.m[i][2]);
    }
    EXPECT_EQ(out.t[0], position[0] + quarter.m[0][1] * 2);  // the mount's y turned onto x
    EXPECT_EQ(out.t[1], position[1] + quarter.m[1][0]);      // its x onto y
    EXPECT_EQ(out.t[2], position[2] - 1024);
}

// Tiers 1 and 2: four pods on mounts 3..0, their first-shot delays dealt
// {0, 30, 60, 90} in some order; the entrance ends on half a turn.
TEST_F(Stage6Carrier, BattleModeDealsPodDelays) {
    for (u8 tier : {u8(1), u8(2)}) {
        SCOPED_TRACE(int(tier));
        const auto appeared = g_enemy_tallies.appeared;
        Stage6CarrierRecord* c = carrier(tier);
        EXPECT_EQ(c->battle, 1);
        EXPECT_EQ(c->target.hit_points, kS6CarrierHitPoints);
        EXPECT_EQ(g_enemy_tallies.appeared, appeared + 1);
        EXPECT_TRUE(c->target.flags & kTargetCameraRelative);
        // The body sphere touches the ship alone, and no weapon.
        EXPECT_EQ(c->shape.flags & (kShapeNoBodyTest | kShapeArmoured), kShapeNoBodyTest | kShapeArmoured);
        auto list = pods();
        ASSERT_EQ(list.size(), 4u);
        std::vector<i16> delays;
        std::vector<u32> mounts;
        for (auto* p : list) {
            delays.push_back(p->fire_delay);
            mounts.push_back(p->header.parameter);
        }
        std::sort(delays.begin(), delays.end());
        std::sort(mounts.begin(), mounts.end());
        EXPECT_EQ(delays, (std::vector<i16>{0, 30, 60, 90}));
        EXPECT_EQ(mounts, (std::vector<u32>{0, 1, 2, 3}));
        finish_entrance(c);
        EXPECT_EQ(c->header.state.get(), carrier_attack1);
        EXPECT_EQ(c->header.angles[2], 0x8000);
        EXPECT_EQ(c->phase, 1);
        for (auto* p : list) EXPECT_EQ(p->header.angles[2], 0x8000);  // turned with the carrier
        for (auto* p : list) p->header.state = nullptr;
        c->header.state = nullptr;
        frame();
    }
}

// attack2b's end: a core at 896 or more releases the pods and goes on to
// phase 3; below it skips to phase 4 with the pods still in.
TEST_F(Stage6Carrier, Attack2bBranchesAt896) {
    struct Case {
        i32 hit_points;
        ObjectState* next;
        u8 released;
        u8 phase;
        ObjectState* after;
    } cases[] = {{896, carrier_pause2, 1, 3, carrier_attack3}, {895, carrier_pause3, 0, 4, carrier_attack4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hit_points);
        Stage6CarrierRecord* c = carrier(1);
        c->header.state = carrier_attack2b;
        c->phase = 2;
        c->timer = 1;
        c->target.hit_points = k.hit_points;
        clock_frame();
        EXPECT_EQ(c->header.state.get(), k.next);
        for (auto* p : pods()) EXPECT_EQ(p->released, k.released);
        clock_frame(k.released ? 30 : 60);
        EXPECT_EQ(c->header.state.get(), k.after);
        EXPECT_EQ(c->phase, k.phase);
        end_all(c);
    }
}

// The core's kill pays 2,000, starts the wreck and the fall; the pods go up
// with it on the next frame unscored. Killed after the track's last key it
// keeps the velocity of the track's last frame.
TEST_F(Stage6Carrier, CoreKillWrecksThePodsUnscored) {
    Stage6CarrierRecord* c = carrier(2);
    c->header.state = carrier_idle;
    g_stage_clock = 3800;
    g_players[0].score = 0;
    lock_hit(&c->target, kS6CarrierHitPoints + 1);
    clock_frame();
    EXPECT_EQ(g_players[0].score, 2000u);
    EXPECT_EQ(c->header.state.get(), carrier_wreck);
    EXPECT_EQ(c->falling, 1);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    // The starter of the section after it (type 4137), once.
    EXPECT_EQ(stage_type_id(kS6GeneratorStarterRow), 4137u);
    EXPECT_EQ(enemies(stage_type_id(kS6GeneratorStarterRow)).size(), 1u);
    i32 last[3], before[3];
    stage6_path_point(stage6_carrier_path(), kS6CarrierPathEnd, last);
    stage6_path_point(stage6_carrier_path(), kS6CarrierPathEnd - 1, before);
    EXPECT_EQ(c->header.velocity[2], last[2] - before[2] - ((last[2] - before[2]) >> 9));
    EXPECT_GT(c->header.velocity[2], 0);
    // Falling, it moves by its velocity, whose z loses 1/512 a frame.
    const i32 z = c->header.position[2], vz = c->header.velocity[2];
    clock_frame();
    EXPECT_EQ(c->header.position[2], z + vz);
    EXPECT_EQ(c->header.velocity[2], vz - (vz >> 9));
    for (auto* p : pods()) EXPECT_EQ(p->header.state.get(), carrier_pod_wreck);
    clock_frame(130);
    EXPECT_EQ(g_players[0].score, 2000u);
    EXPECT_EQ(c->header.state.get(), carrier_drift);
    EXPECT_TRUE(pods().empty());
}

// The phases' pauses by rank, and the pods' shots: below rank 64 three
// counted and none fired; from 64 each with parameter ((2 rank - 2) & ~15)
// + 0x3c0 | 2.
TEST_F(Stage6Carrier, FireByRank) {
    struct Case {
        u16 rank;
        u8 phase;
        i16 fire_timer;
    } cases[] = {{0, 4, 4}, {128, 4, 2}, {0, 3, 18}, {64, 1, 54}, {192, 2, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "rank " << k.rank << " phase " << int(k.phase));
        g_rank = k.rank;
        Stage6CarrierRecord* c = carrier(1);
        c->header.state = carrier_attack4;
        c->timer = 100;
        c->phase = k.phase;
        c->fire_timer = 0;
        clock_frame();
        EXPECT_EQ(c->fire_timer, k.fire_timer);
        end_all(c);
        for (ShotRecord* s : shots(0)) s->state = nullptr;
        for (ShotRecord* s : shots(4)) s->state = nullptr;
        for (ShotRecord* s : shots(u16(stage_type_id(kS6SpinningBar)))) s->state = nullptr;
        shot_frame();
    }
    for (u16 rank : {u16(63), u16(64)}) {
        SCOPED_TRACE(rank);
        g_rank = rank;
        Stage6CarrierRecord* c = carrier(1);
        auto* p = pods()[0];
        // The carrier held where this pod's muzzle meets the playfield's
        // centre, the player well away from it.
        hold_still(c);
        for (int i = 0; i < 3; ++i) c->header.position[i] -= p->pod_point[i];
        player_at(0, 30000);
        p->header.state = carrier_pod_fire_state;
        std::vector<u32> fired;
        ASSERT_TRUE(frames_until("the pod's idle", 400, [&] { return p->header.state.get() != carrier_pod_fire_state; },
                                 [&] {
                                     p->fire_delay = std::min<i16>(p->fire_delay, 1);
                                     clock_frame();
                                     for (ShotRecord* s : shots(u16(stage_type_id(kS6HomingDart)))) {
                                         fired.push_back(s->parameter);
                                         s->state = nullptr;
                                     }
                                     shot_frame();
                                 }));
        EXPECT_EQ(p->header.state.get(), carrier_pod_idle);
        EXPECT_EQ(p->shots_left, 0);
        if (rank < 64)
            EXPECT_TRUE(fired.empty());
        else
            EXPECT_EQ(fired, (std::vector<u32>{0x432, 0x432, 0x432}));
        end_all(c);
    }
}

// Phase 1's volley: five salvoes of three, centred on the player, 2 (0xb00
// - rank) apart from one edge to the other; the second and third of each
// salvo 0x201..0x400 to either side of the first.
TEST_F(Stage6Carrier, PhaseOneVolleyFansAroundThePlayer) {
    const BulletRow bullets;
    for (u16 rank : {u16(0), u16(128)}) {
        SCOPED_TRACE(rank);
        g_rank = rank;
        Stage6CarrierRecord* c = carrier(1);
        hold_still(c);
        // The core held at the playfield's centre, the player straight to
        // the right of its muzzle: aim 0.
        for (int i = 0; i < 3; ++i) c->header.position[i] -= c->core_point[i];
        frame();
        const LongVector muzzle = stage6_muzzle(c->core_point);
        player_at(muzzle.x + 0x8000, muzzle.y);
        c->header.state = carrier_attack1;
        c->timer = 100;
        c->phase = 1;
        c->fire_timer = 0;
        clock_frame();
        const auto fired = shots(0);
        ASSERT_EQ(fired.size(), 15u);
        const i32 s = 0xb00 - rank;
        for (int salvo = 0; salvo < 5; ++salvo) {
            SCOPED_TRACE(salvo);
            const i32 d = (salvo - 2) * s;
            auto off = [&](int k) { return i16(fired[salvo * 3 + k]->angle - u16(d)); };
            EXPECT_EQ(off(0), 0);
            EXPECT_GE(off(1), -0x400);
            EXPECT_LE(off(1), -0x201);
            EXPECT_GE(off(2), 0x201);
            EXPECT_LE(off(2), 0x400);
        }
        for (ShotRecord* r : fired) r->state = nullptr;
        shot_frame();
        end_all(c);
    }
}

// Released pods slide out of their bays along their mount's diagonal (3,072
// each way), then swing a quarter turn while sliding back in, and fire.
TEST_F(Stage6Carrier, ReleasedPodsSlideOutAndSwing) {
    Stage6CarrierRecord* c = carrier(1);
    c->header.state = carrier_idle;
    struct Start {
        Stage6CarrierPodRecord* pod;
        i32 x, z;
        u16 turn;
    };
    std::vector<Start> start;
    for (auto* p : pods()) start.push_back({p, p->mount[0], p->mount[2], p->mount_angles[0]});
    ASSERT_EQ(start.size(), 4u);
    constexpr i32 kSlideX[4] = {1, -1, 1, -1}, kSlideZ[4] = {1, 1, -1, -1};
    for (auto& k : start) k.pod->released = 1;
    frame(62);
    for (const auto& k : start) {
        SCOPED_TRACE(k.pod->header.parameter);
        ASSERT_EQ(k.pod->header.state.get(), carrier_pod_swing);
        EXPECT_EQ(k.pod->mount[0] - k.x, kSlideX[k.pod->header.parameter] * 3072);
        EXPECT_EQ(k.pod->mount[2] - k.z, kSlideZ[k.pod->header.parameter] * 3072);
    }
    frame(61);
    for (const auto& k : start) {
        SCOPED_TRACE(k.pod->header.parameter);
        EXPECT_EQ(k.pod->header.state.get(), carrier_pod_fire_state);
        EXPECT_EQ(k.pod->mount[0], k.x);
        EXPECT_EQ(k.pod->mount[2], k.z);
        EXPECT_EQ(u16(k.turn - k.pod->mount_angles[0]), 0x4000);
    }
}

// A pod's mount beyond its table ends it at once; a pod left in its bay
// ends with its carrier.
TEST_F(Stage6Carrier, PodMountsAreCheckedAndPodsEndWithTheCarrier) {
    auto* stray = spawn<Stage6CarrierPodRecord>(kPod, {}, 4);
    frame();
    EXPECT_FALSE(alive(stray));
    Stage6CarrierRecord* c = carrier(1);
    ASSERT_EQ(pods().size(), 4u);
    c->header.state = carrier_end;
    frame(3);
    EXPECT_FALSE(alive(c));
    EXPECT_TRUE(pods().empty());
}

}  // namespace
