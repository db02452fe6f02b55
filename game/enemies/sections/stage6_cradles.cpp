/*
 * Two kinds of object run here as chains of state handlers, each called with the record and naming
 * its successor in the header's state. A cradle waits, can then be shot down, bursts and drifts as
 * a wreck; its world matrix is rebuilt for each draw, and that also refreshes the lock point its
 * target follows. A missile waits, climbs, homes and levels out, moving by a fixed velocity turned
 * through its current heading. In flight its steps go check, move, draw, target update, because
 * the draw builds the matrix that the collision shape points to. The two kinds share no record:
 * the destroyed, kill and launched flags carry the news between them.
 */
#include "game/enemies/sections/stage6_cradles.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/sections/stage6_panels.h"
#include "game/enemies/sections/stage6_platform.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/render/visibility.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// The shared end handler finds the instances by layout, so the build must stop if they move. The
// 40 bytes are the 36 of the lock target plus the 4 of the pad word after it.
static_assert(ends_through<ModelsAfterBlock<2, 40>>(offsetof(MissileCradleRecord, models)),
              "object_end_free_models2_b frees the cradle's instances");

// The first index is the hatch, the second the cradle in it. Within a hatch the points lie 18944
// apart in x and 17920 apart in z; hatches 2 and 3 mirror 0 and 1 in x.
const i32 kS6CradlePoints[4][4][3] = {
    {{-15232, -204800, -30720}, {-34176, -204800, -30720}, {-15232, -204800, -12800}, {-34176, -204800, -12800}},
    {{-15232, -204800, 12800}, {-34176, -204800, 12800}, {-15232, -204800, 30720}, {-34176, -204800, 30720}},
    {{15232, -204800, -30720}, {34176, -204800, -30720}, {15232, -204800, -12800}, {34176, -204800, -12800}},
    {{15232, -204800, 12800}, {34176, -204800, 12800}, {15232, -204800, 30720}, {34176, -204800, 30720}},
};

const std::array<EnemyKindRows, 2> g_stage6_cradle_rows = {{
    {kStage6, kS6MissileCradleRow, missile_cradle_init, sizeof(MissileCradleRecord), 0x10000, nullptr, 0},
    {kStage6, kS6CradleMissileRow, cradle_missile_init, sizeof(CradleMissileRecord), 0, nullptr, 0},
}};

namespace {

// ---- The cradle ----

constexpr i16 kCradleModels[2] = {11068, 11208};
// Draw lists name entries of the models array and end with -1, so switching lists swaps the intact
// model for the wreck.
constexpr i8 kCradleListIntact[] = {0, -1};
constexpr i8 kCradleListWreck[] = {1, -1};
constexpr i16 kCradleBox[6] = {-256, 256, -280, 80, -240, 240};
constexpr u32 kCradleFlashPairs[] = {clut_pair(0x4cf8, 0x4d38), 0};
constexpr i8 kPart0[] = {0, -1};
// The lock point below the mount (mount space).
constexpr i32 kCradlePivot[3] = {0, -7680, 0};
constexpr SectionBurstRow kCradleBurstRows[4] = {
    {0, 0, 0, 3072, 0, 256}, {0, 80, 0, 3072, 0, 256}, {0, -240, 0, 3072, 0, 256}, {0, -280, 0, 3072, 0, 256}};

MissileCradleRecord& cradle(void* record) { return *static_cast<MissileCradleRecord*>(record); }

// The cradle's world matrix (the platform's turn and position composed with
// the mount) and its pivot from it.
Matrix cradle_matrix(MissileCradleRecord& c) {
    const Matrix m = stage6_part_matrix(c.header, c.mount_angles, c.mount);
    // The pivot is written as a side effect, so callers that drop the returned matrix still get a
    // fresh lock point.
    section_point(m, m.t, kCradlePivot, c.pivot);
    return m;
}

// ---- The missile ----

constexpr u32 kMissileFlashPairs[] = {clut_pair(0x4238, 0x42b8), clut_pair(0x42f8, 0x42b8), 0};
constexpr i16 kMissileModel[1] = {2};
// World units along the missile's own x. Flight is toward positive x, so this point lies at the
// tail: 5504 / 32 is 172 model units back, just inside the box's end at -176.
constexpr i32 kNose = -5504;
// Two neighbouring result bits count as shots; a hit reported in other bits does no damage here.
constexpr u8 kWeaponBits = kShapeHitWeapon1 | kShapeHitWeapon1 << 1;
// The window of the missile's screen point: beyond it the missile ends.
constexpr i16 kMissileLeft = -176, kMissileRight = 176, kMissileTop = -136;
constexpr i32 kClimbLevel = -0x4000;

// The missile's box, x -176..176, y and z -40..40 (model units): eight
// corners and six faces (outward normals, 256 = 1.0, with the byte offset
// of a corner on each).
constexpr ShortVector kMissileCorners[8] = {{-176, 40, -40, 0}, {-176, -40, 40, 0}, {-176, -40, -40, 0},
                                            {-176, 40, 40, 0},  {176, 40, -40, 0},  {176, -40, 40, 0},
                                            {176, -40, -40, 0}, {176, 40, 40, 0}};
// The last number divided by 8, the size of a corner, is the corner's index: 40 means corner 5,
// (176, -40, 40), which lies on the x = 176 face. Reordering the corners means redoing these
// offsets.
constexpr CollisionEdge kMissileFaces[6] = {{256, 0, 0, 40}, {-256, 0, 0, 24}, {0, 0, -256, 0},
                                            {0, -256, 0, 16}, {0, 0, 256, 8},  {0, 256, 0, 24}};
const CollisionPolygonList kMissilePoints = {1, {{8, kMissileCorners, 6, kMissileFaces}}};

CradleMissileRecord& missile(void* record) { return *static_cast<CradleMissileRecord*>(record); }
LongVector* position_of(CradleMissileRecord& m) { return reinterpret_cast<LongVector*>(m.header.position); }

// The turn angles count 65536 to a full turn and the matrix routine 4096, hence the shifts by 4.
// The extra bits let a slow turn build up over several frames.
Matrix heading(const CradleMissileRecord& m) {
    Matrix r{};
    rot_matrix_zyx(m.head_turn.current >> 4, m.climb_turn.current >> 4, m.pitch_turn.current >> 4, &r);
    return r;
}
LongVector along(const Matrix& r, i32 x, i32 y, i32 z) {
    const LongVector v{x, y, z};
    LongVector out{};
    apply_matrix_long(&r, &v, &out);
    return out;
}
// The stored velocity is in the missile's own frame and does not change as it turns; steering
// changes only the angles.
LongVector flight_step(const CradleMissileRecord& m) {
    return along(heading(m), m.header.velocity[0], m.header.velocity[1], m.header.velocity[2]);
}
void nose_point(CradleMissileRecord& m, const Matrix& r) {
    const LongVector d = along(r, kNose, 0, 0);
    m.nose[0] = m.header.position[0] + d.x;
    m.nose[1] = m.header.position[1] + d.y;
    m.nose[2] = m.header.position[2] + d.z;
}

// The homing states' turn: level the climb, head for player 1.
void turn_to_player(CradleMissileRecord& m) {
    m.climb_turn.target = 0;
    approach_angle(&m.climb_turn);
    const PlayerRecord& p = g_players[0];
    // Times 16 takes the arctangent's 4096 units per turn to the record's 65536. A player straight
    // toward negative y gives -1024, then -16384, stored as 0xc000, which is also the heading a
    // missile starts with.
    m.head_turn.target = u16(fixed_atan2(p.y - m.header.position[1], p.x - m.header.position[0]) * 16);
    approach_angle(&m.head_turn);
}

// The flying states' steps; the state the frame began in stays unless the
// check ended the missile.
void fly(CradleMissileRecord& m) {
    cradle_missile_check(&m);
    cradle_missile_move(&m);
    cradle_missile_draw(&m);
    cradle_missile_target_update(&m);
}
bool still_in(const CradleMissileRecord& m, ObjectState* state) { return m.header.state.get() == state; }

}  // namespace

// ---- Missile cradle ----

i32 missile_cradle_init(void* record) {
    MissileCradleRecord& c = cradle(record);
    EnemyRecord& e = c.header;
    // The parameter packs the hatch in bits 4 to 7 and the cradle in bits 0 to 3: 0x23 is hatch 2,
    // cradle 3, at (34176, -204800, -12800).
    const u32 hatch = (e.parameter >> 4) & 15, k = e.parameter & 15;
    if (hatch >= 4 || k >= 4) {
        // No cradle point of that hatch: it ends before it is counted.
        e.state = nullptr;
        return 0;
    }
    if (!section_models_build(&e, c.models, kCradleModels, 2, stage6_scene_file())) return 0;
    c.ot_bias = 0;
    stage6_part_mount(c, kS6CradlePoints[hatch][k], 0);
    for (u16& s : c.spare) s = 0;
    // Called for the pivot alone, which must be set before the target is armed with it.
    cradle_matrix(c);
    stage6_part_arm(c, c.pivot, kS6MissileCradleHitPoints, kCradleListIntact);
    c.destroyed = 0;
    // Comes after every early return, so a cradle that failed to set up is not counted as
    // appeared.
    enemy_appeared(&e);
    e.state = missile_cradle_wait;
    return 0;
}

i32 missile_cradle_wait(void* record) {
    MissileCradleRecord& c = cradle(record);
    // This state has no damage step and no target update, so the cradle cannot be shot down before
    // the wait ends.
    if (section_count_out(c, c.wait, missile_cradle_ready)) c.may_leave = 1;
    missile_cradle_draw(&c);
    return 0;
}

i32 missile_cradle_ready(void* record) {
    return section_steps<MissileCradleRecord, missile_cradle_damage, missile_cradle_draw, missile_cradle_target_update>(
        record);
}

i32 missile_cradle_wreck(void* record) {
    return section_steps<MissileCradleRecord, missile_cradle_burst, missile_cradle_draw>(record);
}

// Nothing but the draw runs now; the end handler handed to the draw is the way out of this state.
i32 missile_cradle_drift(void* record) { return section_steps<MissileCradleRecord, missile_cradle_draw>(record); }

i32 missile_cradle_end(void* record) { return section_then<object_end_free_models2_b>(record); }

void missile_cradle_draw(MissileCradleRecord* c) {
    section_flash(*c, kCradleFlashPairs, kPart0);
    section_part_draw(*c, stage6_drawn(cradle_matrix(*c)), kCradleBox, missile_cradle_end, !c->destroyed);
}

void missile_cradle_damage(MissileCradleRecord* c) {
    i32 view[3];
    world_to_camera(view, c->pivot);
    if (!section_shot_down(*c, kS6CradleScore, true, view, kStage6PartBlast)) return;
    // Stays set through the wreck and drift states, so the platform can still read it on a later
    // frame.
    c->destroyed = 1;
    c->header.state = missile_cradle_wreck;
}

void missile_cradle_burst(MissileCradleRecord* c) {
    const Matrix m = cradle_matrix(*c);
    i32 view[3];
    // The burst is centred on the mount itself, whereas the damage step uses the lock point below
    // it.
    world_to_camera(view, m.t);
    stage6_part_wreck(*c, kCradleBurstRows, m, view, kCradleListWreck, missile_cradle_drift);
}

void missile_cradle_target_update(MissileCradleRecord* c) { section_target_update(*c); }

// ---- Cradle missile ----

const CollisionPolygonList* cradle_missile_points() { return &kMissilePoints; }

i32 cradle_missile_init(void* record) {
    CradleMissileRecord& m = missile(record);
    EnemyRecord& e = m.header;
    if (!section_models_build(&e, &m.model, kMissileModel, 1, kS6CradleMissileModelFile)) return 0;
    const i32 rank = g_rank;
    e.velocity[0] = rank + 1024;
    e.velocity[1] = e.velocity[2] = 0;
    for (u16& a : e.angles) a = 0;
    // Clearing the low four bits keeps the roll a multiple of 16, so the later shift by 4 loses
    // nothing. With rank 100: 50 becomes 48, plus 384 is 432, or 27 matrix units a frame.
    m.roll_speed = u16(((rank >> 1) & ~15) + 384);
    m.pitch_turn = {0, 0, 0, 0};
    m.climb_turn = {0xc000, 0xc000, 0, u16(rank + 0x400)};
    // The last value is an eighth of the climb's at the same rank: 128 against 1024 at rank 0.
    // Both grow with rank.
    m.head_turn = {0xc000, 0xc000, 0, u16((rank >> 3) + 0x80)};
    m.ot_bias = 0;
    const Matrix r = heading(m);
    nose_point(m, r);
    m.draw_matrix = r;
    // One model unit is 32 world units. The matrix is filled in before the shape is given its
    // address below.
    for (int i = 0; i < 3; ++i) m.draw_matrix.t[i] = e.position[i] >> 5;
    target_init(&m.target, position_of(m), kS6CradleMissileHitPoints, 16);
    m.alive = 1;
    shape_init_matrix_points(&m.shape, &m.draw_matrix, &kMissilePoints);
    for (i32& s : m.spare) s = 0;
    m.burst = {0, u16(library_rand()), 0};
    // The handle starts as empty and the draw tests it for that, so a missile without an exhaust
    // still flies.
    m.exhaust = {kNoSlot, 0};
    spawn_explosion(64, &m.exhaust);
    m.flash = -1;
    m.kill = 0;
    e.state = cradle_missile_wait;
    return 0;
}

i32 cradle_missile_wait(void* record) {
    CradleMissileRecord& m = missile(record);
    // Tested before the countdown, so a missile does not launch on the frame it is told to go. The
    // later states do not test the flag, so a launched missile outlives its cradle.
    if (m.kill) {
        // Its cradle is gone: it goes too, without a blast.
        m.header.state = cradle_missile_end;
        return 0;
    }
    const i16 old = section_count_down(m.launch_delay);
    if (old <= 0) {
        m.launched = 1;
        m.header.state = cradle_missile_climb;
        se_play(1, 39);
    }
    cradle_missile_draw(&m);
    return 0;
}

i32 cradle_missile_climb(void* record) {
    CradleMissileRecord& m = missile(record);
    if (m.header.position[2] >= kClimbLevel) {
        m.header.position[2] = kClimbLevel;
        // Set before the flying steps, so that if the check ends the missile this frame, its end
        // state overwrites this one.
        m.header.state = cradle_missile_home;
    }
    fly(m);
    return 0;
}

i32 cradle_missile_home(void* record) {
    CradleMissileRecord& m = missile(record);
    turn_to_player(m);
    fly(m);
    // The flying steps may just have ended the missile. Without the first test, one that reached
    // the plane on that same frame would be put back into flight.
    if (still_in(m, cradle_missile_home) && m.header.position[2] >= 0) {
        m.header.position[2] = 0;
        m.header.state = cradle_missile_level;
    }
    return 0;
}

i32 cradle_missile_level(void* record) {
    CradleMissileRecord& m = missile(record);
    turn_to_player(m);
    cradle_missile_check(&m);
    cradle_missile_move(&m);
    // Any climb angle still left would lift the missile off the plane, so z is reset after the
    // move and before the draw, which takes the matrix and exhaust point from it.
    m.header.position[2] = 0;
    cradle_missile_draw(&m);
    cradle_missile_target_update(&m);
    return 0;
}

i32 cradle_missile_end(void* record) { return section_then<cradle_missile_free>(record); }

i32 cradle_missile_free(void* record) {
    CradleMissileRecord& m = missile(record);
    enemy_end::free_models(&m.header, &m.model, 1);
    return 0;
}

void cradle_missile_move(CradleMissileRecord* m) {
    const LongVector v = flight_step(*m);
    m->header.position[0] += v.x;
    m->header.position[1] += v.y;
    m->header.position[2] += v.z;
}

void cradle_missile_draw(CradleMissileRecord* m) {
    const bool hit = m->target.damage != 0 || m->shape.damage != 0;
    model_parts_flash_pairs(&m->flash, &m->model, m->alive && hit, kMissileFlashPairs, kPart0);
    EnemyRecord& e = m->header;
    e.angles[0] = u16(e.angles[0] + m->roll_speed);
    const Matrix r = heading(*m);
    Matrix roll{};
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &roll);
    // The roll is applied first, in the missile's own frame, so it spins about its long axis. The
    // exhaust point and flight use the unrolled heading.
    multiply_matrix(&r, &roll, &m->draw_matrix);
    for (int i = 0; i < 3; ++i) m->draw_matrix.t[i] = e.position[i] >> 5;
    nose_point(*m, r);
    setup_object_play_depthlit_due(&m->draw_matrix, &m->model);
    model_draw_biased(&m->model, m->ot_bias);
    if (m->exhaust.slot == kNoSlot) return;
    Matrix turn{}, flame{};
    // 0x800 is half of 4096, so the flame faces opposite to the flight.
    rot_matrix_z(0x800, &turn);
    multiply_matrix(&r, &turn, &flame);
    for (int i = 0; i < 3; ++i) flame.t[i] = e.position[i] >> 5;
    explosion_set_params(reinterpret_cast<const LongVector*>(m->nose), &flame, 0, i16(m->ot_bias), &m->exhaust);
}

void cradle_missile_check(CradleMissileRecord* m) {
    LockTarget& t = m->target;
    // Uses the target's stored screen point. There is no lower limit, so being below the playfield
    // does not end a missile.
    if (t.screen_x > kMissileRight || t.screen_x < kMissileLeft || t.screen_y < kMissileTop) {
        target_release_locks(&t);
        m->header.state = cradle_missile_end;
    }
    const LongVector v = flight_step(*m);
    if (m->alive) {
        bool killed = false;
        // Lock-on damage comes first; when it is present, shot damage from the same frame is not
        // subtracted. Each branch awards the score through its own helper.
        if (t.frame_flags & kTargetKillerMask) {
            t.hit_points -= t.damage;
            // Zero hit points still survives: from 131, damage of 131 leaves the missile flying
            // and 132 kills it.
            if (t.hit_points < 0) {
                target_award_score(&t, kS6CradleMissileScore);
                killed = true;
            }
        } else if (m->shape.result & kWeaponBits) {
            t.hit_points -= m->shape.damage;
            if (t.hit_points < 0) {
                shape_award_score(&m->shape, kS6CradleMissileScore);
                killed = true;
            }
        }
        if (killed) {
            target_release_locks(&t);
            m->alive = 0;
            spawn_effect_at(0, position_of(*m), &v, 4096, 0);
            spawn_effect_at_point(position_of(*m), reinterpret_cast<const LongVector*>(m->header.velocity), u16(-16),
                                  nullptr, 4096, 4096, 4);
        }
    }
    if (!m->alive) m->header.state = cradle_missile_end;
}

void cradle_missile_target_update(CradleMissileRecord* m) {
    // A missile killed by this frame's check is still moved and drawn once, but must not be
    // offered again for locking or collision.
    if (!m->alive) return;
    target_update(&m->target);
    m->shape.type = kShapeMatrixPolygons;
    m->shape.matrix_polygons.polygons = addr32(&kMissilePoints);
    shape_submit_matrix_points(&m->shape);
}
