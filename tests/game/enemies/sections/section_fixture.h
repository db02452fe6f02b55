// What the tests of the section objects share: a scene file of small
// models at the entries the pieces read, and the trace of a burst.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>
#include "game/play/pools/effect_pool.h"
#include "game/runtime/display.h"
#include "tests/support/kind_harness.h"
#include "tools/model_writer.h"
#include "tools/sample_models.h"

namespace test_support {

// A flat quad, small enough (18 words) for entries 24 words apart.
inline std::vector<tools::ModelObjectDesc> section_plate() {
    tools::ModelObjectDesc o;
    o.vertices = {{-64, -64, 0}, {64, -64, 0}, {-64, 64, 0}, {64, 64, 0}};
    o.primitives = {tools::ModelPrimitiveDesc{.kind = 20}};
    return {o};
}

// One frame's effects: type and flags of each, in pool order.
struct SpawnedEffect {
    u16 type;
    u16 flags;
    u16 scale;
};

class SectionHarness : public KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        saved_mod4_ = g_frame_mod4;
        g_frame_mod4 = 0;
    }
    void TearDown() override {
        g_frame_mod4 = saved_mod4_;
        KindHarness::TearDown();
    }
    // The file with a plate at each entry.
    void scene_file(i32 file, std::initializer_list<i32> entries) {
        std::vector<std::pair<u32, std::vector<tools::ModelObjectDesc>>> models;
        for (i32 e : entries) models.emplace_back(u32(e), section_plate());
        file_bytes(file, tools::model_entries_file(models));
    }
    // The effects spawned during one enemy frame (the pool emptied after).
    std::vector<SpawnedEffect> traced_frame() {
        frame();
        std::vector<SpawnedEffect> out;
        for (u16 type : {u16(8), u16(21), u16(0x1C)})
            for (EffectRecord* e : effects(type)) {
                out.push_back({e->type_id, e->flags, e->scale});
                e->state = nullptr;
            }
        effect_frame();
        return out;
    }
    // Frames with g_frame_mod4 following the frame counter.
    void frame_mod4(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            g_frame_mod4 = g_frame_counter & 3;
            frame();
        }
    }

private:
    u32 saved_mod4_ = 0;
};

// The burst frame by frame: the frames with a puff, with their flags, the
// frames with smoke, and the final blast's frame.
struct BurstTrace {
    std::vector<u32> puff_frames;
    std::vector<u16> puff_flags;
    std::vector<u32> smoke_frames;
};

}  // namespace test_support
