// Golden frames of the effect library, drawn by the game's own frame (the
// frame runner): a stand-in root flow creates instances through the stage
// copies, as boss-stage objects do, and draws them once a frame into the
// scene table; the display framework chains the tables and the walk draws
// them on the software device. Regenerate with VANTERROW_REGEN_GOLDEN=1 and
// look at every image before checking it in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/rotation.h"
#include "game/runtime/task.h"
#include "game/scene/effects/fx_beam.h"
#include "game/scene/effects/fx_flat.h"
#include "game/scene/effects/fx_rings.h"
#include "game/scene/effects/fx_sprites.h"
#include "tests/game/scene/effects_fixture.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"

namespace {

using namespace fx_test;

using Scene = std::function<void(u32 frame)>;
Scene* g_scene = nullptr;

// The root flow of these tests: a plain view, then the scene, once a frame.
void scene_flow(void*, u32) {
    for (u32 f = 0;; ++f) {
        g_eye_matrix = kIdentity;
        g_world_eye_matrix = kIdentity;
        set_projection_distance(176);
        (*g_scene)(f);
        task_wait(1);
    }
}

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/scene/golden/" + name + ".png";
}

// The runner's font pack: its page with the additive blend, and its white
// colour table; glyph cells are 8 pixels square.
constexpr u16 kFontPageAdditive = 0x1A | 0x20;
constexpr u16 kWhiteClut = 0x5030;
TextureRect glyphs(u16 u, u16 v, u16 w, u16 h) { return {kFontPageAdditive, kWhiteClut, u, v, u16(u + w), u16(v + h)}; }

class EffectFrames : public ::testing::Test, protected scene_support::LowMemory {
protected:
    void SetUp() override {
        saved_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = scene_flow;
    }
    void TearDown() override {
        free_instances(instances_);
        g_task_table[kTaskGameFlow] = saved_;
        free_blocks();
    }
    template <std::size_t N>
    const u32* words(const u32 (&w)[N]) {
        u32* p = alloc<u32>(N);
        std::copy(w, w + N, p);
        return p;
    }
    Ptr32<const TextureRect>* rects(std::initializer_list<TextureRect> list) {
        auto* r = alloc<TextureRect>(list.size());
        auto* p = alloc<Ptr32<const TextureRect>>(list.size());
        std::size_t k = 0;
        for (const TextureRect& t : list) {
            r[k] = t;
            p[k] = &r[k];
            ++k;
        }
        return p;
    }
    // An instance of the type from a stage's copy, its work filled by the
    // caller before init.
    template <class Work>
    Work* create(FxCopy copy, EffectInstance* (*create_in_stage)(u32), FxType type) {
        EffectInstance* i = create_in_stage(fx_type_number(copy, type));
        EXPECT_NE(i, nullptr);
        instances_.push_back(i);
        return reinterpret_cast<Work*>(i->work.get());
    }
    // Runs `frames` game frames: the scene's first frame creates (setup),
    // every frame draws; then compares the last frame with the golden image.
    ::testing::AssertionResult run(const char* name, u32 frames, const std::function<void()>& setup,
                                   const std::function<void(u32)>& draw) {
        Scene scene = [&](u32 f) {
            if (f == 0) {
                setup();
                for (EffectInstance* i : instances_) EXPECT_EQ(i->init(i->work), 1u);
            }
            draw(f);
        };
        g_scene = &scene;
        test_support::FrameRunner runner;
        runner.run(frames);
        g_scene = nullptr;
        return test_support::matches_golden_frame(golden(name));
    }
    void draw_all() {
        for (EffectInstance* i : instances_) i->draw(i->work);
    }

    TaskTableEntry saved_{};
    std::vector<EffectInstance*> instances_;
};

// A textured dome tilted toward the viewer (stage 12), a glow ring with a
// fanned core (stage 13) and a turning gouraud plane ring (stage 16).
TEST_F(EffectFrames, Rings) {
    auto* turn = alloc<Matrix>(2);
    auto* flags = make(u32(FX_FLAG_COLORS));
    EXPECT_TRUE(run(
        "effect_rings", 8,
        [&] {
            auto* t = create<FxTieredRingWork>(kFxStage12, effect_instance_create, kFxTieredRing);
            t->position = make(at(-280, -150, 600));
            t->shape = make(TieredRingShape{.radius = 110, .height0 = -90, .width2 = 50, .height1 = -40,
                                            .offset0 = -110, .height2 = 0, .width3 = 40, .height3 = 20});
            t->colors = words({0x2E808080u, 0x2E808080u, 0x3E40A0FFu, 0x3E40A0FFu, 0x3EFF4020u, 0x3EFF4020u,
                               0x3AFFFFFFu, 0x3AFFFFFFu, 0x3A000000u, 0x3A000000u});
            t->textures = rects({glyphs(8, 139, 32, 16), glyphs(8, 139, 16, 8), glyphs(8, 139, 32, 16)});
            t->kinds[0] = FX_KIND_FT4;
            t->kinds[1] = FX_KIND_GT4;
            t->kinds[2] = FX_KIND_MODE_G4;
            t->count = 12;
            rot_matrix_x(-700, &turn[0]);
            t->rotation = &turn[0];
            t->flags = flags;

            auto* g = create<FxGlowRingWork>(kFxStage13, effect_instance_create_copy2, kFxGlowRing);
            g->position = make(at(280, -150, 600));
            g->shape = make(GlowRingShape{.radius = 240, .width_bc = 240, .offset_a = -240, .width_cd = 320});
            g->colors = words({0x2A603010u, 0x2A603010u, 0x3AFFD090u, 0x3AFFD090u, 0x3A3060FFu, 0x3A3060FFu,
                               0x3A3060FFu, 0x3A3060FFu, 0x3A000000u, 0x3A000000u});
            g->kinds[0] = FX_KIND_MODE_F4;
            g->kinds[1] = FX_KIND_MODE_G4;
            g->kinds[2] = FX_KIND_MODE_G4;
            g->count = 16;
            g->flags = flags;

            auto* p = create<FxPlaneRingWork>(kFxStage16, effect_instance_create_copy5, kFxPlaneRing);
            p->position = make(at(0, 200, 700));
            p->shape = make(PlaneRingShape{.radius = 160, .height_inner = 0, .width = 90, .height_outer = 30});
            p->colors = words({0x3EFFFFFFu, 0x3EFFFFFFu, 0x3E2020A0u, 0x3E2020A0u});
            p->texture = rects({glyphs(8, 139, 32, 16)});
            p->kind = FX_KIND_GT4;
            p->count = 16;
            p->rotation = &turn[1];
            p->flags = flags;
        },
        [&](u32 f) {
            rot_matrix_xz(-800, i32(f * 40), &turn[1]);
            draw_all();
        }));
}

// A beam from the upper left into the depth (stage 19), a flare (stage 14),
// a streak (stage 15), a plate (stage 12), and the stage-9 billboards, the
// second fogged toward red.
TEST_F(EffectFrames, BeamAndSprites) {
    u16 saved_fog[kFogTableSize];
    std::copy(g_fog_table, g_fog_table + kFogTableSize, saved_fog);
    const u32 white[2] = {0x2EFFFFFFu, 0x2EFFFFFFu};
    EXPECT_TRUE(run(
        "effect_beam_sprites", 4,
        [&] {
            auto* b = create<FxBeamWork>(kFxStage19, effect_instance_create_copy6, kFxBeam);
            auto* ends = alloc<BeamEnds>();
            ends->start = at(-500, -380, 800);
            ends->end = at(600, -150, 1200);
            b->ends = ends;
            b->span = make(BeamSpan{.half_width = 4000, .first = 0, .last = 7});
            b->colors = words({0x2EFFC080u, 0x2EFFC080u});
            b->textures = rects({glyphs(8, 139, 8, 16), glyphs(24, 139, 1, 16), glyphs(40, 139, 8, 16)});
            b->flags = make(u32(0));
            b->count = 8;

            auto* fl = create<FxFlareWork>(kFxStage14, effect_instance_create_copy3, kFxFlare);
            fl->position = make(at(-330, 60, 600));
            fl->size = make(i32(24));
            fl->colors = words(white);
            fl->texture_table = rects({glyphs(8, 139, 8, 8), glyphs(16, 139, 8, 8), glyphs(24, 139, 8, 8),
                                       glyphs(32, 139, 8, 8)});

            auto* st = create<FxStreakWork>(kFxStage15, effect_instance_create_copy4, kFxStreak);
            st->head = make(at(-80, 110, 600));
            st->tail = make(at(-200, 260, 600));
            st->size = make(i32(5));
            st->colors = words({0x2E80FF80u, 0x2E80FF80u});
            st->texture = rects({glyphs(8, 147, 32, 8)});

            auto* pl = create<FxPlateWork>(kFxStage12, effect_instance_create, kFxPlate);
            pl->position = make(at(150, 80, 600));
            pl->half_size = make(i16(110));
            pl->colors = words({0x2EFFA0FFu, 0x2EFFA0FFu});
            pl->texture = rects({glyphs(8, 139, 32, 16)});
            Matrix m{};
            rot_matrix_xy(500, 300, &m);
            auto* rotation = alloc<i16>(9);
            std::memcpy(rotation, m.m, 18);
            pl->rotation = rotation;
            pl->flags = make(u32(0));

            auto* bb = create<FxBillboardWork>(kFxStage9, effect_instance_create_copy7, kFxBillboard);
            bb->position = make(at(380, -140, 600));
            bb->size = make(i32(20));
            bb->scale_by_depth = 1;
            bb->colors = words(white);
            bb->texture = rects({glyphs(8, 139, 16, 16)});

            auto* fb = create<FxBillboardWork>(kFxStage9, effect_instance_create_copy7, kFxBillboardFog);
            fb->position = make(at(380, 240, 600));
            fb->size = make(i32(20));
            fb->scale_by_depth = 1;
            fb->colors = words(white);
            fb->texture = rects({glyphs(8, 139, 16, 16)});
            set_far_color(255, 0, 0);
            std::fill(g_fog_table, g_fog_table + kFogTableSize, u16(2600));
        },
        [&](u32) { draw_all(); }));
    std::copy(saved_fog, saved_fog + kFogTableSize, g_fog_table);
}

// A half-blended backdrop tile, an additive wedge (stage 16), an additive
// halo (stage 15) and a subtractive tile over them (stage 13).
TEST_F(EffectFrames, FlatTypes) {
    EXPECT_TRUE(run(
        "effect_flat", 4,
        [&] {
            auto* back = create<FxTileWork>(kFxStage13, effect_instance_create_copy2, kFxTile);
            back->origin = make(FxTileOrigin{0, 0, 4095});
            back->rect = make(FxTileRect{-160, -120, 320, 240});
            back->colors = words({0x00602810u, 0x00602810u});

            auto* w = create<FxWedgeWork>(kFxStage16, effect_instance_create_copy5, kFxWedge);
            w->position = make(at(-250, 250, 600));
            w->radius = make(i32(150));
            auto* angles = alloc<u16>(2);
            angles[0] = 3072;  // up the screen
            angles[1] = 400;
            w->angles = angles;
            w->colors = words({0x01FFFF80u, 0x01FFFF80u, 0x00000000u, 0x00000000u});

            auto* h = create<FxHaloWork>(kFxStage15, effect_instance_create_copy4, kFxHalo);
            h->position = make(at(200, -60, 600));
            auto* radii = alloc<i32>(2);
            radii[0] = 34;
            radii[1] = 26;
            h->radii = radii;
            h->colors = words({0x01FFD080u, 0x01FFD080u, 0x01FFFFFFu, 0x01FFFFFFu, 0x01C06020u, 0x01C06020u});
            h->segments = 24;
            h->scale_by_depth = 1;

            auto* front = create<FxTileWork>(kFxStage13, effect_instance_create_copy2, kFxTile);
            front->origin = make(FxTileOrigin{20, 30, 1});
            front->rect = make(FxTileRect{0, 0, 120, 60});
            front->colors = words({0x02505050u, 0x02505050u});
        },
        [&](u32) { draw_all(); }));
}

}  // namespace
