/*
 * Runs a text menu whose entries start the developer tools, each a loop that prints its text,
 * waits a frame and reads the pads. The card tools work straight on the memory card port. The
 * object test mode goes through two loops: the first edits a selection that is then stored in the
 * game state and handed to the play_start hook, the second moves a cursor and edits rows over the
 * running stage until its key combination is held.
 */
#include "game/frontend/screens/debug_screens.h"

#include <algorithm>
#include <cstdio>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/frontend/card_dialogs.h"
#include "game/frontend/records/memory_card.h"
#include "game/play/gauges/encroachment.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/pads.h"
#include "game/runtime/records.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "platform/card/memcard.h"
#include "platform/service_stubs.h"

DebugHooks g_debug_hooks = {};

const DebugMenuEntry g_debug_menu[kDebugMenuEntries] = {
    {"NORMAL GAME", nullptr},
    {"FORMAT CARD", debug_card_format},
    {"CHECK CARD", debug_card_check},
    {"AUTO SAVE", card_save_dialog},
    {"ZIRIVIVARI TEST", object_test_mode},
};

// The order matters: test_mode_selection_apply and print_selection address these rows by index.
const TestModeValue g_test_mode_values[kTestModeValues] = {
    {"ROUND ", 1, 1, 19},
    {"TYPE  ", 0, 0, 2},
    {"SEEM  ", 1, 1, 4},
    {"MODE  ", 1, 0, 1},
    {"PIKA  ", 0, 0, 1},
};

namespace {

constexpr i32 kLineHeight = 8;
constexpr i32 kSecondSlot = 16;  // the second card port

void print_at(i32 x, i32 y, const char* text) {
    g_debug_text_x = i16(x);
    g_debug_text_y = i16(y);
    debug_text(text);
}

void print_centred(i32 y, const char* text) {
    g_debug_text_y = i16(y);
    debug_text_centred(text);
}

// Shows a line for n frames.
void show_for(const char* text, i32 frames) {
    for (i32 i = 0; i < frames; ++i) {
        print_centred(0, text);
        task_wait(1);
    }
}

bool held(const PadState& p, u16 buttons) { return (p.buttons & buttons) == buttons; }

}  // namespace

void debug_boot_menu() {
    i32 cursor = 0;
    for (;;) {
        const u16 pressed = g_pad_state[0].pressed;
        // Adding the count less one, instead of subtracting 1, keeps the remainder in range: from
        // entry 0, (0 + 4) % 5 gives 4.
        if (pressed & padbit::Up) cursor = (cursor + kDebugMenuEntries - 1) % kDebugMenuEntries;
        if (pressed & padbit::Down) cursor = (cursor + 1) % kDebugMenuEntries;
        if (pressed & padbit::Cross) {
            const DebugMenuEntry& e = g_debug_menu[cursor];
            if (!e.run) return;
            // A frame passes first, so that the tool does not read the cross press that chose it.
            task_wait(1);
            e.run();
        }
        for (u32 i = 0; i < kDebugMenuEntries; ++i) {
            print_at(-80, -40 + 12 * i32(i), i32(i) == cursor ? ">" : " ");
            debug_text(g_debug_menu[i].text);
        }
        // This wait also follows a tool's return, so the cross press that leaves debug_card_check
        // does not start the entry again.
        task_wait(1);
    }
}

void debug_card_format() {
    bool unformat = false;
    for (;;) {
        print_centred(0, "SURE? (Y=L1&R1 N=START)");
        task_wait(1);
        const PadState& p = g_pad_state[0];
        if (p.pressed & padbit::Start) return;
        if (held(p, padbit::L1 | padbit::R1)) {
            unformat = p.buttons & padbit::Select;
            break;
        }
    }
    const char* doing = unformat ? "UNFORMATTING..." : "FORMATTING...";
    // The notice goes out for two frames first, since nothing here draws while the erase calls
    // run.
    for (i32 i = 0; i < 2; ++i) {
        print_centred(0, doing);
        task_wait(1);
    }
    // The unformatting service answers 1 here: it is not available.
    const i32 first = unformat ? stub_return_one() : g_card_port.erase_slot(0);
    const i32 second = unformat ? stub_return_one() : g_card_port.erase_slot(kSecondSlot);
    for (i32 i = 0; i < 60; ++i) {
        print_centred(-8, first != 0 ? "ERROR!" : "SUCCESS");
        print_centred(0, second > 0 ? "ERROR!" : "SUCCESS");
        task_wait(1);
    }
}

void debug_card_check() {
    static CardDirEntry entries[15];
    const i32 check = card_check();
    i32 count = 0;
    // Answers 0 and 3 from card_check let the directory be read; with another answer the search is
    // not called at all.
    if ((check != 0 && check != 3) || memcard_find_file(0, "*", entries, &count, 0, 15) != 0) {
        show_for("ERROR!", 60);
        return;
    }
    // The array holds 15 entries, so the loop below must not follow a larger count.
    if (count > 15) count = 15;
    for (;;) {
        for (i32 i = 0; i < count; ++i) {
            char line[40];
            // The name is padded and cut to 19 characters; with a space and a size of at most 11
            // characters the line stays within its 40 bytes.
            std::snprintf(line, sizeof line, "%-19.19s %d", entries[i].name, entries[i].size);
            print_at(-140, -96 + kLineHeight * i, line);
        }
        print_centred(96, "PRESS X TO RETURN");
        task_wait(1);
        if (g_pad_state[0].pressed & padbit::Cross) return;
    }
}

// ---- Object test mode ---------------------------------------------------------

TestModeSelection test_mode_selection_start() {
    TestModeSelection s{};
    for (u32 i = 0; i < kTestModeValues; ++i) s.value[i] = g_test_mode_values[i].initial;
    return s;
}

// The cursor moves before a value is touched, so Up and Left in the same frame change the newly
// chosen row.
bool test_mode_selection_step(TestModeSelection& s, u8 a) {
    const i32 n = kTestModeValues;
    if (a & action::Up) s.cursor = (s.cursor + n - 1) % n;
    if (a & action::Down) s.cursor = (s.cursor + 1) % n;
    const TestModeValue& v = g_test_mode_values[s.cursor];
    const i32 span = v.high - v.low + 1;
    i32& x = s.value[s.cursor];
    // The value wraps within low..high: ROUND at 1 with a span of 19 goes left to 1 + (0 + 18) %
    // 19 = 19.
    if (a & action::Left) x = v.low + (x - v.low + span - 1) % span;
    if (a & action::Right) x = v.low + (x - v.low + 1) % span;
    return a & action::C;
}

void test_mode_selection_apply(const TestModeSelection& s) {
    g_stage_id = i16(s.value[0]);
    g_encroachment_tier = u8(s.value[1]);
    g_area_level = i16(s.value[2]);
    g_game_mode = u8(s.value[3]);
    g_settings.flags = u8(s.value[4] ? g_settings.flags | kSettingsAltPacks : g_settings.flags & ~kSettingsAltPacks);
}

namespace {

constexpr const char* kObjectKinds[10] = {"ENE", "ENER", "STT", "STTR", "BUL", "BULR", "EFF", "EFFR", "EXT", "EXTR"};
constexpr i32 kViewerRows = 8;

struct Viewer {
    i32 cursor[3];
    i32 row;
    i32 kind, number;
    u8 flags;
    i32 bit;
    i32 hold;  // frames a change key has been held
};

void print_selection(const TestModeSelection& s) {
    for (u32 i = 0; i < kTestModeValues; ++i) {
        print_at(-80, -40 + 12 * i32(i), i32(i) == s.cursor ? ">" : " ");
        debug_text(g_test_mode_values[i].label);
        if (i == 3) debug_text(s.value[i] ? "SPECIAL" : "ORIGINAL");
        else if (i == 4) debug_text(s.value[i] ? "ON" : "OFF");
        else debug_int(s.value[i]);
    }
}

void print_vector(i32 y, const i32 v[3]) {
    const char* names[3] = {"X ", "Y ", "Z "};
    for (i32 k = 0; k < 3; ++k) {
        print_at(-150 + 100 * k, y, names[k]);
        debug_int(v[k]);
    }
}

// Player 1 with action C held moves the cursor and prints it in world
// coordinates, with a marker at its projection.
void viewer_cursor(Viewer& v) {
    const PadState& p = g_pad_state[0];
    if (p.actions & action::C) {
        const u8 a = p.actions;
        if (a & action::Left) v.cursor[0] -= 512;
        if (a & action::Right) v.cursor[0] += 512;
        if (a & action::Up) v.cursor[1] -= 512;
        if (a & action::Down) v.cursor[1] += 512;
        if (a & action::A) v.cursor[2] += 512;
        if (a & action::B) v.cursor[2] -= 512;
    }
    const LongVector local{v.cursor[0], v.cursor[1], v.cursor[2]};
    LongVector turned{};
    // The cursor is an offset along the camera's axes: it is turned by the camera rotation and
    // then moved by the camera position, so a cursor of 0, 0, 0 prints the camera's own position.
    apply_matrix_long(&g_camera_rotation, &local, &turned);
    const i32 world[3] = {turned.x + g_camera_state.position[0], turned.y + g_camera_state.position[1],
                          turned.z + g_camera_state.position[2]};
    print_vector(-100, v.cursor);
    print_vector(-90, world);
    ScreenPoint sp{};
    if (project_point(&sp, 1, world, 0) == 0) print_at(sp.x - 4, sp.y - 4, "+");
}

// Player 2 with action C held chooses a row and changes its value.
void viewer_rows(Viewer& v) {
    const PadState& p = g_pad_state[1];
    if (p.actions & action::C) {
        if (p.new_actions & action::Up) v.row = (v.row + kViewerRows - 1) % kViewerRows;
        if (p.new_actions & action::Down) v.row = (v.row + 1) % kViewerRows;
        const u8 lr = p.actions & (action::Left | action::Right);
        v.hold = lr ? v.hold + 1 : 0;
        // A new press steps at once; a key kept down steps again in every frame from the 21st on,
        // when hold passes 20. Letting go of both directions resets the count.
        const bool step = (p.new_actions & (action::Left | action::Right)) || v.hold > 20;
        const i32 amount = (p.actions & action::A) ? 16 : 1;
        const i32 d = !step ? 0 : (lr & action::Right) ? amount : (lr & action::Left) ? -amount : 0;
        if (v.row == 0 && d) g_rank = u16(std::clamp(i32(g_rank) + d, 1, 256));
        // A step of 16 can take the sum well below 0, where % leaves a negative remainder: 2 - 16
        // = -14 gives -4, and adding 10 makes it 6.
        if (v.row == 1 && d) v.kind = ((v.kind + d) % 10 + 10) % 10;
        if (v.row == 2 && d) v.number = std::max(v.number + d, 0);
        if (v.row == 7) {
            // Left and right move along the bits here and A flips the chosen one, by new presses
            // alone, so a held key does not repeat.
            if (p.new_actions & action::Left) v.bit = (v.bit + 7) % 8;
            if (p.new_actions & action::Right) v.bit = (v.bit + 1) % 8;
            if (p.new_actions & action::A) v.flags ^= u8(1u << v.bit);
        }
    }
    for (i32 r = 0; r < kViewerRows; ++r) {
        const i32 y = 40 + 8 * r;
        print_at(-150, y, r == v.row ? ">" : " ");
        if (r == 0) {
            debug_text("RANK ");
            debug_int(g_rank);
        } else if (r == 1) {
            debug_text("TYPE ");
            debug_text(kObjectKinds[v.kind]);
        } else if (r == 2) {
            debug_text("NO.  ");
            debug_int(v.number);
        } else if (r == 7) {
            char bits[9] = {};
            // Bit 0 stands at the left. The chosen bit is blanked in every other frame, which
            // makes it blink.
            for (i32 b = 0; b < 8; ++b) bits[b] = (v.flags >> b) & 1 ? '1' : '0';
            if (r == v.row && (g_frame_counter & 1)) bits[v.bit] = ' ';
            debug_text(bits);
        }
    }
}

}  // namespace

void object_test_mode() {
    TestModeSelection s = test_mode_selection_start();
    for (;;) {
        print_selection(s);
        task_wait(1);
        if (test_mode_selection_step(s, g_pad_state[0].new_actions)) break;
    }
    test_mode_selection_apply(s);
    // The selection must be stored before this call, since the hook is handed the stage id just
    // written.
    if (g_debug_hooks.play_start) g_debug_hooks.play_start(g_stage_id);
    // Set after the hook, so the viewer starts at rank 64 whatever the start of play has stored.
    g_rank = 64;

    Viewer v{};
    for (;;) {
        viewer_cursor(v);
        viewer_rows(v);
        task_wait(1);
        if (held(g_pad_state[0], padbit::Select | padbit::L1 | padbit::L2)) break;
    }
    // The other tasks go first so that they cannot start new sounds. The voices are stopped, and
    // stopped once more two frames later, before the sound banks are closed.
    task_kill(kTaskSelAllOthers);
    se_stop_voices_1_23();
    task_wait(2);
    se_stop_voices_1_23();
    se_banks_close_keep0();
    bgm_stop();
    resource_area_reset();
}
