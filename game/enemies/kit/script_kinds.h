// What the step-script pods of this folder (the hopping gun pod, the
// spinner drone) share: their hit check, their explosion and their exit
// through the screen edges. Their flags word keeps bit 0 alive and bit 1
// killed through the lock-on record.
#pragma once
#include <type_traits>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/motion/motion.h"
#include "game/play/pools/waves.h"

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

// Their tail, as the kind frame's (enemy_kind.h): one constexpr row in the
// pod's header, and its end states and checks are these, one function per
// pod. A kill explodes and releases at once; an escape lingers a frame in
// release-wait; release lets the locks go and installs the row's free
// state.
template <class R>
struct ScriptKindTail {
    using Record = R;
    ScriptKindParts (*parts)(R&);
    u32 base_score;  // doubled for a carrier
    ScreenBounds bounds;
    ObjectState* free;
};
template <auto& Tail>
using ScriptKindRecord = typename std::remove_cvref_t<decltype(Tail)>::Record;

template <auto& Tail>
i32 script_kind_release(void* record) {
    auto& r = *static_cast<ScriptKindRecord<Tail>*>(record);
    target_release_locks(&r.target);
    r.header.state = Tail.free;
    return 0;
}
template <auto& Tail>
i32 script_kind_release_wait(void* record) {
    static_cast<ScriptKindRecord<Tail>*>(record)->header.state = script_kind_release<Tail>;
    return 0;
}
// The explosion, then release at once: 1.
template <auto& Tail>
i32 script_kind_explode_state(void* record) {
    auto& r = *static_cast<ScriptKindRecord<Tail>*>(record);
    script_kind_explode(Tail.parts(r), 0);
    r.header.state = script_kind_release<Tail>;
    return 1;
}
// 1 when it installed another state (run it at once).
template <auto& Tail>
i32 script_kind_damage(ScriptKindRecord<Tail>& r) {
    const u32 base = score_double_if_flagged(Tail.base_score, r.header.parameter);
    return script_kind_damage(Tail.parts(r), base, script_kind_explode_state<Tail>);
}
// 0 once it has left the screen (counted escaped).
template <auto& Tail>
i32 script_kind_onscreen(ScriptKindRecord<Tail>& r) {
    return script_kind_onscreen(Tail.parts(r), Tail.bounds, script_kind_release_wait<Tail>);
}

// The counting generator the two pods share. Parameter bits 16-26 a
// duration D: 16 members, one every rank_lerp (60, 24) + 1 frames, until D
// has passed; else bits 0-3 the count, bits 8-15 the frames between them
// less one. The record has frames_left, remaining, mode, timer and released.
template <class Generator>
void count_generator_setup(Generator& g) {
    const u32 duration = (g.header.parameter >> 16) & 0x7FF;
    if (duration != 0) {
        g.frames_left = u16(duration);
        g.remaining = 16;
        g.mode = 0;
    } else {
        g.frames_left = 1;
        g.remaining = u16(g.header.parameter & 15);
        g.mode = 1;
    }
    g.timer = 0;
    g.released = 0;
}

// One frame: at its end the group's count is issued and the generator
// ends; when the timer runs out, release(g) spawns the next member.
template <class Generator, class Release>
i32 count_generator_step(Generator& g, Release release) {
    EnemyRecord& e = g.header;
    if (g.frames_left == 0) {
        enemy_group_count_issued(e.group_id);
        e.state = nullptr;
        return 0;
    }
    --g.frames_left;
    if (g.remaining == 0 || --g.timer >= 0) return 0;
    release(g);
    if (g.mode == 0) {
        g.timer = i16(rank_lerp(60, 24));
    } else {
        g.timer = i16((e.parameter >> 8) & 0xFF);
        g.frames_left = u16(g.timer + 1);
    }
    --g.remaining;
    return 0;
}
