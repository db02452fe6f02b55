// Pads, actions, the pause request, the soft reset and vibration.
//
// The controller is read as a console pad: a 16-bit button word per player,
// read twice a game frame by the vertical-blank callback (pad_read) and
// turned once a frame (pad_update) into a PadState with new presses and an
// 8-bit action word through the player's key configuration.
#pragma once
#include "host/types.h"

namespace padbit {
inline constexpr u16 L2 = 0x0001, R2 = 0x0002, L1 = 0x0004, R1 = 0x0008;
inline constexpr u16 Triangle = 0x0010, Circle = 0x0020, Cross = 0x0040, Square = 0x0080;
inline constexpr u16 Select = 0x0100, Start = 0x0800;
inline constexpr u16 Up = 0x1000, Right = 0x2000, Down = 0x4000, Left = 0x8000;
}  // namespace padbit

// Action bits.
namespace action {
inline constexpr u8 Up = 0x01, Down = 0x02, Left = 0x04, Right = 0x08;
inline constexpr u8 A = 0x10, B = 0x20, C = 0x40, Start = 0x80;
}  // namespace action

struct PadState {
    u16 buttons;
    u16 pressed;
    u16 previous_buttons;
    u16 previous_pressed;
    i16 stick_x;  // always 0: the pad is read as a digital pad
    i16 stick_y;
    u8 actions;
    u8 new_actions;
    u8 previous_actions;
    u8 previous_new_actions;
    u8 raw_stick_x;
    u8 raw_stick_y;
};
static_assert(sizeof(PadState) == 18);

// A console pad port: its number, the actuator state and the receive buffer
// in the console layout.
struct PadPort {
    u8 port;             // 0 and 0x10
    u8 actuators_ready;
    u8 small_motor;
    u8 big_motor;
    u8 reserved[4];
    u8 status;           // 0 = valid
    u8 type;             // high nibble: 4 digital, 5 and 7 analog
    u8 data_high;        // the inverted button word, high byte first
    u8 data_low;
    u8 reserved2[2];
    u8 raw_stick_x;
    u8 raw_stick_y;
};
static_assert(sizeof(PadPort) == 16);

// START and SELECT held by the Enter and Shift keys (merged into player 1's
// pad word by the pad reading; the window-message hook sets them).
extern u16 g_pad_keys;
extern PadState g_pad_state[2];
extern PadPort g_pad_ports[2];
// The word read in the blank callback (player 2 in the upper half), the word
// of the previous game frame, and their edges.
extern u32 g_pad_raw;
extern u32 g_pad_raw_previous;
extern u32 g_pad_raw_edge;
// 0 before the first reading, 1 normal, 2 swap requested.
extern u8 g_pad_mode;
extern u8 g_soft_reset_counter;
// Set when START and SELECT were held long enough; the game frame resets.
extern u8 g_soft_reset;

// Pads, cards, vibration and the card title of the save image. (Start-up
// then clears the ranking places, which live above the runtime.)
void pad_system_init();
void pad_read();
void pad_update();
i32 pad_action_bits(i32 action_index, u16* out);
u16 pad_confirm_buttons(i32 kind);
// The newly pressed buttons of pad port 1 or 2 while a pad is connected
// there, else 0.
u16 pad_port_buttons(i32 port);

// Vibration requests of this frame and their latches.
void pad_motor_small_on();
void pad_motor_big_set(u8 strength);
void pad_vibration_clear();
void pad_vibration_latch();
void vibration_init();
void vibration_release();
void vibration_apply();
// Effect magnitude (0..10000) for a motor pair.
u32 vibration_magnitude(u8 small, u8 big);

// The force-feedback side of the vibration (pad_vibration_device.cpp): the
// periodic sine effect on player 1's joystick.
void vibration_device_open();
bool vibration_device_ready();
void vibration_device_play(u32 magnitude);
void vibration_device_stop();
void vibration_device_release();

// Card request substitutes: each completes at once.
void card_request_reset();
i32 card_poll_result(i32 channel, u32* first_word, u32* second_word);
i32 card_request_done_1();
i32 card_request_done_6();
i32 card_request_done_7();
i32 card_request_done_19();
