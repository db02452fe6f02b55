// The re-light handlers: on an instance's due frame each draws the groups
// of one lit kind (0..15) and recomputes their colours from the normals and
// the lights the geometry unit holds.
//
// Handler (context, group, first record) -> the record after the group.
// For every primitive of the group, linked or not:
//   1. project and link the packet of the context's buffer: kinds 0, 4, 5,
//      6, 10 and 11 inline (dropped on FLAG bit 31 or a cross product <= 0;
//      linked with ot_link_if_drawable once coloured), the others through
//      the plain link routine of their form (prim_link.h);
//   2. light the record's colours (the textured kinds 4, 5, 10, 11, 13 and
//      15 light grey 128 with the GPU code on top) and write them into the
//      colour words of both packets of the slot, so that the plain draws of
//      the next frames show them in either buffer. Texture words are never
//      written; every colour word keeps byte 3 of its input.
// Kinds with one normal and a colour per vertex (1, 7) light the normal once
// (the intensity, kept in the context) and colour each vertex from it; kinds
// 13 and 15 light three primitives per call while three are left.
//
// The indexed re-light handlers do the same for the indexed layout (the
// slots' vertices at their offsets in the context's vertex block), every
// kind through the link routine of its form. Kind 11 has none.
#pragma once
#include "host/types.h"

struct DrawContext;
u32* model_relight_kind0(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind1(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind2(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind3(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind4(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind5(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind6(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind7(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind8(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind9(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind10(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind11(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind12(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind13(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind14(DrawContext* context, u32* group, u32* records);
u32* model_relight_kind15(DrawContext* context, u32* group, u32* records);

u32* model_relight_indexed_kind0(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind1(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind2(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind3(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind4(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind5(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind6(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind7(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind8(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind9(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind10(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind12(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind13(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind14(DrawContext* context, u32* group, u32* records);
u32* model_relight_indexed_kind15(DrawContext* context, u32* group, u32* records);
