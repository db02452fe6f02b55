// Dropped power items: up to 16 items that destroyed enemies release (the
// top nibble of the enemy's spawn parameter names the kind). They fly up in
// an arc, drift down swaying (toward the ship unless dropped plain) and are
// collected by touching the ship: shot and lock power, or points once the
// power is at its maximum; in the special mode the chain bonus, a life or a
// doubled score.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/render/model.h"
#include "host/ptr32.h"
#include "host/types.h"

struct ItemSlot;
// An item's state: nonzero = run the (new) state again at once.
using ItemState = i32(ItemSlot* item);

// ItemSlot::kind.
inline constexpr u16 kItemPlain = 0x8000;  // no homing toward the ship
inline constexpr u16 kItemKindMask = 0x7FFF;

struct ItemSlot {
    Fn32<ItemState> state;    // 0 = ended (the slot is freed by the next run)
    i32 x, y, z;              // world units
    i32 vx, vy, vz;
    u16 spin[3];              // 65,536 a turn
    u16 pad0;
    ModelInstance model;
    i32 start_x, rise, start_z, target_x, base_y;
    u16 phase;                // 0 rising arc, 1 falling
    i16 counter;
    u16 kind;                 // 1..4, kItemPlain
    u16 pad1;
};

inline constexpr u32 kItemSlots = 16;
inline constexpr u8 kItemSlotFree = 255;
extern ItemSlot g_item_slots[kItemSlots];
extern u8 g_item_slot_free[kItemSlots];

// Items below it vanish.
inline constexpr i32 kItemVanishY = -45056;

// An item of the kind in the parameter's top nibble (1..4; others: none, 0)
// at the playfield position; -1 when no slot is free. Homing 0 marks it
// plain. Returns the kind word.
i16 item_drop(const LongVector* position, u32 parameter, i32 homing);
// The same from a world position.
i16 item_drop_world(const LongVector* position, u32 parameter, i32 homing);
// Per stage: every item slot free.
void item_pool_init();
// Steps and draws the item slots (stage update).
void item_pool_run();
// A free slot taken with the first state, or null.
ItemSlot* item_spawn();
// The player (1-based) whose ship the position touches, or 0.
i32 item_touches_player(const LongVector* position);
