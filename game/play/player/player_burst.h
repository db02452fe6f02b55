// The player ship's two line bursts, drawn from the 50 burst particles of
// its PlayerRecord: the explosion where the ship dies (effect 35, 61 frames:
// the lines fly outward, rise and fall back, shrinking, white to red or
// blue to black) and the swirl that converges on the ship as it enters
// (effect 36, 46 frames: the lines close in, growing, and turn in the last
// 25 frames one way for player 1 and the other for player 2). The spawner
// stores the owner before the entry runs; an effect without an owner ends.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerBurstEffect {
    EffectRecord header;
    Ptr32<PlayerRecord> owner;
    i16 timer;
    u16 pad;
};
static_assert(sizeof(PlayerBurstEffect) == 60);

// At ship set-up: each particle's two line packets, fixed tilt and first
// spin from one value of the game generator.
void player_burst_particles_init(PlayerRecord* player);
// Resets the transform scratch before a frame's particles.
void burst_draw_state_clear();
// The segment centre - v .. centre + v with v the particle's turned
// half-length; centre (geometry units) = the effect position >> 5 plus the
// offsets / 16, z (position z + the particle's z offset) >> 5. Linked at
// screen depth / 16 when the projected depth is at least 8.
void burst_particle_draw(BurstParticle* particle, const i32 position[3], i32 x_offset, i32 y_offset,
                         i32 half_length, u32 colour);

i32 player_explosion_init(void* record);
i32 player_explosion_run(void* record);
i32 player_entry_init(void* record);
i32 player_entry_run(void* record);

// Spawns effect 35 or 36 at the position for the player; null when the pool
// is full.
PlayerBurstEffect* spawn_player_burst(u32 type, PlayerRecord* owner, const LongVector* position);
