/*
 * Creates effect records in a pool whose memory and extra types depend on the stage, and runs
 * them. The spawn functions build on each other: spawn_effect finds the type and allocates,
 * spawn_effect_at fills in the placement, and the world variants first convert playfield
 * coordinates through the camera. A spawn can return null at each level, and the result is passed
 * up unchanged. A stage or empty init has to set the heap before anything is spawned.
 */
#include "game/play/pools/effect_pool.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/draw2d/transition.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"

namespace {

constexpr u32 kSlotAt = offsetof(EffectRecord, slot);
// The kill flash of a special attack's destruction: transition type 6 on
// layer 2.
constexpr i32 kKillFlashTransition = 6;

StageTableDescriptor* descriptor(i32 stage_id) {
    return stage_id >= 0 && stage_id < kStageIdCount ? &g_effect_stage_tables[stage_id] : nullptr;
}

void store(i32 out[3], const LongVector* v) {
    if (v) std::memcpy(out, v, 12);
    else std::memset(out, 0, 12);
}

// The playfield position and second vector turned into world coordinates.
void to_world(const LongVector* position, const LongVector* second, bool add_motion, LongVector* world_position,
              LongVector* world_second) {
    const i32 p[3] = {position->x, position->y, position->z};
    i32 w[3];
    camera_to_world(w, p);
    *world_position = {w[0], w[1], w[2]};
    // A missing second vector counts as zero, but with add_motion it still takes on the camera's
    // motion.
    LongVector s = second ? *second : LongVector{0, 0, 0};
    if (add_motion) {
        s.x += g_camera_state.motion_camera[0];
        s.y += g_camera_state.motion_camera[1];
        s.z += g_camera_state.motion_camera[2];
    }
    s = {s.x >> 5, s.y >> 5, s.z >> 5};
    LongVector turned;
    apply_matrix_long(&g_camera_rotation, &s, &turned);
    i32 t[3] = {turned.x, turned.y, turned.z};
    geometry_to_world_units(t);
    *world_second = {t[0], t[1], t[2]};
}

}  // namespace

ObjectTypeEntry g_effect_types[kEffectTypeRows] = {};
StageTableDescriptor g_effect_stage_tables[kStageIdCount] = {};
EffectPoolState g_effect_pool = {};

namespace {

// This constant exists for its initializer: the comma expression registers the stage tables with
// the object pool while the globals are being set up.
const bool g_areas_set = (object_pool::set_stage_areas(object_pool::kPoolEffects, g_effect_stage_tables), true);

}  // namespace

void effect_pool_stage_init() {
    const StageTableDescriptor* d = descriptor(g_stage_id);
    // A stage id outside the table gives no rows and an area of size 0, which leaves only
    // g_effect_types for finding a type.
    g_effect_pool.rows = d ? d->rows : nullptr;
    g_effect_pool.row_count = d ? d->row_count : 0;
    g_effect_pool.heap = object_pool::format_area(object_pool::kPoolEffects, d ? d->base : 0, d ? d->size : 0, true);
}

void effect_pool_init_empty() {
    g_effect_pool.heap = object_pool::format_area(object_pool::kPoolEffects, 0, 0, false);
}

void effect_pool_run() {
    object_pool::run(g_effect_pool.heap.get(), kSlotAt, [](void*) {});
}

EffectRecord* spawn_effect(u32 id) {
    const ObjectTypeEntry* row = object_pool::type_row(id & 0xFFFF, g_effect_types, kEffectTypeRows,
                                                       g_effect_pool.rows.get(), g_effect_pool.row_count);
    // A row smaller than EffectRecord is refused, since the field writes that follow would run
    // past the allocation.
    if (!row || row->size < sizeof(EffectRecord)) return nullptr;
    auto* e = static_cast<EffectRecord*>(
        object_pool::alloc(g_effect_pool.heap.get(), row->size, kSlotAt, &g_effect_pool.serial, false));
    if (!e) return nullptr;
    e->type_id = u16(id);
    // Only the type and the first state are set here; placement, scale and flags are up to the
    // caller, as in spawn_effect_at.
    e->state = row->entry;
    return e;
}

EffectRecord* effect_from_slot(i32 slot) {
    return static_cast<EffectRecord*>(object_pool::from_slot(g_effect_pool.heap.get(), slot));
}

EffectRecord* effect_from_handle(const ObjectHandle* handle) {
    return static_cast<EffectRecord*>(object_pool::from_handle(g_effect_pool.heap.get(), handle, kSlotAt));
}

void effect_handle_store(ObjectHandle* out, const EffectRecord* effect) {
    object_pool::handle_store(out, effect, kSlotAt);
}

EffectRecord* spawn_effect_at(u32 id_flags, const LongVector* position, const LongVector* second, u16 scale,
                              i16 depth_bias) {
    EffectRecord* e = spawn_effect(id_flags);
    if (!e) return nullptr;
    store(e->position, position);
    store(e->second, second);
    e->depth_bias = depth_bias;
    e->scale = scale;
    // The two halves of id_flags part here: 0x00020005 is type 5 with flags 2.
    e->flags = u16(id_flags >> 16);
    e->work = 0;
    return e;
}

EffectRecord* spawn_effect_at_rotated(u32 id_flags, const LongVector* position, const LongVector* second,
                                      const u16 angles[3], u16 scale, i16 depth_bias) {
    EffectRecord* e = spawn_effect_at(id_flags, position, second, scale, depth_bias);
    if (e) std::memcpy(e->angles, angles, sizeof e->angles);
    return e;
}

EffectRecord* spawn_effect_at_world(u32 id_flags, const LongVector* position, const LongVector* second, u16 scale,
                                    i16 depth_bias) {
    // The flag says the vectors are in world coordinates already, and setting it after the
    // conversion keeps them from being converted twice. Without it position must not be null,
    // because to_world reads it.
    if (id_flags & kEffectIdWorld) return spawn_effect_at(id_flags, position, second, scale, depth_bias);
    LongVector p, s;
    to_world(position, second, true, &p, &s);
    return spawn_effect_at(id_flags | kEffectIdWorld, &p, &s, scale, depth_bias);
}

EffectRecord* spawn_effect_at_world_rotated(u32 id_flags, const LongVector* position, const LongVector* second,
                                            const u16 angles[3], u16 scale, i16 depth_bias) {
    if (id_flags & kEffectIdWorld)
        return spawn_effect_at_rotated(id_flags, position, second, angles, scale, depth_bias);
    LongVector p, s;
    // Unlike in the version without angles, the camera's motion is not added to the second vector.
    to_world(position, second, false, &p, &s);
    Matrix m{};
    // The stored angles have 65536 to a turn and the matrix takes 4096, so 16384 becomes 1024, a
    // quarter turn.
    rot_matrix_zyx(angles[2] / 16, angles[1] / 16, angles[0] / 16, &m);
    multiply_matrix_left(&m, &g_camera_rotation);
    i16 yaw_pitch[2];
    vector_to_angles_playfield(&m, yaw_pitch);
    // Only two angles can be read back from the turned matrix. They are scaled up by 16 again, and
    // the first of the three becomes 0.
    const u16 turned[3] = {0, u16(yaw_pitch[1] * 16), u16(yaw_pitch[0] * 16)};
    return spawn_effect_at_rotated(id_flags | kEffectIdWorld, &p, &s, turned, scale, depth_bias);
}

// The bits land in the record's flags once the id is shifted down by 16: ship type 2 gives 0x40000
// here and 4 there.
u32 ship_style_bits() { return u32(u16(g_players[0].ship_type)) << 17; }

namespace {

using Spawner = EffectRecord* (*)(u32, const LongVector*, const LongVector*, u16, i16);

EffectRecord* destruction(Spawner spawn, const LockTarget* target, u32 id_flags, const LongVector* position,
                          const LongVector* second, u16 scale, i16 depth_bias) {
    // A kill by the special adds a ring, a flash unless the setting forbids it, and a shake to the
    // ordinary effect. The ring keeps the caller's upper flags but not the ship bits, and its
    // pointer is dropped: the caller gets only the ordinary effect, or null.
    if (target_hit_by_special(target)) {
        spawn((id_flags & 0xFFFF0000u) + kEffectShockRing, position, second, scale, depth_bias);
        if (!(g_settings.flags & kSettingsAltPacks)) transition_start_unique(kKillFlashTransition, 0, 2);
        screen_shake_start();
    }
    return spawn(id_flags | ship_style_bits(), position, second, scale, depth_bias);
}

}  // namespace

EffectRecord* spawn_destruction_effect(const LockTarget* target, u32 id_flags, const LongVector* position,
                                       const LongVector* second, u16 scale, i16 depth_bias) {
    return destruction(spawn_effect_at, target, id_flags, position, second, scale, depth_bias);
}

EffectRecord* spawn_destruction_effect_world(const LockTarget* target, u32 id_flags, const LongVector* position,
                                             const LongVector* second, u16 scale, i16 depth_bias) {
    return destruction(spawn_effect_at_world, target, id_flags, position, second, scale, depth_bias);
}
