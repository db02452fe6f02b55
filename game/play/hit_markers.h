// The hit markers and sparks that the collision pass places where the
// player's weapons touch a shape.
#pragma once
#include "game/play/effect_pool.h"
#include "game/play/object_pool.h"
#include "host/types.h"

// Moves the marker of the handle to (x, y) with the target size, or spawns
// one (effect type 10) and stores its handle; slot -1 when the pool is full.
void hit_marker_update(ObjectHandle* marker, i32 x, i32 y, i32 size);
// The same for the chain marker (effect type 11), without a size; the
// record or null.
EffectRecord* chain_marker_update(ObjectHandle* marker, i32 x, i32 y);
// An armour spark (effect type 16) near (x, y), z 0.
void hit_spark_spawn(i32 x, i32 y);
