#include "game/flow/pause.h"

#include "game/flow/stage_tasks.h"
#include "game/render/ot_links.h"
#include "game/runtime/display.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/sprite_pair.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/pads.h"
#include "game/runtime/records.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

PauseSet g_pause_sets[2] = {};

namespace {

constexpr u16 kResumeButtons = padbit::Start | padbit::Cross;
constexpr u32 kDarkTile = 0x62000000u;   // semi-transparent black
constexpr u32 kWhiteLine = 0x48FFFFFFu;  // polyline of three points
constexpr i32 kFrameMargin = 6;

// Mended: the pad reading raises the pause request in the blank after the
// pads' update, from the frame's new presses, so a START press that closes
// the pause raises it again in that frame's blank and the game would pause
// at once once more. The frame of such a close is kept, and the next frame
// drops that request.
u32 g_start_closed_frame = 0;
bool g_start_closed = false;

void set_build(PauseSet& set) {
    const char* word = "PAUSE";
    const i32 width = text_width_small(word);
    set.last_text = text_sprites_small(-width / 2, 0, word, kShadowClut, 0x64808080u, set.text);

    init_tile_packet(&set.tile);
    set_word1(&set.tile, kDarkTile);
    set.tile.xy = {-160, -120};
    set.tile.wh = {320, 240};

    const i16 x0 = i16(-width / 2 - kFrameMargin), x1 = i16(width / 2 + kFrameMargin);
    const i16 y0 = -10, y1 = 9;
    const PacketXY corners[2][3] = {{{x0, y1}, {x0, y0}, {x1, y0}}, {{x1, y0}, {x1, y1}, {x0, y1}}};
    for (int i = 0; i < 2; ++i) {
        PacketLF3& line = *init_polyline3_packet(&set.frame[i]);
        set_word1(&line, kWhiteLine);
        line.xy0 = corners[i][0];
        line.xy1 = corners[i][1];
        line.xy2 = corners[i][2];
        line.end = kPolylineEndWord;
    }

    // Draw mode -> tile -> word -> frame. Mended: the draw mode takes the
    // page our font pack keeps the small font on (kFontPage, page 26); the
    // word's sprites come from there, and page 27 holds other pictures.
    set_draw_mode_prim_linked(set.mode, kFontPage, addr32(&set.tile));
    set.tile.tag = addr32(set.text);
    set.last_text->tag = addr32(&set.frame[0]);
    set.frame[0].tag = addr32(&set.frame[1]);
}

void pause_screen_frame() {
    PauseSet& set = g_pause_sets[g_ot_buffer_index & 1];
    ot_link_value(&g_front_ot[5], set.mode, &set.frame[1]);
    DisplayEnvironment& display = g_display_envs[g_draw_buffer & 1];
    display.screen[0] = g_settings.display_x;
    display.screen[1] = g_settings.display_y;
}

void hold_until_resumed() {
    bgm_command_push(kBgmPause, 0);
    g_overlay_screen_on = 1;
    g_scene_freeze = 1;
    task_wait(1);
    stage_tasks_suspend();
    for (TaskId id : {kTaskCallOverlay, kTaskCallScene, kTaskTransition}) task_suspend(id);
    se_pause_voices(0);
    while (!(g_pad_state[0].pressed & kResumeButtons)) {
        pause_screen_frame();
        task_wait(1);
    }
    g_start_closed = (g_pad_state[0].pressed & padbit::Start) != 0;
    g_start_closed_frame = g_frame_counter;
    g_pause_request = 0;
    bgm_command_push(kBgmResume, 0);
    se_resume_voices();
    g_overlay_screen_on = 0;
    stage_tasks_resume();
    for (TaskId id : {kTaskCallOverlay, kTaskCallScene, kTaskTransition}) task_resume(id);
    g_scene_freeze = 0;
    frame_restart_scene_buffers();
}

}  // namespace

void pause_menu_init() {
    for (PauseSet& set : g_pause_sets) set_build(set);
}

i32 pause_menu(i32 frames) {
    for (i32 i = 0; i < frames; ++i) {
        if (g_start_closed && g_frame_counter != g_start_closed_frame) {
            if (g_frame_counter == g_start_closed_frame + 1) g_pause_request = 0;
            g_start_closed = false;
        }
        if (g_pause_request)
            hold_until_resumed();
        else
            task_wait(1);
    }
    return 0;
}
