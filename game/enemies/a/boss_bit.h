// The escort bit of the stage-12 and stage-16 boss: the command block the
// boss owns for each bit, and the links the boss sets when it spawns one.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/enemy_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

// Bit commands (TRIG) and reports (MODE).
enum BitCommand : u8 {
    kBitCommandNone = 0,
    kBitCommandAttack = 2,
    kBitCommandReturn = 3,
    kBitCommandSelfDestruct = 4,
};

struct BitControl {
    u8 trig;            // command from the boss, cleared by the bit when taken
    u8 mode;            // the command taken; 0 again once the bit has ended
    u8 formation_pair;  // 0..2
    u8 side;            // 0 or 1
    u8 mirror;          // nonzero swaps the pair's two points
    u8 spare[3];
    Ptr32<EnemyRecord> record;  // the bit's enemy record, written at spawn
};
static_assert(sizeof(BitControl) == 12 && offsetof(BitControl, record) == 8);

// Links a freshly spawned bit (stage enemy 0x1000) to its command block, its
// anchor (the boss part's world matrix and an offset in that part's frame)
// and its palette offset, and clears its cancel byte.
void boss_bit_link(EnemyRecord* bit, BitControl* control, const Matrix* anchor, const ShortVector* anchor_offset,
                   i32 palette_offset);
// Sets a bit's cancel byte: the bit ends on its next run.
void boss_bit_cancel(EnemyRecord* bit);
// Sets a bit's palette offset again.
void boss_bit_set_palette(EnemyRecord* bit, i32 palette_offset);
