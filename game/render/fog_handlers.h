// The fog handlers of the model draw tables: lit and unlit kinds drawn with
// the fog colour blended in by depth.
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
