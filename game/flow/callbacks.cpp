#include "game/flow/callbacks.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include "game/flow/game_frame.h"
#include "game/flow/sample_data.h"
#include "host/debug.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "host/fs.h"
#include "host/ini.h"
#include "platform/display/display_device.h"
#include "platform/display/fps_overlay.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/screen_notice.h"
#include "platform/display/uv_calibration.h"
#include "platform/app/app_frame.h"
#include "platform/app/core_settings.h"
#include "platform/audio/wav_load.h"
#include "platform/input/pad_words.h"
#include "platform/vblank.h"

u32 g_frame_state = 0;
u32 g_game_started = 0;
u8 g_overlay_and_pacing = 0;
u8 g_full_screen_choice = 1;
u32 g_screen_width = 320;
u32 g_screen_height = 240;

namespace {

// The input bit that produces each console button, by the pad reading's
// table index (SELECT, two unused entries, L2, R2, L1, R1, square, triangle,
// right, left, down, up, START, cross, circle).
constexpr u32 kButtonMasks[16] = {0x2000, 0x1000, 0x0800, 0x8000, 0x4000, 0x0400, 0x0200, 0x0100,
                                  0x0080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0004, 0x0001, 0x0002};

}  // namespace

void install_button_masks() { std::copy(kButtonMasks, kButtonMasks + 16, g_button_masks); }

u32 set_exe_directory() {
    // The program's folder comes from the executable's own path (the
    // original cut the command line at its last backslash).
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return 0;
    buf[n] = 0;
    char* slash = std::strrchr(buf, '/');
    if (slash) *slash = 0;
    return chdir(slash && slash != buf ? buf : "/") == 0 ? 1 : 0;
}

bool full_screen_value(const char* value) {
    std::string v(value);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return v.find("true") != std::string::npos;
}

u8 read_test_ini_full_screen() {
    char value[64];
    host::profile_get_string("Window", "Full", "true", value, sizeof value, "Test.ini");
    return full_screen_value(value) ? 1 : 0;
}

u32 pc_init_callback() {
    set_exe_directory();
    // A program with no data folder beside it starts on the sample set.
    sample_data_ensure(".");
    // The sound banks load dozens of sample files in one frame; read now,
    // each then costs one status query there.
    host::file_images_keep(se_sample_files(), kWavImageLimit);
    return pc_init_settings();
}

u32 pc_init_settings() {
    core_ini_path_init(nullptr);
    frame_pacing_select_preset(3);
    g_full_screen_choice = read_test_ini_full_screen();
    g_app_settings.language = 1;  // English message boxes
    load_input_config(1);
    if (g_input_config.large_screen()) {
        g_screen_width = 640;
        g_screen_height = 480;
    } else {
        g_screen_width = 320;
        g_screen_height = 240;
    }
    g_app_settings.class_name = "VANTERROW FOR PC";
    g_app_settings.version_text = "Ver 1.00";
    return 1;
}

u32 pc_create_display_callback() {
    u32 row = g_full_screen_choice ? (g_screen_width == 320 ? 10 : 11) : (g_screen_width == 320 ? 2 : 3);
    if (!display_select_mode_row(row)) return 0;
    install_button_masks();
    g_quit_code = 1;
    remap_virtual_buttons();
    g_pad_keys = 0;
    u8 started = display_device_start() ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        begin_scene();
        clear_frame(0);
        end_scene();
        present_back_buffer_paced();
    }
    // The FPU-setup flag keeps the device from changing the floating-point
    // control word (SSE arithmetic here runs single precision, round to
    // nearest, either way).
    if (g_ddraw) g_ddraw->set_cooperative_level(g_app_settings.main_window, host::DDSCL_FPUSETUP);
    return started;
}

u32 pc_frame_callback() {
    // The floating-point control-word load (single precision, round to
    // nearest, exceptions masked) is a no-op: SSE already computes that way.
    begin_scene();
    clear_frame(1);
    switch (g_frame_state) {
    case 0:
        game_init();
        g_game_started = 1;
        g_overlay_and_pacing = 0;
        g_frame_state = 1;
        break;
    case 1:
        if (uv_calibration_step()) {
            g_overlay_and_pacing = 1;
            g_frame_state = 2;
        }
        break;
    default:
        game_frame();
        run_vblank_callback();
        break;
    }
    bgm_command_run();
    if (g_overlay_and_pacing) draw_fps_overlay();
    screen_notice_draw();
    end_scene();
    if (g_frame_state == 1) {
        // Calibration frames go straight to the context, without vertical
        // sync and without pacing.
        if (g_d3dx_context) g_d3dx_context->update_frame(host::D3DX_UPDATE_NOVSYNC);
    } else if (g_overlay_and_pacing) {
        present_back_buffer_paced();
    } else {
        present_back_buffer();
    }
    return 0;
}

u32 pc_exit_callback() {
    u32 result = 0;
    if (g_game_started) result = u32(game_exit());
    bgm_command_push(kBgmStop, 0);
    bgm_command_run();
    display_device_release();
    return result;
}

u32 pc_message_hook(host::WindowHandle, u32 message, u32 wparam, i64) {
    if (message == host::WM_SIZE) {
        if (wparam == host::SIZE_MINIMIZED) {
            bgm_minimise();
        } else if (wparam == host::SIZE_RESTORED) {
            bgm_restore();
        }
    } else if (message == host::WM_KEYDOWN || message == host::WM_KEYUP) {
        u16 bit = wparam == host::VK_RETURN ? 0x0800 : wparam == host::VK_SHIFT ? 0x0100 : 0;
        if (message == host::WM_KEYDOWN) {
            g_pad_keys = u16(g_pad_keys | bit);
        } else {
            g_pad_keys = u16(g_pad_keys & ~bit);
        }
    }
    return 0;
}

void set_game_frame_rate(u32 rate) { frame_pacing_set_rate(rate); }

namespace {

// The callbacks as the frame's slots take them.
u32 game_init_callback(u32, const char*) { return pc_init_callback(); }
u32 game_create_display_callback(u32) { return pc_create_display_callback(); }
i32 game_frame_callback() { return i32(pc_frame_callback()); }
u32 game_exit_callback() { return pc_exit_callback(); }
u32 game_message_hook(host::WindowHandle window, u32 message, u32 wparam, i64 lparam, i64*) {
    return pc_message_hook(window, message, wparam, lparam);
}

}  // namespace

const GameCallbacks g_vanterrow_callbacks = {game_init_callback, game_create_display_callback, game_frame_callback,
                                             game_exit_callback, game_message_hook};
