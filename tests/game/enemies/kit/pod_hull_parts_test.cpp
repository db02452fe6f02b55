// The hulls' falling parts: a part comes off pushed away from the hull's
// centre and upward, then spins, drifts and drops faster, bursting every
// eighth frame, and explodes at its burn count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include "game/enemies/kit/pod_hull_parts.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model.h"
#include "game/render/projection.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "tests/support/kind_harness.h"

namespace {

// Each case detaches a part with part_detach, checks the velocity, spin and position it wrote,
// then steps the same node and FallingPart through part_fall. The caller supplies the frame
// counter, so the counts run by hand from 1 to one past the burn count.
class PodHullParts : public test_support::KindHarness {};

constexpr PartFallLook kLook{.speed_mask = 0xFF, .speed_base = 512, .burn_frames = 20, .blast_scale = 4096};

TEST_F(PodHullParts, APartComesOffAwayFromTheCentreThenFallsAndExplodes) {
    model_file(61, 1);
    game_camera({0, 0, 0});
    ModelInstance part{};
    ASSERT_TRUE(model_instance_build(&part, reinterpret_cast<ModelData*>(resource_entry(61, 2)), 0));
    const i32 centre[3] = {0, 0, 0};
    // The centre is the origin, so each push must carry the sign of the point's own x and y; the
    // second case mirrors the first.
    struct Case {
        i32 point[3];
        i32 sx, sy;  // the push's signs
    } cases[] = {{{6400, -3200, 960}, 1, -1}, {{-6400, 3200, 960}, -1, 1}};
    for (const Case& c : cases) {
        CoordNode node{};
        coord_init(nullptr, &node);
        node.world = g_identity_matrix;
        node.valid = 1;
        FallingPart fall{};
        // Cleared for each case, so the strength of 128 checked below must come from this detach.
        g_vibration = {};
        part_detach(&node, &fall, c.point, centre, kLook);
        i32 world[3];
        camera_to_world(world, c.point);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(node.local.t[i], world[i] / 32) << i;  // where the point is
        // Multiplying by the sign folds both directions into one range: 512 plus a masked 0 to
        // 255, so -600 with sign -1 passes as 600.
        EXPECT_EQ(fall.velocity[0] * c.sx >= 512 && fall.velocity[0] * c.sx < 512 + 256, true) << fall.velocity[0];
        EXPECT_EQ(fall.velocity[1] * c.sy >= 512 && fall.velocity[1] * c.sy < 512 + 256, true) << fall.velocity[1];
        EXPECT_GE(fall.velocity[2], 512);
        EXPECT_LE(std::abs(fall.spin_x), 64);
        EXPECT_LE(std::abs(fall.spin_y), 64);
        EXPECT_EQ(fall.fall_step, 0);
        EXPECT_EQ(g_vibration.big_strength, 128);

        // Effects from the first case may still be in the pool, so only the increase is compared.
        const size_t bursts = effects(kEffectBurstSprite).size();
        const FallingPart first = fall;
        const Matrix before = node.local;
        part_fall(&node, &part, &fall, 1, kLook, nullptr);
        // The move uses the old velocity, which then loses a 32nd: 640 moves the part 20 and
        // leaves 620.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(node.local.t[i], before.t[i] + first.velocity[i] / 32) << i;
            EXPECT_EQ(fall.velocity[i], first.velocity[i] - first.velocity[i] / 32) << i;
        }
        EXPECT_EQ(node.local.t[2], before.t[2] + first.velocity[2] / 32);  // the drop starts at 0
        EXPECT_EQ(fall.fall_step, 8);
        // Both spins may come out 0, and then the rotation has no reason to change.
        if (first.spin_x != 0 || first.spin_y != 0) {
            EXPECT_NE(std::memcmp(node.local.m, before.m, sizeof before.m), 0) << "it spins";
        }
        for (i32 counter = 2; counter < kLook.burn_frames; ++counter) part_fall(&node, &part, &fall, counter, kLook, nullptr);
        EXPECT_EQ(effects(kEffectBurstSprite).size() - bursts, 2u) << "counts 8 and 16";
        // Nineteen calls so far, counts 1 to 19, each adding 8: 152.
        EXPECT_EQ(fall.fall_step, 8 * (kLook.burn_frames - 1));
        const size_t blasts = effects(kEffectExplosionSprite1b).size();
        static const u32 colour = 0x4080C0;
        part_fall(&node, &part, &fall, kLook.burn_frames, kLook, &colour);
        EXPECT_EQ(effects(kEffectExplosionSprite1b).size() - blasts, 1u);
        // A call past the burn count must not add a second explosion.
        part_fall(&node, &part, &fall, kLook.burn_frames + 1, kLook, &colour);
        EXPECT_EQ(effects(kEffectExplosionSprite1b).size() - blasts, 1u) << "nothing later";
    }
    // Both cases share this one model, so it is freed only after the loop.
    model_instance_free(&part);
}

}  // namespace
