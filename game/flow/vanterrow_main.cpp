// Process entry of the game: hands the game's five callbacks to the
// application frame's WinMain, and says at the end what was played.
#include <cstdio>
#include <string>
#include "game/flow/callbacks.h"
#include "game/flow/run_summary.h"
#include "game/flow/tables.h"
#include "game/runtime/data_files.h"
#include "game/runtime/heap.h"
#include "host/arena.h"
#include "host/pages.h"
#include "host/pixel_store.h"
#include "host/playback.h"
#include "host/run_options.h"
#include "host/window.h"
#include "platform/app/app_frame.h"
#include "platform/vblank.h"

namespace {

// The front of the low arena that start-up backs: the scratch area, the
// staging buffer and the resource area (the first blocks every run takes)
// and room for the listed heap's blocks above them (no key script takes
// the arena past 12 MiB).
constexpr std::size_t kArenaWarmBytes = kScratchSize + kStagingSize + kResourceAreaSize + (6u << 20);
// The heap reserve: the game's own heap blocks (sound buffers, the device's
// records) stay below 1 MiB.
constexpr std::size_t kHeapKeptBytes = 4u << 20;

}  // namespace

int main(int argc, char** argv) {
    // Before anything else, so that a stop signal during start-up ends the
    // run cleanly rather than by the signal's default action.
    host::window_catch_stop_signals();
    vblank_note_program_start();
    // The environment is read before the game moves to its own folder, so
    // file names in it count from where the program was started.
    host::run_options();
    if (!host::playback_open()) return 2;
    host::set_frame_screen_source(run_summary_screen);
    host::arena_init();
    // Pages for the memory the frames are certain to touch, before the
    // first frame rather than in it.
    host::pages_populate_static();
    host::arena_populate(kArenaWarmBytes);
    host::heap_keep(kHeapKeptBytes);
    host::pixel_blocks_prepare();
    game_tables_install();
    // The command line after the program's name, as one text.
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    i32 result = WinMain(1, 0, command_line.c_str(), SW_SHOWNORMAL, g_vanterrow_callbacks);
    host::window_write_dump();
    host::playback_close();
    if (g_game_started) std::printf("%s\n", run_summary_line().c_str());
    return result;
}
