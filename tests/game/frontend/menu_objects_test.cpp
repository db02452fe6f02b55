// The menu object pool and the menu key reading, on the pools' own memory
// without a running game: the pass order, a full pool, the key repeat.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "game/frontend/screens/menu_objects.h"
#include "game/runtime/pads.h"
#include "tests/support/bounded_wait.h"

namespace {

std::vector<std::string> g_log;

i32 child_run(MenuObject*) {
    g_log.push_back("child");
    return 0;
}

// Creates a child on its first run; then a second state, entered at once.
i32 parent_second(MenuObject*) {
    g_log.push_back("parent again");
    return 0;
}
i32 parent_first(MenuObject* o) {
    g_log.push_back("parent");
    menu_object_create(MenuCopy(o->copy), 1);
    o->update = parent_second;
    return 1;
}

i32 ends_at_once(MenuObject* o) {
    g_log.push_back("ends");
    o->update = nullptr;
    return 0;
}

const MenuClassRow kParentRow = {parent_first, 16};
const MenuClassRow kChildRow = {child_run, 100};
const MenuClassRow kEndsRow = {ends_at_once, 16};
const MenuClassEntry kClasses[] = {{0, &kParentRow}, {1, &kChildRow}, {2, &kEndsRow}};

// The load dialog's copy over the recording classes, restored afterwards.
class MenuPool : public ::testing::Test {
protected:
    static constexpr MenuCopy kCopy = kMenuLoadDialog;
    void SetUp() override {
        saved_ = g_menu_copies[kCopy];
        g_menu_copies[kCopy].classes = kClasses;
        g_menu_copies[kCopy].class_count = 3;
        menu_pool_init(kCopy);
        g_log.clear();
    }
    void TearDown() override {
        g_menu_copies[kCopy] = saved_;
        menu_pool_init(kCopy);
    }
    MenuCopyRow saved_{};
};

// An object created during a pass, behind the one being run, runs in that
// pass; an update that returns nonzero has its successor run at once; an
// object that ended is freed on the next pass.
TEST_F(MenuPool, ObjectsCreatedDuringAPassRunInIt) {
    ASSERT_NE(menu_object_create(kCopy, 2), nullptr);
    ASSERT_NE(menu_object_create(kCopy, 0), nullptr);
    EXPECT_EQ(menu_object_create(kCopy, 3), nullptr);  // no such class
    menu_pool_run(kCopy);
    EXPECT_EQ(g_log, (std::vector<std::string>{"ends", "parent", "parent again", "child"}));
    EXPECT_EQ(menu_object_count(kCopy), 2);
    g_log.clear();
    menu_pool_run(kCopy);
    EXPECT_EQ(g_log, (std::vector<std::string>{"parent again", "child"}));
    // A class's objects end together.
    menu_objects_end_class(kCopy, 1);
    EXPECT_EQ(menu_object_find(kCopy, 1), nullptr);
    EXPECT_EQ(menu_object_count(kCopy), 1);
}

// A full pool makes no object, the pass goes on over the ones it holds, and
// room made by an ended object is used again.
TEST_F(MenuPool, FullPool) {
    i32 made = 0;
    ASSERT_TRUE(test_support::wait_for("a full menu pool", 1000, [&] { return !menu_object_create(kCopy, 1); },
                                       [&] { ++made; }));
    // The 1,000 bytes between the heap's root and end headers hold eight
    // blocks of 100 + 12 bytes.
    EXPECT_EQ(made, 8);
    menu_pool_run(kCopy);
    EXPECT_EQ(g_log.size(), 8u);
    menu_objects_end_class(kCopy, 1);
    menu_pool_run(kCopy);
    EXPECT_EQ(menu_object_count(kCopy), 0);
    EXPECT_NE(menu_object_create(kCopy, 1), nullptr);
}

// A message window that finds its pool full is not made: its answer byte
// holds the opening answer at once, so the dialog waiting on it goes on.
TEST(MenuWindows, FullPoolAnswersAtOnce) {
    constexpr MenuCopy kCopy = kMenuSaveDialog;
    menu_pool_init(kCopy);
    for (u32 c : {kDialogZoomRect, kDialogMessageWindow})
        ASSERT_TRUE(test_support::wait_for("a full menu pool", 1000, [&] { return !menu_object_create(kCopy, c); }, [] {}));
    static i8 answer = -1;  // windows keep a 32-bit address of their answer byte
    EXPECT_EQ(message_window_open(kCopy, 0, 1, 1, nullptr, &answer), nullptr);  // the retry question
    EXPECT_EQ(answer, 1);
    menu_pool_init(kCopy);
}

// menu_pad_read: a new press at once; a held button again after 30 frames,
// then every 4; never a button of the no-repeat mask; a change of the held
// set starts nothing.
TEST(MenuKeys, RepeatAfterThirtyThenEveryFour) {
    struct Case {
        const char* what;
        u16 held;
        u16 mask;
        std::vector<u32> frames;  // the frames (0 = the press) that return the button
    };
    const Case cases[] = {
        {"a direction", padbit::Down, 0, {0, 30, 34, 38, 42}},
        {"cross, no repeat", padbit::Cross, 0xFFFF, {0}},
        {"left, no repeat on left and right", padbit::Left, padbit::Left | padbit::Right, {0}},
    };
    const PadState saved = g_pad_state[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu_pool_init(kMenuOption);
        std::vector<u32> got;
        u16 previous = 0;
        for (u32 f = 0; f < 45; ++f) {
            PadState& p = g_pad_state[0];
            p.previous_buttons = previous;
            p.buttons = c.held;
            p.pressed = u16(c.held & ~previous);
            previous = c.held;
            if (menu_pad_read(kMenuOption, c.mask) == c.held) got.push_back(f);
        }
        EXPECT_EQ(got, c.frames);
    }
    // A second button joining the held one is a new press; the pair then
    // repeats 30 frames later.
    menu_pool_init(kMenuOption);
    std::vector<u32> got;
    for (u32 f = 0; f < 40; ++f) {
        const u16 held = f < 5 ? padbit::Up : u16(padbit::Up | padbit::Left);
        PadState& p = g_pad_state[0];
        p.pressed = u16(held & ~p.buttons);
        p.previous_buttons = p.buttons;
        p.buttons = held;
        if (menu_pad_read(kMenuOption, 0)) got.push_back(f);
    }
    EXPECT_EQ(got, (std::vector<u32>{0, 5, 35, 39}));
    g_pad_state[0] = saved;
}

// The test pulse's strength follows the sine around 63 and stays inside the
// motor's range where the swing would take it below 0.
TEST(MenuVibration, PulseStrength) {
    struct Case {
        i32 k, level;
        u8 strength;
    };
    const Case cases[] = {
        {0, 1, 63},   {16, 1, 127}, {48, 1, 0},  // 63 - 64 = -1
        {16, 2, 191}, {48, 2, 0},   {32, 2, 63},
    };
    for (const Case& c : cases) EXPECT_EQ(vibration_pulse_strength(c.k, c.level), c.strength) << c.k << " " << c.level;
}

}  // namespace
