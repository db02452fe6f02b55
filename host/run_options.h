// How this run was asked to behave, from the environment:
//   VANTERROW_HEADLESS=1     no window, no audio device, scripted input; chosen
//                            automatically when there is no display
//   VANTERROW_FRAMES=N       close the window after N presented frames
//   VANTERROW_DUMP=f.png     write the last presented frame to f.png
//   VANTERROW_QUIET=1        drop debug strings instead of printing them
//   VANTERROW_KEYS=f         play the key script f (host/key_script.h) instead
//                            of the live keyboard
//   VANTERROW_RECORD=f       write the keys held in each frame as a key script
//   VANTERROW_UNPACED=1      run every frame at once: no waiting, no skipping
//   VANTERROW_PACE_FROM=N    run the frames before frame N unpaced, the rest
//                            paced (to measure a paced stage without waiting
//                            for it)
//   VANTERROW_HASHES=f       write one hash of each presented frame to f
//   VANTERROW_DUMP_EVERY=N   write every Nth frame as a numbered PNG beside
//                            VANTERROW_DUMP (frame_NNNNNN.png without it)
//   VANTERROW_DUMP_FRAMES=L  also write the frames of the list L as numbered
//                            PNGs: frames and ranges, "16883-16903,60720"
//                            (an item that is not a frame or a range is
//                            left out)
//   VANTERROW_FRAME_COSTS=f  write the processor time of each frame, what the
//                            game showed in it and the process's processor
//                            and wall clocks after it, to f (host/playback.h)
// File names are taken relative to the folder the program was started in
// (the game changes to its own folder later).
#pragma once
#include <string>
#include <vector>
#include "host/types.h"

namespace host {

struct RunOptions {
    bool headless = false;
    u32 frame_limit = 0;            // 0 = no limit
    std::string dump_path;          // empty = no dump
    std::string keys_path = {};     // empty = the live keyboard
    std::string record_path = {};   // empty = no recording
    bool unpaced = false;
    u32 pace_from = 0;              // frames before this one are unpaced
    std::string hashes_path = {};   // empty = no hashes
    u32 dump_every = 0;             // 0 = no numbered dumps
    struct FrameRange {
        u32 first, last;
    };
    std::vector<FrameRange> dump_frames = {};  // further numbered dumps
    std::string frame_costs_path = {};  // empty = no frame costs
    bool no_display = false;        // headless because no display was found (not asked for)
    std::string start_dir = {};     // the folder the program started in
};

// Whether frame `frame` is written as a numbered PNG.
bool dumps_frame(const RunOptions& o, u32 frame);

// The list of VANTERROW_DUMP_FRAMES.
std::vector<RunOptions::FrameRange> parse_frame_list(const std::string& text);

// Read once from the environment (tests may override with set_run_options).
const RunOptions& run_options();
void set_run_options(const RunOptions& o);

}  // namespace host
