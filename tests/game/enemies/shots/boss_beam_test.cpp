// The beam, steered through its owner operations, and its palette turn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/play/lock/collision_shapes.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"
#include "tests/support/copies.h"

namespace {

class Beam : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        beam_palette_reset();
        use(kBeamStage6);
        transform_ = g_identity_matrix;
    }
    void use(BeamCopy copy) {
        stage(kBeamRows[copy].stage);
        model_file(kBeamRows[copy].model_file, 1);
        copy_ = copy;
    }
    BeamRecord* spawn_beam() {
        auto* b = fire<BeamRecord>(beam_type_id(copy_), {});
        shot_handle_store(&handle_, &b->header);
        return b;
    }
    BeamCopy copy_ = kBeamStage6;
    ObjectHandle handle_{};
    Matrix transform_{};
};

// Every copy's row builds its beam from entry 2 of its own model file, and
// one whose model is refused frees itself: its handle then goes stale.
TEST_F(Beam, EachCopySpawnsFromItsOwnRow) {
    for (const BeamCopy c : {kBeamStage19, kBeamStage9, kBeamStage6}) {
        SCOPED_TRACE(c);
        use(c);
        BeamRecord* b = spawn_beam();
        shot_frame();
        EXPECT_EQ(b->header.state.get(), &boss_beam_run);
        EXPECT_EQ(b->copy, c);
        EXPECT_NE(b->model.packets.get(), nullptr);
        fail_model(kBeamRows[c].model_file);
        BeamRecord* refused = spawn_beam();
        shot_frame();
        EXPECT_FALSE(alive(refused));
        shot_frame();  // the pool's next pass retires the record's serial
        EXPECT_EQ(boss_beam_set(&handle_, &transform_, 4096, 0), 0);
    }
    test_support::expect_distinct_addresses({{"beam", fn_addr32(beam_entry)},
                                             {"beam copy2", fn_addr32(beam_entry_copy2)},
                                             {"beam copy3", fn_addr32(beam_entry_copy3)}});
}

// A stale handle makes set and stop return 0 and write nothing; a second
// stop returns 0.
TEST_F(Beam, StaleHandlesAndSecondStops) {
    BeamRecord* b = spawn_beam();
    shot_frame();
    ObjectHandle stale = handle_;
    stale.serial = u16(stale.serial + 1);
    transform_.t[0] = 99;
    EXPECT_EQ(boss_beam_set(&stale, &transform_, 4096, 0), 0);
    EXPECT_EQ(b->transform.t[0], 0);
    EXPECT_EQ(b->width, 0);
    EXPECT_EQ(boss_beam_stop_copy3(&stale), 0);
    EXPECT_EQ(b->finish, 0);
    EXPECT_EQ(boss_beam_set_copy3(&handle_, &transform_, 4096, 0), 1);
    EXPECT_EQ(b->transform.t[0], 99);
    EXPECT_EQ(boss_beam_stop(&handle_), 1);
    EXPECT_EQ(boss_beam_stop_copy2(&handle_), 0);
}

// Harmless draws the model without shapes; else each frame lays 18: the box
// and the sphere of each ring in ring order, then edge line A and B.
TEST_F(Beam, ShapesUnlessHarmless) {
    BeamRecord* b = spawn_beam();
    ASSERT_EQ(boss_beam_set_copy3(&handle_, &transform_, 4096, 3), 1);
    EXPECT_EQ(b->harmless, 1);
    shot_frame();
    EXPECT_EQ(b->frames_drawn, 1);
    EXPECT_EQ(b->length, 4940);
    EXPECT_EQ(b->gain, 4096);
    EXPECT_EQ(g_shape_buffer.used, 0u);

    boss_beam_set_copy3(&handle_, &transform_, 4096, 2);
    shape_buffer_reset();
    shot_pool_run();
    std::vector<const CollisionShape*> want;
    for (i32 k = 0; k < kBeamRings; ++k) {
        want.push_back(&b->ring_boxes[k]);
        want.push_back(&b->ring_spheres[k]);
    }
    want.push_back(&b->edge_lines[0]);
    want.push_back(&b->edge_lines[1]);
    EXPECT_EQ(submitted(), want);
    EXPECT_EQ(b->ring_boxes[0].flags & kShapeArmoured, kShapeArmoured);
    EXPECT_EQ(b->ring_spheres[3].flags, 0x6A);
    EXPECT_EQ(b->ring_spheres[3].contact_damage, 2);
    EXPECT_EQ(b->edge_lines[1].flags, 0x6A);
    EXPECT_EQ(b->edge_lines[1].chain.first_segments, 7);
    EXPECT_EQ(b->edge_lines[1].chain.first, addr32(b->edge_b));
    EXPECT_EQ(b->frames_drawn, 2);
}

// Width 4096: half width 163, sphere radius 163 x 36 down to a multiple of
// 32; the spheres sit at the ring's end on even frames, mid-ring on odd
// ones. Width 0 flattens everything to the axis. Edge points near the play
// plane are mapped onto it (to the screen's pixels); farther ones stay as
// they are.
TEST_F(Beam, SpheresAndEdgesAlongTheBeam) {
    BeamRecord* b = spawn_beam();
    struct Case {
        i16 width;
        i32 radius, half;
    };
    Matrix far = transform_;
    far.t[1] = 50;
    far.t[2] = 1000;
    for (const Case c : {Case{4096, 5856, 163}, Case{2048, 2912, 81}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.width);
        for (const i32 offset : {608, 304}) {
            if ((g_frame_counter & 1) != (offset == 304 ? 1u : 0u)) shot_frame();
            boss_beam_set(&handle_, &transform_, c.width, 0);
            shot_frame();
            for (i32 k : {0, 7}) {
                EXPECT_EQ(b->ring_spheres[k].sphere.radius, c.radius);
                EXPECT_EQ(b->sphere_centres[k].x, 32 * (608 * k + offset));
                EXPECT_EQ(b->sphere_centres[k].z, 0);
                EXPECT_EQ(b->ring_transforms[k].t[0], 608 * k);
                EXPECT_EQ(b->ring_transforms[k].m[1][1], c.width);
                EXPECT_EQ(b->edge_a[k].x, 32 * 608 * k);
                EXPECT_EQ(b->edge_a[k].y, -b->edge_b[k].y);
            }
        }
        boss_beam_set(&handle_, &far, c.width, 0);
        shot_frame();
        for (i32 k : {0, 7}) {
            EXPECT_EQ(b->edge_a[k].x, 32 * 608 * k);
            EXPECT_EQ(b->edge_a[k].y, 32 * (50 + c.half));
            EXPECT_EQ(b->edge_b[k].y, 32 * (50 - c.half));
            EXPECT_EQ(b->edge_b[k].z, 32000);
        }
    }
}

// A stop before the first run is undone by it; a stop after it hides the
// beam that frame (nothing drawn, no shapes) and frees it the next.
TEST_F(Beam, StopsBeforeAndAfterTheFirstRun) {
    BeamRecord* b = spawn_beam();
    EXPECT_EQ(boss_beam_stop_copy3(&handle_), 1);
    shot_frame();
    EXPECT_EQ(b->header.state.get(), &boss_beam_run);
    EXPECT_EQ(b->frames_drawn, 1);
    EXPECT_EQ(boss_beam_stop_copy3(&handle_), 1);
    shot_frame();
    EXPECT_TRUE(alive(b));
    EXPECT_EQ(b->frames_drawn, 1);
    EXPECT_EQ(g_shape_buffer.used, 0u);
    EXPECT_EQ(boss_beam_set_copy3(&handle_, &transform_, 4096, 0), 1);
    shot_frame();
    EXPECT_FALSE(alive(b));
    shot_frame();
    EXPECT_EQ(boss_beam_set_copy3(&handle_, &transform_, 4096, 0), 0);
}

// The shot pool's cancelling run leaves the beam alone: only its owner ends
// it.
TEST_F(Beam, SurvivesACancellingRun) {
    BeamRecord* b = spawn_beam();
    shot_frame();
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_EQ(b->header.state.get(), &boss_beam_run);
}

// Entry i of the buffer is colour (frame + i) & 15, uploaded to (800, 283,
// 16, 1); two calls in one frame agree; each copy fills its own buffer.
TEST_F(Beam, PaletteTurnsWithTheFrameCounter) {
    for (const u32 frame : {0u, 5u, 31u}) {
        SCOPED_TRACE(frame);
        g_frame_counter = frame;
        boss_beam_palette_cycle_copy2();
        for (i32 i = 0; i < 16; ++i) {
            EXPECT_EQ(g_beam_palette_buffer[kBeamStage9][i], beam_palette_colours[(frame + u32(i)) & 15]);
            EXPECT_EQ(vram_read(800 + i, 283), beam_palette_colours[(frame + u32(i)) & 15]);
        }
        u16 first[16];
        std::memcpy(first, g_beam_palette_buffer[kBeamStage9], sizeof first);
        boss_beam_palette_step_copy2();
        EXPECT_EQ(std::memcmp(first, g_beam_palette_buffer[kBeamStage9], sizeof first), 0);
    }
    EXPECT_EQ(g_beam_palette_buffer[kBeamStage19][0], 0);
    boss_beam_palette_step();
    boss_beam_palette_cycle_copy3();
    EXPECT_EQ(g_beam_palette_buffer[kBeamStage19][0], beam_palette_colours[31 & 15]);
    EXPECT_EQ(g_beam_palette_buffer[kBeamStage6][0], beam_palette_colours[31 & 15]);
}

}  // namespace
