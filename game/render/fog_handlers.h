// The fog handlers: on a fogged instance's due frame each draws the groups
// of one kind (0..27) as its re-light handler does (unlit kinds: with their
// stored colours) and moves every colour toward the far colour by the fog
// table's factor at its depth, writing both packets of the slot.
//
// Every kind links through the depth-keeping link routine of its form
// (prim_link.h), which leaves the depths of dropped primitives too. The flat
// forms (F3, F4, FT3, FT4) take one factor from the average depth, the
// Gouraud forms one per vertex from its screen depth. Lit kinds with one
// normal per vertex, and the flat lit kinds, use the geometry unit's depth-
// cued lighting; lit Gouraud kinds with one normal light it once and fog
// each vertex by the blend of fog.h on the lit level. Unlit colours get the
// blend of fog.h. With every factor 0 the colours equal the re-lit ones.
#pragma once
#include "host/types.h"

struct DrawContext;
u32* model_fog_kind0(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind1(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind2(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind3(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind4(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind5(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind6(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind7(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind8(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind9(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind10(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind11(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind12(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind13(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind14(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind15(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind16(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind17(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind18(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind19(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind20(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind21(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind22(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind23(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind24(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind25(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind26(DrawContext* context, u32* group, u32* records);
u32* model_fog_kind27(DrawContext* context, u32* group, u32* records);
