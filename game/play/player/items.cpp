/*
 * Runs the pool of power-up items from drop to pick-up. A drop claims a slot, and item_pool_run
 * then calls the slot's state function each frame: the item picks a path, rises along it, falls
 * while testing for player 1, and ends by freeing its model. A state that returns 1 has its
 * successor run in the same frame; 0 ends the item's turn. item_pool_init has to run before the
 * first drop, since it marks the slots free.
 */
#include "game/play/player/items.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

ItemSlot g_item_slots[kItemSlots];
u8 g_item_slot_free[kItemSlots];

namespace {

constexpr i32 kRiseFrames = 60;
// Fall-speed floors by kind (0..4) and mode (original, special).
constexpr i16 kFallFloors[5][2] = {{-160, -160}, {-160, -160}, {-160, -256}, {-160, -208}, {0, 0}};
// Indexed by the whole upgrade steps that did not fit, 10 at most.
constexpr i32 kSurplusPoints[11] = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
constexpr i32 kBothFullPoints = 30000;
// Item models: resource file and entries by kind.
constexpr i32 kModelFiles[2] = {15, 16};
constexpr i32 kModelEntries[2][5] = {{74, 74, 146, 410, 410}, {2, 2, 185, 604, 604}};
// 128 whole units each way, as positions carry 5 fraction bits.
constexpr i32 kTouchReach = 4096;

i32 item_rise(ItemSlot* item);
i32 item_fall(ItemSlot* item);
i32 item_end(ItemSlot* item);

u32 kind_of(const ItemSlot& item) { return item.kind & kItemKindMask; }
bool special_mode() { return g_game_mode == kGameModeSpecial; }

ModelData* item_model(u32 kind) {
    const i32 file = kModelFiles[special_mode() ? 1 : 0];
    if (!g_resource_files[file].data) return nullptr;  // no model: the item flies unseen
    return reinterpret_cast<ModelData*>(resource_entry(file, kModelEntries[special_mode() ? 1 : 0][std::min<u32>(kind, 4)]));
}

void item_draw(ItemSlot* item) {
    if (!item->model.packets) return;
    Matrix m{};
    rot_matrix_zyx(item->spin[2] / 16 + 1024, item->spin[1] / 16, item->spin[0] / 16, &m);
    m.t[0] = item->x >> 5;
    m.t[1] = item->y >> 5;
    m.t[2] = item->z >> 5;
    setup_object_play_lit_due(&m, &item->model);
    model_draw(&item->model);
}

// Runs from the pool pass and not inside item_spawn, because the path depends on the position and
// kind that item_drop fills in after the spawn.
i32 item_first(ItemSlot* item) {
    for (u16& a : item->spin) a = u16((rand_next() & 4095) * 16);
    item->start_x = item->x;
    const i32 centre = g_camera_state.eye_offset[0];
    const u16 r = rand_next();
    if (item->kind & kItemPlain) {
        const i32 spread = r & 32767;
        // Bit 0 of the same number picks the side, so odd spreads go toward lower x and even ones
        // toward higher x.
        item->target_x = centre + ((r & 1) ? -spread : spread);
    } else {
        const i32 away = ((r & 63) + 8) * 512;
        // A homing item is thrown 4096 to 36352 from the centre, to the side opposite its start.
        item->target_x = item->x >= centre ? centre - away : centre + away;
    }
    item->base_y = item->y;
    item->start_z = item->z;
    // Subtracting y makes the peak independent of the drop height: remainder 0 and y 1000 give a
    // rise of 15384 and a peak at 16384.
    item->rise = (rand_next() % 80 + 64) * 256 - item->y;
    item->vx = item->vy = item->vz = 0;
    item->phase = 0;
    item->counter = 0;
    if (ModelData* model = item_model(kind_of(*item))) {
        if (!model_instance_build(&item->model, model, 0)) {
            // The failed build is released here, and the cleared state lets the next pass free the
            // slot.
            model_instance_free(&item->model);
            item->state = nullptr;
            return 0;
        }
    }
    item->state = item_rise;
    return 0;
}

void collect(ItemSlot* item) {
    PlayerRecord& p = g_players[0];
    const u32 kind = kind_of(*item);
    if (special_mode()) {
        switch (kind) {
            case 1: se_play(1, 35), item_chain_bonus(); break;
            case 2: se_play(1, 36), item_extra_life(); break;
            case 3: se_play(1, 35), item_score_double(); break;
            default: break;
        }
        return;
    }
    const ShipPowerRow& row = g_ship_power_rows[std::clamp<i32>(p.ship_type, 0, 2)];
    auto surplus_points = [&](u16 surplus, u8 step) {
        // A surplus of 25 at step 10 is 2 whole steps and earns 2000; less than one step earns
        // nothing.
        if (surplus && step) player_add_score(&p, kSurplusPoints[std::min<i32>(surplus / step, 10)]);
    };
    switch (kind) {
        case 1:
            se_play(1, 35);
            surplus_points(shot_power_add(&p, row.shot_step), row.shot_step);
            break;
        case 2:
            se_play(1, 36);
            surplus_points(lock_power_add(&p, row.lock_step), row.lock_step);
            break;
        case 3: {
            se_play(1, 35);
            const u16 a = shot_power_add(&p, u8(3 * row.shot_step));
            const u16 b = lock_power_add(&p, u8(3 * row.lock_step));
            // Paid only if both surpluses cover all three steps. The amounts above are cut to u8,
            // so three steps must stay below 256.
            if (a >= 3 * row.shot_step && b >= 3 * row.lock_step) player_add_score(&p, kBothFullPoints);
            break;
        }
        case 4:
            se_play(1, 35);
            shot_power_add(&p, u8(row.shot_max * row.shot_step));
            lock_power_add(&p, u8(row.lock_max * row.lock_step));
            break;
        default: break;
    }
}

i32 item_rise(ItemSlot* item) {
    const i32 c = item->counter;
    // Counter 0 to 60 covers a quarter turn of the sine, so the item starts fast and slows into
    // the peak: counter 30 gives index 512, about 71 percent of the way.
    const i32 s = g_sincos_table[(c * 1024 / kRiseFrames) & 4095].sin;
    const i32 x = item->start_x + i32((i64(item->target_x - item->start_x) * s) >> 12);
    const i32 y = item->base_y + i32((i64(item->rise) * s) >> 12);
    // z shrinks to 0, the player's plane, by the end of the rise.
    const i32 z = item->start_z - i32((i64(item->start_z) * s) >> 12);
    item->vx = x - item->x, item->vy = y - item->y, item->vz = z - item->z;
    item->x = x, item->y = y, item->z = z;
    item->spin[0] = u16(item->spin[0] + (s >> 2) + 1024);
    item->spin[1] = u16(item->spin[1] + (s * 640 >> 12) + 640);
    if (c >= kRiseFrames) {
        item->vx = 0;
        item->phase = 1;
        // A random start of the sway keeps items dropped together from swinging in step.
        item->counter = i16(rand_next() % 120 - 60);
        item->state = item_fall;
    } else {
        ++item->counter;
    }
    item_draw(item);
    return 0;
}

i32 item_fall(ItemSlot* item) {
    const i16 floor = kFallFloors[std::min<u32>(kind_of(*item), 4)][special_mode() ? 1 : 0];
    item->vy = std::max<i32>(item->vy - 6, floor);
    item->y += item->vy;
    const i32 c = item->counter;
    // The sway is a speed, not an offset: it repeats every 240 frames and reaches at most 128
    // either way.
    item->vx = (g_sincos_table[(c * 1024 / kRiseFrames) & 4095].sin & ~31) >> 5;
    ++item->counter;
    if (!(item->kind & kItemPlain)) item->vx += g_players[0].x <= item->x ? -64 : 64;
    item->x += item->vx;
    item->spin[0] = u16(item->spin[0] + 512);
    item->spin[1] = u16(item->spin[1] + 384);
    const LongVector at{item->x, item->y, item->z};
    if (item_touches_player(&at)) {
        collect(item);
        // item_end runs on the next frame here, while the vanish case below returns 1 and ends the
        // item at once.
        item->state = item_end;
        return 0;
    }
    if (item->y < kItemVanishY) {
        item->state = item_end;
        return 1;
    }
    item_draw(item);
    return 0;
}

i32 item_end(ItemSlot* item) {
    model_instance_free(&item->model);
    item->state = nullptr;
    return 0;
}

}  // namespace

// The top four bits of parameter are the kind, so 0x20000000 drops kind 2. Returns 0 when they
// name no item, -1 when the pool is full, otherwise the stored kind with its flag.
i16 item_drop(const LongVector* position, u32 parameter, i32 homing) {
    const u32 kind = parameter >> 28;
    if (kind < 1 || kind > 4) return 0;
    ItemSlot* item = item_spawn();
    if (!item) return -1;
    item->x = position->x, item->y = position->y, item->z = position->z;
    item->kind = u16(kind | (homing == 0 ? kItemPlain : 0));
    return i16(item->kind);
}

i16 item_drop_world(const LongVector* position, u32 parameter, i32 homing) {
    i32 at[3];
    const i32 in[3] = {position->x, position->y, position->z};
    world_to_camera(at, in);
    const LongVector p{at[0], at[1], at[2]};
    return item_drop(&p, parameter, homing);
}

void item_pool_init() {
    for (u32 i = 0; i < kItemSlots; ++i) {
        g_item_slot_free[i] = kItemSlotFree;
        g_item_slots[i] = ItemSlot{};
    }
}

ItemSlot* item_spawn() {
    for (u32 i = 0; i < kItemSlots; ++i) {
        if (g_item_slot_free[i] != kItemSlotFree) continue;
        g_item_slot_free[i] = u8(i);
        g_item_slots[i] = ItemSlot{};
        g_item_slots[i].state = item_first;
        return &g_item_slots[i];
    }
    return nullptr;
}

void item_pool_run() {
    for (u32 i = 0; i < kItemSlots; ++i) {
        if (g_item_slot_free[i] == kItemSlotFree) continue;
        ItemSlot& item = g_item_slots[i];
        // A slot is given back one pass after its state was cleared.
        if (!item.state) {
            g_item_slot_free[i] = kItemSlotFree;
            continue;
        }
        while (item.state && item.state(&item)) {
        }
    }
}

i32 item_touches_player(const LongVector* position) {
    const PlayerRecord& p = g_players[0];
    if (!p.active || !p.state || !p.body_hit) return 0;
    const i32 dx = position->x - p.x, dy = position->y - p.y, dz = position->z - p.z;
    // The box is half open: a difference of -4096 touches, 4096 does not.
    for (i32 d : {dx, dy, dz})
        if (d < -kTouchReach || d >= kTouchReach) return 0;
    return 1;
}
