// Model drawing: the refresh rota, the walks over the handler tables,
// biased and fog-ranged drawing, building on the first draw.
#include <gtest/gtest.h>

#include "game/render/fog.h"
#include "game/render/model_draw.h"
#include "game/runtime/display.h"
#include "tests/game/render/render_fixture.h"
#include "tests/support/fixture_models.h"
#include "tools/model_writer.h"

using render_test::load_view;
using render_test::Words;
using tools::ModelObjectDesc;
using tools::ModelPrimitiveDesc;

namespace {

// One facing triangle at depth 1000 of the given kind (entry 1000 * 3 *
// 1365 >> 14 >> 2 = 62), three times in one run.
ModelObjectDesc triangle_object(u8 kind) {
    ModelObjectDesc o;
    o.vertices = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}};
    o.normals = {{0, 0, -4096, 0}};
    ModelPrimitiveDesc p;
    p.kind = kind;
    p.v[0] = 0, p.v[1] = 1, p.v[2] = 2;
    o.primitives = {p};
    return o;
}
constexpr u32 kEntry = (1000 * 3 * 1365 >> 14) >> 2;

struct Scene {
    explicit Scene(std::vector<ModelObjectDesc> objects)
        : model(test_support::adopted_model(tools::write_model(objects))), ot(4096) {
        load_view();
        g_current_ot = ot.p;
        g_packet_buffer_index = 0;
        g_refresh_mask = 0x80 | 1;
    }
    ~Scene() {
        model_instance_free(&inst);
        host::arena_free(model);
        g_current_ot = nullptr;
    }
    u32 linked() const {
        u32 n = 0;
        for (u32 e = 0; e < 4096; ++e)
            for (u32 a : render_test::chain(&ot.p[e])) n += a != 0;
        return n;
    }
    void clear() { std::memset(ot.p, 0, 4096 * 4); }
    // A re-light or fog re-light writes the colour word of both packets;
    // plain draws never touch it. recoloured() counts the draws that did,
    // by a mark left in the buffer-1 packet of the first slot.
    static constexpr u32 kMark = 0xDEADBEEF;
    int recoloured() {
        u32* group = from32<u32>(inst.packets[1]);
        u32& colour = group[1 + form_packet_words(group_form(*group)) + 1];
        const bool changed = colour != kMark;
        colour = kMark;
        count += changed;
        return count;
    }
    int count = 0;
    ModelData* model;
    Words ot;
    ModelInstance inst{};
};

void set_phase(u8 phase) { g_refresh_mask = u8(1 << phase | 0x80); }

TEST(ModelDraw, RotaRelightsOnFirstDrawAndOnItsPhase) {
    Scene s({triangle_object(0)});
    g_instance_phase_counter = 1;  // the build takes phase 2
    ASSERT_EQ(model_instance_build(&s.inst, s.model, 0), 1);
    EXPECT_EQ(s.inst.refresh_flags, 0x84);
    s.recoloured();
    s.count = 0;
    const u8 phases[] = {0, 1, 2, 3, 0, 1, 2};
    const int expected[] = {1, 1, 2, 2, 2, 2, 3};  // first draw (0x80), then phase 2 only
    for (int f = 0; f < 7; ++f) {
        set_phase(phases[f]);
        EXPECT_EQ(model_draw(&s.inst), 1);
        EXPECT_EQ(s.recoloured(), expected[f]) << "frame " << f;
    }
    EXPECT_EQ(s.inst.refresh_flags, 0x04);

    // The plain draw leaves a due instance's flags; the next draw re-lights.
    s.inst.refresh_flags |= 0x80;
    set_phase(0);
    model_draw_plain(&s.inst);
    EXPECT_EQ(s.inst.refresh_flags, 0x84);
    EXPECT_EQ(s.recoloured(), 3);
    model_draw(&s.inst);
    EXPECT_EQ(s.recoloured(), 4);
}

TEST(ModelDraw, UnlitKindsDrawThroughTheUnlitTableWhenDue) {
    Scene s({triangle_object(16)});
    ASSERT_EQ(model_instance_build(&s.inst, s.model, 0), 1);
    model_draw(&s.inst);  // due: the re-light walk hands the group to the unlit table
    EXPECT_EQ(render_test::chain(&s.ot.p[kEntry]).size(), 1u);
    EXPECT_EQ(s.inst.refresh_flags & 0x80, 0);
    s.clear();
    g_packet_buffer_index = 1;
    model_draw(&s.inst);  // plain now, into the other buffer's packet
    EXPECT_EQ(render_test::chain(&s.ot.p[kEntry]),
              (std::vector<u32>{s.inst.packets[1] + 4 * (1 + form_packet_words(kFormF3))}));
}

TEST(ModelDraw, NullTableEntriesAreSkipped) {
    Scene s({triangle_object(16)});
    ASSERT_EQ(model_instance_build(&s.inst, s.model, 0), 1);
    GroupHandler* groups[8] = {};
    model_draw_groups_main(&s.inst, s.ot.p, groups);
    KindHandler* kinds[16] = {};
    GroupHandler* unlit[12] = {};
    model_relight_draw(&s.inst, s.ot.p, kinds, unlit);
    EXPECT_EQ(s.linked(), 0u);
}

TEST(ModelDraw, BiasClampsAndRestoresTheTable) {
    struct Case {
        i32 bias;
        i32 entries;
    };
    for (Case c : {Case{-5000, -256}, Case{40, 2}, Case{-1, -1}, Case{4111, 256}, Case{15, 0}})
        EXPECT_EQ(model_bias_entries(c.bias), c.entries) << c.bias;

    Scene s({triangle_object(16)});
    ASSERT_EQ(model_instance_build(&s.inst, s.model, 0), 1);
    s.inst.refresh_flags = 0x02;
    model_draw_biased(&s.inst, 40);
    EXPECT_NE(s.ot.p[kEntry + 2], 0u);
    EXPECT_EQ(g_current_ot, s.ot.p);
    s.clear();
    model_draw_plain_biased(&s.inst, -5000);  // would be entry 62 - 256: kept at entry 0
    EXPECT_NE(s.ot.p[0], 0u);
    EXPECT_EQ(s.linked(), 1u);
    EXPECT_EQ(g_current_ot, s.ot.p);
}

TEST(ModelDraw, UnbuiltInstanceIsBuiltByItsFirstDraw) {
    Scene s({triangle_object(16)});
    render_test::g_alloc_failures = 1;
    EXPECT_EQ(model_instance_build(&s.inst, s.model, 0), 0);
    render_test::g_alloc_failures = 1;
    EXPECT_EQ(model_draw(&s.inst), 0);  // memory still short: nothing drawn
    EXPECT_EQ(s.linked(), 0u);
    EXPECT_EQ(model_draw(&s.inst), 1);  // built and drawn in the same call
    EXPECT_TRUE(s.inst.packets);
    EXPECT_EQ(s.linked(), 1u);
}

TEST(ModelDraw, FogRangedFollowsTheBoxAgainstTheBand) {
    Scene s({triangle_object(16)});
    ASSERT_EQ(model_instance_build(&s.inst, s.model, 0), 1);
    const i16 box[6] = {-100, 100, -100, 100, -100, 100};  // screen depths 900..1100
    s.recoloured();
    s.count = 0;
    int fogged = 0;
    auto draw_due = [&] {
        s.inst.refresh_flags |= 0x80;
        model_draw_fog_ranged(&s.inst, box);
        fogged = s.recoloured();
    };
    // In front of the fog: one fogged re-light, then plain while it stays.
    g_fog_near = 1101;
    g_fog_far = 5000;
    draw_due();
    EXPECT_EQ(s.inst.fog_state, -1);
    EXPECT_EQ(fogged, 1);
    draw_due();
    EXPECT_EQ(fogged, 1);
    // The nearest corner exactly at the far depth is inside the band.
    g_fog_near = 100;
    g_fog_far = 900;
    draw_due();
    EXPECT_EQ(s.inst.fog_state, 0);
    EXPECT_EQ(fogged, 2);
    // Wholly beyond: fog re-light while the countdown runs, plain after.
    g_fog_far = 899;
    g_fog_countdown = 2;
    draw_due();
    EXPECT_EQ(s.inst.fog_state, 1);
    draw_due();
    EXPECT_EQ(fogged, 4);
    g_fog_countdown = 0;
    draw_due();
    EXPECT_EQ(fogged, 4);
    EXPECT_GT(s.linked(), 0u);
}

}  // namespace
