/*
 * Draws a ring or disc that lies in its own local plane and can be tilted by a rotation. Init
 * builds a single band with the shared mesh code. Each draw places the mesh, projects the points
 * of one segment at a time and passes them to FxSegmentWalk, which fills and links the quads.
 */
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/runtime/display.h"
#include "game/scene/effects/fx_rings.h"
#include "game/scene/effects/fx_shared.h"

u32 fx_plane_ring_init(void* w) {
    auto* work = static_cast<FxPlaneRingWork*>(w);
    return fx_mesh_bands_init(&work->block, &work->kind, work->texture.get(), work->colors.get(), work->count, 1,
                              {&work->vertex_offset, &work->length, &work->size, &work->color_index});
}

void fx_plane_ring_draw(void* w) {
    auto* work = static_cast<FxPlaneRingWork*>(w);
    const PlaneRingShape& shape = *work->shape;
    const u32 flags = *work->flags;
    const i16 inner = shape.radius;
    const i16 outer = i16(shape.radius + shape.width);
    fx_place_mesh(work->position.get(), work->rotation.get(), flags);

    const u32 count = work->count;
    const u32 buffer = g_packet_buffer_index;
    u8* half = work->block.get() + u32(work->size) * count * buffer;
    FxMeshBand band{half, work->size, work->vertex_offset, work->length, 0, 1};
    FxSegmentWalk walk;
    // The centre is projected once; step never writes to point, so it stays valid for every
    // segment.
    if (inner == 0) {
        band.inner = kFxCentre;
        if (!fx_project_vertex({0, 0, shape.height_inner, 0}, &walk.point[kFxCentre])) return;
    }
    for (u32 i = 0; i < count; ++i) {
        const i32 a = i32(i * 4096 / count) & 4095;
        const i32 c = fx_cos(a), s = fx_sin(a);
        auto at = [&](i16 r, i16 h) { return ShortVector{i16((r * c) >> 12), i16((r * s) >> 12), h, 0}; };
        bool good = true;
        // A failed inner point skips the outer projection. That is harmless to the walk, because
        // step reads no points when good is false.
        if (inner != 0) good = fx_project_vertex(at(inner, shape.height_inner), &walk.point[0]);
        good = good && fx_project_vertex(at(outer, shape.height_outer), &walk.point[1]);
        walk.step(i, count, good, &band, 1);
    }

    if (flags & FX_FLAG_COLORS)
        fx_mesh_refresh_colors(half, count, work->kind, work->colors.get() + work->color_index + buffer);
}
