// Controller configuration ("config.sgs") and console pad words.
//
// Every poll builds one input word per player: an OR of input bits, taken
// from the binding table of "config.sgs" (a keyboard scan code or a joystick
// button per binding entry) and, for a joystick player, from the stick. A
// player 1 or 2 whose pad is not attached plays with that player's built-in
// keys instead, and is told so once, on standard error and on the screen.
// read_pads packs players 1 and 2 into console pad words. The input bits are
// the game's: it fills g_button_masks and calls remap_virtual_buttons;
// until then every word is 0.
#pragma once
#include "host/input.h"
#include "host/types.h"

// PadWord: one bit per console button, set = pressed. 0x0200 and 0x0400
// are never produced.
using PadWord = u16;
namespace pad {
inline constexpr PadWord L2 = 0x0001, R2 = 0x0002, L1 = 0x0004, R1 = 0x0008;
inline constexpr PadWord Triangle = 0x0010, Circle = 0x0020, Cross = 0x0040, Square = 0x0080;
inline constexpr PadWord Select = 0x0100, Start = 0x0800;
inline constexpr PadWord Up = 0x1000, Right = 0x2000, Down = 0x4000, Left = 0x8000;
}  // namespace pad

// Index k of g_button_masks and the button it feeds.
namespace button_index {
inline constexpr u32 Select = 0, Unused1 = 1, Unused2 = 2, L2 = 3, R2 = 4, L1 = 5, R1 = 6, Square = 7,
                     Triangle = 8, Right = 9, Left = 10, Down = 11, Up = 12, Start = 13, Cross = 14, Circle = 15;
}

inline constexpr u32 kButtonMaskCount = 16;
// The input bit that produces each console button (filled by the game).
extern u32 g_button_masks[kButtonMaskCount];
// The input bit of each binding entry (from remap_virtual_buttons).
extern u32 g_binding_masks[kButtonMaskCount];
// One input word per player; only players 1 and 2 reach the pad words.
extern u32 g_player_inputs[4];

// "config.sgs": 796 bytes, little-endian, read field by field.
inline constexpr u32 kInputConfigSize = 796;
inline constexpr u32 kInputPlayers = 4;
inline constexpr u32 kBindingEntries = 20;    // per player; 0..15 are used
inline constexpr i32 kNoBinding = -1;
struct InputConfig {
    static constexpr u32 kSelectorOffset = 0x034;      // i32 × 4: 0 keyboard, 1..4 joystick slot 0..3
    static constexpr u32 kBindingOffset = 0x05C;       // i32 × 20 × 4
    static constexpr u32 kLargeScreenOffset = 0x1F0;   // non-zero: 640 × 480
    static constexpr u32 kWheelSlot0Offset = 0x1F8;    // dead zone, saturation (percent)
    static constexpr u32 kWheelOtherOffset = 0x200;    // dead zone, saturation (percent)

    u8 bytes[kInputConfigSize] = {};

    i32 get_i32(u32 offset) const;
    void set_i32(u32 offset, i32 value);
    // player 0..3 (player 1 is 0).
    i32 device_selector(u32 player) const { return get_i32(kSelectorOffset + 4 * player); }
    i32 binding(u32 player, u32 entry) const { return get_i32(kBindingOffset + 80 * player + 4 * entry); }
    bool large_screen() const { return get_i32(kLargeScreenOffset) != 0; }
    // Wheel settings of a joystick slot, in percent.
    u32 wheel_dead_zone(u32 slot) const { return u32(get_i32(slot == 0 ? kWheelSlot0Offset : kWheelOtherOffset)); }
    u32 wheel_saturation(u32 slot) const {
        return u32(get_i32((slot == 0 ? kWheelSlot0Offset : kWheelOtherOffset) + 4));
    }
};
extern InputConfig g_input_config;

// Reads "config.sgs" from the current folder; without it writes the default
// keyboard layout of two players. Then stores the configured-input flag.
void load_input_config(u32 flag);
// 1 when "config.sgs" was read, 0 when the default block was set up: no
// file, or one that cannot be a layout (too short to hold player 1's device
// and bindings, player 1's device outside 0..4, or none of player 1's
// buttons bound to a key or pad button), or cannot be read. The last two
// are told on standard error and on the screen. A file that can be a layout is read as far as
// it goes: a shorter one fills only what it holds, bytes past 796 are not
// read.
u32 read_input_config();
// Rebuilds g_binding_masks from g_button_masks.
void remap_virtual_buttons();
// Polls the devices and returns player 1's PadWord in bits 0..15 and player
// 2's in bits 16..31.
u32 read_pads();

// Builds the four player input words from the device states (run by the
// device poll).
void build_player_inputs(const u8 (&keyboard)[host::kKeyboardStateSize], const host::JoystickState (&joysticks)[4]);
