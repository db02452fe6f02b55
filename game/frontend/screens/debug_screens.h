// Developer tools: the boot debug menu, the card debug screens and the
// object test mode. Nothing in the game opens the boot menu; the tools are
// kept for a developer to wire to a switch of their own. All of them draw
// with the debug-text printer and run as coroutines of the calling task
// (tasks only).
#pragma once
#include "host/types.h"

struct DebugMenuEntry {
    const char* text;
    void (*run)();  // null: continue with the game
};
inline constexpr u32 kDebugMenuEntries = 5;
extern const DebugMenuEntry g_debug_menu[kDebugMenuEntries];

// Shows the menu: up/down choose, cross runs the entry; returns when the
// first entry (continue with the game) is chosen.
void debug_boot_menu();

// Asks "SURE?"; L1 and R1 held together format card slots 0 and 16 (with
// SELECT held: the unformatting, which this platform refuses); START leaves.
void debug_card_format();
// Lists the files of card slot 0 with their sizes until cross is pressed.
void debug_card_check();

// The object test mode: the stage, tier, area level, game mode and PIKA
// switch are chosen, play starts, and a cursor is moved through the stage
// while its world position is printed. SELECT, L1 and L2 held together end
// it.
void object_test_mode();

// The values the selection of the test mode starts with and their ranges.
struct TestModeValue {
    const char* label;
    i32 initial, low, high;
};
inline constexpr u32 kTestModeValues = 5;
extern const TestModeValue g_test_mode_values[kTestModeValues];

// The start of play lies with the root flow (stage resources, stage reset,
// pools, camera and stage tasks for the stage id); the top floor fills the
// hook in. Null: the test mode shows its cursor over whatever runs.
struct DebugHooks {
    void (*play_start)(i32 stage);
};
extern DebugHooks g_debug_hooks;

// The test mode's selection step by step: applies one frame's new action
// bits to the cursor and the values; true when play is to start.
struct TestModeSelection {
    i32 cursor;
    i32 value[kTestModeValues];
};
TestModeSelection test_mode_selection_start();
bool test_mode_selection_step(TestModeSelection& s, u8 new_actions);
// Stores the chosen values in the game state words and the settings.
void test_mode_selection_apply(const TestModeSelection& s);
