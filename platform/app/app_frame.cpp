/*
 * Runs the program from the single-instance check to the final release of sound and display.
 * WinMain takes the lock, installs the crash handler and hands the game's callbacks to
 * app_frame_run, which starts up, loops and shuts down. The loop empties the message queue before
 * each frame, and main_window_proc steers it through g_app_active: active runs game frames,
 * inactive presents the back buffer and waits. The callbacks, settings and lock handle are
 * globals, because the window procedure and the crash handler receive no context of their own.
 */
#include "platform/app/app_frame.h"

#include "host/clock.h"
#include "host/debug.h"
#include "host/instance_lock.h"
#include "host/playback.h"
#include "platform/display/fps_overlay.h"
#include "platform/display/uv_calibration.h"
#include "platform/app/core_settings.h"
#include "platform/app/crash_log.h"
#include "platform/audio/stream.h"
#include "platform/audio/voices.h"
#include "platform/display/display_device.h"
#include "platform/display/frame_pacing.h"

GameCallbacks g_game_callbacks{};
AppSettings g_app_settings{};
TargetSize g_target_size{};
u32 g_app_active = 0;
// A frame callback returning this value asks for the window to close.
i32 g_quit_code = 1;
// Negative means no lock is held; each release sets it back to -1 so the lock is not given back
// twice.
i32 g_single_instance_mutex = -1;
u32 g_loop_start_tick = 0;

namespace {

constexpr const char* kMutexName = "ZevGameLibMutex";
constexpr const char* kDefaultClassName = "ZGLApp";

// Drops crash_filter's result to fit the handler type that crash_install takes.
void crash_signal_filter(const host::CrashInfo& info) { crash_filter(info); }

}  // namespace

i32 WinMain(u32 instance, u32 prev_instance, const char* command_line, i32 show_command, const GameCallbacks& game) {
    // The process priority is left alone: raising it needs privileges here,
    // and the guard below is what the raised priority protected.
    i32 handle = -1;
    // Only HeldElsewhere stops the start. After any other result the run goes on, and the test for
    // a handle >= 0 decides whether there is a lock to release.
    if (host::instance_lock_acquire(kMutexName, &handle) == host::InstanceLockResult::HeldElsewhere) {
        host::notice("another copy of the game is running (it holds %s); this one ends",
                     host::instance_lock_path(kMutexName).c_str());
        return -1;
    }
    // Stored before the crash handler is installed, so a crash from then on can find the lock and
    // release it.
    g_single_instance_mutex = handle;
    host::crash_install(crash_signal_filter);
    i32 result = app_frame_run(instance, prev_instance, command_line, show_command, game.init, game.create_display,
                               game.frame, game.exit, game.message_hook);
    if (g_single_instance_mutex >= 0) {
        host::instance_lock_release(g_single_instance_mutex);
        g_single_instance_mutex = -1;
    }
    return result;
}

i32 crash_filter(const host::CrashInfo& info) {
    write_crash_log(info);
    // The full shutdown is not run here: the faulting thread may be a reader
    // thread holding the sound locks, and the process is about to end, which
    // releases the devices anyway. Only the lock is given back at once.
    if (g_single_instance_mutex >= 0) {
        host::instance_lock_release(g_single_instance_mutex);
        g_single_instance_mutex = -1;
    }
    return 0;
}

i32 app_frame_run(u32 instance, u32, const char* command_line, i32 show_command, u32 (*init)(u32, const char*),
                  u32 (*create_display)(u32), i32 (*frame)(), u32 (*exit)(),
                  u32 (*message_hook)(host::WindowHandle, u32, u32, i64, i64*)) {
    // A missing callback ends the run before anything is stored or started, so neither exit nor
    // app_shutdown runs.
    if (!init || !create_display || !frame || !exit || !message_hook) return -1;
    g_game_callbacks = {init, create_display, frame, exit, message_hook};
    i32 result = -1;
    if (app_startup(instance, command_line, show_command)) {
        g_loop_start_tick = host::tick_count();
        result = message_loop();
    }
    // Reached after a failed start too, with result still -1, so the exit callback must cope with
    // a window or display that was never created.
    g_game_callbacks.exit();
    app_shutdown();
    return result;
}

u32 app_startup(u32 instance, const char* command_line, i32 show_command) {
    core_ini_path_init(nullptr);
    // Cleared before the init callback, which can then fill in settings and the target size;
    // clearing later would wipe its choices.
    g_app_settings = {};
    g_target_size = {};
    if (!g_game_callbacks.init(instance, command_line)) return 0;
    if (!register_window_class(instance)) return 0;
    read_core_ini();
    // The class name is a usable fallback because register_window_class has replaced a null one
    // with the default.
    if (!g_app_settings.window_title) g_app_settings.window_title = g_app_settings.class_name;
    // The host window has no frame or menu: the outer size is the target size.
    host::WindowHandle w = host::window_create(g_app_settings.window_title, int(g_target_size.width),
                                               int(g_target_size.height), main_window_proc);
    g_app_settings.main_window = w;
    if (!w) return 0;
    g_game_callbacks.create_display(instance);
    // The window is created hidden and shown once create_display has run, since the activation
    // that follows makes main_window_proc restore the display surfaces.
    if (show_command) host::window_show(w);
    return 1;
}

// Fills in only what the init callback left empty, so it must run after init and before
// window_create. It always returns 1.
u32 register_window_class(u32 instance) {
    if (!g_app_settings.icon) g_app_settings.icon = kAppIcon;
    // Without a cursor of its own the game hides the host's: the display count goes from 0 to -1.
    if (!g_app_settings.cursor) host::window_show_cursor(false);
    if (!g_app_settings.class_name) g_app_settings.class_name = kDefaultClassName;
    g_app_settings.instance = instance;
    return 1;
}

i32 message_loop() {
    host::WindowMessage m;
    for (;;) {
        if (host::window_peek_message(&m)) {
            // WM_QUIT ends the loop with m still holding it, so its wparam becomes the return
            // value.
            if (!host::window_get_message(&m)) break;
            host::window_dispatch(m);
        } else if (g_app_active) {
            // The frame's input enters here, once a frame; key messages that
            // come with it are dispatched before the frame runs.
            if (host::frame_begin()) continue;
            // The loop is not left here: WM_CLOSE goes through the window procedure, the default
            // handling destroys the window, and WM_DESTROY posts the quit with code 0.
            if (g_game_callbacks.frame() == g_quit_code)
                host::window_post_message(g_app_settings.main_window, host::WM_CLOSE, 0, 0);
            host::frame_end();
            host::window_frame_turn();
        } else {
            g_frame_skip = 0;
            present_back_buffer_paced();
            host::window_frame_turn();
            // Keeps an inactive program from spinning; the headless backend returns within 16 ms,
            // so there this branch repeats.
            host::window_wait_message();
        }
    }
    return i32(m.wparam);
}

i64 main_window_proc(host::WindowHandle window, u32 message, u32 wparam, i64 lparam) {
    i64 hook_result = 0;
    // The hook sees every message first, but its result counts only for messages that the switch
    // does not return from.
    u32 handled = g_game_callbacks.message_hook ? g_game_callbacks.message_hook(window, message, wparam, lparam, &hook_result) : 0;
    // The hook cannot stop what follows.
    switch (message) {
        case host::WM_DESTROY:
            host::window_post_quit(0);
            return 0;
        case host::WM_ACTIVATEAPP:
            if (wparam == 1 || wparam == 2) {
                g_app_active = 1;
                display_restore_surfaces();
                pacing_restore_correction();
            } else {
                g_app_active = 0;
                // Pairs with the restore on activation, so the pacing correction is carried across
                // the inactive time.
                pacing_save_correction();
            }
            return 0;
        case host::WM_SYSCOMMAND:
            // Returning 0 withholds the default handling of screen saver and monitor power
            // requests, whatever the hook answered.
            if (wparam == host::SC_SCREENSAVE || wparam == host::SC_MONITORPOWER) return 0;
            break;
        default:
            break;
    }
    // A hook that claims WM_CLOSE keeps it from the default handling, so the window stays open.
    if (handled) return hook_result;
    return host::window_default_proc(window, message, wparam, lparam);
}

void cursor_show(u8 show) {
    // Calls add up in a count: after the hide at start-up (-1) one show makes the cursor visible,
    // but two further hides would need three shows.
    if (!g_app_settings.cursor) host::window_show_cursor(show != 0);
}

void app_shutdown() {
    sound_system_shutdown();
    stream_request_close();
    display_device_release();
}
