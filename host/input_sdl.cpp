// Input on SDL2: the keyboard from SDL's keyboard state (pumped by the window
// layer's message loop; no second event loop here), joysticks by device
// index, force feedback on the joystick's haptic device or its rumble.
#include <SDL.h>

#include <algorithm>
#include <array>

#include "host/clock.h"
#include "host/input.h"
#include "host/input_backend.h"
#include "host/sdl_events.h"
#include "host/window.h"

namespace host {
namespace {

// SDL scan code -> keyboard scan code (0 = the key has none).
struct ScanRow {
    SDL_Scancode sdl;
    u8 code;
};
// Each SDL key appears once here, but two keys may share a code: the backslash and the non-US hash
// key both give 0x2B, Print Screen and SysRq both give 0xB7. Order does not matter for lookups; an
// SDL key without a row ends up as 0.
constexpr ScanRow kScanRows[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_LANG3, 0x70}, {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_COMMA, 0x7E}, {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_STOP, 0x95}, {SDL_SCANCODE_AUDIONEXT, 0x99}, {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_AUDIOMUTE, 0xA0}, {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2}, {SDL_SCANCODE_AUDIOSTOP, 0xA4}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0}, {SDL_SCANCODE_AC_HOME, 0xB2}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_SYSREQ, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF}, {SDL_SCANCODE_AC_SEARCH, 0xE5}, {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7}, {SDL_SCANCODE_AC_STOP, 0xE8}, {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA}, {SDL_SCANCODE_COMPUTER, 0xEB}, {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Runs at compile time. The array starts zeroed, so unlisted keys read as "none", and a row whose
// SDL code lay outside the array would stop the build instead of writing past it.
constexpr std::array<u8, SDL_NUM_SCANCODES> make_scan_table() {
    std::array<u8, SDL_NUM_SCANCODES> t{};
    for (const ScanRow& r : kScanRows) t[r.sdl] = r.code;
    return t;
}
constexpr std::array<u8, SDL_NUM_SCANCODES> kScanTable = make_scan_table();

// Foreground devices follow the main window's keyboard focus.
bool window_focused() {
    // Without a main window the answer is false, so a foreground device counts as unfocused until
    // the window exists.
    SDL_Window* w = sdl_main_window();
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS);
}

// The keyboard state of the frame in progress, once the frame door took it.
struct TakenKeys {
    // Set by sdl_keyboard_take and cleared by nothing, so the live path in
    // SdlKeyboard::read_keyboard serves the reads made before the first take.
    bool taken = false;
    u8 keys[kKeyboardStateSize] = {};
};
// Shared by every SdlKeyboard, which is why two keyboard devices read in the same frame see the
// same keys.
TakenKeys g_taken;

void read_live_keys(u8 (&keys)[kKeyboardStateSize]) {
    // Cleared before anything can return early: when SDL has no state to give, all keys read as
    // released, and no key from an earlier read stays down.
    std::fill(keys, keys + kKeyboardStateSize, 0);
    int n = 0;
    const Uint8* s = SDL_GetKeyboardState(&n);
    if (!s) return;
    // Bounded by both SDL's reported length and the table's size. The loop sets bytes and never
    // clears one, so where two keys share a code, holding either is enough. Keys mapped to 0 are
    // skipped, which leaves keys[0] at 0. Example: the Up key held sets keys[0xC8] to 0x80.
    for (int i = 0; i < n && i < SDL_NUM_SCANCODES; ++i)
        if (s[i] && kScanTable[i]) keys[kScanTable[i]] = 0x80;
}

class SdlKeyboard final : public InputDevice {
public:
    // The guid 0 cannot clash with a joystick's, since those start at 1 (see enum_joysticks).
    SdlKeyboard() : InputDevice(DeviceKind::Keyboard, 0, "Keyboard") {}

protected:
    bool attached() override { return true; }
    bool window_has_focus() override { return window_focused(); }
    void caps(DeviceCaps* out) override { out->buttons = kKeyboardStateSize; }
    void read_joystick(i32 (&)[8], u8 (&)[4], bool (&)[32]) override {}
    void read_keyboard(u8 (&keys)[kKeyboardStateSize]) override {
        // Within the game's frames, the state the frame began with, so that
        // every read of a frame agrees and a recording replays exactly.
        // Outside them, the state as of now, as a direct device read sees it.
        if (g_taken.taken) {
            std::copy(g_taken.keys, g_taken.keys + kKeyboardStateSize, keys);
            return;
        }
        // SDL's key array changes only as events are pumped, so without this call a read outside
        // the frames would return stale keys.
        window_pump_events();
        read_live_keys(keys);
    }
};

class SdlJoystick final : public InputDevice {
public:
    // Takes over the opened joystick, which the destructor closes. A null name becomes an empty
    // one because std::string must not be built from a null pointer.
    SdlJoystick(SDL_Joystick* js, u64 guid, const char* name)
        : InputDevice(DeviceKind::Joystick, guid, name ? name : ""), js_(js) {}
    // SDL counts the opens of a joystick, so this drops only the device's own reference; an effect
    // that opened the same joystick can go on using it.
    ~SdlJoystick() override { SDL_JoystickClose(js_); }
    SDL_Joystick* joystick() const { return js_; }

protected:
    bool attached() override { return SDL_JoystickGetAttached(js_); }
    bool window_has_focus() override { return window_focused(); }
    void caps(DeviceCaps* out) override {
        // SDL reports a failed count as a negative number. Without the clamp to 0, a count of -1
        // would turn into 4294967295 axes; buttons and hats are treated the same way.
        out->axes = u32(std::max(0, SDL_JoystickNumAxes(js_)));
        out->buttons = u32(std::max(0, SDL_JoystickNumButtons(js_)));
        out->povs = u32(std::max(0, SDL_JoystickNumHats(js_)));
        out->force_feedback = SDL_JoystickIsHaptic(js_) == SDL_TRUE || SDL_JoystickHasRumble(js_);
    }
    // SDL refreshes all open joysticks in this one call, not just this device.
    void update() override { SDL_JoystickUpdate(); }
    void read_joystick(i32 (&axes)[8], u8 (&hats)[4], bool (&buttons)[32]) override {
        // Only entries the hardware has are written, so the caller must have cleared the arrays. A
        // negative count from a failed call simply runs no loop. Axes are stored in SDL's index
        // order: index 3 lands in rx, index 6 in slider 0.
        const int na = std::min(8, SDL_JoystickNumAxes(js_));
        for (int a = 0; a < na; ++a) axes[a] = SDL_JoystickGetAxis(js_, a);
        const int nh = std::min(4, SDL_JoystickNumHats(js_));
        for (int h = 0; h < nh; ++h) {
            const Uint8 v = SDL_JoystickGetHat(js_, h);
            // Translated bit by bit, so the kHat values need not match SDL's. A diagonal such as
            // up and right gives 1 | 2 = 3.
            hats[h] = u8((v & SDL_HAT_UP ? kHatUp : 0) | (v & SDL_HAT_RIGHT ? kHatRight : 0) |
                         (v & SDL_HAT_DOWN ? kHatDown : 0) | (v & SDL_HAT_LEFT ? kHatLeft : 0));
        }
        const int nb = std::min(32, SDL_JoystickNumButtons(js_));
        for (int b = 0; b < nb; ++b) buttons[b] = SDL_JoystickGetButton(js_, b) != 0;
    }
    void read_keyboard(u8 (&)[kKeyboardStateSize]) override {}

private:
    SDL_Joystick* js_;
};

// The sine on the haptic device.
class HapticSine final : public input_detail::Effect {
public:
    // Takes over the haptic device and the effect id. The whole effect description is kept because
    // SDL updates an effect from a complete one, and the gain because every new magnitude must be
    // scaled by it again.
    HapticSine(SDL_Haptic* h, int id, SDL_HapticEffect e, u32 gain) : h_(h), id_(id), e_(e), gain_(gain) {}
    ~HapticSine() override {
        // The effect goes first, since its id means something only while its haptic device is
        // open.
        SDL_HapticDestroyEffect(h_, id_);
        SDL_HapticClose(h_);
    }
    static Sint16 level(u32 magnitude, u32 gain) {
        // effect_strength limits both inputs to 10000, so the result stays within 0..32767 and
        // fits a Sint16. Magnitude 5000 at full gain gives 5000 * 32767 / 10000 = 16383.
        return Sint16(u64(input_detail::effect_strength(magnitude, gain)) * 32767 / 10000);
    }
    i32 set_magnitude(u32 magnitude, bool start) override {
        e_.periodic.magnitude = level(magnitude, gain_);
        // A failed update returns before any start, so the effect is not run with the old
        // strength.
        if (SDL_HapticUpdateEffect(h_, id_, &e_) < 0) return ERR_INPUT_LOST;
        return start ? this->start() : INPUT_OK;
    }
    // One iteration is enough even for an endless effect, because the endlessness lies in its
    // length.
    i32 start() override { return SDL_HapticRunEffect(h_, id_, 1) < 0 ? ERR_INPUT_LOST : INPUT_OK; }
    i32 stop() override { return SDL_HapticStopEffect(h_, id_) < 0 ? ERR_INPUT_LOST : INPUT_OK; }

private:
    SDL_Haptic* h_;
    int id_;
    SDL_HapticEffect e_;
    u32 gain_;
};

// The same effect on rumble motors: both at the effect's strength. SDL
// limits a rumble's duration, so a playing "infinite" rumble is renewed.
class RumbleSine final : public input_detail::Effect {
public:
    // Takes over the caller's joystick reference. Nothing is sent to the motors until start().
    RumbleSine(SDL_Joystick* js, const SineEffectParams& p) : js_(js), p_(p) {}
    ~RumbleSine() override {
        // Stops the motors while the joystick is still open; the reference is given back after
        // that.
        if (playing_) SDL_JoystickRumble(js_, 0, 0, 0);
        SDL_JoystickClose(js_);
    }
    i32 set_magnitude(u32 magnitude, bool start) override {
        p_.magnitude = magnitude;
        // Rumble has no separate update call, so a playing effect is issued again with the new
        // strength, which also restarts its duration. A stopped effect only remembers the value
        // for its next start.
        if (start || playing_) return this->start();
        return INPUT_OK;
    }
    i32 start() override {
        // Scales 0..10000 to the motors' 0..65535. Magnitude 5000 with gain 8000 is strength 4000,
        // which gives 4000 * 65535 / 10000 = 26214.
        const u16 level = u16(u64(input_detail::effect_strength(p_.magnitude, p_.gain)) * 65535 / 10000);
        // An infinite rumble asks for 40000 ms but is renewed from 20000 ms on, so polls may pause
        // for nearly 20 seconds before the motors fall silent. A finite duration under 1000
        // microseconds would round down to 0 ms and is raised to 1.
        const u32 ms = p_.infinite ? kRenewMs * 2 : std::max<u32>(1, p_.duration_us / 1000);
        if (SDL_JoystickRumble(js_, level, level, ms) < 0) return ERR_INPUT_LOST;
        // Reached only when SDL accepted the rumble, so a failed start leaves the playing state
        // and the renewal time as they were.
        playing_ = true;
        started_ = tick_count();
        return INPUT_OK;
    }
    i32 stop() override {
        // Cleared before the SDL call, so that even if stopping fails, refresh() does not start
        // the rumble again.
        playing_ = false;
        return SDL_JoystickRumble(js_, 0, 0, 0) < 0 ? ERR_INPUT_LOST : INPUT_OK;
    }
    void refresh() override {
        // Depends on the device being polled. Finite rumbles are left to run out; start() resets
        // started_, so the next renewal is a full interval away.
        if (playing_ && p_.infinite && tick_count() - started_ >= kRenewMs) start();
    }

private:
    static constexpr u32 kRenewMs = 20000;
    SDL_Joystick* js_;
    SineEffectParams p_;
    bool playing_ = false;
    u32 started_ = 0;
};

class SdlBackend final : public input_detail::Backend {
public:
    bool create() override {
        // The check avoids a second initialization when create() is called again. Joysticks are
        // required: failure here means there is no input.
        if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) return false;
        // The result is ignored because create_sine checks again whether haptics are up and
        // otherwise tries rumble.
        if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) SDL_InitSubSystem(SDL_INIT_HAPTIC);  // optional
        return true;
    }
    std::vector<DeviceInstance> enum_joysticks() override {
        std::vector<DeviceInstance> out;
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return out;
        // Lets SDL notice joysticks plugged in or removed since the last update before they are
        // counted.
        SDL_JoystickUpdate();
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            // A negative id means the device vanished while the list was being walked.
            if (id < 0) continue;
            const char* name = SDL_JoystickNameForIndex(i);
            // SDL's first instance id is 0, so adding 1 keeps guid 0 free as "no joystick":
            // instance 0 becomes guid 1.
            out.push_back({u64(u32(id)) + 1, name ? name : ""});
        }
        return out;
    }
    InputDevice* create_joystick(u64 guid) override {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK) || guid == 0) return nullptr;
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            // Matches by instance id because indices shift when another joystick is removed. An
            // invalid id of -1 becomes 4294967295 + 1 = 4294967296 in 64 bits, not 0, and
            // enum_joysticks hands out no such guid.
            if (u64(u32(SDL_JoystickGetDeviceInstanceID(i))) + 1 != guid) continue;
            SDL_Joystick* js = SDL_JoystickOpen(i);
            if (!js) return nullptr;
            return new SdlJoystick(js, guid, SDL_JoystickName(js));
        }
        return nullptr;
    }
    InputDevice* create_keyboard() override { return new SdlKeyboard(); }
    std::unique_ptr<input_detail::Effect> create_sine(InputDevice* device, const SineEffectParams& p) override {
        // The cast gives null for a null device, a keyboard and a device of another backend, so
        // all three end as "no effect".
        auto* dev = dynamic_cast<SdlJoystick*>(device);
        if (!dev) return nullptr;
        // The effect holds its own reference to the joystick.
        const int index = device_index_of(SDL_JoystickInstanceID(dev->joystick()));
        // SDL opens by index, so an unplugged joystick, which no longer has one, cannot get a new
        // effect.
        if (index < 0) return nullptr;
        SDL_Joystick* js = SDL_JoystickOpen(index);  // adds a reference
        if (!js) return nullptr;
        if (SDL_WasInit(SDL_INIT_HAPTIC) && SDL_JoystickIsHaptic(js) == SDL_TRUE) {
            if (SDL_Haptic* h = SDL_HapticOpenFromJoystick(js)) {
                if (SDL_HapticQuery(h) & SDL_HAPTIC_SINE) {
                    // Zeroed, so the fields not set below, such as the attack and fade envelope,
                    // stay off.
                    SDL_HapticEffect e{};
                    e.type = SDL_HAPTIC_SINE;
                    e.periodic.direction.type = SDL_HAPTIC_CARTESIAN;
                    e.periodic.direction.dir[0] = 1;
                    e.periodic.length = p.infinite ? SDL_HAPTIC_INFINITY : std::max<u32>(1, p.duration_us / 1000);
                    // SDL holds the period in 16 bits of milliseconds, at least 1 here. The
                    // default 62500 microseconds becomes 62 ms.
                    e.periodic.period = Uint16(std::clamp<u32>(p.period_us / 1000, 1, 65535));
                    e.periodic.magnitude = HapticSine::level(p.magnitude, p.gain);
                    // Computed in 64 bits because a large offset times 32767 would overflow an
                    // i32. An offset of 10000 maps to 32767, and larger ones are held there.
                    e.periodic.offset = Sint16(std::clamp<i64>(i64(p.offset) * 32767 / 10000, -32767, 32767));
                    // In hundredths of a degree, so whole turns are dropped: 45000 becomes 9000, a
                    // quarter turn. The remainder also fits 16 bits.
                    e.periodic.phase = Uint16(p.phase % 36000);
                    const int id = SDL_HapticNewEffect(h, &e);
                    if (id >= 0) {
                        SDL_JoystickClose(js);  // the haptic device keeps its own link
                        return std::make_unique<HapticSine>(h, id, e, p.gain);
                    }
                }
                // Reached when the device plays no sines or refused the effect. Only the haptic
                // device is closed; the joystick stays open for the rumble attempt below.
                SDL_HapticClose(h);
            }
        }
        // The effect takes over the reference opened above. If there is no rumble either, the
        // reference must be closed here, or the joystick would stay open for good.
        if (SDL_JoystickHasRumble(js)) return std::make_unique<RumbleSine>(js, p);
        SDL_JoystickClose(js);
        return nullptr;
    }

private:
    static int device_index_of(SDL_JoystickID id) {
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
        return -1;
    }
};

}  // namespace

u8 scan_code_from_sdl(int sdl_scancode) {
    // Checked before indexing, as any int may be passed in.
    if (sdl_scancode < 0 || sdl_scancode >= SDL_NUM_SCANCODES) return 0;
    return kScanTable[sdl_scancode];
}

bool scan_code_sent(int code) {
    static const std::array<bool, kKeyboardStateSize> sent = [] {
        std::array<bool, kKeyboardStateSize> t{};
        // Every SDL code without a key writes to entry 0, so that entry is reset afterwards;
        // otherwise code 0 would count as sent.
        for (const u8 c : kScanTable) t[c] = true;
        t[0] = false;
        return t;
    }();
    // The range tests come first and guard the index. The table is built once, on the first call.
    return code > 0 && code < kKeyboardStateSize && sent[std::size_t(code)];
}

input_detail::Backend& input_detail::sdl_backend() {
    static SdlBackend b;
    return b;
}

void input_detail::sdl_keyboard_take(u8 (&keys)[kKeyboardStateSize]) {
    // No pump here: the message loop has just pumped, and every key message
    // of the events taken then is dispatched before the frame runs.
    read_live_keys(g_taken.keys);
    // From here on SdlKeyboard reads return this copy. The caller receives the same bytes, so what
    // it keeps for the frame agrees with what the devices report.
    g_taken.taken = true;
    std::copy(g_taken.keys, g_taken.keys + kKeyboardStateSize, keys);
}

}  // namespace host
