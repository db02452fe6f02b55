#include "pending/pending.h"

#include "game/play/effects.h"

// Ends the effect at once, so that sprites waiting for it do not fill the
// pool.
VT_PENDING i32 effect_sprite_drift_run(void* record) {
    pending_note("effect_sprite_drift_run");
    static_cast<SpriteEffect*>(record)->header.state = nullptr;
    return 0;
}
