// F1's slot: patterns 1-4 (and their formation starts 6-9) fly slot s + 8
// exactly as slot s; the sweep (patterns 0 and 5) has a table row for
// slots 0-7 only and leaves any other slot unspawned.
#include <gtest/gtest.h>

#include "game/enemies/kinds/enemy_f1.h"
#include "game/play/gauges/encroachment.h"
#include "tests/support/kind_harness.h"

namespace {

class F1Slots : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        model_file(12, 1);
    }
};

TEST_F(F1Slots, PatternsOneToFourTakeTheSlotModEight) {
    for (u32 pattern : {1u, 2u, 3u, 4u, 7u}) {
        for (u32 slot : {3u, 6u}) {
            stage(kStage2);
            auto* low = spawn<F1Record>(kStageTypeBase, {0, 0, 0}, pattern << 8 | slot);
            auto* high = spawn<F1Record>(kStageTypeBase, {0, 0, 0}, pattern << 8 | (slot + 8));
            // The first pass, the jump to the formation point at frame 300
            // and the glide after it (patterns 6-9 start there and leave).
            for (u32 f = 0; f < 360 && alive(low); ++f) {
                frame();
                ASSERT_EQ(alive(low), alive(high)) << pattern << " " << slot << " " << f;
                ASSERT_EQ(low->header.state, high->header.state) << pattern << " " << slot << " " << f;
                for (int i = 0; i < 3; ++i) {
                    ASSERT_EQ(low->header.position[i], high->header.position[i]) << pattern << " " << slot << " " << f;
                    ASSERT_EQ(low->header.velocity[i], high->header.velocity[i]) << pattern << " " << slot << " " << f;
                }
                ASSERT_EQ(low->header.angles[2], high->header.angles[2]) << pattern << " " << slot << " " << f;
            }
        }
    }
}

TEST_F(F1Slots, TheSweepRefusesASlotPastItsTable) {
    for (u32 pattern : {0u, 5u}) {
        stage(kStage2);
        const u32 appeared = g_enemy_tallies.appeared;
        auto* f = spawn<F1Record>(kStageTypeBase, {0, 0, 0}, pattern << 8 | 8);
        frame(2);
        EXPECT_FALSE(alive(f)) << pattern;
        EXPECT_EQ(g_enemy_tallies.appeared, appeared) << pattern;
    }
}

}  // namespace
