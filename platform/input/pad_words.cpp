#include "platform/input/pad_words.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/debug.h"
#include "host/fs.h"
#include "host/le_bytes.h"
#include "platform/display/screen_notice.h"
#include "platform/input/input_devices.h"

u32 g_button_masks[kButtonMaskCount];
u32 g_binding_masks[kButtonMaskCount];
u32 g_player_inputs[4];
InputConfig g_input_config;

namespace {

// Binding entry i takes the g_button_masks entry named at place i: entry 0
// cross, 1 circle, 2 none, 3 square, 4 triangle, 5 none, 6 L1, 7 R1, 8 START,
// 9 SELECT, 10 up, 11 down, 12 left, 13 right, 14 L2, 15 R2.
constexpr u8 kBindingOrder[kButtonMaskCount] = {14, 15, 2, 7, 8, 1, 5, 6, 13, 0, 12, 11, 10, 9, 3, 4};

// The PadWord bit fed by each g_button_masks entry (entries 1 and 2 feed none).
constexpr PadWord kPadBitOfMask[kButtonMaskCount] = {
    pad::Select, 0,        0,         pad::L2,   pad::R2,    pad::L1,   pad::R1,    pad::Square,
    pad::Triangle, pad::Right, pad::Left, pad::Down, pad::Up, pad::Start, pad::Cross, pad::Circle,
};

// Binding entries 10..13 are the directions; a joystick player takes them
// from the stick instead.
constexpr u32 kFirstDirectionEntry = 10, kLastDirectionEntry = 13;
constexpr u32 kUsedEntries = 16;
constexpr u32 kStartEntry = 8;
constexpr i32 kJoystickButtons = 32;

bool is_direction_entry(u32 entry) { return entry >= kFirstDirectionEntry && entry <= kLastDirectionEntry; }
// Entries 2 and 5 take the two masks that feed no button.
bool entry_feeds_button(u32 entry) {
    return kBindingOrder[entry] != button_index::Unused1 && kBindingOrder[entry] != button_index::Unused2;
}

// The default layout: {entry, player 1 key, player 2 key}.
struct DefaultBinding {
    u8 entry, player1, player2;
};
constexpr DefaultBinding kDefaultBindings[] = {
    {0, host::scan::Z, host::scan::Numpad0},        // cross
    {1, host::scan::X, host::scan::NumpadMinus},    // circle
    {3, host::scan::S, host::scan::Insert},         // square
    {4, host::scan::Y, host::scan::Home},           // triangle
    {6, host::scan::H, host::scan::Numpad1},        // L1
    {7, host::scan::L, host::scan::Numpad3},        // R1
    {8, host::scan::Return, host::scan::Space},     // START
    {10, host::scan::Up, host::scan::Numpad8},      // up
    {11, host::scan::Down, host::scan::Numpad2},    // down
    {12, host::scan::Left, host::scan::Numpad4},    // left
    {13, host::scan::Right, host::scan::Numpad6},   // right
};

// The built-in keys of players 1 and 2, named for the person at the keyboard.
// The second line of every message about the file.
constexpr const char* kConfigFileLine = "FILE: CONFIG.SGS";

constexpr const char* kBuiltInKeyNames[2] = {"arrow keys, Z, X, S, Y, H, L, Return",
                                             "numeric pad 8 2 4 6, 0, minus, Insert, Home, 1, 3, Space"};

// Player 1's device selector and its used binding entries: a file that ends
// before them cannot hold player 1's controls.
constexpr u32 kPlayer1End = InputConfig::kBindingOffset + 4 * kUsedEntries;

// Why the bytes of a controller file cannot be a layout, or "" when they can.
// They can when they hold player 1's controls, name a device for player 1
// that exists (0 the keyboard, 1..4 a pad), bind at least one of player 1's
// buttons to a key (1..255; no key has code 0) or, for a pad, to a pad
// button (0..31), and bind player 1's START, without which no game can
// begin, to a key that some key of the keyboard sends or to a pad button.
// Anything else would leave the player the game drives without controls.
// What lies beyond player 1's controls is taken as it is.
std::string layout_fault(const std::vector<u8>& data) {
    if (data.size() < kPlayer1End)
        return std::to_string(data.size()) + " bytes, too short for player 1's controls, which take " +
               std::to_string(kPlayer1End);
    const i32 selector = i32(host::load_le32(&data[InputConfig::kSelectorOffset]));
    if (selector < 0 || selector > i32(kJoystickSlots))
        return "player 1's device is " + std::to_string(selector) + ", where 0 is the keyboard and 1 to 4 a pad";
    const bool pad = selector != 0;
    auto binds = [pad](i32 code) { return pad ? code >= 0 && code < kJoystickButtons : code > 0 && code < host::kKeyboardStateSize; };
    auto code_of = [&data](u32 entry) { return i32(host::load_le32(&data[InputConfig::kBindingOffset + 4 * entry])); };
    bool any = false;
    for (u32 i = 0; i < kUsedEntries && !any; ++i)
        any = entry_feeds_button(i) && !(pad && is_direction_entry(i)) && binds(code_of(i));
    if (!any)
        return pad ? "it binds no pad button to any of player 1's buttons" : "it binds no key to any of player 1's buttons";
    const i32 start = code_of(kStartEntry);
    if (!binds(start)) return pad ? "it binds no pad button to player 1's START" : "it binds no key to player 1's START";
    if (!pad && !host::scan_code_sent(start)) {
        char text[96];
        std::snprintf(text, sizeof text, "it binds player 1's START to key code 0x%02X, which no key sends", u32(start));
        return text;
    }
    return "";
}

void set_default_block() {
    std::memset(g_input_config.bytes, 0, sizeof g_input_config.bytes);
    // Fields nothing here reads, kept as the game sets them up.
    g_input_config.set_i32(0x2C, 2);
    g_input_config.set_i32(0x30, 2);
    g_input_config.set_i32(0x1EC, 1);
}

void write_default_bindings() {
    for (const DefaultBinding& b : kDefaultBindings) {
        g_input_config.set_i32(InputConfig::kBindingOffset + 4 * b.entry, b.player1);
        g_input_config.set_i32(InputConfig::kBindingOffset + 80 + 4 * b.entry, b.player2);
    }
}

u32 keyboard_word(u32 player, const u8 (&keyboard)[host::kKeyboardStateSize]) {
    u32 w = 0;
    for (u32 i = 0; i < kUsedEntries; ++i) {
        const i32 code = g_input_config.binding(player, i);
        // Codes outside the keyboard state (-1 included) bind nothing.
        if (code < 0 || code >= host::kKeyboardStateSize) continue;
        if (keyboard[code] & 0x80) w |= g_binding_masks[i];
    }
    return w;
}

// A player whose file names a pad that is not there (never attached, failed
// to open, or unplugged) plays with the built-in keys of the keyboard, and
// is told so once in a run; players 3 and 4 have none.
u32 missing_pad_word(u32 player, i32 selector, const u8 (&keyboard)[host::kKeyboardStateSize]) {
    if (player > 1) return 0;
    char line[64];
    std::snprintf(line, sizeof line, "PLAYER %u: PAD %d IS NOT THERE, KEYBOARD USED", player + 1, selector);
    char console[256];
    std::snprintf(console, sizeof console,
                  "config.sgs gives player %u pad %d, which is not there; player %u plays with the keyboard's "
                  "built-in keys instead (%s)",
                  player + 1, selector, player + 1, kBuiltInKeyNames[player]);
    tell_player(console, line, kConfigFileLine);
    u32 w = 0;
    for (const DefaultBinding& b : kDefaultBindings)
        if (keyboard[player == 0 ? b.player1 : b.player2] & 0x80) w |= g_binding_masks[b.entry];
    return w;
}

u32 joystick_word(u32 player, const host::JoystickState& js) {
    u32 w = 0;
    for (u32 i = 0; i < kUsedEntries; ++i) {
        if (is_direction_entry(i)) continue;
        const i32 button = g_input_config.binding(player, i);
        if (button < 0 || button >= kJoystickButtons) continue;
        if (js.buttons[button] & 0x80) w |= g_binding_masks[i];
    }
    if (js.x > 0) w |= g_button_masks[button_index::Right];
    if (js.x < 0) w |= g_button_masks[button_index::Left];
    if (js.y > 0) w |= g_button_masks[button_index::Down];
    if (js.y < 0) w |= g_button_masks[button_index::Up];
    return w;
}

PadWord pad_word(u32 input) {
    PadWord w = 0;
    for (u32 k = 0; k < kButtonMaskCount; ++k)
        if (input & g_button_masks[k]) w |= kPadBitOfMask[k];
    return w;
}

}  // namespace

i32 InputConfig::get_i32(u32 offset) const {
    if (offset > kInputConfigSize - 4) return 0;
    return i32(host::load_le32(&bytes[offset]));
}

void InputConfig::set_i32(u32 offset, i32 value) {
    if (offset > kInputConfigSize - 4) return;
    host::store_le32(&bytes[offset], u32(value));
}

u32 read_input_config() {
    const std::string path = host::resolve_path("config.sgs");
    std::vector<u8> data;
    if (!host::read_file(path, data)) {
        // No file is the usual case; one that is there but cannot be read
        // is told.
        if (::access(path.c_str(), F_OK) == 0)
            tell_player("config.sgs cannot be read; the game plays with the built-in keyboard layout",
                        "CONTROLLER FILE CANNOT BE READ: KEYBOARD USED", kConfigFileLine);
        set_default_block();
        return 0;
    }
    if (const std::string fault = layout_fault(data); !fault.empty()) {
        tell_player("config.sgs cannot be a controller layout (" + fault +
                        "); the game plays with the built-in keyboard layout",
                    "CONTROLLER FILE DAMAGED: KEYBOARD USED", kConfigFileLine);
        set_default_block();
        return 0;
    }
    // One block of the file's size is read: a shorter file fills only what it
    // holds and the rest of the block keeps its previous contents; bytes past
    // the block are not read.
    if (!data.empty())
        std::memcpy(g_input_config.bytes, data.data(), std::min<std::size_t>(data.size(), kInputConfigSize));
    return 1;
}

void load_input_config(u32 flag) {
    if (!read_input_config()) write_default_bindings();
    set_configured_input(flag);
}

void remap_virtual_buttons() {
    for (u32 i = 0; i < kButtonMaskCount; ++i) g_binding_masks[i] = g_button_masks[kBindingOrder[i]];
}

void build_player_inputs(const u8 (&keyboard)[host::kKeyboardStateSize], const host::JoystickState (&joysticks)[4]) {
    for (u32 p = 0; p < kInputPlayers; ++p) {
        const i32 selector = g_input_config.device_selector(p);
        u32 w = 0;
        if (selector == 0)
            w = keyboard_word(p, keyboard);
        else if (selector >= 1 && selector <= i32(kJoystickSlots))
            w = input_slot_device(u32(selector - 1)) ? joystick_word(p, joysticks[selector - 1])
                                                     : missing_pad_word(p, selector, keyboard);
        // Any other selector names no device: the player gets no input.
        g_player_inputs[p] = w;
    }
}

u32 read_pads() {
    input_poll();
    return u32(pad_word(g_player_inputs[0])) | u32(pad_word(g_player_inputs[1])) << 16;
}
