// Player 1's real weapons on set pieces of the stage sections: each piece
// of stage 4's ground targets, rising guns and tilting hatches, in the
// world under the game's camera, takes a lock through the sight, and the
// laser's 512 kill it 511 short of its hit points for its score by the
// chain's factor (a piece of 511 is a small target); stage 2's capsule
// fragment also falls to bolts through the collision pass. A piece that
// no weapon reaches fails by name.
#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include "game/enemies/sections/stage2_fragment.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/enemies/sections/stage4_rising_gun.h"
#include "game/enemies/sections/stage4_tilt_hatch.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "tests/game/enemies/sections/section_fixture.h"

namespace {

class SetPieceTargets : public test_support::SectionHarness {
public:
    using KindHarness::camera_over;
    using KindHarness::frame;
    using KindHarness::frames_until;
    using KindHarness::spawn;

protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage4);
        scene_file(kStage4SceneFile, {510,   836,   948,   1070,  1182,  1304,  1416,  1518,  2780,  2968,
                                      3188,  3385,  3597,  21126, 21150, 21174, 21198, 21222, 21246, 21478,
                                      22162, 22712, 22888, 23064, 23240, 23416, 23592, 23760, 23928, 24096, 24264});
        game_camera({0, 0, 0});
    }
};

// A piece in the world where the camera sees it, ready to be hurt: its
// target, and whether its kill came.
struct Piece {
    LockTarget* target;
    std::function<bool()> killed;
};

template <class R>
Piece piece_of(R* r) {
    return {&r->target, [r] { return r->target_active == 0; }};
}

struct Row {
    const char* name;
    Piece (*place)(SetPieceTargets& t);
    i32 hit_points;
    u32 score;  // its base, by the chain's factor for a lock
};

// Brought to the world's origin, under the camera.
template <class R, u16 Type, u32 Variant>
R* at_origin(SetPieceTargets& t) {
    auto* r = reinterpret_cast<R*>(t.spawn(stage_type_id(Type), {}, Variant));
    t.frame();
    r->header.position[0] = r->header.position[1] = r->header.position[2] = 0;
    return r;
}

const Row kRows[] = {
    {"emplacement", [](SetPieceTargets& t) { return piece_of(at_origin<GroundTargetRecord, kEmplacementRow, 0>(t)); },
     511, 100},
    {"bunker", [](SetPieceTargets& t) { return piece_of(at_origin<GroundTargetRecord, kBunkerRow, 0>(t)); }, 511, 300},
    // Risen and raised, in combat; the camera over its turret, high above
    // the ground.
    {"rising gun",
     [](SetPieceTargets& t) {
         auto* g = at_origin<RisingGunRecord, kRisingGunRow, 0>(t);
         g->state_countdown = 0;
         EXPECT_TRUE(t.frames_until("the rising gun's combat", 600,
                                    [g] { return g->header.state.get() == stage4_rising_gun_combat; }));
         t.camera_over(g->turret_point);
         return piece_of(g);
     },
     511, 200},
    // Seen the 180 frames it takes before it can be destroyed; the camera
    // over its hinge, where its target is.
    {"tilting hatch",
     [](SetPieceTargets& t) {
         auto* h = at_origin<TiltHatchRecord, kTiltHatchRow, 0>(t);
         t.frame(181);
         t.camera_over(h->target_point);
         return piece_of(h);
     },
     511, 100},
};

TEST_F(SetPieceTargets, EachFallsToARealLockForItsScore) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        stage(kStage4);
        camera_over(nullptr);
        game_camera({0, 0, 0});
        player_at(0, 20000);
        const Piece p = r.place(*this);
        lock_hit(p.target, r.hit_points - (kLockHitPoints - 1));
        play_frame();
        ASSERT_FALSE(p.killed()) << r.name << ": killed short of its hit points";
        const u32 before = g_players[0].score;
        ASSERT_TRUE(laser_burns(r.name, p.target));
        play_frame();
        EXPECT_TRUE(p.killed()) << r.name << ": not killed by a laser past its hit points";
        EXPECT_EQ(g_players[0].score - before - kLaserContactPoints, r.score * g_chain_multipliers_ship0[1])
            << r.name << ": a laser's kill";
    }
}

// A capsule fragment of stage 2, at rest before the camera: it has a shape
// as well, and falls to two bolts (511, then one more point) for 300, as
// to a laser for 300 by the chain's factor.
TEST_F(SetPieceTargets, ACapsuleFragmentFallsToRealBoltsAndLocks) {
    for (bool by_lock : {false, true}) {
        SCOPED_TRACE(by_lock ? "by lock" : "by bolts");
        stage(kStage2);
        std::vector<FixtureModel> pieces;
        for (const FragmentVariant& v : kFragmentVariantRows) pieces.push_back({v.entry, 1});
        model_entries(kStage2FragmentFile, pieces);
        auto* f = spawn<FragmentRecord>(stage_type_id(kStage2FragmentRow));
        f->variant = 1;
        frame();
        ASSERT_EQ(f->header.state, stage2_fragment_run);
        for (i32 i = 0; i < 3; ++i) f->world[i] = f->header.velocity[i] = f->drift[i] = 0;
        play_frame();
        const u32 before = g_players[0].score;
        if (by_lock) {
            lock_hit(&f->target, kFragmentHitPoints - (kLockHitPoints - 1));
            play_frame();
            ASSERT_EQ(f->header.state, stage2_fragment_run) << "capsule fragment: killed short of its hit points";
            ASSERT_TRUE(laser_burns("capsule fragment", &f->target));
        } else {
            ASSERT_TRUE(bolt_hits("capsule fragment", &f->shape, kFragmentHitPoints));
            play_frame();
            ASSERT_EQ(f->header.state, stage2_fragment_run) << "capsule fragment: killed by a bolt of its hit points";
            ASSERT_TRUE(bolt_hits("capsule fragment", &f->shape, 1));
        }
        play_frame();
        EXPECT_NE(f->header.state, stage2_fragment_run) << "capsule fragment: not killed past its hit points";
        const u32 paid = g_players[0].score - before - (by_lock ? kLaserContactPoints : 0);
        EXPECT_EQ(paid, kFragmentScore * (by_lock ? g_chain_multipliers_ship0[1] : 1u)) << "capsule fragment";
    }
}

}  // namespace
