// The force-feedback effect of the pad vibration: one periodic sine effect
// on player 1's joystick.
#include "game/runtime/pads.h"

#include "host/input.h"
#include "platform/input/input_devices.h"
#include "platform/input/pad_words.h"

namespace {

struct VibrationDevice {
    host::EffectHandle effect = 0;
    i32 slot = -1;
};
VibrationDevice dev;

}  // namespace

void vibration_device_open() {
    dev = {};
    // The slot of player 1's own device (selector 0 is the keyboard, slot
    // 4; selector n a joystick, slot n - 1), else the first that holds one.
    // The file may hold any selector: the sum is taken in 64 bits, so one near
    // the top of the range maps like the others instead of overflowing.
    const i64 selector = g_input_config.device_selector(0);
    i32 slot = i32(((selector + 4) % 5 + 5) % 5);
    if (!input_slot_device(u32(slot))) {
        slot = -1;
        for (u32 s = 0; s < kDeviceSlots; ++s) {
            if (input_slot_device(s)) {
                slot = i32(s);
                break;
            }
        }
    }
    if (slot < 0) return;
    const JoystickRecord* rec = joystick_record(u32(slot));
    if (!rec || rec->kind != kDeviceKindJoystick) return;
    host::SineEffectParams params;
    params.magnitude = 5000;
    params.offset = 0;
    params.phase = 0;
    params.period_us = 62500;
    params.gain = 10000;
    params.infinite = true;
    dev.effect = host::effect_create_sine(input_slot_device(u32(slot)), params);
    if (dev.effect) dev.slot = slot;
}

bool vibration_device_ready() { return dev.effect != 0; }

void vibration_device_play(u32 magnitude) {
    if (dev.effect) host::effect_set_magnitude(dev.effect, magnitude, true);
}

void vibration_device_stop() {
    if (dev.effect) host::effect_stop(dev.effect);
}

void vibration_device_release() {
    if (dev.effect) host::effect_release(dev.effect);
    dev = {};
}
