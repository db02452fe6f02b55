// What the boss tasks of stages 13 to 15 do around their bosses' steps, for
// BossHarness (boss_harness.h): what each frees as it ends, the stage-15
// task's frame; and the stage-13 and stage-14 bosses' fixture models.
#pragma once
#include <vector>

#include "game/bosses/stage13/boss13.h"
#include "game/bosses/stage14/boss14.h"
#include "game/bosses/stage15/boss15.h"
#include "game/render/model.h"
#include "game/runtime/heap.h"
#include "tests/support/kind_models.h"

namespace test_support {

inline void boss13_release(BossWork* boss) {
    Boss13Work* b = boss13(boss);
    for (Boss13Beam& beam : b->beams.beams) {
        if (beam.quads) mem_free(beam.quads.get());
        for (Ptr32<PacketFT4>& d : beam.dots)
            if (d) mem_free(d.get());
    }
    boss13_glow_release(b);
    model_instances_free(b->instances, kBoss13Parts);
}

// The stage-13 boss's models at their entries of its file.
inline std::vector<KindModelAt> boss13_models() {
    return {{.entry = kBoss13BodyEntry, .objects = kBoss13BodyObjects},
            {.entry = kBoss13ArmAEntry, .objects = kBoss13ArmObjects},
            {.entry = kBoss13ArmBEntry, .objects = kBoss13ArmObjects},
            {.entry = kBoss13BeamFrameAEntry, .objects = 1},
            {.entry = kBoss13BeamFrameBEntry, .objects = 1}};
}

inline void boss14_release(BossWork* boss) { model_instances_free(boss14(boss)->instances, kBoss14Instances); }

// r14/boss4.bin with the boss's 40 objects at entry 2 (word 3).
inline std::vector<u8> boss4_fixture() {
    std::vector<u8> file(12, 0);
    const std::vector<u8> model = kind_model_bytes(kBoss14Instances);
    file.insert(file.end(), model.begin(), model.end());
    return file;
}

inline void boss15_release(BossWork* boss) {
    Boss15Work* b = boss15(boss);
    for (Ptr32<CentroidList>& c : b->centroids)
        if (c) mem_free(c.get());
    model_instances_free(b->instances, kBoss15Instances);
}

// The stage-15 task's frame: one step, the clock; over when a phase has
// ended.
inline i32 boss15_frame(BossWork* boss) {
    boss15_step(boss);
    ++boss15(boss)->clock;
    return boss->state ? 0 : 1;
}

}  // namespace test_support
