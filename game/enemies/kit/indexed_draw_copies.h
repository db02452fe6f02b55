// The object files that draw their own vertex blocks through the indexed
// layout (the boss bit of stages 12 and 16, the morph flyer of stage 3)
// keep one copy each of the indexed draw tables: the same contents
// (indexed_draw_tables, game/enemies/kit/indexed_model.h), apart by address.
#pragma once
#include <iterator>
#include "game/render/model_draw.h"
#include "host/types.h"

enum IndexedDrawCopy : u8 { kIndexedDrawStage12, kIndexedDrawStage16, kIndexedDrawStage3, kIndexedDrawCopyCount };

extern const ModelDrawTables g_model_draw_tables_s12;
extern const ModelDrawTables g_model_draw_tables_s16;
extern const ModelDrawTables g_model_draw_tables_s3;

inline constexpr const ModelDrawTables* kIndexedDrawTables[] = {
    &g_model_draw_tables_s12,
    &g_model_draw_tables_s16,
    &g_model_draw_tables_s3,
};
static_assert(std::size(kIndexedDrawTables) == kIndexedDrawCopyCount);
