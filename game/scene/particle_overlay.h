// The timed sprite-particle overlay of the game's last moments.
#pragma once
#include "host/types.h"

// Per game (and by the first ending): fills the overlay's 60 particles.
void particle_overlay_init();
// Per stage.
void particle_overlay_reset();
// One frame (stage update, while the encroachment gauge has ended the game).
void particle_overlay_step();
