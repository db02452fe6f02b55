#include <gtest/gtest.h>

#include <cstring>

#include "game/flow/callbacks.h"
#include "game/frontend/presentation.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pads.h"
#include "game/runtime/records.h"
#include "host/input.h"
#include "platform/input/input_devices.h"
#include "platform/display/screen_notice.h"
#include "platform/input/pad_words.h"
#include "tests/support/temp_cwd.h"
#include "tools/config_sgs.h"

namespace {

namespace scan = host::scan;

// The keys of the default layout that give each pad bit.
struct KeyOf {
    u32 bit;
    u8 key;
};
constexpr KeyOf kKeys[] = {
    {padbit::Cross, scan::Z},    {padbit::Circle, scan::X},  {padbit::Square, scan::S},
    {padbit::Triangle, scan::Y}, {padbit::L1, scan::H},      {padbit::R1, scan::L},
    {padbit::Start, scan::Return}, {padbit::Up, scan::Up},  {padbit::Down, scan::Down},
    {padbit::Left, scan::Left},  {padbit::Right, scan::Right},
    {u32(padbit::Cross) << 16, scan::Numpad0},
};

class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_settings;
        install_button_masks();
        remap_virtual_buttons();
        load_input_config(1);
        g_pad_keys = 0;
        g_phase = 0;
        g_stage_running = 0;
        g_soft_reset = 0;
        pad_system_init();
        input_init(1, 1);
        // Defaults: square -> 0x10, cross -> 0x20, circle -> 0x40.
        for (u8& k : g_settings.key_config) k = 32;
        g_settings.key_config[7] = 19;
        g_settings.key_config[6] = 17;
        g_settings.key_config[5] = 15;
    }
    void TearDown() override {
        vibration_release();
        g_settings = saved_;
        g_phase = 0;
    }
    // Holds the keys of a pad word (SELECT through the Shift key's bit).
    void hold(u32 word) {
        in.release_all_keys();
        for (const KeyOf& k : kKeys) in.set_key(k.key, (word & k.bit) != 0);
        g_pad_keys = u16(word & padbit::Select);
    }
    // One game frame's worth of pad work: two blank callbacks, one update.
    void frame(u32 word) {
        hold(word);
        pad_read();
        pad_read();
        pad_update();
    }
    // The order of the game frame: the update sees the word read by the
    // previous frame's two blank callbacks.
    void game_frame_pads(u32 word) {
        hold(word);
        pad_update();
        pad_read();
        pad_read();
    }
    SettingsBlock saved_;
    host::ScriptedInput in;
    test_support::TempCwd dir;
};

TEST_F(Pads, ActionsFromKeyConfiguration) {
    struct Case {
        u8 config;
        u16 button;
        u32 bit;
        u8 action;
    } cases[] = {
        {15, padbit::Circle, 5, 0x40},
        {19, padbit::Square, 7, 0x10},
        {17, padbit::Cross, 6, 0x20},
        {18, padbit::L1, 2, 0x01},   // 4 << 16 >> 18 = 1: the up action bit
        {32, padbit::Circle, 5, 0x00},
        {0, padbit::Circle, 5, 0x00},   // bit 21: unassigned
        {40, padbit::Circle, 5, 0x00},  // taken mod 32: 8 -> bit 13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.config));
        g_settings.key_config[c.bit] = c.config;
        frame(0);
        frame(c.button);
        EXPECT_EQ(g_pad_state[0].actions, c.action);
        EXPECT_EQ(g_pad_state[0].new_actions, c.action);
        EXPECT_EQ(g_pad_state[0].pressed, c.button);
    }
}

// Port buttons and the presentations' skip: new presses of a connected
// pad only; port 2 never reports here, nor does an unknown port.
TEST_F(Pads, PortButtonsAndSkipSeeOnlyNewPresses) {
    frame(padbit::Circle);
    EXPECT_EQ(pad_port_buttons(1), padbit::Circle);
    EXPECT_NE(skip_button_pressed(), 0);
    frame(padbit::Circle);  // held
    EXPECT_EQ(pad_port_buttons(1), 0);
    EXPECT_EQ(skip_button_pressed(), 0);
    frame(padbit::Circle | padbit::Start);
    EXPECT_EQ(pad_port_buttons(1), padbit::Start);
    EXPECT_EQ(pad_port_buttons(2), 0);
    EXPECT_EQ(pad_port_buttons(0), 0);
    EXPECT_EQ(pad_port_buttons(3), 0);
}

TEST_F(Pads, EdgesDirectionsAndStart) {
    frame(padbit::Up | padbit::Start);
    EXPECT_EQ(g_pad_state[0].actions, action::Up | action::Start);
    frame(padbit::Up | padbit::Right);
    EXPECT_EQ(g_pad_state[0].pressed, padbit::Right);
    EXPECT_EQ(g_pad_state[0].new_actions, action::Right);
    EXPECT_EQ(g_pad_state[0].previous_buttons, padbit::Up | padbit::Start);
    EXPECT_EQ(g_pad_raw_edge, padbit::Right);
    // Player 2's half never reaches its state: port 2 is never filled.
    frame(0x00400000u | padbit::Cross);
    EXPECT_EQ(g_pad_state[1].buttons, 0);
    EXPECT_EQ(g_pad_state[0].buttons, padbit::Cross);
    EXPECT_EQ(pad_confirm_buttons(1), padbit::Cross);
    frame(padbit::Circle);  // action 0x40 held
    EXPECT_EQ(pad_confirm_buttons(0), padbit::Circle);
    frame(padbit::L1);
    EXPECT_EQ(pad_confirm_buttons(0), 0);
}

TEST_F(Pads, EnterAndShiftAreStartAndSelect) {
    frame(padbit::Cross);
    g_pad_keys = padbit::Start;
    pad_read();
    pad_update();
    EXPECT_EQ(g_pad_state[0].buttons, padbit::Cross | padbit::Start);
}

TEST_F(Pads, ActionBitsLookup) {
    u16 out = 0;
    EXPECT_EQ(pad_action_bits(2, &out), 1);
    EXPECT_EQ(out, padbit::Left);
    g_settings.key_config[0] = 12;  // L2 also gives action 0x10
    EXPECT_EQ(pad_action_bits(4, &out), 2);
    EXPECT_EQ(out, padbit::Square | padbit::L2);
    EXPECT_EQ(pad_action_bits(7, &out), 0);
}

TEST_F(Pads, PauseRequestOnlyDuringAStage) {
    frame(padbit::Start);
    EXPECT_EQ(g_pause_request, 0);
    g_stage_running = 1;
    frame(0);
    frame(padbit::Start);
    pad_read();  // the next blank sees the new press
    EXPECT_EQ(g_pause_request, 1);
    g_stage_running = 0;
    pad_read();
    EXPECT_EQ(g_pause_request, 0);
}

// The START that takes down the messages on screen, by its key and by the
// window's Enter at once, pauses nothing and is no press of the pad; the
// next START is.
TEST_F(Pads, ThePressThatTakesDownTheMessagesActsNowhere) {
    g_stage_running = 1;
    frame(0);
    screen_notice_show("NO MUSIC: MISSING OR CANNOT BE OPENED", "FILE: BGM/NO08STAGE1.WAV");
    for (u32 f = 0; f < kNoticeReadFrames; ++f) screen_notice_draw();
    hold(padbit::Start);
    g_pad_keys = padbit::Start;
    pad_read();
    pad_read();
    pad_update();
    pad_read();
    EXPECT_TRUE(screen_notice_lines().empty());
    EXPECT_EQ(g_pause_request, 0);
    EXPECT_EQ(g_pad_state[0].buttons, 0);
    frame(0);
    frame(padbit::Start);
    pad_read();
    EXPECT_EQ(g_pause_request, 1);
    g_stage_running = 0;
}

TEST_F(Pads, SoftResetAfterSixtyFramesSpreadOut) {
    const u32 both = padbit::Start | padbit::Select;
    // The state shows a word one frame after it was read, so each hold of
    // 30 frames is counted by the blanks of the 30 frames that see it held.
    for (int i = 0; i < 30; ++i) game_frame_pads(both);
    game_frame_pads(0);
    game_frame_pads(0);
    EXPECT_EQ(g_soft_reset, 0);
    EXPECT_EQ(g_soft_reset_counter, 60);
    for (int i = 0; i < 30; ++i) game_frame_pads(both);
    EXPECT_EQ(g_soft_reset, 0);
    game_frame_pads(0);
    EXPECT_EQ(g_soft_reset, 1);
    g_soft_reset = 0;
    for (int i = 0; i < 100; ++i) game_frame_pads(both);
    EXPECT_EQ(g_soft_reset, 0);  // stuck at 121 until a card operation runs
    EXPECT_EQ(g_soft_reset_counter, 121);
    g_card_status = -1;
    game_frame_pads(both);
    EXPECT_EQ(g_soft_reset_counter, 0);
    g_card_status = 0;
}

TEST_F(Pads, VibrationRequests) {
    struct Case {
        u8 option;
        i16 phase;
        u8 big;
        bool small;
        u8 port_small, port_big;
    } cases[] = {
        {1, -1, 9, true, 0, 5},     // weak: halved rounding up, no small motor
        {2, -1, 200, true, 1, 200},
        {2, 1, 200, true, 0, 0},    // outside a game nothing
        {0, -1, 200, true, 0, 0},   // off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.option));
        g_settings.vibration = c.option;
        g_phase = c.phase;
        frame(0);
        if (c.small) pad_motor_small_on();
        pad_motor_big_set(c.big);
        pad_motor_big_set(2);  // the frame's maximum counts
        pad_vibration_latch();
        pad_read();
        EXPECT_EQ(g_pad_ports[0].small_motor, c.port_small);
        EXPECT_EQ(g_pad_ports[0].big_motor, c.port_big);
        EXPECT_EQ(g_pad_ports[0].actuators_ready, 1);
    }
    EXPECT_EQ(vibration_magnitude(1, 200), 10000u);
    EXPECT_EQ(vibration_magnitude(0, 5), 196u);
    EXPECT_EQ(vibration_magnitude(1, 0), 5019u);
}

// Player 1 on joystick slot 0: the sine effect follows the motor bytes.
TEST_F(Pads, VibrationDrivesTheSineEffect) {
    tools::ConfigSgs cfg = tools::ConfigSgs::defaults();
    cfg.selectors[0] = 1;
    ASSERT_TRUE(cfg.write(dir.file("config.sgs")));
    load_input_config(1);
    u64 stick = in.plug({});
    input_init(1, 1);
    vibration_init();
    ASSERT_FALSE(in.effect_log().empty());
    EXPECT_EQ(in.effect_log()[0].kind, host::ScriptedInput::EffectEvent::Create);
    EXPECT_EQ(in.effect_log()[0].params.period_us, 62500u);
    g_settings.vibration = 2;
    g_phase = -1;
    auto vibrate = [&](bool small, u8 big) {
        pad_update();
        if (small) pad_motor_small_on();
        if (big) pad_motor_big_set(big);
        pad_vibration_latch();
        pad_read();
        pad_read();
    };
    vibrate(true, 200);
    vibrate(true, 200);
    EXPECT_EQ(in.playing_magnitude(stick), 10000u);
    vibrate(false, 0);
    vibrate(false, 0);
    EXPECT_EQ(in.playing_magnitude(stick), 0u);
}

// Player 1's selector picks slot (selector + 4) mod 5, whatever value the
// block holds (a file with one outside 0..4 is refused, so such values are
// set here in the block itself); an empty slot falls back to the first that
// holds a device.
TEST_F(Pads, VibrationSlotFromAnySelector) {
    u64 first = in.plug({});
    u64 second = in.plug({});
    input_init(1, 1);
    struct Case {
        i32 selector;
        u64 stick;
    } cases[] = {
        {1, first},
        {2, second},
        {0x7FFFFFFF, second},        // 2^31 + 3 is 1 mod 5
        {i32(0x80000000), second},
        {-1, first},                 // slot 3 is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        load_input_config(1);
        g_input_config.set_i32(InputConfig::kSelectorOffset, c.selector);
        const std::size_t before = in.effect_log().size();
        vibration_init();
        ASSERT_GT(in.effect_log().size(), before);
        EXPECT_EQ(in.effect_log()[before].kind, host::ScriptedInput::EffectEvent::Create);
        EXPECT_EQ(in.effect_log()[before].joystick, c.stick);
        vibration_release();
    }
}

TEST_F(Pads, CardRequestsCompleteAtOnce) {
    u32 first = 99, second = 99;
    card_request_reset();
    EXPECT_EQ(card_request_done_6(), 1);
    EXPECT_EQ(card_poll_result(0, &first, &second), 1);
    EXPECT_EQ(first, 6u);
    EXPECT_EQ(second, 2u);
    // QUIRK: a second poll flips a positive result to -1.
    EXPECT_EQ(card_poll_result(0, &first, nullptr), -1);
    EXPECT_EQ(first, 0u);  // handed out once
}

TEST_F(Pads, InitWritesTheCardTitle) {
    const u8 expect[] = {0x82, 0x75, 0x82, 0x60, 0x82, 0x6D};
    EXPECT_EQ(0, std::memcmp(g_save_image + 4, expect, sizeof expect));
    EXPECT_EQ(g_save_image[4 + 18], 0);
    EXPECT_EQ(g_pad_ports[1].port, 0x10);
}

}  // namespace
