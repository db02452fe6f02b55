// The controller file and the pad words, driven through the scripted input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/debug.h"
#include "host/input.h"
#include "platform/display/screen_notice.h"
#include "platform/input/input_devices.h"
#include "platform/input/pad_words.h"
#include "tests/support/temp_cwd.h"
#include "tools/config_sgs.h"

namespace {

namespace scan = host::scan;

// A button of player 2.
constexpr u32 p2(PadWord b) { return u32(b) << 16; }

class PadWords : public ::testing::Test {
protected:
    void SetUp() override {
        // The game's create-display callback fills the masks and remaps them.
        const u32 masks[16] = {0x2000, 0x1000, 0x0800, 0x8000, 0x4000, 0x0400, 0x0200, 0x0100,
                               0x0080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0004, 0x0001, 0x0002};
        std::copy(masks, masks + 16, g_button_masks);
        remap_virtual_buttons();
    }

    // Loads the configuration (the file when given) and brings the devices up.
    void start(const tools::ConfigSgs* file = nullptr) {
        if (file) {
            ASSERT_TRUE(file->write(dir.file("config.sgs")));
        }
        load_input_config(1);
        input_init(1, 1);
    }

    // One key held alone.
    u32 pads_with_key(u8 code) {
        in.release_all_keys();
        in.set_key(code, true);
        u32 w = read_pads();
        in.set_key(code, false);
        return w;
    }

    host::ScriptedInput in;
    test_support::TempCwd dir;
};

TEST_F(PadWords, DefaultKeysWithoutFile) {
    EXPECT_EQ(read_input_config(), 0u);
    start();
    EXPECT_EQ(configured_input(), 1u);
    EXPECT_FALSE(g_input_config.large_screen());

    in.set_key(scan::Z, true);
    in.set_key(scan::Up, true);
    EXPECT_EQ(read_pads(), 0x1040u);
    in.release_all_keys();
    in.set_key(scan::Space, true);
    EXPECT_EQ(read_pads(), 0x08000000u);

    struct Case {
        u8 key;
        u32 pads;
    } cases[] = {
        {scan::Z, pad::Cross},           {scan::X, pad::Circle},          {scan::S, pad::Square},
        {scan::Y, pad::Triangle},        {scan::H, pad::L1},              {scan::L, pad::R1},
        {scan::Return, pad::Start},      {scan::Up, pad::Up},             {scan::Down, pad::Down},
        {scan::Left, pad::Left},         {scan::Right, pad::Right},
        {scan::Numpad0, p2(pad::Cross)},  {scan::NumpadMinus, p2(pad::Circle)},
        {scan::Insert, p2(pad::Square)},  {scan::Home, p2(pad::Triangle)},
        {scan::Numpad1, p2(pad::L1)},     {scan::Numpad3, p2(pad::R1)},
        {scan::Numpad8, p2(pad::Up)},     {scan::Numpad2, p2(pad::Down)},
        {scan::Numpad4, p2(pad::Left)},   {scan::Numpad6, p2(pad::Right)},
        // Keys no default binding names.
        {scan::A, 0}, {scan::Escape, 0}, {scan::LeftShift, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pads_with_key(c.key), c.pads) << "key " << int(c.key);
}

TEST_F(PadWords, NothingWithoutInputSystem) {
    in.set_available(false);
    start();
    EXPECT_EQ(g_input_device_count, 0u);
    in.set_key(scan::Z, true);
    EXPECT_EQ(input_poll(), 0u);
    EXPECT_EQ(read_pads(), 0u);
}

TEST_F(PadWords, FileWithDefaultsMatchesBuiltInBlock) {
    start();
    InputConfig builtin = g_input_config;
    const tools::ConfigSgs defaults = tools::ConfigSgs::defaults();
    start(&defaults);
    EXPECT_EQ(read_input_config(), 1u);
    EXPECT_EQ(0, std::memcmp(builtin.bytes, g_input_config.bytes, kInputConfigSize));
}

TEST_F(PadWords, KeyboardBindingTable) {
    tools::ConfigSgs c = tools::ConfigSgs::unbound();
    c.bindings[0][14] = scan::Q;    // L2
    c.bindings[0][15] = scan::W;    // R2
    c.bindings[0][9] = scan::Tab;   // SELECT
    c.bindings[0][8] = scan::G;     // START
    c.bindings[0][2] = scan::A;     // feeds no button
    c.bindings[0][5] = scan::D;     // feeds no button
    c.bindings[0][0] = 256;         // outside the keyboard state: ignored
    c.bindings[0][1] = -7;          // likewise
    c.bindings[0][16] = scan::E;    // entries 16..19 are not read
    c.bindings[1][8] = scan::Q;     // one key for two players
    c.large_screen = 1;
    start(&c);
    EXPECT_TRUE(g_input_config.large_screen());

    struct Case {
        u8 key;
        u32 pads;
    } cases[] = {
        {scan::Q, pad::L2 | p2(pad::Start)},
        {scan::W, pad::R2},
        {scan::Tab, pad::Select},
        {scan::G, pad::Start},
        {scan::A, 0},
        {scan::D, 0},
        {scan::E, 0},
        {scan::Z, 0},  // the default keys are gone
    };
    for (const Case& c : cases) EXPECT_EQ(pads_with_key(c.key), c.pads) << "key " << int(c.key);
}

// A file that holds player 1's controls is read as one block: a short one
// fills only what it holds (the rest keeps the block loaded before, here the
// built-in one), a long one gives its first 796 bytes. One too short for
// player 1's controls is not read at all.
TEST_F(PadWords, ShortAndLongFilesFillWhatTheyHold) {
    tools::ConfigSgs c = tools::ConfigSgs::unbound();
    c.bindings[0][0] = scan::Q;  // cross, at 0x5C..0x5F
    c.bindings[0][8] = scan::G;  // START, at 0x7C..0x7F
    const std::vector<u8> full = c.bytes();
    struct Case {
        const char* what;
        std::size_t size;
        u32 read;
        u32 q, z, n0;  // the pads with Q, Z (old cross) and numeric-pad 0 (player 2's old cross) held
    } cases[] = {
        {"empty", 0, 0, 0, pad::Cross, p2(pad::Cross)},
        {"up to cross", 0x60, 0, 0, pad::Cross, p2(pad::Cross)},
        {"one byte short of player 1's controls", 0x9B, 0, 0, pad::Cross, p2(pad::Cross)},
        {"up to player 1's controls", 0x9C, 1, pad::Cross, 0, p2(pad::Cross)},
        {"one byte short", 795, 1, pad::Cross, 0, 0},
        {"oversized", 900, 1, pad::Cross, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::remove(dir.file("config.sgs").c_str());
        start();  // the built-in block
        std::vector<u8> data(full);
        data.resize(k.size, 0x55);
        {
            std::ofstream f(dir.file("config.sgs"), std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        }
        EXPECT_EQ(read_input_config(), k.read);
        start();
        EXPECT_EQ(pads_with_key(scan::Q), k.q);
        EXPECT_EQ(pads_with_key(scan::Z), k.z);
        EXPECT_EQ(pads_with_key(scan::Numpad0), k.n0);
    }
}

// A file that cannot be a layout (one that would leave player 1 without
// controls) is refused with one line that says why; the game then has the
// built-in block, exactly as without a file. Files at the edge of each
// reason are read.
TEST_F(PadWords, FilesThatCannotBeALayoutGiveTheBuiltInOne) {
    start();
    const InputConfig builtin = g_input_config;

    auto keyboard = [](std::initializer_list<std::pair<u32, i32>> bound) {
        tools::ConfigSgs c = tools::ConfigSgs::unbound();
        for (auto [entry, code] : bound) c.bindings[0][entry] = code;
        return c.bytes();
    };
    auto joystick = [](std::initializer_list<std::pair<u32, i32>> bound) {
        tools::ConfigSgs c = tools::ConfigSgs::unbound();
        c.selectors[0] = 1;
        for (auto [entry, code] : bound) c.bindings[0][entry] = code;
        return c.bytes();
    };
    auto with_selector = [](i32 selector) {
        tools::ConfigSgs c = tools::ConfigSgs::defaults();
        c.selectors[0] = selector;
        return c.bytes();
    };
    std::vector<u8> noise(kInputConfigSize);
    u32 seed = 12345;
    for (u8& b : noise) b = u8((seed = seed * 1103515245u + 12345u) >> 16);

    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* refused;  // the reason given, null when the file is read
    } cases[] = {
        {"3 bytes", {0x01, 0x02, 0x03}, "3 bytes, too short for player 1's controls, which take 156"},
        {"zeros", std::vector<u8>(kInputConfigSize, 0), "it binds no key to any of player 1's buttons"},
        {"random bytes", noise, "player 1's device is "},
        {"device 5", with_selector(5), "player 1's device is 5, where 0 is the keyboard and 1 to 4 a pad"},
        {"device -1", with_selector(-1), "player 1's device is -1"},
        {"keys only where no button is fed", keyboard({{2, scan::Z}, {5, scan::X}, {16, scan::S}}),
         "it binds no key to any of player 1's buttons"},
        {"key codes outside the keyboard", keyboard({{0, 256}, {1, -2}}), "it binds no key"},
        {"a pad with only direction entries", joystick({{10, 0}, {13, 3}}),
         "it binds no pad button to any of player 1's buttons"},
        {"a pad with button numbers past 31", joystick({{0, 32}, {8, -5}}), "it binds no pad button"},
        // START unbound, or on a code no key sends: no game could begin.
        {"START unbound", keyboard({{0, scan::Z}, {10, scan::Up}, {9, scan::Space}}),
         "it binds no key to player 1's START"},
        {"START on code 0", keyboard({{0, scan::Z}, {8, 0}}), "it binds no key to player 1's START"},
        {"START on a code no key sends", keyboard({{0, scan::Z}, {8, 0x54}}),
         "it binds player 1's START to key code 0x54, which no key sends"},
        {"START on code 255", keyboard({{8, 255}}), "key code 0xFF, which no key sends"},
        {"a pad without START", joystick({{0, 0}, {8, 32}}), "it binds no pad button to player 1's START"},
        // Read: START and nothing else bound.
        {"device 4", with_selector(4), nullptr},
        {"START alone, code 1", keyboard({{8, 1}}), nullptr},
        {"START on the numeric pad's Enter", keyboard({{8, scan::NumpadEnter}}), nullptr},
        {"a pad with every entry on button 0", [] {
             tools::ConfigSgs c;
             c.selectors[0] = 1;
             return c.bytes();
         }(), nullptr},
        {"a pad with START alone, on 31", joystick({{8, 31}}), nullptr},
    };
    // Loaded before each case: nothing of it may be left after a refusal.
    tools::ConfigSgs before = tools::ConfigSgs::unbound();
    before.bindings[0][0] = scan::Q;
    before.bindings[0][8] = scan::G;
    before.large_screen = 1;
    before.filler = 0x77;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        start(&before);
        {
            std::ofstream f(dir.file("config.sgs"), std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(k.bytes.data()), std::streamsize(k.bytes.size()));
        }
        host::DebugCapture said;
        host::notice_once_reset();  // each case as a run of its own
        screen_notice_reset();
        start();
        if (!k.refused) {
            EXPECT_EQ(said.text(), "");
            EXPECT_TRUE(screen_notice_lines().empty());
            EXPECT_EQ(0, std::memcmp(g_input_config.bytes, k.bytes.data(), kInputConfigSize));
            continue;
        }
        EXPECT_EQ(said.count("vanterrow: config.sgs cannot be a controller layout ("), 1) << said.text();
        EXPECT_TRUE(said.contains(k.refused)) << said.text();
        EXPECT_TRUE(said.contains("); the game plays with the built-in keyboard layout\n")) << said.text();
        EXPECT_EQ(screen_notice_lines(),
                  (std::vector<std::string>{"CONTROLLER FILE DAMAGED: KEYBOARD USED", "FILE: CONFIG.SGS"}));
        EXPECT_EQ(0, std::memcmp(g_input_config.bytes, builtin.bytes, kInputConfigSize));
        EXPECT_EQ(pads_with_key(scan::Z), u32(pad::Cross));
        EXPECT_EQ(pads_with_key(scan::Up), u32(pad::Up));
    }
}

// A config.sgs that is there but cannot be read is told; the built-in layout
// plays.
TEST_F(PadWords, AnUnreadableFileIsTold) {
    ASSERT_EQ(::mkdir(dir.file("config.sgs").c_str(), 0755), 0);
    host::DebugCapture said;
    screen_notice_reset();
    start();
    EXPECT_EQ(said.text(), "vanterrow: config.sgs cannot be read; the game plays with the built-in keyboard layout\n");
    EXPECT_EQ(screen_notice_lines(),
              (std::vector<std::string>{"CONTROLLER FILE CANNOT BE READ: KEYBOARD USED", "FILE: CONFIG.SGS"}));
    EXPECT_EQ(pads_with_key(scan::Z), u32(pad::Cross));
}

// The README's example: player 1 on the first pad. Without that pad player 1
// plays with the built-in keys, said once; a pad that is there plays, and
// when it is unplugged the keys take over again.
TEST_F(PadWords, AMissingPadLeavesThePlayerTheBuiltInKeys) {
    tools::ConfigSgs c = tools::ConfigSgs::unbound();
    c.selectors[0] = 1;
    const i32 pad_buttons[][2] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {6, 4}, {7, 5}, {9, 6}, {8, 7}};
    for (auto [entry, button] : pad_buttons) c.bindings[0][entry] = button;
    for (i32& b : c.bindings[1]) b = 0;  // player 2 on the keyboard, no key bound
    host::notice_once_reset();
    screen_notice_reset();
    host::DebugCapture said;
    start(&c);
    struct Case {
        u8 key;
        u32 pads;
    } keys[] = {
        {scan::Z, pad::Cross}, {scan::X, pad::Circle}, {scan::S, pad::Square}, {scan::Y, pad::Triangle},
        {scan::H, pad::L1},    {scan::L, pad::R1},     {scan::Return, pad::Start}, {scan::Up, pad::Up},
        {scan::Down, pad::Down}, {scan::Left, pad::Left}, {scan::Right, pad::Right},
        {scan::Numpad0, 0},  // player 2's built-in keys stay unbound: its device is there
    };
    for (const Case& k : keys) EXPECT_EQ(pads_with_key(k.key), k.pads) << "key " << int(k.key);
    const char* kMissing = "vanterrow: config.sgs gives player 1 pad 1, which is not there; player 1 plays with "
                           "the keyboard's built-in keys instead (arrow keys, Z, X, S, Y, H, L, Return)\n";
    EXPECT_EQ(said.text(), kMissing);
    const std::vector<std::string> kShown = {"PLAYER 1: PAD 1 IS NOT THERE, KEYBOARD USED", "FILE: CONFIG.SGS"};
    EXPECT_EQ(screen_notice_lines(), kShown);

    // The pad attached: it plays, the keys do not.
    const u64 pad1 = in.plug({});
    start(&c);
    in.set_button(pad1, 6, true);  // SELECT
    EXPECT_EQ(pads_with_key(scan::Z), u32(pad::Select));
    in.set_button(pad1, 6, false);
    // Unplugged: the losing poll keeps the words, then the keys play again.
    in.unplug(pad1);
    in.set_key(scan::Z, true);
    read_pads();
    EXPECT_EQ(read_pads(), u32(pad::Cross));
    EXPECT_EQ(said.count("which is not there"), 1) << "said once in a run";

    // Player 2 on a second pad that is not there: its own built-in keys.
    c.selectors[1] = 2;
    in.plug({});
    start(&c);
    EXPECT_EQ(pads_with_key(scan::Space), p2(pad::Start));
    EXPECT_EQ(pads_with_key(scan::Numpad8), p2(pad::Up));
    EXPECT_EQ(pads_with_key(scan::Z), 0u) << "player 1's pad is attached";
    EXPECT_TRUE(said.contains("config.sgs gives player 2 pad 2, which is not there; player 2 plays with the "
                              "keyboard's built-in keys instead (numeric pad"));
}

TEST_F(PadWords, SelectorsChooseTheDevice) {
    tools::ConfigSgs c = tools::ConfigSgs::defaults();
    c.selectors[0] = 1;   // player 1: joystick slot 0
    for (i32& b : c.bindings[0]) b = -1;
    c.bindings[0][0] = 0; // cross on button 0
    c.bindings[0][8] = 9; // START on button 9
    c.selectors[1] = 5;   // no such device: player 2 gets nothing
    u64 pad1 = in.plug({});
    start(&c);

    in.set_button(pad1, 0, true);
    in.set_key(scan::Z, true);       // player 1's old key, now unused
    in.set_key(scan::Numpad0, true); // player 2's key, but its selector is bad
    EXPECT_EQ(read_pads(), u32(pad::Cross));

    for (i32 bad : {-1, 0x7FFFFFFF, i32(0x80000000)}) {
        c.selectors[1] = bad;
        start(&c);
        EXPECT_EQ(read_pads(), u32(pad::Cross)) << bad;
    }
}

TEST_F(PadWords, JoystickPlayer) {
    tools::ConfigSgs c = tools::ConfigSgs::unbound();
    c.selectors[0] = 1;
    c.bindings[0][0] = 2;   // cross on button 2
    c.bindings[0][8] = 9;   // START on button 9
    c.bindings[0][10] = 3;  // a direction entry: ignored for a joystick
    c.bindings[0][1] = 32;  // outside the button bytes: ignored
    c.bindings[0][3] = -2;  // likewise
    u64 js = in.plug({});
    start(&c);
    ASSERT_EQ(joystick_record(0)->kind, kDeviceKindJoystick);

    struct Case {
        const char* what;
        i32 x, y;
        u8 hat;
        std::vector<u32> buttons;
        u32 pads;
    } cases[] = {
        {"idle", 0, 0, 0, {}, 0},
        {"bound button", 0, 0, 0, {2}, pad::Cross},
        {"two buttons", 0, 0, 0, {2, 9}, pad::Cross | pad::Start},
        {"direction binding", 0, 0, 0, {3}, 0},
        {"unbound buttons", 0, 0, 0, {0, 1, 4, 31}, 0},
        {"stick up", 0, -32768, 0, {}, pad::Up},
        {"stick down right", 32767, 32767, 0, {}, pad::Down | pad::Right},
        {"stick left past dead zone", -20000, 0, 0, {}, pad::Left},
        {"inside dead zone", -16000, 16000, 0, {}, 0},
        {"hat gives no direction", 0, 0, host::kHatUp | host::kHatLeft, {}, 0},
        {"stick up with binding on 3", 0, -32768, 0, {3, 2}, pad::Up | pad::Cross},
    };
    for (const Case& k : cases) {
        in.set_axis(js, host::Axis::X, k.x);
        in.set_axis(js, host::Axis::Y, k.y);
        in.set_hat(js, 0, k.hat);
        for (u32 b = 0; b < 32; ++b) in.set_button(js, b, false);
        for (u32 b : k.buttons) in.set_button(js, b, true);
        EXPECT_EQ(read_pads(), k.pads) << k.what;
    }
}

}  // namespace
