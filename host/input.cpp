// Input devices: the device behaviour both backends share (acquisition,
// axis properties, state records), the effect handles, the backend choice and
// the scripted backend.
#include "host/input.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "host/debug.h"
#include "host/input_backend.h"
#include "host/run_options.h"

namespace host {

using input_detail::Backend;
using input_detail::Effect;

// ---------------------------------------------------------------------------
// Axis scaling and hats

i32 scale_axis(i32 raw, const AxisProperties& p) {
    // The clamp bounds the deflection a to half, so the products below stay well inside 64 bits.
    raw = std::clamp(raw, -32768, 32767);
    const i64 lo = p.min, hi = p.max;
    // The + 1 picks the upper middle of an even-sized range: 0..65535 gives 32768, while
    // -1000..1000 gives 0. The 64-bit lo and hi keep hi - lo from overflowing for any pair of i32
    // limits.
    const i64 centre = lo + (hi - lo + 1) / 2;
    if (raw == 0) return i32(centre);
    // The raw range has one more step below zero than above, so each side is measured against its
    // own extreme. That way -32768 and 32767 both count as full deflection and reach min and max
    // exactly.
    const i64 half = raw < 0 ? 32768 : 32767;
    const i64 a = raw < 0 ? -i64(raw) : i64(raw);
    const i64 dz = std::min<u32>(p.dead_zone, kAxisPropertyMax);
    const i64 sat = std::min<u32>(p.saturation, kAxisPropertyMax);
    const i64 span = raw < 0 ? centre - lo : hi - centre;
    const i64 sign = raw < 0 ? -1 : 1;
    // Compare the deflection a / half (in hundredths of a percent) with the
    // dead zone and the saturation without dividing.
    const i64 d = a * kAxisPropertyMax;
    if (d <= dz * half) return i32(centre);
    // The second test also covers a saturation at or below the dead zone: the axis then jumps from
    // centre to its end. It must come before the division, since it is what keeps den above zero.
    if (d >= sat * half || sat <= dz) return i32(centre + sign * span);
    const i64 num = span * (d - dz * half);
    const i64 den = (sat - dz) * half;
    // Adding den / 2 rounds to the nearest step. With a range of -1000..1000, a dead zone of 10 %
    // and full saturation, raw -16384 is 50 % deflection; (50 - 10) / (100 - 10) of 1000 is 444.4,
    // so the result is -444.
    return i32(centre + sign * ((num + den / 2) / den));
}

// Angles are hundredths of a degree, clockwise from up. The diagonals are tested first because
// they also satisfy the single-direction tests. Contradictory bits resolve by the order of the
// tests: up with down gives 0, the same as up alone.
u32 pov_from_hat(u8 hat) {
    const bool up = hat & kHatUp, right = hat & kHatRight, down = hat & kHatDown, left = hat & kHatLeft;
    if (up && right) return 4500;
    if (right && down) return 13500;
    if (down && left) return 22500;
    if (left && up) return 31500;
    if (up) return 0;
    if (right) return 9000;
    if (down) return 18000;
    if (left) return 27000;
    return kPovCentred;
}

// ---------------------------------------------------------------------------
// Effects

namespace {

// Never destroyed: effects hold backend objects (SDL joysticks) that may be
// gone by the time static destructors run, and nothing releases them at exit.
std::vector<std::unique_ptr<Effect>>& effect_table() {
    static auto* t = new std::vector<std::unique_ptr<Effect>>;
    return *t;
}

// A handle is the table index plus one, which leaves 0 free to mean "no effect". A released slot
// holds null, so its old handle yields null here just as an out-of-range one does.
Effect* effect_of(EffectHandle e) {
    auto& t = effect_table();
    if (e == 0 || e > t.size()) return nullptr;
    return t[e - 1].get();
}

void effects_refresh() {
    for (auto& e : effect_table())
        if (e) e->refresh();
}

}  // namespace

// ---------------------------------------------------------------------------
// Devices

InputDevice::InputDevice(DeviceKind kind, u64 guid, std::string name)
    : kind_(kind), guid_(guid), name_(std::move(name)) {}

InputDevice::~InputDevice() = default;

i32 InputDevice::get_caps(DeviceCaps* out) {
    if (!out) return ERR_INVALID_PARAM;
    *out = {};
    // The record was cleared first, so a backend fills in only the fields its device has.
    caps(out);
    return INPUT_OK;
}

i32 InputDevice::set_cooperative_level(WindowHandle window, u32 flags) {
    const bool excl = flags & COOP_EXCLUSIVE, nonexcl = flags & COOP_NONEXCLUSIVE;
    const bool fg = flags & COOP_FOREGROUND, bg = flags & COOP_BACKGROUND;
    // Exactly one flag of each pair must be given; both or neither is refused.
    if (excl == nonexcl || fg == bg) return ERR_INVALID_PARAM;
    if (fg && window == 0) return ERR_INVALID_PARAM;
    // The level cannot change while the device is acquired, because check_readable applies
    // coop_flags_ to every read.
    if (acquired_) return ERR_INVALID_PARAM;
    coop_flags_ = flags;
    cooperative_set_ = true;
    return INPUT_OK;
}

i32 InputDevice::set_range(Axis axis, i32 min, i32 max) {
    if (kind_ != DeviceKind::Joystick) return ERR_UNSUPPORTED;
    // The cast to unsigned turns a negative axis value into a huge one, so one comparison guards
    // both ends of axes_. Requiring min < max means scale_axis never sees an empty or reversed
    // range.
    if (u32(axis) >= kAxisCount || min >= max) return ERR_INVALID_PARAM;
    axes_[u32(axis)].min = min;
    axes_[u32(axis)].max = max;
    return INPUT_OK;
}

i32 InputDevice::set_dead_zone(Axis axis, u32 value) {
    if (kind_ != DeviceKind::Joystick) return ERR_UNSUPPORTED;
    // The dead zone is not compared with the saturation, so the two can be set in either order;
    // scale_axis handles a pair that overlaps.
    if (u32(axis) >= kAxisCount || value > kAxisPropertyMax) return ERR_INVALID_PARAM;
    axes_[u32(axis)].dead_zone = value;
    return INPUT_OK;
}

i32 InputDevice::set_saturation(Axis axis, u32 value) {
    if (kind_ != DeviceKind::Joystick) return ERR_UNSUPPORTED;
    if (u32(axis) >= kAxisCount || value > kAxisPropertyMax) return ERR_INVALID_PARAM;
    axes_[u32(axis)].saturation = value;
    return INPUT_OK;
}

i32 InputDevice::acquire() {
    if (!cooperative_set_) {
        // A device without a cooperative level acquires in the background.
        coop_flags_ = COOP_NONEXCLUSIVE | COOP_BACKGROUND;
        cooperative_set_ = true;
    }
    // Presence and focus are checked before the already-acquired case, so a second acquire on a
    // pulled pad reports ERR_UNPLUGGED and not INPUT_NO_EFFECT. Neither failure changes acquired_.
    if (!attached()) return ERR_UNPLUGGED;
    if ((coop_flags_ & COOP_FOREGROUND) && !window_has_focus()) return ERR_OTHER_APP_HAS_PRIO;
    if (acquired_) return INPUT_NO_EFFECT;
    acquired_ = true;
    return INPUT_OK;
}

i32 InputDevice::unacquire() {
    if (!acquired_) return INPUT_NO_EFFECT;
    acquired_ = false;
    return INPUT_OK;
}

// The gate before every read and poll. Losing the device, or the focus at foreground level, drops
// the acquisition: the first call after the loss returns ERR_INPUT_LOST, later ones
// ERR_NOT_ACQUIRED, until acquire succeeds again. Focus coming back does not reacquire by itself.
i32 InputDevice::check_readable() {
    if (!acquired_) return ERR_NOT_ACQUIRED;
    if (!attached() || ((coop_flags_ & COOP_FOREGROUND) && !window_has_focus())) {
        acquired_ = false;
        return ERR_INPUT_LOST;
    }
    return INPUT_OK;
}

i32 InputDevice::poll() {
    if (i32 r = check_readable()) return r;
    // This refreshes the whole effect table, not just the effects of this device, and it runs
    // before the kind check, so polling an acquired keyboard drives it too.
    effects_refresh();
    if (kind_ != DeviceKind::Joystick) return INPUT_NO_EFFECT;
    update();
    return INPUT_OK;
}

i32 InputDevice::get_joystick_state(JoystickState* out) {
    if (kind_ != DeviceKind::Joystick || !out) return ERR_INVALID_PARAM;
    // On a failure here *out is left untouched, so the caller must check the result before using
    // the record.
    if (i32 r = check_readable()) return r;
    // Zeroed so that axes, hats and buttons a backend does not fill read as centred or released.
    i32 raw[8] = {};
    u8 hats[4] = {};
    bool buttons[32] = {};
    read_joystick(raw, hats, buttons);
    i32* axes_out[kAxisCount] = {&out->x, &out->y, &out->z, &out->rx, &out->ry, &out->rz};
    for (u32 a = 0; a < kAxisCount; ++a) *axes_out[a] = scale_axis(raw[a], axes_[a]);
    // The sliders come from raw slots 6 and 7 and use default properties: set_range, set_dead_zone
    // and set_saturation reach only the entries of axes_.
    const AxisProperties slider{};
    out->sliders[0] = scale_axis(raw[6], slider);
    out->sliders[1] = scale_axis(raw[7], slider);
    for (u32 h = 0; h < 4; ++h) out->pov[h] = pov_from_hat(hats[h]);
    for (u32 b = 0; b < 32; ++b) out->buttons[b] = buttons[b] ? 0x80 : 0;
    return INPUT_OK;
}

i32 InputDevice::get_keyboard_state(u8 (&out)[kKeyboardStateSize]) {
    if (kind_ != DeviceKind::Keyboard) return ERR_INVALID_PARAM;
    if (i32 r = check_readable()) return r;
    read_keyboard(out);
    return INPUT_OK;
}

// The object deletes itself, so it must have been allocated with new, and the caller's pointer is
// dead afterwards.
void InputDevice::release() {
    unacquire();
    delete this;
}

// ---------------------------------------------------------------------------
// The scripted backend

struct ScriptedInput::State {
    // An entry outlives its unplugging: only `attached` is cleared, so devices and effects still
    // open on the id can look it up and see the loss.
    struct Joystick {
        JoystickLayout layout;
        bool attached = true;
        i32 axes[8] = {};
        u8 hats[4] = {};
        bool buttons[32] = {};
        // `open` counts the device objects now alive, while `created` only grows.
        u32 open = 0, created = 0;
        u32 playing = 0;  // magnitude of the playing effect
    };
    bool available = true;
    bool focused = true;
    u8 keys[kKeyboardStateSize] = {};
    std::map<u64, Joystick> joysticks;  // ids grow with plugging: map order = enumeration order
    u64 next_id = 1;
    std::vector<EffectEvent> effect_log;

    // The pointer stays good while other joysticks are plugged, since inserting into a std::map
    // does not move its elements.
    Joystick* find(u64 id) {
        auto it = joysticks.find(id);
        return it == joysticks.end() ? nullptr : &it->second;
    }
};

namespace {

using State = ScriptedInput::State;

class ScriptedKeyboard final : public InputDevice {
public:
    explicit ScriptedKeyboard(std::shared_ptr<State> s)
        : InputDevice(DeviceKind::Keyboard, 0, "Keyboard"), s_(std::move(s)) {}

protected:
    // With no way to unplug it, the scripted keyboard can be lost only through the focus, and then
    // only at foreground level.
    bool attached() override { return true; }
    bool window_has_focus() override { return s_->focused; }
    void caps(DeviceCaps* out) override { out->buttons = kKeyboardStateSize; }
    void read_joystick(i32 (&)[8], u8 (&)[4], bool (&)[32]) override {}
    void read_keyboard(u8 (&keys)[kKeyboardStateSize]) override { std::copy(s_->keys, s_->keys + kKeyboardStateSize, keys); }

private:
    std::shared_ptr<State> s_;
};

class ScriptedJoystick final : public InputDevice {
public:
    ScriptedJoystick(std::shared_ptr<State> s, u64 id, const std::string& name)
        : InputDevice(DeviceKind::Joystick, id, name), s_(std::move(s)) {
        // Not checked for null: create_joystick has just found this id, and entries are never
        // erased.
        State::Joystick* j = s_->find(id);
        ++j->open;
        ++j->created;
    }
    ~ScriptedJoystick() override {
        if (State::Joystick* j = s_->find(guid())) --j->open;
    }
    // Lets create_sine tell whether a device belongs to its own backend.
    const std::shared_ptr<State>& state() const { return s_; }

protected:
    bool attached() override {
        State::Joystick* j = s_->find(guid());
        return j && j->attached;
    }
    bool window_has_focus() override { return s_->focused; }
    void caps(DeviceCaps* out) override {
        const State::Joystick* j = s_->find(guid());
        out->axes = j->layout.axes;
        out->buttons = j->layout.buttons;
        out->povs = j->layout.hats;
        out->force_feedback = j->layout.force_feedback;
    }
    void read_joystick(i32 (&axes)[8], u8 (&hats)[4], bool (&buttons)[32]) override {
        const State::Joystick* j = s_->find(guid());
        std::copy(j->axes, j->axes + 8, axes);
        std::copy(j->hats, j->hats + 4, hats);
        std::copy(j->buttons, j->buttons + 32, buttons);
    }
    void read_keyboard(u8 (&)[kKeyboardStateSize]) override {}

private:
    std::shared_ptr<State> s_;
};

class ScriptedEffect final : public Effect {
public:
    ScriptedEffect(std::shared_ptr<State> s, u64 id, const SineEffectParams& p) : s_(std::move(s)), id_(id), p_(p) {}
    // Shared ownership of the state lets an effect be destroyed after its ScriptedInput has gone.
    // The Release event is logged even when the joystick is unplugged, unlike the other events,
    // which need it attached.
    ~ScriptedEffect() override {
        if (playing_) set_playing(0);
        log(ScriptedInput::EffectEvent::Release, 0);
    }
    i32 set_magnitude(u32 magnitude, bool start) override {
        if (!attached()) return ERR_INPUT_LOST;
        // Stored before logging, so the parameters passed with the event already hold the new
        // magnitude.
        p_.magnitude = magnitude;
        log(ScriptedInput::EffectEvent::SetMagnitude, magnitude);
        // The bool parameter hides the method of the same name, hence this->. This path logs
        // SetMagnitude and then Start; without it, a stopped effect only remembers the magnitude
        // for its next start.
        if (start) return this->start();
        if (playing_) set_playing(p_.magnitude);
        return INPUT_OK;
    }
    i32 start() override {
        if (!attached()) return ERR_INPUT_LOST;
        log(ScriptedInput::EffectEvent::Start, p_.magnitude);
        playing_ = true;
        set_playing(p_.magnitude);
        return INPUT_OK;
    }
    i32 stop() override {
        if (!attached()) return ERR_INPUT_LOST;
        // Logged even if the effect was not playing, so the log shows each accepted stop call.
        log(ScriptedInput::EffectEvent::Stop, 0);
        playing_ = false;
        set_playing(0);
        return INPUT_OK;
    }

private:
    bool attached() {
        State::Joystick* j = s_->find(id_);
        return j && j->attached;
    }
    void set_playing(u32 m) {
        if (State::Joystick* j = s_->find(id_)) j->playing = m;
    }
    void log(ScriptedInput::EffectEvent::Kind k, u32 m) { s_->effect_log.push_back({k, id_, m, p_}); }

    std::shared_ptr<State> s_;
    u64 id_;
    SineEffectParams p_;
    bool playing_ = false;
};

class ScriptedBackend final : public Backend {
public:
    explicit ScriptedBackend(std::shared_ptr<State> s) : s_(std::move(s)) {}
    bool create() override { return s_->available; }
    std::vector<DeviceInstance> enum_joysticks() override {
        std::vector<DeviceInstance> out;
        for (auto& [id, j] : s_->joysticks)
            if (j.attached) out.push_back({id, j.layout.name});
        return out;
    }
    InputDevice* create_joystick(u64 guid) override {
        State::Joystick* j = s_->find(guid);
        // A layout with `opens` false is still listed by enum_joysticks but refuses to open, which
        // exercises the notice in input_create_joystick.
        if (!j || !j->attached || !j->layout.opens) return nullptr;
        return new ScriptedJoystick(s_, guid, j->layout.name);
    }
    InputDevice* create_keyboard() override { return new ScriptedKeyboard(s_); }
    std::unique_ptr<Effect> create_sine(InputDevice* device, const SineEffectParams& params) override {
        auto* js = dynamic_cast<ScriptedJoystick*>(device);
        // A device from the SDL backend fails the cast, and one from another ScriptedInput fails
        // the state comparison. Either gets no effect, so no event lands in the wrong log.
        if (!js || js->state() != s_) return nullptr;
        State::Joystick* j = s_->find(js->guid());
        if (!j || !j->attached || !j->layout.force_feedback) return nullptr;
        s_->effect_log.push_back({ScriptedInput::EffectEvent::Create, js->guid(), params.magnitude, params});
        return std::make_unique<ScriptedEffect>(s_, js->guid(), params);
    }
    const std::shared_ptr<State>& state() const { return s_; }

private:
    std::shared_ptr<State> s_;
};

// The backend in use: the newest ScriptedInput's, else in a headless run a
// scripted one of its own, else SDL.
std::vector<std::unique_ptr<ScriptedBackend>>& scripted_stack() {
    static std::vector<std::unique_ptr<ScriptedBackend>> s;
    return s;
}

// The run's own scripted backend: headless, or while a key script plays.
ScriptedBackend& session_backend() {
    static ScriptedBackend session(std::make_shared<State>());
    return session;
}

bool session_scripted() { return run_options().headless || !run_options().keys_path.empty(); }

// Chosen anew at each call. Devices and effects made earlier keep the backend state they were
// created with, even when a newer ScriptedInput takes over or goes away.
Backend& backend() {
    auto& stack = scripted_stack();
    if (!stack.empty()) return *stack.back();
    if (session_scripted()) return session_backend();
    return input_detail::sdl_backend();
}

}  // namespace

ScriptedInput::ScriptedInput() : state_(std::make_shared<State>()) {
    scripted_stack().push_back(std::make_unique<ScriptedBackend>(state_));
}

// The backend is found by its state and not popped from the end, so ScriptedInput objects may be
// destroyed in any order. Devices still open hold their own reference to the state.
ScriptedInput::~ScriptedInput() {
    auto& stack = scripted_stack();
    for (auto it = stack.begin(); it != stack.end(); ++it)
        if ((*it)->state() == state_) {
            stack.erase(it);
            // Needed because the erase invalidates the iterator.
            break;
        }
}

void ScriptedInput::set_available(bool available) { state_->available = available; }
void ScriptedInput::set_focus(bool focused) { state_->focused = focused; }
// A held key is stored as 0x80, the same mark get_joystick_state gives a pressed button.
void ScriptedInput::set_key(u8 code, bool down) { state_->keys[code] = down ? 0x80 : 0; }
void ScriptedInput::release_all_keys() { std::fill(std::begin(state_->keys), std::end(state_->keys), 0); }

// Ids start at 1 and are not reused, so plugging the same layout again yields a new device and
// handles on the old one stay lost. The counts are capped to the fixed arrays of the entry, and
// the index checks in set_axis, set_button and set_hat rely on those caps.
u64 ScriptedInput::plug(const JoystickLayout& layout) {
    u64 id = state_->next_id++;
    State::Joystick j;
    j.layout = layout;
    j.layout.axes = std::min<u32>(layout.axes, 8);
    j.layout.buttons = std::min<u32>(layout.buttons, 32);
    j.layout.hats = std::min<u32>(layout.hats, 4);
    state_->joysticks[id] = j;
    return id;
}

void ScriptedInput::unplug(u64 id) {
    if (State::Joystick* j = state_->find(id)) {
        j->attached = false;
        // The pad stops vibrating with the unplugging; its effects can no longer report a stop, as
        // their calls now return ERR_INPUT_LOST.
        j->playing = 0;
    }
}

void ScriptedInput::set_axis(u64 id, Axis axis, i32 raw) {
    State::Joystick* j = state_->find(id);
    // An unknown id or an axis beyond the layout is ignored.
    if (j && u32(axis) < j->layout.axes) j->axes[u32(axis)] = std::clamp(raw, -32768, 32767);
}

void ScriptedInput::set_button(u64 id, u32 button, bool down) {
    State::Joystick* j = state_->find(id);
    if (j && button < j->layout.buttons) j->buttons[button] = down;
}

void ScriptedInput::set_hat(u64 id, u32 hat, u8 bits) {
    State::Joystick* j = state_->find(id);
    if (j && hat < j->layout.hats) j->hats[hat] = bits;
}

// Still answers after the joystick is unplugged, so a leaked device shows up as a count above
// zero.
u32 ScriptedInput::open_count(u64 id) const {
    const State::Joystick* j = state_->find(id);
    return j ? j->open : 0;
}

u32 ScriptedInput::create_count(u64 id) const {
    const State::Joystick* j = state_->find(id);
    return j ? j->created : 0;
}

const std::vector<ScriptedInput::EffectEvent>& ScriptedInput::effect_log() const { return state_->effect_log; }

u32 ScriptedInput::playing_magnitude(u64 id) const {
    const State::Joystick* j = state_->find(id);
    return j ? j->playing : 0;
}

// ---------------------------------------------------------------------------
// The keyboard of the game's frames

void input_detail::frame_keyboard_set(const u8 (&keys)[kKeyboardStateSize]) {
    // Writes to the run's own backend even when a ScriptedInput is on the stack, so its keys are
    // not disturbed.
    std::copy(keys, keys + kKeyboardStateSize, session_backend().state()->keys);
}

void input_detail::frame_keyboard_take(u8 (&keys)[kKeyboardStateSize]) {
    // Asks session_scripted and not backend(), so a ScriptedInput does not change where the
    // frame's keys come from.
    if (session_scripted()) {
        const u8* held = session_backend().state()->keys;
        std::copy(held, held + kKeyboardStateSize, keys);
    } else {
        sdl_keyboard_take(keys);
    }
}

// ---------------------------------------------------------------------------
// The service

bool input_create() { return backend().create(); }
std::vector<DeviceInstance> input_enum_joysticks() { return backend().enum_joysticks(); }
InputDevice* input_create_joystick(u64 guid) {
    InputDevice* d = backend().create_joystick(guid);
    // A null result for guid 0 returns at once, without a search or a notice.
    if (d || guid == 0) return d;
    // A pad that is still attached but would not open (its device not
    // readable, say) is named once; one that went away says nothing.
    for (const DeviceInstance& listed : backend().enum_joysticks())
        if (listed.guid == guid)
            notice_once(("pad " + listed.name).c_str(), "cannot open the game pad \"%s\"; the game goes on without it",
                        listed.name.c_str());
    return nullptr;
}
InputDevice* input_create_keyboard() { return backend().create_keyboard(); }

EffectHandle effect_create_sine(InputDevice* device, const SineEffectParams& params) {
    // Checked here so that backends are asked only for effects on joysticks.
    if (!device || device->kind() != DeviceKind::Joystick) return 0;
    std::unique_ptr<Effect> e = backend().create_sine(device, params);
    if (!e) return 0;
    auto& t = effect_table();
    t.push_back(std::move(e));
    // The size after the push is the new index plus one: the first effect gets handle 1. Slots are
    // never reused, so the table grows with each effect created and a stale handle cannot reach a
    // newer one.
    return EffectHandle(t.size());
}

i32 effect_set_magnitude(EffectHandle e, u32 magnitude, bool start) {
    Effect* x = effect_of(e);
    return x ? x->set_magnitude(magnitude, start) : ERR_NOT_INITIALIZED;
}

i32 effect_start(EffectHandle e) {
    Effect* x = effect_of(e);
    return x ? x->start() : ERR_NOT_INITIALIZED;
}

i32 effect_stop(EffectHandle e) {
    Effect* x = effect_of(e);
    return x ? x->stop() : ERR_NOT_INITIALIZED;
}

void effect_release(EffectHandle e) {
    auto& t = effect_table();
    // Destroys the effect but keeps its empty slot, so the other handles stay valid. Releasing a
    // handle twice, or releasing 0, does nothing.
    if (e != 0 && e <= t.size()) t[e - 1].reset();
}

}  // namespace host
