/*
 * Plays a stage with fixtures in the game's own tables: the constructor saves and replaces task
 * rows, an enemy list and resource files, and the destructor puts them back. The task functions
 * reach the options, models and kill list through the one pointer g_scenario, so only one scenario
 * may live at a time. Once the root flow's row is started, root resets the play state, creates the
 * per-frame tasks, waits for the spawn frame and spawns the enemies. A fixture enemy then adds up
 * the damage left in its target and shape and records its own death for kills().
 */
#include "tests/support/stage_scenario.h"

#include <vector>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/bosses/boss_tasks.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/score_popups.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/lock_markers.h"
#include "game/play/player/items.h"
#include "game/play/player/player_control.h"
#include "game/play/player/player_task.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/play/weapons/large_effects.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "host/arena.h"
#include "tests/support/kind_models.h"
#include "tests/support/play_state.h"
#include "tests/support/vram_images.h"
#include "tools/model_writer.h"

namespace test_support {

namespace {

struct Scenario {
    // Copied from the caller, who may pass a temporary; the stream that demo points to is not
    // copied and has to outlive the tasks.
    ScenarioOptions options;
    ModelData* ship_model = nullptr;
    ModelData* enemy_model = nullptr;
    std::vector<ScenarioKill> kills;
};
Scenario* g_scenario = nullptr;

constexpr u32 kFixtureEnemyType = kStageTypeBase;

// ---- Models --------------------------------------------------------------------

tools::ModelPrimitiveDesc flat(u8 kind, std::initializer_list<u8> v, u32 colour) {
    tools::ModelPrimitiveDesc p;
    p.kind = kind;
    // The caller matches the count to the kind: three indices for 16, four for 20.
    u32 i = 0;
    for (u8 x : v) p.v[i++] = x;
    p.colour[0] = colour;
    return p;
}

// An arrowhead pointing up the screen, both faces drawn.
tools::ModelObjectDesc ship_desc() {
    tools::ModelObjectDesc o;
    o.vertices = {{0, 112, 0, 0}, {-88, -56, 0, 0}, {88, -56, 0, 0}, {0, -24, -32, 0}};
    // The last two triangles are the first two with the winding turned round, {0, 1, 3} against
    // {0, 3, 1}; they get the darker colour below.
    for (const auto& t : {std::initializer_list<u8>{0, 1, 3}, {0, 3, 2}, {0, 3, 1}, {0, 2, 3}})
        o.primitives.push_back(flat(16, t, 0xE0C090));
    o.primitives[2].colour[0] = o.primitives[3].colour[0] = 0x906040;
    return o;
}

// A cube of half-size 40, its faces in three shades of red.
tools::ModelObjectDesc enemy_desc() {
    tools::ModelObjectDesc o;
    const i16 s = 40;
    // Bits 0, 1 and 2 of the index choose the signs of x, y and z: vertex 5 is (40, -40, 40).
    for (int i = 0; i < 8; ++i) o.vertices.push_back({i16(i & 1 ? s : -s), i16(i & 2 ? s : -s), i16(i & 4 ? s : -s), 0});
    // Corners go in zigzag order, not round the edge. Opposite faces are neighbours in the table,
    // so f / 2 gives both the same shade: first the z pair, then x, then y.
    const u8 faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {1, 5, 3, 7}, {4, 0, 6, 2}, {2, 3, 6, 7}, {4, 5, 0, 1}};
    const u32 colours[3] = {0x3030D0, 0x2020A0, 0x101070};
    for (int f = 0; f < 6; ++f) {
        o.primitives.push_back(flat(20, {faces[f][0], faces[f][1], faces[f][2], faces[f][3]}, colours[f / 2]));
        // The other winding too: the cube is seen from either side.
        o.primitives.push_back(flat(20, {faces[f][1], faces[f][0], faces[f][3], faces[f][2]}, colours[f / 2]));
    }
    return o;
}

// ---- Textures ------------------------------------------------------------------

// The lock-on sprites (page 27): the sight's nine cells closing in, the
// markers of ship type 0; the bolts and the laser heads (page 29).
void upload_textures() {
    Page4 lock;
    // The sight: four corner brackets drawing in as it closes.
    for (i32 f = 0; f < 9; ++f) {
        // Cells are 32 x 24, three to a row. For f = 4, u is 32 and v 144, which gives l 37, r 58,
        // t 147 and b 164: the sides close in a pixel per cell, top and bottom one every second
        // cell.
        const i32 u = (f % 3) * 32, v = 120 + (f / 3) * 24, in = f;
        const i32 l = u + 1 + in, r = u + 30 - in, t = v + 1 + in / 2, b = v + 22 - in / 2;
        for (i32 k = 0; k < 5; ++k) {
            lock.set(l + k, t, 1), lock.set(r - k, t, 1), lock.set(l + k, b, 1), lock.set(r - k, b, 1);
            lock.set(l, t + k, 1), lock.set(r, t + k, 1), lock.set(l, b - k, 1), lock.set(r, b - k, 1);
        }
    }
    for (i32 f = 0; f < 9; ++f) {
        // Cells are 24 x 24, five to a row: f = 7 lies at (48, 48), with an outer square of 6 and
        // an inner one of 2.
        const i32 u = (f % 5) * 24, v = 24 + (f / 5) * 24;
        lock.outline(u + 2 + f, v + 2 + f, 20 - 2 * f, 20 - 2 * f, 1);
        lock.outline(u + 4 + f, v + 4 + f, 16 - 2 * f, 16 - 2 * f, 2);
    }
    // Pages are 64 words wide, sixteen to a row of 256 lines: page 27 is column 11 of the second
    // row, so x is 11 * 64 = 704.
    lock.upload(704, 256);
    for (u16 word : {0x48F0, 0x4930, 0x4970, 0x49B0}) clut(word, {colour15(64, 255, 96), colour15(16, 96, 32)});
    clut(0x48F2, {colour15(255, 64, 64), colour15(255, 200, 64)});
    Page4 weapons;
    for (i32 b = 0; b < 3; ++b) {
        weapons.fill(b * 16, 0, 16, 48, 1);
        weapons.fill(b * 16 + 4, 0, 8, 48, 2);
    }
    // The smaller set begins at u 48, where the three 16-wide bolts end, and has half their width
    // and height.
    for (i32 b = 0; b < 3; ++b) {
        weapons.fill(48 + b * 8, 0, 8, 24, 1);
        weapons.fill(50 + b * 8, 0, 4, 24, 2);
    }
    // The laser head: two frames of a small glow.
    for (i32 c = 0; c < 2; ++c) {
        weapons.fill(96 + c * 16 + 5, 64 + 3, 6, 10, 1);
        weapons.fill(96 + c * 16 + 3, 64 + 5, 10, 6, 1);
        // The core grows from 4 x 4 to 6 x 6; moving its corner back by c keeps it centred in the
        // cell.
        weapons.fill(96 + c * 16 + 6 - c, 64 + 6 - c, 4 + 2 * c, 4 + 2 * c, 2);
    }
    weapons.upload(832, 256);
    clut(0x48F3, {colour15(64, 96, 255), colour15(200, 230, 255)});
}

// ---- The fixture enemy ---------------------------------------------------------------

i32 fixture_enemy_live(void* record);

// Sets the record up, then hands over to fixture_enemy_live through state. It leaves taken alone,
// so the record has to come in with that at 0.
i32 fixture_enemy_entry(void* record) {
    auto& f = *static_cast<FixtureEnemy*>(record);
    auto* position = reinterpret_cast<LongVector*>(f.enemy.position);
    target_init(&f.target, position, i32(f.enemy.parameter & 0xFFFF), 1536);
    shape_init_sphere(&f.shape, position, 1536);
    if (g_scenario) model_instance_build(&f.model, g_scenario->enemy_model, 0);
    enemy_appeared(&f.enemy);
    f.enemy.state = fixture_enemy_live;
    return 1;
}

// Reads last frame's damage first (target_update clears it), then updates
// its lock-on record, submits its shape and draws itself.
i32 fixture_enemy_live(void* record) {
    auto& f = *static_cast<FixtureEnemy*>(record);
    f.taken += f.target.damage + f.shape.damage;
    // Hit points are what it survives: with 511 it lives at 511 damage and dies at 512.
    if (f.taken > f.target.hit_points) {
        const u32 base = ((f.enemy.parameter >> 16) & 0xFFF) * 10;
        const u32 points = target_award_score(&f.target, base);
        if (g_scenario) g_scenario->kills.push_back({g_frame_counter, points, f.target.chain});
        target_release_locks(&f.target);
        enemy_destroyed_by_lock(&f.enemy, f.target.frame_flags, 0);
        model_instance_free(&f.model);
        // A null state is what enemies_alive leaves out of its count. Returning here also skips
        // the update and the shape, so a dead enemy submits nothing in the frame it dies.
        f.enemy.state = nullptr;
        return 0;
    }
    target_update(&f.target);
    shape_submit_sphere(&f.shape);
    Matrix m{};
    // The angle comes from the frame counter alone, so all fixture enemies turn in step and a
    // given frame gives the same pose.
    rot_matrix_y(i32(g_frame_counter * 24), &m);
    // World units become model units by a division by 32: a y of -8192 becomes -256.
    for (int k = 0; k < 3; ++k) m.t[k] = f.enemy.position[k] >> 5;
    setup_object_play(&m);
    if (f.model.packets) model_draw(&f.model);
    return 0;
}

// The record size covers the whole FixtureEnemy, since both functions cast to it; its EnemyRecord
// has to stay the first member for that.
const EnemyTypeEntry kFixtureEnemies[] = {{fixture_enemy_entry, sizeof(FixtureEnemy), 65536}};

// ---- The stand-in tasks --------------------------------------------------------------

void stage_helper(void*, u32) {
    for (;;) {
        // The shapes stage_update submits are appended to this buffer each frame; without the
        // reset, those of earlier frames would stay in it.
        shape_buffer_reset();
        screen_shake_apply();
        player_control_frame();
        task_wait(1);
    }
}

void stage_update(void*, u32) {
    for (;;) {
        if (g_scenario->options.warnings && g_stage_end_state == 0) warning_spawner_update();
        // Enemies go before collision_run, so their shapes are in the buffer when it runs. Damage
        // it deals is therefore read by fixture_enemy_live in the next frame.
        enemy_pool_run();
        enemy_groups_update();
        encroachment_update();
        draw_lock_markers();
        lock_weapons_frame();
        special_hook_run();
        shot_pool_run();
        effect_pool_run();
        item_pool_run();
        collision_run();
        homing_retarget();
        if (g_players[0].active && g_players[0].ship_type == 1) beam_draw_ship1(&g_players[0]);
        score_popups_update();
        // The counterpart of stage_helper's screen_shake_apply: each runs once a frame.
        screen_shake_restore();
        task_wait(1);
    }
}

void root(void*, u32) {
    Scenario& s = *g_scenario;
    const ScenarioOptions& o = s.options;
    g_phase = -1;
    g_game_mode = kGameModeOriginal;
    g_stage_id = o.stage_id;
    g_area_level = 1;
    g_rank = 64;
    g_stage_end_state = 0;
    g_end_flag = 0;
    camera_lights_reset();
    upload_textures();
    // The set is masked to 0 or 1; the destructor uses the same mask to clear this cell.
    g_ship_models[o.ship_set & 1][o.ship_type] = s.ship_model;

    player_game_reset();
    PlayerRecord& p = g_players[0];
    p.score = 0;
    player_life_reset(0);
    p.present = 1;
    p.active = 1;
    // Type and set go in before player_ship_init, which is told only the player's number.
    p.ship_type = o.ship_type;
    p.ship_set = o.ship_set;
    player_ship_init(0);
    player_play_reset(0);
    player_set_state(0, 1);
    // Written after the resets, so the start position from the options stands.
    p.x = o.start_x;
    p.y = o.start_y;

    shot_pool_clear();
    effect_pool_stage_init();
    enemy_pool_stage_init();
    enemy_groups_reset();
    item_pool_init();
    large_effects_clear();
    special_hooks_init();
    special_hooks_clear();
    special_volley_reset();
    encroachment_reset();
    warning_spawner_reset();
    score_popups_clear();
    shape_buffer_reset();
    screen_shake_reset();
    vibration_reset();

    task_create(kTaskStageHelper, 0, 0);
    task_create(kTaskPlayer, 0, 0);
    task_create(kTaskStageUpdate, 0, 0);
    if (o.demo) {
        // The stream is in place before the task that plays it is created.
        g_demo_streams.stream[0] = o.demo;
        task_create(kTaskDemoInput, 0, 0);
    }
    // The other tasks run during this wait, so in_sight enemies are placed by where the ship and
    // sight are afterwards, not by the start position.
    task_wait(o.spawn_frame);
    for (const ScenarioEnemy& e : o.enemies) {
        const LongVector at{e.x + (e.in_sight ? p.x : 0), e.y + (e.in_sight ? p.sight_world_y : 0), 0};
        // Packs what the fixture enemy unpacks: 511 hit points and a base of 100 give 0x000A01FF.
        // The base loses its last digit, so 105 scores as 100.
        const u32 parameter = u32(e.hit_points & 0xFFFF) | ((e.base / 10) & 0xFFF) << 16;
        spawn_enemy_at(kFixtureEnemyType, &at, parameter, 0);
    }
    for (const ScenarioSpawn& k : o.spawns) spawn_enemy_at(k.type_id, &k.at, k.parameter, k.heap);
    if (o.boss) start_scene_task(o.stage_id);
    for (;;) task_wait(1);
}

}  // namespace

StageScenario::StageScenario(const ScenarioOptions& options) {
    g_scenario = new Scenario{options, nullptr, nullptr, {}};
    g_scenario->ship_model = tools::place_model<ModelData>(tools::write_model({ship_desc()}));
    g_scenario->enemy_model = tools::place_model<ModelData>(tools::write_model({enemy_desc()}));
    // Whole rows are saved although only entry is replaced; the other columns keep the game's
    // values.
    saved_[0] = g_task_table[kTaskGameFlow];
    saved_[1] = g_task_table[kTaskStageHelper];
    saved_[2] = g_task_table[kTaskStageUpdate];
    g_task_table[kTaskGameFlow].entry = root;
    g_task_table[kTaskStageHelper].entry = stage_helper;
    g_task_table[kTaskStageUpdate].entry = stage_update;
    // Saved even when stage_kinds keeps the list, so the destructor can write it back without
    // asking.
    saved_list_ = g_enemy_type_lists[options.stage_id];
    if (!options.stage_kinds) g_enemy_type_lists[options.stage_id] = {kFixtureEnemies, 1};
    for (const auto& [file, objects] : options.model_files) {
        std::vector<u8> bytes(12, 0);  // resource_entry(file, 2) starts past three words
        const std::vector<u8> model = kind_model_bytes(objects);
        bytes.insert(bytes.end(), model.begin(), model.end());
        place_file(file, bytes);
    }
    for (const auto& [file, models] : options.model_entries) place_file(file, kind_model_file(models));
    for (const auto& [file, bytes] : options.files) place_file(file, bytes);
}

void StageScenario::place_file(i32 file, const std::vector<u8>& bytes) {
    placed_.push_back(tools::place_bytes(bytes));
    // Must come before the replacement below, which overwrites both the pointer and the size being
    // saved.
    saved_files_.push_back({file, g_resource_files[file].data.get(), resource_loaded_bytes(file)});
    resource_file_set_loaded(file, static_cast<u32*>(placed_.back()), u32(bytes.size()));
}

StageScenario::~StageScenario() {
    const ScenarioOptions& o = g_scenario->options;
    g_task_table[kTaskGameFlow] = saved_[0];
    g_task_table[kTaskStageHelper] = saved_[1];
    g_task_table[kTaskStageUpdate] = saved_[2];
    g_enemy_type_lists[o.stage_id] = saved_list_;
    g_ship_models[o.ship_set & 1][o.ship_type] = nullptr;
    g_demo_streams = {};
    play_state_clear();
    // Newest first: if a file was placed twice, the second save holds the first fixture, and only
    // the first save holds the original.
    for (auto f = saved_files_.rbegin(); f != saved_files_.rend(); ++f) resource_file_set_loaded(f->file, f->data, f->bytes);
    // Memory goes last, once the file table, the ship model cell and the play state have let go of
    // it.
    for (void* p : placed_) host::arena_free(p);
    host::arena_free(g_scenario->ship_model);
    host::arena_free(g_scenario->enemy_model);
    delete g_scenario;
    g_scenario = nullptr;
}

const std::vector<ScenarioKill>& StageScenario::kills() const { return g_scenario->kills; }

// The cursor starts at -1, before the first record.
i32 StageScenario::enemies_alive() const {
    i32 cursor = -1, n = 0;
    while (EnemyRecord* e = enemy_iterate(&cursor)) n += e->state ? 1 : 0;
    return n;
}

}  // namespace test_support
