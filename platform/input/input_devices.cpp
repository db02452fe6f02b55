#include "platform/input/input_devices.h"

#include <cstring>
#include <string>

#include "platform/app/app_frame.h"
#include "platform/input/pad_words.h"

u32 g_input_device_count;

namespace {

// Axis range of the sticks, and the dead zone of anything that is not a wheel.
constexpr i32 kStickMin = -128, kStickMax = 127;
constexpr u32 kStickDeadZone = 5000;
// Wheel settings are percent; device properties hundredths of a percent.
constexpr u64 kPercentToProperty = 100;

struct InputState {
    bool system = false;  // the input system was created
    host::WindowHandle window = 0;
    u32 instance = 0;
    host::InputDevice* device[kDeviceSlots] = {};
    u8 present[kDeviceSlots] = {};
    JoystickRecord record[kDeviceSlots];
    host::JoystickState joystick[kJoystickSlots];
    u8 keyboard[host::kKeyboardStateSize] = {};
    u32 configured_input = 0;
};
InputState g_input;

void clear_record(u32 slot) {
    g_input.record[slot] = JoystickRecord{};
}

// Clearing a slot, on every loss.
void clear_slot(u32 slot) {
    clear_record(slot);
    g_input.present[slot] = 0;
    if (host::InputDevice* d = g_input.device[slot]) {
        d->unacquire();
        d->release();
        g_input.device[slot] = nullptr;
    }
    // The slot's last state would otherwise keep driving its player.
    if (slot < kJoystickSlots) g_input.joystick[slot] = host::JoystickState{};
}

bool name_is_wheel(const std::string& name) {
    return name.find("Wheel") != std::string::npos || name.find("wheel") != std::string::npos;
}

u32 percent_property(u32 percent) {
    const u64 v = u64(percent) * kPercentToProperty;
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(v);  // out of range: the device refuses it
}

// Sets up the joystick of a filled slot; false on any failure.
bool joystick_setup(u32 slot, host::InputDevice* d) {
    host::DeviceCaps caps;
    if (d->get_caps(&caps) != host::INPUT_OK) return false;
    g_input.record[slot].axes = caps.axes;
    g_input.record[slot].buttons = caps.buttons;
    if (d->set_cooperative_level(g_input.window, host::COOP_EXCLUSIVE | host::COOP_FOREGROUND) != host::INPUT_OK)
        return false;
    for (host::Axis a : {host::Axis::X, host::Axis::Y})
        if (d->set_range(a, kStickMin, kStickMax) != host::INPUT_OK) return false;
    if (name_is_wheel(d->name())) {
        const u32 dead = percent_property(g_input_config.wheel_dead_zone(slot));
        const u32 sat = percent_property(g_input_config.wheel_saturation(slot));
        for (host::Axis a : {host::Axis::X, host::Axis::Y}) {
            if (d->set_dead_zone(a, dead) != host::INPUT_OK) return false;
            if (d->set_saturation(a, sat) != host::INPUT_OK) return false;
        }
    } else {
        for (host::Axis a : {host::Axis::X, host::Axis::Y})
            if (d->set_dead_zone(a, kStickDeadZone) != host::INPUT_OK) return false;
    }
    return true;
}

// One enumerated joystick; false stops the enumeration.
bool joystick_enum_callback(const host::DeviceInstance& inst) {
    const u32 slot = g_input_device_count;
    if (slot >= kJoystickSlots) return false;
    // QUIRK: a joystick that survived a loss keeps its slot, and the count
    // does not advance past it, so the count of joysticks may stay below
    // their number and a survivor in slot 0 keeps new ones out.
    if (g_input.device[slot]) return true;
    host::InputDevice* d = host::input_create_joystick(inst.guid);
    if (!d) return true;
    g_input.device[slot] = d;
    if (!joystick_setup(slot, d)) {
        clear_slot(slot);
        return true;
    }
    d->acquire();  // result not examined: a window without focus acquires later
    g_input.present[slot] = 1;
    g_input.record[slot].spare0 = 0;
    g_input.record[slot].kind = kDeviceKindJoystick;
    ++g_input_device_count;
    return true;
}

void enumerate_joysticks() {
    for (const host::DeviceInstance& inst : host::input_enum_joysticks())
        if (!joystick_enum_callback(inst)) break;
}

void keyboard_create() {
    if (g_input.device[kKeyboardSlot]) {
        ++g_input_device_count;
        return;
    }
    host::InputDevice* d = host::input_create_keyboard();
    if (!d) return;
    if (d->set_cooperative_level(g_input.window, host::COOP_NONEXCLUSIVE | host::COOP_FOREGROUND) !=
        host::INPUT_OK) {
        d->release();
        return;
    }
    // Acquired only when a read reports it as not acquired.
    g_input.device[kKeyboardSlot] = d;
    ++g_input_device_count;
    g_input.record[kKeyboardSlot].spare0 = 0;
    g_input.record[kKeyboardSlot].kind = kDeviceKindKeyboard;
    g_input.present[kKeyboardSlot] = 1;
}

bool joystick_lost_result(i32 r) { return r == host::ERR_NOT_ACQUIRED || r == host::ERR_NOT_INITIALIZED; }

// 0 when a joystick was lost (the slots were enumerated again), else 1.
u32 joysticks_poll() {
    bool changed = false;
    for (u32 k = 0; k < kJoystickSlots; ++k) {
        host::InputDevice* d = g_input.device[k];
        if (!g_input.present[k] || !d) continue;
        i32 r = d->poll();
        if (r == host::ERR_INPUT_LOST) {
            if (k < g_input_device_count) d->acquire();
            r = d->poll();
        }
        bool lost = joystick_lost_result(r);
        if (!lost) lost = d->get_joystick_state(&g_input.joystick[k]) != host::INPUT_OK;
        if (lost) {
            clear_slot(k);
            changed = true;
        }
    }
    if (changed) {
        input_enumerate();
        return 0;
    }
    return 1;
}

}  // namespace

u32 input_init(host::WindowHandle window, u32 instance) {
    if (window == 0 || instance == 0) return 0;
    // Devices of an earlier call are given back, not just forgotten.
    for (u32 s = 0; s < kDeviceSlots; ++s) clear_slot(s);
    g_input_device_count = 0;
    std::memset(g_player_inputs, 0, sizeof g_player_inputs);
    g_input.window = window;
    g_input.instance = instance;
    g_input.system = host::input_create();
    if (!g_input.system) return 0;
    enumerate_joysticks();
    keyboard_create();
    return g_input_device_count > 0 ? 1 : 0;
}

u32 input_reinit() { return input_init(g_app_settings.main_window, g_app_settings.instance); }

u32 input_enumerate() {
    u8 before[kDeviceSlots];
    std::memcpy(before, g_input.present, sizeof before);
    g_input_device_count = 0;
    if (g_input.system) {
        enumerate_joysticks();
        keyboard_create();
    }
    bool changed = false;
    for (u32 s = 0; s < kDeviceSlots; ++s) {
        if (before[s] && !g_input.present[s]) {
            clear_slot(s);
            changed = true;
        } else if (!before[s] && g_input.present[s]) {
            changed = true;
        }
    }
    return changed ? 1 : 0;
}

u32 input_poll() {
    if (g_input_device_count == 0) return 0;
    if (joysticks_poll() == 0) return 0;
    host::InputDevice* kb = g_input.device[kKeyboardSlot];
    if (!kb) return 0;
    const i32 r = kb->get_keyboard_state(g_input.keyboard);
    if (r == host::ERR_NOT_ACQUIRED || r == host::ERR_INPUT_LOST) {
        kb->acquire();
        if (kb->get_keyboard_state(g_input.keyboard) != host::INPUT_OK) {
            clear_slot(kKeyboardSlot);
            input_enumerate();
            return 0;
        }
    }
    // Any other failure keeps the previous keyboard state.
    build_player_inputs(g_input.keyboard, g_input.joystick);
    return 1;
}

u32 has_joystick() {
    for (u32 s = 0; s < g_input_device_count && s < kDeviceSlots; ++s)
        if (g_input.record[s].kind == kDeviceKindJoystick) return 1;
    return 0;
}

JoystickRecord* joystick_record(u32 slot) { return slot < kDeviceSlots ? &g_input.record[slot] : nullptr; }

void set_configured_input(u32 flag) { g_input.configured_input = flag; }
u32 configured_input() { return g_input.configured_input; }

host::InputDevice* input_slot_device(u32 slot) { return slot < kDeviceSlots ? g_input.device[slot] : nullptr; }
