// The section objects' burst: its count, where each puff goes and how big,
// the angle's turns, the final blast, and building the pieces' models.
#include <gtest/gtest.h>

#include "game/enemies/kit/section_burst.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"

namespace {

class SectionBurstTest : public test_support::KindHarness {};

constexpr SectionBurstRow kRows[2] = {{100, -40, 30, 2048, 5, 0}, {-60, 20, -10, 1024, 7, 0}};
constexpr u32 kPlain = 17, kMarked = 21;

// Quiet while the old count is below 5, then a puff on odd counts up to
// the end frame. Each puff: its row in turn, the point its row's offset
// (plus a random reach within the radius across, and the angle's low byte
// and the bias in depth) turned and scaled to world units from the
// origin, the scale the angle's masked bits on the row's base, the
// row's parameter; the sixteenth step's puff is the marked one. The angle
// turns by 2048 after an even step and is drawn afresh after an odd one.
TEST_F(SectionBurstTest, PuffsOnOddCountsAroundItsRowsUntilTheEnd) {
    const BurstStyle style{.rows = kRows, .row_count = 2, .z_sign = 1, .z_bias = 64, .scale_mask = 0x3FF,
                           .radius = 256, .id_marked = kMarked, .id_plain = kPlain, .every_count = false,
                           .end_frame = 41, .smoke = nullptr};
    Matrix turn{};
    rot_matrix_z(1024, &turn);  // a quarter turn about z: depth stays
    const LongVector origin{100000, -50000, 7000};
    SectionBurst b{0, 0x1234, 0};
    std::vector<i32> puffs;
    for (i32 n = 1; n <= 45; ++n) {
        const SectionBurst before = b;
        const size_t plain = effects(kPlain).size(), marked = effects(kMarked).size();
        const BurstTick tick = section_burst_step(&b, style, turn, origin, nullptr);
        EXPECT_EQ(b.frame, before.frame + 1);
        if (n == 41) {
            EXPECT_EQ(tick, BurstTick::kEnd);
            break;
        }
        if (n <= 5 || n % 2 == 0) {
            EXPECT_EQ(tick, BurstTick::kQuiet) << n;
            EXPECT_EQ(b.step, before.step) << n;
            continue;
        }
        ASSERT_EQ(tick, BurstTick::kPuff) << n;
        puffs.push_back(n);
        EXPECT_EQ(b.step, before.step + 1) << n;
        if (before.step % 2 == 0) {
            EXPECT_EQ(b.angle, u16(before.angle + 2048)) << n;
        }
        const bool is_marked = b.step % 16 == 0;
        ASSERT_EQ(effects(kMarked).size() - marked, is_marked ? 1u : 0u) << n;
        ASSERT_EQ(effects(kPlain).size() - plain, is_marked ? 0u : 1u) << n;
        const EffectRecord* e = (is_marked ? effects(kMarked) : effects(kPlain)).back();
        const SectionBurstRow& row = kRows[before.step % 2];
        EXPECT_EQ(e->position[2] - origin.z, 32 * (row.z + (b.angle & 255) + 64)) << n;
        // Turned a quarter: the row's x lies along y, its y along -x.
        EXPECT_NEAR((e->position[1] - origin.y) / 32.0, row.x, 256 + 1) << n;
        EXPECT_NEAR((e->position[0] - origin.x) / 32.0, -row.y, 256 + 1) << n;
        EXPECT_EQ(e->scale, (b.angle & 0x3FF) + row.scale_base) << n;
        EXPECT_EQ(e->depth_bias, row.parameter) << n;
    }
    EXPECT_EQ(puffs.size(), 17u);  // counts 7, 9, ..., 39
}

// The final blast: at its point turned from the origin, with its scale,
// and the rumble it asks for.
TEST_F(SectionBurstTest, TheFinalBlastAtItsPointWithItsRumble) {
    static const u32 ramp[4] = {0x101010, 0x202020, 0x303030, 0x404040};
    const SmokeLook smoke{ramp, 3, 16, 4096, 4096};
    const BurstFinal blast{.at = {50, 0, 20}, .scale = 6000, .parameter = -32, .vibration_strength = 160,
                           .vibration_frames = 12};
    SectionBurst b{0, 7, 50};
    g_vibration = {};
    const LongVector origin{3200, 6400, -320};
    const LongVector at = section_burst_final(&b, blast, smoke, g_identity_matrix, origin, nullptr);
    EXPECT_EQ(at.x, 3200 + 50 * 32);
    EXPECT_EQ(at.y, 6400);
    EXPECT_EQ(at.z, -320 + 20 * 32);
    ASSERT_EQ(effects(kBurstBlast & 0xFFFF).size(), 1u);
    EXPECT_EQ(effects(kBurstBlast & 0xFFFF).front()->scale, 6000);
    EXPECT_EQ(g_vibration.big_strength, 160);
    EXPECT_EQ(b.angle, 8);
}

// A piece whose models cannot all be built frees what it built and ends.
TEST_F(SectionBurstTest, AFailedModelFreesTheOthersAndEndsThePiece) {
    model_entries(61, {{2, 1}, {100, 1}, {200, 1}});
    const i16 entries[3] = {2, 100, 200};
    for (u32 failing : {0u, 1u, 2u, 3u}) {
        const int before = test_support::g_alloc_live;
        auto* e = fake_carrier<EnemyRecord>();
        ModelInstance models[3] = {};
        if (failing) fail_allocation(failing);
        const bool built = section_models_build(e, models, entries, 3, 61);
        EXPECT_EQ(built, failing == 0) << failing;
        if (!built) {
            EXPECT_EQ(e->state.addr, 0u) << failing;
            EXPECT_EQ(test_support::g_alloc_live, before) << failing;
        } else {
            for (const ModelInstance& m : models) EXPECT_NE(m.packets.addr, 0u);
            model_instances_free(models, 3);
        }
    }
}

}  // namespace
