/*
 * Spawns, feeds and draws a row of flat semi-transparent squares that lengthens with time. The
 * creator stores count, spacing and interval in the spawned record, and init relies on count to
 * prepare two packets per square. After init, a feed has to precede each run: it writes the pose
 * and colours and raises set, then the run draws, advances growth and pulse, and lowers set. A run
 * that finds set at 0 ends the effect.
 */
#include "game/enemies/shots/ring_effect.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"

namespace {

constexpr i16 kDefaultCount = 8, kDefaultSpacing = 256, kDefaultInterval = 20;
constexpr u32 kModePage = 0x20;  // semi-transparency mode 1: back + front
constexpr i16 kHalfSide = 64;

RingEffectRecord& ring(void* record) { return *static_cast<RingEffectRecord*>(record); }

// Compares the address of row 0's entry with the ring's init, so a missing or empty table also
// counts as another type.
bool stage_row0_is_ring() {
    const ObjectTypeEntry* rows = g_effect_pool.rows.get();
    return rows && g_effect_pool.row_count > 0 && rows[0].entry.addr == fn_addr32(&ring_effect_init);
}

}  // namespace

void ring_effect_create(ObjectHandle* out, i16 count, i16 spacing, i16 interval) {
    // Row 0 of another stage may be a smaller type: the ring's fields would
    // lie past its record.
    auto* r = stage_row0_is_ring() ? reinterpret_cast<RingEffectRecord*>(spawn_effect(stage_type_id(0))) : nullptr;
    if (!r) {
        out->slot = kNoSlot;
        return;
    }
    // The cap keeps 2 x count within the 32 packets of the record.
    r->count = count == 0 ? kDefaultCount : std::min<i16>(count, kRingSquaresMax);
    r->spacing = spacing == 0 ? kDefaultSpacing : spacing;
    r->interval = interval == 0 ? kDefaultInterval : interval;
    effect_handle_store(out, &r->header);
}

i32 ring_effect_set(ObjectHandle* handle, const LongVector* position, u16 angle, const u8 colour[3], i16 scale,
                    i16 bias) {
    auto* r = reinterpret_cast<RingEffectRecord*>(effect_from_handle(handle));
    if (!r || r->set) return 0;
    EffectRecord& h = r->header;
    h.position[0] = position->x;
    h.position[1] = position->y;
    h.position[2] = position->z;
    world_to_geometry_units(h.position);
    r->angle = angle;
    h.scale = u16(scale < 1 || scale == 32767 ? 4096 : scale);
    h.depth_bias = bias;
    const i32 period = 2 * r->interval;
    // The quads of both buffers are coloured. The pulse sets the brightness: with interval 20, a
    // pulse of 20 over the period of 40 turns a component of 200 into 100.
    for (i32 i = 0; i < 2 * r->count; ++i) {
        PacketF4& q = r->quads[i];
        q.r = u8(colour[0] * r->pulse / period);
        q.g = u8(colour[1] * r->pulse / period);
        q.b = u8(colour[2] * r->pulse / period);
    }
    r->set = 1;
    return 1;
}

i32 ring_effect_init(void* record) {
    RingEffectRecord& r = ring(record);
    for (i32 i = 0; i < 2 * r.count; ++i) {
        init_flat_quad_packet(&r.quads[i]);
        set_packet_semi_transparent(&r.quads[i], 1);
        set_draw_mode_prim(r.modes[i], kModePage);
    }
    r.angle = 0;
    r.shown = r.frame = 0;
    r.set = 0;
    r.pulse = r.interval;
    r.header.state = ring_effect_run;
    return 0;
}

i32 ring_effect_run(void* record) {
    RingEffectRecord& r = ring(record);
    EffectRecord& h = r.header;
    if (!r.set) {
        h.state = nullptr;
        return 0;
    }
    Matrix square = g_identity_matrix;
    const LongVector s{h.scale, h.scale, 4096};
    scale_matrix(&square, &s);
    Matrix turn;
    rot_matrix_z(r.angle / 16, &turn);
    multiply_matrix_left(&square, &turn);

    static constexpr ShortVector kCorners[4] = {
        {kHalfSide, kHalfSide, 0, 0}, {-kHalfSide, kHalfSide, 0, 0}, {kHalfSide, -kHalfSide, 0, 0},
        {-kHalfSide, -kHalfSide, 0, 0}};
    const u32 b = g_packet_buffer_index & 1;
    for (i32 k = 0; k < r.shown; ++k) {
        // The offset is turned but not scaled, so scale changes the size of a square and not the
        // gap between centres: with spacing 256, square 3 lies 768 units out.
        const LongVector along{r.spacing * k, 0, 0};
        LongVector offset;
        apply_matrix_long(&turn, &along, &offset);
        square.t[0] = h.position[0] + offset.x;
        square.t[1] = h.position[1] + offset.y;
        square.t[2] = h.position[2] + offset.z;
        setup_object_play(&square);
        PacketF4& q = r.quads[2 * k + b];
        i32 cue = 0;
        u32 flag = 0;
        i32 depth = project_four(&kCorners[0], &kCorners[1], &kCorners[2], &kCorners[3], &q.xy0, &q.xy1, &q.xy2,
                                 &q.xy3, &cue, &flag);
        // After the clamp the index depth / 4 lies in 1..4095.
        depth = std::clamp(depth + h.depth_bias, 4, 16383);
        PacketTag* entry = &g_current_ot[depth / 4];
        ot_add_packet(entry, &q);
        // Added to the same entry after the quad, so it is drawn first and its blending mode
        // applies to the quad.
        ot_add_packet(entry, r.modes[2 * k + b]);
    }
    // Frame 0 draws nothing and raises shown to 1. With interval 20 the next squares are added at
    // frames 20, 40 and so on, an eighth at 140.
    if (r.shown < r.count && r.frame % r.interval == 0) ++r.shown;
    ++r.frame;
    const i16 old = r.pulse;
    r.pulse = i16(old > 2 * r.interval ? 1 : old + 1);
    r.set = 0;
    return 0;
}
