// Ship type 1's weapon area: the forward beam (beam.h) and the chained lock
// laser (chain_laser.h), with the ship type's 16 lock slots. beam_step runs
// from player_move, chain_laser_run from the weapon step
// (lock_weapons_frame); all records live in the player record.
#pragma once
#include "game/play/lock/lock_on.h"
#include "game/play/weapons/beam.h"
#include "game/play/weapons/chain_laser.h"
#include "host/types.h"

inline constexpr u32 kShip1Slots = 16;
struct Ship1Weapons {
    Ship1Beam beam;
    LockSlot slots[kShip1Slots];
    ChainLaser chain;
};
