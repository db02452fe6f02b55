// The texture pack of a ship choice and the ship's drawing modes (the launch
// task with its flight: launch_flight_test.cpp).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"
#include "game/scene/scene_player.h"
#include "tests/game/scene/scene_fixture.h"
#include "tools/corridor_models.h"

namespace {

using namespace scene_test;

TEST(Launch, TexturePackOfTheShipChoice) {
    // A choice c is ship type c % 3 of set c >= 3.
    const i16 packs[5] = {22, 23, 24, 25, 26};
    for (i32 choice = 0; choice < 5; ++choice)
        EXPECT_EQ(launch_texture_pack(choice % 3, choice >= 3), packs[choice]) << choice;
    EXPECT_EQ(launch_texture_pack(2, 1), 0);
    EXPECT_EQ(launch_texture_pack(-4, 0), 0);
}

class ShipDraw : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_view_ = g_launch_view;
        std::memcpy(&saved_scene_, &g_scene_b, sizeof g_scene_b);
        ModelData* model = place<ModelData>(tools::write_model({tools::corridor_model_desc(11)}));
        instances_ = alloc<ModelInstance>(3);
        for (u32 i = 0; i < 3; ++i) ASSERT_EQ(model_instance_build(&instances_[i], model, 0), 1);
        player_ = alloc<PlayerRecord>();
        player_->ship_type = 0;
        player_->model = &instances_[0];
        g_eye_matrix.t[2] = 3000;
        scene_slots_setup_copy2();
        g_scene_b.near = kSceneNoNear;
    }
    void TearDown() override {
        model_instances_free(instances_, 3);
        g_launch_view = saved_view_;
        std::memcpy(&g_scene_b, &saved_scene_, sizeof g_scene_b);
        SceneTest::TearDown();
    }
    // Which of the three instances were drawn, into which table, and
    // where the first packet drawn lies on the screen.
    struct Drawn {
        u32 second, current;
        bool relit[3];
        std::array<u32, 4> first;  // the first packet's entry and corners
    };
    Drawn draw(u8 view) {
        clear_tables();
        for (u32 i = 0; i < 3; ++i) instances_[i].refresh_flags = 1;
        g_launch_view = view;
        // What an earlier object left in the geometry registers.
        const Matrix elsewhere{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {700, -300, 9000}};
        set_rotation(&elsewhere);
        set_translation(&elsewhere);
        // The model lies in its x-z plane: turned to face the eye.
        const Matrix facing{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}, 0, {0, 0, 0}};
        ship_model_draw(player_, &facing);
        const std::vector<scene_support::Linked> packets = linked(second_);
        Drawn d{u32(packets.size()), u32(linked(ot_).size()), {}, {}};
        if (!packets.empty()) {
            const u32* w = from32<const u32>(packets[0].packet);
            d.first = {u32(packets[0].entry), w[2], w[4], w[6]};
        }
        for (u32 i = 0; i < 3; ++i) d.relit[i] = instances_[i].refresh_flags & 0x80;
        return d;
    }
    u8 saved_view_ = 0;
    ScenePlayerState saved_scene_;
    ModelInstance* instances_ = nullptr;
    PlayerRecord* player_ = nullptr;
};

TEST_F(ShipDraw, ModesChooseTheShipOrItsParts) {
    const u32 one = draw(2).second;
    ASSERT_GT(one, 0u);
    // Modes 1 and 3 read the part instances, and draw nothing without them.
    for (u8 view : {1, 3}) {
        const Drawn d = draw(view);
        EXPECT_EQ(d.second, 0u) << int(view);
        EXPECT_FALSE(d.relit[1]);
    }
    // The parts: the first two of three instances of one shape.
    player_->parts = &instances_[0];
    struct Case {
        u8 view;
        u32 second;
        bool relit[3];
    };
    const Case cases[] = {
        {0, 0, {false, false, false}}, {1, 2 * one, {true, true, false}}, {2, one, {true, false, false}},
        {3, 2 * one, {true, true, false}}, {4, 0, {false, false, false}},
    };
    const std::array<u32, 4> ship = draw(2).first;
    for (const Case& c : cases) {
        const Drawn d = draw(c.view);
        // Every mode draws the shape where the matrix puts it.
        if (c.second) {
            EXPECT_EQ(d.first, ship) << int(c.view);
        }
        EXPECT_EQ(d.second, c.second) << int(c.view);
        EXPECT_EQ(d.current, 0u) << int(c.view);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(d.relit[i], c.relit[i]) << int(c.view) << " " << i;
    }
    // Ship type 3 has no parts.
    player_->ship_type = 3;
    EXPECT_EQ(draw(3).second, 0u);
}

}  // namespace
