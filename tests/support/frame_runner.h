// The frame runner: runs the game's real frame body headless for N frames,
// with the fake clock, scripted pads (the keyboard of the scripted input) and
// the software device, and records what each frame's ordering-table chain
// holds for the walk.
//
// Construction runs game start-up (the first call of the frame callback)
// inside a fresh temporary current folder, with both random generators as a
// new process has them; the texture-coordinate calibration is taken as done,
// so every run() frame is a game frame (the frame callback in its third
// state: the game frame, the second blank callback, the music queue, the
// presentation).
#pragma once
#include <functional>
#include <memory>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/clock.h"
#include "host/input.h"
#include "host/types.h"
#include "tests/support/temp_cwd.h"

namespace test_support {

// One packet of a frame's draw chain, in walk order.
struct DrawnPacket {
    u32 address;
    u8 code;      // the byte at offset 7
    u32 word1;    // the packet's second word
};

struct FrameRecord {
    u32 frame;            // g_frame_counter after the frame
    u32 random_value;     // g_random_value of the frame
    u16 pad_buttons;      // player 1's held buttons
    std::vector<DrawnPacket> drawn;
    u64 hash;             // over everything above
};

// The packets the walk reaches from `start` (a link word), in order,
// passing over ordering-table entries. Stops at the end mark, or after a
// bound on a damaged chain.
std::vector<DrawnPacket> walk_draw_chain(const PacketTag* start);

class FrameRunner {
public:
    FrameRunner();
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

    const std::vector<FrameRecord>& frames() const { return frames_; }

private:
    std::unique_ptr<TempCwd> cwd_;
    std::unique_ptr<host::FakeClock> clock_;
    std::unique_ptr<host::ScriptedInput> input_;
    std::vector<FrameRecord> frames_;
    u32 ran_ = 0;
};

}  // namespace test_support
