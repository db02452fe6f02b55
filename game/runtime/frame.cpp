#include "game/runtime/frame.h"

#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "game/runtime/display.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "platform/audio/sound_bank.h"
#include "platform/vblank.h"

void draw_frame() {
    put_display_env();
    rebase_screen_prims();
    draw_frame_tables();
}

void vsync_callback() {
    g_vblank_count = u16(g_vblank_count + 1);
    g_vblank_total = u16(g_vblank_total + 1);
    pad_read();
}

void display_error_frame() {
    se_stop_all();
    sound_bank_shutdown();
    wait_vblank(0);
    draw_frame();
    // The frame goes on in the other buffer: its tables still hold the
    // chain of two frames ago, and packets linked into them again would
    // close cycles. They start empty, as at the start of every frame.
    swap_frame_buffers();
    clear_ordering_tables();
    wait_vblank(0);
    put_display_env();
    set_drawing_enabled(1);
}
