// The option mode.
#pragma once

// The option screens with the settings save prompt; returns when the player
// leaves them (tasks only).
void option_mode();
