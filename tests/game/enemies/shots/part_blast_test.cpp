// The part blast of stage 13: its 61-frame sequence pinned to a moving part.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/enemies/shots/part_blast.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/render/camera.h"
#include "game/runtime/game_state.h"
#include "game/runtime/shared_states.h"
#include "host/arena.h"
#include "tests/support/kind_harness.h"

namespace {

// What the boss keeps for the blast, in 32-bit memory.
struct Part {
    Matrix transform;
    // A point in the part's own axes: the transform turns and moves it before the blast uses it as
    // its place.
    ShortVector offset;
};

// One spawned effect as the blast left it.
struct Spawn {
    i32 frame;
    u16 type;
    u16 scale;
    LongVector position;
};

// The tests call the blast's state by hand and log each new effect with its frame number, so
// timing, place and scale can be checked after the run.
class PartBlast : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage13);
        part_ = new (host::arena_alloc(sizeof(Part))) Part{};
        // 4096 stands for one, so this is the identity: the offset 100, -50, 20 comes through
        // unturned.
        for (i32 i = 0; i < 3; ++i) part_->transform.m[i][i] = 4096;
        part_->offset = {100, -50, 20, 0};
    }
    // The part is freed last because blast records hold pointers into it.
    void TearDown() override {
        KindHarness::TearDown();
        host::arena_free(part_);
    }
    // The record gets pointers, not copies, so a test can move the part later and the blast sees
    // it. They must be set before the state first runs.
    PartBlastRecord* spawn_blast() {
        auto* r = reinterpret_cast<PartBlastRecord*>(spawn_effect(stage_type_id(kPartBlastEffectRow)));
        EXPECT_NE(r, nullptr);
        r->part = &part_->transform;
        r->offset = &part_->offset;
        return r;
    }
    // Runs the blast's state n times (the effect pool itself stays still,
    // so the effects it spawns keep their records) and notes what it spawned.
    void run(PartBlastRecord* r, i32 frames) {
        // The caller must have made the first state call already, or the loop does nothing. The
        // count is an upper limit, as the loop stops once the blast leaves its run state.
        for (i32 i = 0; i < frames && r->header.state.get() == part_blast_run; ++i) {
            r->header.state.get()(r);
            // The order of the types fixes the order of the log within a frame: explosions come
            // before puffs and debris.
            for (u16 type : {u16(kEffectExplosionSprite2), u16(kEffectDustPuff), u16(kEffectDebris)})
                for (EffectRecord* e : effects(type))
                    if (seen_.insert(e).second)
                        spawns_.push_back({frame_, type, e->scale, {e->position[0], e->position[1], e->position[2]}});
            // Counts on across calls: after run(r, 1), run(r, 5) covers frames 1 to 5.
            ++frame_;
        }
    }
    // A negative scale matches every scale.
    std::vector<i32> frames_of(u16 type, i32 scale = -1) const {
        std::vector<i32> out;
        for (const Spawn& s : spawns_)
            if (s.type == type && (scale < 0 || s.scale == scale)) out.push_back(s.frame);
        return out;
    }

    Part* part_ = nullptr;
    std::set<EffectRecord*> seen_;
    std::vector<Spawn> spawns_;
    i32 frame_ = 0;
};

TEST_F(PartBlast, SequenceOfBlastsAndItsDraws) {
    PartBlastRecord* r = spawn_blast();
    ASSERT_EQ(r->header.state.get()(r), 1);
    const u32 draws = rand_draws();
    run(r, 100);
    EXPECT_EQ(r->header.state.get(), object_end_copy2) << "ended";
    EXPECT_EQ(frame_, 61);
    // 61 frames of three draws make 183, and the 14 blasts at frames 8, 12 up to 60 add one each.
    EXPECT_EQ(rand_draws() - draws, 197u) << "three a frame and one per second-burst blast";

    EXPECT_EQ(frames_of(kEffectExplosionSprite2, 4096), (std::vector<i32>{0, 5, 10}));
    EXPECT_EQ(frames_of(kEffectExplosionSprite2, 8192), (std::vector<i32>{60}));
    EXPECT_EQ(frames_of(kEffectDebris), (std::vector<i32>{0, 60})) << "the flash";
    // A second-burst blast may be an explosion or a dust puff, so the two lists are merged and
    // only the frames are pinned.
    std::vector<i32> second = frames_of(kEffectExplosionSprite2, 3072);
    for (i32 f : frames_of(kEffectDustPuff)) second.push_back(f);
    std::sort(second.begin(), second.end());
    std::vector<i32> expected;
    for (i32 f = 8; f <= 60; f += 4) expected.push_back(f);
    EXPECT_EQ(second, expected) << "frame 60 fires a second-burst blast before the final one";
}

TEST_F(PartBlast, FollowsThePartAndRumbles) {
    PartBlastRecord* r = spawn_blast();
    r->header.state.get()(r);
    vibration_reset();
    run(r, 1);
    EXPECT_EQ(g_vibration.big_strength, 104);
    EXPECT_EQ(g_vibration.big_frames, 5);
    ASSERT_EQ(spawns_.size(), 2u);
    EXPECT_EQ(spawns_[0].position, (LongVector{100 * 32, -50 * 32, 20 * 32}));

    part_->transform.t[0] = 1000;
    part_->transform.t[2] = -300;
    // The turn takes x to -y and y to x, so the offset 100, -50 becomes 50, 100 before the
    // translation is added.
    part_->transform.m[0][0] = 0;  // a quarter turn about z
    part_->transform.m[0][1] = -4096;
    part_->transform.m[1][0] = 4096;
    part_->transform.m[1][1] = 0;
    run(r, 5);
    const std::vector<i32> at5 = frames_of(kEffectExplosionSprite2, 4096);
    ASSERT_EQ(at5.back(), 5);
    EXPECT_EQ(spawns_.back().position, (LongVector{(50 + 1000) * 32, 100 * 32, (20 - 300) * 32}));

    vibration_reset();
    run(r, 100);
    EXPECT_EQ(g_vibration.big_strength, 128);
    EXPECT_EQ(g_vibration.big_frames, 4);
}

TEST_F(PartBlast, DriftIsRelativeToTheScrollingView) {
    g_camera_state.motion[0] = 300;
    g_camera_state.motion[1] = -200;
    g_camera_state.motion[2] = 1000;
    PartBlastRecord* r = spawn_blast();
    r->header.state.get()(r);
    run(r, 61);
    for (EffectRecord* e : effects(kEffectExplosionSprite2)) {
        // The camera's motion is subtracted from a spread of -512 to 511, giving -812 to 211 on x
        // here.
        EXPECT_GE(e->second[0], -512 - 300);
        EXPECT_LE(e->second[0], 511 - 300);
        EXPECT_GE(e->second[1], -512 + 200);
        EXPECT_LE(e->second[1], 511 + 200);
        EXPECT_GE(e->second[2], -512 - 1000);
        EXPECT_LE(e->second[2], 511 - 1000);
    }
}

TEST_F(PartBlast, FlashColourFollowsTheGameMode) {
    for (u8 mode : {u8(0), u8(1)}) {
        g_game_mode = mode;
        PartBlastRecord* r = spawn_blast();
        r->header.state.get()(r);
        // The first call only sets up; this second one is frame 0, which spawns the flash.
        r->header.state.get()(r);
        std::vector<EffectRecord*> flashes = effects(kEffectDebris);
        ASSERT_FALSE(flashes.empty());
        const auto* d = reinterpret_cast<const DebrisEffect*>(flashes.back());
        EXPECT_EQ(d->front_colour & 0xFFFFFF, mode == 0 ? 0xB0C0C0u : 0x80C0C0u) << int(mode);
        // Clears this mode's flashes so that the next pass finds its own.
        for (EffectRecord* e : effects(kEffectDebris)) e->state = nullptr;
        effect_frame();
    }
    g_game_mode = 0;
}

}  // namespace
