/*
 * Starts the subsystems, steps the game by one frame per call and shuts it down again. game_init
 * creates the root flow task; after that each game_frame empties the ordering tables, reads the
 * pads, advances the counters, runs the tasks and draws once the vblank wait is over. A soft reset
 * is only a flag until the top of the next frame, where no task is running, so the whole task tree
 * can be killed and replaced there.
 */
#include "game/flow/game_frame.h"

#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "game/render/fog.h"
#include "game/render/model.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/flow/pause.h"
#include "game/frontend/records.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/frame.h"
#include "game/scene/wire_grid.h"
#include "platform/audio/sound_bank.h"
#include "platform/cd/cd_command.h"
#include "platform/heap_listed.h"
#include "platform/vblank.h"

namespace {

void reset_counters() {
    display_reset_counters();
    g_instance_phase_counter = 0;
}

// Buffer indexes, layer mode, freeze and re-base list, phase, counters, fog.
void reset_frame_globals() {
    display_reset_frame_state();
    g_phase = 0;
    reset_counters();
    fog_change_reset();
    // Lowered as part of the reset itself; left up, it would reset the game again in the next
    // frame.
    g_soft_reset = 0;
}

void soft_reset() {
    pad_vibration_clear();
    task_kill(kTaskSelAllOthers);  // from outside a task: every task
    vram_clear();
    display_init_320();
    // One black frame.
    swap_frame_buffers();
    clear_ordering_tables();
    draw_frame();
    bgm_stop();
    se_stop_all();
    se_banks_close_keep0();
    resource_area_reset();
    load_yield_clear();
    texture_pack_load(28);
    texture_pack_load(8);
    ranking_places_clear();
    reset_frame_globals();
    // Comes last, so the new flow task starts on cleared globals and freshly loaded textures.
    task_create(kTaskGameFlow, 0, 0);
}

}  // namespace

i32 game_init() {
    vblank_lock_create();
    bgm_system_init();
    pad_system_init();
    ranking_places_clear();
    renderer_reset_states();
    renderer_reset_states();
    enable_screen_offset();
    set_screen_offset(0, 0);
    display_init_320();
    g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = 0;
    display_reset_frame_state();
    scratch_reset();
    vram_clear();
    se_system_init();
    set_drawing_enabled(1);
    load_yield_clear();
    resource_area_reset();
    texture_pack_load(28);
    debug_text_init();
    swap_frame_buffers();
    clear_ordering_tables();
    debug_text_begin_frame();
    pause_menu_init();
    se_bank0_load();
    g_phase = 0;
    // Has to come before the first task_create below.
    task_system_init();
    task_create(kTaskGameFlow, 0, 0);
    reset_counters();
    set_vblank_callback(vsync_callback);
    fog_change_reset();
    g_soft_reset = 0;
    set_cull_mode(1);
    return 0;
}

i32 game_frame() {
    cd_stream_step();
    if (g_soft_reset) soft_reset();
    swap_frame_buffers();
    clear_ordering_tables();
    debug_text_begin_frame();
    // Read once per frame and before the tasks, so they all see the same pad state.
    pad_update();
    g_frame_counter += 1;
    g_frame_parity ^= 1;
    g_frame_mod3 = (g_frame_mod3 + 1) % 3;
    g_frame_mod4 = (g_frame_mod4 + 1) & 3;
    g_refresh_phase = u8((g_refresh_phase + 1) & 3);
    // One of bits 0 to 3 follows the phase, and bit 7 is set in every frame: phase 2 gives 0x84,
    // and after phase 3 the phase wraps to 0 and gives 0x81.
    g_refresh_mask = u8((1u << g_refresh_phase) | 0x80);
    seed_random();
    task_run_all();
    task_tidy();
    pad_vibration_latch();
    fog_change_tick();
    // Runs in every second frame, when the parity has just turned to 0.
    if (g_frame_parity == 0) se_voice_cache_reset();
    wait_vblank(0);
    g_vblank_count = 0;
    draw_frame();
    return 0;
}

i32 game_exit() {
    vibration_release();
    vblank_lock_delete();
    se_stop_all();
    sound_bank_shutdown();
    set_drawing_enabled(0);
    renderer_reset_states();
    heap_free_all_listed();
    heap_free_block_table();
    cd_shutdown();
    texture_cache_flush();
    return 0;
}
