#include "tests/game/stage/stage_fixture.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/bosses/boss_tasks.h"
#include "game/draw2d/transition.h"
#include "game/frontend/presentation.h"
#include "game/play/effects/effects.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/scene/particle_overlay.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"
#include "host/le_bytes.h"
#include "platform/heap_listed.h"
#include "tools/resource_writer.h"

// ---- Recording fakes of neighbours not built yet ----------------------------------

namespace {

// The boss task of every stage: notes where the stage started it.
void note_boss_start(i32 stage) {
    // Values are copied at the task's first turn, so later changes to the globals leave the record
    // as it was.
    stage_test::BossStart b{};
    b.stage = stage;
    b.clock = g_stage_clock;
    for (int i = 0; i < 3; ++i) {
        b.position[i] = g_boss_camera_position[i];
        b.velocity[i] = g_boss_camera_velocity[i];
        b.angles[i] = g_boss_camera_angles[i];
        b.eye[i] = g_boss_camera_eye[i];
        b.camera[i] = g_camera_state.position[i];
    }
    stage_test::g_fakes.boss_starts.push_back(b);
}
// A task body is not told its stage, so each table entry gets its own instantiation with the
// number built in.
template <i32 Stage>
void boss_start_recorder(void*, u32) {
    note_boss_start(Stage);
    for (;;) task_wait(1);
}
template <i32... Stages>
void install_boss_recorders(std::integer_sequence<i32, Stages...>) {
    ((g_boss_task_table[Stages] = boss_start_recorder<Stages>), ...);
}

}  // namespace

void final_boss_position(LongVector* out) { *out = stage_test::g_fakes.boss_vector; }
// The whole overlay is faked, so that its own file is never linked in.
void particle_overlay_init() { stage_test::g_fakes.particle_inits += 1; }
void particle_overlay_reset() {}
i32 particle_overlay_step() { return 0; }
// Counts tasks started, not frames: the loop after the first turn only yields.
void panel_grid_task(void*, u32) {
    stage_test::g_fakes.panel_grids += 1;
    for (;;) task_wait(1);
}
// Mode and stage are noted before the wait, so a test can check them while the presentation still
// counts as running.
void ending_presentation_task(void*, u32 mode) {
    stage_test::g_fakes.presentation_mode = i32(mode);
    stage_test::g_fakes.presentation_stage = g_stage_id;
    task_wait(u32(stage_test::g_fakes.presentation_frames));
    g_presentation_done = 1;
    for (;;) task_wait(1);
}

namespace stage_test {

Fakes g_fakes;

u32 listed_blocks() {
    u32 n = 0;
    for (const HeapListNode* node = g_heap_list; node; node = node->next) ++n;
    return n;
}

std::vector<u32> linked_packets() {
    std::vector<u32> out;
    // An entry's chain can lead on into another entry of the table. Stopping at addresses inside
    // the table keeps a packet from being listed again for each entry that leads to it.
    const u32 first = addr32(g_current_ot), last = addr32(g_current_ot + kSceneOtSize);
    for (i32 i = 0; i < kSceneOtSize; ++i)
        for (u32 a = g_current_ot[i]; !is_end_tag(a) && (a < first || a >= last); a = *from32<u32>(a))
            out.push_back(a);
    return out;
}

std::array<i16, 3> light_row0(i16 x, i16 y, i16 z) {
    Matrix m{};
    const i16 d[3] = {x, y, z};
    // The product comes first: 3328 * 6144 / 4096 = 4992. Dividing 6144 by 4096 first would
    // truncate to 1 and give 3328.
    light_row_from_direction(d, 3328 * 6144 / 4096, 0, &m);
    return {m.m[0][0], m.m[0][1], m.m[0][2]};
}

std::array<i16, 3> world_light_row0() {
    return {g_light_matrix_world.m[0][0], g_light_matrix_world.m[0][1], g_light_matrix_world.m[0][2]};
}

void look_straight() {
    g_world_eye_matrix = Matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
}

tools::SplineKeyDesc key(u16 frame, i32 x, i32 y, i32 z, i32 ax, i32 ay, i32 az, bool linear) {
    tools::SplineKeyDesc k;
    k.channels[0] = x;
    k.channels[1] = y;
    k.channels[2] = z;
    k.channels[3] = ax;
    k.channels[4] = ay;
    k.channels[5] = az;
    k.linear = linear;
    k.frame = frame;
    return k;
}

tools::StageTrackDesc line(u16 last, std::vector<i32> from, std::vector<i32> to) {
    // Short lists are filled with zeros, so {0, 0, 500} sets the first three channels and leaves
    // the other three at 0.
    from.resize(6, 0);
    to.resize(6, 0);
    return {{key(0, from[0], from[1], from[2], from[3], from[4], from[5]),
             key(last, to[0], to[1], to[2], to[3], to[4], to[5])},
            -1};
}

tools::StageTrackDesc still(std::vector<i32> c, i32 last_frame) {
    c.resize(6, 0);
    return {{key(0, c[0], c[1], c[2], c[3], c[4], c[5])}, last_frame};
}

tools::ModelObjectDesc square(i16 s, u32 colour) {
    tools::ModelObjectDesc o;
    // Corners go row by row, not around the edge. The casts are needed because -s is an int; s =
    // 100 gives a side of 200.
    o.vertices = {{i16(-s), i16(-s), 0, 0}, {s, i16(-s), 0, 0}, {i16(-s), s, 0, 0}, {s, s, 0, 0}};
    tools::ModelPrimitiveDesc p;
    p.kind = 20;  // an unlit flat quad
    p.colour[0] = colour;
    o.primitives = {p};
    return o;
}

void StageTest::SetUp() {
    g_fakes = Fakes{};
    // Must come before the recorders go in, or tear-down would put the recorders back instead of
    // the game's tasks.
    std::copy(std::begin(g_boss_task_table), std::end(g_boss_task_table), std::begin(saved_boss_tasks_));
    install_boss_recorders(std::make_integer_sequence<i32, kStageIdCount>{});
    g_players[0].hold_bit = 1;
    g_player_hold_mask = 0;
    task_system_init();
    display_init_320();
    display_reset_frame_state();
    geometry_reset();
    set_projection_distance(176);
    resource_area_reset();
    g_camera_state = CameraState{};
    camera_lights_reset();
    fog_reset();
    g_phase = -1;
    g_game_mode = kGameModeOriginal;
    g_stage_id = 1;
    g_stage_clock = 0;
    g_stage_end_state = 0;
    g_end_flag = 0;
    g_stage_objects_enable = 0;
    g_frame_parity = 0;
    g_frame_counter = 0;
    // A fixed seed gives every test the same random sequence.
    library_srand(1);
    enemy_pool_init_empty();
    effect_pool_init_empty();
    // A stage start frees what the previous test's stage left.
    stage_blocks_release();
    stage_content_read(0, nullptr, 0);
    // stage_objects_create goes by g_stage_id, so the id is set before the call.
    g_stage_id = 0;
    stage_objects_create();
    stage_work_clear();
}

void StageTest::TearDown() {
    // The scheduler is reset before the blocks and files its tasks may be using are freed.
    task_system_init();
    std::copy(std::begin(saved_boss_tasks_), std::end(saved_boss_tasks_), std::begin(g_boss_task_table));
    g_player_hold_mask = 0;
    stage_blocks_release();
    g_stage_id = 0;
    stage_objects_create();
    stage_work_clear();
    stage_content_read(0, nullptr, 0);
    // A file loaded twice is listed twice; clearing the pointer makes the second visit skip it
    // instead of freeing it again.
    for (i32 file : loaded_) {
        if (g_resource_files[file].data) mem_free(g_resource_files[file].data.get());
        g_resource_files[file].data = nullptr;
    }
    display_reset_frame_state();
    fog_reset();
    g_stage_end_state = -1;
    g_end_flag = 0;
    g_stage_clock = 0;
    g_game_mode = kGameModeOriginal;
    g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = 0;
}

void StageTest::load_file(i32 file, const std::vector<u8>& bytes) {
    ASSERT_TRUE(tools::write_data_file(cwd_.path(), g_resource_files[file].name.get(), bytes));
    // A reload frees the earlier copy first, so the block count does not grow with it.
    if (g_resource_files[file].data) mem_free(g_resource_files[file].data.get());
    ASSERT_NE(resource_load(file), nullptr);
    loaded_.push_back(file);
}

void StageTest::load_content(const tools::StageContentDesc& desc) {
    load_file(stage_program_file(desc.stage), tools::write_stage_content(desc));
}

std::vector<i32> StageTest::load_bank(i32 file, const std::vector<std::vector<tools::ModelObjectDesc>>& models) {
    std::vector<u8> bytes(4, 0);  // the bank's first word; entry 0 follows it
    std::vector<i32> offsets;
    for (const auto& m : models) {
        // Taken before the model is appended, and without the header word: the first offset is 0,
        // and after a 42-byte model padded to 44 the next is 11.
        offsets.push_back(i32((bytes.size() - 4) / 4));
        const std::vector<u8> b = tools::write_model(m);
        bytes.insert(bytes.end(), b.begin(), b.end());
        while (bytes.size() % 4) bytes.push_back(0);
    }
    load_file(file, bytes);
    return offsets;
}

void StageTest::start_task(i32 id, u32 arg) {
    ASSERT_NE(task_create(id, arg, 0), nullptr);
    frames(2);
}

// Runs no frame itself, so a test can still change state before the script's first turn.
void StageTest::start_script(i32 stage) {
    g_stage_id = i16(stage);
    ASSERT_NE(task_create(kTaskStageScript, u32(stage), 0), nullptr);
}

// Counters move before the tasks run, so the first frame after set-up has parity 1. Tables are
// cleared before the tasks and left alone afterwards, so `each` and the test can still read this
// frame's packets.
void StageTest::frame() {
    g_frame_counter += 1;
    g_frame_parity ^= 1;
    swap_frame_buffers();
    clear_ordering_tables();
    task_run_all();
    task_tidy();
    if (each) each();
}

void StageTest::frames(i32 n) {
    for (i32 i = 0; i < n; ++i) frame();
}

// The predicate is tested before each frame: if it already holds, the result is 0 and nothing
// runs. Reaching the limit records a failure but lets the test go on.
i32 StageTest::frames_until(const std::function<bool()>& done, i32 limit) {
    for (i32 i = 0; i < limit; ++i) {
        if (done()) return i;
        frame();
    }
    ADD_FAILURE() << "not reached in " << limit << " frames";
    return limit;
}

// A task asked to die counts as gone at once, even while its slot is still in the table.
bool StageTest::task_alive(i32 id) {
    for (const Ptr32<TaskSlot>& t : g_task_active)
        if (t && t->task_id == id && (t->flags & kTaskInUse) && !(t->flags & kTaskKillRequested)) return true;
    return false;
}

// Function tasks share two ids, so the body's address in start_arg tells them apart.
bool StageTest::side_task_alive(TaskEntry* body) {
    for (const Ptr32<TaskSlot>& t : g_task_active)
        if (t && (t->task_id == kTaskCallScript || t->task_id == kTaskCallScene) && t->start_arg == fn_addr32(body) &&
            (t->flags & kTaskInUse) && !(t->flags & kTaskKillRequested))
            return true;
    return false;
}

}  // namespace stage_test
