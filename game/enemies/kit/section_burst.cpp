/*
 * Stages the break-up of large enemy sections and supplies the setup, culling and spawning steps
 * around it. A SectionBurst carries the frame, step and angle from call to call:
 * section_burst_step counts frames and places puffs until it reports the end, and
 * section_burst_final continues from the same angle for the closing blast. Routines that cannot go
 * on, or have finished their work, clear the record's state, so callers must check the result
 * before using the record further.
 */
#include "game/enemies/kit/section_burst.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/model.h"
#include "game/render/rotation.h"
#include "game/render/visibility.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

// The offsets are cut to 16 bits before the rotation, so they must fit that range; the rotated
// result is scaled by 32 to meet an origin in world units.
LongVector turned(const Matrix& rotation, i32 x, i32 y, i32 z, const LongVector& origin) {
    const ShortVector v{i16(x), i16(y), i16(z), 0};
    LongVector p{};
    apply_matrix(&rotation, &v, &p);
    return {p.x * 32 + origin.x, p.y * 32 + origin.y, p.z * 32 + origin.z};
}

}  // namespace

void section_smoke(const SmokeLook& smoke, u16 angle, const LongVector& at, const LongVector* velocity) {
    // The masked angle picks the colour and its address is passed on, so the ramp needs an entry
    // for each index the mask allows.
    spawn_sprite_effect_sized_moving(&at, velocity, smoke.size, &smoke.ramp[angle & smoke.ramp_mask], smoke.scale1,
                                     smoke.scale2, kSmokeFlags);
}

BurstTick section_burst_step(SectionBurst* b, const BurstStyle& s, const Matrix& rotation, const LongVector& origin,
                             const LongVector* velocity) {
    const i16 old_frame = b->frame;
    b->frame = i16(b->frame + 1);
    // From frame 0, the first five calls do nothing; the sixth raises the count to 6, so an
    // end_frame below 6 would be missed.
    if (old_frame < 5) return BurstTick::kQuiet;
    // Comes before the parity test, so an even end_frame still ends the burst when puffs fall on
    // odd counts only.
    if (b->frame == s.end_frame) return BurstTick::kEnd;
    if (!s.every_count && (b->frame & 1) == 0) return BurstTick::kQuiet;

    const u16 old_step = b->step;
    // The rows repeat by step: with 3 rows, step 7 uses row 1.
    const SectionBurstRow* row = &s.rows[old_step % s.row_count];
    if (s.parity_step) {
        const u32 parity = g_frame_parity & 1;
        // Odd frames read a second set of rows right behind the first, so the table must hold
        // twice row_count entries. The step advances on those frames only.
        row += parity * s.row_count;
        b->step = u16(old_step + parity);
        b->angle = (b->step & 1) ? u16(library_rand()) : u16(b->angle + 2048);
    } else {
        b->step = u16(old_step + 1);
        // An odd step draws a fresh angle and an even one turns by 2,048, half of the 4,096 turn,
        // so puffs come in opposite pairs: 300 is followed by 2348.
        b->angle = (old_step & 1) ? u16(library_rand()) : u16(b->angle + 2048);
    }
    const i32 radius = s.radius != 0 ? s.radius : row->radius;
    // Drawn even when the radius is 0, so the random sequence advances by the same amount either
    // way.
    const i32 draw = library_rand();
    // The test avoids a remainder by zero; otherwise the distance is below the radius.
    const i32 r = radius > 0 ? draw % radius : 0;
    const i32 a = b->angle & 0xFFF;
    // Sine and cosine are 4,096 for 1.0: a distance of 100 at cosine 2048 adds 50. The low eight
    // angle bits spread the depth.
    const LongVector point = turned(rotation, row->x + ((fixed_cos(a) * r) >> 12), row->y + ((fixed_sin(a) * r) >> 12),
                                    row->z + s.z_sign * (b->angle & 255) + s.z_bias, origin);
    const LongVector zero{};
    const u16 scale = u16((b->angle & s.scale_mask) + row->scale_base);
    if (s.flame_style != 0)
        spawn_effect_type37(&point, scale, row->parameter, s.flame_style);
    else
        spawn_effect_at((b->step & 15) == 0 ? s.id_marked : s.id_plain, &point, &zero, scale, row->parameter);
    if (s.smoke != nullptr && (b->step & 7) == 0) {
        // The changed angle moves the smoke's ramp index on by one and also carries over to the
        // next puff.
        b->angle = u16(b->angle + 1);
        section_smoke(*s.smoke, b->angle, point, velocity);
    }
    return BurstTick::kPuff;
}

// Returns the blast's world point so the caller can place more there.
LongVector section_burst_final(SectionBurst* b, const BurstFinal& f, const SmokeLook& smoke, const Matrix& rotation,
                               const LongVector& origin, const LongVector* velocity) {
    const LongVector point = turned(rotation, f.at[0], f.at[1], f.at[2], origin);
    const LongVector zero{};
    spawn_effect_at(kBurstBlast, &point, &zero, f.scale, f.parameter);
    if (f.vibration_strength != 0) vibration_request(f.vibration_strength, f.vibration_frames);
    b->angle = u16(b->angle + 1);
    section_smoke(smoke, b->angle, point, velocity);
    return point;
}

namespace {

template <class Entry>
bool models_build(EnemyRecord* e, ModelInstance* first, const Entry* entries, i32 count, i32 file) {
    for (i32 k = 0; k < count; ++k) {
        auto* model = reinterpret_cast<ModelData*>(resource_entry(file, i32(entries[k])));
        if (!model_instance_build(&first[k], model, 0)) {
            // The count includes the instance that failed: a failure at index 2 frees three.
            model_instances_free(first, k + 1);
            e->state = nullptr;
            return false;
        }
    }
    return true;
}

}  // namespace

bool section_models_build(EnemyRecord* e, ModelInstance* first, const i16* entries, i32 count, i32 file) {
    return models_build(e, first, entries, count, file);
}
bool section_models_build(EnemyRecord* e, ModelInstance* first, const u16* entries, i32 count, i32 file) {
    return models_build(e, first, entries, count, file);
}

// The range excludes end: with first 2 and end 5, a parameter of 0x34 gives 4, while 0x35 ends the
// record and gives -1.
i32 section_variant(EnemyRecord* e, u32 first, u32 end) {
    const u32 v = e->parameter & 15;
    if (v >= first && v < end) return i32(v);
    e->state = nullptr;
    return -1;
}

SectionView section_view(const Matrix& m, const i16 box[6], u8* seen) {
    if (object_box_on_screen(&m, box)) {
        *seen = 1;
        return SectionView::kDraw;
    }
    // An object that has not been seen yet is never reported gone, so it can start outside the
    // screen and move in.
    if (*seen && g_frame_mod4 != 0 && !object_on_screen(&m, box)) return SectionView::kGone;
    return SectionView::kHidden;
}

void section_matrix(const EnemyRecord& e, Matrix* m) {
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, m);
    for (int i = 0; i < 3; ++i) m->t[i] = e.position[i] >> 5;
}

i32 section_spawn_pieces(void* spawner, u32 type_id, const u32* parameters, i32 count) {
    for (i32 k = 0; k < count; ++k) {
        EnemyRecord* piece = spawn_enemy(type_id);
        // A failed spawn is skipped without shifting the rest, so each later piece keeps its own
        // parameter.
        if (piece != nullptr) piece->parameter = parameters[k];
    }
    static_cast<EnemyRecord*>(spawner)->state = nullptr;
    return 0;
}
