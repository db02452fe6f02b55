// A fixture model drawn through the real frame: a task builds an instance
// of a cube (flat, Gouraud and textured faces of the unlit kinds) and draws
// it turning, frame after frame, into the scene table; the game frame walks
// it into the software device, and the presented picture is a golden frame.
#include <gtest/gtest.h>

#include <string>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tools/model_writer.h"

namespace {

std::string golden(const char* name) { return std::string(VT_SOURCE_DIR) + "/tests/game/render/golden/" + name + ".png"; }

// The font page and the debug font's white colour table (the runner's
// font pack puts them in video memory).
constexpr u32 kFontPage = 0x1A;
constexpr u32 kWhiteClut = 0x5030;

// A cube of half-size 200 around the origin. Faces as quads (top left, top
// right, bottom left, bottom right seen from outside), one of each unlit
// quad kind and two more: the front shows the glyphs "ABCD" over "QRST" of
// the debug font, the right side the same Gouraud shaded, the top is
// Gouraud, the rest flat.
ModelData* make_cube() {
    tools::ModelObjectSpec o;
    const i16 s = 200;
    for (int i = 0; i < 8; ++i)
        o.vertices.push_back({i16(i & 1 ? s : -s), i16(i & 2 ? s : -s), i16(i & 4 ? s : -s), 0});
    struct Face {
        u8 v[4];
        u8 kind;
        u32 colour[4];
    };
    const Face faces[] = {
        {{0, 1, 2, 3}, 22, {0x808080, 0, 0, 0}},                          // z- : textured
        {{1, 5, 3, 7}, 23, {0x808080, 0x101080, 0x108010, 0x801010}},     // x+ : textured, Gouraud
        {{4, 5, 0, 1}, 21, {0x20E0E0, 0xE020E0, 0xE0E020, 0x808080}},     // y- : Gouraud
        {{5, 4, 7, 6}, 20, {0x20E020, 0, 0, 0}},                          // z+ : flat
        {{4, 0, 6, 2}, 20, {0x2020E0, 0, 0, 0}},                          // x- : flat
        {{2, 3, 6, 7}, 20, {0xE02020, 0, 0, 0}},                          // y+ : flat
    };
    for (const Face& f : faces) {
        tools::ModelPrimitiveSpec p;
        p.kind = f.kind;
        for (int i = 0; i < 4; ++i) {
            p.v[i] = f.v[i];
            p.colour[i] = f.colour[i];
        }
        p.uv_clut = 8 | 139u << 8 | kWhiteClut << 16;
        p.uv_page = 40 | 139u << 8 | kFontPage << 16;
        p.uv_rest = 8 | 155u << 8 | 40u << 16 | 155u << 24;
        o.primitives.push_back(p);
    }
    return tools::place_model<ModelData>(tools::write_model({o}));
}

ModelData* g_cube = nullptr;
ModelInstance* g_cube_instance = nullptr;

// Builds the instance once, then each frame turns the cube a little about
// x and y, 1200 units in front of the eye, and draws it.
void cube_task(void*, u32) {
    model_instance_build(g_cube_instance, g_cube, 0);
    for (;;) {
        set_projection_distance(256);
        Matrix m{};
        rot_matrix_xy(i32(g_frame_counter * 47), i32(g_frame_counter * 85), &m);
        m.t[0] = 0;
        m.t[1] = 0;
        m.t[2] = 1200;
        set_rotation(&m);
        set_translation(&m);
        model_draw(g_cube_instance);
        task_wait(1);
    }
}

TEST(ModelFrame, CubeDrawnThroughTheFrame) {
    g_cube = make_cube();
    g_cube_instance = static_cast<ModelInstance*>(host::arena_alloc(sizeof(ModelInstance)));
    *g_cube_instance = ModelInstance{};
    const TaskTableEntry saved = g_task_table[kTaskGameFlow];
    g_task_table[kTaskGameFlow].entry = cube_task;
    {
        test_support::FrameRunner runner;
        runner.run(6);
        // The cube is drawn from the flow's first frame on (the second game
        // frame); back faces are dropped.
        EXPECT_TRUE(runner.frames()[0].draws.empty());
        for (u32 f = 1; f < 6; ++f) {
            EXPECT_GE(runner.frames()[f].draws.size(), 1u) << f;
            EXPECT_LE(runner.frames()[f].draws.size(), 3u) << f;
        }
        EXPECT_NE(runner.frames()[4].image_hash, runner.frames()[5].image_hash) << "it turns";
        EXPECT_TRUE(test_support::matches_golden_frame(golden("model_cube")));
        model_instance_free(g_cube_instance);
    }
    g_task_table[kTaskGameFlow] = saved;
    host::arena_free(g_cube_instance);
    host::arena_free(g_cube);
}

}  // namespace
