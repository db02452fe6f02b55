// Copies of one source: how the game's per-stage copies are written here.
//
// The game keeps several sources once per stage that uses them (the enemy
// families, the effect library of the boss stages, a few shared routines):
// the same code with its own static tables, and a few functions kept apart
// only by their address (a state stored in a record and compared, a row of a
// type table, a task entry). The copies carry the suffix _copyN. Here each
// such family is written once:
//
//  1. The body once, taking its copy's row. Functions that touch no per-copy
//     data take no row and exist once for all copies; so a record of any
//     copy can be asked "is your state already X" against one address.
//  2. Each copy's data in one constexpr row of a table, in copy order, with
//     an enum naming the copies and a static_assert on the table's size.
//  3. Where a copy must have an address of its own, a thin entry per copy: a
//     template over the copy that hands its row to the body, and the game's
//     names as references to its instances (or, for one or two copies of a
//     plain routine, plain wrappers that call the one body).
//  4. A test that the entries told apart by address are apart (compilers may
//     fold identical functions): tests/support/copies.h.
//
// Example, an enemy family kept in stages 2 and 3:
//
//     enum F1Copy { kF1Stage2, kF1Stage3, kF1CopyCount };
//     struct F1Row { u8 stage; u16 clut; };
//     inline constexpr F1Row kF1Rows[] = {
//         {.stage = 2, .clut = 0x413B},
//         {.stage = 3, .clut = 0x4234},
//     };
//     static_assert(std::size(kF1Rows) == kF1CopyCount);
//
//     i32 f1_enter(void* record, const F1Row& row);          // the body
//     i32 enemy_f1_state_sweep(void* record);                 // shared by all copies
//
//     template <F1Copy C>
//     i32 enemy_f1_entry_n(void* record) { return f1_enter(record, kF1Rows[C]); }
//     inline constexpr auto& enemy_f1_entry = enemy_f1_entry_n<kF1Stage2>;
//     inline constexpr auto& enemy_f1_entry_copy2 = enemy_f1_entry_n<kF1Stage3>;
//
// A type-table row then takes &enemy_f1_entry_copy2 like any function. A
// body that must know its copy at run time (a palette, a stage's model file)
// reads it from the row the entry stored in the record, never from a copy of
// the code. A test of g_stage_id that the game makes at run time stays a
// run-time test.
#pragma once
