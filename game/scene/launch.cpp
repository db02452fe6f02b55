/*
 * Wraps the launch flight in a task that saves what the flight overwrites and puts it back
 * afterwards. launch_cutscene_start clears g_launch_state before creating the task, and the body
 * reads that word after the flight to tell a finished launch from a skipped one. ship_model_draw
 * stands apart from the task and chooses what to draw by g_launch_view.
 */
#include "game/scene/launch.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/play/player/player.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "game/scene/launch_flight.h"
#include "game/scene/scene_player.h"

const VramRect g_launch_palette_rects[kLaunchPalettes] = {
    {912, 314, 16, 1}, {932, 314, 16, 1}, {948, 314, 16, 1}, {976, 314, 16, 1},
    {960, 314, 16, 1}, {992, 314, 16, 1}, {1008, 314, 16, 1},
};

LaunchHooks g_launch_hooks;

namespace {

// A full-screen tile of grey 128 at (-160, -120), 320 x 240, behind a
// draw-mode packet of subtractive blending.
constexpr u32 kFadeTile[6] = {0, 0xE1000440u, 0, 0x62808080u, 0xFF88FF60u, 0x00F00140u};

}  // namespace

i16 launch_texture_pack(i32 ship_type, i32 ship_set) {
    // Type 1 of the second set gives index 4, pack 26; an index outside the table gives 0, and
    // then nothing is loaded.
    const i32 index = ship_type + (ship_set != 0 ? 3 : 0);
    return index >= 0 && index < 6 ? g_launch_texture_packs[index] : 0;
}

void* launch_cutscene_start() {
    const PlayerStanding p = player1_standing();
    if (const i16 pack = launch_texture_pack(p.ship_type, p.second_ship_set)) texture_pack_load(pack);
    g_launch_state = 0;
    return task_create(kTaskLaunchCutscene, u32(-1), 0);
}

void launch_cutscene_body(void*, u32 arg) {
    LaunchContext context{};
    if (g_launch_hooks.area_results_phase_clear) g_launch_hooks.area_results_phase_clear();
    for (auto& tile : context.fade_tiles) std::memcpy(tile, kFadeTile, sizeof tile);
    // The rows must be read before the flight runs, since its palette fade writes to these same
    // places in video memory.
    for (u32 i = 0; i < kLaunchPalettes; ++i) copy_vram_to_memory(&g_launch_palette_rects[i], context.saved_palettes[i]);
    scene_slots_setup_copy2();
    if (i32(arg) < 0) launch_cutscene_flight(&context);
    g_ot_layer_mode = 0;
    if (g_launch_state >= 0) task_wait(2);
    for (u32 i = 0; i < kLaunchPalettes; ++i) load_vram_rect(&g_launch_palette_rects[i], context.saved_palettes[i], 1);
    task_wait(1);
    // A negative state is kept, so a skipped launch is not reported as finished.
    if (g_launch_state >= 0) g_launch_state = 4;
    task_kill(kTaskSelSelf);
    task_wait(100);
}

void launch_cutscene_task(void* params, u32 arg) { launch_cutscene_body(params, arg); }

void ship_model_draw(PlayerRecord* player, const Matrix* matrix) {
    const u32 type = u32(player->ship_type);
    // The unsigned cast turns a negative type into a large number, which fails the test and gives
    // no parts.
    const i32 parts = type < 4 ? g_launch_part_counts[type] : 0;
    switch (g_launch_view) {
        case 1: {
            ModelInstance* p = player->parts;
            if (!p) return;
            // The parts go to the second ordering table, so the current one is swapped out and
            // must be put back before returning.
            PacketTag* const saved = g_current_ot;
            g_current_ot = g_second_ot;
            setup_object_play_lit(matrix);
            for (i32 i = 0; i < parts; ++i) {
                p[i].refresh_flags |= kRefreshNow;
                model_draw(&p[i]);
                p[i].refresh_flags |= kRefreshNow;
            }
            g_current_ot = saved;
            return;
        }
        case 2:
            if (player->model) scene_models_draw_lit_copy2(matrix, player->model, 1, 1);
            return;
        case 3:
            if (player->parts) scene_models_draw_lit_copy2(matrix, player->parts, parts, 1);
            return;
        default:
            return;
    }
}
