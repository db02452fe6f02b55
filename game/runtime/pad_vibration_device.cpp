// The force-feedback effect of the pad vibration.
//
// Not connected yet: the input layer's devices and effects are not in the
// tree, so no joystick is ever found and the requests go nowhere.
#include "game/runtime/pads.h"

void vibration_device_open() {}
bool vibration_device_ready() { return false; }
void vibration_device_play(u32) {}
void vibration_device_stop() {}
void vibration_device_release() {}
