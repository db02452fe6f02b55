/*
 * Plays a timed run of explosions at a point that follows a moving transform. Each call works out
 * the point's world position and a random drift afresh, then the timer decides which effects start
 * there. Both pointers are read on each call, so they must be set before the first one.
 */
#include "game/enemies/shots/part_blast.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/render/camera.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/shared_states.h"

namespace {

// The sequence: two bursts of blasts, then the final blast.
struct BurstTimes {
    i32 start, count, interval;
};
// Fires at frames 0, 5 and 10; the second burst fires every 4 frames from 8 up to 60, where the
// final blast ends the run.
constexpr BurstTimes kFirstBurst{0, 3, 5};
constexpr BurstTimes kSecondBurst{8, 15, 4};
constexpr i32 kFinalFrame = 60;
constexpr i32 kSpread[3] = {512, 512, 512};
constexpr i32 kSmallBlastThreshold = 1024;

constexpr u32 kBlast = kEffectExplosionSprite2;
constexpr u32 kDust = kEffectDustPuff;

constexpr u32 colour(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }
// The flash colour of game modes 0 and 1.
constexpr u32 kFlashColour[2] = {colour(192, 192, 176), colour(192, 192, 128)};

bool in_burst(const BurstTimes& b, i32 t) {
    return t >= b.start && t < b.start + b.count * b.interval && (t - b.start) % b.interval == 0;
}

void flash(const LongVector& at, const LongVector& velocity) {
    spawn_sprite_effect_sized(&at, &velocity, 16, &kFlashColour[g_game_mode & 1], 16384, 8192, 0);
}

}  // namespace

i32 part_blast_init(void* record) {
    auto& r = *static_cast<PartBlastRecord*>(record);
    r.timer = 0;
    r.header.state = part_blast_run;
    return 1;
}

i32 part_blast_run(void* record) {
    auto& r = *static_cast<PartBlastRecord*>(record);
    const Matrix& m = *r.part.get();
    const ShortVector& o = *r.offset.get();
    const LongVector local{o.x, o.y, o.z};
    LongVector p;
    apply_matrix_long(&m, &local, &p);
    // The matrix call leaves out the translation, so it is added here, and 32 turns geometry units
    // into world units.
    p.x = (p.x + m.t[0]) * 32;
    p.y = (p.y + m.t[1]) * 32;
    p.z = (p.z + m.t[2]) * 32;
    LongVector v;
    i32* axes[3] = {&v.x, &v.y, &v.z};
    for (i32 i = 0; i < 3; ++i)
        *axes[i] = library_rand() * 2 * kSpread[i] / 32768 - kSpread[i] - g_camera_state.motion[i];

    const i32 t = r.timer;
    if (in_burst(kFirstBurst, t)) {
        spawn_effect_at(kBlast, &p, &v, 4096, 0);
        vibration_request(104, 5);
        if (t == 0) flash(p, v);
    }
    if (in_burst(kSecondBurst, t)) {
        // True for 1,025 of 4,096 values: about a quarter are blasts, the rest dust.
        if ((library_rand() & 4095) <= kSmallBlastThreshold)
            spawn_effect_at(kBlast, &p, &v, 3072, 0);
        else
            spawn_effect_at(kDust, &p, &v, 4096, 0);
    }
    if (t == kFinalFrame) {
        spawn_effect_at(kBlast, &p, &v, 8192, 0);
        flash(p, v);
        vibration_request(128, 4);
        r.header.state = object_end_copy2;
        return 0;
    }
    r.timer = t + 1;
    return 0;
}
