#include "tests/game/flow/fakes.h"

#include <algorithm>
#include "game/draw2d/transition.h"
#include "game/flow/game_flow.h"
#include "game/frontend/end_sequence.h"
#include "game/frontend/loading_screens.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/select_screen.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/weapons/ship2_weapons.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/music.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"
#include "game/scene/launch_flight.h"
#include "game/scene/particle_overlay.h"
#include "game/stage/stage_end.h"
#include "game/stage/stage_script.h"
#include "host/ptr32.h"
#include "platform/display/frame_pacing.h"

namespace flow_test {

Fakes g_fakes;

void reset_fakes() { g_fakes = Fakes{}; }

bool logged(const std::string& entry) {
    return std::find(g_fakes.log.begin(), g_fakes.log.end(), entry) != g_fakes.log.end();
}

}  // namespace flow_test

using flow_test::g_fakes;

namespace {
void note(const std::string& s) { g_fakes.log.push_back(s); }
}  // namespace

// ---- Front end ----------------------------------------------------------------

// The flow's own screens, replaced for the whole binary before any test
// runs.
namespace {
[[maybe_unused]] const bool kFlowScreensFaked = [] {
    g_flow_screens = {
        .card_load_dialog = [] { note("card_load"); },
        .option_mode = [] { note("options"); },
        .card_save_dialog = [] { note("card_save"); },
    };
    return true;
}();
}  // namespace


// ---- Stage end and ending -----------------------------------------------------

namespace {
void end_camera(i32 kind) {
    note("end_camera " + std::to_string(kind));
    task_wait(1);
    g_ending_done = 1;
}
}  // namespace

void end_camera_sequence_0(void*, u32) { end_camera(0); }
void end_camera_sequence_1(void*, u32) { end_camera(1); }
void end_camera_sequence_2(void*, u32) { end_camera(2); }
bool ending_start(i32 kind) {
    note("ending " + std::to_string(kind));
    return true;
}

// ---- Stage update neighbours -------------------------------------------------

// The whole overlay is faked, so that its own file is never linked in.
void particle_overlay_init() {}
void particle_overlay_reset() {}
i32 particle_overlay_step() {
    ++g_fakes.particle_steps;
    return 0;
}

// ---- Launch cut-scene and stage script ----------------------------------------

// The flight inside the real cut-scene task: only its hand-over with the
// flow (progress 1, the flow's 2, then 3; or a skip). The real flight runs
// some 400 frames over copy B's corridor content that these games do not
// load; it is tested in the real task in tests/game/scene, and with the
// flow in the end-to-end game.
void launch_cutscene_flight(LaunchContext*) {
    task_wait(1);
    if (g_fakes.launch_skipped) {
        note("launch skipped");
        g_launch_state = -1;
        return;
    }
    g_launch_state = 1;
    while (g_launch_state != 2) task_wait(1);
    note("launch");
    task_wait(1);
    g_launch_state = 3;
    task_wait(1);
}

namespace {

// Every data file of the stage's set is loaded (banks aside).
bool stage_set_loaded(i32 stage) {
    const u16* set = g_stage_resource_sets[g_game_mode][stage];
    if (!set || !*set) return false;
    for (; *set; ++set)
        if ((*set & kSetKindMask) != kSetBank && !g_resource_files[*set & kSetIndexMask].data) return false;
    return true;
}

bool on_stage_area(object_pool::PoolKind kind, const void* heap, i32 stage) {
    const object_pool::StageArea a = object_pool::stage_area(kind, stage);
    const u8* p = static_cast<const u8*>(heap);
    return a.base && p >= a.base && p < a.base + a.size;
}

bool pools_on_stage_areas(i32 stage) {
    return on_stage_area(object_pool::kPoolShots, g_shot_pool.heap.get(), stage) &&
           on_stage_area(object_pool::kPoolEffects, g_effect_pool.heap.get(), stage) &&
           on_stage_area(object_pool::kPoolEnemies, g_enemy_pool.stage_heap.get(), stage);
}

// The words a stage start clears; then set, so that the next start must
// clear them again.
bool per_stage_words_cleared() {
    // (g_players_targetable is cleared too, but the ship's entry in the
    // same frame sets it again.)
    const bool cleared = !g_chain2_counter && !g_lock_dummy_mode && !g_special_owner;
    g_chain2_counter = g_lock_dummy_mode = g_special_owner = 1;
    return cleared;
}

// The camera at its start; then moved along the stage as a script moves
// it, so that the next stage must put it back.
bool camera_at_start() {
    CameraState& c = g_camera_state;
    const bool at_start = c.position[1] == 0;
    c.position[1] = 64000;
    return at_start;
}

// The task drawing the scene's transition: the opening ground bands, the
// white flash, or none.
std::string scene_task() {
    for (const Ptr32<TaskSlot>& slot : g_task_active) {
        if (!slot || slot->task_id != kTaskCallScene) continue;
        if (slot->start_arg == fn_addr32(&ground_bands_task)) return "bands";
        if (slot->start_arg == fn_addr32(&white_flash_task)) return "flash";
    }
    return "-";
}

}  // namespace

namespace {

// The after-stage screen still on screen when a stage's script first runs
// (it fades out over the new stage), by its task's function.
void note_screens() {
    if (g_fakes.visits.empty()) return;
    const std::string after = " " + std::to_string(g_fakes.visits.back().stage);
    for (const Ptr32<TaskSlot>& slot : g_task_active) {
        if (!slot || slot->task_id != kTaskCallOverlay) continue;
        if (slot->start_arg == fn_addr32(&loading_screen_task)) note("loading" + after);
        if (slot->start_arg == fn_addr32(&generating_screen_task)) note("generating" + after);
        if (slot->start_arg == fn_addr32(&area_results_task)) {
            const i32* words = reinterpret_cast<const i32*>(slot->work);
            note("results " + std::to_string(words[0]) + " " + std::to_string(words[1]) + " " +
                 std::to_string(words[2]));
        }
    }
}

}  // namespace

void stage_script_task(void*, u32) {
    note("script " + std::to_string(g_stage_id));
    const bool ends = g_fakes.on_stage ? g_fakes.on_stage() : true;
    const flow_test::StageVisit visit = {g_stage_id,
                                         g_stage_index,
                                         g_area_level,
                                         g_frame_pacing.rate,
                                         g_bgm_pending_row ? i32(g_bgm_record.track_word >> 24) : -1,
                                         stage_set_loaded(g_stage_id),
                                         pools_on_stage_areas(g_stage_id),
                                         per_stage_words_cleared(),
                                         camera_at_start()};
    if (g_fakes.visits.empty() || g_fakes.visits.back().stage != visit.stage ||
        g_fakes.visits.back().index != visit.index) {
        note_screens();
        g_fakes.visits.push_back(visit);
        note("stage " + std::to_string(visit.stage));
        note("begin " + std::to_string(visit.stage) + " " + std::to_string(g_interstitial_state) + " " +
             std::to_string(g_players[0].flow_flag) + " " + std::to_string(area_results_done()) + " " + scene_task());
        note("gap " + std::to_string(g_frame_counter - g_fakes.end_frame));
        g_players[0].flow_flag = 0;  // the next stage's begin sets it again
    }
    task_wait(g_fakes.stage_frames);
    if (ends) {
        g_stage_end_state = -1;
        g_fakes.end_frame = g_frame_counter;
    }
    for (;;) task_wait(1);
}
