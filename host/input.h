// Input devices: the system keyboard, joysticks and force feedback. Our
// stand-in for the DirectInput services the platform layer was written
// against: devices are created from an enumeration, set up with a cooperative
// level and axis properties, acquired, polled and read into fixed state
// records, and report the same result codes.
//
// Backends: SDL2 (the keyboard as the frame door of host/playback.h took it
// when the game's frame began, joysticks and haptics) and a scripted one (no
// hardware): a ScriptedInput's while one exists (tests), else the run's own
// when it is headless or plays a key script, whose keyboard the frame door
// sets every frame.
//
// Rules:
// - Main thread only.
// - The keyboard state is indexed by scan code (set 1, extended keys with
//   bit 0x80: the codes "config.sgs" stores); bit 0x80 of a byte = key down.
// - A foreground device (COOP_FOREGROUND) acquires only while the main window
//   has the focus, and loses its acquisition when the focus goes: its next
//   poll or read then reports ERR_INPUT_LOST, later ones ERR_NOT_ACQUIRED.
// - An unplugged device reports ERR_INPUT_LOST and cannot be acquired again.
// - A force-feedback effect keeps its own reference to its joystick: it stays
//   safe to use (and fails quietly) after the device was released or
//   unplugged.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "host/types.h"
#include "host/window.h"

namespace host {

// Result codes (HRESULT values the platform code compares against).
inline constexpr i32 INPUT_OK = 0;
inline constexpr i32 INPUT_NO_EFFECT = 1;  // success, nothing to do (poll of a device that needs none)
inline constexpr i32 ERR_INPUT_LOST = i32(0x8007001E);
inline constexpr i32 ERR_NOT_ACQUIRED = i32(0x8007000C);
inline constexpr i32 ERR_NOT_INITIALIZED = i32(0x80070015);
inline constexpr i32 ERR_OTHER_APP_HAS_PRIO = i32(0x80070005);  // not in the foreground
inline constexpr i32 ERR_INVALID_PARAM = i32(0x80070057);
inline constexpr i32 ERR_UNSUPPORTED = i32(0x80004001);
inline constexpr i32 ERR_UNPLUGGED = i32(0x80040209);

// Cooperative-level flags.
inline constexpr u32 COOP_EXCLUSIVE = 0x01;
inline constexpr u32 COOP_NONEXCLUSIVE = 0x02;
inline constexpr u32 COOP_FOREGROUND = 0x04;
inline constexpr u32 COOP_BACKGROUND = 0x08;

// Axis property values are hundredths of a percent of the axis' half range.
inline constexpr u32 kAxisPropertyMax = 10000;

// Keyboard scan codes (a US layout names the keys).
namespace scan {
inline constexpr u8 Escape = 0x01, Key1 = 0x02, Key0 = 0x0B, Minus = 0x0C, Equals = 0x0D, Backspace = 0x0E,
                    Tab = 0x0F, Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17,
                    O = 0x18, P = 0x19, LeftBracket = 0x1A, RightBracket = 0x1B, Return = 0x1C, LeftCtrl = 0x1D,
                    A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24, K = 0x25, L = 0x26,
                    Semicolon = 0x27, Apostrophe = 0x28, Grave = 0x29, LeftShift = 0x2A, Backslash = 0x2B,
                    Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32, Comma = 0x33,
                    Period = 0x34, Slash = 0x35, RightShift = 0x36, NumpadMultiply = 0x37, LeftAlt = 0x38,
                    Space = 0x39, CapsLock = 0x3A, F1 = 0x3B, F10 = 0x44, NumLock = 0x45, ScrollLock = 0x46,
                    Numpad7 = 0x47, Numpad8 = 0x48, Numpad9 = 0x49, NumpadMinus = 0x4A, Numpad4 = 0x4B,
                    Numpad5 = 0x4C, Numpad6 = 0x4D, NumpadPlus = 0x4E, Numpad1 = 0x4F, Numpad2 = 0x50,
                    Numpad3 = 0x51, Numpad0 = 0x52, NumpadPeriod = 0x53, NonUsBackslash = 0x56, F11 = 0x57,
                    F12 = 0x58, NumpadEnter = 0x9C, RightCtrl = 0x9D, NumpadDivide = 0xB5, PrintScreen = 0xB7,
                    RightAlt = 0xB8, Pause = 0xC5, Home = 0xC7, Up = 0xC8, PageUp = 0xC9, Left = 0xCB,
                    Right = 0xCD, End = 0xCF, Down = 0xD0, PageDown = 0xD1, Insert = 0xD2, Delete = 0xD3,
                    LeftWin = 0xDB, RightWin = 0xDC, Apps = 0xDD;
}  // namespace scan

// The scan code a key of the real keyboard produces, from its SDL scan code
// (for the standard keys the USB HID usage number); 0 = none.
u8 scan_code_from_sdl(int sdl_scancode);
// Whether some key of the real keyboard produces the scan code (1..255):
// a code no key sends can never be pressed.
bool scan_code_sent(int code);

inline constexpr int kKeyboardStateSize = 256;

// A joystick's state in the 80-byte layout the platform keeps per slot.
struct JoystickState {
    i32 x = 0, y = 0, z = 0;
    i32 rx = 0, ry = 0, rz = 0;
    i32 sliders[2] = {};
    u32 pov[4] = {};       // hundredths of a degree clockwise from up; kPovCentred = centred
    u8 buttons[32] = {};   // bit 0x80 = pressed
};
static_assert(sizeof(JoystickState) == 80);
inline constexpr u32 kPovCentred = 0xFFFFFFFFu;

enum class Axis : u32 { X = 0, Y = 1, Z = 2, RX = 3, RY = 4, RZ = 5 };
inline constexpr u32 kAxisCount = 6;

struct AxisProperties {
    i32 min = 0, max = 65535;          // range of the reported value
    u32 dead_zone = 0;                 // 0..10000
    u32 saturation = kAxisPropertyMax; // 0..10000
};

// Scales a raw axis reading (-32768..32767, 0 = centre) into the property's
// range: centre = min + (max - min + 1) / 2; inside the dead zone the centre,
// from the saturation on the range's end, linear between (rounded).
i32 scale_axis(i32 raw, const AxisProperties& p);

struct DeviceCaps {
    u32 axes = 0;
    u32 buttons = 0;
    u32 povs = 0;
    bool force_feedback = false;
};

// One attached joystick as the enumeration reports it. `guid` names the
// device while it stays attached (a replug gets a new one).
struct DeviceInstance {
    u64 guid = 0;
    std::string name;
};

enum class DeviceKind { Keyboard, Joystick };

// A created device. Owned by whoever created it; give it back with release().
class InputDevice {
public:
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    DeviceKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    u64 guid() const { return guid_; }

    i32 get_caps(DeviceCaps* out);
    i32 set_cooperative_level(WindowHandle window, u32 flags);
    // Axis properties of joysticks (ERR_INVALID_PARAM for values out of range,
    // ERR_UNSUPPORTED for the keyboard).
    i32 set_range(Axis axis, i32 min, i32 max);
    i32 set_dead_zone(Axis axis, u32 value);
    i32 set_saturation(Axis axis, u32 value);
    const AxisProperties& axis_properties(Axis axis) const { return axes_[u32(axis)]; }

    i32 acquire();
    i32 unacquire();
    bool acquired() const { return acquired_; }
    // Brings a joystick's state up to date (INPUT_NO_EFFECT for the keyboard).
    i32 poll();
    // The state of a joystick / of the keyboard (ERR_INVALID_PARAM when the
    // device is of the other kind).
    i32 get_joystick_state(JoystickState* out);
    i32 get_keyboard_state(u8 (&out)[kKeyboardStateSize]);

    // Gives the device back (unacquires it first) and deletes it.
    void release();

protected:
    InputDevice(DeviceKind kind, u64 guid, std::string name);

    // Backend hooks.
    virtual bool attached() = 0;
    virtual bool window_has_focus() = 0;
    virtual void caps(DeviceCaps* out) = 0;
    virtual void update() {}
    // Raw readings: axes -32768..32767 (x, y, z, rx, ry, rz, slider 0, slider 1),
    // hats as kHat* bit sets, buttons pressed or not.
    virtual void read_joystick(i32 (&axes)[8], u8 (&hats)[4], bool (&buttons)[32]) = 0;
    virtual void read_keyboard(u8 (&keys)[kKeyboardStateSize]) = 0;

private:
    i32 check_readable();

    DeviceKind kind_;
    u64 guid_;
    std::string name_;
    AxisProperties axes_[kAxisCount];
    u32 coop_flags_ = 0;
    bool cooperative_set_ = false;
    bool acquired_ = false;
};

// Hat directions as bits (a diagonal sets two).
inline constexpr u8 kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8;
// The POV word of a hat bit set.
u32 pov_from_hat(u8 hat);

// The input system (DirectInputCreateEx): false when no input is available.
bool input_create();
// Attached joysticks in enumeration order.
std::vector<DeviceInstance> input_enum_joysticks();
// nullptr when the device cannot be opened: gone since the enumeration, or
// still attached but refusing to open, which is told once on standard error.
InputDevice* input_create_joystick(u64 guid);
InputDevice* input_create_keyboard();

// Force feedback: one periodic sine effect on a joystick's x axis. SDL:
// the joystick's haptic device when it plays sines, else its rumble motors
// at the effect's magnitude. Magnitudes and gain are 0..10000.
struct SineEffectParams {
    u32 magnitude = 5000;
    i32 offset = 0;
    u32 phase = 0;
    u32 period_us = 62500;
    u32 gain = 10000;
    bool infinite = true;  // else duration_us
    u32 duration_us = 0;
};
using EffectHandle = u32;  // 0 = none
// 0 when the device is not a joystick or has no force feedback.
EffectHandle effect_create_sine(InputDevice* device, const SineEffectParams& params);
// Sets the magnitude and, with `start`, (re)starts the effect.
i32 effect_set_magnitude(EffectHandle e, u32 magnitude, bool start);
i32 effect_start(EffectHandle e);
i32 effect_stop(EffectHandle e);
void effect_release(EffectHandle e);

// The scripted backend, for tests and headless runs. While one exists it is
// the backend; devices created through it keep working (on its last state)
// after it is gone.
class ScriptedInput {
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // input_create fails while unavailable.
    void set_available(bool available);
    // The main window's focus (true at start).
    void set_focus(bool focused);
    void set_key(u8 code, bool down);
    void release_all_keys();

    struct JoystickLayout {
        std::string name = "Test Pad";
        u32 axes = 2, buttons = 12, hats = 1;
        bool force_feedback = true;
        bool opens = true;  // false: listed, but opening it fails
    };
    // Plugs a joystick in; it enumerates after those already attached.
    // Returns its id (nonzero, also its guid).
    u64 plug(const JoystickLayout& layout);
    void unplug(u64 id);
    void set_axis(u64 id, Axis axis, i32 raw);  // raw -32768..32767
    void set_button(u64 id, u32 button, bool down);
    void set_hat(u64 id, u32 hat, u8 bits);

    // How many devices of this joystick are open now / were ever created.
    u32 open_count(u64 id) const;
    u32 create_count(u64 id) const;

    // Every force-feedback call, in order.
    struct EffectEvent {
        enum Kind { Create, SetMagnitude, Start, Stop, Release } kind;
        u64 joystick;
        u32 magnitude;  // Create and SetMagnitude
        SineEffectParams params;  // Create
    };
    const std::vector<EffectEvent>& effect_log() const;
    // Magnitude of a joystick's playing effect, 0 when none plays.
    u32 playing_magnitude(u64 id) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace host
