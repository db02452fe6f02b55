// How this run was asked to behave, from the environment:
//   VANTERROW_HEADLESS=1   no window, no audio device, scripted input; chosen
//                          automatically when there is no display
//   VANTERROW_FRAMES=N     close the window after N presented frames
//   VANTERROW_DUMP=f.png   write the last presented frame to f.png
//   VANTERROW_QUIET=1      drop debug strings instead of printing them
#pragma once
#include <string>
#include "host/types.h"

namespace host {

struct RunOptions {
    bool headless = false;
    u32 frame_limit = 0;     // 0 = no limit
    std::string dump_path;   // empty = no dump
};

// Read once from the environment (tests may override with set_run_options).
const RunOptions& run_options();
void set_run_options(const RunOptions& o);

}  // namespace host
