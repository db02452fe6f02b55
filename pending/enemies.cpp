/*
 * Weak carrier routines for feed, crash and landing that note their call and leave the enemy
 * record and other arguments untouched.
 */
#include "pending/pending.h"

#include "game/enemies/c/stage4_carrier.h"

VT_PENDING void payload_gunship_carrier_feed(EnemyRecord*, const Matrix&, const i32*) {
    pending_note("payload_gunship_carrier_feed");
}
VT_PENDING void payload_gunship_carrier_crash(EnemyRecord*) { pending_note("payload_gunship_carrier_crash"); }
VT_PENDING void payload_gunship_carrier_landing(EnemyRecord*, u8) { pending_note("payload_gunship_carrier_landing"); }
