// The one list of the kinds: every kind table of the stages' enemy lists
// and every global enemy type, each named once (kind_list.cpp). The
// registration lines come out of it (enemy_rows.cpp), the registration
// check holds the lines to it (type_rows.h), and the sample cross-check
// holds the sample waves to it; a test holds it to the kind tables the
// headers declare.
//
// Adding a kind:
// 1. Its own files, game/enemies/kinds/<kind>.h and .cpp (sections/ for a
//    stage set piece, boss_parts/ for an object a boss drives), in the
//    shape of enemy_f4.h (the frame: game/enemies/kit/enemy_kind.h; the
//    per-copy rows: game/enemies/kit/kind_common.h): the record with its
//    static_asserts, the copy enum, the constexpr copy table whose rows
//    name .stage (a StageId) and .enemy_row, the init and generator init
//    taking (record, copy), and
//        extern const std::array<EnemyKindRows, kXxCopyCount> g_enemy_xx_rows;
//    defined in the source as
//        kind_copy_rows<XxRecord, XxGenerator, kWeight, kXxRows, enemy_xx_init, enemy_xx_generator_init>()
//    (NoKindGenerator and nullptr for a kind without a generator row).
//    Its code and tests spawn it by kind_type_id(kXxRows[copy]) and
//    kind_generator_id(kXxRows[copy]).
// 2. One row in kKinds (kind_list.cpp), after the kinds of its first
//    stage:
//        {"Xx", g_enemy_xx_rows},
//    with how the sample game brings it on when not by its waves, and the
//    reset or freed-record check it needs (LineHooks). Its copies go into
//    the stages its copy table names; nothing else names it.
//    A global type (ids below 4,096) gets its EnemyTypeId in
//    game/play/pools/enemy_pool.h and one row in kGlobalKinds:
//        {"item carrier", kEnemyItemCarrier, item_carrier_init, sizeof(ItemCarrierRecord), kWeight},
//    Rows of its own in a stage's shot or effect list: one line each in
//    shot_rows.cpp or effect_rows.cpp (the contract of such a type:
//    game/enemies/shots/shot_type.h).
// 3. Its tests in tests/game/enemies/<room>/<kind>_test.cpp on the kind
//    harness (tests/support/kind_harness.h), its copies' entries checked
//    apart with expect_distinct_addresses({{"Xx", g_enemy_xx_rows}}); its
//    waves and models in the sample folder (tools/).
// The checks of type_rows.h run over the lines at start-up (debug builds)
// and in the table test (tests/game/flow/type_rows_test.cpp).
#pragma once
#include <span>
#include "game/flow/type_rows.h"

std::span<const KindListRow> kind_list();
std::span<const GlobalEnemyPlacement> global_kind_list();
