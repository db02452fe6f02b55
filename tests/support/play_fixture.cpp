/*
 * Builds the world a gameplay test runs in and takes it down again. SetUp saves the type tables,
 * eye matrix and hooks before changing them, and TearDown puts them back. In between, a test
 * installs type rows, places a player or lock targets and runs frames. Fixture states append to
 * g_turns as they run, while shots_of and effects_of read the pools' heaps directly.
 */
#include "tests/support/play_fixture.h"

#include <algorithm>
#include <iterator>
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_markers.h"
#include "game/play/player/player_control.h"
#include "game/runtime/heap.h"
#include "game/runtime/pads.h"
#include "tests/support/play_state.h"

namespace play_test {

std::vector<void*> g_turns;
TargetFixture g_targets;

i32 state_log(void* record) {
    g_turns.push_back(record);
    return 0;
}

// A zero state word is what live_of takes for an ended record, so the record drops out of shots_of
// and effects_of. Its last turn is still logged.
i32 state_end(void* record) {
    g_turns.push_back(record);
    static_cast<TestRecord*>(record)->state = 0;
    return 0;
}

void PlayTest::stage(i16 id) {
    g_stage_id = id;
    shot_pool_clear();
    effect_pool_stage_init();
    enemy_pool_stage_init();
}

PlayerRecord& PlayTest::player_in_play(i16 ship_type) {
    PlayerRecord& p = g_players[0];
    p.index = 0;
    p.active = 1;
    p.present = 1;
    p.ship_type = ship_type;
    p.hold_bit = 1;
    p.pad = &g_pad_state[0];
    p.lives = 2;
    player_ship_init(0);
    player_play_reset(0);
    player_set_state(0, 1);
    // Zeroed after the ship set-up, play reset and state change, so that the control frame below
    // starts from (0, 0) whatever position they left.
    p.x = p.y = 0;
    player_control_frame();
    return p;
}

PlayerRecord& PlayTest::player_boxes_at_origin() {
    PlayerRecord& p = g_players[0];
    // The body box is stored as its right and top edges and reaches back by its size: 1024 - 2048
    // = -1024 and 717 - 2048 = -1331. The segment box grows from its low corner instead: -512 +
    // 1536 = 1024 and -461 + 1920 = 1459.
    p.body_right = 1024;
    p.body_top = 717;
    p.body_width = p.body_height = 2048;
    p.segment_x = -512;
    p.segment_y = -461;
    p.segment_width = 1536;
    p.segment_height = 1920;
    p.body_hit = 1;
    p.active = 1;
    return p;
}

void PlayTest::aim_sight(i16 half) {
    PlayerRecord& p = g_players[0];
    // A half of 20 gives an edge at 20 and a width of 40, so -20 to 20. Zero gives an empty
    // rectangle at the far end of the i16 range. Above 16383 the doubled width no longer fits an
    // i16.
    p.sight_right = half ? half : 32767;
    p.sight_lower = half ? half : 32767;
    p.sight_width = p.sight_height = i16(2 * half);
}

LockTarget* PlayTest::target(i32 n, i32 hit_points, i32 x, i32 y) {
    // n is not checked and must be 0 to 7. Reusing an n overwrites the earlier target.
    g_targets.positions[n] = {x, y, 0};
    target_init(&g_targets.targets[n], &g_targets.positions[n], hit_points, 512);
    return &g_targets.targets[n];
}

void PlayTest::lock_frame(std::initializer_list<LockTarget*> targets) {
    for (LockTarget* t : targets) target_update(t);
    draw_lock_markers();
    lock_weapons_frame();
    ++g_frame_counter;
}

void PlayTest::SetUp() {
    // The saving comes before install_recording_hooks and play_state_reset, which overwrite the
    // hooks and the eye matrix; later, TearDown would restore the test's values instead.
    std::copy(std::begin(g_shot_types), std::end(g_shot_types), saved_shots_);
    std::copy(std::begin(g_effect_types), std::end(g_effect_types), saved_effects_);
    std::copy(std::begin(g_enemy_types), std::end(g_enemy_types), saved_enemies_);
    std::copy(std::begin(g_enemy_type_lists), std::end(g_enemy_type_lists), saved_lists_);
    saved_eye_ = g_eye_matrix;
    saved_hooks_ = g_play_hooks;
    install_recording_hooks();
    test_support::play_state_reset();
    g_fakes = {};
    g_turns.clear();
    g_targets = {};
    g_special_owner = 0;
    g_special_tally = 0;
    g_encroachment_tier = 0;
    g_player_hold_mask = 0;
    g_input_freeze = 0;
    g_player_bounds = {-49152, 49152, 32767};
    g_special_blasts.count = 0;
    g_special_score = 0;
    g_lock_dummy_mode = 0;
    g_chain2_counter = 0;
    for (PadState& s : g_pad_state) s = {};
    rand_seed(0);
    enemy_groups_reset();
    stage(1);
}

void PlayTest::TearDown() {
    task_system_init();
    std::copy(std::begin(saved_shots_), std::end(saved_shots_), g_shot_types);
    std::copy(std::begin(saved_effects_), std::end(saved_effects_), g_effect_types);
    std::copy(std::begin(saved_enemies_), std::end(saved_enemies_), g_enemy_types);
    std::copy(std::begin(saved_lists_), std::end(saved_lists_), g_enemy_type_lists);
    g_eye_matrix = saved_eye_;
    g_play_hooks = saved_hooks_;
    test_support::play_state_clear();
    display_reset_frame_state();
}

namespace {
template <class Record>
std::vector<Record*> live_of(u8* heap, u16 type) {
    std::vector<Record*> out;
    // Steps through the heap's blocks in address order, passing over those with a zero state.
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r)) {
        auto* record = static_cast<Record*>(r);
        if (record->state.addr != 0 && record->type_id == type) out.push_back(record);
    }
    return out;
}
}  // namespace

std::vector<ShotRecord*> shots_of(u16 type) { return live_of<ShotRecord>(g_shot_pool.heap.get(), type); }
std::vector<EffectRecord*> effects_of(u16 type) { return live_of<EffectRecord>(g_effect_pool.heap.get(), type); }

}  // namespace play_test
