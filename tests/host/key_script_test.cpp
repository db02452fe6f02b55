/*
 * Checks the text scripts that give the keys held at each frame. A script is parsed into steps,
 * each a frame and the scan codes held from then on, and a player answers which keys are down at a
 * given frame. Steps are also written out as text that the same parser reads back, so key names
 * and codes must agree in both directions. A further table ties scan codes to the virtual keys of
 * window messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "host/input.h"
#include "host/key_script.h"
#include "host/window.h"

namespace {

using namespace host;

TEST(KeyScript, StepsAbsoluteRelativeNamesCodesAndComments) {
    // Relative frames count from the step before: 120, +2 and +60 give 122 and 182, and after the
    // absolute 400, +1 gives 401. The tab, the CRLF and the last line without a newline must all
    // be accepted.
    const char* text =
        "# a title line\n"
        "\n"
        "120   Return        # START\n"
        "+2    -\n"
        "+60\tup s Up\r\n"
        "400 0x2c NUMPADENTER\n"
        "  +1 -";
    KeyScript script;
    std::string error;
    ASSERT_TRUE(key_script_parse(text, script, error)) << error;
    ASSERT_EQ(script.size(), 5u);
    EXPECT_EQ(script[0].frame, 120u);
    EXPECT_EQ(script[0].keys, std::vector<u8>{scan::Return});
    EXPECT_EQ(script[1].frame, 122u);
    EXPECT_TRUE(script[1].keys.empty());
    EXPECT_EQ(script[2].frame, 182u);
    EXPECT_EQ(script[2].keys, (std::vector<u8>{scan::S, scan::Up})) << "sorted, each key once";
    EXPECT_EQ(script[3].frame, 400u);
    EXPECT_EQ(script[3].keys, (std::vector<u8>{scan::Z, scan::NumpadEnter}));
    EXPECT_EQ(script[4].frame, 401u);
}

TEST(KeyScript, DamagedLinesNameTheLineAndTheFault) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers count comment lines too. A lone - means no keys, but among keys it is an
    // unknown name. Codes 0x00 and 0x100 lie just outside the valid ones. A frame must fit 32
    // bits: 4294967295 is still accepted, and +1 after it must fail rather than wrap to 0.
    const Case cases[] = {
        {"10 Return\n20\n", "line 2: a step is a frame and the keys held"},
        {"ten Return\n", "line 1: \"ten\" is not a frame number"},
        {"+x Return\n", "line 1: \"+x\" is not a frame number"},
        {"-5 Return\n", "line 1: \"-5\" is not a frame number"},
        {"10 Return\n# fine\n10 -\n", "line 3: frame 10 does not come after frame 10"},
        {"10 Return\n+0 -\n", "line 2: frame 10 does not come after frame 10"},
        {"10 Return\n5 -\n", "line 2: frame 5 does not come after frame 10"},
        {"10 Enter\n", "line 1: unknown key \"Enter\""},
        {"10 Return - Up\n", "line 1: unknown key \"-\""},
        {"10 0x100\n", "line 1: unknown key \"0x100\""},
        {"10 0x00\n", "line 1: unknown key \"0x00\""},
        {"99999999999 Return\n", "line 1: \"99999999999\" is not a frame number"},
        {"4294967295 Return\n+1 -\n", "line 2: the frame number is too large"},
    };
    for (const Case& c : cases) {
        // The script starts with a step in it, so the empty check below proves that a failed parse
        // clears it, along with good steps read before the fault.
        KeyScript script{{1, {}}};
        std::string error;
        EXPECT_FALSE(key_script_parse(c.text, script, error)) << c.text;
        // Searching back from position 0 matches only the start of the message, so more text may
        // follow.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
        EXPECT_TRUE(script.empty()) << c.text;
    }
}

TEST(KeyScript, RecordedLinesReadBackAsTheSameSteps) {
    // 4000000000 does not fit a signed 32-bit number, and 0x64 has no name, so it is written as
    // hex.
    const KeyScript steps = {{0, {scan::Return}}, {7, {}}, {4000000000u, {0x64, scan::Up, scan::Down}}};
    std::string text;
    for (const KeyStep& s : steps) text += key_step_line(s);
    EXPECT_EQ(text, "0 Return\n7 -\n4000000000 0x64 Up Down\n");
    KeyScript back;
    std::string error;
    ASSERT_TRUE(key_script_parse(text, back, error)) << error;
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].frame, steps[i].frame);
        // The parser sorts the keys of a step, so the expected ones are sorted before the
        // comparison.
        std::vector<u8> keys = steps[i].keys;
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(back[i].keys, keys);
    }
}

TEST(KeyScript, EveryNamedKeyReadsBackAsItsCode) {
    int named = 0;
    for (int code = 1; code < 256; ++code) {
        const char* name = key_name(u8(code));
        if (!name) continue;
        ++named;
        u8 back = 0;
        // Two codes with one name would fail here, since the name can lead back to only one of
        // them.
        ASSERT_TRUE(key_code(name, back)) << name;
        EXPECT_EQ(back, code) << name;
    }
    // The keys of the default controls have names.
    for (u8 code : {scan::Return, scan::Z, scan::X, scan::S, scan::Y, scan::H, scan::L, scan::Up, scan::Down,
                    scan::Left, scan::Right, scan::LeftShift, scan::Space, scan::Numpad0})
        EXPECT_NE(key_name(code), nullptr) << int(code);
    // Codes without a name are skipped above, so a nearly empty name table would pass the loop;
    // this count catches it.
    EXPECT_GT(named, 100);
}

// The window's messages of a key, as a US layout gives them from SDL.
TEST(KeyScript, KeysCarryTheVirtualKeysOfTheirWindowMessages) {
    // Both Returns share one virtual key, as do both Shifts. Digits and letters use their ASCII
    // capitals, and the function keys count up from 0x70, so F10 is 0x70 + 9 = 0x79.
    const struct {
        u8 code;
        u32 vk;
    } cases[] = {
        {scan::Return, VK_RETURN}, {scan::NumpadEnter, VK_RETURN}, {scan::LeftShift, VK_SHIFT},
        {scan::RightShift, VK_SHIFT}, {scan::Escape, VK_ESCAPE}, {scan::LeftCtrl, 0x11}, {scan::RightAlt, 0x12},
        {scan::Key1, '1'}, {scan::Key0, '0'}, {0x0A, '9'}, {scan::Q, 'Q'}, {scan::P, 'P'}, {scan::A, 'A'},
        {scan::L, 'L'}, {scan::Z, 'Z'}, {scan::M, 'M'}, {scan::F1, 0x70}, {scan::F10, 0x79}, {scan::F11, 0x7A},
        {scan::F12, 0x7B}, {scan::Space, 0x20}, {scan::Backspace, 0x08}, {scan::Tab, 0x09}, {scan::Up, 0x26},
        {scan::Down, 0x28}, {scan::Left, 0x25}, {scan::Right, 0x27}, {scan::PageUp, 0x21}, {scan::PageDown, 0x22},
        {scan::Home, 0x24}, {scan::End, 0x23}, {scan::Insert, 0x2D}, {scan::Delete, 0x2E},
        // Keys whose messages carry no code the window knows.
        {scan::LeftBracket, 0}, {scan::Semicolon, 0}, {scan::Comma, 0}, {scan::Numpad0, 0}, {scan::NumpadMinus, 0},
        {scan::CapsLock, 0}, {scan::LeftWin, 0}, {0x64, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(key_virtual_key(c.code), c.vk) << "scan code " << int(c.code);
}

TEST(KeyScript, PlayerHoldsEachStepUntilTheNext) {
    KeyScriptPlayer player({{10, {scan::Return}}, {12, {}}, {20, {scan::Up, scan::S}}});
    EXPECT_TRUE(player.keys_at(0).empty()) << "nothing before the first step";
    EXPECT_TRUE(player.keys_at(9).empty());
    EXPECT_EQ(player.keys_at(10), std::vector<u8>{scan::Return});
    EXPECT_EQ(player.keys_at(11), std::vector<u8>{scan::Return});
    EXPECT_TRUE(player.keys_at(12).empty());
    // Going from 12 to 35 jumps over the step at 20, yet its two keys are the ones held.
    EXPECT_EQ(player.keys_at(35).size(), 2u) << "frames may be passed over";
    EXPECT_EQ(player.keys_at(100000).size(), 2u) << "the last step holds";
}

}  // namespace
