// Recording fakes of the screens, the cut-scene and the stage script that
// the root flow drives and that are not built yet, scripted per test.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "game/runtime/game_state.h"
#include "host/types.h"

namespace flow_test {

// What the flow had set up when a stage's script first ran.
struct StageVisit {
    i16 stage;
    u8 index;
    i16 level;
    u32 rate;    // frames per second
    i32 track;   // the music asked for at the stage's start, -1 none
    bool resources = true;  // a file of the stage's resource set is loaded
    bool pools = true;      // the three pools stand on the stage's own areas
    bool cleared = true;    // the per-stage words were cleared (the script then sets them)
    bool camera = true;     // the camera stood at its start (the script then moves it)
    bool operator==(const StageVisit&) const = default;
};

struct Fakes {
    // Mode menu answers, in order (then the original mode); the route the
    // map page is steered to.
    std::vector<i32> menu_answers;
    RouteRow route = {{1, 2, 4, 6, 9}};
    bool launch_skipped = false;  // the cut-scene reports a skip
    u32 stage_frames = 2;         // a script ends its stage after these frames
    // Runs in a stage script's first frame (before the visit is recorded);
    // returning false keeps the script from ending its stage.
    std::function<bool()> on_stage;

    u32 particle_steps = 0;         // particle_overlay_step calls

    u32 end_frame = 0;  // g_frame_counter when a script last ended its stage
    std::vector<StageVisit> visits;
    // The screens and calls, in order. Besides the screens' own entries:
    // "script <stage>" each time a stage script starts, and, when a stage's
    // script first runs, "begin <stage> <interstitial state> <player 1's
    // stage-entry byte> <area results done> <scene task>", the scene task
    // being "bands" (opening ground bands), "flash" (white flash) or "-",
    // and "gap <frames since the last stage's script ended it>".
    std::vector<std::string> log;
};
extern Fakes g_fakes;

// Back to a fresh script (every test starts with it).
void reset_fakes();
bool logged(const std::string& entry);

}  // namespace flow_test
