/*
 * Builds demo input as byte pairs; hold() splits long presses and pair() keeps the frame count in
 * step.
 */
#include "tools/demo_stream.h"

#include <algorithm>

namespace tools {

DemoStream& DemoStream::hold(u8 buttons, u32 frames) {
    while (frames > 0) {
        const u32 n = std::min(frames, demo_layout::kMaxRepeat + 1);
        // 300 frames become repeats 255 and 43.
        pair(buttons, u8(n - 1));
        frames -= n;
    }
    return *this;
}

DemoStream& DemoStream::pair(u8 buttons, u8 repeat) {
    bytes_.push_back(buttons);
    bytes_.push_back(repeat);
    frames_ += u32(repeat) + 1;
    return *this;
}

}  // namespace tools
