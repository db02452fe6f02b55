// The re-light handlers of the model draw tables: each re-lights the
// primitives of one kind of group with the current lights, then draws them.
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
