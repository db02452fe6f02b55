// Device slots, enumeration, loss and re-enumeration.
#include <gtest/gtest.h>

#include "host/debug.h"
#include "host/input.h"
#include "platform/app/app_frame.h"
#include "platform/input/input_devices.h"
#include "platform/input/pad_words.h"
#include "tests/support/temp_cwd.h"
#include "tools/config_sgs.h"

namespace {

class InputDevices : public ::testing::Test {
protected:
    void SetUp() override {
        for (u32 k = 0; k < 16; ++k) g_button_masks[k] = 1u << k;
        remap_virtual_buttons();
        // Player 1 on joystick slot 0 with cross on button 0 and START on
        // button 9 (key 8 for the keyboard), player 2 on the default keys.
        cfg = tools::ConfigSgs::defaults();
        cfg.selectors[0] = 1;
        for (i32& b : cfg.bindings[0]) b = -1;
        cfg.bindings[0][0] = 0;
        cfg.bindings[0][8] = 9;
    }
    void start() {
        ASSERT_TRUE(cfg.write(dir.file("config.sgs")));
        load_input_config(1);
        input_init(1, 1);
    }
    static u32 cross_p1() { return pad::Cross; }

    host::ScriptedInput in;
    test_support::TempCwd dir;
    tools::ConfigSgs cfg;
};

TEST_F(InputDevices, SlotsAndCount) {
    EXPECT_EQ(input_init(0, 1), 0u);
    EXPECT_EQ(input_init(1, 0), 0u);
    // The game's re-initialisation takes the main window of the frame.
    const AppSettings saved = g_app_settings;
    g_app_settings.main_window = 0;
    g_app_settings.instance = 1;
    EXPECT_EQ(input_reinit(), 0u);
    g_app_settings.main_window = 7;
    EXPECT_EQ(input_reinit(), 1u);
    EXPECT_EQ(joystick_record(4)->kind, kDeviceKindKeyboard);
    g_app_settings = saved;

    start();  // keyboard only
    EXPECT_EQ(g_input_device_count, 1u);
    EXPECT_EQ(has_joystick(), 0u);
    EXPECT_EQ(joystick_record(4)->kind, kDeviceKindKeyboard);
    EXPECT_EQ(joystick_record(0)->kind, kDeviceKindEmpty);
    EXPECT_EQ(joystick_record(0)->spare1, -1);
    EXPECT_EQ(joystick_record(5), nullptr);

    u64 ids[5];
    for (u64& id : ids) id = in.plug({.name = "Pad", .axes = 4, .buttons = 10});
    start();
    EXPECT_EQ(g_input_device_count, 5u);
    EXPECT_EQ(has_joystick(), 1u);
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(input_slot_device(s)->guid(), ids[s]);
        EXPECT_EQ(joystick_record(s)->kind, kDeviceKindJoystick);
        EXPECT_EQ(joystick_record(s)->axes, 4u);
        EXPECT_EQ(joystick_record(s)->buttons, 10u);
        EXPECT_EQ(joystick_record(s)->spare0, 0u);
    }
    EXPECT_EQ(in.create_count(ids[4]), 0u) << "a fifth joystick is never opened";

    // Re-initialising gives back the devices held before.
    start();
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(in.open_count(ids[s]), 1u);
}

TEST_F(InputDevices, WheelsGetTheFileSettings) {
    cfg.wheel_dead_zone_slot0 = 20;
    cfg.wheel_saturation_slot0 = 80;
    cfg.wheel_dead_zone_other = 10;
    cfg.wheel_saturation_other = 90;
    in.plug({.name = "Racing Wheel"});
    in.plug({.name = "Gamepad"});
    in.plug({.name = "steering wheel pro"});
    start();

    struct Case {
        u32 slot;
        u32 dead_zone, saturation;
    } cases[] = {{0, 2000, 8000}, {1, 5000, 10000}, {2, 1000, 9000}};
    for (const Case& c : cases) {
        for (host::Axis a : {host::Axis::X, host::Axis::Y}) {
            const host::AxisProperties& p = input_slot_device(c.slot)->axis_properties(a);
            EXPECT_EQ(p.min, -128) << c.slot;
            EXPECT_EQ(p.max, 127) << c.slot;
            EXPECT_EQ(p.dead_zone, c.dead_zone) << c.slot;
            EXPECT_EQ(p.saturation, c.saturation) << c.slot;
        }
    }
    // Other axes keep the device's defaults.
    EXPECT_EQ(input_slot_device(0)->axis_properties(host::Axis::Z).dead_zone, 0u);
}

TEST_F(InputDevices, WheelWithImpossibleSettingsIsSkipped) {
    cfg.wheel_dead_zone_slot0 = 150;  // 15000: the device refuses it
    u64 wheel = in.plug({.name = "Wheel"});
    u64 pad = in.plug({.name = "Pad"});
    start();
    EXPECT_EQ(in.open_count(wheel), 0u);
    EXPECT_EQ(input_slot_device(0)->guid(), pad);
    EXPECT_EQ(g_input_device_count, 2u);
}

// A pad that is listed but will not open is named once on standard error;
// the game goes on with the next pad and the keyboard.
TEST_F(InputDevices, APadThatWillNotOpenIsNamedOnceAndLeftOut) {
    host::notice_once_reset();
    host::DebugCapture cap;
    u64 broken = in.plug({.name = "Locked Pad", .opens = false});
    u64 pad = in.plug({.name = "Pad"});
    start();
    input_enumerate();  // enumerated again, as after a loss
    EXPECT_EQ(in.open_count(broken), 0u);
    EXPECT_EQ(input_slot_device(0)->guid(), pad);
    EXPECT_EQ(joystick_record(4)->kind, kDeviceKindKeyboard);
    EXPECT_EQ(cap.text(), "vanterrow: cannot open the game pad \"Locked Pad\"; the game goes on without it\n");
}

TEST_F(InputDevices, UnplugDuringPlay) {
    u64 a = in.plug({.name = "Pad A"});
    start();
    in.set_button(a, 0, true);
    EXPECT_EQ(read_pads(), cross_p1());

    u64 b = in.plug({.name = "Pad B"});
    in.unplug(a);
    in.set_key(host::scan::Space, true);  // player 2's START, not seen in this poll
    EXPECT_EQ(read_pads(), cross_p1()) << "the losing poll keeps the previous words";
    // The slot was cleared and filled again within that poll.
    EXPECT_EQ(in.open_count(a), 0u);
    EXPECT_EQ(input_slot_device(0)->guid(), b);
    EXPECT_EQ(joystick_record(0)->kind, kDeviceKindJoystick);
    EXPECT_EQ(g_input_device_count, 2u);

    EXPECT_EQ(read_pads(), u32(pad::Start) << 16);
    in.set_button(b, 0, true);
    EXPECT_EQ(read_pads(), cross_p1() | u32(pad::Start) << 16);

    // With no joystick left the slot stays empty and the stale state is gone.
    in.unplug(b);
    read_pads();
    EXPECT_EQ(joystick_record(0)->kind, kDeviceKindEmpty);
    EXPECT_EQ(has_joystick(), 0u);
    EXPECT_EQ(read_pads(), u32(pad::Start) << 16);
}

TEST_F(InputDevices, SurvivorInSlotZeroKeepsNewJoysticksOut) {
    u64 a = in.plug({.name = "Pad A"});
    u64 b = in.plug({.name = "Pad B"});
    start();
    in.unplug(b);
    u64 c = in.plug({.name = "Pad C"});
    EXPECT_EQ(input_poll(), 0u);
    EXPECT_EQ(input_slot_device(0)->guid(), a);
    EXPECT_EQ(input_slot_device(1), nullptr);
    EXPECT_EQ(in.create_count(c), 0u);
    EXPECT_EQ(g_input_device_count, 1u);
    EXPECT_EQ(has_joystick(), 1u);
    EXPECT_EQ(input_poll(), 1u);
}

TEST_F(InputDevices, FocusLossKeepsWordsUntilFocusReturns) {
    cfg.selectors[0] = 0;
    cfg.bindings[0][0] = host::scan::Z;
    for (bool with_joystick : {false, true}) {
        SCOPED_TRACE(with_joystick ? "keyboard and joystick" : "keyboard only");
        if (with_joystick) in.plug({});
        start();
        in.set_key(host::scan::Z, true);
        EXPECT_EQ(read_pads(), cross_p1());

        in.set_focus(false);
        in.set_key(host::scan::Z, false);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(input_poll(), 0u);
            EXPECT_EQ(read_pads(), cross_p1());
        }
        in.set_focus(true);
        read_pads();  // a lost joystick comes back through the re-enumeration
        EXPECT_EQ(read_pads(), 0u);
        EXPECT_EQ(input_poll(), 1u);
        EXPECT_EQ(joystick_record(0)->kind, with_joystick ? kDeviceKindJoystick : kDeviceKindEmpty);
        EXPECT_EQ(joystick_record(4)->kind, kDeviceKindKeyboard);
    }
}

}  // namespace
