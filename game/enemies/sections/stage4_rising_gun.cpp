/*
 * Runs five pit guns through per-frame states installed in the record's header: wait, rise, raise,
 * combat, dying and end. The states share one RisingGunRecord and call common steps on it. In
 * combat the order is damage, turret point, aim and fire, draw, then target update, because the
 * later steps read what the earlier ones wrote. The draw step also notices when a gun has left the
 * view and installs the end state, so a state that moves on after drawing first checks that it is
 * still the current one.
 */
#include "game/enemies/sections/stage4_rising_gun.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

using FreeModels6 = ModelsAfterWord<6>;
// The end handler finds the six instances through the layout of FreeModels6, not through
// RisingGunRecord, so moving or resizing the models array must fail here rather than free the
// wrong memory.
static_assert(ends_through<FreeModels6>(offsetof(RisingGunRecord, models)), "the end frees the six instances");
constexpr auto& kFreeSix = object_end_free_models_of<FreeModels6, 0>;

// One row per variant, with columns in the order of RisingGunRecord::models. Body, turret and
// raised turret use the same entries in all five rows; pit, raised body and wreck differ.
constexpr i16 kModels[5][6] = {
    {21126, 21246, 21478, 22712, 22162, 23592}, {21150, 21246, 21478, 22888, 22162, 23760},
    {21174, 21246, 21478, 23064, 22162, 23928}, {21198, 21246, 21478, 23240, 22162, 24096},
    {21222, 21246, 21478, 23416, 22162, 24264},
};
constexpr i32 kPositions[5][3] = {
    {106496, 1577216, 0}, {106496, 1629952, 0}, {56576, 1669120, 0}, {156416, 1669120, 0}, {106496, 1708288, 0},
};
// Frames spent waiting, by variant. Variant 3 has an entry only to keep the index aligned, as it
// goes to the passive state and never counts down.
constexpr i16 kWait[5] = {210, 300, 330, 330, 360};
constexpr i32 kPassiveVariant = 3;
// Indexed by RisingGunList, with values that index models. The first model of a list is drawn with
// the body matrix, the second with the turret matrix; a negative entry ends the list.
constexpr i8 kLists[kGunListCount][2] = {{-1, -1}, {1, 2}, {3, 4}, {5, -1}};
// In world units along the body's axes. The height equals kRiseDepth, so with the body fully sunk
// the turret point lies exactly at ground level, z 0.
constexpr i32 kTurretOffset[3] = {0, 0, 53760};
constexpr i32 kMuzzleOffset[3] = {0, -10240, 3072};
constexpr i16 kBox[6] = {-824, 288, -546, 744, -200, 1808};
constexpr u32 kFlashPairs[] = {clut_pair(0x4BFB, 0x4C3B), clut_pair(0x4BFC, 0x4C3C), clut_pair(0x4BFD, 0x4C3D), 0};
// Model indexes of the turret and the raised turret, so the hit flash shows on the turret
// whichever list is drawn.
constexpr i8 kFlashParts[] = {2, 4, -1};
constexpr i32 kRiseDepth = 53760;
constexpr i16 kFireBelowY = 60;

// Rows of the destruction burst, reached through kBurst. The dust thrown up while rising does not
// use them; it spawns kDustEffect directly.
constexpr SectionBurstRow kDust[4] = {
    {0, 0, 0, 4096, 0, 512}, {0, 0, -100, 4096, 0, 512}, {0, 0, -55, 4096, 0, 512}, {0, 0, 91, 4096, 0, 512}};
constexpr u32 kRamp[8] = {
    debris_rgb(0x58, 0x58, 0x50), debris_rgb(0x68, 0x68, 0x60), debris_rgb(0x80, 0x80, 0x78), debris_rgb(0x90, 0x90, 0x88),
    debris_rgb(0xA8, 0xA8, 0xA0), debris_rgb(0xB8, 0xC0, 0xB0), debris_rgb(0xD0, 0xD8, 0xC8), debris_rgb(0x00, 0x18, 0x18)};
constexpr SmokeLook kSmoke{kRamp, 7, 16, 8192, 2048};
constexpr BurstStyle kBurst{.rows = kDust, .row_count = 4, .z_sign = -1, .z_bias = 127, .scale_mask = 0x7FF,
                            .radius = 0, .id_marked = kBurstBlast, .id_plain = kBurstBlastQuiet,
                            .every_count = false, .end_frame = 30, .smoke = &kSmoke};
constexpr BurstFinal kFinal{{0, 0, 91}, 12288, 0, 0, 0};

constexpr u32 kDustEffect = 0x11000;

RisingGunRecord& rec(void* record) { return *static_cast<RisingGunRecord*>(record); }
bool counted(const RisingGunRecord& g) { return (g.header.parameter & 255) < 16; }
LongVector* velocity_of(RisingGunRecord& g) { return reinterpret_cast<LongVector*>(g.header.velocity); }
LongVector turret_of(const RisingGunRecord& g) { return {g.turret_point[0], g.turret_point[1], g.turret_point[2]}; }

void body_matrix(const RisingGunRecord& g, Matrix* b) { section_matrix(g.header, b); }

// Turret rotation x body rotation.
void turret_rotation(const RisingGunRecord& g, const Matrix& b, Matrix* out) {
    // Record angles count 65536 to a turn and the matrix functions 4096, hence the shifts by 4.
    Matrix t{};
    rot_matrix_zyx(g.yaw.current >> 4, g.turret_y >> 4, g.pitch >> 4, &t);
    multiply_matrix(&t, &b, out);
}

// The draw earlier in the frame may have released the locks and installed the end state; a gun on
// its way out gets no further target update.
void update_target(RisingGunRecord& g) {
    if (g.target_active && g.header.state.get() != stage4_rising_gun_end) target_update(&g.target);
}

// The base draws of the states before the gun is up.
void draw_with_pit(RisingGunRecord& g) {
    stage4_rising_gun_draw(&g);
    stage4_rising_gun_draw_base(&g);
}

}  // namespace

// Added to z once per frame. The sum must stay equal to kRiseDepth: the gun starts at -53760 and
// no later step corrects z, so any difference would leave it floating or sunk.
const u16 g_rising_gun_rise[60] = {
    58,   115,  174,  231,  289,  347,  405,  462,  520,  578,  636,  694,  751,  810,  867,
    925,  982,  1041, 1098, 1156, 1214, 1272, 1330, 1387, 1445, 1503, 1561, 1618, 1677, 1734,
    1734, 1677, 1618, 1561, 1503, 1445, 1387, 1330, 1272, 1214, 1156, 1098, 1041, 982,  925,
    867,  810,  751,  694,  636,  578,  520,  462,  405,  347,  289,  231,  174,  115,  58,
};
// Applied from the end, so the first step is 61 and the last is 1. The total of 14503 becomes 906
// of 4096 after the shift, a tilt of about 80 degrees.
const i16 g_rising_gun_pitch[30] = {1,   121, 182, 243, 303, 364, 425, 485, 547, 606, 668, 728, 789, 849, 911,
                                    910, 849, 789, 728, 668, 606, 547, 485, 425, 364, 303, 243, 182, 121, 61};

const std::array<EnemyKindRows, 2> g_stage4_rising_gun_rows = {{
    {kStage4, kRisingGunSpawnerRow, stage4_rising_gun_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage4, kRisingGunRow, stage4_rising_gun_init, sizeof(RisingGunRecord), kRisingGunWeight, nullptr, 0},
}};

i32 stage4_rising_gun_spawner(void* record) {
    // 17 is variant 1 with 16 added. That puts the low byte outside the range counted() accepts,
    // so init sends the gun to the passive state and leaves it off the gauge.
    const u32 kept_down = g_encroachment_tier == 0 ? 17 : 1;
    const u32 parameters[5] = {4, 3, 2, kept_down, 0};
    return section_spawn_pieces(record, stage_type_id(kRisingGunRow), parameters, 5);
}

// Both early returns leave before a next state is chosen. The appearance is reported only after
// the models are built, so a failed build does not touch the count.
i32 stage4_rising_gun_init(void* record) {
    RisingGunRecord& g = rec(record);
    EnemyRecord& e = g.header;
    const i32 v = section_variant(&e, 0, 5);
    if (v < 0) return 0;
    if (!section_models_build(&e, g.models, kModels[v], 6, kStage4SceneFile)) return 0;
    for (int i = 0; i < 3; ++i) {
        e.position[i] = kPositions[v][i];
        e.velocity[i] = 0;
        e.angles[i] = 0;
        g.turret_point[i] = kPositions[v][i];
    }
    g.draw_bias = 0;
    g.pitch = g.turret_y = 0;
    // The fourth value grows with rank: 128 at rank 0, and (100 >> 2) + 128 = 153 at rank 100.
    g.yaw = {0, 0, 0, u16((i32(i16(g_rank)) >> 2) + 128)};
    // The target takes its position from turret_point, so the states must refresh that point
    // before update_target. Until the rise begins it holds the ground position set above.
    target_init(&g.target, reinterpret_cast<LongVector*>(g.turret_point), 511, 32);
    g.target.flags |= kTargetCameraRelative;
    g.target_active = 1;
    g.seen = 0;
    g.burst_active = 0;
    g.list = kGunHidden;
    // The wait state counts through 0 down to -1. For variant 0 that is 209 to -1, so 210 calls
    // pass and the next one starts the rise.
    g.state_countdown = i16(kWait[v] - 1);
    g.shot_countdown = 0;
    g.flash_state = -1;
    g.burst = {0, u16(library_rand()), 0};
    g.aim_mode = u16(library_rand() & 1);
    g.aim_result = 0;
    g.charge = {kNoSlot, 0};
    if (counted(g)) enemy_appeared(&e);
    // A passive gun never takes damage, so its target stays active. Variant 3 is counted, and
    // therefore reports an escape when it leaves the view.
    e.state = (v == kPassiveVariant || !counted(g)) ? stage4_rising_gun_passive : stage4_rising_gun_wait;
    return 0;
}

i32 stage4_rising_gun_passive(void* record) {
    draw_with_pit(rec(record));
    return 0;
}

// The gun is moved to the bottom and switched to the lowered list before the draw, so it already
// appears sunk in the frame that starts the rise.
i32 stage4_rising_gun_wait(void* record) {
    RisingGunRecord& g = rec(record);
    if (g.state_countdown == -1) {
        g.list = kGunLowered;
        g.header.position[2] = -kRiseDepth;
        g.state_countdown = 59;
        se_play(3, 0);
        g.header.state = stage4_rising_gun_rise;
    } else {
        --g.state_countdown;
    }
    draw_with_pit(g);
    return 0;
}

// Neither damage nor the target update runs here, so a gun cannot be destroyed before it has
// finished rising.
i32 stage4_rising_gun_rise(void* record) {
    RisingGunRecord& g = rec(record);
    g.header.position[2] += g_rising_gun_rise[g.state_countdown];
    stage4_rising_gun_turret_point(&g);
    draw_with_pit(g);
    stage4_rising_gun_dust(&g);
    if (g.state_countdown-- == 0) {
        g.state_countdown = 29;
        // The dust has advanced this counter by 60. The destruction burst uses the same counter
        // and ends at frame 30, so it has to begin from 0 again.
        g.burst.frame = 0;
        if (g.header.state.get() == stage4_rising_gun_rise) g.header.state = stage4_rising_gun_raise;
    }
    return 0;
}

i32 stage4_rising_gun_raise(void* record) {
    RisingGunRecord& g = rec(record);
    // The index runs from 29 to 0, one entry per frame, so the whole profile is applied before the
    // state changes.
    g.pitch = u16(g.pitch + g_rising_gun_pitch[g.state_countdown]);
    stage4_rising_gun_damage(&g);
    stage4_rising_gun_turret_point(&g);
    draw_with_pit(g);
    update_target(g);
    if (g.state_countdown-- == 0) {
        g.list = kGunRaised;
        se_play(3, 2);
        // Damage may have installed the dying state in this same frame, or the draw the end state.
        // Without the check the last step would bring a destroyed or departed gun back into
        // combat.
        if (g.header.state.get() == stage4_rising_gun_raise) g.header.state = stage4_rising_gun_combat;
    }
    return 0;
}

i32 stage4_rising_gun_combat(void* record) {
    RisingGunRecord& g = rec(record);
    // The tilt belongs to the lowered turret model. The raised models replace it from this state
    // on, and a leftover pitch would tilt them and shift the muzzle.
    g.pitch = 0;
    stage4_rising_gun_damage(&g);
    stage4_rising_gun_turret_point(&g);
    stage4_rising_gun_aim_fire(&g);
    stage4_rising_gun_draw(&g);
    update_target(g);
    return 0;
}

// Stays installed after the burst has finished, drawing the wreck until the draw step finds it out
// of view. Yaw and pitch are left alone, so the turret keeps its last pose during the burst.
i32 stage4_rising_gun_dying(void* record) {
    RisingGunRecord& g = rec(record);
    stage4_rising_gun_turret_point(&g);
    stage4_rising_gun_burst(&g);
    stage4_rising_gun_draw(&g);
    return 0;
}

i32 stage4_rising_gun_end(void* record) {
    static_cast<EnemyRecord*>(record)->state = kFreeSix;
    return 0;
}

// Rotates the offset by the body matrix and adds the position in full world units. With zero
// angles a body at z -53760 gives turret z 0, and a fully risen one gives 53760.
void stage4_rising_gun_turret_point(RisingGunRecord* g) {
    Matrix b{};
    body_matrix(*g, &b);
    const LongVector offset{kTurretOffset[0], kTurretOffset[1], kTurretOffset[2]};
    LongVector p{};
    apply_matrix_long(&b, &offset, &p);
    for (int i = 0; i < 3; ++i) g->turret_point[i] = g->header.position[i] + (&p.x)[i];
}

// One cycle counts down, shows the charge glow at 0, then follows the player until the shot
// conditions hold. The countdown branch returns early, so the turret stands still between shots.
// After a shot the countdown is set again and the cycle restarts.
void stage4_rising_gun_aim_fire(RisingGunRecord* g) {
    if (g->shot_countdown >= 0) {
        if (g->shot_countdown-- == 0) {
            g->aim_mode = 0;
            spawn_effect_type27(&g->charge, 3);
        }
        return;
    }
    if (g->aim_mode == 0) g->aim_mode = 2;
    if (g->aim_mode == 2) {
        i32 camera[3];
        world_to_camera(camera, g->turret_point);
        LongVector p{camera[0], camera[1], camera[2]};
        project_to_playfield(&p, &p, 0);
        const PlayerRecord& player = g_players[0];
        // At yaw 0 the muzzle points along -y, so a quarter turn (1024 of 4096) is added to the
        // screen angle. A player straight below gives 1024 + 1024 = 2048, times 16 = 32768, half a
        // turn.
        g->yaw.target = u16((fixed_atan2(player.y - p.y, player.x - p.x) + 1024) * 16);
    }
    g->aim_result = u16(approach_angle(&g->yaw));

    Matrix b{}, turret{};
    body_matrix(*g, &b);
    turret_rotation(*g, b, &turret);
    const LongVector offset{kMuzzleOffset[0], kMuzzleOffset[1], kMuzzleOffset[2]};
    LongVector m{};
    apply_matrix_long(&turret, &offset, &m);
    // Both terms are cut to whole units of 32 before the addition, which can give less than
    // rounding the sum: 40 and 60 yield (1 + 1) * 32 = 64, not 96.
    const i32 world[3] = {((m.x >> 5) + (g->turret_point[0] >> 5)) * 32, ((m.y >> 5) + (g->turret_point[1] >> 5)) * 32,
                          ((m.z >> 5) + (g->turret_point[2] >> 5)) * 32};
    i32 camera[3];
    world_to_camera(camera, world);
    LongVector muzzle{camera[0], camera[1], camera[2]};

    // Fires only once the turn has reached its target and the gun is high enough on screen. The
    // target update comes last in combat, so screen_y dates from the frame before. Until both
    // hold, the glow is kept at the muzzle.
    if (g->target.screen_y < kFireBelowY && g->aim_result == 0) {
        LongVector at = muzzle;
        project_to_playfield(&at, &at, 0);
        // Takes the quarter turn off again to get the flight direction. Yaw 32768 reads as -32768
        // and becomes -49152, whose low half is 16384, straight down, with 0xFFFF as the high
        // half.
        const i32 angle = i32(i16(g->yaw.current)) - 16384;
        const AnglePair pair{u16(angle), u16(u32(angle) >> 16)};
        const i32 rank = g_rank;
        // The speed class of rank 0 would be (-1) >> 5 = -1, which no shot
        // class has: it reads as 0.
        const i16 speed_class = i16(std::max(0, (rank - 1) >> 5));
        // At rank 100 the speed class is 99 >> 5 = 3 and the value after it (99 >> 2) + 160 = 184.
        spawn_shot_ex(2, nullptr, &at, 0, &pair, speed_class, u16(((rank - 1) >> 2) + 160), u16(-128), 0);
        g->charge = {kNoSlot, 0};
        // The pause drops sharply at rank 64: 271 to 286 at rank 0, 208 to 223 at rank 63, then 39
        // to 54 at rank 64 and 15 to 30 at rank 255.
        g->shot_countdown = rank < 64 ? i16((library_rand() & 15) - rank + 271)
                                      : i16((library_rand() & 15) + ((256 - rank) >> 3) + 15);
    } else if (g->charge.slot != kNoSlot) {
        effect27_set(&g->charge, &muzzle, 6144, -64);
    }
}

void stage4_rising_gun_draw(RisingGunRecord* g) {
    model_parts_flash_pairs(&g->flash_state, g->models, g->target_active && g->target.damage != 0, kFlashPairs,
                            kFlashParts);
    Matrix b{};
    body_matrix(*g, &b);
    switch (section_view(b, kBox, &g->seen)) {
        case SectionView::kDraw: {
            const i8* list = kLists[g->list];
            // A hidden gun draws nothing here, but the view test above has already run, which is
            // how waiting and passive guns reach the end state.
            if (list[0] < 0) return;
            setup_object_world_lit(&b);
            model_draw_biased(&g->models[list[0]], g->draw_bias);
            if (list[1] < 0) return;
            Matrix t{};
            turret_rotation(*g, b, &t);
            for (int i = 0; i < 3; ++i) t.t[i] = g->turret_point[i] >> 5;
            setup_object_world_lit(&t);
            model_draw_biased(&g->models[list[1]], g->draw_bias);
            return;
        }
        case SectionView::kGone:
            // A destroyed gun has target_active cleared, so its wreck leaving the view is not
            // reported as an escape as well.
            if (counted(*g) && g->target_active) enemy_escaped(&g->header);
            target_release_locks(&g->target);
            g->header.state = stage4_rising_gun_end;
            return;
        case SectionView::kHidden:
            return;
    }
}

void stage4_rising_gun_draw_base(RisingGunRecord* g) {
    Matrix b{};
    body_matrix(*g, &b);
    // The pit stays at ground level while the body's own z climbs from -53760 to 0.
    b.t[2] = 0;
    setup_object_world_lit(&b);
    model_draw_biased(&g->models[0], g->draw_bias);
}

// Spawns on every fourth frame, 15 times over the 60-frame rise. Odd steps turn the angle by a
// random amount and even steps by half a turn, so puffs come in pairs on opposite sides of the
// gun.
void stage4_rising_gun_dust(RisingGunRecord* g) {
    SectionBurst& s = g->burst;
    const bool due = (s.frame & 3) == 0;
    s.frame = i16(s.frame + 1);
    if (!due) return;
    s.step = u16(s.step + 1);
    s.angle = (s.step & 1) ? u16(s.angle + (library_rand() & 0x3FF)) : u16(s.angle + 2048);
    const i32 r = library_rand() % 512;
    const i32 a = s.angle & 0xFFF;
    const ShortVector v{i16((fixed_cos(a) * r) >> 12), i16((fixed_sin(a) * r) >> 12), i16(s.angle & 63), 0};
    Matrix b{};
    body_matrix(*g, &b);
    LongVector p{};
    apply_matrix(&b, &v, &p);
    // The matrix result is in units of 32 world units. z is fixed at 0 so the dust lies on the
    // ground although the body is still below it.
    const LongVector at{p.x * 32 + g->header.position[0], p.y * 32 + g->header.position[1], 0};
    spawn_effect_at_rotated(kDustEffect, &at, velocity_of(*g), g->header.angles, u16(((s.angle & 0x7FF) + 4096) * 4),
                            -256);
}

void stage4_rising_gun_damage(RisingGunRecord* g) {
    LockTarget& t = g->target;
    if (!g->target_active || (t.frame_flags & kTargetKillerMask) == 0) return;
    t.hit_points -= t.damage;
    // The gun falls only below zero; a hit that leaves exactly 0 points does not destroy it.
    if (t.hit_points >= 0) return;
    target_award_score(&t, 200);
    // Needs no counted() test: uncounted guns stay in the passive state, which never calls this
    // function.
    enemy_destroyed_by_lock(&g->header, t.frame_flags, kRisingGunWeight);
    target_release_locks(&t);
    g->target_active = 0;
    const LongVector at = turret_of(*g);
    spawn_destruction_effect(&t, kBurstBlast, &at, velocity_of(*g), 6144, -64);
    g->burst_active = 1;
    g->header.state = stage4_rising_gun_dying;
}

// Steps the burst until it reports its end, then adds the final blast and swaps body and turret
// for the single wreck model. Clearing burst_active makes that happen once, although the dying
// state keeps calling.
void stage4_rising_gun_burst(RisingGunRecord* g) {
    if (!g->burst_active) return;
    Matrix b{};
    body_matrix(*g, &b);
    const LongVector origin = turret_of(*g);
    if (section_burst_step(&g->burst, kBurst, b, origin, velocity_of(*g)) != BurstTick::kEnd) return;
    section_burst_final(&g->burst, kFinal, kSmoke, b, origin, velocity_of(*g));
    g->list = kGunWreck;
    g->burst_active = 0;
}
