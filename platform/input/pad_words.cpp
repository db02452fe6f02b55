#include "platform/input/pad_words.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/fs.h"
#include "host/le_bytes.h"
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
constexpr i32 kJoystickButtons = 32;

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

u32 joystick_word(u32 player, const host::JoystickState& js) {
    u32 w = 0;
    for (u32 i = 0; i < kUsedEntries; ++i) {
        if (i >= kFirstDirectionEntry && i <= kLastDirectionEntry) continue;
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
    std::vector<u8> data;
    if (!host::read_file(host::resolve_path("config.sgs"), data)) {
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
            w = joystick_word(p, joysticks[selector - 1]);
        // Any other selector names no device: the player gets no input.
        g_player_inputs[p] = w;
    }
}

u32 read_pads() {
    input_poll();
    return u32(pad_word(g_player_inputs[0])) | u32(pad_word(g_player_inputs[1])) << 16;
}
