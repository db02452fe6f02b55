// Inside the input service: what a backend provides. Not for platform code.
#pragma once
#include <memory>
#include <vector>
#include "host/input.h"

namespace host::input_detail {

// One force-feedback effect as a backend plays it.
class Effect {
public:
    virtual ~Effect() = default;
    virtual i32 set_magnitude(u32 magnitude, bool start) = 0;
    virtual i32 start() = 0;
    virtual i32 stop() = 0;
    // Called on every device poll (lets rumble refresh its duration).
    virtual void refresh() {}
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool create() = 0;
    virtual std::vector<DeviceInstance> enum_joysticks() = 0;
    virtual InputDevice* create_joystick(u64 guid) = 0;
    virtual InputDevice* create_keyboard() = 0;
    // nullptr when the device is not this backend's joystick or cannot play it.
    virtual std::unique_ptr<Effect> create_sine(InputDevice* device, const SineEffectParams& params) = 0;
};

// The SDL backend (one for the process).
Backend& sdl_backend();

// The keyboard of the game's frames: the frame door (host/playback.h) fixes
// what every keyboard read of a frame returns when the frame begins. In a
// headless run, or while a key script plays, the run's scripted keyboard
// holds the keys set here; otherwise the SDL keyboard returns the live state
// taken by frame_keyboard_take (the message pump has just run).
void frame_keyboard_set(const u8 (&keys)[kKeyboardStateSize]);
// The keys the frame that begins now reads (taking the live state with SDL).
void frame_keyboard_take(u8 (&keys)[kKeyboardStateSize]);
// The SDL part of frame_keyboard_take.
void sdl_keyboard_take(u8 (&keys)[kKeyboardStateSize]);

// Effect strength 0..10000 from magnitude and gain.
inline u32 effect_strength(u32 magnitude, u32 gain) {
    u64 s = u64(magnitude > 10000 ? 10000 : magnitude) * (gain > 10000 ? 10000 : gain) / 10000;
    return u32(s);
}

}  // namespace host::input_detail
