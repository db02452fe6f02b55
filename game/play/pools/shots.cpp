#include "game/play/pools/shots.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kSlotAt = offsetof(ShotRecord, slot);

// The spawn point must project inside this rectangle (inclusive).
constexpr i16 kVisibleLeft = -168, kVisibleRight = 168, kVisibleTop = -124, kVisibleBottom = 128;
// Squared distances: nearer than 84 cancels, farther than 136 spreads.
constexpr i32 kNearCancel2 = 84 * 84;
constexpr i32 kSpreadFrom2 = 136 * 136;
constexpr u16 kRankLeadSpread = 160;

constexpr i16 kSpeedRow0[8] = {480, 528, 592, 656, 736, 816, 912, 1024};
constexpr i16 kSpeedRow16[8] = {920, 968, 1032, 1112, 1192, 1272, 1368, 1480};
constexpr i16 kExSpeedRow0[8] = {832, 896, 960, 1024, 1088, 1152, 1216, 1280};

consteval ShotSpeedTable shot_speeds() {
    ShotSpeedTable t{};
    for (int r = 0; r < 17; ++r)
        for (int c = 0; c < 8; ++c) {
            if (r <= 12) t.rows[r][c] = i16(kSpeedRow0[c] + 16 * r);
            else if (r <= 15) t.rows[r][c] = i16(kSpeedRow0[c] + 192 + 24 * (r - 12));
            else t.rows[r][c] = kSpeedRow16[c];
        }
    return t;
}
consteval ShotSpeedTable shot_ex_speeds() {
    ShotSpeedTable t{};
    for (int r = 0; r < 17; ++r)
        for (int c = 0; c < 8; ++c) t.rows[r][c] = i16(kExSpeedRow0[c] + (r <= 15 ? 16 * r : 496));
    return t;
}

// Classes 0..7 from the table row of the rank (clamped to the table); any
// other class is a speed of its own.
i16 shot_speed(const ShotSpeedTable& table, i16 speed_class) {
    if (u16(speed_class) > 7) return speed_class;
    u32 row = g_rank >> 4;
    if (row > 16) row = 16;
    return table.rows[row][speed_class];
}

StageTableDescriptor* descriptor(i32 stage_id) {
    return stage_id >= 0 && stage_id < kStageIdCount ? &g_shot_stage_tables[stage_id] : nullptr;
}

// Rows of ids from 4,096 are id & 0xFFF; global rows take the low bits, so
// bit 31 may be set on a global id.
const ObjectTypeEntry* shot_row(i32 id, u32 header_size) {
    const u32 type = u32(id) & 0xFFFF;
    const u32 index = type >= kStageTypeBase ? kStageTypeBase + (type & 0xFFF) : type;
    const ObjectTypeEntry* row =
        object_pool::type_row(index, g_shot_types, kShotTypeCount, g_shot_pool.rows.get(), g_shot_pool.row_count);
    return row && row->size >= header_size ? row : nullptr;
}

// Steps 1-3 of a spawn: the aim byte's checks. False: no shot.
bool spawn_checks(const LongVector* position, u8* aim, bool* near_check) {
    bool checks = true;
    *near_check = false;
    if (*aim >= 10) {
        *aim -= 10;
        checks = false;
    } else if (*aim >= 5) {
        *aim -= 5;
    } else {
        *near_check = true;
    }
    if (!checks) return true;
    ShortVector v{};
    world_to_svector(&v, position);
    load_eye_matrix();
    ScreenXY sxy{};
    i32 depth_cue = 0;
    u32 flag = 0;
    project_vertex(&v, &sxy, &depth_cue, &flag);
    if (sxy.x < kVisibleLeft || sxy.x > kVisibleRight || sxy.y < kVisibleTop || sxy.y > kVisibleBottom) return false;
    const u8 mask = (*aim & 3) ? (*aim & 3) : 3;
    return (g_players_targetable & mask) != 0;
}

// The point aimed from: the position, or its projection onto the
// playfield when it lies behind the plane.
AimPoint aim_point(i32 x, i32 y, i32 z) {
    LongVector p{x, y, z};
    if (p.z < 0) project_to_playfield_screen(&p, &p);
    return AimPoint{p.x, p.y, p.z, 0};
}

// Step 6: the aimed angle (65,536 a turn) with the rank's spread.
u16 aimed_angle(AimPoint* point, u16 pair_angle) {
    const i32 angle = aim_at_player(1, point);
    i32 offset = 0;
    if (pair_angle == 0 && point->distance2 > kSpreadFrom2) {
        if (g_rank < kRankLeadSpread) {
            const i32 width = (g_rank >> 2) + 127;
            offset = library_rand() % width - (width >> 1);
        } else {
            offset = shot_spread_lead(0, u16(angle << 4));
        }
    }
    return u16(((angle + offset) & 0xFFF) << 4);
}

// Steps 6-7: the angle (aimed, or the pair's), or false after a near cancel,
// which leaves the record with state 0 for the next run to free.
bool set_angle(ShotRecord* shot, AimPoint point, bool aimed, bool near_check, u16 pair_angle) {
    u16 angle = pair_angle;
    if (aimed) angle = aimed_angle(&point, pair_angle);
    else if (near_check) aim_at_player(1, &point);
    if (near_check && point.distance2 < kNearCancel2) {
        shot->state = nullptr;
        return false;
    }
    shot->angle = angle;
    return true;
}

// Step 8: the last header words.
void finish(ShotRecord* shot, const AnglePair& pair, const ShotSpeedTable& speeds, i16 speed_class, u16 extra) {
    shot->zero = 0;
    shot->pair_second = pair.second;
    shot->speed = shot_speed(speeds, speed_class);
    shot->extra = extra;
}

}  // namespace

ObjectTypeEntry g_shot_types[kShotTypeCount] = {};
StageTableDescriptor g_shot_stage_tables[kStageIdCount] = {};
ShotPoolState g_shot_pool = {};
const ShotSpeedTable g_shot_speeds = shot_speeds();
const ShotSpeedTable g_shot_ex_speeds = shot_ex_speeds();

namespace {

// The pool's memory of each stage into its descriptor.
const bool g_areas_set = (object_pool::set_stage_areas(object_pool::kPoolShots, g_shot_stage_tables), true);

}  // namespace

void shot_pool_clear() {
    const StageTableDescriptor* d = descriptor(g_stage_id);
    g_shot_pool.rows = d ? d->rows : nullptr;
    g_shot_pool.row_count = d ? d->row_count : 0;
    g_shot_pool.cancel = 0;
    g_shot_pool.heap = object_pool::format_area(object_pool::kPoolShots, d ? d->base : 0, d ? d->size : 0, false);
}

void shot_pool_init_empty() { g_shot_pool.heap = object_pool::format_area(object_pool::kPoolShots, 0, 0, false); }

void shot_pool_run() {
    const bool cancelling = g_shot_pool.cancel != 0;
    u32 cancelled = 0;
    object_pool::run(g_shot_pool.heap.get(), kSlotAt, [&](void* record) {
        if (!cancelling) return;
        ShotRecord* shot = static_cast<ShotRecord*>(record);
        // QUIRK: a shot that ended itself in this run while it held a cancel
        // state is revived into that state (ShotPool.CancelRevivesEndedShot).
        if (shot->cancel_state) {
            shot->state = shot->cancel_state;
            shot->cancel_state = nullptr;
            ++cancelled;
        }
    });
    if (cancelling) {
        if (g_special_owner) g_special_tally = u16(g_special_tally + cancelled);
        g_shot_pool.cancel = 0;
    }
}

void shot_pool_cancel_all() {
    if (!g_shot_pool.cancel) g_shot_pool.cancel = 1;
}

ShotRecord* shot_pool_alloc(u32 size) {
    return static_cast<ShotRecord*>(object_pool::alloc(g_shot_pool.heap.get(), size, kSlotAt, &g_shot_pool.serial, false));
}

ShotRecord* shot_from_slot(i32 slot) {
    return static_cast<ShotRecord*>(object_pool::from_slot(g_shot_pool.heap.get(), slot));
}

ShotRecord* shot_from_handle(const ObjectHandle* handle) {
    return static_cast<ShotRecord*>(object_pool::from_handle(g_shot_pool.heap.get(), handle, kSlotAt));
}

void shot_handle_store(ObjectHandle* out, const ShotRecord* shot) { object_pool::handle_store(out, shot, kSlotAt); }

ShotRecord* spawn_shot(i32 id, const LongVector* position, u8 aim, const AnglePair* pair, i16 speed_class, u16 extra,
                       u32 parameter) {
    bool near_check = false;
    if (!spawn_checks(position, &aim, &near_check)) return nullptr;
    const ObjectTypeEntry* row = shot_row(id, sizeof(ShotRecord));
    if (!row) return nullptr;
    ShotRecord* shot = shot_pool_alloc(row->size);
    if (!shot) return nullptr;
    const AnglePair angles = pair ? *pair : AnglePair{0, 0};
    shot->type_id = u16(id);
    shot->state = row->entry;  // the cancel state stays 0: the record is cleared
    shot->parameter = parameter + (u32(id) & 0x80000000u);
    std::memcpy(shot->position, position, sizeof shot->position);
    if (!set_angle(shot, aim_point(position->x, position->y, position->z), aim != 0, near_check, angles.angle))
        return nullptr;
    finish(shot, angles, g_shot_speeds, speed_class, extra);
    return shot;
}

ShotRecordEx* spawn_shot_ex(i32 id, void* anchor, const LongVector* position, u8 aim, const AnglePair* pair,
                            i16 speed_class, u16 extra2, u16 extra, u32 parameter) {
    bool near_check = false;
    if (!spawn_checks(position, &aim, &near_check)) return nullptr;
    const ObjectTypeEntry* row = shot_row(id, sizeof(ShotRecordEx));
    if (!row) return nullptr;
    ShotRecordEx* ex = reinterpret_cast<ShotRecordEx*>(shot_pool_alloc(row->size));
    if (!ex) return nullptr;
    ShotRecord* shot = &ex->shot;
    const AnglePair angles = pair ? *pair : AnglePair{0, 0};
    shot->type_id = u16(id);
    shot->state = row->entry;
    shot->parameter = parameter;
    if (anchor) {
        std::memcpy(ex->base, position, sizeof ex->base);
        ex->anchor = addr32(anchor);
    } else {
        std::memcpy(shot->position, position, sizeof shot->position);
        std::memcpy(ex->base, &g_zero_vector, sizeof ex->base);
        ex->anchor = 0;
    }
    ex->extra2 = extra2;
    // The aim point: the anchor's position (after its state word, slot and
    // serial and one more word, as in enemy and effect records) plus the
    // given x and y, or the record's own position.
    i32 x = shot->position[0], y = shot->position[1];
    if (anchor && aim) {
        i32 p[2];
        std::memcpy(p, static_cast<const u8*>(anchor) + 12, sizeof p);
        x = p[0] + position->x;
        y = p[1] + position->y;
    }
    if (aim) {
        ex->aim_kind = aim;
    } else {
        const u32 kind = (parameter >> 16) & 0xF;
        ex->aim_kind = u16(kind > 4 ? kind % 5 : kind);
    }
    if (!set_angle(shot, aim_point(x, y, shot->position[2]), aim != 0, near_check, angles.angle)) return nullptr;
    finish(shot, angles, g_shot_ex_speeds, speed_class, extra);
    return ex;
}

i32 shot_explode(void* record) {
    ShotRecord* shot = static_cast<ShotRecord*>(record);
    const LongVector position{shot->position[0], shot->position[1], shot->position[2]};
    const LongVector velocity{shot->velocity[0], shot->velocity[1], shot->velocity[2]};
    spawn_effect_at(u32(kEffectSilent) << 16 | kEffectShotBurst, &position, &velocity, 2048, -16);
    shot->state = nullptr;
    return 0;
}
