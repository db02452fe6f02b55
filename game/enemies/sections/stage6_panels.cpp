/*
 * Runs the nine plates of stage 6 from placement to removal, with one record layout and one set of
 * steps for flip panels and hatches. A spawner sends out nine numbered records. plate_init gives
 * each its place and kind, and look() then picks models, flash colours and next states by that
 * kind. A plate is hit-tested and drawn until shot down, then flips, sparks, flames and ends. The
 * steps hand over through exploding, burst and the state pointer, so their order within a state
 * matters. The starter at the bottom works apart from the plates and retries its spawn against the
 * stage clock.
 */
#include "game/enemies/sections/stage6_panels.h"

#include <algorithm>
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/visibility.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// The header takes 48 bytes and the target with its pad 40, which puts the models at 88. The end
// states free them by that place in the record, so a field that moves them has to stop the build.
static_assert(ends_through<ModelsAfterBlock<2, 40>>(offsetof(Stage6PlateRecord, models)),
              "object_end_free_models2_b frees the plates' models");

namespace {

// Indexed by variant. Each group of three is two side plates at one y and a middle one 32768
// further on; the next group starts 65536 later, as in 62208, 127744 and 193280.
constexpr i32 kPlacement[kPlateVariants][3] = {
    {-32768, 62208, -21790720},  {32768, 62208, -21790720}, {0, 94976, -21790720},
    {-32768, 127744, -21790720}, {32768, 127744, -21790720}, {0, 160512, -21790720},
    {-32768, 193280, -21790720}, {32768, 193280, -21790720}, {0, 226048, -21790720}};
constexpr i32 kPivotLift = 10240;
constexpr i16 kBox[6] = {-320, 320, -320, 320, 320, 1280};
constexpr i16 kLeaveAfter = 300;
constexpr i32 kFlipStart = 0x100000;
constexpr i16 kFlipGoal = 0x4000, kFlipBurst = 0x3000;
// Part lists stop at -1. kNoParts holds just the stop, so a plate given it shows nothing.
constexpr i8 kBothParts[] = {0, 1, -1};
constexpr i8 kNoParts[] = {-1};
constexpr i8 kPart0[] = {0, -1};

constexpr SectionBurstRow kSparks[4] = {
    {101, 0, 0, 2048, 0, 192}, {0, 101, 0, 2048, 0, 192}, {-101, 0, 0, 2048, 0, 192}, {0, -101, 0, 2048, 0, 192}};
constexpr SectionBurstRow kFlames[4] = {
    {0, 0, 240, 3072, -64, 128}, {0, 0, 480, 3072, -64, 128}, {0, 0, 720, 3072, -64, 128}, {0, 0, 960, 3072, -64, 128}};
constexpr BurstStyle kSparkStyle{.rows = kSparks, .row_count = 4, .z_sign = 1, .z_bias = -127, .scale_mask = 0x3FF,
                                 .radius = 0, .id_marked = kBurstBlast, .id_plain = kBurstBlastQuiet,
                                 .every_count = false, .end_frame = 60, .smoke = nullptr};
constexpr u8 kFlameStyle = 2;
constexpr BurstStyle kFlameBurst{.rows = kFlames, .row_count = 4, .z_sign = 1, .z_bias = -127, .scale_mask = 0x3FF,
                                 .radius = 0, .id_marked = kBurstBlast, .id_plain = kBurstBlastQuiet,
                                 .every_count = false, .end_frame = 60, .smoke = nullptr, .flame_style = kFlameStyle};

// What tells the two plates apart.
struct PlateLook {
    i32 model_file;
    u16 entries[2];
    const u32* flash_pairs;
    const i8* flash_parts;
    ObjectState* run;
    ObjectState* sparking;   // after the kill
    ObjectState* flaming;    // after the sparks
    ObjectState* end;
};
constexpr u32 kPanelFlash[] = {clut_pair(0x4C33, 0x4C73), 0};
constexpr u32 kHatchFlash[] = {clut_pair(0x4C70, 0x4CB0), clut_pair(0x4C71, 0x4CB1), 0};
// Indexed by Stage6PlateKind, so the rows must keep the enum's order. Because the states come from
// here, one shared step can send a panel to a panel state and a hatch to a hatch state.
constexpr PlateLook kLooks[kPlateKindCount] = {
    {kStage6SceneFile, {41706, 42094}, kPanelFlash, kPart0, flip_panel_idle, flip_panel_burning, flip_panel_opening,
     flip_panel_end},
    {kStage6SpecialSceneFile, {41010, 41290}, kHatchFlash, kBothParts, stage6_hatch_run, stage6_hatch_opening,
     stage6_hatch_open, stage6_hatch_end},
};

// The hatch's gun.
constexpr i32 kChargeFrames = 60;
constexpr i32 kMuzzleLift = 32768;
constexpr i16 kChargeScale = 6144, kChargeBias = -256;
constexpr u8 kChargeStyle = 2;
constexpr u8 kHatchAim = 8;
constexpr u32 kHatchShotParameter = 6;

// Serves both kinds: a FlipPanelRecord begins with the plate's body, so its address is also that
// of a Stage6PlateRecord.
Stage6PlateRecord& rec(void* record) { return *static_cast<Stage6PlateRecord*>(record); }
const PlateLook& look(const Stage6PlateRecord& p) { return kLooks[p.kind]; }
LongVector* pivot_of(Stage6PlateRecord& p) { return reinterpret_cast<LongVector*>(p.pivot); }
LongVector* velocity_of(Stage6PlateRecord& p) { return reinterpret_cast<LongVector*>(p.header.velocity); }

i32 plate_spawner(void* record, u32 type_id, u32 parameter_bits) {
    u32 parameters[kPlateVariants];
    // Variants go out from 8 down to 0, with the shared bits added above them. With 256 the first
    // parameter is 264, whose low four bits still read as 8.
    for (i32 k = 0; k < kPlateVariants; ++k) parameters[k] = u32(kPlateVariants - 1 - k) + parameter_bits;
    return section_spawn_pieces(record, type_id, parameters, kPlateVariants);
}

// The init both share; false when the record ended.
bool plate_init(Stage6PlateRecord& p, Stage6PlateKind kind) {
    EnemyRecord& e = p.header;
    const i32 v = section_variant(&e, 0, kPlateVariants);
    // A negative variant means the record has already ended, so nothing more may be written to it.
    // The callers rely on false for the same reason.
    if (v < 0) return false;
    p.kind = kind;
    if (!section_models_build(&e, p.models, kLooks[kind].entries, 2, kLooks[kind].model_file)) return false;
    for (int i = 0; i < 3; ++i) {
        e.position[i] = kPlacement[v][i];
        e.velocity[i] = 0;
        e.angles[i] = 0;
        p.pivot[i] = e.position[i];
    }
    p.pivot[2] += kPivotLift;
    p.ot_bias = 0;
    // The arm takes the pivot as the plate's point, so the lift has to come before it. The flip
    // direction is read from the burst after the arm.
    stage6_part_arm(p, p.pivot, kPlateHitPoints, kBothParts);
    p.timer = kLeaveAfter;
    p.flip_dir = u8(p.burst.angle & 3);
    p.flip_speed = kFlipStart;
    p.shooter_counter = 0;
    p.charge = {kNoSlot, 0};
    e.state = kLooks[kind].run;
    return true;
}

}  // namespace

// At tier 0 the middle column shoots (variants 2, 5 and 8, at x 0), at tier 1 the two side
// columns, and from tier 2 on all nine.
const u8 kStage6HatchShooters[3][kPlateVariants] = {
    {0, 0, 1, 0, 0, 1, 0, 0, 1},
    {1, 1, 0, 1, 1, 0, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
};

const std::array<EnemyKindRows, 2> g_flip_panel_rows = {{
    {kStage6, kFlipPanelSpawnerRow, flip_panel_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage6, kFlipPanelRow, flip_panel_init, sizeof(FlipPanelRecord), 0, nullptr, 0},
}};
const std::array<EnemyKindRows, 3> g_stage6_hatch_rows = {{
    {kStage6, kStage6StarterRow, stage6_generator_starter, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage6, kStage6HatchSpawnerRow, stage6_hatch_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage6, kStage6HatchRow, stage6_hatch_init, sizeof(Stage6HatchRecord), 0, nullptr, 0},
}};

// ---- Spawners and inits ----------------------------------------------------------------------

i32 flip_panel_spawner(void* record) { return plate_spawner(record, stage_type_id(kFlipPanelRow), 0); }

i32 stage6_hatch_spawner(void* record) {
    // A non-zero parameter on the spawner puts bit 8 into its nine hatches. stage6_hatch_init
    // looks for it, and without it a hatch does not shoot at any tier.
    const u32 bits = static_cast<EnemyRecord*>(record)->parameter != 0 ? 256 : 0;
    return plate_spawner(record, stage_type_id(kStage6HatchRow), bits);
}

i32 flip_panel_init(void* record) {
    plate_init(rec(record), kPlateFlipPanel);
    return 0;
}

i32 stage6_hatch_init(void* record) {
    Stage6PlateRecord& h = rec(record);
    if (!plate_init(h, kPlateHatch)) return 0;
    const u32 variant = h.header.parameter & 15;
    const u32 tier = std::min<u32>(g_encroachment_tier, 2);
    // A 1 starts the gun's count. A 0 keeps the gun off for good, since stage6_hatch_shoot returns
    // on 0 before it counts. The variant is below 9 here, as plate_init turned away the rest.
    h.shooter_counter = (h.header.parameter & 0xF00) != 0 && kStage6HatchShooters[tier][variant] ? 1 : 0;
    return 0;
}

// ---- States ----------------------------------------------------------------------------------

i32 flip_panel_idle(void* record) {
    return section_steps<Stage6PlateRecord, flip_panel_damage, flip_panel_draw, flip_panel_target_update>(record);
}

i32 stage6_hatch_run(void* record) {
    return section_steps<Stage6PlateRecord, flip_panel_damage, stage6_hatch_shoot, flip_panel_draw,
                        flip_panel_target_update>(record);
}

// Damage and target update are left out from this state on, so a plate is shot down and scored
// once.
i32 flip_panel_burning(void* record) {
    return section_steps<Stage6PlateRecord, flip_panel_flip, flip_panel_burst1, flip_panel_draw>(record);
}
i32 stage6_hatch_opening(void* record) { return flip_panel_burning(record); }

i32 flip_panel_opening(void* record) {
    return section_steps<Stage6PlateRecord, flip_panel_flip, flip_panel_burst2, flip_panel_draw>(record);
}
i32 stage6_hatch_open(void* record) { return flip_panel_opening(record); }

i32 flip_panel_end(void* record) { return section_then<object_end_free_models2_b>(record); }
i32 stage6_hatch_end(void* record) { return section_then<object_end_free_models2_b>(record); }

// ---- Steps -----------------------------------------------------------------------------------

void flip_panel_damage(Stage6PlateRecord* p) {
    // Not counted on the gauge; the blast at the pivot (world units).
    if (!section_shot_down(*p, kPlateScore, false, p->pivot, kBurstBlast)) return;
    p->header.state = look(*p).sparking;
}

void flip_panel_draw(Stage6PlateRecord* p) {
    const PlateLook& l = look(*p);
    section_flash(*p, l.flash_pairs, l.flash_parts);
    Matrix m{};
    section_matrix(p->header, &m);
    // Tested before the count goes down, so a timer of 300 reaches this on the 301st draw. It
    // comes ahead of section_part_draw, which can then act on may_leave in the same frame.
    if (p->timer == 0) p->may_leave = 1;
    p->timer = i16(p->timer - 1);
    section_part_draw(*p, m, kBox, l.end);
}

void flip_panel_target_update(Stage6PlateRecord* p) {
    // Runs after the draw because the draw may have just put the plate into its end state; the
    // target is then left alone.
    if (p->alive && p->header.state.get() != look(*p).end) target_update(&p->target);
}

void flip_panel_flip(Stage6PlateRecord* p) {
    const u8 dir = p->flip_dir & 3;
    u16& angle = (dir == 0 || dir == 2) ? p->header.angles[1] : p->header.angles[0];
    const bool down = dir == 0 || dir == 3;
    const i32 goal = down ? -kFlipGoal : kFlipGoal;
    // Read as signed, so that a plate turning below zero compares correctly with the goal of
    // -0x4000.
    const i32 now = i16(angle);
    // Snaps away the overshoot of the last step. The flaming state comes through here each frame
    // too, which sets exploding again after burst1 cleared it. flip_panel_burst2 runs later in the
    // frame, so its end state replaces the one written here.
    if (down ? now <= goal : now >= goal) {
        angle = u16(goal);
        p->exploding = 1;
        p->header.state = look(*p).flaming;
        return;
    }
    // The speed grows by 1/32 before it is used, and the whole part is the step: from 0x100000 the
    // first three steps are 16, 17 and 17.
    p->flip_speed += p->flip_speed >> 5;
    const i32 step = p->flip_speed >> 16;
    const i32 next = down ? now - step : now + step;
    angle = u16(next);
    // 0x3000 is three quarters of the way to the goal, so the burst begins while the plate is
    // still turning.
    if (next > kFlipBurst || next < -kFlipBurst) p->exploding = 1;
}

void flip_panel_burst1(Stage6PlateRecord* p) {
    if (!p->exploding) return;
    Matrix m{};
    section_matrix(p->header, &m);
    if (section_burst_step(&p->burst, kSparkStyle, m, *pivot_of(*p), velocity_of(*p)) != BurstTick::kEnd) return;
    p->exploding = 0;
    // The flames use the same SectionBurst, so its step and frame go back to 0 for them to begin
    // at their first row.
    p->burst.step = 0;
    p->burst.frame = 0;
    p->header.state = look(*p).flaming;
    se_play(13, 2);
}

void flip_panel_burst2(Stage6PlateRecord* p) {
    if (!p->exploding) return;
    Matrix m{};
    section_matrix(p->header, &m);
    const BurstTick tick = section_burst_step(&p->burst, kFlameBurst, m, *pivot_of(*p), velocity_of(*p));
    if (tick == BurstTick::kPuff && p->burst.step == 1) vibration_request(128, 8);
    if (tick != BurstTick::kEnd) return;
    p->exploding = 0;
    p->burst.step = 0;
    p->burst.frame = 0;
    // The draw follows this step in the same frame, so the empty list hides the plate at once.
    p->draw_cursor = kNoParts;
    p->header.state = look(*p).end;
}

// Counts frames and restarts at 1 after a shot. With an interval of 150 the glow is spawned at
// count 90, follows the muzzle from 91, and the shot leaves at 151, which makes 150 frames between
// shots.
void stage6_hatch_shoot(Stage6PlateRecord* h) {
    if (h->shooter_counter <= 0) return;
    h->shooter_counter = i16(h->shooter_counter + 1);
    const i32 interval = kStage6HatchIntervals[h->header.parameter & 15];
    const i32 counter = h->shooter_counter;
    if (counter == interval - kChargeFrames) spawn_effect_type27(&h->charge, kChargeStyle);
    if (counter <= interval - kChargeFrames) return;
    const i32 lifted[3] = {h->header.position[0], h->header.position[1], h->header.position[2] + kMuzzleLift};
    LongVector muzzle{};
    world_to_camera(&muzzle.x, lifted);
    // The shot does not depend on the glow: without a slot the glow is skipped and the gun still
    // fires.
    if (h->charge.slot >= 0) effect27_set(&h->charge, &muzzle, kChargeScale, kChargeBias);
    if (counter <= interval) return;
    const AnglePair pair{0, 0};
    const i32 rank = g_rank;
    // Both rank terms grow with g_rank. At 128 the first is (127 >> 6) + 1 = 2 and the second 16 +
    // 30 = 46.
    spawn_shot_ex(kStage6HatchShotType, nullptr, &muzzle, kHatchAim, &pair, i16(((rank - 1) >> 6) + 1), u16((rank >> 3) + 30),
                  u16(-128), kHatchShotParameter);
    // A hatch keeps shooting at its interval: the count starts over.
    h->shooter_counter = 1;
}

// ---- The generator starter -------------------------------------------------------------------

i32 stage6_generator_starter(void* record) {
    EnemyRecord& s = *static_cast<EnemyRecord*>(record);
    // Past the last clock the end state is set first, yet one more spawn is tried below. Before
    // that a failed spawn leaves the state as it is, so the next frame tries again.
    if (g_stage_clock > kStage6StarterLastClock) s.state = stage6_generator_starter_end;
    EnemyRecord* g = spawn_enemy_generator(stage_type_id(kStage6StartedGeneratorRow));
    if (g == nullptr) return 0;
    g->parameter = kStage6StartedParameter;
    s.state = stage6_generator_starter_end;
    return 0;
}

i32 stage6_generator_starter_end(void* record) { return section_then<object_end>(record); }
