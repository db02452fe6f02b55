// The frame runner: runs the game's real frame callback headless on the
// software device, with the fake clock and scripted pads (the keyboard of
// the scripted input), and records what each frame drew from the device's
// call log: the frame's outline of device calls, every draw with the device
// states in effect, and a hash of the back buffer it presented.
//
// Construction, in a fresh temporary current folder holding the font pack
// (com/t_asc.bin), the sound banks' samples, the music tracks and a
// "UVSAVE.BIN" that matches the software device:
// the init callback's settings (as a new process has them: both random
// generators seeded as at start, 320 x 240 in a window), the create-display
// callback (the device start and its black frames), then frame callbacks
// until the game frames begin: game start-up, then the texture-coordinate
// calibration, which the stored tables end after a few dozen frames. Those
// frames are kept in startup_frames(); run() then runs game frames.
//
// The clock moves only through the frame pacing's spin on the counter (each
// counter query advances it), so every paced frame takes exactly one period
// and no frame is skipped.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "host/clock.h"
#include "host/input.h"
#include "host/types.h"
#include "tests/support/draw_log.h"
#include "tests/support/temp_cwd.h"

namespace test_support {

struct FrameRecord {
    u32 state;            // the frame callback's state before the call: 0 start-up, 1 calibration, 2 game
    u32 frame;            // g_frame_counter after the frame
    u32 random_value;     // g_random_value of the frame
    u16 pad_buttons;      // player 1's held buttons
    u32 frame_skip;       // g_frame_skip after the frame
    i64 counter_ticks;    // performance-counter ticks the frame took (a paced frame waits out its period)
    // The frame's device calls of the kinds BeginScene, EndScene, Clear,
    // ContextClear, DrawPrimitive, DrawDebugText and UpdateFrame, as log lines.
    std::vector<std::string> calls;
    // Every draw of the frame with its states; textures are numbered by
    // their first use in the runner's life, so two runs compare equal.
    std::vector<DrawCall> draws;
    u64 draw_hash;        // over frame, random value, pads and the draws
    u64 image_hash;       // over the back buffer after the frame
};

struct FrameRunnerOptions {
    u32 core_flags = 0;   // zglCore switches (kCoreDispFps, kCoreDispVersion)
    bool font_pack = true;  // false: start-up finds no com/t_asc.bin
};

class FrameRunner {
public:
    explicit FrameRunner(const FrameRunnerOptions& options = {});
    ~FrameRunner();
    FrameRunner(const FrameRunner&) = delete;
    FrameRunner& operator=(const FrameRunner&) = delete;

    host::ScriptedInput& input() { return *input_; }
    host::FakeClock& clock() { return *clock_; }
    const std::string& folder() const { return cwd_->path(); }

    // Runs n game frames; `before` (when given) runs ahead of each with the
    // number of the frame about to run (0-based over the runner's life), so
    // a test can script keys.
    void run(u32 n, const std::function<void(u32)>& before = {});

    const std::vector<FrameRecord>& startup_frames() const { return startup_; }
    const std::vector<FrameRecord>& frames() const { return frames_; }
    // The back buffer's bytes now (16-bit pixels, row after row).
    std::vector<u8> back_buffer() const;

private:
    FrameRecord frame();

    std::unique_ptr<TempCwd> cwd_;
    std::unique_ptr<host::FakeClock> clock_;
    std::unique_ptr<host::ScriptedInput> input_;
    std::vector<FrameRecord> startup_;
    std::vector<FrameRecord> frames_;
    std::map<u32, u32> texture_numbers_;
    u32 ran_ = 0;
};

// A hash of one draw: type, count, result, texture, vertices and states.
u64 hash_draw(const DrawCall& d, u64 h);

}  // namespace test_support
