/*
 * Runs a pool record as a steered missile by swapping the function in its state field: init builds
 * the parts, fly runs once a frame, and end gives the model and ribbon back. A flight frame first
 * settles damage and the screen window, then runs the script step that turns and moves, then
 * draws. The drawing comes last because it refreshes the target and submits the hit box that the
 * next frame's checks read. Being shot down, leaving the window and being cancelled all go through
 * enter_end, which leads to the freeing state.
 */
#include "game/enemies/shots/homing_missile.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/motion.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::cos_of;
using effect_draw::sin_of;

constexpr i8 kFlashParts[] = {0, -1};
constexpr u16 kTargetRadius = 10;
constexpr i32 kBoxSide = 1536;
constexpr u32 kScore = 50;
constexpr u16 kBurstScale = 2048;
constexpr i16 kScreenHalfWidth = 180, kScreenHalfHeight = 140;
constexpr i16 kOnScreenAge = 30;
constexpr i32 kLaunchSpeed = 768;
constexpr i32 kLaunchTurn = 0xE0480;      // limit 1,152, easing 14
constexpr i32 kHomeEasing = 0xE0000;      // the home step's turn: this easing, a limit by rank
constexpr u16 kSpinStep = 1820;
constexpr i32 kRibbonPoints = 12;
constexpr RibbonColours kRibbonColours[2] = {{{0xA0, 0xC0, 0x70, 0}, {0, 0, 0, 0}},
                                             {{0xA0, 0xC0, 0x70, 0}, {0, 0, 0, 0}}};
constexpr i16 kEndFrames = 5;

using Word = Fn32<StepFunction>;
// The launch step clears the cursor's step when it is done; the home step never does, so it runs
// until the missile ends.
const Word kScript[] = {homing_missile_step_launch, homing_missile_step_home, nullptr};

HomingMissileRecord& missile(void* record) { return *static_cast<HomingMissileRecord*>(record); }
LongVector position_of(const ShotRecord& h) { return {h.position[0], h.position[1], h.position[2]}; }
LongVector velocity_of(const ShotRecord& h) { return {h.velocity[0], h.velocity[1], h.velocity[2]}; }

// Headings take 65,536 units a turn and the trigonometry 4,096, hence the times 16 here and the
// shifts by 4 elsewhere: a player straight along +y gives 1,024, stored as 16,384.
u16 wanted_heading(const HomingMissileRecord& m) {
    const PlayerRecord& p = *m.aim;
    return u16(fixed_atan2(p.y - m.header.position[1], p.x - m.header.position[0]) * 16);
}

void turn(HomingMissileRecord& m, i32 packed) {
    m.header.angle = u16(approach_value_limited(i16(m.header.angle), i16(m.wanted), &m.turn_speed, packed));
}

void move(ShotRecord& h) {
    for (int i = 0; i < 3; ++i) h.position[i] += h.velocity[i];
}

// The end: no cancel any more, the locks released, the end counter from 0.
i32 enter_end(HomingMissileRecord& m) {
    // Cleared so that a missile already ending cannot be cancelled into a second burst and a
    // restarted end counter.
    m.header.cancel_state = nullptr;
    m.end_counter = 0;
    target_release_locks(&m.target);
    m.header.state = homing_missile_end;
    return 1;
}

}  // namespace

// This frame's damage: 1 when it destroyed the missile (which then ends).
i32 homing_missile_damage(HomingMissileRecord* missile) {
    HomingMissileRecord& m = *missile;
    ShotRecord& h = m.header;
    const LongVector at = position_of(h), v = velocity_of(h);
    // A lock hit and a shot can land in the same frame. The lock is settled first and returns if
    // it kills, so the score is awarded once; otherwise both damages add up.
    const bool by_lock = (m.target.frame_flags & kTargetKillerMask) != 0;
    if (by_lock) {
        m.target.hit_points -= m.target.damage;
        // Zero still flies on: from 43 hit points, a damage of 43 leaves the missile alive and 44
        // destroys it.
        if (m.target.hit_points < 0) {
            target_award_score(&m.target, kScore);
            spawn_destruction_effect_world(&m.target, kEffectExplosionSprite2, &at, &v, kBurstScale, 0);
            return enter_end(m);
        }
    }
    const bool by_shot = (m.box.result & (kShapeHitWeapon1 | 0x02)) != 0;
    if (by_shot) {
        m.target.hit_points -= m.box.damage;
        if (m.target.hit_points < 0) {
            shape_award_score(&m.box, kScore);
            spawn_effect_at_world(kEffectExplosionSprite2, &at, &v, kBurstScale, 0);
            return enter_end(m);
        }
    }
    model_parts_flash(&m.flash_state, &m.model, by_lock || by_shot, kHomingMissileFlashClut, kFlashParts);
    return 0;
}

// From age 30 on, a screen point outside its window ends it as gone.
i32 homing_missile_offscreen(HomingMissileRecord* missile) {
    HomingMissileRecord& m = *missile;
    if (m.age < kOnScreenAge) return 0;
    const LockTarget& t = m.target;
    // The bounds themselves count as inside: x = 180 flies on, 181 ends the flight. The flag set
    // below makes the end state let the ribbon run out first.
    if (t.screen_x >= -kScreenHalfWidth && t.screen_x <= kScreenHalfWidth && t.screen_y >= -kScreenHalfHeight &&
        t.screen_y <= kScreenHalfHeight)
        return 0;
    m.flags |= kHomingMissileLeftScreen;
    return enter_end(m);
}

void homing_missile_draw(HomingMissileRecord* missile) {
    HomingMissileRecord& m = *missile;
    ShotRecord& h = m.header;
    // 1,820 of 65,536 units a frame is one roll in about 36 frames.
    h.zero = u16(h.zero + kSpinStep);
    Matrix matrix{};
    rot_matrix_zyx(h.angle >> 4, h.pair_second >> 4, h.zero >> 4, &matrix);
    for (int i = 0; i < 3; ++i) matrix.t[i] = h.position[i] >> 5;
    setup_object_play_lit_due_b(&matrix, &m.model);
    model_draw_biased(&m.model, 0);
    if (m.ribbon && (m.flags & kHomingMissileRibbonOn)) {
        ++m.ribbon_counter;
        // The ribbon leaves from the missile's tail.
        i32 tail[3];
        // Column 0 of the matrix is the model's x axis with 4,096 as one, so this point lies 2,048
        // position units behind the centre.
        for (int i = 0; i < 3; ++i) tail[i] = h.position[i] + ((matrix.m[i][0] * -2048) >> 12);
        ribbon_push(m.ribbon.get(), tail);
        ribbon_draw(m.ribbon.get());
    }
    target_update(&m.target);
    // The box is placed by its corner, so half a side comes off to centre it. The end state
    // submits no box.
    m.box.box.x = h.position[0] - kBoxSide / 2;
    m.box.box.y = h.position[1] - kBoxSide / 2;
    m.box.box.z = h.position[2] - kBoxSide / 2;
    shape_submit_box(&m.box);
    ++m.age;
}

i32 homing_missile_init(void* record) {
    HomingMissileRecord& m = missile(record);
    ShotRecord& h = m.header;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kHomingMissileModelFile, 2));
    // A failed build still frees the instance, then gives the record up. The ribbon is not created
    // yet, so there is nothing more to undo.
    if (!model || !model_instance_build(&m.model, model, 0)) {
        model_instance_free(&m.model);
        h.state = nullptr;
        return 0;
    }
    m.flags = 0;
    m.age = 0;
    m.ribbon_counter = 0;
    m.flash_state = -1;
    target_init(&m.target, reinterpret_cast<const LongVector*>(h.position), kHomingMissileHitPoints, kTargetRadius);
    shape_init_box(&m.box, kBoxSide, kBoxSide, kBoxSide);
    if (!(h.parameter & kShotNoSound)) se_play(1, 51);
    m.ribbon = ribbon_create(kRibbonPoints, 768, 2816, kRibbonColours, 0);
    velocity_from_angle(&h);
    h.state = homing_missile_fly;
    h.cancel_state = homing_missile_cancel;
    return 1;
}

i32 homing_missile_fly(void* record) {
    HomingMissileRecord& m = missile(record);
    ShotRecord& h = m.header;
    // The heading and the aim must be set before the script runs, since the launch step reads both
    // on its first call. A parameter of 0x4010 gives the heading 0x4000, a quarter turn, and 16
    // launch frames.
    if (!(m.flags & kHomingMissileEntered)) {
        m.flags |= kHomingMissileEntered;
        h.angle = u16(h.parameter & 0xFF00);
        m.aim = &g_players[0];
        m.turn_speed = 0;
        const LongVector at = position_of(h);
        spawn_flash_toward(&at, i16(h.angle), 4096);
        step_script_init(&m.cursor, const_cast<Word*>(kScript));
    }
    // Either check may have installed the end state, so the frame stops here; going on would
    // submit the box again. Damage goes first, so a missile shot down outside the window ends as
    // destroyed.
    if (homing_missile_damage(&m) || homing_missile_offscreen(&m)) return 1;
    step_script_run_checked(&m.cursor, &m);
    homing_missile_draw(&m);
    return 0;
}

i32 homing_missile_step_launch(StepScriptCursor* cursor, void* record) {
    HomingMissileRecord& m = missile(record);
    ShotRecord& h = m.header;
    if (!(cursor->flags & 1)) {
        cursor->flags |= 1;
        const i16 frames = i16(h.parameter & 0xFF);
        m.timer = frames ? frames : kHomingMissileLaunchFrames;
        const i32 a = h.angle >> 4;
        h.velocity[0] = cos_of(a) * kLaunchSpeed / 4096;
        h.velocity[1] = sin_of(a) * kLaunchSpeed / 4096;
        h.velocity[2] = 0;
    }
    // A count of 30 moves the missile 30 times; the next call reaches -1 and ends the step without
    // moving.
    if (--m.timer < 0) {
        cursor->step = nullptr;
        return 0;
    }
    m.wanted = wanted_heading(m);
    // Only the heading turns. The velocity keeps its launch direction and loses a fortieth a
    // frame, so the missile coasts while its nose comes round.
    turn(m, kLaunchTurn);
    h.velocity[0] -= h.velocity[0] / 40;
    h.velocity[1] -= h.velocity[1] / 40;
    move(h);
    return 0;
}

i32 homing_missile_step_home(StepScriptCursor* cursor, void* record) {
    HomingMissileRecord& m = missile(record);
    ShotRecord& h = m.header;
    if (!(cursor->flags & 1)) {
        cursor->flags |= 1;
        m.aim = &g_players[0];
        m.turn_speed = 0;
        m.timer = i16(rank_lerp(0, 16) + 45);
        m.speed = i16(rank_lerp(0, 128) + 1152);
        m.flags |= kHomingMissileRibbonOn;
    }
    --m.timer;
    if (m.timer > 0) {
        // Between refreshes the turn chases the last wanted heading. With a timer of 45 the first
        // refresh comes at 40; until then the one left by the launch step serves.
        if (m.timer % 8 == 0) m.wanted = wanted_heading(m);
        // The limit must fit in the low 16 bits for the OR to leave the easing intact.
        turn(m, kHomeEasing | (rank_lerp(0, 128) + 256));
    }
    const i32 a = h.angle >> 4;
    // The velocity closes a sixteenth of its gap to the heading at full speed each frame, so the
    // path lags behind the nose in a turn.
    h.velocity[0] += (cos_of(a) * m.speed / 4096 - h.velocity[0]) / 16;
    h.velocity[1] += (sin_of(a) * m.speed / 4096 - h.velocity[1]) / 16;
    h.velocity[2] = 0;
    move(h);
    return 0;
}

// enter_end replaces this state, so the burst is spawned once. The left-screen flag is clear here,
// so the end does not wait for the ribbon.
i32 homing_missile_cancel(void* record) {
    HomingMissileRecord& m = missile(record);
    const LongVector at = position_of(m.header), v = velocity_of(m.header);
    spawn_effect_at_world(kEffectExplosionSprite2, &at, &v, kBurstScale, 0);
    enter_end(m);
    return 0;
}

i32 homing_missile_end(void* record) {
    HomingMissileRecord& m = missile(record);
    // A missile that flew off leaves its ribbon to shrink away first.
    if (m.end_counter == 0 && m.ribbon && (m.flags & kHomingMissileLeftScreen) && !ribbon_advance_tail(m.ribbon.get())) {
        ribbon_draw(m.ribbon.get());
        return 0;
    }
    // Calls one to four wait and the fifth frees. Once the counter has left 0, the test above no
    // longer advances the ribbon.
    if (++m.end_counter < kEndFrames) return 0;
    model_instance_free(&m.model);
    if (m.ribbon) ribbon_free(m.ribbon.get());
    m.ribbon = nullptr;
    m.header.state = nullptr;
    return 0;
}
