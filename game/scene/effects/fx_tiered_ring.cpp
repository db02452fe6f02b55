/*
 * Rebuilds a ring mesh each draw from up to four concentric circles, each with its own radius and
 * height, joined by bands of quads or triangles. The draw works out the radii, picks a form
 * according to which circles have shrunk to the centre, lists that form's bands, then projects one
 * segment after another into a shared walk that fills the packets. Init prepares three bands
 * whatever the form, so the shape can change between draws without a new block.
 */
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/runtime/display.h"
#include "game/scene/effects/fx_rings.h"
#include "game/scene/effects/fx_shared.h"

u32 fx_tiered_ring_init(void* w) {
    auto* work = static_cast<FxTieredRingWork*>(w);
    return fx_mesh_bands_init(work->blocks, work->kinds, work->textures.get(), work->colors.get(), work->count, 3,
                              {work->vertex_offsets, work->lengths, work->sizes, work->color_index});
}

namespace {

enum class Form { kTwoBands, kThreeBands, kFourRings };

// The projections of one segment, in the form's order, stopping at the first
// failure: true when all succeeded.
bool project_segment(Form form, const ShortVector v[4], FxVertex point[5]) {
    switch (form) {
    case Form::kTwoBands:
        return fx_project_vertex(v[2], &point[2]) && fx_project_vertex(v[3], &point[3]);
    case Form::kThreeBands:
        return fx_project_three(&v[1], &point[1], &point[2], &point[3]);
    case Form::kFourRings:
        return fx_project_vertex(v[0], &point[0]) && fx_project_three(&v[1], &point[1], &point[2], &point[3]);
    }
    return false;
}

}  // namespace

void fx_tiered_ring_draw(void* w) {
    auto* work = static_cast<FxTieredRingWork*>(w);
    const TieredRingShape& shape = *work->shape;
    const u32 flags = *work->flags;
    i16 r[4];
    r[1] = shape.radius;
    // A ring 0 pulled in past the centre is held at 0: radius 100 with offset0 -150 gives -50,
    // stored as 0, which selects kThreeBands below.
    r[0] = i16(shape.radius + shape.offset0);
    if (r[0] < 0) r[0] = 0;
    r[2] = i16(shape.radius + shape.width2);
    r[3] = i16(r[2] + shape.width3);
    const i16 h[4] = {shape.height0, shape.height1, shape.height2, shape.height3};
    fx_place_mesh(work->position.get(), work->rotation.get(), flags);

    // The test on r[1] must come first, because radius 0 means two bands whatever ring 0 is.
    const Form form = r[1] == 0 ? Form::kTwoBands : r[0] == 0 ? Form::kThreeBands : Form::kFourRings;
    const u32 count = work->count;
    const u32 buffer = g_packet_buffer_index;
    auto half = [&](int k) { return work->blocks[k].get() + u32(work->sizes[k]) * count * buffer; };
    FxMeshBand bands[3];
    int n = 0;
    auto band = [&](int k, u8 inner, u8 outer) {
        bands[n++] = {half(k), work->sizes[k], work->vertex_offsets[k], work->lengths[k], inner, outer};
    };
    switch (form) {
    case Form::kTwoBands:
        band(1, kFxCentre, 2);
        band(2, 2, 3);
        break;
    case Form::kThreeBands:
        band(0, kFxCentre, 1);
        band(1, 1, 2);
        band(2, 2, 3);
        break;
    case Form::kFourRings:
        band(0, 0, 1);
        band(1, 1, 2);
        band(2, 2, 3);
        break;
    }

    FxSegmentWalk walk;
    if (form != Form::kFourRings) {
        // The centre point takes the height of the circle that shrank into it: ring 1 for two
        // bands, ring 0 for three.
        const ShortVector centre{0, 0, form == Form::kTwoBands ? h[1] : h[0], 0};
        if (!fx_project_vertex(centre, &walk.point[kFxCentre])) return;
    }
    for (u32 i = 0; i < count; ++i) {
        // Angles count 4096 to the turn: segment 5 of 16 is at 1280.
        const i32 a = i32(i * 4096 / count) & 4095;
        const i32 c = fx_cos(a), s = fx_sin(a);
        ShortVector v[4];
        for (int k = 0; k < 4; ++k) v[k] = {i16((r[k] * c) >> 12), i16((r[k] * s) >> 12), h[k], 0};
        walk.step(i, count, project_segment(form, v, walk.point), bands, n);
    }

    if (flags & FX_FLAG_COLORS) {
        for (int k = 0; k < 3; ++k)
            fx_mesh_refresh_colors(half(k), count, work->kinds[k], work->colors.get() + work->color_index[k] + buffer);
    }
}
