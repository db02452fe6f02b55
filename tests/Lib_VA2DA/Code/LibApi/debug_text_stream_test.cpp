/*
 * Checks the debug text streams through the log of draw calls they cause. There are two separate
 * kinds: debug_text_open goes with debug_text_print and debug_text_draw_first, debug_text_open_ex
 * with debug_text_printf and debug_text_draw. Printed text gathers in a stream until a draw sends
 * it out and empties it. Streams outlive a test, so they are reset before and after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "Lib_VA2DA/Code/LibApi/debug_text_stream.h"
#include "host/d3d.h"
#include "tests/support/render_fixture.h"

using namespace host;
using Lines = std::vector<std::string>;

namespace {

class DebugTextStream : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(renderer_.ok());
        debug_text_streams_reset();
    }
    void TearDown() override { debug_text_streams_reset(); }
    test_support::StartedRenderer renderer_;
};

TEST_F(DebugTextStream, PrintedTextIsDrawnOnceAtItsPosition) {
    EXPECT_EQ(debug_text_open(0, 0, 1, 2, 3), 0);
    EXPECT_EQ(debug_text_open(320, 240, 0, 0, 0), 1);
    EXPECT_EQ(debug_text_print("A%d", 1), 0);
    debug_text_print("%s", "B");
    EXPECT_EQ(debug_text_draw_first(-1), 0);
    debug_text_draw_first(-1);  // the texts were emptied
    // Id -1 draws every open stream in opening order, empty ones included, so two draws of two
    // streams log four calls. Both prints went to the stream opened last.
    EXPECT_EQ(d3d_log_lines({D3DCall::DrawDebugText}),
              (Lines{"DrawDebugText()", "DrawDebugText(A1B)", "DrawDebugText()", "DrawDebugText()"}));
    const D3DCallRecord& centre = d3d_call_log()[1];
    EXPECT_EQ(centre.x, 0.5f);
    EXPECT_EQ(centre.y, 0.5f);
    EXPECT_EQ(centre.a, 0x00FFFFFFu);
}

TEST_F(DebugTextStream, KindsAreSeparateAndIdsSelectOneStream) {
    debug_text_open_ex(10, 20, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(debug_text_open_ex(30, 40, 0, 0, 0, 0, 0, 0, 0), 1);
    debug_text_printf("second kind");
    debug_text_print("no first-kind stream: dropped");
    debug_text_draw_first(-1);
    debug_text_draw(5);  // no such stream
    debug_text_draw(1);
    debug_text_draw(0);
    EXPECT_EQ(d3d_log_lines({D3DCall::DrawDebugText}), (Lines{"DrawDebugText(second kind)", "DrawDebugText()"}));
    // Positions are logged as fractions of a 640-wide screen.
    EXPECT_EQ(d3d_call_log()[0].x, 30.0f / 640.0f);
}

TEST_F(DebugTextStream, LongTextIsCutAt259Characters) {
    debug_text_open(0, 0, 0, 0, 0);
    debug_text_print("%s", std::string(300, 'x').c_str());
    debug_text_draw_first(0);
    ASSERT_EQ(d3d_call_log().size(), 1u);
    EXPECT_EQ(d3d_call_log()[0].text, std::string(259, 'x'));
}

TEST(DebugTextStreamWithoutDevice, NothingIsOpenNothingIsDrawn) {
    debug_text_streams_reset();
    d3d_reset_test_state();
    d3d_log_enable(true);
    debug_text_printf("x");
    debug_text_draw(-1);
    // From here a stream is open and holds text, so only the missing device keeps the log empty.
    debug_text_open(0, 0, 0, 0, 0);
    debug_text_print("y");
    debug_text_draw_first(-1);  // no device context
    EXPECT_TRUE(d3d_call_log().empty());
    debug_text_streams_reset();
    d3d_reset_test_state();
}

}  // namespace
