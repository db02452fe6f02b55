// The scripts of the boss stages, the last stage and the ending's backdrop:
// where they put the camera, what they hand the boss task and when, the
// light turn of stages 12 and 16, the tunnel ring of stage 13, and stage
// 15's camera track around its boss start.
#include <gtest/gtest.h>

#include <array>
#include "game/bosses/boss_tasks.h"
#include "game/play/effects/effects.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"
#include "host/debug.h"
#include "tests/game/stage/stage_fixture.h"

namespace stage_test {
namespace {

using tools::StageContentDesc;

u32 visit_count(const StageTileVisit* v) {
    u32 n = 0;
    for (; v && v->more; ++v) ++n;
    return n;
}

class BossScripts : public StageTest {};

TEST_F(BossScripts, Stages12And16HandOverAfter60FramesThenTurnTheirLight) {
    struct Case {
        i32 stage;
        i32 speed;
        i16 light_x;
    };
    for (const Case& c : {Case{12, 8416, -100}, Case{16, 9792, 100}}) {
        task_system_init();
        g_fakes = {};
        g_stage_clock = 777;
        start_script(c.stage);
        frames(2);
        EXPECT_EQ(g_camera_state.position[2], -1111040) << c.stage;
        EXPECT_EQ(g_camera_state.angles[0], 0xFFC0);
        EXPECT_EQ(g_fog_near, 12288);
        EXPECT_EQ(visit_count(g_stage_tracks[0].visits.get()), 35u) << "columns -2..2, rows -2..4";
        frames_until([] { return !g_fakes.boss_starts.empty(); });
        const BossStart& b = g_fakes.boss_starts[0];
        EXPECT_EQ(b.stage, c.stage);
        EXPECT_EQ(b.position[1], 60 * c.speed) << "form A: the camera after 60 frames";
        EXPECT_EQ(b.position[2], -1111040);
        EXPECT_EQ(b.velocity[1], c.speed);
        EXPECT_EQ(b.angles[0], 0xFFC0) << "widened without sign";
        EXPECT_EQ(b.eye[0], 448);
        // Sixty frames, from the boss start's, turn the first light: y down
        // by 100, z up by 12.
        frames(59);
        EXPECT_EQ(world_light_row0(), light_row0(c.light_x, 0, -88)) << c.stage;
        EXPECT_EQ(visit_count(g_stage_tracks[0].visits.get()), 35u);
        frames_until([] { return visit_count(g_stage_tracks[0].visits.get()) == 30; });
        EXPECT_EQ(g_camera_state.position[1], 661 * c.speed) << "rows -2..3 after 60 + 60 + 540 frames";
        EXPECT_EQ(g_stage_clock, 777) << "left alone";
    }
}

TEST_F(BossScripts, Stage13LeavesTheCameraToTheBossAndDropsItsRing) {
    start_script(13);
    frames(2);
    EXPECT_EQ(g_camera_state.position[2], -204800);
    EXPECT_EQ(g_camera_state.eye_pitch, 421);
    EXPECT_EQ(g_clear_colour[0], 240);
    frames_until([] { return !g_fakes.boss_starts.empty(); });
    EXPECT_EQ(g_stage13_ring_active, 1);
    EXPECT_TRUE(side_task_alive(stage13_ring_task));
    EXPECT_TRUE(g_tunnel_ring.block);
    const u32 with_ring = listed_blocks();
    EXPECT_EQ(g_fakes.boss_starts[0].position[1], 60 * 4736);
    EXPECT_EQ(g_fakes.boss_starts[0].eye[0], 421);
    frame();
    const i32 y = g_camera_state.position[1];
    EXPECT_EQ(y, 62 * 4736) << "two more linear frames";
    EXPECT_EQ(frames_until([] { return g_stage13_ring_active == 0; }), 600) << "601 from the boss's start";
    EXPECT_EQ(g_camera_state.position[1], y) << "the script moved it no more";
    EXPECT_EQ(g_clear_colour[0], 150);
    EXPECT_EQ(g_camera_state.eye_pitch, 448);
    EXPECT_EQ(visit_count(g_stage_tracks[0].visits.get()), 12u);
    frames_until([] { return !side_task_alive(stage13_ring_task); }, 70);
    EXPECT_EQ(listed_blocks(), with_ring - 1) << "the ring's block was freed";
    EXPECT_TRUE(task_alive(kTaskStageScript));
}

TEST_F(BossScripts, Stage14HandsTheBossItsStartingCamera) {
    start_script(14);
    frames_until([] { return !g_fakes.boss_starts.empty(); });
    const BossStart& b = g_fakes.boss_starts[0];
    EXPECT_EQ(b.camera[1], 62 * 736) << "as the boss task first runs, two linear frames after the hand-over";
    EXPECT_EQ(b.position[1], 0) << "not where the camera went";
    EXPECT_EQ(b.position[2], 638464);
    EXPECT_EQ(b.velocity[1], 736);
    EXPECT_TRUE(side_task_alive(stage14_clut_cycle_task));
    EXPECT_TRUE(side_task_alive(stage14_debris_task));
    EXPECT_EQ(frames_until([] { return visit_count(g_stage_tracks[0].visits.get()) == 12; }), 359);
    g_stage_end_state = -1;
    frames(80);
    EXPECT_FALSE(side_task_alive(stage14_debris_task)) << "ends once the stage end is signalled";
    EXPECT_TRUE(side_task_alive(stage14_clut_cycle_task));
}

TEST_F(BossScripts, Stage15FollowsItsTrackFrom5300AndHandsOverAt5400) {
    for (const i32 last : {5460, 5000}) {
        task_system_init();
        g_fakes = {};
        StageContentDesc desc;
        desc.stage = 15;
        // Along y, its last step exactly one unit.
        desc.path = tools::StageTrackDesc{{key(0, 0, 0, 0), key(u16(last - 1), 0, last - 1, 0), key(u16(last), 0, last, 0)}, -1};
        load_content(desc);
        start_script(15);
        frames(4);
        EXPECT_GE(g_stage_clock, 5300) << last;
        EXPECT_TRUE(side_task_alive(stage15_image_cycle_task));
        frames_until([] { return !task_alive(kTaskStageScript); });
        frame();  // the boss task runs from the frame after its start
        ASSERT_EQ(g_fakes.boss_starts.size(), 1u) << last;
        const BossStart& b = g_fakes.boss_starts[0];
        // The boss task first runs a frame after its start: the clock has moved
        // on unless the script has returned.
        EXPECT_EQ(b.clock, last == 5460 ? 5401 : 5400) << last;
        EXPECT_EQ(b.position[1], last * 32) << "form B: the track's end";
        EXPECT_EQ(b.velocity[1], 32) << "the track's last step";
        if (last == 5460) {
            EXPECT_EQ(g_stage_clock, 5461) << "the inclusive run to the end, then it returns";
        } else {
            EXPECT_EQ(g_stage_clock, 5400) << "returns right after the boss start";
        }
    }
}

// A stage whose boss task cannot be started (no boss for it yet) ends
// instead of waiting for the fight: one line in the log. So does the final
// run's stage 9 (end flag -1), whose flow would otherwise wait for ever.
TEST_F(BossScripts, AStageWhoseBossTaskCannotStartEnds) {
    struct Case {
        i32 stage;
        i8 end_flag;
    };
    for (const Case c : {Case{9, 0}, Case{12, 0}, Case{13, 0}, Case{14, 0}, Case{9, -1}}) {
        const i32 stage = c.stage;
        task_system_init();
        g_fakes = {};
        g_boss_task_table[stage] = nullptr;
        g_stage_end_state = 0;
        g_end_flag = c.end_flag;
        host::DebugCapture log;
        start_script(stage);
        frames_until([] { return g_stage_end_state == -1; }, 2000);
        EXPECT_EQ(g_stage_end_state, -1) << stage;
        EXPECT_TRUE(g_fakes.boss_starts.empty()) << stage;
        EXPECT_EQ(log.count("the boss cannot start"), 1) << stage << log.text();
    }
    g_end_flag = 0;
}

// The stage-19 script runs its boss inside its own task; a boss without its
// model ends the stage, and the script ends after it.
TEST_F(BossScripts, Stage19RunsItsBossInsideTheScriptAndEnds) {
    g_stage_end_state = 3;
    host::DebugCapture log;
    start_script(19);
    frames_until([] { return g_stage_end_state == -1; });
    EXPECT_EQ(log.count("the boss cannot start"), 1) << log.text();
    frames(8);
    EXPECT_FALSE(task_alive(kTaskStageScript));
}

TEST_F(BossScripts, TheEndingBackdropSetsUpAndReturns) {
    StageContentDesc desc;
    desc.stage = 10;
    desc.path = line(900, {0, 0, 0}, {0, 900, 0});
    desc.events[0] = std::vector<tools::StageEventDesc>{{.start = 0, .end = 10}};
    load_content(desc);
    g_stage_id = 10;
    start_script(10);
    frames(2);
    EXPECT_FALSE(task_alive(kTaskStageScript));
    EXPECT_TRUE(task_alive(kTaskStageEventsPools));
    EXPECT_EQ(g_stage_objects_enable, 1);
    EXPECT_EQ(g_stage_object_count, 17);
    EXPECT_TRUE(g_stage_tracks[0].active);
    EXPECT_EQ(g_stage_end_clock, 900);
    EXPECT_EQ(g_stage_clock, 0);
}

// ---- The tunnel ring -----------------------------------------------------------------

TEST_F(BossScripts, TheRingClosesAndDrawsItsVisibleRun) {
    TunnelRing ring{};
    ASSERT_EQ(ring_build(&ring, 24, 40960, -16384, 0, g_ring_texture_rows), 1);
    EXPECT_EQ(ring.ot_entry, 2560);
    i32 sum[2] = {0, 0};
    for (u32 k = 0; k < 24; ++k) {
        sum[0] += ring.segments[k].edge.x;
        sum[1] += ring.segments[k].edge.y;
        EXPECT_EQ(ring.segments[k].height.z, -16384);
    }
    EXPECT_EQ(ring.segments[0].anchor[0], 40960);
    EXPECT_EQ(sum[0], 0) << "the last point is the first";
    EXPECT_EQ(sum[1], 0);
    EXPECT_EQ(ring.quads[0][7].uv0.u, 32);
    EXPECT_EQ(ring.quads[1][7].uv3.v, 255);

    look_straight();
    ring.first = 5;
    g_world_eye_matrix.t[2] = -100000;  // all behind the eye
    ring_draw(&ring);
    EXPECT_TRUE(linked_packets().empty());
    EXPECT_EQ(ring.first, 5) << "kept";
    g_world_eye_matrix.t[2] = 30000;  // all in the window
    ring_draw(&ring);
    EXPECT_EQ(linked_packets().size(), 24u);
    ring_free(&ring);
}

}  // namespace
}  // namespace stage_test
