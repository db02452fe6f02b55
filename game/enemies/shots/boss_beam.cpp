/*
 * Draws a beam that its owner moves from frame to frame and lays collision shapes along it. The
 * entry builds the model instance and hands the record to the run state, which draws until it sees
 * the owner's stop request; the end state then holds the model for one more run before freeing it.
 * Owners reach the record through a handle, and set and stop just leave values there for the next
 * run to read. The palette functions stand apart: they work from the frame counter and touch no
 * beam record.
 */
#include "game/enemies/shots/boss_beam.h"

#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"

namespace {

// The edge lines' half width and the spheres' radius, per 4.12 of width.
constexpr i32 kEdgeHalfWidth = 163;
// The half width is in geometry units and the radius in world units, 32 to one, so 36 makes the
// spheres an eighth wider than the edge lines. At width 4,096 the half width is 163 and the radius
// 163 x 36 = 5,868, cut to 5,856.
constexpr i32 kSphereRadiusPerHalfWidth = 36;
// Ring spheres sit mid-ring on odd frames and at the ring's end on even ones.
constexpr i16 kSphereMidRing = 304;
// Edge points farther from the play plane than this stay unmapped.
constexpr i32 kEdgeMapDepth = 12288;
// The spheres' and edge lines' flags: an extra contact pass, no body and no
// weapon test; and their contact damage.
constexpr u8 kBeamShapeFlags = 0x6A;
constexpr u8 kBeamContactDamage = 2;
constexpr u16 kEdgeStride = sizeof(LongVector);

// Each copy's ring hull: one box of eight corners and six faces (outward
// normals, 256 = 1.0, and the byte offset of a corner on the face); the
// same values in every copy.
template <BeamCopy C>
struct RingHull {
    // Each box is 610 long against a ring spacing of 608, so neighbours overlap by 2 units and
    // leave no gap.
    static constexpr ShortVector kCorners[8] = {{0, 95, -98, 0},   {0, -106, 95, 0},   {0, -106, -98, 0},
                                                {0, 95, 95, 0},    {610, 95, -98, 0},  {610, -106, 95, 0},
                                                {610, -106, -98, 0}, {610, 95, 95, 0}};
    // Offsets count 8 bytes per corner: 40 is corner 5, whose x of 610 lies on the +x face.
    // Reordering the corners means changing these offsets too.
    static constexpr CollisionEdge kFaces[6] = {{256, 0, 0, 40},  {-256, 0, 0, 24}, {0, 0, -256, 0},
                                                {0, -256, 0, 16}, {0, 0, 256, 8},   {0, 256, 0, 24}};
    static const CollisionPolygonList kList;
};
template <BeamCopy C>
const CollisionPolygonList RingHull<C>::kList = {1, {{8, kCorners, 6, kFaces}}};

// Indexed by BeamCopy, so the order must follow that enum; the assert below checks only the count.
const CollisionPolygonList* const kRingHulls[] = {&RingHull<kBeamStage19>::kList, &RingHull<kBeamStage9>::kList,
                                                  &RingHull<kBeamStage6>::kList};
static_assert(std::size(kRingHulls) == kBeamCopyCount);

BeamRecord& rec(void* record) { return *static_cast<BeamRecord*>(record); }

// Gives null for a stale handle, so callers test the result before using it.
BeamRecord* beam_of(ObjectHandle* handle) { return reinterpret_cast<BeamRecord*>(shot_from_handle(handle)); }

// R (x, y, 0) of the transform (geometry units), and the point T + R (x, y, 0).
LongVector turned(const Matrix& m, i32 x, i32 y) {
    const ShortVector v{i16(x), i16(y), 0, 0};
    LongVector r;
    apply_matrix(&m, &v, &r);
    return r;
}
LongVector plus(const LongVector& a, const i32 (&t)[3]) { return {a.x + t[0], a.y + t[1], a.z + t[2]}; }
LongVector along(const Matrix& m, i32 x, i32 y) { return plus(turned(m, x, y), m.t); }

// Matrices and offsets stay in geometry units; sphere centres and edge points are turned into
// world units here, before they are mapped to the playfield.
LongVector to_world(const LongVector& v) { return {v.x * 32, v.y * 32, v.z * 32}; }

void end_record(BeamRecord& b) {
    b.header.state = nullptr;
    b.header.cancel_state = nullptr;
}

template <BeamCopy C>
void palette_cycle() {
    u16* buffer = g_beam_palette_buffer[C];
    // In frame 17 the start is 17 & 15 = 1, so entry 0 takes colour 1 and entry 15 wraps round to
    // colour 0.
    u16_copy_rotated(beam_palette_colours, buffer, i32(g_frame_counter & 15), kBeamPaletteSize);
    load_vram_rect(&kBeamPaletteRect, buffer, 1);
}

}  // namespace

const u16 beam_palette_colours[kBeamPaletteSize] = {0xFC6F, 0xFC90, 0xFCB2, 0xFC94, 0xFD12, 0xFD31,
                                                      0xFD52, 0xFD91, 0xFDB0, 0xFDF2, 0xF1B0, 0xE56E,
                                                      0xD92D, 0xCCEB, 0xC0A9, 0xB488};
u16 g_beam_palette_buffer[kBeamCopyCount][kBeamPaletteSize];

const std::array<ObjectTypeEntry, kBeamCopyCount> g_beam_rows = {
    ObjectTypeEntry{beam_entry, sizeof(BeamRecord)},
    ObjectTypeEntry{beam_entry_copy2, sizeof(BeamRecord)},
    ObjectTypeEntry{beam_entry_copy3, sizeof(BeamRecord)},
};

// Clears the buffers in memory alone; video memory keeps its colours until a palette cycle uploads
// again.
void beam_palette_reset() {
    for (auto& buffer : g_beam_palette_buffer)
        for (u16& c : buffer) c = 0;
}

i32 boss_beam_init(void* record, BeamCopy copy) {
    BeamRecord& b = rec(record);
    b.copy = copy;
    b.frames_drawn = 0;
    b.flags = 0;
    b.header.extra = 0;
    ModelData* model = model_in_file(kBeamRows[copy].model_file, kBeamModelEntry + 1);
    // On failure both states end up null and the result is 0, so the run state never sees a beam
    // without a model.
    if (!model || !model_instance_build(&b.model, model, 0)) {
        model_instance_free(&b.model);
        end_record(b);
        return 0;
    }
    b.header.state = boss_beam_run;
    return 1;
}

i32 boss_beam_run(void* record) {
    BeamRecord& b = rec(record);
    // The entry leaves length and gain unset, so the first run fills them in ahead of the first
    // draw; a gain of 0 would give a beam of no width.
    if (!(b.flags & kBeamOnce)) {
        b.finish = 0;
        b.flags |= kBeamOnce;
        b.length = kBeamLength;
        b.gain = kBeamUnitGain;
    }
    // The test comes before the draw, so a stopped beam is not drawn in this run. Clearing the bit
    // hands it to the end state as its own first-pass mark; left set, the model would be freed on
    // the first pass there.
    if (b.finish) {
        b.header.state = boss_beam_end;
        b.flags &= ~kBeamOnce;
        return 1;
    }
    boss_beam_draw(&b);
    return 0;
}

i32 boss_beam_end(void* record) {
    BeamRecord& b = rec(record);
    // The first pass keeps the model and only the second frees it, so the instance outlives its
    // last draw by a whole pass.
    if (!(b.flags & kBeamOnce)) {
        b.flags |= kBeamOnce;
        b.header.cancel_state = nullptr;
        return 0;
    }
    model_instance_free(&b.model);
    end_record(b);
    return 0;
}

void boss_beam_draw(BeamRecord* beam) {
    BeamRecord& b = *beam;
    const Matrix m = b.transform;
    // Both factors are 4.12: width 8,192 at gain 4,096 gives s = 8,192 and a half width of 8,192 x
    // 163 / 4,096 = 326. The scale keeps x at 1.0, so a wider beam is no longer than a narrow one.
    const i32 s = b.width * b.gain / kBeamUnitGain;
    const i32 hw = s * kEdgeHalfWidth / 4096;
    const LongVector scale{4096, s, s};

    // The scaling is done on a copy because m must stay unscaled to place the rings and edge
    // points below.
    b.section_transform = m;
    scale_matrix(&b.section_transform, &scale);
    setup_object_play_lit_due_b(&b.section_transform, &b.model);
    model_draw_biased(&b.model, i16(b.header.extra));

    if (!b.harmless) {
        const CollisionPolygonList* hull = kRingHulls[b.copy < kBeamCopyCount ? b.copy : 0];
        // Switching the offset lets eight spheres cover sixteen places: 304, 912 and so on to
        // 4,560 in odd frames, 608, 1,216 and so on to 4,864 in even ones.
        const i32 e = (g_frame_counter & 1) ? kSphereMidRing : kBeamRingSpacing;
        const i32 radius = (hw * kSphereRadiusPerHalfWidth) & ~31;
        for (i32 k = 0; k < kBeamRings; ++k) {
            const i32 d = kBeamRingSpacing * k;
            Matrix& ring = b.ring_transforms[k];
            ring = m;
            const LongVector at = along(m, d, 0);
            ring.t[0] = at.x;
            ring.t[1] = at.y;
            ring.t[2] = at.z;
            scale_matrix(&ring, &scale);
            CollisionShape& box = b.ring_boxes[k];
            shape_init_matrix_points(&box, &ring, hull);
            // The box keeps the flags its init gave it and adds one, while the spheres and edge
            // lines have theirs replaced.
            box.flags |= kShapeArmoured;
            shape_submit_matrix_points(&box);

            LongVector& centre = b.sphere_centres[k];
            centre = to_world(plus(turned(m, e, 0), ring.t));
            project_to_playfield_screen(&centre, &centre);
            CollisionShape& sphere = b.ring_spheres[k];
            shape_init_sphere(&sphere, &centre, radius);
            sphere.flags = kBeamShapeFlags;
            sphere.contact_damage = kBeamContactDamage;
            shape_submit_sphere(&sphere);

            LongVector* points[2] = {&b.edge_a[k], &b.edge_b[k]};
            for (i32 side = 0; side < 2; ++side) {
                LongVector& p = *points[side];
                p = to_world(along(m, d, side == 0 ? hw : -hw));
                // Points are mapped in place, so one list can hold mapped points next to others
                // still in world units.
                if (std::abs(p.z) <= kEdgeMapDepth) project_to_playfield_screen(&p, &p);
            }
        }
        LongVector* lists[2] = {b.edge_a, b.edge_b};
        for (i32 side = 0; side < 2; ++side) {
            CollisionShape& line = b.edge_lines[side];
            shape_init_type5(&line, kEdgeStride);
            line.flags = kBeamShapeFlags;
            line.contact_damage = kBeamContactDamage;
            // The chain holds the address of the record's own list, so the points must stay there
            // while the shape is in use. Eight points make seven segments, from x = 0 to 4,256.
            line.chain.first = addr32(lists[side]);
            line.chain.first_segments = kBeamRings - 1;
            line.chain.second = 0;
            line.chain.second_segments = 0;
            shape_submit_simple(&line);
        }
    }
    ++b.frames_drawn;
}

i32 boss_beam_set(ObjectHandle* handle, const Matrix* transform, i16 width, u8 harmless) {
    BeamRecord* b = beam_of(handle);
    if (!b) return 0;
    // The pointer is read without a test, so it must not be null; after the copy the owner may
    // reuse its matrix.
    b->transform = *transform;
    b->width = width;
    b->harmless = harmless & 1;
    return 1;
}
i32 boss_beam_set_copy2(ObjectHandle* handle, const Matrix* transform, i16 width, u8 harmless) {
    return boss_beam_set(handle, transform, width, harmless);
}
i32 boss_beam_set_copy3(ObjectHandle* handle, const Matrix* transform, i16 width, u8 harmless) {
    return boss_beam_set(handle, transform, width, harmless);
}

i32 boss_beam_stop(ObjectHandle* handle) {
    BeamRecord* b = beam_of(handle);
    if (!b || b->finish) return 0;
    b->finish = 1;
    return 1;
}
i32 boss_beam_stop_copy2(ObjectHandle* handle) { return boss_beam_stop(handle); }
i32 boss_beam_stop_copy3(ObjectHandle* handle) { return boss_beam_stop(handle); }

void boss_beam_palette_cycle() { palette_cycle<kBeamStage19>(); }
void boss_beam_palette_cycle_copy2() { palette_cycle<kBeamStage9>(); }
void boss_beam_palette_cycle_copy3() { palette_cycle<kBeamStage6>(); }
void boss_beam_palette_step() { palette_cycle<kBeamStage19>(); }
void boss_beam_palette_step_copy2() { palette_cycle<kBeamStage9>(); }
void boss_beam_palette_step_copy3() { palette_cycle<kBeamStage6>(); }
