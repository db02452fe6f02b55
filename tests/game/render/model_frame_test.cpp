// Fixture models drawn through the real frame: a task builds an instance of
// a cube and draws it turning, frame after frame, into the scene table; the
// game frame walks it into the software device, and the presented picture
// is a golden frame. The cube's unlit kinds; its lit kinds under two
// lights, plain and fogged; a dissolving model drawn faded; and the indexed
// layout with vertices that move each frame.
#include <gtest/gtest.h>

#include <string>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/centroid.h"
#include "game/render/fade.h"
#include "game/render/fog.h"
#include "game/render/group_draw.h"
#include "game/render/model_draw.h"
#include "game/render/relight_handlers.h"
#include "game/runtime/heap.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "tests/game/render/render_fixture.h"
#include "tests/support/fixture_models.h"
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
tools::ModelObjectDesc cube_desc() {
    tools::ModelObjectDesc o;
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
        tools::ModelPrimitiveDesc p;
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
    return o;
}

// The frame's transform: turned a little about x and y, 1200 units in front
// of the eye.
Matrix turning(u32 frame) {
    set_projection_distance(256);
    Matrix m{};
    rot_matrix_xy(i32(frame * 47), i32(frame * 85), &m);
    m.t[2] = 1200;
    return m;
}

// A model drawn by the flow task frame after frame: the task builds its
// instance (unless it is already built), then calls the scene's draw each
// frame.
struct Scene {
    using Draw = void (*)(Scene&, u32 frame);
    explicit Scene(const tools::ModelObjectDesc& object)
        : model(test_support::adopted_model(tools::write_model({object}))),
          instance(static_cast<ModelInstance*>(host::arena_alloc(sizeof(ModelInstance)))) {
        *instance = ModelInstance{};
    }
    ~Scene() {
        if (list) mem_free(list);
        if (indexed) {
            host::arena_free(instance->packets.get());
            host::arena_free(vertices);
        } else {
            model_instance_free(instance);
        }
        host::arena_free(instance);
        host::arena_free(model);
    }
    ModelInstance& inst() { return *instance; }
    // The instance in the indexed layout, due at its first draw, with a
    // vertex block of its own.
    void make_indexed(const tools::ModelObjectDesc& object) {
        indexed = true;
        model_data_relocate(model);
        instance->object = model_object(model, 0);
        instance->packets = tools::place_indexed_packets(object);
        instance->layout = 1;
        instance->refresh_flags = 0x80 | 1;
        vertices = static_cast<ShortVector*>(host::arena_alloc(object.vertices.size() * 8));
    }
    // Runs six game frames; the last must match the golden frame.
    std::vector<test_support::FrameRecord> run(const char* name, Draw draw_each_frame) {
        draw = draw_each_frame;
        current = this;
        const TaskTableEntry saved = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = task;
        std::vector<test_support::FrameRecord> frames;
        {
            test_support::FrameRunner runner;
            runner.run(6);
            frames = runner.frames();
            for (u32 f = 1; f < 6; ++f) EXPECT_GE(frames[f].draws.size(), 1u) << f;
            EXPECT_NE(frames[4].image_hash, frames[5].image_hash) << "it moves";
            EXPECT_TRUE(test_support::matches_golden_frame(golden(name)));
        }
        g_task_table[kTaskGameFlow] = saved;
        current = nullptr;
        return frames;
    }
    static void task(void*, u32) {
        Scene& s = *current;
        if (!s.instance->packets) model_instance_build(s.instance, s.model, 0);
        for (;; ++s.draws) {
            s.draw(s, g_frame_counter);
            task_wait(1);
        }
    }
    static inline Scene* current = nullptr;
    ModelData* model;
    ModelInstance* instance;
    CentroidList* list = nullptr;
    ShortVector* vertices = nullptr;
    bool indexed = false;
    Draw draw = nullptr;
    u32 draws = 0;  // draws before this one
};

TEST(ModelFrame, CubeDrawnThroughTheFrame) {
    Scene s(cube_desc());
    const auto frames = s.run("model_cube", [](Scene& scene, u32 frame) {
        const Matrix m = turning(frame);
        set_rotation(&m);
        set_translation(&m);
        model_draw(&scene.inst());
    });
    // The cube is drawn from the flow's first frame on (the second game
    // frame); back faces are dropped.
    EXPECT_TRUE(frames[0].draws.empty());
    for (u32 f = 1; f < 6; ++f) EXPECT_LE(frames[f].draws.size(), 3u) << f;
}

// Corners as in make_cube; the six faces with their outward normals (0..5),
// then the corners' own normals (6..13).
constexpr u8 kFaces[6][4] = {{0, 1, 2, 3}, {1, 5, 3, 7}, {4, 5, 0, 1}, {5, 4, 7, 6}, {4, 0, 6, 2}, {2, 3, 6, 7}};
const tools::ModelVector kFaceNormals[6] = {{0, 0, -4096, 0}, {4096, 0, 0, 0}, {0, -4096, 0, 0},
                                            {0, 0, 4096, 0},  {-4096, 0, 0, 0}, {0, 4096, 0, 0}};

void font_texture(tools::ModelPrimitiveDesc& p) {
    p.uv_clut = 8 | 139u << 8 | kWhiteClut << 16;
    p.uv_page = 40 | 139u << 8 | kFontPage << 16;
    p.uv_rest = 8 | 155u << 8 | 40u << 16 | 155u << 24;
}

tools::ModelObjectDesc cube_object(const u8 (&kinds)[6]) {
    tools::ModelObjectDesc o;
    const i16 s = 200;
    for (int i = 0; i < 8; ++i) o.vertices.push_back({i16(i & 1 ? s : -s), i16(i & 2 ? s : -s), i16(i & 4 ? s : -s), 0});
    for (const tools::ModelVector& n : kFaceNormals) o.normals.push_back(n);
    for (int i = 0; i < 8; ++i)
        o.normals.push_back({i16(i & 1 ? 2365 : -2365), i16(i & 2 ? 2365 : -2365), i16(i & 4 ? 2365 : -2365), 0});
    const u32 colours[4] = {0xE0E0E0, 0x4080F0, 0xF08040, 0x60F060};
    for (int f = 0; f < 6; ++f) {
        tools::ModelPrimitiveDesc p;
        p.kind = kinds[f];
        const bool vertex_normals = p.kind == 8 || p.kind == 9 || p.kind == 11;
        for (int i = 0; i < 4; ++i) {
            p.v[i] = kFaces[f][i];
            p.n[i] = u8(vertex_normals ? 6 + kFaces[f][i] : f);
            p.colour[i] = colours[(f + i) % 4];
        }
        font_texture(p);
        o.primitives.push_back(p);
    }
    return o;
}

// Faces of lit kinds: textured flat (10), textured with per-vertex normals
// (11), a colour per vertex (7), flat (6), per-vertex normals (8), one
// normal on Gouraud packets (14).
constexpr u8 kLitFaces[6] = {10, 11, 7, 6, 8, 14};

// The frame's turning transform, with two lights turned into the object's
// frame (a warm key light from the upper left, a blue fill from the right)
// loaded first.
void load_lit_transform(u32 frame) {
    const Matrix m = turning(frame);
    const Matrix lights{{{-1800, -2400, -3000}, {3600, 0, -1200}, {0, 0, 0}}, 0, {}};
    const Matrix colours{{{4096, 600, 0}, {3700, 1600, 0}, {3300, 4096, 0}}, 0, {}};
    Matrix l;
    multiply_matrix(&lights, &m, &l);
    set_light_matrix(&l);
    set_light_color_matrix(&colours);
    set_back_color(36, 36, 48);
    set_rotation(&m);
    set_translation(&m);
}

TEST(ModelFrame, LitCube) {
    Scene s(cube_object(kLitFaces));
    s.run("model_cube_lit", [](Scene& scene, u32 frame) {
        load_lit_transform(frame);
        model_draw(&scene.inst());
    });
}

// Fog from depth 950 to 1250 toward a dusky violet, re-lit every frame:
// the nearest corner clear, the far edges lost in it.
TEST(ModelFrame, FoggedCube) {
    Scene s(cube_object(kLitFaces));
    s.run("model_cube_fogged", [](Scene& scene, u32 frame) {
        const u8 dusk[4] = {70, 30, 110, 0};
        fog_set(950, 1250, dusk);
        load_lit_transform(frame);
        scene.inst().refresh_flags |= 0x80;
        model_draw_fogged(&scene.inst());
    });
    fog_reset();
}

// Twelve textured triangles, lit (kind 4) and unlit (kind 18) in turn,
// appearing as the sweep moves back: in the last frame the nearest are
// drawn normally, those behind them still glow.
TEST(ModelFrame, FadingModel) {
    tools::ModelObjectDesc o = cube_object(kLitFaces);
    o.primitives.clear();
    for (int f = 0; f < 6; ++f)
        for (int half = 0; half < 2; ++half) {
            tools::ModelPrimitiveDesc p;
            p.kind = (f + half) % 2 ? 18 : 4;
            const u8* c = kFaces[f];
            p.v[0] = half ? c[1] : c[0];
            p.v[1] = half ? c[3] : c[1];
            p.v[2] = c[2];
            p.n[0] = u8(f);
            p.colour[0] = 0x80C0FF;
            font_texture(p);
            if (half) {  // top right, bottom right, bottom left of the glyphs
                p.uv_clut = 40 | 139u << 8 | kWhiteClut << 16;
                p.uv_page = 40 | 155u << 8 | kFontPage << 16;
                p.uv_rest = 8 | 155u << 8;
            }
            o.primitives.push_back(p);
        }
    Scene s(o);
    s.run("model_fading", [](Scene& scene, u32 frame) {
        if (!scene.list) scene.list = model_build_centroid_list(&scene.inst());
        load_lit_transform(frame);
        point_list_project(scene.list, 43936 + (4 - i32(scene.draws)) * 4000);
        model_draw_faded(&scene.inst(), scene.list, 0);
    });
}

// The indexed layout: an object's own tables with the four live re-light
// kinds (flat and textured F4 and FT4 here) over a vertex block that
// breathes along y; plain frames in between draw through its group table.
TEST(ModelFrame, IndexedModel) {
    const u8 kinds[6] = {10, 22, 6, 20, 6, 10};
    const tools::ModelObjectDesc o = cube_object(kinds);
    Scene s(o);
    s.make_indexed(o);
    s.run("model_indexed", [](Scene& scene, u32 frame) {
        static const ModelDrawTables tables = render_test::indexed_tables();
        ModelInstance& inst = scene.inst();
        const ShortVector* stored = inst.object->vertices.get();
        const i32 breathe = 4096 + (fixed_sin(i32(frame) * 300) >> 2);
        for (u32 v = 0; v < 8; ++v) {
            scene.vertices[v] = stored[v];
            scene.vertices[v].y = i16((stored[v].y * breathe) >> 12);
        }
        load_lit_transform(frame);
        if (model_instance_due(&inst)) {
            inst.refresh_flags &= 0x7F;
            model_draw_indexed_relit(&inst, g_current_ot, tables.relight, tables.unlit, scene.vertices,
                                     inst.object->normals.get());
        } else {
            model_draw_groups(&inst, g_current_ot, tables.group, scene.vertices);
        }
    });
}

}  // namespace
