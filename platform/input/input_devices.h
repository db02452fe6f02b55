// Input devices: the system keyboard and up to four joysticks or wheels, one
// device slot each (slots 0..3 joysticks in enumeration order, slot 4 the
// keyboard). The devices come up when the game's vibration set-up calls
// input_reinit; before that no device exists and every poll reports nothing.
// A device that goes away (unplugged, or a foreground device losing the
// window's focus) clears its slot and the attached devices are enumerated
// again within the same poll. Main thread only.
#pragma once
#include "host/input.h"
#include "host/types.h"
#include "host/window.h"

// Record kinds.
inline constexpr i32 kDeviceKindEmpty = -1;
inline constexpr i32 kDeviceKindKeyboard = 3;
inline constexpr i32 kDeviceKindJoystick = 4;

inline constexpr u32 kJoystickSlots = 4;
inline constexpr u32 kKeyboardSlot = 4;
inline constexpr u32 kDeviceSlots = 5;

struct JoystickRecord {
    u32 spare0 = 0;     // 0 when the slot is filled
    i32 kind = kDeviceKindEmpty;
    i32 spare1 = -1;    // -1 when the slot is cleared
    u32 axes = 0;       // from the device capabilities
    u32 buttons = 0;
    u32 spare2 = 0;
};
static_assert(sizeof(JoystickRecord) == 24);

// Joysticks enumerated plus 1 for the keyboard; the next joystick goes into
// slot g_input_device_count.
extern u32 g_input_device_count;

// Creates the input system and the devices; 1 when at least one device
// exists, 0 when the window or the instance is 0 or there is no input system.
// Devices held from an earlier call are released first.
u32 input_init(host::WindowHandle window, u32 instance);
// input_init with the main window and the module instance.
u32 input_reinit();
// Re-enumerates the attached joysticks and the keyboard after a loss; 1 when
// any slot's presence changed.
u32 input_enumerate();
// Polls the joysticks and the keyboard and rebuilds the player input words;
// 0 when no device exists, a device was lost in this poll (the words keep
// their values) or there is no keyboard, else 1.
u32 input_poll();
// 1 when one of slots 0 .. g_input_device_count - 1 holds a joystick.
u32 has_joystick();
// The record of a slot (0..4), nullptr for other numbers.
JoystickRecord* joystick_record(u32 slot);
void set_configured_input(u32 flag);
u32 configured_input();

// The device object of a slot (0..4), nullptr when the slot is empty; the
// vibration creates its force-feedback effect on it.
host::InputDevice* input_slot_device(u32 slot);
