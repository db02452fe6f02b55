/*
 * Defines three separately addressed draw tables, each filled by the same builder,
 * indexed_draw_tables.
 */
#include "game/enemies/kit/indexed_draw_copies.h"

#include "game/enemies/kit/indexed_model.h"

const ModelDrawTables g_model_draw_tables_s12 = indexed_draw_tables();
const ModelDrawTables g_model_draw_tables_s16 = indexed_draw_tables();
const ModelDrawTables g_model_draw_tables_s3 = indexed_draw_tables();
