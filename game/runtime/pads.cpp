/*
 * Turns raw pad input into button and action states, and game events into motor strengths.
 * pad_read gathers both ports into g_pad_raw, and pad_update derives held and newly pressed bits
 * from it, so the pause and soft-reset checks in pad_read see the states of the last pad_update.
 * Vibration goes from request to latch to the port's motor bytes and then to the device;
 * pad_update clears the requests, so pad_vibration_latch has to run before it. The card request
 * functions at the end complete at once and just keep a result to be polled.
 */
#include "game/runtime/pads.h"

#include <algorithm>
#include <cstring>
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"
#include "platform/card/memcard.h"
#include "platform/display/screen_notice.h"
#include "platform/input/input_devices.h"
#include "platform/input/pad_words.h"
#include "platform/service_stubs.h"

u16 g_pad_keys = 0;
PadState g_pad_state[2];
PadPort g_pad_ports[2];
u32 g_pad_raw = 0;
u32 g_pad_raw_previous = 0;
u32 g_pad_raw_edge = 0;
u8 g_pad_mode = 0;
u8 g_soft_reset_counter = 0;
u8 g_soft_reset = 0;

namespace {

// The requests collect what the game asks for, the latched pair is what port_step copies to the
// motor bytes, and the last pair is what the device was told, so unchanged values are not sent
// again.
struct Vibration {
    u8 small_request = 0;
    u8 big_request = 0;
    u8 small_latched = 0;
    u8 big_latched = 0;
    bool ready = false;
    u8* actuators = nullptr;  // the registered motor bytes of port 1
    u8 last_small = 0;
    u8 last_big = 0;
};
Vibration vib;

struct CardRequest {
    i32 result = -1;
    u32 first = 0;
    u32 second = 0;
};
CardRequest card;

// The action bit a key-configuration byte gives the low button `bit`.
u8 configured_action(u32 bit, u8 s) {
    // The byte is a right shift applied to the button's bit in the upper half-word: button 5 with
    // shift 17 gives 1 << 21 >> 17 = 0x10. A result above the low byte counts as no action, and
    // the mask keeps the shift below 32.
    u32 w = ((1u << bit) << 16) >> (s & 31);
    return (w & ~0xFFu) ? 0 : u8(w);
}

// The low eight buttons go through the key configuration, and several may share an action;
// directions and Start are fixed.
u8 actions_of(u16 buttons) {
    u8 a = 0;
    for (u32 bit = 0; bit < 8; ++bit) {
        if (buttons & (1u << bit)) a |= configured_action(bit, g_settings.key_config[bit]);
    }
    if (buttons & padbit::Up) a |= action::Up;
    if (buttons & padbit::Down) a |= action::Down;
    if (buttons & padbit::Left) a |= action::Left;
    if (buttons & padbit::Right) a |= action::Right;
    if (buttons & padbit::Start) a |= action::Start;
    return a;
}

void state_update(PadState& s, u16 word) {
    s.previous_buttons = s.buttons;
    s.previous_pressed = s.pressed;
    s.previous_actions = s.actions;
    s.previous_new_actions = s.new_actions;
    s.buttons = 0;
    s.actions = 0;
    s.stick_x = 0;
    s.stick_y = 0;
    if (word != 0) {
        s.buttons = word;
        s.actions = actions_of(word);
    }
    // Held now but not before: buttons 0x0006 after 0x0002 give pressed 0x0004.
    s.pressed = u16(s.buttons & ~s.previous_buttons);
    s.new_actions = u8(s.actions & ~s.previous_actions);
}

void port_step(PadPort& port, PadState& state, bool with_vibration) {
    state.raw_stick_x = 0;
    state.raw_stick_y = 0;
    if (!with_vibration) return;
    u32 st = pad_state_stub(port.port);
    // Runs before the motor bytes are refreshed below, so a latched strength reaches the device on
    // the following call.
    if (st == 6 && vib.ready) vibration_apply();
    if (st != 6) return;
    u32 info = pad_info_query(port.port, 2, 0);
    if (info == 4 || info == 7) {
        if (!port.actuators_ready) {
            // vibration_apply reads the large motor as element 1 from here, so big_motor must
            // directly follow small_motor in PadPort.
            vib.actuators = &port.small_motor;
            port.actuators_ready = 1;
        }
        port.small_motor = vib.small_latched;
        port.big_motor = vib.big_latched;
    } else {
        port.actuators_ready = 0;
    }
}

bool port_has_pad(const PadPort& p) {
    u8 t = p.type >> 4;
    return p.status == 0 && (t == 4 || t == 5 || t == 7);
}

// Marks the request complete; the 0 makes the next card_poll_result return 1.
void card_done(u32 first) {
    card.result = 0;
    card.first = first;
    card.second = 2;
}

}  // namespace

void pad_system_init() {
    memcard_create_folders();
    card_request_reset();
    g_pad_mode = 0;
    pad_vibration_clear();
    g_card_status = 0;
    g_soft_reset_counter = 0;
    std::memset(g_pad_ports, 0, sizeof g_pad_ports);
    g_pad_ports[0].port = 0;
    g_pad_ports[1].port = 0x10;
    // A non-zero status makes port_has_pad report no pad until the port has been filled.
    g_pad_ports[0].status = g_pad_ports[1].status = 0xFF;
    pad_set_buffers(&g_pad_ports[0].status, &g_pad_ports[1].status);
    vibration_init();
    std::memset(g_pad_state, 0, sizeof g_pad_state);
    // The card title: "VANTERROW" in Shift-JIS full-width letters.
    static const u8 title[19] = {0x82, 0x75, 0x82, 0x60, 0x82, 0x6D, 0x82, 0x73, 0x82, 0x64,
                                 0x82, 0x71, 0x82, 0x71, 0x82, 0x6E, 0x82, 0x76, 0x00};
    std::memcpy(g_save_image + kSaveImageTitle, title, sizeof title);
}

void pad_read() {
    // A press that takes down the messages on screen is theirs alone.
    u32 word = screen_notice_take_press(read_pads() | g_pad_keys);
    PadPort& p1 = g_pad_ports[0];
    p1.status = 0;
    p1.type = 0x42;
    // Port data holds a pressed button as 0, so the word is inverted here and again when raw is
    // built: 0x0008 is stored as 0xFFF7 and comes back as 0x0008.
    u16 inverted = u16(~word);
    p1.data_high = u8(inverted >> 8);
    p1.data_low = u8(inverted);
    u32 raw = u16(~((p1.data_high << 8) | p1.data_low));
    const PadPort& p2 = g_pad_ports[1];
    // Port 2 takes the upper half, which stays 0 when it has no pad.
    if (port_has_pad(p2)) raw |= u32(u16(~((p2.data_high << 8) | p2.data_low))) << 16;
    g_pad_raw = raw;
    if (g_pad_mode == 0) {
        g_pad_mode = 1;
    } else if (g_pad_mode == 2 && !port_has_pad(p2)) {
        // All three words are swapped together, so that the next pad_update compares matching
        // halves for g_pad_raw_edge.
        auto swap = [](u32 w) { return (w << 16) | (w >> 16); };
        g_pad_raw = swap(g_pad_raw);
        g_pad_raw_previous = swap(g_pad_raw_previous);
        g_pad_raw_edge = swap(g_pad_raw_edge);
        g_pad_mode = 1;
    }
    port_step(g_pad_ports[0], g_pad_state[0], true);
    port_step(g_pad_ports[1], g_pad_state[1], false);

    const PadState& s = g_pad_state[0];
    if (g_stage_running == 0) {
        g_pause_request = 0;
    } else if (g_pause_request == 0 && (s.buttons & padbit::Start) &&
               !(s.previous_buttons & padbit::Start)) {
        // Set on the press alone, so holding Start does not ask again; it is cleared above once no
        // stage is running.
        g_pause_request = 1;
    }
    if (g_card_status < 0) {
        g_soft_reset_counter = 0;
    } else if ((s.buttons & (padbit::Start | padbit::Select)) == (padbit::Start | padbit::Select) &&
               g_soft_reset_counter <= 120) {
        // QUIRK: the counter is never reset on release, so the two seconds may
        // be spread out; once past 120 it stays at 121 until a card operation
        // runs.
        g_soft_reset_counter = u8(g_soft_reset_counter + 1);
        // The equality makes this fire once: the next count is 121, which closes the outer test.
        if (g_soft_reset_counter == 120) g_soft_reset = 1;
    }
}

void pad_update() {
    u32 word = g_pad_raw;
    // Must come before the previous word is overwritten, or no edge would ever show.
    g_pad_raw_edge = word & ~g_pad_raw_previous;
    g_pad_raw_previous = word;
    state_update(g_pad_state[0], u16(word));
    state_update(g_pad_state[1], u16(word >> 16));
    // Requests last for one update; an effect that should go on has to ask again.
    vib.small_request = 0;
    vib.big_request = 0;
}

// Finds the buttons behind an action by running the key configuration backwards, and returns how
// many there are. If buttons 5 and 6 both map to action 4, out is 0x0060 and the result 2; an
// index outside 0..7 gives 0 for both.
i32 pad_action_bits(i32 action_index, u16* out) {
    static const u16 directions[4] = {padbit::Up, padbit::Down, padbit::Left, padbit::Right};
    if (action_index >= 0 && action_index < 4) {
        *out = directions[action_index];
        return 1;
    }
    *out = 0;
    if (action_index < 0 || action_index > 7) return 0;
    i32 n = 0;
    for (u32 bit = 0; bit < 8; ++bit) {
        if (configured_action(bit, g_settings.key_config[bit]) == (1u << action_index)) {
            *out = u16(*out | (1u << bit));
            ++n;
        }
    }
    return n;
}

// Ports count from 1, and the result is the newly pressed buttons, not the held ones.
u16 pad_port_buttons(i32 port) {
    if (port < 1 || port > 2 || !port_has_pad(g_pad_ports[port - 1])) return 0;
    return g_pad_state[port - 1].pressed;
}

// Kind 0 tests held buttons, other kinds new presses. On a match the whole button word is
// returned, not just the confirming bits.
u16 pad_confirm_buttons(i32 kind) {
    const PadState& s = g_pad_state[0];
    u16 word = kind == 0 ? s.buttons : s.pressed;
    u8 acts = kind == 0 ? s.actions : s.new_actions;
    if ((word & padbit::Cross) || (acts & (action::A | action::B | action::C))) return word;
    return 0;
}

void pad_motor_small_on() {
    if (g_phase < 0 && g_settings.vibration == 2) vib.small_request = 1;
}

void pad_motor_big_set(u8 strength) {
    if (g_phase >= 0 || g_settings.vibration == 0) return;
    // Halves rounding up, so strength 1 stays 1 and 255 becomes 128 instead of fading to nothing.
    if (g_settings.vibration == 1) strength = u8((strength + 1) / 2);
    // The strongest request between two updates wins, whatever the order of the calls.
    vib.big_request = std::max(vib.big_request, strength);
}

void pad_vibration_clear() {
    vib.small_request = vib.big_request = 0;
    vib.small_latched = vib.big_latched = 0;
}

void pad_vibration_latch() {
    vib.small_latched = vib.small_request;
    vib.big_latched = vib.big_request;
}

// The small motor adds a fixed 128, and the sum is capped before scaling to 0..10000: small alone
// gives 5019, small with big 200 is capped at 255 and gives 10000.
u32 vibration_magnitude(u8 small, u8 big) {
    u32 level = std::min<u32>(255, (small ? 128u : 0u) + big);
    return level * 10000 / 255;
}

void vibration_init() {
    vib.ready = false;
    // Comes before the open, which looks the joystick up in the input slots.
    input_reinit();
    vibration_device_open();
    vib.ready = vibration_device_ready();
}

void vibration_apply() {
    if (!vib.actuators) return;
    u8 small = vib.actuators[0];
    u8 big = vib.actuators[1];
    // The device is called just when a motor byte has changed.
    if (small == vib.last_small && big == vib.last_big) return;
    vib.last_small = small;
    vib.last_big = big;
    if (small == 0 && big == 0) {
        vibration_device_stop();
    } else {
        vibration_device_play(vibration_magnitude(small, big));
    }
}

void vibration_release() {
    vibration_device_release();
    // Keeps port_step from calling vibration_apply after the effect is gone.
    vib.ready = false;
}

void card_request_reset() {
    card.result = -1;
    card.first = 0;
    card.second = 0;
}

i32 card_poll_result(i32, u32* first_word, u32* second_word) {
    // Polls without a new request alternate between 1 and -1. The first word is cleared once read,
    // while the second is kept.
    card.result = card.result > 0 ? -1 : 1;
    if (first_word) {
        *first_word = card.first;
        card.first = 0;
    }
    if (second_word) *second_word = card.second;
    return card.result;
}

i32 card_request_done_1() { card_done(1); return 1; }
i32 card_request_done_6() { card_done(6); return 1; }
i32 card_request_done_7() { card_done(7); return 1; }
i32 card_request_done_19() { card_done(19); return 1; }
