/*
 * Runs one unit of a group of six as a state machine driven by the `command` in its shared slot.
 * satellite_change_mode compares that command with current_mode and installs the mode's init
 * state, which sets targets and flags and then installs its run state. Run states typically check
 * for a new command, apply damage, ease the motion values, place the unit on its parent or freely,
 * and finish in end_of_frame, which morphs, draws and refreshes the lock target. Lock and hull
 * hits are read at the start of a later frame. Death leads through satellite_explode to the gone
 * mode, and a life left below 0 blocks further commands.
 */
#include "game/enemies/boss_parts/satellite.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/kit/indexed_model.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/morph.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

const ModelDrawTables kSatelliteDrawTables = indexed_draw_tables();

// Per-unit rows.
struct DockedRow {
    // Docked targets by mode: y1 and scale1 for emerging, y2 for swinging out, y3 and scale3 for
    // swinging in. They are multiplied by 256 when loaded into the eased values.
    i16 y1, scale1, y2, y3, scale3;
};
struct FreeRow {
    // World units. targets() stores them times 256 and free_placement divides by 8,192, so x =
    // -24,576 becomes -768 geometry units.
    i32 x, y, scale;
};
struct UnitRow {
    // Life is spent only when it falls below 0, so a unit with exactly 0 left is still alive.
    // spin_speed is added to spin_angle each frame: 64 takes 4,096 / 64 = 64 frames per turn.
    i32 life;
    i16 spin_speed;
    DockedRow docked;
    FreeRow free, park;
    u8 group;
};
constexpr UnitRow kUnits[kSatelliteUnits] = {
    {30719, 64, {270, 3072, -414, -540, 8192}, {-24576, 0, 8192}, {-24576, 40960, 8192}, 0},
    {15359, -64, {162, 3712, -279, -360, 8192}, {-12288, -8192, 8192}, {-24576, 40960, 8192}, 0},
    {15359, 64, {54, 4096, -144, -180, 8192}, {-12288, 8192, 8192}, {-24576, 40960, 8192}, 1},
    {30719, 64, {-270, 3072, 414, 540, 8192}, {12288, 8192, 8192}, {24576, 40960, 8192}, 0},
    {15359, -64, {-162, 3712, 279, 360, 8192}, {12288, -8192, 8192}, {-24576, 40960, 8192}, 2},
    {15359, 64, {-54, 4096, 144, 180, 8192}, {24576, 0, 8192}, {-24576, 40960, 8192}, 3},
};
// Indexed by the unit's `group`, then by the slot's formation_row, which formation_init clamps to
// 0..4.
constexpr FreeRow kFormation[4][5] = {
    {{-28672, 0, 8192}, {-28672, 0, 8192}, {-24576, 24576, 8192}, {-28672, 8192, 8192}, {0, 24576, 8192}},
    {{-12288, 12288, 8192}, {-12288, 20480, 8192}, {-8192, 24576, 8192}, {-16384, 8192, 8192}, {-28672, 4096, 8192}},
    {{12288, 12288, 8192}, {12288, 20480, 8192}, {8192, 24576, 8192}, {16384, 8192, 8192}, {28672, 4096, 8192}},
    {{28672, 0, 8192}, {28672, 0, 8192}, {24576, 24576, 8192}, {28672, 8192, 8192}, {0, -16384, 8192}},
};

// The hulls: one box of eight corners and six faces (outward normals, 256
// = 1.0, and the byte offset of a corner on the face).
constexpr CollisionEdge kBoxFaces[6] = {{256, 0, 0, 40}, {-256, 0, 0, 24}, {0, 0, -256, 0},
                                        {0, -256, 0, 16}, {0, 0, 256, 8},  {0, 256, 0, 24}};
// Both corner tables must keep one order, because they share kBoxFaces and it names corners by
// byte offset. Offset 40 is corner 40 / 8 = 5, here (69, -32, 257), which does lie on the +x face.
constexpr ShortVector kDockedCorners[8] = {{-69, 32, -257, 0}, {-69, -32, 257, 0}, {-69, -32, -257, 0},
                                           {-69, 32, 257, 0},  {69, 32, -257, 0},  {69, -32, 257, 0},
                                           {69, -32, -257, 0}, {69, 32, 257, 0}};
constexpr ShortVector kFreeCorners[8] = {{-21, 28, -69, 0}, {-21, -28, 69, 0}, {-21, -28, -69, 0}, {-21, 28, 69, 0},
                                         {21, 28, -69, 0},  {21, -28, 69, 0},  {21, -28, -69, 0},  {21, 28, 69, 0}};
const CollisionPolygonList kDockedHull = {1, {{8, kDockedCorners, 6, kBoxFaces}}};
const CollisionPolygonList kFreeHull = {1, {{8, kFreeCorners, 6, kBoxFaces}}};

// Unit 0's palettes: the base form's row and the plus and minus forms' row.
constexpr VramRect kBaseRow{880, 300, 16, 1};
constexpr VramRect kFormRow{880, 298, 16, 1};
constexpr u16 kBasePalette[16] = {0x8000, 0xFFFF, 0xC6FD, 0x921B, 0x8DB7, 0x8512, 0x806B, 0x8069,
                                  0x8004, 0x8002, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000};
constexpr u16 kFormPalette[16] = {0x0842, 0x6718, 0x5AD6, 0x5273, 0x4A31, 0x41EF, 0x35AD, 0x2D6B,
                                  0x2529, 0x18E7, 0x10A5, 0x0863, 0x0021, 0x4FEC, 0x3B07, 0x2623};
constexpr u16 kWhite = 0xFFFE;

constexpr u32 kBlast = 0x80000000u | kEffectShotBurst;
constexpr i32 kFirePeriod = 20;

SatelliteUnitRecord& rec(void* record) { return *static_cast<SatelliteUnitRecord*>(record); }
SatelliteSlot& slot(SatelliteUnitRecord& u) { return *u.slot.get(); }
const UnitRow& row(const SatelliteUnitRecord& u) { return kUnits[u.slot.get()->unit_index]; }

ModelData* model_at(i32 entry) { return model_in_file(kSatelliteFile, u32(entry) + 1); }

// ---- Morph -----------------------------------------------------------------------------------------

void morph_reset(SatelliteUnitRecord& u) {
    u.morph_angle = 0;
    u.morph_step = 32;
    u.morph_prev = u.morph_prev2 = 0;
    u.morph_dir = 0;
}

// Sets the motion but leaves the angle alone; an init state that needs a known starting angle
// assigns it separately.
void morph_set(SatelliteUnitRecord& u, i16 dir, i16 limit, i16 step) {
    u.morph_dir = dir;
    u.morph_limit = limit;
    u.morph_step = step;
}

bool morph_table(const SatelliteUnitRecord& u, bool plus, MorphTable* out) {
    const ModelObject* o = u.morph_model.object.get();
    return o && morph_table_read(kSatelliteFile, plus ? kSatellitePlusMorphEntry : kSatelliteMinusMorphEntry, *o, out);
}

void upload(SatelliteUnitRecord& u, const u16* colours, const VramRect& where) {
    // The slot's palette copy, when there is one, is kept in step with what goes to VRAM. Passing
    // that same copy as the source skips the loop.
    u16* palette = slot(u).palette.get();
    if (palette && palette != colours)
        for (i32 i = 0; i < 16; ++i) palette[i] = colours[i];
    load_vram_rect(&where, colours, 1);
}

// Unit 0's colours at the morph angle, fading through white between the
// base form's row and the other forms' row.
void unit0_palette(SatelliteUnitRecord& u, i32 a) {
    u16 colours[16];
    const i32 m = std::abs(a);
    // At 0 the weight is 2,048 - 4,096 / 2 = 0, the base colours; at 512 it is 2,048, half way; at
    // 1,024 it reaches 4,096, full white. The third part runs the same curve back from white at
    // 3,072 to the form colours at 4,096. The bounds are strict on one sign and not on the other,
    // but exactly at them both branches give white.
    const bool first = a > 0 ? a <= 1024 : a > -1024;
    const bool third = a > 0 ? a >= 3072 : a < -3072;
    if (first) {
        const i32 w = 2048 - fixed_cos(2 * m) / 2;
        for (i32 i = 0; i < 16; ++i) colours[i] = color15_lerp(kBasePalette[i], kWhite, i16(w));
        upload(u, colours, kBaseRow);
    } else if (third) {
        const i32 w = 2048 + fixed_cos(2 * (m - 3072)) / 2;
        for (i32 i = 0; i < 16; ++i) colours[i] = color15_lerp(kFormPalette[i], kWhite, i16(w));
        upload(u, colours, kFormRow);
    } else {
        std::fill(std::begin(colours), std::end(colours), kWhite);
        // Under full white the target row changes at 2,048, so the switch between the two rows
        // does not show as a jump in colour.
        upload(u, colours, m < 2048 ? kBaseRow : kFormRow);
    }
}

void morph_step(SatelliteUnitRecord& u) {
    // Two past angles are kept because each packet buffer has its own vertex block. When the angle
    // stops, one more frame must blend into the other buffer; only then do all three values agree
    // and the work can be skipped.
    u.morph_prev2 = u.morph_prev;
    u.morph_prev = u.morph_angle;
    if (u.morph_dir < 0) {
        u.morph_angle = i16(u.morph_angle - u.morph_step);
        if (u.morph_angle <= u.morph_limit) {
            u.morph_angle = u.morph_limit;
            u.morph_dir = 0;
        }
    } else if (u.morph_dir > 0) {
        u.morph_angle = i16(u.morph_angle + u.morph_step);
        if (u.morph_angle >= u.morph_limit) {
            u.morph_angle = u.morph_limit;
            u.morph_dir = 0;
        }
    }
    const i32 a = u.morph_angle;
    // Multiples of 4,096 are left out as well: at 0 and at either full form finish_frame draws a
    // finished model and not the blended one.
    if ((a == u.morph_prev && a == u.morph_prev2) || (a & 0xFFF) == 0) return;
    const u32 b = g_packet_buffer_index & 1;
    MorphTable table;
    if (!morph_table(u, a > 0, &table)) return;
    morph_blend(u.vertices[b].get(), u.normals[b].get(), *u.morph_model.object.get(), table,
                satellite_morph_weight(a));
    if (slot(u).unit_index == 0) unit0_palette(u, a);
}

// ---- Placement, damage and drawing ------------------------------------------------------------------

Matrix scaled_identity(const SatelliteUnitRecord& u) {
    Matrix m{};
    matrix_identity3(&m);
    // Eased values carry eight fraction bits, so dividing by 256 gives the matrix scale, where
    // 4,096 is 1.0.
    const i32 s = u.scale.value / 256;
    const LongVector v{s, s, s};
    scale_matrix(&m, &v);
    return m;
}

void submit_box(SatelliteUnitRecord& u) {
    if (!u.box_active) {
        // An inactive box is not submitted, so its last result has to be cleared here, or
        // take_damage would count the old hit again in the next frame.
        u.box.result = 0;
        return;
    }
    shape_submit_matrix_points(&u.box);
}

void docked_placement(SatelliteUnitRecord& u, bool with_box) {
    SatelliteSlot& s = slot(u);
    Matrix m = scaled_identity(u);
    rotate_matrix_z(1024, &m);
    rotate_matrix_x(u.spin_angle, &m);
    // The offset goes through the same scaled matrix as the model, so the distance from the parent
    // shrinks with the unit: 270 at scale 3,072 is about 202 units.
    const ShortVector offset{i16(u.x.value / 256), i16(u.y.value / 256), 0, 0};
    LongVector t;
    apply_matrix(&m, &offset, &t);
    m.t[0] = t.x;
    m.t[1] = t.y;
    m.t[2] = t.z;
    s.local = m;
    // The parent matrix is optional; without one the local placement serves as the final one.
    if (s.parent) compose_matrix_precise(s.parent.get(), &s.local, &u.transform);
    else u.transform = s.local;
    if (!with_box) return;
    if (u.box_active) {
        // The hull gets its own rotation without spin_angle, so it keeps still while the model
        // spins, and takes only its translation from the unit.
        Matrix r = scaled_identity(u);
        rotate_matrix_y(1024, &r);
        rotate_matrix_z(1024, &r);
        if (s.parent) multiply_matrix(s.parent.get(), &r, &u.box_transform);
        else u.box_transform = r;
        for (i32 i = 0; i < 3; ++i) u.box_transform.t[i] = u.transform.t[i];
    }
    submit_box(u);
}

void free_placement(SatelliteUnitRecord& u) {
    Matrix m = scaled_identity(u);
    rotate_matrix_z(1024, &m);
    rotate_matrix_x(u.spin_angle, &m);
    rotate_matrix_z(u.rotation.value / 256, &m);
    // 8,192 is 256 for the fraction bits times 32 for world to geometry units. The parent plays no
    // part here and z is pinned to the play plane.
    m.t[0] = u.x.value / 8192;
    m.t[1] = u.y.value / 8192;
    m.t[2] = 0;
    u.transform = m;
    if (u.box_active) {
        Matrix r = scaled_identity(u);
        rotate_matrix_y(1024, &r);
        rotate_matrix_z(1024, &r);
        rotate_matrix_z(u.rotation.value / 256, &r);
        // The hull turns with `rotation` but, as when docked, leaves out the spin.
        for (i32 i = 0; i < 3; ++i) r.t[i] = m.t[i];
        u.box_transform = r;
    }
    submit_box(u);
}

void ease(SatelliteEase& e, i32 min_step, i32 divisor, i32 smoothing) {
    ease_toward_target(e.target, &e.value, &e.velocity, min_step, divisor, smoothing);
}
void ease_scale(SatelliteUnitRecord& u) { ease(u.scale, 256, 8, 16); }
void ease_xy(SatelliteUnitRecord& u) {
    ease(u.x, 256, 12, 20);
    ease(u.y, 256, 12, 20);
}

void targets(SatelliteUnitRecord& u, const FreeRow& r, bool mirror = false) {
    u.x.target = (mirror ? -r.x : r.x) * 256;
    u.y.target = r.y * 256;
    u.scale.target = r.scale * 256;
}

// x and y taken over from where the unit is (free-mode units).
void from_current_position(SatelliteUnitRecord& u) {
    // The inverse of free_placement's division, so a unit that changes from docked to free
    // placement starts where it was last drawn and does not jump to old x and y values.
    u.x.value = u.transform.t[0] * 8192;
    u.y.value = u.transform.t[1] * 8192;
}

void clear_rotation(SatelliteUnitRecord& u) { u.rotation.value = u.rotation.velocity = u.rotation.target = 0; }

// True when life went below 0 this frame (800 scored by the first route).
bool take_damage(SatelliteUnitRecord& u) {
    // Call it at most once per frame, since it shifts hit_now into hit_before for flash(). The
    // lock target's damage comes first, and the box is tried only while life is still 0 or more,
    // so a kill scores once: life 100 less 150 gives -50 and the box is skipped.
    u8 hit = 0;
    if (u.target.frame_flags & kTargetKillerMask) {
        u.life -= u.target.damage;
        if (u.life < 0) target_award_score(&u.target, kSatelliteUnitScore);
        hit = 1;
    }
    if (u.life >= 0 && (u.box.result & 3)) {
        u.life -= u.box.damage;
        if (u.life < 0) shape_award_score(&u.box, kSatelliteUnitScore);
        hit = 1;
    }
    // A shake request makes the unit flash as if hit but takes no life.
    if (slot(u).shake) hit = 1;
    u.hit_before = u.hit_now;
    u.hit_now = hit;
    return u.life < 0;
}

i32 aim_angle(const SatelliteUnitRecord& u) {
    const PlayerRecord& ship = g_players[0];
    // target_position dates from the last finish_frame that ran with the unit lockable, so the aim
    // starts from where the unit was last drawn.
    return 16 * fixed_atan2(ship.y - u.target_position.y, ship.x - u.target_position.x);
}

// Turns `rotation` toward the aim (65,536 per turn): mode 4 closes half the
// gap over four frames, modes 9 and 10 a quarter over eight.
void turn_toward(SatelliteUnitRecord& u, i32 aim, bool quick) {
    SatelliteEase& r = u.rotation;
    // `rotation` counts 4,096 x 256 per turn, 16 times finer than the aim. From rest with a gap of
    // 8,000, the quick form gains 4,000 / 4 = 1,000 of velocity in the first frame, the slow one
    // 2,000 / 8 = 250.
    const i32 gap = aim * 16 - r.value;
    r.velocity += quick ? (gap / 2 - r.velocity) / 4 : (gap / 4 - r.velocity) / 8;
    r.value += r.velocity;
}

void fire(const SatelliteUnitRecord& u, i32 aim) {
    // Entering a mode sets the timer to 0, so the first shot comes at once and the next 20 frames
    // later. The shot takes the aim itself, not the rotation that is still catching up.
    if (u.timer % kFirePeriod != 0) return;
    const AnglePair pair{u16(aim), 0};
    spawn_shot(kShotMissile, &u.target_position, 10, &pair, 7, 0, 0);
}

void stop_effects(SatelliteUnitRecord& u) {
    for (Ptr32<u8>& p : u.effect_stop)
        if (p) *p.get() = 1;
}

void spawn_effects(SatelliteUnitRecord& u) {
    for (i32 i = 0; i < 2; ++i) {
        // The links run both ways: the effect gets pointers into this record, and the unit keeps a
        // pointer to the effect's stop byte. When no effect is available the pointer is null,
        // which stop_effects skips, and own_stop is already 1.
        u.own_stop[i] = 0;
        auto* e = reinterpret_cast<SatelliteRayLink*>(spawn_effect(stage_type_id(kSatelliteRayEffectRow)));
        if (!e) {
            u.effect_stop[i] = nullptr;
            u.own_stop[i] = 1;
            continue;
        }
        e->position = &u.target_position;
        e->angle = &u.rotation.value;
        e->done = &u.own_stop[i];
        e->offset = i == 0 ? 0 : 0x800;
        e->stop = 0;
        u.effect_stop[i] = &e->stop;
    }
}

void flash(SatelliteUnitRecord& u) {
    const u32 b = g_packet_buffer_index & 1;
    u8 on = u.hit_now;
    // Hits in successive frames blink: each frame takes the opposite of the other buffer's state,
    // so one buffer stays shifted and the other plain. A single hit just turns the flash on.
    if (u.hit_now && u.hit_before) on = u8(!u.flash_state[b ^ 1]);
    if (on == u.flash_state[b]) return;
    // All four models change together, because the morph angle may pick another one while the
    // flash lasts. The test above keeps a buffer from being shifted or restored twice in a row.
    for (ModelInstance* m : {&u.form_a, &u.form_b, &u.form_c, &u.morph_model}) {
        if (on) model_shift_clut(m, b, 64);
        else model_restore_clut(m, b);
    }
    u.flash_state[b] = on;
}

void write_box_out(SatelliteUnitRecord& u) {
    SatelliteSlot& s = slot(u);
    // The slot can supply the rotation for a unit whose own `rotation` does not describe its
    // direction; otherwise its own is used.
    const i32 r = (s.rotation_source ? *s.rotation_source.get() : u.rotation.value) / 256;
    const i32 sc = u.scale.value / 256;
    SatelliteBox& o = u.box_out;
    o.to_unit = {};
    rot_matrix_z(r, &o.to_unit);
    o.to_unit.t[0] = 32 * u.transform.t[0];
    o.to_unit.t[1] = 32 * u.transform.t[1];
    o.to_unit.t[2] = 0;
    o.back = {};
    rot_matrix_z(-r, &o.back);
    o.back.t[0] = -32 * u.transform.t[0];
    o.back.t[1] = -32 * u.transform.t[1];
    o.back.t[2] = 0;
    o.x0 = -1152;
    // The half height is half the scale: 4,096 gives -2,048..2,048 and 8,192 gives -4,096..4,096,
    // while the half width stays at 1,152.
    o.y0 = i16(-(sc * 64) / 128);
    o.x1 = 1152;
    o.y1 = i16(sc * 64 / 128);
}

void finish_frame(SatelliteUnitRecord& u) {
    SatelliteSlot& s = slot(u);
    if (s.shake) {
        // Adds -24..23 units to x and y. The hull was submitted during placement, so it does not
        // jitter, but the model, the lock position and box_out do.
        u.transform.t[0] += i32(library_rand()) * 48 / 32768 - 24;
        u.transform.t[1] += i32(library_rand()) * 48 / 32768 - 24;
    }
    setup_object_play(&u.transform);
    // Exactly at 1,024 and 3,072 the blended model is drawn with weight 0 or 4,096, so it has the
    // shape of the finished model that takes over beyond that angle.
    const i32 a = u.morph_angle;
    if (a > 3072) model_draw_plain(&u.form_b);
    else if (a < -3072) model_draw_plain(&u.form_c);
    else if (a > -1024 && a < 1024) model_draw_plain(&u.form_a);
    else {
        const u32 b = g_packet_buffer_index & 1;
        model_draw_indexed(&u.morph_model, kSatelliteDrawTables, u.vertices[b].get(), u.normals[b].get());
    }
    if (u.lockable) {
        u.target_position = {32 * u.transform.t[0], 32 * u.transform.t[1], 32 * u.transform.t[2]};
        target_update(&u.target);
    } else {
        // Clearing the flags stops take_damage from using an old hit once the unit is lockable
        // again.
        u.target.frame_flags = 0;
    }
    flash(u);
    write_box_out(u);
    // A shake request lasts one frame. It is cleared last because take_damage, the jitter and the
    // flash all depend on it before this point.
    s.shake = 0;
}

i32 end_of_frame(SatelliteUnitRecord& u, bool morph = true) {
    // The blend has to come before drawing, so that this buffer's vertices match the angle that
    // selects the model.
    if (morph) morph_step(u);
    finish_frame(u);
    ++u.timer;
    return 0;
}

i32 install(SatelliteUnitRecord& u, ObjectState* state) {
    u.header.state = state;
    return 1;
}

i32 explode(SatelliteUnitRecord& u) { return install(u, satellite_explode); }

void refill(SatelliteUnitRecord& u) { u.life = row(u).life; }

// ---- Modes ------------------------------------------------------------------------------------------

i32 hidden_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    // Returns to full life here; with no placement or drawing in hidden_run, the unit simply waits
    // for a command.
    refill(u);
    slot(u).active = 0;
    u.lockable = u.box_active = 0;
    u.timer = 0;
    return install(u, satellite_mode_run(kSatHidden));
}
i32 hidden_run(void* r) { return satellite_change_mode(&rec(r)); }

i32 emerge_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    morph_reset(u);
    if (slot(u).unit_index == 0) upload(u, kBasePalette, kBaseRow);
    u.spin_speed = row(u).spin_speed;
    u.x = {};
    u.y = {0, 0, 0, row(u).docked.y1 * 256};
    u.scale = {0, 0, 0, row(u).docked.scale1 * 256};
    slot(u).active = 0;
    u.lockable = u.box_active = 0;
    u.settled = 0;
    u.timer = 0;
    return install(u, satellite_mode_run(kSatEmerge));
}
i32 emerge_run(void* r) {
    SatelliteUnitRecord& u = rec(r);
    if (satellite_change_mode(&u)) return 1;
    // Settled from the second frame on, long before the motion has finished.
    if (u.timer + 1 > 1) u.settled = 1;
    refill(u);
    u.spin_angle = i16(u.spin_angle + u.spin_speed);
    ease_scale(u);
    // The unit grows in place for frames 0 to 16 and only then begins to move out.
    if (u.timer > 16) ease(u.y, 256, 12, 20);
    docked_placement(u, false);
    return end_of_frame(u);
}

i32 swing_out_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    u.morph_angle = 0;
    // 85 a frame from 0 passes 2,048 on the 25th step (2,125) and is clamped to 4,096 on the 49th.
    morph_set(u, 1, 4096, 85);
    u.spin_speed = row(u).spin_speed;
    u.y.target = row(u).docked.y2 * 256;
    shape_init_matrix_points(&u.box, &u.box_transform, &kDockedHull);
    slot(u).active = 0;
    u.box_active = 0;
    u.lockable = 1;
    u.settled = 0;
    u.timer = 0;
    return install(u, satellite_mode_run(kSatSwingOut));
}
i32 swing_out_run(void* r) {
    SatelliteUnitRecord& u = rec(r);
    if (satellite_change_mode(&u)) return 1;
    if (take_damage(u)) {
        // Life is refilled before the explosion because satellite_change_mode refuses commands
        // below 0; a unit lost in this mode can therefore be called back.
        refill(u);
        return explode(u);
    }
    if (u.timer + 1 > 120) u.settled = 1;
    // The unit can be locked from the start, but its hull and the slot's `active` wait until the
    // morph is past half way.
    if (u.morph_angle > 2048) {
        slot(u).active = 1;
        u.box_active = 1;
    }
    u.spin_angle = i16(u.spin_angle + u.spin_speed);
    ease(u.y, 256, 12, 20);
    docked_placement(u, true);
    return end_of_frame(u);
}

i32 swing_in_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    u.spin_speed = row(u).spin_speed;
    u.y.target = row(u).docked.y3 * 256;
    u.scale.target = row(u).docked.scale3 * 256;
    slot(u).active = 0;
    u.box_active = u.lockable = 0;
    u.timer = 0;
    return install(u, satellite_mode_run(kSatSwingIn));
}
i32 swing_in_run(void* r) {
    SatelliteUnitRecord& u = rec(r);
    if (satellite_change_mode(&u)) return 1;
    u.spin_angle = i16(u.spin_angle + u.spin_speed);
    ease_scale(u);
    ease(u.y, 256, 12, 20);
    docked_placement(u, false);
    return end_of_frame(u);
}

// The common start of the free modes: the free hull, out and lockable.
void free_init(SatelliteUnitRecord& u) {
    shape_init_matrix_points(&u.box, &u.box_transform, &kFreeHull);
    slot(u).active = 1;
    u.box_active = 1;
    u.lockable = 1;
    u.timer = 0;
}

i32 leave_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    u.morph_angle = 0;
    morph_set(u, 1, -4096, -85);
    targets(u, row(u).free);
    from_current_position(u);
    clear_rotation(u);
    free_init(u);
    // The effects are spawned only at frame 120. An earlier mode change or death calls
    // stop_effects, which must not write through pointers left from a previous run.
    u.effect_stop[0] = u.effect_stop[1] = nullptr;
    return install(u, satellite_mode_run(kSatLeaveAttack));
}
// The start of the runs with attached effects: a mode change or death
// stops them. True when the frame goes on in another state (*result its
// return).
bool effects_run_ends(SatelliteUnitRecord& u, bool refill_on_death, i32* result) {
    if (satellite_change_mode(&u)) {
        stop_effects(u);
        *result = 1;
        return true;
    }
    if (!take_damage(u)) return false;
    stop_effects(u);
    // Without the refill, life stays below 0 and the unit remains gone whatever is commanded.
    if (refill_on_death) refill(u);
    *result = explode(u);
    return true;
}

i32 leave_run(void* r) {
    SatelliteUnitRecord& u = rec(r);
    i32 result = 0;
    if (effects_run_ends(u, true, &result)) return result;
    const i8 unit = slot(u).unit_index;
    // These two turn at a steady rate, 4,096 x 256 / 1,024 = 1,024 frames per turn, and carry the
    // attached effects; the other units track the ship and fire.
    if (unit == 0 || unit == 3) {
        if (u.timer == 120) spawn_effects(u);
        u.rotation.value += 1024;
    } else {
        const i32 aim = aim_angle(u);
        turn_toward(u, aim, true);
        fire(u, aim);
    }
    ease_scale(u);
    ease_xy(u);
    free_placement(u);
    return end_of_frame(u);
}

i32 gone_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    slot(u).active = 0;
    u.box_active = u.lockable = 0;
    u.timer = 0;
    return install(u, satellite_mode_run(kSatGone));
}
i32 gone_run(void* r) {
    SatelliteUnitRecord& u = rec(r);
    if (satellite_change_mode(&u)) return 1;
    // The morph goes on while nothing is drawn and the timer stands still.
    morph_step(u);
    return 0;
}

i32 park_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    morph_set(u, 1, -4096, -85);
    targets(u, row(u).park);
    clear_rotation(u);
    free_init(u);
    return install(u, satellite_mode_run(kSatPark));
}
i32 park_run(void* r) {
    SatelliteUnitRecord& u = rec(r);
    if (satellite_change_mode(&u)) return 1;
    // No refill here, so this death is final for the unit. formation_init installs this same run
    // state, so the rule holds there too.
    if (take_damage(u)) return explode(u);
    ease_scale(u);
    ease_xy(u);
    free_placement(u);
    return end_of_frame(u);
}

i32 formation_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    const SatelliteSlot& s = slot(u);
    u.morph_angle = -4096;
    morph_set(u, 1, -4096, -85);
    const i32 k = std::clamp<i32>(s.formation_row, 0, 4);
    targets(u, kFormation[row(u).group][k], s.mirror != 0);
    clear_rotation(u);
    free_init(u);
    return install(u, satellite_mode_run(kSatFormation));
}

i32 spin_out_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    // Gives 1,365..1,876 per frame, about 768 frames per turn at the slowest. It is kept in
    // rotation.spare because spin_run still needs it after this mode has ended.
    i32 speed = i32(library_rand()) * 512 / 32768 + 1365;
    if (slot(u).unit_index == 3) speed = -speed;
    u.rotation.spare = speed;
    u.effect_stop[0] = u.effect_stop[1] = nullptr;
    free_init(u);
    return install(u, satellite_mode_run(kSatSpinOut));
}
i32 spin_out_run(void* r) {
    SatelliteUnitRecord& u = rec(r);
    i32 result = 0;
    if (effects_run_ends(u, false, &result)) return result;
    if (u.timer == 700) {
        stop_effects(u);
        // Command and current_mode are written together. If the old command stayed in the slot,
        // the next satellite_change_mode would take it for a new one and start the spin-out again.
        slot(u).command = kSatSpin;
        u.current_mode = kSatSpin;
        return install(u, satellite_mode_init(kSatSpin));
    }
    SatelliteEase& rot = u.rotation;
    // For the first 60 frames the rotation eases back to 0. After that the target itself moves by
    // the chosen speed and the rotation trails it, which makes the start of the turn gradual.
    if (u.timer == 0) rot.target = 0;
    else if (u.timer > 60) rot.target += rot.spare;
    const i32 gap = rot.target - rot.value;
    rot.velocity += (gap / 2 - rot.velocity) / 4;
    rot.value += rot.velocity;
    if (u.timer == 60) spawn_effects(u);
    free_placement(u);
    return end_of_frame(u);
}

i32 aim_init(void* r, i32 mode) {
    SatelliteUnitRecord& u = rec(r);
    from_current_position(u);
    free_init(u);
    return install(u, satellite_mode_run(mode));
}
i32 aim_fire_init(void* r) { return aim_init(r, kSatAimFire); }
i32 aim_only_init(void* r) { return aim_init(r, kSatAim); }
i32 aim_run(void* r, bool firing) {
    SatelliteUnitRecord& u = rec(r);
    if (satellite_change_mode(&u)) return 1;
    if (take_damage(u)) return explode(u);
    // In these two modes rotation.target holds an aim of 65,536 per turn, which turn_toward
    // multiplies by 16; in spin_out_run it has the finer units of rotation.value. When not firing,
    // the last target is kept.
    if (firing) u.rotation.target = aim_angle(u);
    turn_toward(u, u.rotation.target, false);
    if (firing) fire(u, u.rotation.target);
    free_placement(u);
    return end_of_frame(u, false);
}
i32 aim_fire_run(void* r) { return aim_run(r, true); }
i32 aim_only_run(void* r) { return aim_run(r, false); }

i32 spin_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    free_init(u);
    return install(u, satellite_mode_run(kSatSpin));
}
i32 spin_run(void* r) {
    SatelliteUnitRecord& u = rec(r);
    if (satellite_change_mode(&u)) return 1;
    if (take_damage(u)) return explode(u);
    // Uses the speed that spin_out_init left in rotation.spare, so that mode has to have run
    // before this one.
    u.rotation.value += u.rotation.spare;
    free_placement(u);
    return end_of_frame(u);
}

i32 blow_up_init(void* r) {
    SatelliteUnitRecord& u = rec(r);
    refill(u);
    return explode(u);
}
i32 destroyed_init(void* r) { return explode(rec(r)); }

struct ModeStates {
    ObjectState* init;
    ObjectState* run;
};
// Rows stand in the order of the mode numbers. The last two have no run state because their init
// goes straight to the explosion.
constexpr ModeStates kModes[kSatModeCount] = {
    {hidden_init, hidden_run},        {emerge_init, emerge_run},       {swing_out_init, swing_out_run},
    {swing_in_init, swing_in_run},    {leave_init, leave_run},         {gone_init, gone_run},
    {park_init, park_run},            {formation_init, park_run},      {spin_out_init, spin_out_run},
    {aim_fire_init, aim_fire_run},    {aim_only_init, aim_only_run},   {spin_init, spin_run},
    {blow_up_init, nullptr},          {destroyed_init, nullptr},
};

void free_all(SatelliteUnitRecord& u) {
    morph_pairs_free(u.vertices, u.normals);
    model_instance_free(&u.form_a);
    model_instance_free(&u.form_b);
    model_instance_free(&u.form_c);
    model_instance_free(&u.morph_model);
}

}  // namespace

const std::array<EnemyKindRows, 1> g_satellite_rows = {kSatelliteKindRow};

bool is_satellite_state(ObjectState* state) {
    // The null test is needed before the loop: two rows of kModes have a null run state, and an
    // empty record would match them.
    if (!state) return false;
    if (state == satellite_init || state == satellite_explode || state == hidden_run) return true;
    for (const ModeStates& m : kModes)
        if (state == m.init || state == m.run) return true;
    return false;
}

void satellites_release() {
    if (!g_enemy_pool.stage_heap) return;
    i32 cursor = -1;
    while (EnemyRecord* e = enemy_iterate(&cursor)) {
        if (!is_satellite_state(e->state.get())) continue;
        free_all(rec(e));
        // With the state cleared, a second call passes this record by and does not free its models
        // again.
        e->state = nullptr;
    }
}

// Gives null for a number outside the table, which satellite_change_mode relies on to reject such
// commands.
ObjectState* satellite_mode_init(i32 mode) { return mode >= 0 && mode < kSatModeCount ? kModes[mode].init : nullptr; }
ObjectState* satellite_mode_run(i32 mode) { return mode >= 0 && mode < kSatModeCount ? kModes[mode].run : nullptr; }

i32 satellite_morph_weight(i32 a) {
    if (a > 0) {
        if (a < 1024) return 0;
        if (a > 3072) return 4096;
        // A cosine ease: 2,048 - 4,096 / 2 = 0 at 1,024, 2,048 at 2,048 and 4,096 at 3,072. The
        // negative side mirrors it for the other form.
        return 2048 - fixed_cos(a - 1024) / 2;
    }
    if (a > -1024) return 0;
    if (a < -3072) return 4096;
    return 2048 - fixed_cos(-(a + 1024)) / 2;
}

i32 satellite_init(void* record) {
    SatelliteUnitRecord& u = rec(record);
    const SatelliteSlot* s = u.slot.get();
    ModelData* base = model_at(kSatelliteBaseEntry);
    ModelData* plus = model_at(kSatellitePlusEntry);
    ModelData* minus = model_at(kSatelliteMinusEntry);
    // The slot must be set before this runs. Its unit index is checked here because row() uses it
    // on kUnits without a test.
    bool ok = s && s->unit_index >= 0 && s->unit_index < kSatelliteUnits && base && plus && minus;
    ok = ok && model_instance_build(&u.form_a, base, 0) && model_instance_build(&u.form_b, plus, 0) &&
         model_instance_build(&u.form_c, minus, 0) && indexed_model_build(&u.morph_model, base, 0);
    MorphTable table;
    // Both tables are read once only to prove that they can be; the result is thrown away and
    // morph_step reads the one it needs again.
    ok = ok && morph_table(u, true, &table) && morph_table(u, false, &table);
    ok = ok && morph_pairs_alloc(u.vertices, u.normals, *u.morph_model.object.get());
    if (!ok) {
        free_all(u);
        u.header.state = nullptr;
        return 0;
    }
    // Both buffers start as the base shape, so the blended model has valid vertices before the
    // first blend.
    for (u32 b = 0; b < 2; ++b) {
        const ModelObject* o = u.morph_model.object.get();
        morph_buffers_copy(u.vertices[b].get(), o->vertices.get(), o->vertex_count, u.normals[b].get(),
                           o->normals.get(), o->normal_count);
    }
    u.hit_now = 0;
    morph_reset(u);
    u.life = row(u).life;
    target_init(&u.target, &u.target_position, u.life, 1024);
    u.lockable = 0;
    // -1 matches no mode, so even command 0 counts as a change.
    u.current_mode = -1;
    u.settled = 1;
    // Until a command in 0..13 comes it waits as a hidden unit does.
    u.header.state = hidden_run;
    satellite_change_mode(&u);
    return 1;
}

i32 satellite_change_mode(SatelliteUnitRecord* unit) {
    SatelliteUnitRecord& u = *unit;
    const i32 c = slot(u).command, m = u.current_mode;
    // A unit that is hidden, leaving, gone or destroyed ignores the two commands that blow it up.
    const bool shielded = m == kSatHidden || m == kSatLeaveAttack || m == kSatGone || m == kSatDestroyed;
    const bool blow = c == kSatBlowUp || c == kSatDestroyed;
    if (c == m || u.life < 0 || (shielded && blow)) return 0;
    // Recorded even when the number has no state. The unit then goes on in its present state, and
    // repeating the earlier command starts that mode afresh.
    u.current_mode = i16(c);
    ObjectState* init = satellite_mode_init(c);
    if (!init) return 0;
    u.header.state = init;
    return 1;
}

i32 satellite_explode(void* record) {
    SatelliteUnitRecord& u = rec(record);
    target_release_locks(&u.target);
    slot(u).active = 0;
    u.box_active = u.lockable = 0;
    const LongVector centre{32 * u.transform.t[0], 32 * u.transform.t[1], 32 * u.transform.t[2]};
    // Sixteen blasts stand 256 of 4,096 apart on a circle in the unit's own x-z plane; k = 4 gives
    // the offset (0, 0, 115). The transform's scale widens the circle, and each blast drifts
    // outward at half its offset.
    for (i32 k = 0; k < 16; ++k) {
        const i32 a = k * 256;
        const ShortVector offset{i16(fixed_cos(a) * 115 / 4096), 0, i16(fixed_sin(a) * 115 / 4096), 0};
        Matrix m = u.transform;
        m.t[0] = m.t[1] = m.t[2] = 0;
        LongVector o;
        apply_matrix(&m, &offset, &o);
        const LongVector at{32 * (u.transform.t[0] + o.x), 32 * (u.transform.t[1] + o.y), 32 * (u.transform.t[2] + o.z)};
        const LongVector velocity{(at.x - centre.x) / 2, (at.y - centre.y) / 2, (at.z - centre.z) / 2};
        spawn_effect_at(kBlast, &at, &velocity, 3072, -16);
    }
    vibration_request(128, 16);
    // Both fields are set to gone so that the command which was active at death does not look new
    // in the next frame. Installing the state directly also gets round the life test, which would
    // refuse a unit below 0.
    u.current_mode = kSatGone;
    slot(u).command = kSatGone;
    u.header.state = satellite_mode_init(kSatGone);
    return 1;
}
