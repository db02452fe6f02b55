/*
 * Runs a flying enemy built from six linked body parts and a rotating turret, from its spawn to
 * the freeing of its models. Init builds the models, node tree and body target, then hands over to
 * a per-frame state that advances a course script, fires, applies damage, runs the turret's own
 * small state machine and draws. The body takes lock damage only once the turret is gone, so the
 * two are destroyed in that order. The dying state then detaches the parts and plays a fall script
 * and a blast script side by side until both are done. The step functions near the end are what
 * those scripts call, and they steer the craft through its shared heading, speed, position and
 * flags.
 */
#include "game/enemies/kinds/turret_craft.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/motion/motion.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kModelEntry = 2;
// The model objects of the six parts; the turret is object 1.
constexpr u32 kPartObjects[kCraftParts] = {0, 2, 3, 4, 5, 6};
constexpr u32 kTurretObject = 1;
// Turns about z for nodes 1-4, with 4096 units to the full circle: 512 is 45 degrees, alternately
// one way and the other.
constexpr i16 kCornerTurn[4] = {512, -512, 512, -512};
// Both lists are passed without a length, so the -1 marks the end. Body part 5 is left out of the
// flash.
constexpr i8 kFlashParts[] = {0, 1, 2, 3, 4, -1};
constexpr i8 kTurretFlashParts[] = {0, -1};
// Blast colours by g_game_mode (the turret's is always the first).
constexpr u32 kBlastColours[2] = {debris_rgb(24, 72, 128), debris_rgb(112, 64, 48)};
constexpr u32 kBlast = kEffectIdWorld | kEffectExplosionSprite1b;
constexpr u32 kDeathBlast = kEffectIdWorld | kEffectExplosionSprite2;
constexpr u32 kExhaust = kEffectIdWorld | kStageTypeBase;
constexpr u32 kTurretScore = 100, kTurretItemScore = 200, kBodyScore = 300;
// Counted in drawn frames. Until then a craft may be off screen without being removed, which lets
// it spawn outside the view.
constexpr i32 kExitAfter = 180;
constexpr ScreenRect kExitWindow{-224, 224, -160, 160};
constexpr ScreenRect kFireWindow{-160, 160, -110, 64};
// Headings are 16-bit with 65536 to the full circle, so 4096 is 22.5 degrees to either side.
constexpr i32 kFireAngleWindow = 4096;
constexpr i32 kNearPlayer = 32;  // pixels
constexpr i16 kTurnLimit = 528;
constexpr i32 kTurnEasing = 15;
constexpr i32 kAheadPoint = 256;
constexpr i16 kOffScreen = 9999;
constexpr u8 kTurretEndFrames = 2;
constexpr i32 kFinalBlastFrames = 3;

TurretCraftRecord& rec(void* record) { return *static_cast<TurretCraftRecord*>(record); }
TurretCraftTurret& turret_of(void* turret) { return *static_cast<TurretCraftTurret*>(turret); }
// An out-of-range copy falls back to row 0, so the parameter lookups stay inside the table.
const TurretCraftRow& row(const TurretCraftRecord& c) { return kCraftRows[c.copy < kCraftCopyCount ? c.copy : 0]; }
i16 param(const TurretCraftRecord& c, i32 index) { return row(c).params[index]; }
// A view of the header's own array, not a copy: writes through it move the craft. It relies on the
// array having the layout of a LongVector.
LongVector* position_of(TurretCraftRecord& c) { return reinterpret_cast<LongVector*>(c.header.position); }
LongVector* velocity_of(TurretCraftRecord& c) { return reinterpret_cast<LongVector*>(c.header.velocity); }
const u32* flash_pairs(const TurretCraftRecord& c) {
    static constexpr u32 kPairs[kCraftCopyCount][2] = {
        {kCraftRows[kCraftStage2].flash_pair, 0},
        {kCraftRows[kCraftStage4].flash_pair, 0},
        {kCraftRows[kCraftStage6].flash_pair, 0},
    };
    return kPairs[c.copy < kCraftCopyCount ? c.copy : 0];
}
// The depth bias of the effects.
i16 effect_bias(const TurretCraftRecord& c) { return i16(4 * (c.depth_bias - 20)); }
const u32* blast_colour() { return &kBlastColours[g_game_mode ? 1 : 0]; }
bool in_rect(i32 x, i32 y, const ScreenRect& r) { return x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y; }

LongVector camera_point(const i32 position[3]) {
    LongVector p{};
    world_to_camera(&p.x, position);
    return p;
}

// v turned by the matrix, plus its translation, in world units.
LongVector matrix_point(const Matrix& m, i32 x, i32 y, i32 z) {
    const ShortVector v{i16(x), i16(y), i16(z), 0};
    LongVector r;
    apply_matrix(&m, &v, &r);
    // The matrix works in units 32 times coarser than record positions, hence the scaling of the
    // sum. The same factor appears as >> 5 where positions are turned into matrix translations.
    return {(r.x + m.t[0]) * 32, (r.y + m.t[1]) * 32, (r.z + m.t[2]) * 32};
}

// Dropping the low 4 bits of the 16-bit heading gives an index into a 4096-entry table whose
// values are scaled so that 4096 is 1.0. Heading 32768 at speed 704 gives index 2048, cosine -4096
// and so an x velocity of -704. The z velocity is left alone.
void set_velocity(TurretCraftRecord& c) {
    const SinCos& sc = g_sincos_table[(c.header.angles[2] >> 4) & 0xFFF];
    c.header.velocity[0] = sc.cos * c.speed / 4096;
    c.header.velocity[1] = sc.sin * c.speed / 4096;
}
void move(TurretCraftRecord& c) {
    set_velocity(c);
    for (i32 i = 0; i < 3; ++i) c.header.position[i] += c.header.velocity[i];
}
// Clears the velocity but not c.speed: a glide that follows starts from the speed the previous
// step left behind.
void stop(TurretCraftRecord& c) { c.header.velocity[0] = c.header.velocity[1] = c.header.velocity[2] = 0; }

// Works only for a cursor that sits at the start of a CraftScript, because the steps keep their
// per-step locals in that surrounding object. A bare cursor must not be used to run these steps.
CraftScript& script_of(StepScriptCursor* cursor) { return *reinterpret_cast<CraftScript*>(cursor); }

// ---- Scripts -------------------------------------------------------------------------------------

constexpr i32 kUp = 1, kDown = 2;
// The argument order is a contract with craft_step_cruise, which reads its operands one by one in
// this sequence. The same holds for the other builders and their steps.
constexpr ScriptStep cruise(i32 angle, i32 speed, i32 frames, i32 ramp = 0) {
    return script_step(craft_step_cruise, angle, speed, frames, ramp);
}
constexpr ScriptStep glide(i32 angle, i32 speed, i32 frames) { return script_step(craft_step_glide, angle, speed, frames); }
constexpr ScriptStep set(i32 bits) { return script_step(craft_step_set_flags, bits); }
// Takes the bits to keep, not those to clear: -129 becomes 0x7F in 8 bits and clears 128, -193
// becomes 0x3F and clears 64 and 128, and -33 clears 32.
constexpr ScriptStep mask(i32 bits) { return script_step(craft_step_mask_flags, bits); }
constexpr ScriptStep wait(i32 frames) { return script_step(craft_step_wait, frames); }

// The turret first points along the body without firing, then aims, then
// fires (original script 1, and 2 the other way).
constexpr ScriptStep kAlong1[] = {set(192), cruise(32768, 704, 60, kUp), mask(-129), cruise(32768, 704, 70), mask(-193),
                                  cruise(32768, 704, 60, kDown)};
constexpr ScriptStep kAlong2[] = {set(192), cruise(0, 704, 60, kUp), mask(-129), cruise(0, 704, 70), mask(-193),
                                  cruise(0, 704, 60, kDown)};
// The three glides at heading 0 first turn the craft, then brake it in stages from 1024 through
// 768 and 512 to rest.
constexpr ScriptStep kOriginal3[] = {set(32),         cruise(16384, 1152, 150, kUp), cruise(16384, 1024, 420),
                                     glide(0, 768, 60), glide(0, 512, 30),            glide(0, 0, 30),
                                     mask(-33)};
constexpr ScriptStep kOriginal4[] = {wait(120),           set(32),  cruise(16384, 1024, 210, kUp), glide(4551, 512, 90),
                                     glide(4551, 640, 90), glide(16384, 512, 120), glide(16384, 512, 30), mask(-33),
                                     set(64),             glide(16384, 0, 60)};
constexpr ScriptStep kHoldBack[] = {wait(240), set(64), cruise(32768, 768, 80, kUp), cruise(32768, 768, 450),
                                    cruise(32768, 512, 60, kDown)};
constexpr ScriptStep kForward[] = {wait(240), set(32), cruise(16384, 512, 60, kUp), cruise(16384, 512, 90),
                                   cruise(16384, 512, 60, kDown), mask(-33)};
constexpr ScriptStep kSpecial2[] = {wait(360),          set(32),  cruise(32768, 768, 90, kUp), cruise(32768, 640, 120),
                                    glide(16384, 512, 90), cruise(16384, 768, 150, kDown), mask(-33)};
constexpr ScriptStep kSpecial3[] = {wait(0),           set(32),           cruise(49152, 640, 90),
                                    glide(0, 768, 45), glide(16384, 768, 45), cruise(16384, 896, 300),
                                    glide(0, 640, 60), cruise(0, 768, 90, kDown), mask(-33)};
constexpr ScriptStep kSpecial4[] = {set(32),
                                    cruise(16384, 1152, 150, kUp),
                                    cruise(16384, 960, 420),
                                    glide(49152, 768, 120),
                                    cruise(49152, 512, 90, kDown),
                                    glide(32768, 512, 60),
                                    mask(-33)};
// The second operand of a drop is the index of a height in the copy's parameter row, not the
// height itself. The last one picks speeding up (1) or slowing down (0).
constexpr ScriptStep kFall[] = {wait(22), script_step(craft_step_drop, kCraftFallHeights, 26, 1),
                                script_step(craft_step_drop, kCraftFallHeights + 1, 12, 0),
                                script_step(craft_step_drop, kCraftFallHeights + 2, 12, 1)};
// Plays alongside kFall. Going by the frame counts, the fall needs 22 + 26 + 12 + 12 = 72 frames
// and this needs 44 + 50 + 3 + 3 = 100, so the blasts decide when the craft is released.
constexpr ScriptStep kBlasts[] = {wait(44), script_step(craft_step_blast_series, 50), wait(3),
                                  script_step(craft_step_final_blast)};
constexpr ScriptStep kShortBlasts[] = {script_step(craft_step_blast_series, 20), wait(3),
                                       script_step(craft_step_final_blast)};

StepScriptWords<kAlong1> g_along1;
StepScriptWords<kAlong2> g_along2;
StepScriptWords<kOriginal3> g_original3;
StepScriptWords<kOriginal4> g_original4;
StepScriptWords<kHoldBack> g_hold_back;
StepScriptWords<kForward> g_forward;
StepScriptWords<kSpecial2> g_special2;
StepScriptWords<kSpecial3> g_special3;
StepScriptWords<kSpecial4> g_special4;
StepScriptWords<kFall> g_fall;
StepScriptWords<kBlasts> g_blasts;
StepScriptWords<kShortBlasts> g_short_blasts;

// The course scripts by g_game_mode and parameter bits 0-3 (0: none).
Fn32<StepFunction>* course_script(u32 mode, u32 index) {
    Fn32<StepFunction>* const original[kCraftCourseScripts] = {
        step_script_empty(), g_along1.start(), g_along2.start(), g_original3.start(),
        g_original4.start(), g_hold_back.start(), g_forward.start()};
    Fn32<StepFunction>* const special[kCraftCourseScripts] = {
        step_script_empty(), g_forward.start(), g_special2.start(), g_special3.start(),
        g_special4.start(), g_hold_back.start(), g_along1.start()};
    return (mode ? special : original)[index];
}

// Stage 2's course 5 has no fall and a short series of blasts.
bool short_death(const TurretCraftRecord& c) {
    return c.copy == kCraftStage2 && (c.header.parameter & kCraftScriptMask) == 5;
}

void blast_at(TurretCraftRecord& c, const LongVector& at, i32 percent) {
    spawn_effect_at(kBlast, &at, velocity_of(c), u16(turret_craft_scale(&c, percent)), effect_bias(c));
}

}  // namespace

const std::array<EnemyKindRows, kCraftCopyCount> g_turret_craft_rows =
    kind_copy_rows_weighted<TurretCraftRecord, kCraftRows, turret_craft_init>();

// Turns a percentage into an effect scale sized for the variant. For p = 100 the results are 4096,
// 9947 and 5851 for variants 0, 1 and the rest. The divisions truncate one after another, so
// merging them could change the result, and the 64-bit product matters because variant 1 would
// overflow 32 bits from p = 193.
i32 turret_craft_scale(const TurretCraftRecord* craft, i32 p) {
    switch (craft->variant) {
        case 0: return i32(i64(p) * 4096 / 100);
        case 1: return i32(i64(p) * 85 * 131072 / 70 / 16 / 100);
        default: return i32(i64(p) * 6553600 / 70 / 16 / 100);
    }
}

// Also called when init fails part-way, at which point some of the instances have not been built.
void turret_craft_free_models(TurretCraftRecord* craft) {
    for (ModelInstance& m : craft->models) model_instance_free(&m);
    model_instance_free(&craft->turret.model);
}

// ---- Init ----------------------------------------------------------------------------------------

i32 turret_craft_init(void* record, TurretCraftCopy copy) {
    TurretCraftRecord& c = rec(record);
    EnemyRecord& e = c.header;
    if (g_stage_id != kCraftRows[copy].stage) {
        e.state = nullptr;
        return 0;
    }
    c.copy = copy;
    c.variant = copy;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kCraftRows[copy].model_file, kModelEntry));
    bool built = model != nullptr;
    for (i32 k = 0; built && k < kCraftParts; ++k) built = model_instance_build(&c.models[k], model, kPartObjects[k]) != 0;
    if (built) built = model_instance_build(&c.turret.model, model, kTurretObject) != 0;
    if (!built) {
        turret_craft_free_models(&c);
        e.state = nullptr;
        return 0;
    }
    coord_init(nullptr, &c.nodes[0]);
    for (i32 k = 0; k < kCraftParts; ++k) {
        c.models[k].node = &c.nodes[k];
        if (k == 0) continue;
        coord_init(&c.nodes[0], &c.nodes[k]);
        Matrix& local = c.nodes[k].local;
        // Each corner node takes three consecutive offsets from the parameter row, so node 3 reads
        // entries 6 to 8 after kCraftNodeOffsets and turns by 512. Node 5 stays exactly on the
        // body.
        if (k <= 4) {
            rot_matrix_z(kCornerTurn[k - 1], &local);
            for (i32 i = 0; i < 3; ++i) local.t[i] = param(c, kCraftNodeOffsets + 3 * (k - 1) + i);
        } else {
            local = g_identity_matrix;
        }
    }
    e.angles[0] = e.angles[1] = 0;
    // Bits 8-15 of the parameter become the high byte of the heading, so 0x4000 there starts the
    // craft at a quarter turn.
    e.angles[2] = u16(e.parameter & 0xFF00);
    stop(c);
    c.craft_flags = 0;
    c.alive_frames = 0;
    target_init(&c.target, position_of(c), kCraftBodyHitPoints, kCraftRows[copy].radius);
    c.target.flags |= kTargetCameraRelative;
    c.flash = -1;
    // Bits 16-23 are read as a signed byte and doubled: 0xF6 is -10 and gives a bias of -20.
    c.depth_bias = i16(i8(e.parameter >> 16) * 2);
    e.position[2] += param(c, kCraftSpawnHeight) * 32;
    e.state = turret_craft_run;
    return 1;
}

// ---- Body ----------------------------------------------------------------------------------------

i32 turret_craft_run(void* record) {
    TurretCraftRecord& c = rec(record);
    EnemyRecord& e = c.header;
    if (!(c.craft_flags & kCraftStarted)) {
        const u32 index = e.parameter & kCraftScriptMask;
        // Courses 7-15 do not exist: such a craft ends at once, uncounted.
        if (index >= u32(kCraftCourseScripts)) {
            e.state = turret_craft_end;
            return 1;
        }
        c.craft_flags |= kCraftStarted;
        c.player = &g_players[0];
        c.timer = 0;
        c.turret.flags = 0;
        c.turret.state = turret_craft_turret_start;
        // Bits 4-7 count units of 60 frames, so a 3 holds fire for the first 180 frames.
        c.fire_delay = i16(((e.parameter >> 4) & 15) * 60);
        step_script_init(&c.course.cursor, course_script(g_game_mode, index));
        enemy_appeared(&e);
    }
    step_script_run_checked(&c.course.cursor, &c);
    if (c.fire_delay > 0) --c.fire_delay;
    // A shot is tried only when the timer hits a multiple of the rank-dependent period, and a try
    // the turret refuses is not made up before the next multiple. With a delay of 60 and a period
    // of 70, the delay reaches 0 at timer 59 and the first try comes at 70.
    if (c.fire_delay == 0 && !(e.parameter & kCraftHoldsFire) && !(c.craft_flags & kCraftTurretHolds) &&
        c.timer % rank_lerp3(100, 70, 20) == 0)
        turret_craft_turret_fire(&c);
    if (turret_craft_damage(&c)) return 1;
    if (turret_craft_exit_check(&c)) return 1;
    // Passes the script's choice on to the turret, and has to come before the turret's states run
    // so that they use it in the same frame.
    if (c.craft_flags & kCraftTurretAlong) c.turret.flags &= u8(~kCraftTurretAims);
    else c.turret.flags |= kCraftTurretAims;
    run_object_states(&c.turret, &c);
    turret_craft_draw(&c);
    turret_craft_exhaust(&c);
    ++c.timer;
    return 0;
}

// Returns 1 only when this call kills the body and switches it to the dying state.
i32 turret_craft_damage(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    // The dying state calls this too. The flag keeps a craft from being killed a second time.
    if (c.craft_flags & kCraftDestroyed) return 0;
    const u32* pairs = flash_pairs(c);
    if (!(c.turret.flags & kCraftTurretGone)) {
        // While the turret remains, its hits make the body flash and the body's own target is
        // neither damaged nor updated. The hit flag dates from the previous frame, since the
        // turret's states run later than this.
        model_parts_flash_pairs(&c.flash, c.models, (c.turret.flags & kCraftTurretHit) != 0, pairs, kFlashParts);
        return 0;
    }
    const u8 lock_hit = c.target.frame_flags & kTargetKillerMask;
    if (lock_hit) {
        c.target.hit_points -= c.target.damage;
        // Zero hit points still survive; only a negative value kills. The same rule holds for the
        // turret.
        if (c.target.hit_points < 0) {
            c.craft_flags |= kCraftDestroyed;
            target_release_locks(&c.target);
            // The dying state reuses this bit to recognise its own first frame, so it must be
            // cleared here or the death setup would be skipped.
            c.craft_flags &= u8(~kCraftStarted);
            c.header.state = turret_craft_dying;
            return 1;
        }
    }
    target_update(&c.target);
    model_parts_flash_pairs(&c.flash, c.models, lock_hit != 0, pairs, kFlashParts);
    return 0;
}

// A craft whose position cannot be projected counts as outside the window. The stored screen
// position then keeps its last good value.
i32 turret_craft_exit_check(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    ScreenPoint sp{};
    const bool seen = project_point(&sp, 1, c.header.position, 0) == 0;
    if (seen) {
        c.screen_x = sp.x;
        c.screen_y = sp.y;
    }
    if (c.alive_frames < kExitAfter || (seen && in_rect(sp.x, sp.y, kExitWindow))) return 0;
    enemy_escaped(&c.header);
    c.header.state = turret_craft_release;
    return 1;
}

void turret_craft_draw(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    const EnemyRecord& e = c.header;
    // Marks the nodes' world matrices as stale, so they are worked out again from this frame's
    // position and heading.
    for (CoordNode& n : c.nodes) n.valid = 0;
    CoordNode& body = c.nodes[0];
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &body.local);
    for (i32 i = 0; i < 3; ++i) body.local.t[i] = e.position[i] >> 5;
    coord_set_root(&body);
    const bool separated = (c.craft_flags & kCraftSeparated) != 0;
    for (i32 k = kCraftParts - 1; k >= 0; --k) {
        // After death each part is its own root and starts from the matrix saved at that moment,
        // so parts 1-5 no longer follow the body's position.
        if (separated) coord_set_root(&c.nodes[k]);
        setup_node_world_lit_due(&c.nodes[k], &c.models[k]);
        model_draw_biased(&c.models[k], 16 * c.depth_bias);
    }
    // This count feeds the grace period of the exit check, so a frame without a draw does not age
    // the craft.
    ++c.alive_frames;
}

// Nodes 1 and 2 puff every 18 frames, nodes 3 and 4 every 10, so all four coincide at multiples of
// 90. It must run after drawing, because it reads the world matrices that drawing refreshes.
void turret_craft_exhaust(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    if (c.copy != kCraftStage4 || !(c.craft_flags & kCraftExhaust)) return;
    for (i32 k = 1; k <= 4; ++k) {
        const bool front = k <= 2;
        if (c.timer % (front ? 18 : 10) != 0) continue;
        const LongVector at = matrix_point(c.nodes[k].world, param(c, front ? kCraftExhaustX : kCraftExhaustX + 2), 0,
                                           param(c, kCraftExhaustX + 1));
        // With a 15-bit random number this gives 120 to 139 percent.
        const i32 percent = ((library_rand() * 20) >> 15) + 120;
        spawn_effect_at_rotated(kExhaust, &at, velocity_of(c), c.header.angles, u16(turret_craft_scale(&c, percent)),
                                effect_bias(c));
    }
}

i32 turret_craft_dying(void* record) {
    TurretCraftRecord& c = rec(record);
    EnemyRecord& e = c.header;
    if (!(c.craft_flags & kCraftStarted)) {
        c.craft_flags |= kCraftStarted | kCraftSeparated;
        c.timer = 0;
        // Freezes each part where it was last drawn, before drawing starts to treat the parts as
        // roots. Without the copy they would jump to their small offsets from the body.
        for (i32 k = 1; k < kCraftParts; ++k) c.nodes[k].local = c.nodes[k].world;
        spawn_destruction_effect(&c.target, kDeathBlast, position_of(c), velocity_of(c),
                                 u16(turret_craft_scale(&c, 110)), effect_bias(c));
        vibration_request(128, 4);
        enemy_destroyed_by_lock(&e, c.target.frame_flags, 0);
        target_award_score(&c.target, kBodyScore);
        // The fall changes position[2], so the height at death is kept for the final blast.
        c.fall_base = e.position[2];
        const bool short_one = short_death(c);
        // Replacing the course ends the sideways motion, but the velocity keeps its last value and
        // is still handed to the blast effects.
        step_script_init(&c.course.cursor, short_one ? step_script_empty() : g_fall.start());
        step_script_init(&c.death_script.cursor, short_one ? g_short_blasts.start() : g_blasts.start());
    }
    // Both scripts are run into variables before the test. Joining the calls with && would stop
    // the blasts from advancing until the fall had finished.
    const bool fallen = step_script_run_checked(&c.course.cursor, &c) != 0;
    const bool blasted = step_script_run_checked(&c.death_script.cursor, &c) != 0;
    if (fallen && blasted) {
        e.state = turret_craft_release;
        return 0;
    }
    turret_craft_damage(&c);
    turret_craft_draw(&c);
    return 0;
}

// Lets go of locks on both targets before the next state frees the models. Escaped and destroyed
// craft both pass through here.
i32 turret_craft_release(void* record) {
    TurretCraftRecord& c = rec(record);
    target_release_locks(&c.turret.target);
    target_release_locks(&c.target);
    c.header.state = turret_craft_end;
    return 0;
}

i32 turret_craft_end(void* record) {
    TurretCraftRecord& c = rec(record);
    turret_craft_free_models(&c);
    c.header.state = nullptr;
    return 0;
}

// Nodes 1 and 2 use the first x offset of the row, nodes 3 and 4 the second. The offset is turned
// by the node's last drawn matrix, so the blast lands on the part itself.
void turret_craft_part_blast(TurretCraftRecord* craft, i32 node) {
    TurretCraftRecord& c = *craft;
    const i32 x = param(c, node <= 2 ? kCraftPartBlastX : kCraftPartBlastX + 1);
    const LongVector at = matrix_point(c.nodes[node].world, x, 0, 0);
    blast_at(c, at, 80);
    spawn_sprite_effect_moving(&at, &g_zero_vector, 16, blast_colour(), 0);
}

// ---- Turret --------------------------------------------------------------------------------------

i32 turret_craft_turret_start(void* turret, void* record) {
    TurretCraftTurret& t = turret_of(turret);
    TurretCraftRecord& c = rec(record);
    // The first call only sets the flag, which puts off the real setup until the craft's second
    // frame.
    if (!(t.flags & kCraftTurretStarted)) {
        t.flags |= kCraftTurretStarted;
        return 0;
    }
    turret_craft_turret_follow_body(&c);
    target_init(&t.target, reinterpret_cast<const LongVector*>(t.position), kCraftTurretHitPoints, row(c).radius);
    t.target.flags |= kTargetCameraRelative;
    t.flash = -1;
    // Until the player has been projected once, this far-off value keeps the distance test in the
    // firing code from taking the player to be close.
    t.player_screen[0] = t.player_screen[1] = kOffScreen;
    t.state = turret_craft_turret_run;
    return 1;
}

i32 turret_craft_turret_run(void* turret, void* record) {
    TurretCraftTurret& t = turret_of(turret);
    TurretCraftRecord& c = rec(record);
    if (turret_craft_turret_damage(&c)) return 1;
    if (t.flags & kCraftTurretAims) turret_craft_turret_aim(&c);
    else turret_craft_turret_follow_body(&c);
    turret_craft_turret_draw(&c);
    return 0;
}

i32 turret_craft_turret_damage(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    TurretCraftTurret& t = c.turret;
    EnemyRecord& e = c.header;
    t.flags &= u8(~(kCraftTurretLocked | kCraftTurretHit));
    if (t.target.frame_flags & kTargetKillerMask) {
        t.flags |= kCraftTurretHit;
        t.target.hit_points -= t.target.damage;
        if (t.target.hit_points < 0) {
            const u32 base = is_item_carrier(e.parameter) ? kTurretItemScore : kTurretScore;
            const u32 score = target_award_score(&t.target, base);
            // The position is the one worked out on the previous frame, because a kill returns
            // before the update below.
            item_drop_world(reinterpret_cast<const LongVector*>(t.position), e.parameter, i32(score));
            target_release_locks(&t.target);
            t.state = turret_craft_turret_destroyed;
            return 1;
        }
    }
    if (t.target.frame_flags & 3) t.flags |= kCraftTurretLocked;
    model_parts_flash_pairs(&t.flash, &t.model, (t.flags & kCraftTurretHit) != 0, flash_pairs(c), kTurretFlashParts);
    // Places the target at half the muzzle height above the body's origin, along the tilted body
    // axis. The heading is left out since the vector lies on the axis it turns about. The position
    // has to be written before target_update.
    Matrix r{};
    rot_matrix_yx(e.angles[1] >> 4, e.angles[0] >> 4, &r);
    const ShortVector up{0, 0, i16(param(c, kCraftMuzzleZ) / 2), 0};
    LongVector lift;
    apply_matrix(&r, &up, &lift);
    t.position[0] = e.position[0] + lift.x * 32;
    t.position[1] = e.position[1] + lift.y * 32;
    t.position[2] = e.position[2] + lift.z * 32;
    target_update(&t.target);
    return 0;
}

// Measures the heading in camera space by transforming the body's position and a point 256 units
// ahead, then taking the angle between them. With a camera aligned to the world, heading 16384
// gives a difference of (0, 256), an arctangent of 1024 and, times 16, 16384 again.
void turret_craft_turret_follow_body(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    const EnemyRecord& e = c.header;
    const SinCos& sc = g_sincos_table[(e.angles[2] >> 4) & 0xFFF];
    const i32 ahead[3] = {e.position[0] + ((sc.cos * kAheadPoint) >> 12) * 32,
                          e.position[1] + ((sc.sin * kAheadPoint) >> 12) * 32, e.position[2]};
    const LongVector p0 = camera_point(e.position), p1 = camera_point(ahead);
    c.turret.angle = u16(16 * fixed_atan2((p1.y - p0.y) >> 5, (p1.x - p0.x) >> 5));
}

void turret_craft_turret_aim(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    TurretCraftTurret& t = c.turret;
    const PlayerRecord& p = *c.player.get();
    const i32 ship[3] = {p.x, p.y, p.z};
    ScreenPoint sp{};
    if (project_point(&sp, 0, ship, 0) == 0) {
        t.player_screen[0] = sp.x;
        t.player_screen[1] = sp.y;
        const LongVector body = camera_point(c.header.position);
        i32 at[3];
        // Maps the player's screen point back onto the playfield at the body's camera depth, so
        // the turret points at where the player appears on screen even if their depths differ. If
        // either conversion fails, the previous wanted angle stands.
        if (screen_point_to_playfield(sp.x, sp.y, body.z >> 5, g_camera_state.eye_offset_x_gu, at))
            t.wanted = u16(16 * fixed_atan2(at[1] - (body.y >> 5), at[0] - (body.x >> 5)));
    }
    // The last argument packs two settings: the limit in the low 16 bits and the easing above it.
    // turn_speed lives in the turret because it carries over from frame to frame.
    t.angle = u16(approach_value_limited(i16(t.angle), i16(t.wanted), &t.turn_speed, kTurnLimit | kTurnEasing << 16));
}

void turret_craft_turret_fire(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    TurretCraftTurret& t = c.turret;
    // On the craft's first frame the timer is 0, which is a firing frame, but the turret has not
    // started yet and this test stops the shot.
    if (!(t.flags & kCraftTurretStarted) || (t.flags & (kCraftTurretDestroyed | kCraftTurretGone))) return;
    // The cast to 16 bits wraps the difference to the short way round: 65000 - 200 = 64800 becomes
    // -736, which is within the window.
    if (std::abs(i32(i16(t.angle - t.wanted))) > kFireAngleWindow) return;
    if (!in_rect(t.target.screen_x, t.target.screen_y, kFireWindow)) return;
    const i32 dx = t.player_screen[0] - t.target.screen_x, dy = t.player_screen[1] - t.target.screen_y;
    if (dx * dx + dy * dy < kNearPlayer * kNearPlayer) return;
    const EnemyRecord& e = c.header;
    Matrix r{};
    rot_matrix_zyx(t.angle >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &r);
    const LongVector body = camera_point(e.position);
    // Shots fly along the wanted angle, not the barrel's current one, rounded to the nearest of 64
    // directions. 1600 becomes 2048, and 65100 rounds up past the full circle to 0.
    const AnglePair heading{u16((t.wanted + 512) & ~1023u), 0};
    // One shot leaves each of two muzzles, mirrored across the turret's y axis.
    for (const i32 side : {-1, 1}) {
        const ShortVector muzzle{param(c, kCraftMuzzleX), i16(side * param(c, kCraftMuzzleY)), param(c, kCraftMuzzleZ),
                                 0};
        LongVector m;
        apply_matrix(&r, &muzzle, &m);
        const LongVector at{((body.x >> 5) + m.x) * 32, ((body.y >> 5) + m.y) * 32, ((body.z >> 5) + m.z) * 32};
        spawn_shot(kShotDepthBullet, &at, 0, &heading, 1, u16(4 * c.depth_bias), 0);
    }
}

void turret_craft_turret_draw(TurretCraftRecord* craft) {
    TurretCraftRecord& c = *craft;
    const EnemyRecord& e = c.header;
    Matrix r{}, m{};
    rot_matrix_zyx(c.turret.angle >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &r);
    // The turret's angle is measured in camera space, so its matrix is combined with the camera
    // rotation before it is set up like the body's world matrices. The translation is filled in
    // afterwards from the body's position.
    multiply_matrix(&r, &g_camera_rotation, &m);
    for (i32 i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    setup_object_world_lit_due(&m, &c.turret.model);
    model_draw_biased(&c.turret.model, 16 * c.depth_bias);
}

// Runs once. Firing stops at once through the destroyed flag, but the body becomes vulnerable only
// when the countdown in the next state raises the gone flag two calls later.
i32 turret_craft_turret_destroyed(void* turret, void* record) {
    TurretCraftTurret& t = turret_of(turret);
    TurretCraftRecord& c = rec(record);
    const LongVector* at = reinterpret_cast<const LongVector*>(t.position);
    spawn_destruction_effect(&t.target, kDeathBlast, at, velocity_of(c), u16(turret_craft_scale(&c, 120)),
                             effect_bias(c));
    spawn_sprite_effect_moving(at, &g_zero_vector, 16, &kBlastColours[0], 0);
    vibration_request(128, 4);
    t.flags |= kCraftTurretDestroyed;
    t.countdown = kTurretEndFrames;
    t.state = turret_craft_turret_end;
    return 0;
}

i32 turret_craft_turret_end(void* turret, void*) {
    TurretCraftTurret& t = turret_of(turret);
    if (--t.countdown == 0) {
        t.state = nullptr;
        t.flags |= kCraftTurretGone;
    }
    return 0;
}

// ---- Steps ---------------------------------------------------------------------------------------

i32 craft_step_cruise(StepScriptCursor* cursor, void* record) {
    TurretCraftRecord& c = rec(record);
    CraftCruiseLocals& l = script_of(cursor).cruise;
    if (step_first_frame(cursor)) {
        c.header.angles[2] = u16(step_operand(cursor));
        const i32 speed = step_operand(cursor);
        l.frames = step_operand(cursor);
        l.ramp = step_operand(cursor);
        // Integer division, so a ramp can fall short: 704 over 60 frames gives 11 per frame and
        // climbs only to 660. Slowing down from 704 leaves 44 after the last step, which is why
        // the end sets the speed to 0.
        l.step = l.frames > 0 ? speed / l.frames : speed;
        c.speed = i16(l.ramp == kUp ? 0 : speed);
    }
    if (l.ramp == kUp) c.speed = i16(c.speed + l.step);
    else if (l.ramp == kDown) c.speed = i16(std::max(c.speed - l.step, 0));
    move(c);
    if (--l.frames <= 0) {
        // A slowing cruise ends at rest.
        if (l.ramp == kDown) c.speed = 0;
        stop(c);
        step_end(cursor);
    }
    return 0;
}

i32 craft_step_glide(StepScriptCursor* cursor, void* record) {
    TurretCraftRecord& c = rec(record);
    CraftGlideLocals& l = script_of(cursor).glide;
    if (step_first_frame(cursor)) {
        l.angle = u16(step_operand(cursor));
        l.speed = i16(step_operand(cursor));
        l.frames = std::max(step_operand(cursor), 1);
        // The 16-bit cast turns the short way round. From 49152 to 0 in 45 frames the difference
        // becomes 16384, or 364 per frame.
        l.angle_step = i16(l.angle - c.header.angles[2]) / l.frames;
        l.speed_step = (l.speed - c.speed) / l.frames;
    }
    c.header.angles[2] = u16(c.header.angles[2] + l.angle_step);
    c.speed = i16(c.speed + l.speed_step);
    if (--l.frames <= 0) {
        // The truncated steps add up to slightly less than the goal (45 * 364 = 16380), so the
        // last frame sets the exact heading and speed before it moves.
        c.header.angles[2] = l.angle;
        c.speed = l.speed;
    }
    move(c);
    if (l.frames <= 0) {
        stop(c);
        step_end(cursor);
    }
    return 0;
}

i32 craft_step_set_flags(StepScriptCursor* cursor, void* record) {
    TurretCraftRecord& c = rec(record);
    c.craft_flags |= u8(step_operand(cursor));
    step_end(cursor);
    return 0;
}

i32 craft_step_mask_flags(StepScriptCursor* cursor, void* record) {
    TurretCraftRecord& c = rec(record);
    c.craft_flags &= u8(step_operand(cursor));
    step_end(cursor);
    return 0;
}

// Moves the craft vertically by the chosen height, whose sign gives the direction, with constant
// acceleration or braking. Each drop starts from the height where the previous one ended.
i32 craft_step_drop(StepScriptCursor* cursor, void* record) {
    TurretCraftRecord& c = rec(record);
    CraftDropLocals& l = script_of(cursor).drop;
    if (step_first_frame(cursor)) {
        const i32 height = param(c, std::clamp(step_operand(cursor), 0, kCraftParamCount - 1));
        l.frames = std::max(step_operand(cursor), 1);
        l.ease = step_operand(cursor);
        // travel is held in 1/256 of a position unit. Both modes add up acceleration * n * (n + 1)
        // / 2, so they cover the same distance, a little over height * 32. Height 100 in 26 frames
        // gives an acceleration of 2423, a travel of 850473 and a move of 3322 against a nominal
        // 3200.
        l.acceleration = height * 16384 / (l.frames * l.frames);
        l.velocity = l.ease ? 0 : l.acceleration * l.frames;
        l.travel = 0;
        l.start_z = c.header.position[2];
    }
    // Speeding up from rest adds before it moves; slowing to rest after.
    if (l.ease) l.velocity += l.acceleration;
    l.travel += l.velocity;
    if (!l.ease) l.velocity -= l.acceleration;
    c.header.position[2] = l.start_z + (l.travel >> 8);
    if (--l.frames <= 0) step_end(cursor);
    return 0;
}

i32 craft_step_blast_series(StepScriptCursor* cursor, void* record) {
    TurretCraftRecord& c = rec(record);
    CraftBlastLocals& l = script_of(cursor).blasts;
    if (step_first_frame(cursor)) {
        l.count = step_operand(cursor);
        l.swap = library_rand() & 1;
    }
    --l.count;
    // A blast comes whenever the remaining count is a multiple of 4, including 0: a series of 50
    // makes 13 of them and one of 20 makes 5.
    if ((l.count & 3) == 0) {
        const i32 spread = param(c, kCraftBlastSpread), depth = param(c, kCraftBlastDepth);
        // Gives an offset from -32 * spread to just below +32 * spread in steps of 32. With spread
        // 100, a random value of 16384 lands exactly on the centre. The z offset below is
        // one-sided, starting at 0.
        const i32 a = (((2 * library_rand() * spread) >> 10) & ~31) - 32 * spread;
        const i32 b = (((2 * library_rand() * spread) >> 10) & ~31) - 32 * spread;
        const i32 z = (library_rand() * 32 * depth) >> 15;
        const LongVector at{c.header.position[0] + a, c.header.position[1] + b, c.header.position[2] + z};
        // The random part adds 0 to 9 percent to a base of 40.
        const i32 scale = turret_craft_scale(&c, (library_rand() * 5) >> 14) + turret_craft_scale(&c, 40);
        spawn_effect_at(kBlast, &at, velocity_of(c), u16(scale), effect_bias(c));
    }
    static constexpr i32 kPartCounts[4] = {30, 25, 11, 10};
    static constexpr i32 kPartOrder[2][4] = {{1, 3, 2, 4}, {2, 3, 1, 4}};
    // Each count sets off one corner part, in one of two orders picked at the start. A series of
    // 20 begins below the first two counts, so only the last two parts of the order get a blast.
    for (i32 i = 0; i < 4; ++i)
        if (l.count == kPartCounts[i]) turret_craft_part_blast(&c, kPartOrder[l.swap][i]);
    if (l.count <= 0) step_end(cursor);
    return 0;
}

i32 craft_step_final_blast(StepScriptCursor* cursor, void* record) {
    TurretCraftRecord& c = rec(record);
    i32& frames = script_of(cursor).wait;
    if (step_first_frame(cursor)) {
        // Uses the height saved at death, so the blast appears where the craft was hit and not
        // where it has fallen to.
        const LongVector at{c.header.position[0], c.header.position[1], c.fall_base};
        blast_at(c, at, 180);
        spawn_sprite_effect_moving(&at, &g_zero_vector, 16, blast_colour(), 0);
        vibration_request(128, 4);
        frames = kFinalBlastFrames;
    }
    if (--frames <= 0) step_end(cursor);
    return 0;
}
