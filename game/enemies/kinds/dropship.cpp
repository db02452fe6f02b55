/*
 * Runs a carrier ship from its entry through a hover, in which it releases its enemies, to its
 * escape or its destruction. The descent installs the hover when z reaches the copy's height; both
 * apply lock-on damage first, and a kill leads through the death start to 80 dying frames and a
 * last blast. The hover and release timers pace the releases, and the dying states reuse the first
 * as their frame counter. Moving and drawing are one step, which also refreshes the matrix and
 * screen point that the next frame's ring and off-screen code read.
 */
#include "game/enemies/kinds/dropship.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/shots/ring_effect.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// The column is the carried count less one, so a ship reads its row from right to left: row 4 with
// six aboard begins at 0xB400 and ends at 0xCC00.
constexpr u16 kReleaseTable[kDropshipReleaseRows][6] = {
    {0, 0, 0, 0, 0, 0},
    {0xB400, 0xCC00, 0xB800, 0xC800, 0xBC00, 0xC400},
    {0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000},
    {0xC001, 0xC001, 0xC001, 0xC001, 0xC001, 0xC001},
    {0xCC00, 0xC800, 0xC400, 0xBC00, 0xB800, 0xB400},
    {0xC000, 0xC001, 0xC000, 0xC001, 0xC000, 0xC001},
};
constexpr u32 kFlashPairs[] = {clut_pair(0x403B, 0x407B), clut_pair(0x40BB, 0x40FB), clut_pair(0x403C, 0x407C), 0};
constexpr i8 kFlashParts[] = {0, -1};
constexpr u8 kRingColour[3] = {0xFF, 0x7F, 0xFF};
constexpr i32 kRingPoints[2][3] = {{-150, -150, -50}, {-150, 150, -50}};
constexpr u16 kRingAngles[2] = {51200, 47104};
// From this upward speed on, the hover neither accelerates further nor feeds the rings.
constexpr i32 kClimbTop = 768;

DropshipRecord& rec(void* record) { return *static_cast<DropshipRecord*>(record); }
const DropshipRow& row_of(const DropshipRecord& d) { return kDropshipRows[d.copy]; }
LongVector position_of(const DropshipRecord& d) {
    return {d.header.position[0], d.header.position[1], d.header.position[2]};
}
LongVector velocity_of(const DropshipRecord& d) {
    return {d.header.velocity[0], d.header.velocity[1], d.header.velocity[2]};
}
u32 release_row(u32 parameter) { return (parameter >> 16) & 15; }

i32 die(DropshipRecord& d) {
    d.header.state = dropship_death_start;
    return 1;
}

// Keeps the rings at two points fixed to the hull. It runs before the frame's move, so matrix and
// position both date from the last draw and match.
void feed_rings(DropshipRecord& d) {
    for (int k = 0; k < 2; ++k) {
        if (d.rings[k].slot < 0) continue;
        const LongVector v{kRingPoints[k][0], kRingPoints[k][1], kRingPoints[k][2]};
        LongVector p;
        apply_matrix_long(&d.matrix, &v, &p);
        // The matrix works in units 32 times coarser than positions, so an offset of 150 becomes
        // 4,800 before the ship's position is added.
        p.x = p.x * 32 + d.header.position[0];
        p.y = p.y * 32 + d.header.position[1];
        p.z = p.z * 32 + d.header.position[2];
        ring_effect_set(&d.rings[k], &p, kRingAngles[k], kRingColour, 2560, 0);
    }
}

}  // namespace

void dropship_move_draw(DropshipRecord& d) {
    EnemyRecord& e = d.header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // A destroyed ship keeps its negative hit points, so the wreck is still moved and drawn but no
    // longer offers a hit sphere or a lock-on target.
    if (d.target.hit_points >= 0) {
        shape_submit_sphere(&d.sphere);
        target_update(&d.target);
    }
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &d.matrix);
    for (int i = 0; i < 3; ++i) d.matrix.t[i] = e.position[i] >> 5;
    setup_object_play_lit(&d.matrix);
    model_draw_biased(&d.model, row_of(d).draw_bias);
}

// Lock-on damage: 0 when it destroyed the ship, else 1.
i32 dropship_damage(DropshipRecord& d) {
    LockTarget& t = d.target;
    const bool locked = (t.frame_flags & kTargetKillerMask) != 0;
    if (locked) {
        t.hit_points -= t.damage;
        // Exactly 0 hit points still survives: a ship of 1,023 falls at 1,024 damage.
        if (t.hit_points < 0) {
            target_release_locks(&t);
            enemy_destroyed_by_lock(&d.header, t.frame_flags, 0x30000);
            target_award_score(&t, 1000);
            const LongVector at = position_of(d), v = velocity_of(d);
            spawn_destruction_effect(&t, kEffectExplosionSprite2, &at, &v, 8192, -64);
            return 0;
        }
    }
    // A hit on the sphere only makes the ship flash; no hit points are taken for it.
    model_parts_flash_pairs(&d.flash_state, &d.model, locked || d.sphere.result != 0, kFlashPairs, kFlashParts);
    return 1;
}

void dropship_release(DropshipRecord& d) {
    const LongVector at = position_of(d);
    spawn_enemy_at(row_of(d).released_type, &at, dropship_release_parameter(d.header.parameter, d.carried), 0);
}

// 1 when it left the screen (escaped; the end installed). The screen point
// is the last drawn frame's: a ship that reached its hover before it was
// ever drawn has none yet.
i32 dropship_offscreen(DropshipRecord& d) {
    const LockTarget& t = d.target;
    // The descent sets the timer to 0 on entering the hover, so the first hover frame passes
    // untested. There is no limit for large screen y, so a ship beyond that edge is not ended.
    if (d.hover_timer == 0 || (t.screen_x >= -180 && t.screen_x <= 180 && t.screen_y >= -140)) return 0;
    target_release_locks(&d.target);
    enemy_escaped(&d.header);
    d.header.state = dropship_end_next_frame;
    return 1;
}

i32 dropship_end_next_frame(void* record) { return kind_end_next_frame<kDropshipTail>(record); }

u32 dropship_release_parameter(u32 parameter, i32 carried) {
    const u32 row = release_row(parameter);
    // The carried count must be at least 1. In row 1, six aboard picks 0xC400 and one aboard
    // 0xB400; seven wraps round to the first column.
    u32 value = row == 0 || row >= kDropshipReleaseRows ? 0 : kReleaseTable[row][u32(carried - 1) % 6];
    if (carried == 1) value |= parameter & kItemBitsMask;
    return value;
}

i32 dropship_init(void* record, DropshipCopy copy) {
    DropshipRecord& d = rec(record);
    EnemyRecord& e = d.header;
    const u32 p = e.parameter;
    // row_of depends on this index, so it is stored before another function can ask for the row.
    d.copy = u8(copy);
    if (release_row(p) >= kDropshipReleaseRows) {
        e.state = nullptr;  // out of the table: ends unseen and uncounted
        return 0;
    }
    const DropshipRow& row = kDropshipRows[copy];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, row.model_entry));
    if (!kind_models_build(&e, &d.model, 1, model)) return 0;
    const LongVector* at = reinterpret_cast<const LongVector*>(e.position);
    shape_init_sphere(&d.sphere, at, row.sphere_radius);
    target_init(&d.target, at, row.hit_points, row.target_radius);
    // An x of 0 asks for a random place: a random number from 0 to 32,767 gives -65,535 to 65,533.
    if (e.position[0] == 0) e.position[0] = library_rand() * 4 - 65535;
    i32 y = e.position[1];
    // Modes 0 and 2 replace the spawn y with the one for a screen row. The depth of -512 passed
    // along is z -16,384 in units of 32, and the factor 32 brings the result back to position
    // units.
    switch (p & 15) {
        case 0:
            e.position[2] = -16384;
            screen_row_to_playfield(184, -512, &y);
            y *= 32;
            e.angles[1] = 0;
            break;
        // Later states add 128 per frame until the angle is exactly 0, here after 48 steps, so a
        // start angle must be a multiple of 128.
        case 1: e.angles[1] = u16(-6144); break;
        case 2:
            e.position[2] = -16384;
            screen_row_to_playfield(376, -512, &y);
            y *= 32;
            e.angles[1] = 0;
            break;
        default: break;
    }
    e.position[1] = y;
    e.angles[0] = 0;
    e.angles[2] = 16384;
    e.velocity[0] = e.velocity[1] = 0;
    e.velocity[2] = 384;
    d.flash_state = -1;
    d.hover_timer = d.release_timer = 0;
    const i16 interval = i16((p >> 20) & 0xFF);
    d.interval = interval ? interval : kDropshipDefaultInterval;
    d.carried = i16((p >> 8) & 0xFF);
    // A slot of -1 makes the ring code skip the handle until a ring has been created.
    d.rings[0] = d.rings[1] = ObjectHandle{-1, 0};
    if (d.carried) e.velocity[1] = 576;
    enemy_appeared(&e);
    e.state = dropship_descend;
    return 0;
}

// The copies weigh apart on the gauge.
const std::array<EnemyKindRows, kDropshipCopyCount> g_dropship_rows = {
    EnemyKindRows{kDropshipRows[kDropshipStage2].stage, kDropshipRows[kDropshipStage2].enemy_row,
                  kind_copy_entry<dropship_init, kDropshipStage2>, sizeof(DropshipRecord), 0x50000, nullptr, 0},
    EnemyKindRows{kDropshipRows[kDropshipStage3].stage, kDropshipRows[kDropshipStage3].enemy_row,
                  kind_copy_entry<dropship_init, kDropshipStage3>, sizeof(DropshipRecord), 0x30000, nullptr, 0},
};

i32 dropship_descend(void* record) {
    DropshipRecord& d = rec(record);
    EnemyRecord& e = d.header;
    if (!dropship_damage(d)) return die(d);
    const i32 height = row_of(d).hover_height;
    // Entry modes 0 and 2 start at z -16,384, which already meets both copies' heights, so they go
    // to the hover on the first call without being drawn here.
    if (e.position[2] >= height) {
        e.position[2] = height;
        e.velocity[2] = 0;
        // Only the hover timer restarts; the release timer keeps the frames of the descent.
        d.hover_timer = 0;
        e.state = dropship_hover;
        return 1;
    }
    // The braking band is reached by the stage 2 copy alone: stage 3 hovers at -98,304 and has
    // left this state before z gets this far.
    if (e.position[2] >= -49152) {
        if (e.velocity[2] > 96) e.velocity[2] -= e.velocity[2] / 32;
        if (e.velocity[1] < 288) e.velocity[1] += 16;
        if (e.angles[1] != 0) e.angles[1] = u16(e.angles[1] + 128);
    } else if (e.velocity[2] < 896) {
        e.velocity[2] += 16;
    }
    ++d.hover_timer;
    ++d.release_timer;
    dropship_move_draw(d);
    return 0;
}

i32 dropship_hover(void* record) {
    DropshipRecord& d = rec(record);
    EnemyRecord& e = d.header;
    if (!dropship_damage(d)) return die(d);
    if (dropship_offscreen(d)) return 1;
    // The release timer is past any interval by hover frame 301, so the first enemy leaves then.
    // With the default interval of 45 the next ones follow every 46 frames, at 347, 393 and so on.
    if (d.hover_timer > kDropshipFirstRelease && d.release_timer > d.interval && d.carried > 0) {
        dropship_release(d);
        // The release parameter is computed from the count including the enemy that leaves, so the
        // decrement must come after the release.
        --d.carried;
        d.release_timer = 0;
    }
    // The test for equality creates the rings once.
    if (d.hover_timer == kDropshipRingFrame && d.carried > 0 && g_stage_id == kStage3)
        for (ObjectHandle& ring : d.rings) ring_effect_create(&ring, 0, 256, 0);
    if (e.velocity[1] < kClimbTop) {
        feed_rings(d);
        const bool stage2 = g_stage_id == kStage2;
        // Stage 2 gains speed up to 304 whatever it carries. Stage 3 waits until it is empty; from
        // 576 it then needs 24 frames to reach the top speed.
        if (stage2 ? e.velocity[1] < 304 : d.carried == 0) e.velocity[1] += 8;
    }
    // Finishes the turn of entry mode 1. For stage 3 all of it happens here, since its descent
    // does not reach the band that turns the ship.
    if (e.angles[1] != 0) e.angles[1] = u16(e.angles[1] + 128);
    ++d.hover_timer;
    ++d.release_timer;
    dropship_move_draw(d);
    return 0;
}

i32 dropship_death_start(void* record) {
    DropshipRecord& d = rec(record);
    vibration_request(128, 8);
    // The dying state counts its frames from 0 in this timer.
    d.hover_timer = 0;
    d.header.state = dropship_dying;
    return 1;
}

i32 dropship_dying(void* record) {
    DropshipRecord& d = rec(record);
    EnemyRecord& e = d.header;
    const i16 timer = d.hover_timer;
    const LongVector v = velocity_of(d);
    if (timer == kDropshipDyingFrames) {
        const LongVector at = position_of(d);
        spawn_effect_at_world(1, &at, &v, 8192, -384);
        spawn_effect_at_world(17, &at, &v, 20480, -384);
        const u32 colour = g_game_mode == 0 ? 0x4878B0u : g_stage_id == kStage2 ? 0x4058B0u : 0x386858u;
        spawn_effect_at_point(&at, &v, 16, &colour, 8192, 8192, 8);
        se_play(1, 44);
        vibration_request(144, 8);
        e.state = dropship_end_next_frame;
        return 1;
    }
    if (timer % 8 == 0) {
        // The mask leaves out bit 12, so dx falls in 0 to 4,095 or 8,192 to 12,287, while dy
        // covers 0 to 8,191. The signs are drawn separately.
        i32 dx = library_rand() & 0x2FFF, dy = library_rand() & 0x1FFF;
        if (library_rand() & 1) dx = -dx;
        if (library_rand() & 1) dy = -dy;
        const LongVector a{e.position[0] + dx, e.position[1] + dy, e.position[2]};
        spawn_effect_at(timer % 32 == 0 ? 34u : 34u | 0x80000000u, &a, &v, 12288, -32);
        // A smaller burst appears at the mirrored point, except on frames 0, 24, 48 and 72.
        if (timer % 12 != 0) {
            const LongVector b{e.position[0] - dx, e.position[1] - dy, e.position[2]};
            spawn_effect_at(1, &b, &v, 3072, -256);
        }
    }
    model_parts_flash_pairs(&d.flash_state, &d.model, 0, kFlashPairs, kFlashParts);
    ++d.hover_timer;
    // The release timer no longer advances, so its parity picks one direction of roll for the
    // whole fall.
    const i32 turn = (d.release_timer & 1) ? 1 : -1;
    e.angles[1] = u16(e.angles[1] + 64);
    e.angles[0] = u16(e.angles[0] + 64 * turn);
    e.angles[2] = u16(e.angles[2] + 32 * turn);
    // Over the 80 frames this adds up to -640, so a ship killed in its hover sinks faster and
    // faster.
    e.velocity[2] -= 8;
    dropship_move_draw(d);
    return 0;
}
