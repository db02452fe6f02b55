// Steps that scripts of several stages share.
#pragma once
#include "host/types.h"

// The palette row (768, 309) rotated into (768, 310) forever: colour 0
// stays, the others turn one place every 3 frames (9 while *slow is set).
[[noreturn]] void clut_rotate_forever(const u8* slow);
// Debris ahead of the camera every 15..78 frames until the stage end is
// signalled or the clock reaches `until`.
void debris_until(i32 until);
