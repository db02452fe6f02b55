// The entry and continue controller: joins and continues, the ship choice,
// the continue countdown and "GAME OVER".
#include <string>

#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/ship_window.h"
#include "game/play/player/player_control.h"
#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

class Entry : public PlayScreenTest {
protected:
    EntryBlock& block = g_entry_blocks[0];
    void SetUp() override {
        PlayScreenTest::SetUp();
        block = EntryBlock{};
        block.ship_choice = block.variant = -1;
    }
    // One frame of player 1's machine with these new presses.
    void machine_frame(u16 pad = 0, u8 actions = 0) {
        tables();
        press(pad, actions);
        entry_machine_run(&block, &player1);
        release();
        g_vblank_total = u16(g_vblank_total + 2);
    }
    // A present player without a ship: the machine opens the window; the
    // frames until the window has settled and takes input.
    void open_ship_choice() {
        player1.present = 1;
        player1.active = 0;
        block.state = entry_state_open_ship_select;
        for (int i = 0; i < 150; ++i) machine_frame();
        ASSERT_TRUE(block.state == entry_state_choose_ship);
        ASSERT_EQ(g_ship_window.state, 3);
    }
};

TEST_F(Entry, AJoinCountsContinuesAndTheScoresLastDigit) {
    struct Case {
        u8 continuing, used;
        i16 phase;
        u32 score;
        u8 used_after;
        u32 score_after;
    } cases[] = {
        {0, 5, -1, 12345, 5, 0},        // a first join in a game starts from 0
        {0, 5, 1, 12345, 5, 12345},     // ... only in a game
        {1, 3, -1, 12340, 4, 12341},    // a continue counts up the last digit
        {1, 3, -1, 12349, 4, 12349},    // ... not past 9
        {1, 127, -1, 0, 112, 1},        // continues stay below 128
        {1, 126, -1, 0, 127, 1},
    };
    for (const Case& c : cases) {
        g_phase = c.phase;
        player1.present = 0;
        player1.continuing = c.continuing;
        player1.continues_used = c.used;
        player1.score = c.score;
        player1.flow_flag = 0;
        block.state = entry_state_idle;
        entry_player_join(0);
        EXPECT_EQ(player1.continues_used, c.used_after) << int(c.used);
        EXPECT_EQ(player1.score, c.score_after) << c.score;
        EXPECT_EQ(player1.present, 1);
        EXPECT_EQ(player1.flow_flag, 1);
        EXPECT_EQ(player1.continuing, 1);
        EXPECT_EQ(block.continuing, c.continuing);
        EXPECT_TRUE(block.state == nullptr);
    }
}

TEST_F(Entry, StartJoinsOnlyAnAbsentPlayer) {
    player1.present = 1;
    player1.score = 500;
    press(padbit::Start, 0);
    entry_check_join(0);
    EXPECT_EQ(player1.score, 500u);
    player1.present = 0;
    entry_check_join(0);
    EXPECT_EQ(player1.present, 1);
    EXPECT_EQ(player1.score, 0u);
}

TEST_F(Entry, AShipChoiceSetsTheTypeSetAndVariant) {
    struct Case {
        i32 choice, variant;
        i16 type;
        u8 set;
    } cases[] = {{0, 0, 0, 0}, {2, 1, 2, 0}, {3, 2, 0, 1}, {4, 3, 1, 1}};
    for (const Case& c : cases) {
        player1.active = 0;
        player1.lock_limit = player1.initial_lock_limit = 0;
        player1.slot_first = nullptr;
        entry_apply_ship_choice(0, c.choice, c.variant);
        EXPECT_EQ(player1.ship_type, c.type) << c.choice;
        EXPECT_EQ(player1.ship_set, c.set);
        EXPECT_EQ(player1.colour, c.variant);
        EXPECT_EQ(player1.active, 1);
        EXPECT_EQ(entry_ship_choice(0), c.choice);
        EXPECT_EQ(entry_ship_variant(0), c.variant);
        EXPECT_TRUE(player1.state == player_state_enter);
        // The ship is set up for its type: its starting locks and its slots.
        EXPECT_EQ(player1.lock_limit, g_initial_lock_limits[c.type]);
        EXPECT_EQ(player1.initial_lock_limit, g_initial_lock_limits[c.type]);
        EXPECT_EQ(lock_slot_area_count(&player1), i32(g_ship_power_rows[c.type].lock_max));
    }
}

TEST_F(Entry, TheCursorMovesRightBeforeLeftAndTheLastShoulderButtonWins) {
    open_ship_choice();
    struct Case {
        bool medals;
        i8 from;
        u16 pad;
        u8 actions;
        i8 ship;
        u8 variant;
    } cases[] = {
        {false, 1, 0, action::Right | action::Left, 1, 0},  // +1 then -1
        {false, 2, 0, action::Right, 0, 0},                 // three ships wrap
        {false, 0, 0, action::Left, 2, 0},
        {true, 2, 0, action::Right, 3, 0},                  // five with the medals
        {true, 0, 0, action::Left, 4, 0},
        {false, 0, padbit::L1 | padbit::R2, 0, 0, 3},       // L1 then R2
        {false, 0, padbit::R1, 0, 0, 1},
        {false, 0, padbit::L2 | padbit::L1, 0, 0, 2},
    };
    for (const Case& c : cases) {
        g_record_keeping.all_medals = c.medals;
        block.ship_cursor = c.from;
        block.variant_cursor = 0;
        block.timer = kShipChoiceFrames;
        g_ship_window.ship = u8(c.from);  // the window shows the cursor's ship: no exchange
        machine_frame(c.pad, c.actions);
        EXPECT_EQ(block.ship_cursor, c.ship) << int(c.from) << " " << int(c.actions);
        EXPECT_EQ(block.variant_cursor, c.variant) << c.pad;
        // Settle the window on the new ship before the next case.
        for (int i = 0; i < 150; ++i) machine_frame();
    }
}

TEST_F(Entry, TheChoiceRunsOutAfter480FramesWithTheShipUnderTheCursor) {
    player1.present = 1;
    block.state = entry_state_open_ship_select;
    machine_frame();  // opens the window: 479 frames left
    block.ship_cursor = 1;
    for (int f = 2; f <= 480; ++f) machine_frame();
    EXPECT_TRUE(block.state == entry_state_choose_ship);
    EXPECT_EQ(block.timer, 0);
    machine_frame();
    EXPECT_TRUE(block.state == entry_state_close_ship_window);
    EXPECT_EQ(block.ship_choice, 1);
}

TEST_F(Entry, AConfirmClosesTheWindowUploadsThePaletteOnceAndWaitsForTheLaunch) {
    open_ship_choice();
    block.ship_cursor = 0;
    block.variant_cursor = 2;
    machine_frame(padbit::Cross, 0);
    EXPECT_TRUE(block.state == entry_state_close_ship_window);
    EXPECT_EQ(block.message_kind, kMessageNone);
    EXPECT_EQ(g_hud_message.state, kMessageIdle);
    g_launch_hold = 1;
    // The first close call uploads ship 0's variant 2 palette; the calls
    // that follow do not upload it again.
    machine_frame();
    const VramRect row = {928, 316, 16, 1};
    u16 colours[16] = {};
    copy_vram_to_memory(&row, colours);
    EXPECT_EQ(colours[0], 0x2D6B);
    EXPECT_EQ(colours[15], 0x93F2);
    const u16 zeros[16] = {};
    load_vram_rect(&row, zeros, 0);
    int frames = 0;
    ASSERT_TRUE(test_support::wait_for("the ship window's close", 300,
                                       [&] { return block.state != entry_state_close_ship_window; }, [&] {
                                           machine_frame();
                                           ++frames;
                                       }));
    EXPECT_EQ(g_ship_window.state, 32);
    copy_vram_to_memory(&row, colours);
    EXPECT_EQ(colours[0], 0);
    EXPECT_TRUE(block.state == entry_state_wait_for_play);
    machine_frame();
    EXPECT_EQ(block.waiting, 1);
    EXPECT_EQ(block.message_kind, kMessageStateText);
    EXPECT_STREQ(g_hud_message.text, "PLEASE WAIT    ");
    g_launch_hold = 0;
    machine_frame();
    EXPECT_TRUE(block.state == nullptr);
    EXPECT_EQ(player1.active, 1);
    EXPECT_EQ(player1.colour, 2);
    EXPECT_EQ(block.message_kind, kMessageNone);
}

TEST_F(Entry, TheCountdownStepsEvery150CountsAndAPressSpeedsItFromTheSecondStep) {
    player1.continuing = 1;
    player1.continues_used = 3;
    block.ship_choice = 2;
    block.state = entry_state_start_continue;
    machine_frame();
    EXPECT_EQ(block.timer, kEntryContinueSteps);
    // A press during the first step changes nothing.
    machine_frame(0, action::A);
    EXPECT_EQ(block.timer, 20);
    ASSERT_TRUE(test_support::wait_for("the countdown's second step", 300, [&] { return block.timer != 20; },
                                       [&] { machine_frame(); }));
    EXPECT_EQ(block.timer, 19);
    machine_frame(padbit::Cross, 0);  // the next step at once
    EXPECT_EQ(block.timer, 18);
    machine_frame(0, action::C);
    EXPECT_EQ(block.timer, 17);
    // The rest runs 75 frames a step: 17 more steps to 0, one more ends it.
    for (int i = 0; i < 17 * 75; ++i) machine_frame();
    EXPECT_EQ(block.timer, 0);
    EXPECT_TRUE(block.state == entry_state_continue_timer);
    for (int i = 0; i < 75; ++i) machine_frame();
    EXPECT_TRUE(block.state == entry_state_start_game_over);
    EXPECT_EQ(player1.continuing, 0);
    EXPECT_EQ(player1.continues_used, 0);
    EXPECT_EQ(block.ship_choice, -1);
    EXPECT_EQ(block.variant, -1);
}

TEST_F(Entry, TheContinueScreenDrivesTheCount) {
    block.state = entry_state_start_continue;
    machine_frame();
    g_continue_active = 1;
    g_continue_count = 7;
    g_continue_stamp = 1234;
    machine_frame(0, action::A);
    EXPECT_EQ(block.timer, 7);
    EXPECT_EQ(block.counter_stamp, 1234);
}

TEST_F(Entry, GameOverShowsItsColumnFor240CountsWithTheBlankMovingNine) {
    block.state = entry_state_start_game_over;
    machine_frame();
    for (int f = 1; f < 119; ++f) machine_frame();
    EXPECT_TRUE(block.state == entry_state_game_over);
    tables();
    entry_machine_run(&block, &player1);
    std::string text;
    std::vector<i16> ys;
    const auto column = linked_sprites(1);
    for (auto it = column.rbegin(); it != column.rend(); ++it) {
        text += glyph_of(*it);
        ys.push_back((*it)->xy.y);
        EXPECT_EQ((*it)->xy.x, 127);
    }
    EXPECT_EQ(text, "GAMEOVER");
    EXPECT_EQ(ys, (std::vector<i16>{32, 24, 16, 8, -9, -17, -25, -33}));
    g_vblank_total = u16(g_vblank_total + 2);
    machine_frame();
    EXPECT_TRUE(block.state == entry_state_idle);
}

// The task itself: the first frame refreshes the prompt; an absent player
// with a credit gets the continue prompt and the countdown; START joins.
TEST_F(Entry, TheTaskPromptsAndContinues) {
    task_system_init();
    player1.present = 0;
    player1.continuing = 0;
    ASSERT_NE(task_create(-kTaskPlayerEntry, 0, 0), nullptr);
    auto frame = [&] {
        tables();
        task_run_all();
        task_tidy();
        g_vblank_total = u16(g_vblank_total + 2);
        release();
    };
    frame();
    frame();
    EXPECT_EQ(block.message_kind, kMessageStart);
    EXPECT_EQ(std::string(g_hud_message.text), "PRESS START \x21\x22\x23\x23\x24\x25 TO START    ");
    EXPECT_TRUE(block.state == nullptr) << "no countdown without a credit";
    player1.continuing = 1;
    frame();
    EXPECT_EQ(block.message_kind, kMessageContinue);
    EXPECT_EQ(std::string(g_hud_message.text), "PRESS START \x21\x22\x23\x23\x24\x25 TO CONTINUE    ");
    EXPECT_TRUE(block.state == entry_state_continue_timer);
    const i32 count = block.timer;
    for (int f = 0; f < 80; ++f) frame();
    EXPECT_EQ(block.timer, count - 1) << "the countdown runs on";
    press(padbit::Start, 0);
    frame();
    EXPECT_EQ(player1.present, 1);
    EXPECT_EQ(block.continuing, 1);
    frame();
    EXPECT_TRUE(block.state == entry_state_choose_ship);
    EXPECT_STREQ(g_hud_message.text, "SELECT ZIDO VEVIV    ");
    // Under the entry lock a present player is still served; START is not.
    g_entry_lock = 1;
    player1.present = 0;
    block.state = nullptr;
    press(padbit::Start, 0);
    frame();
    EXPECT_EQ(player1.present, 0);
    EXPECT_EQ(block.message_kind, kMessageNone);
}

}  // namespace
}  // namespace frontend_test
