// The scene player: where the ring walk starts, what its first walk does,
// the bounds of the parts, the fog bracket and the corridor's lights.
#include <gtest/gtest.h>

#include <cstring>
#include "game/render/fog.h"
#include "game/runtime/display.h"
#include "game/scene/scene_player.h"
#include "game/scene/scene_prims.h"
#include "tests/game/scene/scene_fixture.h"
#include "tools/corridor_models.h"

namespace {

using namespace scene_test;

// The eye looks along the world's y axis: view (x, -z, y), so a cell at
// relative position p lies at depth p.
constexpr Matrix kCorridorEye{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}, 0, {0, 0, 0}};

class ScenePlayer : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        std::memcpy(&saved_state_, &g_scene_a, sizeof g_scene_a);
        std::memcpy(saved_models_, g_scene_a_models, sizeof saved_models_);
        ModelData* models[kSceneModelCount];
        for (u32 n = 1; n <= kSceneModelCount; ++n)
            models[n - 1] = place_model(tools::write_model({tools::corridor_model_desc(n)}));
        scene_content_install(kSceneOpening, models);
        g_eye_matrix = kCorridorEye;
    }
    void TearDown() override {
        std::memcpy(&g_scene_a, &saved_state_, sizeof g_scene_a);
        std::memcpy(g_scene_a_models, saved_models_, sizeof saved_models_);
        SceneTest::TearDown();
    }
    // Packets of the parts (model groups) and of the line objects linked.
    u32 linked_count() const { return u32(linked(second_).size()); }

    ScenePlayerState saved_state_;
    SceneContentRow saved_models_[kSceneSlots];
};

TEST_F(ScenePlayer, TheWalkStartsAtTheHighestCell) {
    struct Case {
        i32 distance;
        u32 slot;
        i32 position;
    };
    const Case cases[] = {{0, 0, 49152}, {680, 11, 52568}, {4096, 10, 53248}, {4095, 11, 49153},
                          {-680, 0, 49832}, {-4096, 1, 49152}, {49152, 11, 53248}};
    for (const Case& c : cases) {
        u32 slot;
        i32 position;
        scene_ring_first_cell(c.distance, &slot, &position);
        EXPECT_EQ(slot, c.slot) << c.distance;
        EXPECT_EQ(position, c.position) << c.distance;
    }
}

// The first walk after set-up only marks its cells (they all show a new
// cell); they are drawn from the next walk on. Cells at 36864 and above
// are skipped.
TEST_F(ScenePlayer, TheFirstWalkOnlyMarks) {
    scene_player_start();
    for (SceneSlot& s : g_scene_a.slots) {
        for (ModelInstance& p : s.parts) p.refresh_flags &= 0x7F;
        s.line.refresh_flags &= 0x7F;
    }
    scene_player_draw();
    EXPECT_EQ(linked_count(), 0u);
    // Slots 0..3 sit at 49152..36864; slot 4 at 32768 is the first one
    // handled, and twelve cells on, slot 3 at -12288 the last (slots 1..3
    // below the viewer are off screen).
    EXPECT_EQ(g_scene_a.slots[4].last_position, 32768);
    EXPECT_EQ(g_scene_a.slots[0].last_position, 0);
    for (u32 s = 1; s < 4; ++s) EXPECT_EQ(g_scene_a.slots[s].last_position, kSceneNewSlotPosition) << s;
    EXPECT_EQ(g_scene_a.slots[4].visible, 1);
    EXPECT_TRUE(g_scene_a.slots[4].line.refresh_flags & 0x80);
    EXPECT_TRUE(g_scene_a.slots[4].parts[0].refresh_flags & 0x80);

    g_scene_a.distance += kSceneStep;
    scene_player_draw();
    EXPECT_GT(linked_count(), 0u);
    EXPECT_EQ(g_scene_a.slots[4].last_position, 32768 - kSceneStep);
    // Re-lit in the corridor's fog (black from 29491 on): slot 4's line
    // object, beyond it, is black; slot 8's, at 15704, is nearly clear.
    auto first_colour = [](u32 slot) { return from32<u32>(g_scene_a.slots[slot].line.buffer[1])[1 + 2 + 1]; };
    EXPECT_EQ(first_colour(4), 0x42000000u);
    EXPECT_GT(first_colour(8) & 0xFF00, 0x7000u);
    // Slot 3 came below 36864 at the top: a new cell, marked.
    EXPECT_EQ(g_scene_a.slots[3].last_position, 36184);
    EXPECT_TRUE(g_scene_a.slots[3].line.refresh_flags & 0x80);
}

// An owner's fade pulls the line objects drawn this frame to the fade
// colour in the packets of the frame's own buffer; the other buffer, which
// the display may still be showing, keeps its colours.
TEST_F(ScenePlayer, TheFadeWritesTheBufferOfTheFrame) {
    // The first record's colour word in buffer b of a slot's line object.
    const auto colour = [](u32 slot, u32 b) {
        const u32* area = from32<u32>(g_scene_a.slots[slot].line.buffer[1]);
        const u32 kind = area[0] >> 16;
        const SceneKindRow& k = g_scene_kinds[kind];
        return area[1 + b * k.packet_words + (scene_kind_semi(kind) ? 2 : 0) + 1];
    };
    const u32 saved_buffer = g_packet_buffer_index;
    for (const u32 buffer : {0u, 1u}) {
        scene_player_start();
        g_packet_buffer_index = buffer ^ 1;
        scene_player_draw();  // marks the cells
        g_scene_a.distance += kSceneStep;
        scene_player_draw();  // draws them into the other buffer, unfaded
        const u32 other = colour(8, buffer ^ 1);
        ASSERT_GT(other & 0xFF00, 0x7000u) << "slot 8 is nearly clear of the fog";
        for (SceneSlot& s : g_scene_a.slots) s.fade = 1, s.fade_factor = 4096;
        g_packet_buffer_index = buffer;
        scene_player_draw();
        EXPECT_EQ(colour(8, buffer) & 0xFFFFFF, 0u) << "fully the fade colour, buffer " << buffer;
        EXPECT_EQ(colour(8, buffer ^ 1), other) << "the other buffer untouched, buffer " << buffer;
    }
    g_packet_buffer_index = saved_buffer;
}

TEST_F(ScenePlayer, PartsOutsideTheBoundsAreLeftOutButNotTheLines) {
    auto walk_twice = [&](i32 near) {
        scene_slots_setup();
        g_scene_a.near = near;
        scene_player_draw();
        clear_tables();
        scene_player_draw();
        return linked_count();
    };
    const u32 all = walk_twice(kSceneNoNear);
    const u32 lines_only = walk_twice(1 << 30);
    EXPECT_GT(lines_only, 0u);
    EXPECT_LT(lines_only, all);
    // Copy A's start lifts the near bound.
    scene_player_start();
    EXPECT_EQ(g_scene_a.near, kSceneNoNear);
    EXPECT_EQ(g_scene_a.far, kSceneNoFar);
}

// A walk that finds nothing on screen still turns the angles.
TEST_F(ScenePlayer, AnglesStepOnEveryWalk) {
    scene_player_start();
    g_eye_matrix.t[2] = -200000;  // every cell behind the viewer
    scene_player_draw();
    scene_player_draw();
    EXPECT_EQ(linked_count(), 0u);
    EXPECT_EQ(g_scene_a.angle1, 2 * kSceneAngle1Step);
    EXPECT_EQ(g_scene_a.angle2, kSceneAngle2Start - 2 * kSceneAngle1Step);
    EXPECT_EQ(g_scene_a.angle3, kSceneAngle3Start + 2 * kSceneAngle3Step);
    for (const SceneSlot& s : g_scene_a.slots) EXPECT_EQ(s.last_position, kSceneNewSlotPosition);
}

TEST_F(ScenePlayer, TheFogIsRestoredAfterTheWalk) {
    scene_player_start();
    scene_player_draw();
    EXPECT_EQ(g_fog_enabled, 0);
    EXPECT_EQ(g_fog_near, kFogDepthMax);
    EXPECT_EQ(g_fog_table[300], 0);

    const u8 haze[4] = {90, 80, 70, 0};
    fog_set(3000, 9000, haze);
    scene_player_draw();
    EXPECT_EQ(g_fog_enabled, 1);
    EXPECT_EQ(g_fog_near, 3000);
    EXPECT_EQ(g_fog_far, 9000);
    EXPECT_EQ(g_fog_colour, 90u | 80u << 8 | 70u << 16);
    EXPECT_EQ(g_geometry_registers.RFC, 90 * 16);
}

TEST_F(ScenePlayer, LightBlendFactor) {
    const i32 near = 100000, far = 1000000;
    struct Case {
        i32 q, factor;
    };
    const Case cases[] = {
        {near, 4096},          {near - 12288, 2048},   {near - 24576, 0},      {near - 24577, 0},
        {near - 524288, 0},    {near - 700000, 0},     {far - 24576, 4096},    {far - 12288, 2048},
        {far, 0},              {far + 600000, 0},      {(near + far) / 2, 4096},
    };
    for (const Case& c : cases) EXPECT_EQ(scene_light_blend_factor(c.q, near, far), c.factor) << c.q;
    EXPECT_EQ(scene_light_blend_factor(0, kSceneNoNear, kSceneNoFar), 4096);
}

// The corridor's lights: the pulse along y and its back colour at full
// factor; the playfield lights (a dark light taking the x axis) at 0.
TEST_F(ScenePlayer, LitModelsTakeTheCorridorsLights) {
    scene_player_start();
    ModelData* model = place_model(tools::write_model({tools::corridor_model_desc(11)}));
    ModelInstance* inst = alloc<ModelInstance>();
    ASSERT_EQ(model_instance_build(inst, model, 0), 1);
    inst->refresh_flags = 1;
    // At q = 0, 2000 ahead of the eye, turned to face it; the lights are
    // carried into the object's frame (L x M).
    const Matrix m{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}, 0, {0, 0, 0}};
    g_eye_matrix = kIdentity;
    g_eye_matrix.t[2] = 2000;

    scene_models_draw_lit(&m, inst, 1, 1);  // q = 0: a = 0, u = 2048
    EXPECT_EQ(g_geometry_registers.L[0][2], 0);
    EXPECT_EQ(g_geometry_registers.L[1][2], 5120);
    EXPECT_EQ(g_geometry_registers.L[2][1], 1);
    EXPECT_EQ(g_geometry_registers.RBK, 1024 + 2560);
    EXPECT_EQ(g_geometry_registers.GBK, 1024 + 3584);
    EXPECT_TRUE(inst->refresh_flags & 0x80) << "re-lit at every call";
    EXPECT_GT(linked(second_).size(), 0u);
    EXPECT_TRUE(linked(ot_).empty());

    const Matrix saved_play = g_light_matrix_play;
    const i16 saved_back[3] = {g_back_colour_play[0], g_back_colour_play[1], g_back_colour_play[2]};
    g_light_matrix_play = Matrix{{{0, 2000, 0}, {0, 0, 3000}, {0, 0, 0}}, 0, {}};
    g_back_colour_play[0] = 100, g_back_colour_play[1] = 200, g_back_colour_play[2] = 300;
    g_scene_a.near = 1 << 20;  // q far below: factor 0
    scene_models_draw_lit(&m, inst, 1, 0);
    EXPECT_EQ(g_geometry_registers.L[0][2], -2000);
    EXPECT_EQ(g_geometry_registers.L[1][1], 3000);
    EXPECT_EQ(g_geometry_registers.L[2][0], 4096);
    EXPECT_EQ(g_geometry_registers.RBK, 100);
    EXPECT_EQ(g_geometry_registers.BBK, 300);
    EXPECT_GT(linked(ot_).size(), 0u);
    g_light_matrix_play = saved_play;
    for (int i = 0; i < 3; ++i) g_back_colour_play[i] = saved_back[i];
    model_instance_free(inst);
}

}  // namespace
