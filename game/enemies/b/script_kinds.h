// What the step-script pods of this folder (the hopping gun pod, the
// spinner drone) share: their hit check, their explosion and their exit
// through the screen edges. Their flags word keeps bit 0 alive and bit 1
// killed through the lock-on record.
#pragma once
#include "game/enemies/enemy_kind.h"

struct ScriptKindParts {
    EnemyRecord* enemy;
    ModelInstance* model;  // the first of the instances the flash works on
    CollisionShape* shape;
    LockTarget* target;
    u32* flags;
    i16* flash_state;
    u16 flash_clut;
    const i8* flash_parts;
    const u32* debris;
};

// Lock damage (killer bits), then weapon damage (result bits 0-1), on the
// target's hit points. Below 0: the kill's tally, the score of the base
// (already doubled for a carrier), the item, the locks released, alive
// cleared and the state `explode`: 1. Otherwise the hit flash: 0.
i32 script_kind_damage(const ScriptKindParts& k, u32 base_score, ObjectState* explode);
// The destruction effect (21 for a lock kill, else 17) at the position
// with the velocity at scale 4,096 and the argument, then the debris.
void script_kind_explode(const ScriptKindParts& k, i16 argument);
// 1 inside the bounds; 0 after the escape (locks released, escaped tally,
// alive cleared, the state `release_wait`).
i32 script_kind_onscreen(const ScriptKindParts& k, const ScreenBounds& bounds, ObjectState* release_wait);
