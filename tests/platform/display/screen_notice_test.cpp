// Messages held on screen over the frames, in the display device's own font.
#include <functional>

#include "host/debug.h"
#include "platform/display/screen_notice.h"
#include "tests/platform/display/display_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/screen_text.h"

namespace {

using namespace displaytest;

class Notice : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        start();
    }
    // One frame: the pads read with these inputs held, the picture
    // cleared, then the notice over it. True when the notice was drawn.
    bool frame(u32 inputs = 0) {
        screen_notice_take_press(inputs);
        begin_scene();
        clear_frame(1);
        screen_notice_draw();
        end_scene();
        return !screen_notice_lines().empty();
    }
    // Frames drawn with the notice until it goes (at most 1,000), the
    // inputs of each frame by its number.
    u32 frames_shown(const std::function<u32(u32)>& inputs = [](u32) { return 0u; }) {
        u32 n = 0;
        while (n < 1000 && frame(inputs(n))) ++n;
        return n;
    }
    bool shows(const std::string& text) {
        int w = 0, h = 0;
        std::vector<u8> rgb;
        return test_support::back_buffer_rgb(w, h, rgb) && test_support::picture_shows_text(rgb, w, h, text);
    }
};

TEST_F(Notice, AMessageStaysItsFramesInReadableLetters) {
    screen_notice_show("NOT TIM FORMAT", "FILE: COM/T_ASC.BIN");
    ASSERT_TRUE(frame());
    EXPECT_TRUE(shows("NOT TIM FORMAT"));
    EXPECT_TRUE(shows("FILE: COM/T_ASC.BIN"));
    EXPECT_EQ(frames_shown(), kNoticeFrames - 1);
    EXPECT_FALSE(shows("NOT TIM FORMAT")) << "gone with its last frame";
    EXPECT_FALSE(frame());
}

// A button pressed anew takes the message down once it has been up long
// enough to read; a button held since before it came does not.
TEST_F(Notice, APressAfterTheReadingTimeTakesItDown) {
    constexpr u32 kCross = 0x40, kStart = 0x800;
    struct Case {
        const char* what;
        u32 held_before;                 // inputs of the frame before the message
        std::function<u32(u32)> inputs;  // by frame from the message on
        u32 shown;
    } cases[] = {
        {"no press", 0, [](u32) { return 0u; }, kNoticeFrames},
        {"a tap while it is being read", 0, [](u32 f) { return f == 10 ? kCross : 0u; }, kNoticeFrames},
        {"held from the reading time on", 0, [](u32 f) { return f >= kNoticeReadFrames ? kCross : 0u; },
         kNoticeReadFrames},
        {"a tap later", 0, [](u32 f) { return f == 200 ? kStart : 0u; }, 200},
        {"held since before it came", kCross, [](u32) { return kCross; }, kNoticeFrames},
        {"held, then another button", kCross, [](u32 f) { return f >= 250 ? kCross | kStart : kCross; }, 250},
    };
    for (const Case& c : cases) {
        screen_notice_reset();
        frame(c.held_before);
        screen_notice_show("STAGE DATA ERROR", "FILE: PRG/PRG1.BIN");
        EXPECT_EQ(frames_shown(c.inputs), c.shown) << c.what;
    }
}

// The press that takes the messages down is theirs: the game sees none of
// it while it is held, and sees the same button again once it has been
// released and pressed anew. Other buttons held meanwhile pass.
TEST_F(Notice, ThePressThatTakesItDownIsUsedUp) {
    constexpr u32 kLeft = 0x8000, kCross = 0x40, kStart = 0x800;
    frame(kCross);
    screen_notice_show("NO MUSIC: MISSING OR CANNOT BE OPENED", "FILE: BGM/NO05SELECT.WAV");
    for (u32 f = 0; f < kNoticeReadFrames; ++f) ASSERT_TRUE(frame(kCross));
    EXPECT_EQ(screen_notice_take_press(kCross | kLeft), kCross) << "the dismissing Left";
    EXPECT_TRUE(screen_notice_lines().empty());
    EXPECT_EQ(screen_notice_take_press(kCross | kLeft), kCross) << "still held";
    EXPECT_EQ(screen_notice_take_press(kLeft | kStart), kStart) << "Left still held, a new START passes";
    EXPECT_EQ(screen_notice_take_press(kStart), kStart) << "Left released";
    EXPECT_EQ(screen_notice_take_press(kLeft), kLeft) << "pressed anew";
    // A press in the reading time is the game's.
    screen_notice_show("NOT TIM FORMAT", "FILE: COM/T_ASC.BIN");
    ASSERT_TRUE(frame(0));
    EXPECT_EQ(screen_notice_take_press(kStart), kStart);
    EXPECT_FALSE(screen_notice_lines().empty());
}

// One call tells the player on the terminal and on screen, once in a run:
// the same message again, even once it is down, says nothing anywhere.
TEST_F(Notice, TellPlayerTellsTheTerminalAndTheScreenOnce) {
    host::DebugCapture cap;
    EXPECT_TRUE(tell_player("music file bgm/no05select.wav: missing or cannot be opened",
                            "NO MUSIC: MISSING OR CANNOT BE OPENED", "FILE: BGM/NO05SELECT.WAV"));
    EXPECT_EQ(cap.text(), "vanterrow: music file bgm/no05select.wav: missing or cannot be opened\n");
    EXPECT_EQ(screen_notice_lines(),
              (std::vector<std::string>{"NO MUSIC: MISSING OR CANNOT BE OPENED", "FILE: BGM/NO05SELECT.WAV"}));
    screen_notice_reset();
    EXPECT_FALSE(tell_player("told again", "NO MUSIC: MISSING OR CANNOT BE OPENED", "FILE: BGM/NO05SELECT.WAV"));
    EXPECT_TRUE(screen_notice_lines().empty());
    // Another message, of one line.
    EXPECT_TRUE(tell_player("the sample data folder could not be written", "SAMPLE DATA NOT WRITTEN:"));
    EXPECT_EQ(screen_notice_lines(), (std::vector<std::string>{"SAMPLE DATA NOT WRITTEN:"}));
    EXPECT_EQ(cap.count("vanterrow: "), 2);
}

TEST_F(Notice, AnotherMessageJoinsAndStartsTheCountAgain) {
    screen_notice_show("NOT TIM FORMAT", "FILE: TITLE/TITLE.BIN");
    for (int i = 0; i < 100; ++i) frame();
    screen_notice_show("WAV LOAD FAILED", "FILE: ./VAB/WAV/00_COIN_0000.WAV");
    EXPECT_EQ(screen_notice_lines(), (std::vector<std::string>{"NOT TIM FORMAT", "FILE: TITLE/TITLE.BIN",
                                                               "WAV LOAD FAILED", "FILE: ./VAB/WAV/00_COIN_0000.WAV"}));
    for (int i = 0; i < 100; ++i) frame();
    // The same message again adds nothing and keeps the count.
    screen_notice_show("NOT TIM FORMAT", "FILE: TITLE/TITLE.BIN");
    EXPECT_EQ(screen_notice_lines().size(), 4u);
    EXPECT_EQ(frames_shown(), kNoticeFrames - 100);
}

TEST_F(Notice, LongLinesBreakAndTheOldestMessagesMakeRoom) {
    // 49 columns fit the 320-pixel screen's panel.
    screen_notice_show("NO MUSIC: THE BYTES PER SECOND DO NOT MATCH THE SAMPLE RATE AND BLOCK ALIGNMENT",
                       "FILE: BGM/NO01ATRACT.WAV");
    EXPECT_EQ(screen_notice_lines(), (std::vector<std::string>{"NO MUSIC: THE BYTES PER SECOND DO NOT MATCH THE ",
                                                               "SAMPLE RATE AND BLOCK ALIGNMENT",
                                                               "FILE: BGM/NO01ATRACT.WAV"}));
    for (const char* file : {"FILE: A", "FILE: B", "FILE: C"}) screen_notice_show("NOT TIM FORMAT", file);
    EXPECT_EQ(screen_notice_lines(), (std::vector<std::string>{"NOT TIM FORMAT", "FILE: A", "NOT TIM FORMAT", "FILE: B",
                                                               "NOT TIM FORMAT", "FILE: C"}));
    ASSERT_TRUE(frame());
    EXPECT_TRUE(shows("FILE: C"));
    // Eight lines fit: a fourth message of two lines drops none.
    screen_notice_show("NOT TIM FORMAT", "FILE: D");
    EXPECT_EQ(screen_notice_lines().size(), kNoticeLines);
    EXPECT_EQ(screen_notice_lines().front(), "NOT TIM FORMAT");
    // A word longer than the line is cut at the column.
    EXPECT_EQ(wrap_text("ABCDEFG HI", 4), (std::vector<std::string>{"ABCD", "EFG ", "HI"}));
}

// One message longer than the panel stays whole; the panel shows as many
// of its lines as fit.
TEST_F(Notice, AMessageLongerThanThePanelShowsItsFirstLines) {
    std::string long_line;
    for (int i = 0; i < 10; ++i) long_line += "LINE" + std::to_string(i) + std::string(44, '.') + " ";
    screen_notice_show(long_line.c_str());
    EXPECT_EQ(screen_notice_lines().size(), 10u);
    host::d3d_log_enable(true);
    host::d3d_log_clear();
    ASSERT_TRUE(frame());
    EXPECT_EQ(host::d3d_log_lines({host::D3DCall::DrawDebugText}).size(), kNoticeLines);
    EXPECT_TRUE(shows("LINE7"));
    EXPECT_FALSE(shows("LINE8"));
}

}  // namespace
