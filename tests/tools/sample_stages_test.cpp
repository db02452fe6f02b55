// The sample folder's stages played through the real frame callback, with
// the game's own stage scripts, objects, enemies and bosses: a stand-in root
// flow puts player 1 into play as a new game does (the reset per credit,
// which reads the ships, and a ship choice) and starts a stage as the stage
// loop does (its resource set from the sample folder, the pools, the stage
// tasks). Every stage's content is read without a refusal, the ship is
// drawn, the enemy kinds of its waves appear, and the stage-12 and
// stage-16 bosses start and land.
//
// To look at a stage: VANTERROW_SAMPLE_STAGE=<id> runs SampleStages.Look
// for VANTERROW_SAMPLE_FRAMES frames (default 1200) with the fire and lock
// keys pressed now and then, writing every 60th frame as a PNG into
// VANTERROW_SAMPLE_DUMP (a folder) when set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/bosses/boss_framework.h"
#include "game/bosses/final/final_boss.h"
#include "game/bosses/stage12/boss12.h"
#include "game/bosses/stage14/boss14.h"
#include "game/bosses/stage19/boss19.h"
#include "game/enemies/boss_parts/drone.h"
#include "game/enemies/kinds/carrier_drone.h"
#include "game/enemies/kinds/path_fighter.h"
#include "game/enemies/kinds/turret_craft.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/enemies/sections/stage6_carrier.h"
#include "game/enemies/sections/stage6_platform.h"
#include "game/enemies/kit/indexed_model.h"
#include "game/enemies/sections/stage2_capsule.h"
#include "game/enemies/sections/stage2_gate.h"
#include "game/enemies/sections/stage2_hatchship.h"
#include "game/enemies/sections/stage5_turret.h"
#include "game/flow/game_flow.h"
#include "game/flow/sample_data.h"
#include "game/flow/stage_tasks.h"
#include "game/frontend/entry.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/visibility.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "host/debug.h"
#include "host/png.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tools/sample_models.h"
#include "tests/support/bounded_wait.h"

namespace {

// What the test asks of the stand-in root: a stage to start (again and
// again in one run) with a ship choice; `started` counts the stages begun.
struct StageRun {
    i32 stage = 1;
    i32 ship = 0;  // ship choice 0..4
    i32 gauge = -1;  // the gauge's percent, held through the stage (-1: left to the play)
    u32 requested = 0, started = 0;
};
StageRun g_run;

void stage_root(void*, u32) {
    g_phase = -1;
    g_game_mode = kGameModeOriginal;
    g_rank = 64;
    g_area_level = 2;
    g_end_flag = 0;
    resource_area_reset();
    common_textures_load();
    se_bank_load_common();
    game_reset_per_credit();
    PlayerRecord& p = g_players[0];
    p.lives = 2;
    entry_player_join(0);
    for (;;) {
        while (g_run.started == g_run.requested) task_wait(1);
        // As the stage loop begins a stage, from a clean slate.
        stage_tasks_stop();
        g_boss_work = nullptr;
        entry_apply_ship_choice(0, g_run.ship, 0);
        player_set_state(0, 1);
        p.x = 0;
        p.y = -12288;
        camera_lights_reset();
        g_stage_id = i16(g_run.stage);
        encroachment_reset();  // each stage from a gauge at its start
        if (g_run.gauge >= 0) encroachment_set(g_run.gauge * kGaugeOnePercent);
        stage_reset();
        next_stage_loader_start(g_run.stage);
        while (next_stage_loader_busy()) task_wait(1);
        stage_pools_setup();
        g_stage_end_state = 0;
        g_stage_running = 1;
        stage_tasks_start(g_run.stage, u32(g_run.stage));
        g_run.started = g_run.requested;
    }
}

class SampleStages : public ::testing::Test {
protected:
    void SetUp() override {
        saved_flow_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = stage_root;
        g_boss_work = nullptr;
        g_run = {};
    }
    void TearDown() override {
        // The stage's records, blocks, content and pools live in the
        // runner's heap: let them go with it.
        task_system_init();
        g_stage_id = 0;
        stage_blocks_release();
        stage_objects_create();
        stage_work_clear();
        stage_content_read(0, nullptr, 0);
        shot_pool_init_empty();
        effect_pool_init_empty();
        enemy_pool_init_empty();
        runner_.reset();
        g_task_table[kTaskGameFlow] = saved_flow_;
        g_players[0] = g_players[1] = {};
        for (auto& row : g_ship_models) std::fill(std::begin(row), std::end(row), nullptr);
        g_boss_work = nullptr;
        g_phase = 0;
        g_stage_id = 0;
        g_stage_running = 0;
        g_stage_end_state = 0;
    }
    // Starts the stage on the sample folder (written once for the runner).
    void start(i32 stage, i32 ship) {
        if (!runner_) {
            runner_ = std::make_unique<test_support::FrameRunner>();
            ASSERT_TRUE(sample_data_write(runner_->folder()));
        }
        g_run.stage = stage;
        g_run.ship = ship;
        ++g_run.requested;
        for (u32 i = 0; i < 200 && g_run.started != g_run.requested; ++i) runner_->run(1);
        ASSERT_EQ(g_run.started, g_run.requested);
    }
    void run(u32 frames, bool fire = false, const char* dump = nullptr) {
        for (u32 i = 0; i < frames; ++i, ++ran_) {
            if (g_run.gauge >= 0) encroachment_set(g_run.gauge * kGaugeOnePercent);
            if (fire) {
                runner_->input().set_key(host::scan::S, (ran_ / 4) % 2 == 0);
                runner_->input().set_key(host::scan::Z, (ran_ / 30) % 4 == 0);
            }
            runner_->run(1);
            if (dump && (ran_ + 1) % 60 == 0) {
                int w = 0, h = 0;
                std::vector<u8> rgb;
                if (test_support::back_buffer_rgb(w, h, rgb))
                    host::png_write_rgb(std::string(dump) + "/stage" + std::to_string(g_run.stage) + "_" +
                                            std::to_string(ran_ + 1) + ".png",
                                        w, h, rgb.data());
            }
        }
    }
    // Pixels of the ship's body colours (a blue, red or green body, or the
    // second set's dark blue or crimson) below the middle of the screen,
    // where the ship flies.
    int ship_pixels() const {
        int w = 0, h = 0;
        std::vector<u8> rgb;
        if (!test_support::back_buffer_rgb(w, h, rgb)) return 0;
        int n = 0;
        for (int y = h / 2; y < h; ++y)
            for (int x = w / 3; x < 2 * w / 3; ++x) {
                const u8* p = &rgb[3 * (y * w + x)];
                const int r = p[0], g = p[1], b = p[2];
                const bool blue = b > r + 60 && b > g + 30, red = r > g + 100 && r > b + 80, green = g > r + 60 && g > b + 40;
                const bool crimson = r > 2 * g + 40 && r > b + 40;
                n += blue || red || green || crimson;
            }
        return n;
    }

    std::unique_ptr<test_support::FrameRunner> runner_;
    TaskTableEntry saved_flow_{};
    u32 ran_ = 0;
};

struct StageCase {
    i32 stage;
    i32 ship;
    u32 frames;      // long enough for the first enemies
    bool enemies;    // its waves spawn enemies
    bool tiles;      // a tile floor rather than camera tracks
};

TEST_F(SampleStages, EveryStagePlaysItsContentWithTheShip) {
    const StageCase cases[] = {
        {1, 0, 100, true, false}, {2, 1, 100, true, false}, {3, 2, 100, true, false},
        {4, 3, 100, true, false}, {5, 4, 100, true, false}, {6, 0, 100, true, false},
        {8, 1, 30, false, false}, {12, 2, 30, false, true}, {13, 0, 30, false, true},
        {14, 1, 30, false, true}, {15, 0, 30, false, false}, {16, 0, 30, false, true},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        host::DebugCapture log;
        start(c.stage, c.ship);
        run(c.frames);
        EXPECT_FALSE(log.contains("refused")) << log.text();
        EXPECT_FALSE(log.contains("ERROR")) << log.text();
        const StageContent& content = stage_content();
        if (c.tiles) {
            EXPECT_TRUE(content.maps[0] && content.maps[1]);
        } else {
            EXPECT_GE(content.tracks[kTrackPath].key_count, 2);
            EXPECT_GT(content.tracks[kTrackPath].last_frame, i16(c.frames));
            EXPECT_TRUE(content.events[0] && content.events[1]);
        }
        EXPECT_EQ(content.waves[0].addr != 0, c.enemies);
        if (c.enemies) {
            EXPECT_GT(g_enemy_tallies.appeared, 0);
        }
        const PlayerRecord& p = g_players[0];
        ASSERT_NE(p.model.get(), nullptr);
        EXPECT_NE(p.model->packets.get(), nullptr) << "ship " << c.ship << " has its model";
        // The ship's pixels go when the ship is hidden for a frame.
        const int shown = ship_pixels();
        g_players[0].display = kDisplayHidden;
        run(1);
        EXPECT_GT(shown - ship_pixels(), 40) << "ship " << c.ship << " is drawn";
        g_players[0].display = kDisplayShown;
    }
}

// The boss of stages 12 and 16 starts on the sample boss file and builds
// its machine; on stage 12 it appears over the camera and lands.
TEST_F(SampleStages, TheBossesOfStages12And16Start) {
    for (const i32 stage : {16, 12}) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        host::DebugCapture log;
        start(stage, 0);
        run(stage == 12 ? 420 : 80);
        const auto* boss = reinterpret_cast<const Boss12Work*>(g_boss_work.get());
        ASSERT_NE(boss, nullptr);
        EXPECT_NE(boss->head.state.addr, 0u);
        for (const ModelInstance& m : boss->instances) EXPECT_NE(m.packets.get(), nullptr);
        EXPECT_FALSE(log.contains("refused")) << log.text();
    }
    const auto* boss = reinterpret_cast<const Boss12Work*>(g_boss_work.get());
    EXPECT_TRUE(boss->body_drawn);
    EXPECT_EQ(boss->work[1], 1) << "landed";
    EXPECT_EQ(boss->head.position[2], kBoss12Ground);
}

// The stage-14 boss builds its machine from the sample boss file, flies in
// and starts to fight.
TEST_F(SampleStages, TheBossOfStage14StartsAndFights) {
    host::DebugCapture log;
    start(14, 0);
    const Boss14Work* boss = nullptr;
    for (u32 f = 0; f < 3000 && !(boss && (boss->flags & kB14Phase2)); ++f) {
        run(1);
        boss = reinterpret_cast<const Boss14Work*>(g_boss_work.get());
    }
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->flags & kB14Phase2) << "the entry has ended";
    for (const ModelInstance& m : boss->instances) EXPECT_NE(m.packets.get(), nullptr);
    EXPECT_FALSE(log.contains("refused")) << log.text();
}

// The stage-13 boss's drones find their model and their three morph
// entries in the sample boss file, each fitting the model's object.
TEST_F(SampleStages, TheStage13DronesHaveTheirModelAndMorphs) {
    start(13, 0);
    run(1);
    ModelData* model = model_in_file(kDroneModelFile, kDroneModelEntry + 1);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model_data_relocate(model));
    const ModelObject& object = *model_object(model, 0);
    MorphTable first, shape, second;
    EXPECT_TRUE(morph_table_read(kDroneModelFile, kDroneFirstMorphEntry, object, &first));
    EXPECT_TRUE(morph_shape_read(kDroneModelFile, kDroneSecondShapeEntry, object, &shape));
    EXPECT_TRUE(morph_table_read(kDroneModelFile, kDroneSecondMorphEntry, object, &second));
    EXPECT_EQ(first.vertices.count, object.vertex_count);
    EXPECT_EQ(second.vertices.count, object.vertex_count);
}

// The stage-13 boss's pictures, the image list after its file's kept words,
// stand in video memory once the stage has loaded the file.
TEST_F(SampleStages, TheStage13BossPicturesAreInVideoMemory) {
    start(13, 0);
    run(1);
    for (const tools::TimImage& image : tools::sample_boss13_images()) {
        std::vector<const tools::TimBlock*> blocks{&image.pixels};
        if (image.clut) blocks.push_back(&*image.clut);
        for (const tools::TimBlock* b : blocks)
            for (u32 v = 0; v < b->h; ++v)
                for (u32 u = 0; u < b->w; ++u)
                    ASSERT_EQ(vram_read(i32(b->x + u), i32(b->y + v)), b->data[v * b->w + u])
                        << "block at " << b->x << "," << b->y << ", texel " << u << "," << v;
    }
}

// Stage 5's structure at the stage's start: the three twin-gun turrets
// stand on it with their docks and fighters, come into view, and once their
// wait is over fire their volleys; under fire they go down and their docks
// burst.
TEST_F(SampleStages, Stage5TurretsFireAndReleaseTheirDocks) {
    const u32 turret_type = stage_type_id(kTwinTurretRow), dock_type = stage_type_id(kDockFrameRow);
    for (const bool fire : {false, true}) {
        SCOPED_TRACE(fire ? "under fire" : "left alone");
        start(5, 0);
        u32 most = 0, volleys = 0, seen = 0, bursts = 0;
        for (u32 f = 0; f < 420 && !(most == 3 && seen > 0 && (fire ? bursts : volleys) > 0); ++f) {
            run(1, fire);
            u32 turrets = 0;
            i32 cursor = -1;
            while (EnemyRecord* e = enemy_iterate(&cursor)) {
                if (e->state.addr == 0) continue;
                if (e->type_id == turret_type) {
                    const auto* t = reinterpret_cast<const TwinTurretRecord*>(e);
                    ++turrets;
                    seen += t->alive && t->target.screen_x != 0x7FFF;
                    volleys += t->alive && t->fire_timer > 8 && t->released;
                } else if (e->type_id == dock_type) {
                    bursts += reinterpret_cast<const DockFrameRecord*>(e)->exploding;
                }
            }
            most = std::max(most, turrets);
        }
        EXPECT_EQ(most, 3u);
        EXPECT_GT(seen, 0u);
        if (fire) {
            EXPECT_GT(bursts, 0u);
        } else {
            EXPECT_GT(volleys, 0u);
        }
    }
}

// The stage-19 boss builds from the sample boss file with its six pods,
// comes down, flies and fires its beams; brought to its final phase and
// its core destroyed, it ends the stage, and with it the game.
TEST_F(SampleStages, TheBossOfStage19FightsAndFalls) {
    host::DebugCapture log;
    g_ending_request = 0;
    start(19, 0);
    Boss19Work* boss = nullptr;
    for (u32 f = 0; f < 600 && !(boss && boss->phase == kB19Flight && boss->phase_counter > 100); ++f) {
        run(1);
        boss = reinterpret_cast<Boss19Work*>(g_boss_work.get());
    }
    ASSERT_NE(boss, nullptr);
    ASSERT_EQ(boss->phase, kB19Flight);
    for (i32 i = 0; i < 2; ++i) EXPECT_NE(boss->instances[i].packets.get(), nullptr);
    for (i32 n = 0; n < kBoss19Pods; ++n) EXPECT_EQ(boss19_pod_in_play(boss, n), 1) << "pod " << n;
    EXPECT_EQ(boss->beam_charging + boss->beam_firing, 2) << "both beams run";
    boss->head.state = boss19_state_final_setup;
    run(100);
    ASSERT_EQ(boss->phase, kB19Final);
    boss->parts[kB19PartCore].life = -1;
    for (u32 f = 0; f < 800 && g_stage_end_state != -1; ++f) run(1);
    EXPECT_EQ(g_stage_end_state, -1);
    EXPECT_EQ(g_ending_request, 1);
    EXPECT_FALSE(log.contains("refused")) << log.text();
    EXPECT_FALSE(log.contains("pending")) << log.text();
    g_ending_request = 0;
}

// The final boss builds its 38 parts from the sample boss file, rises,
// opens and spreads its net.
TEST_F(SampleStages, TheFinalBossStartsAndFights) {
    host::DebugCapture log;
    start(9, 0);
    const FinalBossWork* boss = nullptr;
    for (u32 f = 0; f < 2400 && !(boss && boss->head.state == final_boss_phase3); ++f) {
        run(1);
        boss = reinterpret_cast<const FinalBossWork*>(g_boss_work.get());
    }
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->head.state, final_boss_phase3) << "the rise and the opening are over";
    for (const ModelInstance& m : boss->instances) EXPECT_NE(m.packets.get(), nullptr);
    EXPECT_EQ(g_stage_end_state, 0);
    EXPECT_FALSE(log.contains("refused")) << log.text();
}

// Kinds that fly at fixed places of their stage's world are passed by the
// sample camera paths while they act: stage 2's sliding gate as it opens,
// the hatch ship where it holds, the capsule as the camera comes up to it
// and the point where it releases its fragments; stage 4's serpent along
// its first course. Each place is looked at through the stage's own camera
// tracks at the frames named.
TEST_F(SampleStages, TheCameraPassesTheKindsAtFixedPlaces) {
    struct Sight {
        const char* what;
        i32 stage;
        i32 first, last;  // stage-clock frames, every 10th checked
        i32 at[3];        // geometry units
    };
    constexpr i16 kSmall[6] = {-64, 64, -64, 64, -64, 64};
    const PathWaypoint& ship_stop = g_hatchship_paths[0][kHatchshipShipPath][1];
    const i32* capsule = kCapsulePresetPositions[0];
    const std::vector<Sight> sights = {
        {"gate piece 0", 2, 2600, 2720, {kGatePieceRows[0].start[0], kGatePieceRows[0].start[1], 0}},
        {"gate piece 2", 2, 2600, 2720, {kGatePieceRows[2].start[0], kGatePieceRows[2].start[1], 0}},
        {"hatch ship", 2, ship_stop.frame, ship_stop.frame + 400, {ship_stop.x, ship_stop.y, ship_stop.z}},
        {"capsule", 2, 3700, 3950, {capsule[0], capsule[1], capsule[2]}},
        // Its flashes and fragments start 4,096 below it, turned with the
        // opening (80 degrees about x).
        {"capsule's release point", 2, 4090, 4130, {capsule[0], capsule[1] + 4034, capsule[2] - 711}},
        {"serpent (its origin)", 4, 2300, 2340, {9472, 117600, 19264}},
        {"serpent (where it turns away)", 4, 2420, 2470, {12613, 118300, 19400}},
    };
    for (const i32 stage : {2, 4}) {
        start(stage, 0);
        run(1);  // the script opens the stage's content
        const StageTracks tracks = stage_tracks();
        for (const Sight& s : sights) {
            if (s.stage != stage) continue;
            for (i32 f = s.first; f <= s.last; f += 10) {
                g_stage_clock = f;
                stage_camera_step(tracks);
                camera_update();
                EXPECT_EQ(box_on_screen_at(s.at, kSmall), 1) << s.what << " at frame " << f;
            }
        }
    }
}

// One damaged file of the sample folder at a time, through the stage's own
// loaders and objects: every damage the program can find gives one clear
// message on the error frame, naming the file, and nothing else; the stage
// goes on with what the file still holds, or ends the way the game ends
// such a stage (a stage without its content, a boss stage whose boss
// cannot start). A stored "relocated" byte is not damage: the model is
// read as ever.
enum class Damage { Zeroed, Halved, Emptied, CutTo12, StoredRelocated, ModelZeroed };

std::vector<u8> damaged(std::vector<u8> b, Damage d) {
    switch (d) {
        case Damage::Zeroed: std::fill(b.begin(), b.end(), 0); break;
        case Damage::Halved: b.resize(b.size() / 2); break;
        case Damage::Emptied: b.clear(); break;
        case Damage::CutTo12: b.resize(12); break;
        case Damage::StoredRelocated: b[13] = 1; break;  // entry 2's model starts at byte 12
        case Damage::ModelZeroed: std::fill(b.begin() + 12, b.begin() + 76, 0); break;
    }
    return b;
}

// The words after the error frame's message name the file.
int shown_messages(const host::DebugCapture& log) { return log.count(" FILE: "); }

std::vector<u8> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool put_bytes(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

TEST_F(SampleStages, ADamagedFileShowsOneMessageAndTheGameGoesOn) {
    enum class After { Plays, Ends, GoesOn };
    struct Case {
        i32 stage;
        const char* file;
        Damage damage;
        const char* message;  // the whole line; null: none
        u32 frames;           // to the first use of what was damaged
        After after;
    };
    const Case cases[] = {
        {1, "r1/e12hmR1.bin", Damage::StoredRelocated, nullptr, 400, After::Plays},
        {1, "r1/e12hmR1.bin", Damage::ModelZeroed, "MODEL DATA ERROR FILE: R1/E12HMR1.BIN", 400, After::Plays},
        {1, "r1/e12hmR1.bin", Damage::Emptied, "FILE IS EMPTY FILE: R1/E12HMR1.BIN", 400, After::Plays},
        {1, "r1/scr1.bin", Damage::Halved, "NOT TIM FORMAT FILE: R1/SCR1.BIN", 100, After::Plays},
        {1, "r1/scr1.bin", Damage::Zeroed, "NOT TIM FORMAT FILE: R1/SCR1.BIN", 100, After::Plays},
        {1, "prg/prg1.bin", Damage::Halved, "STAGE DATA ERROR FILE: PRG/PRG1.BIN", 100, After::Ends},
        {3, "com/m44.bin", Damage::CutTo12, "NOT TIM FORMAT FILE: COM/M44.BIN", 1950, After::Plays},
        {6, "r6/scr6.bin", Damage::Halved, "NOT TIM FORMAT FILE: R6/SCR6.BIN", 100, After::Plays},
        {16, "com/boss2.bin", Damage::ModelZeroed, "MODEL DATA ERROR FILE: COM/BOSS2.BIN", 80, After::Ends},
        {16, "com/boss2.bin", Damage::Halved, "NOT TIM FORMAT FILE: COM/BOSS2.BIN", 80, After::GoesOn},
        {14, "r14/boss4.bin", Damage::Halved, "NOT TIM FORMAT FILE: R14/BOSS4.BIN", 80, After::GoesOn},
        {19, "r19/boss19.bin", Damage::Halved, "NOT TIM FORMAT FILE: R19/BOSS19.BIN", 80, After::GoesOn},
        {9, "r9/boss9.bin", Damage::Halved, "NOT TIM FORMAT FILE: R9/BOSS9.BIN", 80, After::GoesOn},
    };
    start(1, 0);  // writes the sample folder
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at stage " + std::to_string(c.stage));
        const std::string path = runner_->folder() + "/" + c.file;
        const std::vector<u8> sound = file_bytes(path);
        ASSERT_FALSE(sound.empty());
        ASSERT_TRUE(put_bytes(path, damaged(sound, c.damage)));
        data_file_errors_forget();
        host::notice_once_reset();  // told anew, as in a run of its own
        host::DebugCapture log;
        g_enemy_tallies = {};
        start(c.stage, 0);
        run(c.frames);
        ASSERT_TRUE(put_bytes(path, sound));
        if (c.message) {
            EXPECT_EQ(log.count(std::string(c.message) + "\n"), 1) << log.text();
            EXPECT_EQ(shown_messages(log), 1) << "one message: " << log.text();
        } else {
            EXPECT_EQ(shown_messages(log), 0) << log.text();
        }
        switch (c.after) {
            case After::Plays:
                EXPECT_EQ(g_stage_running, 1);
                EXPECT_EQ(g_stage_end_state, 0);
                EXPECT_GT(g_enemy_tallies.appeared + i32(c.stage == 6), 0) << "its waves go on";
                break;
            case After::Ends: EXPECT_EQ(g_stage_end_state, -1) << "the stage ends"; break;
            case After::GoesOn: break;
        }
        const PlayerRecord& p = g_players[0];
        ASSERT_NE(p.model.get(), nullptr);
        EXPECT_NE(p.model->packets.get(), nullptr) << "the ship is there";
    }
}

// ---- What the sample waves bring ----------------------------------------------------

// The live records of a type in the shot pool and in the enemy pool's stage
// heap.
u32 shots_of(u32 type_id) {
    u8* heap = g_shot_pool.heap.get();
    u32 n = 0;
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r)) {
        const auto* shot = static_cast<const ShotRecord*>(r);
        n += shot->state.addr != 0 && shot->type_id == type_id;
    }
    return n;
}
template <typename F>
void for_enemies_of(u32 type_id, F&& f) {
    i32 cursor = -1;
    while (EnemyRecord* e = enemy_iterate(&cursor))
        if (e->state.addr != 0 && e->type_id == type_id) f(*e);
}
u32 enemies_of(u32 type_id) {
    u32 n = 0;
    for_enemies_of(type_id, [&](EnemyRecord&) { ++n; });
    return n;
}

// Plays a stage of the sample game, the player firing and locking (until
// hold_from) and never running out of lives, the gauge held at `gauge`
// percent, until done() or the stage clock reaches `until`.
class SampleWaves : public SampleStages {
protected:
    template <typename Done>
    void play(i32 stage, i32 gauge, i32 hold_from, i32 until, Done&& done) {
        g_run.gauge = gauge;
        g_stage_clock = 0;  // the last stage's clock until the script starts
        start(stage, 0);
        // A stage clock that stops ends the play at the frame limit, failed.
        EXPECT_TRUE(test_support::wait_for(
            "the stage clock's mark or the awaited play", u32(until) * 2 + 600,
            [&] { return g_stage_clock >= until || done(); }, [&] {
                g_players[0].lives = 5;
                const bool fire = g_stage_clock < hold_from;
                if (!fire) {
                    runner_->input().set_key(host::scan::S, false);
                    runner_->input().set_key(host::scan::Z, false);
                }
                run(1, fire);
            }));
    }
};

// Stage 6 below 20 %, the player holding fire once the squad comes: all
// seven path fighters fly their set piece (approach or drop, station, the
// chase with open wings and fire, then the leave) and leave; the carrier
// comes in battle mode with its pods, the weapons platform with its pop-up
// turrets.
TEST_F(SampleWaves, Stage6PathFightersCarrierAndPlatform) {
    const u32 fighter = kind_type_id(kPathRows[kPathStage6]);
    std::vector<u16> serials;  // the fighters seen, and what each reached
    std::vector<u32> reached;
    u32 chase_shots = 0, pods = 0, turrets = 0;
    play(6, 10, 2100, 3800, [&] {
        u32 chasing = 0;
        for_enemies_of(fighter, [&](EnemyRecord& e) {
            const auto& f = reinterpret_cast<const PathFighterRecord&>(e);
            auto it = std::find(serials.begin(), serials.end(), e.serial);
            if (it == serials.end()) {
                serials.push_back(e.serial);
                reached.push_back(0);
                it = serials.end() - 1;
            }
            reached[std::size_t(it - serials.begin())] |= f.flags;
            chasing += (f.flags & kPathWingsOpen) && !(f.flags & kPathLeaving);
        });
        if (chasing) chase_shots = std::max(chase_shots, shots_of(kShotSpinningBullet));
        pods = std::max(pods, enemies_of(stage_type_id(kS6CarrierPodRow)));
        turrets = std::max(turrets, enemies_of(stage_type_id(kS6PopupTurretRow)));
        return false;
    });
    ASSERT_EQ(serials.size(), 7u) << "every fighter of the schedule gets a record";
    for (std::size_t k = 0; k < reached.size(); ++k) {
        EXPECT_TRUE(reached[k] & kPathWingsOpen) << "fighter " << k << " chases";
        EXPECT_TRUE(reached[k] & kPathLeaving) << "fighter " << k << " leaves";
    }
    EXPECT_EQ(enemies_of(fighter), 0u) << "the squad has left";
    EXPECT_GT(chase_shots, 0u);
    EXPECT_EQ(pods, 4u);
    EXPECT_GT(turrets, 0u);
}

// What a stage of the sample game brings, each seen at least once: the
// shots and kinds that the stage's waves and scripts bring there, doing
// what they exist for.
struct Sighting {
    const char* what;
    std::function<bool()> seen;
};
struct WaveCase {
    i32 stage, gauge, hold_from, until;  // as SampleWaves::play takes them
    std::vector<Sighting> sightings;
};

// Two depth bullets of one heading in the pool: the turret craft's pair
// (the tanks and the ring drones fire one at a time).
bool craft_pair_in_flight() {
    std::vector<u16> headings;
    u8* heap = g_shot_pool.heap.get();
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r)) {
        const auto* shot = static_cast<const ShotRecord*>(r);
        if (shot->state.addr == 0 || shot->type_id != kShotDepthBullet || shot->extra != 0) continue;
        if (std::count(headings.begin(), headings.end(), shot->angle) > 0) return true;
        headings.push_back(shot->angle);
    }
    return false;
}

// Homing missiles fly though the player keeps firing: two twin-claw enemies
// arrive together in stage 3, so that a player who shoots one down early
// still meets the other's fans. The turret craft's pairs come when it is
// left alone for its six seconds (the player holds fire late in stage 2).
// At a low gauge the kinds that a low tier brings come: the launch
// carrier's drones (stage 5) and the stage-4 carrier's two pairs of salvo
// turrets.
TEST_F(SampleWaves, ShootersAndLowTierKindsReachTheirAttacks) {
    const WaveCase cases[] = {
        {3, 50, 9999, 5160,
         {{"homing missile", [] { return shots_of(stage_type_id(kHomingMissileShotRow)) > 0; }},
          {"trail bolt", [] { return shots_of(stage_type_id(kS3TrailBolt)) > 0; }}}},
        {5, 10, 4200, 6000,
         {{"carrier drone", [] { return enemies_of(stage_type_id(kCarrierDroneRow)) > 0; }},
          {"trail bolt", [] { return shots_of(stage_type_id(kS5TrailBolt)) > 0; }}}},
        {4, 10, 9999, 1800,
         {{"salvo turrets", [] { return enemies_of(kind_type_id(kSalvoTurretRows[kSalvoTurretStage4])) == 4; }}}},
        {2, 50, 3900, 5040,
         {{"turret craft's pair",
           [] { return craft_pair_in_flight() && enemies_of(kind_type_id(kCraftRows[kCraftStage2])) > 0; }}}},
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        std::vector<bool> got(c.sightings.size());
        play(c.stage, c.gauge, c.hold_from, c.until, [&] {
            for (std::size_t k = 0; k < got.size(); ++k) got[k] = got[k] || c.sightings[k].seen();
            return std::find(got.begin(), got.end(), false) == got.end();
        });
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(got[k]) << c.sightings[k].what;
    }
}

TEST_F(SampleStages, Look) {
    const char* stage = std::getenv("VANTERROW_SAMPLE_STAGE");
    if (!stage) GTEST_SKIP() << "VANTERROW_SAMPLE_STAGE names the stage to look at";
    const char* frames = std::getenv("VANTERROW_SAMPLE_FRAMES");
    const char* ship = std::getenv("VANTERROW_SAMPLE_SHIP");
    start(std::atoi(stage), ship ? std::atoi(ship) : 0);
    run(frames ? u32(std::atoi(frames)) : 1200, true, std::getenv("VANTERROW_SAMPLE_DUMP"));
    std::printf("stage %s: %d enemies appeared, %d destroyed, %d escaped; lives %d, score %u\n", stage,
                g_enemy_tallies.appeared, g_enemy_tallies.destroyed, g_enemy_tallies.escaped, g_players[0].lives,
                g_players[0].score);
    const auto* boss = reinterpret_cast<const Boss12Work*>(g_boss_work.get());
    if (boss && (g_run.stage == 12 || g_run.stage == 16)) {
        std::printf("boss: %s%s, stage end state %d; the parts' hit points",
                    boss->attack_kind == kBoss12KindDefeat ? "defeated" : "fighting",
                    boss->timed_out ? " (timed out)" : "", g_stage_end_state);
        for (const Boss12Part& part : boss->parts) std::printf(" %d/%d", part.hit_points, part.start_hit_points);
        std::printf("\n");
    }
}

}  // namespace
