/*
 * Runs two kinds of enemy shot, a sprite that steers as it flies and a bar that grows and spins,
 * as state functions stored in the shot's record. Init reads the spawn parameter and installs the
 * run function as state and the burst function as cancel state. Run moves the shot, tests it
 * against the player and draws it; a touch installs the burst, and leaving the screen clears the
 * state. The bar's quad, player test, glow lines and burst all work from the corners set by
 * spinning_bar_corners, so that call must come before them.
 */
#include "game/enemies/shots/stage6_shots.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/shots/enemy_shots.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::script;

// The dart: one frame, drawn by a table of 16 turns.
constexpr auto kDartScript = script<1>({0x467D, 0x2D, 64, 192, 16, 16, 1, 30000, 30000, true});
constexpr auto kDartTurns = effect_draw::turning_square<16>(8 * 256);
// The bar: an eight-frame cycle.
constexpr auto kBarScript = script<8>({0x467E, 0x2D, 0, 224, 64, 16, 4, 1, 1, true});
// In units of 32: the 32 adds 1,024 to the grown half length, so a bar that has not grown yet
// already has a body, and the -16 gives a half width of 512. Its sign makes the corner angle d
// negative.
constexpr i16 kBarHalfExtents[2] = {32, -16};

constexpr u32 kBurstEffect = u32(kEffectSilent) << 16 | kEffectShotBurst;
constexpr ScreenRect kDartScreen{-168, 168, -136, 128};
// Lies above the top edge of kDartScreen (-136), so a dart steering for this row is retired before
// it gets there.
constexpr i16 kTopRow = -144;
constexpr i16 kDefaultHoming = 180;
constexpr i16 kDefaultPeriod = 96, kDefaultLength = 128;
// The default full half length is 128 * 32 = 4,096, reached in 4,096 / 64 = 64 frames.
constexpr i32 kGrowStep = 64;
// Takes in bits 30 and 31 too, so a bar spawned without spark or sound also gets deep lines.
constexpr u32 kDeepLines = 0xF0000000u;
constexpr i32 kDeepLineZ = -12288;
constexpr u8 kLineEndColour[4] = {63, 63, 207, 0}, kLineMiddleColour[4] = {127, 127, 255, 0};

LongVector position_of(const ShotRecord& h) { return {h.position[0], h.position[1], h.position[2]}; }
LongVector velocity_of(const ShotRecord& h) { return {h.velocity[0], h.velocity[1], h.velocity[2]}; }

// The shot's start: velocity along the heading, and the start sound unless
// bit 31.
void start(ShotRecord& h) {
    velocity_from_angle(&h);
    if (!(h.parameter & kShotNoSound)) se_play(1, 49);
}

// The player test: 1 with the burst installed.
i32 touched(ShotRecord& h, ObjectState* burst) {
    const LongVector at = position_of(h);
    const u32 hit = point_hits_player(&at);
    if (!hit) return 0;
    special_tally_add(hit, 1);
    h.state = burst;
    h.cancel_state = nullptr;
    return 1;
}

HomingDartRecord& dart(void* record) { return *static_cast<HomingDartRecord*>(record); }
SpinningBarRecord& bar(void* record) { return *static_cast<SpinningBarRecord*>(record); }

}  // namespace

// ---- Homing dart ----------------------------------------------------------------------------------

i32 homing_dart_init(void* record) {
    HomingDartRecord& d = dart(record);
    ShotRecord& h = d.header;
    anim_sprite_init(&d.sprite, kDartScript.data());
    d.sprite.flags = kAnimCornerTable;
    d.sprite.corners = kDartTurns.data();
    const LongVector at = position_of(h);
    spawn_spark(&at, i16(i16(h.extra) - 64));
    start(h);
    // A faster dart turns harder: speed 256 gives (32 + 16) / 2 = 24, which mode 1 halves to 12
    // and mode 2 quarters to 6. The lower bound of 8 keeps the step at 2 or more after quartering.
    d.turn_step = i16(std::clamp((h.speed / 8 + 16) / 2, 8, 64));
    d.target[0] = d.target[1] = d.target[2] = 0;
    d.turn_rate = 128;
    d.mode = u8(h.parameter & 15);
    const i16 frames = i16((h.parameter >> 4) & 0xFFF);
    d.homing_frames = frames ? frames : kDefaultHoming;
    d.aim_selector = 1;
    d.done = 0;
    if (d.mode == kDartHomeThenUp) d.turn_step = i16(d.turn_step / 2);
    if (d.mode == kDartWeakHoming) {
        d.turn_step = i16(d.turn_step / 4);
        d.turn_rate = i16(d.turn_rate / 2);
    }
    d.counter = 0;
    h.state = homing_dart_run;
    h.cancel_state = homing_dart_burst;
    return 0;
}

i32 homing_dart_run(void* record) {
    HomingDartRecord& d = dart(record);
    ShotRecord& h = d.header;
    if (d.mode != kDartStraight && !d.done) {
        const LongVector at = position_of(h);
        aim_lead_at_player(&at, h.velocity, d.target, d.aim_selector, &h.angle, d.turn_step, d.turn_rate, h.speed);
        // The counter goes up at the end of a run, so the default 180 is first exceeded on run
        // 182. Mode 1 leaves done at 0 and keeps steering, with its target set anew each run; weak
        // homing sets done and flies on with the velocity it has.
        if (d.counter > d.homing_frames) {
            if (d.mode == kDartHomeThenUp) {
                i32 top = 0;
                screen_row_to_playfield(kTopRow, 0, &top);
                // Using the dart's own x puts the target straight above it wherever it has
                // drifted. The aim call has already been made, so the new target takes effect in
                // the next run.
                d.target[0] = h.position[0];
                d.target[1] = top * 32;
                d.target[2] = 0;
                d.aim_selector = 0;
            } else {
                d.done = 1;
            }
        }
    }
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    if (touched(h, homing_dart_burst)) return 1;
    ScreenPoint sp{};
    const bool seen = project_point(&sp, 0, h.position, i16(h.extra)) == 0;
    const i16 point[2] = {sp.x, sp.y};
    if (!seen || point_in_rect(point, &kDartScreen) != 0) {
        h.state = nullptr;
        return 0;
    }
    ++d.counter;
    sprite_anim_step(&d.sprite, &sp.x, sp.ot_entry, u16(sp.scale), i16(d.counter % 16 + 1));
    return 0;
}

i32 homing_dart_burst(void* record) {
    ShotRecord& h = dart(record).header;
    const LongVector at = position_of(h), v = velocity_of(h);
    spawn_effect_at(kBurstEffect, &at, &v, 3072, -16);
    h.state = nullptr;
    return 0;
}

// ---- Spinning bar ---------------------------------------------------------------------------------

i32 spinning_bar_init(void* record) {
    SpinningBarRecord& b = bar(record);
    ShotRecord& h = b.header;
    // The flight direction is fixed here because the run then uses the same angle field for the
    // spin; a velocity computed later would bend the path.
    velocity_from_angle(&h);
    anim_sprite_init(&b.sprite, kBarScript.data());
    sprite_quad_init(&b.sprite);
    b.period_counter = b.half_length = 0;
    const i16 period = i16(h.parameter & 0xFF);
    // The fallback also keeps the period non-zero, as spinning_bar_corners divides by it.
    b.period = period ? period : kDefaultPeriod;
    const i16 length = i16((h.parameter >> 16) & 0xFFF);
    b.full_half_length = i16((length ? length : kDefaultLength) * 32);
    b.growing = 1;
    for (ObjectHandle& line : b.lines) spawn_effect_type6(&line, 4);
    static constexpr ShortVector kZero{};
    for (ShortVector& c : b.corners) svector_copy(&c, &kZero);
    const LongVector at = position_of(h);
    if (!(h.parameter & kShotNoSpark)) spawn_spark_scaled(&at, 4096, i16(i16(h.extra) - 64));
    if (!(h.parameter & kShotNoSound)) se_play(1, 49);
    h.state = spinning_bar_run;
    h.cancel_state = spinning_bar_burst;
    return 0;
}

void spinning_bar_corners(SpinningBarRecord* bar, const i16 half_extents[2]) {
    ShotRecord& h = bar->header;
    // One frame of spin: period 96 gives 65,536 / 96 = 682. Each call turns the bar, so a second
    // call in a frame would double the spin.
    h.angle = u16(h.angle + 65536 / bar->period);
    // At the default full length a is 4,096 + 1,024 = 5,120 and b is -512. From these come d, the
    // angle between the long axis and a corner, and r, the corner's distance from the centre.
    const i32 a = (bar->half_length & ~31) + half_extents[0] * 32, b = half_extents[1] * 32;
    const i32 d = fixed_atan2(b, a);
    const i32 r = fixed_sqrt(a * a + b * b) / 16;
    const i32 s = h.angle / 16;
    // Corners 0 and 2 lie on either side of the axis at one end; 1 and 3 are their opposites, half
    // a turn (2,048) away. Sums can be negative and the mask below wraps them: -100 reads entry
    // 3,996.
    const i32 angles[4] = {s + d, s + d - 2048, s - d, s - d - 2048};
    for (int k = 0; k < 4; ++k) {
        const SinCos& sc = g_sincos_table[angles[k] & 0xFFF];
        bar->corners[k].x = i16(sc.cos / 64 * r / 64 + (h.position[0] >> 5));
        bar->corners[k].y = i16(sc.sin / 64 * r / 64 + (h.position[1] >> 5));
        bar->corners[k].z = i16(h.position[2] >> 5);
    }
}

namespace {

// The bar's long axis on the plane (world units), from the middle of
// corners 1 and 3 to that of corners 2 and 4.
void long_axis(const SpinningBarRecord& b, LongVector* from, LongVector* to) {
    *from = {(b.corners[2].x + b.corners[0].x) * 16, (b.corners[2].y + b.corners[0].y) * 16, 0};
    *to = {(b.corners[3].x + b.corners[1].x) * 16, (b.corners[3].y + b.corners[1].y) * 16, 0};
}

}  // namespace

i32 spinning_bar_run(void* record) {
    SpinningBarRecord& b = bar(record);
    ShotRecord& h = b.header;
    if (b.growing) {
        b.half_length = i16(b.half_length + kGrowStep);
        if (b.half_length >= b.full_half_length) b.growing = 0;
    }
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    spinning_bar_corners(&b, kBarHalfExtents);
    sprite_anim_advance(&b.sprite);
    load_eye_matrix();
    PacketFT4& q = b.sprite.quads[g_packet_buffer_index & 1];
    i32 cue = 0;
    u32 flag = 0;
    const i32 average = project_four_average_depth(&b.corners[0], &b.corners[1], &b.corners[2], &b.corners[3],
                                                   &q.xy0, &q.xy1, &q.xy2, &q.xy3, &cue, &flag);
    if (shot_off_screen(&q)) {
        h.state = nullptr;
        return 0;
    }
    const i32 depth = std::clamp(average + i16(h.extra) - 64, 4, 16383);
    LongVector from, to;
    long_axis(b, &from, &to);
    // Tested before the quad is linked, so on the frame of a hit this run neither draws the bar
    // nor updates its glow lines.
    if (const u32 hit = segment_hits_player(&from, &to)) {
        special_tally_add(hit, 1);
        h.state = spinning_bar_burst;
        h.cancel_state = nullptr;
        return 1;
    }
    ot_add_packet(&g_current_ot[depth / 4], &q);
    const i32 middle[4] = {h.position[0] >> 5, h.position[1] >> 5,
                           (h.parameter & kDeepLines) ? kDeepLineZ >> 5 : h.position[2] >> 5, 0};
    const LongVector* ends[2] = {&from, &to};
    for (int i = 0; i < 2; ++i) {
        // A handle in slot 0 is a live effect too.
        if (b.lines[i].slot < 0) continue;
        const i32 end[4] = {ends[i]->x >> 5, ends[i]->y >> 5, h.position[2] >> 5, 0};
        effect6_set(&b.lines[i], end, kLineEndColour, middle, kLineMiddleColour, 0);
    }
    if (++b.period_counter >= b.period) b.period_counter = 0;
    return 0;
}

i32 spinning_bar_burst(void* record) {
    SpinningBarRecord& b = bar(record);
    ShotRecord& h = b.header;
    // One explosion per 1,024 of half length, and at least one for a bar that has barely grown. At
    // 4,096 n is 4 and they sit at 1/8, 3/8, 5/8 and 7/8 of the axis.
    const i32 n = std::max(b.half_length / 1024, 1);
    LongVector from, to;
    long_axis(b, &from, &to);
    const LongVector v = velocity_of(h);
    for (i32 i = 0; i < n; ++i) {
        // Evenly along the axis: the middles of n equal pieces.
        const LongVector at{from.x + (to.x - from.x) * (2 * i + 1) / (2 * n),
                            from.y + (to.y - from.y) * (2 * i + 1) / (2 * n), h.position[2]};
        spawn_effect_at(kBurstEffect, &at, &v, 2048, -16);
    }
    h.state = nullptr;
    return 0;
}
