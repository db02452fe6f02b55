// The demo stream writer: pairs held for their repeat count + 1 frames.
#include <gtest/gtest.h>

#include "tools/demo_stream.h"

namespace {

TEST(DemoStreamWriter, LongHoldsSplitIntoPairs) {
    tools::DemoStream s;
    s.hold(0x10, 300).hold(0x20, 0).hold(0x01, 1);
    EXPECT_EQ(s.bytes(), (std::vector<u8>{0x10, 255, 0x10, 43, 0x01, 0}));
    EXPECT_EQ(s.frames(), 301u);
}

}  // namespace
