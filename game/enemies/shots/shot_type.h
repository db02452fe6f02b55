// What every enemy shot type and stage effect type implements. The global
// shot types (enemy_shots.h) and the stages' special shots, children and
// effects (stage_shots.h and the headers beside it) follow it; their
// headers state only what a type does beyond it.
//
// A type is one row of a pool's type table, ObjectTypeEntry {entry, record
// size}: a global row by id (ShotTypeId, EffectTypeId) or a row of a
// stage's list from kStageTypeBase. The game's rows are registered one line
// each in game/flow/shot_rows.cpp and game/flow/effect_rows.cpp (a line
// brings the type's stage reset or freed-record check when it needs one:
// game/flow/type_rows.h). A type kept in several stages has one entry per
// copy, told apart by address (host/copies.h).
//
// Its entry. The row's entry state is the record's first state.
// spawn_shot (game/play/pools/shots.h) fills the shot header first: the
// entry as state, cancel state 0, the spawn parameter, position, heading,
// second angle, speed and extra word (the depth bias of the drawing, by
// convention); spawn_effect and spawn_effect_at fill the effect header
// (game/play/pools/effect_pool.h). A shot's entry then starts the shot: a
// fixed speed where the type forces one, the velocity along the heading,
// the muzzle spark unless kShotNoSpark, the start sound unless kShotNoSound,
// the settings of the parameter's low bits, then the run state and the
// cancel state. An effect's entry sets up its own fields from the header
// and installs its run state.
//
// Its cancel mode. Word 1 of a shot record is its cancel state, which the
// shot pool installs after the shot's run in a cancelling run
// (shot_pool_cancel_all: a large enemy or a boss dying): a state that
// bursts and ends the shot (shot_explode is the common one), 0 where the
// shot survives the cancel, or the shot's own state, so that a cancel
// changes nothing. The effect pool has no cancel.
//
// Its spawn parameter. Bits 31 and 30 are the two flags below; the low bits
// are the type's settings, packed as its header states ("Spawn parameter:
// bits 0-7 ..."), where a field of 0 takes the type's default.
//
// Its tail row. A stage's effect list is the tail of its shot list: a row
// from the stage's tail on lies in both, and can be spawned into the shot
// pool by its shot id or into the effect pool by its effect id, smaller by
// the tail (tail_effect_id). Such a row has a line in both lists, and its
// entry serves both headers.
//
// A child that keeps a pointer into its owner (a root, an anchor) ends with
// it: the owner calls owner_children_end as it ends (stage_shots.h), and the
// child's line brings owner_children_check.
#pragma once
#include "game/play/pools/object_pool.h"
#include "host/types.h"

// Spawn parameter flags of every shot type.
inline constexpr u32 kShotNoSound = 0x80000000u;  // no start sound
inline constexpr u32 kShotNoSpark = 0x40000000u;  // no muzzle spark

// The effect type id of a row of a shot list whose effect list starts at
// shot row `tail`.
constexpr u32 tail_effect_id(u32 shot_row, u32 tail) { return stage_type_id(shot_row - tail); }
