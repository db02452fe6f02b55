// The block shared by the model drawer, its per-kind handlers and the
// primitive link routines, and the handler signatures of the draw tables.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

struct DrawContext {
    Ptr32<PacketTag> ot;            // entry 0 of the table linked into
    u32 depth_shift;                // always 2: entry = average depth >> 2
    u32 buffer_index;               // packet of each slot written this frame
    Ptr32<ShortVector> normals;     // the object's normal block
    Ptr32<ShortVector> vertices;    // indexed layout only
    // Working fields the handlers and link routines write.
    u32 last_average_depth;         // 0..16383
    u32 vertex_depths[4];           // screen depths 0..65535, vertex 0 first
    u32 work;                       // last flag word, normal-clip value or base colour
    i32 light_intensity[3];
};
static_assert(sizeof(DrawContext) == 56);
static_assert(offsetof(DrawContext, last_average_depth) == 20 && offsetof(DrawContext, vertex_depths) == 24 &&
              offsetof(DrawContext, work) == 40 && offsetof(DrawContext, light_intensity) == 44);

extern DrawContext g_draw_context;

// A group handler draws one PacketGroupHeader's slots with the colours the
// packets hold: (group, ordering table, depth bits (12 for a 4096-entry
// table), buffer index).
using GroupHandler = void(u32* group, PacketTag* ot, i32 depth_bits, u32 buffer);
// An indexed-layout group handler: vertices read through the slots' byte
// offsets into a vertex block given at draw time.
using IndexedGroupHandler = void(u32* group, ShortVector* vertex_block, PacketTag* ot, i32 depth_bits, u32 buffer);
// A per-kind handler (re-light, fog, fade tables): (context, group, first
// record of the group); returns the address just past the group's records.
using KindHandler = u32*(DrawContext* context, u32* group, u32* records);

// The fade tables (faded drawing by a centroid list): a lit kind's handler
// (context, group, first record, the group's first centroid record, flag)
// returns the address past the group's records; an unlit kind has a group
// handler (group, ordering table, depth bits, buffer index, first centroid
// record) and a colour handler (group, buffer index, first centroid
// record, flag) run before it.
struct CentroidRecord;
using FadeKindHandler = u32*(DrawContext* context, u32* group, u32* records, CentroidRecord* centroids, i32 flag);
using FadeGroupHandler = void(u32* group, PacketTag* ot, i32 depth_bits, u32 buffer, CentroidRecord* centroids);
using FadeColourHandler = void(u32* group, u32 buffer, CentroidRecord* centroids, i32 flag);

// The per-primitive link routines share one argument list:
// (index, double_sided, indexed, vertex block, context, slots, packet of the
// current buffer in the first slot, ordering table, depth shift).
using PrimLinkRoutine = void(u32 index, i32 double_sided, i32 indexed, ShortVector* vertex_block,
                             DrawContext* context, u32* slots, u32* packets, PacketTag* ot, i32 depth_shift);
