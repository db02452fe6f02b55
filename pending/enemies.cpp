#include "pending/pending.h"

#include "game/enemies/a/boss_bit.h"

VT_PENDING void boss_bit_link(EnemyRecord*, BitControl*, const Matrix*, const ShortVector*, i32) {
    pending_note("boss_bit_link");
}
VT_PENDING void boss_bit_cancel(EnemyRecord*) { pending_note("boss_bit_cancel"); }
VT_PENDING void boss_bit_set_palette(EnemyRecord*, i32) { pending_note("boss_bit_set_palette"); }
