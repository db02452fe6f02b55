// Writes recorded demo input (a demo's pad stream) for tests.
//
// The layout is this writer's own transcription of the documented format,
// independent of the game's (a cross-check test compares the two): a
// sequence of 2-byte pairs {u8 game-button byte, u8 repeat count}, each pair
// held for repeat count + 1 frames, with no terminator. The button byte:
// 0x01 up, 0x02 down, 0x04 left, 0x08 right, 0x10 shot, 0x20 lock, 0x40
// special. Place the bytes with place_bytes (tools/model_writer.h) to get an
// address the game can hold in 32 bits.
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace demo_layout {

inline constexpr u32 kPairBytes = 2;
inline constexpr u32 kMaxRepeat = 255;
inline constexpr u8 kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08;
inline constexpr u8 kShot = 0x10, kLock = 0x20, kSpecial = 0x40;

}  // namespace demo_layout

class DemoStream {
public:
    // The buttons held for `frames` frames (several pairs when longer than
    // one pair holds; nothing for 0 frames).
    DemoStream& hold(u8 buttons, u32 frames);
    // One pair as it is stored.
    DemoStream& pair(u8 buttons, u8 repeat);

    const std::vector<u8>& bytes() const { return bytes_; }
    // Frames the stream covers.
    u32 frames() const { return frames_; }

private:
    std::vector<u8> bytes_;
    u32 frames_ = 0;
};

}  // namespace tools
