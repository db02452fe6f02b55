// The input service: axis scaling, acquisition, loss, hats, effects and the
// keyboard table of the real backend.
#include <gtest/gtest.h>

#include "host/input.h"
#include "host/run_options.h"

namespace {

// Dead zone and saturation are ten-thousandths of the travel from the centre to an end. Inside the
// dead zone the result is the centre of the range; from its edge to the saturation it grows evenly
// to the end, rounded to the nearest whole. The two sides are scaled apart, as -128..127 has one
// step more below 0 than above.
TEST(InputAxis, ScalesWithDeadZoneAndSaturation) {
    // A dead zone of 5000 ends at 16384, half of 32768. Raw 24576 lies halfway through the rest
    // and gives 63.5, rounded to 64. Raw 16449 is 65 past the edge: 65 * 127 / 16383 is just over
    // 0.5, so it gives 1.
    const host::AxisProperties stick{.min = -128, .max = 127, .dead_zone = 5000, .saturation = 10000};
    // The edges fall at 6553.6 and 26214.4; 16384 lies midway between them and gives 64, and 26214
    // already gives 127.
    const host::AxisProperties wheel{.min = -128, .max = 127, .dead_zone = 2000, .saturation = 8000};
    const host::AxisProperties plain{};  // 0..65535, no dead zone
    struct Case {
        const host::AxisProperties& p;
        i32 raw, want;
    } cases[] = {
        {stick, 0, 0},          {stick, 16383, 0},       {stick, -16384, 0},     {stick, 16384, 0}, {stick, 16449, 1},
        {stick, 24576, 64},     {stick, -24576, -64},    {stick, 32767, 127},    {stick, -32768, -128},
        {wheel, 6553, 0},       {wheel, 6554, 0},        {wheel, 16384, 64},     {wheel, 26214, 127},
        {wheel, -26215, -128},  {plain, 0, 32768},       {plain, 32767, 65535},  {plain, -32768, 0},
        {plain, 1, 32769},      {stick, 99999, 127},
    };
    for (const Case& c : cases) EXPECT_EQ(host::scale_axis(c.raw, c.p), c.want) << c.raw;
}

TEST(InputHat, PovWords) {
    struct Case {
        u8 hat;
        u32 pov;
    } cases[] = {
        {0, host::kPovCentred}, {host::kHatUp, 0}, {host::kHatRight, 9000}, {host::kHatDown, 18000},
        {host::kHatLeft, 27000}, {host::kHatUp | host::kHatRight, 4500}, {host::kHatLeft | host::kHatUp, 31500},
        {host::kHatDown | host::kHatLeft, 22500}, {host::kHatRight | host::kHatDown, 13500},
    };
    // The words are hundredths of a degree clockwise from up. Left and up together need 31500: the
    // mean of 27000 and 0 would be 13500, the opposite way. A centred hat has its own value, since
    // 0 means up.
    for (const Case& c : cases) EXPECT_EQ(host::pov_from_hat(c.hat), c.pov) << int(c.hat);
}

TEST(InputDevice, AcquisitionFocusAndUnplug) {
    host::ScriptedInput in;
    u64 id = in.plug({.name = "Pad", .axes = 2, .buttons = 4, .hats = 1});
    ASSERT_TRUE(host::input_create());
    auto list = host::input_enum_joysticks();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Pad");
    host::InputDevice* d = host::input_create_joystick(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->set_cooperative_level(1, host::COOP_EXCLUSIVE | host::COOP_FOREGROUND), host::INPUT_OK);
    EXPECT_EQ(d->set_range(host::Axis::X, -128, 127), host::INPUT_OK);
    EXPECT_EQ(d->set_dead_zone(host::Axis::X, 10001), host::ERR_INVALID_PARAM);
    EXPECT_EQ(d->set_saturation(host::Axis::Y, 10001), host::ERR_INVALID_PARAM);

    host::JoystickState s;
    EXPECT_EQ(d->poll(), host::ERR_NOT_ACQUIRED);
    in.set_focus(false);
    EXPECT_EQ(d->acquire(), host::ERR_OTHER_APP_HAS_PRIO);
    in.set_focus(true);
    EXPECT_EQ(d->acquire(), host::INPUT_OK);

    in.set_axis(id, host::Axis::X, 32767);
    in.set_axis(id, host::Axis::Y, -32768);
    in.set_button(id, 3, true);
    in.set_button(id, 4, true);  // beyond the joystick's buttons
    in.set_hat(id, 0, host::kHatDown);
    EXPECT_EQ(d->poll(), host::INPUT_OK);
    EXPECT_EQ(d->get_joystick_state(&s), host::INPUT_OK);
    EXPECT_EQ(s.x, 127);
    EXPECT_EQ(s.y, 0) << "range not set on y: 0..65535";
    EXPECT_EQ(s.buttons[3], 0x80);
    EXPECT_EQ(s.buttons[4], 0);
    EXPECT_EQ(s.pov[0], 18000u);
    // The pad has one hat; a slot without a hat must read centred, as 0 would mean up is held.
    EXPECT_EQ(s.pov[1], host::kPovCentred);

    // Losing the focus: lost once, then not acquired.
    in.set_focus(false);
    EXPECT_EQ(d->poll(), host::ERR_INPUT_LOST);
    // The poll above used up the one report of the loss and ended the acquisition, so the order of
    // these two calls matters.
    EXPECT_EQ(d->get_joystick_state(&s), host::ERR_NOT_ACQUIRED);
    in.set_focus(true);
    EXPECT_EQ(d->acquire(), host::INPUT_OK);

    // Unplugging: lost, and it cannot come back.
    in.unplug(id);
    EXPECT_TRUE(host::input_enum_joysticks().empty());
    EXPECT_EQ(d->poll(), host::ERR_INPUT_LOST);
    // After a focus loss the same device could be acquired again; an unplugged one stays refused,
    // and its id opens no new device.
    EXPECT_EQ(d->acquire(), host::ERR_UNPLUGGED);
    EXPECT_EQ(host::input_create_joystick(id), nullptr);
    // The device object is still held after the unplugging; releasing it brings the open count
    // back to zero.
    d->release();
    EXPECT_EQ(in.open_count(id), 0u);
}

TEST(InputDevice, KeyboardState) {
    host::ScriptedInput in;
    host::InputDevice* kb = host::input_create_keyboard();
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(kb->set_range(host::Axis::X, 0, 1), host::ERR_UNSUPPORTED);
    EXPECT_EQ(kb->set_cooperative_level(1, host::COOP_NONEXCLUSIVE | host::COOP_FOREGROUND), host::INPUT_OK);
    u8 keys[host::kKeyboardStateSize];
    EXPECT_EQ(kb->get_keyboard_state(keys), host::ERR_NOT_ACQUIRED);
    EXPECT_EQ(kb->acquire(), host::INPUT_OK);
    in.set_key(host::scan::Up, true);
    // No poll is needed between the key press and this read. The array is indexed by scan code,
    // and 0x80 marks a held key.
    EXPECT_EQ(kb->get_keyboard_state(keys), host::INPUT_OK);
    EXPECT_EQ(keys[host::scan::Up], 0x80);
    EXPECT_EQ(keys[host::scan::Z], 0);
    host::JoystickState s;
    // The keyboard is acquired here, so the refusal is for the wrong kind of device, not for a
    // missing acquisition.
    EXPECT_EQ(kb->get_joystick_state(&s), host::ERR_INVALID_PARAM);
    kb->release();
}

TEST(InputEffect, SineIsRecordedAndOutlivesItsDevice) {
    host::ScriptedInput in;
    u64 ff = in.plug({.name = "Rumble Pad"});
    u64 plain = in.plug({.name = "Plain", .force_feedback = false});
    host::InputDevice* d = host::input_create_joystick(ff);
    host::InputDevice* p = host::input_create_joystick(plain);
    host::InputDevice* kb = host::input_create_keyboard();
    const host::SineEffectParams params;  // magnitude 5000, 62.5 ms, infinite

    // A pad without force feedback, a keyboard and a null device each give handle 0, the mark of
    // failure. None of them may leave an entry in the log, which holds just one after the real
    // effect is made.
    EXPECT_EQ(host::effect_create_sine(p, params), 0u);
    EXPECT_EQ(host::effect_create_sine(kb, params), 0u);
    EXPECT_EQ(host::effect_create_sine(nullptr, params), 0u);
    host::EffectHandle e = host::effect_create_sine(d, params);
    ASSERT_NE(e, 0u);
    ASSERT_EQ(in.effect_log().size(), 1u);
    EXPECT_EQ(in.effect_log()[0].kind, host::ScriptedInput::EffectEvent::Create);
    EXPECT_EQ(in.effect_log()[0].params.period_us, 62500u);
    // Creating does not start the effect; the true passed with the next magnitude does, without
    // effect_start.
    EXPECT_EQ(in.playing_magnitude(ff), 0u);

    EXPECT_EQ(host::effect_set_magnitude(e, 10000, true), host::INPUT_OK);
    EXPECT_EQ(in.playing_magnitude(ff), 10000u);
    d->release();  // the effect keeps its joystick
    EXPECT_EQ(host::effect_set_magnitude(e, 5019, true), host::INPUT_OK);
    EXPECT_EQ(in.playing_magnitude(ff), 5019u);
    EXPECT_EQ(host::effect_stop(e), host::INPUT_OK);
    EXPECT_EQ(in.playing_magnitude(ff), 0u);

    in.unplug(ff);
    EXPECT_NE(host::effect_start(e), host::INPUT_OK);
    // The handle stays valid after the unplugging and still has to be released; from then on a
    // start gives ERR_NOT_INITIALIZED.
    host::effect_release(e);
    EXPECT_EQ(in.effect_log().back().kind, host::ScriptedInput::EffectEvent::Release);
    EXPECT_EQ(host::effect_start(e), host::ERR_NOT_INITIALIZED);
    host::effect_release(e);  // twice is harmless
    p->release();
    kb->release();
}

TEST(InputKeyboardTable, SdlKeysGiveTheirScanCodes) {
    // SDL's scan codes of these keys are their USB usage numbers.
    struct Case {
        int usb;
        u8 code;
    } cases[] = {
        {0x1D, host::scan::Z},       {0x1C, host::scan::Y},           {0x52, host::scan::Up},
        {0x51, host::scan::Down},    {0x50, host::scan::Left},        {0x4F, host::scan::Right},
        {0x2C, host::scan::Space},   {0x28, host::scan::Return},      {0x62, host::scan::Numpad0},
        {0x56, host::scan::NumpadMinus}, {0x49, host::scan::Insert},  {0x4A, host::scan::Home},
        {0x59, host::scan::Numpad1}, {0x5B, host::scan::Numpad3},     {0x60, host::scan::Numpad8},
        {0x58, host::scan::NumpadEnter}, {0xE4, host::scan::RightCtrl}, {0xE1, host::scan::LeftShift},
        {0, 0}, {-1, 0}, {100000, 0},
    };
    // The last three rows, 0, -1 and 100000, name no key and must give 0, so a caller may pass
    // numbers outside the table.
    for (const Case& c : cases) EXPECT_EQ(host::scan_code_from_sdl(c.usb), c.code) << c.usb;

    // No two keys of the real keyboard share a scan code, except the two
    // names of one key (backslash and its non-US twin, print screen and sysreq).
    int seen[256] = {};
    for (int i = 0; i < 512; ++i) ++seen[host::scan_code_from_sdl(i)];
    // Numbers without a key all add to seen[0], so the check starts at 1.
    for (int code = 1; code < 256; ++code)
        if (code != host::scan::Backslash && code != host::scan::PrintScreen) {
            EXPECT_LE(seen[code], 1) << code;
        }
}

}  // namespace

namespace {

// The SDL backend without a window: it starts, lists whatever is attached,
// and a foreground keyboard cannot be acquired since no window has the focus.
TEST(InputSdl, StartsWithoutAWindow) {
    // The options are shared by the whole test program, so the saved copy is put back at the end.
    host::RunOptions saved = host::run_options();
    host::RunOptions o = saved;
    o.headless = false;
    host::set_run_options(o);
    ASSERT_TRUE(host::input_create());
    // With no joystick attached this loop checks nothing. A guid of 0 would be a device nobody
    // could open, as the next call shows.
    for (const host::DeviceInstance& d : host::input_enum_joysticks()) EXPECT_NE(d.guid, 0u);
    EXPECT_EQ(host::input_create_joystick(0), nullptr);
    host::InputDevice* kb = host::input_create_keyboard();
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(kb->set_cooperative_level(1, host::COOP_NONEXCLUSIVE | host::COOP_FOREGROUND), host::INPUT_OK);
    EXPECT_EQ(kb->acquire(), host::ERR_OTHER_APP_HAS_PRIO);
    EXPECT_EQ(host::effect_create_sine(kb, {}), 0u);
    kb->release();
    host::set_run_options(saved);
}

}  // namespace
