/*
 * Runs an enemy gunship with four firing pods and two folding arms, either hung on a carrier or
 * flying by itself. Control passes through header.state: wait, missiles, pods, and then hold,
 * destroyed and dying or an ending. The live states apply damage first, then attack, and call
 * payload_gunship_move_draw last; that call places the node tree, rewrites the points that
 * targets, shots and effects use, and may itself replace header.state when a crash or landing flag
 * is set. Part states are shared by all of this: a negative value means the part is off, and its
 * opening field then counts burn frames.
 */
#include "game/enemies/kinds/payload_gunship.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/gunship_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/shots/whip.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// Geometry units; arm 0 first.
constexpr LongVector kPodMuzzles[kHullPods][2] = {
    {{76, 76, 198}, {-76, 76, 198}},
    {{76, -76, 198}, {-76, -76, 198}},
    {{76, 95, 274}, {-76, 95, 274}},
    {{114, -95, 274}, {-114, -95, 274}},
};
constexpr LongVector kShoulderOffset[2] = {{23, -175, 312}, {23, 175, 312}};
// Each offset is relative to the parent node: the shoulder to the top plate, the bend to the
// shoulder and the tip to the bend. Arm 0 takes the negative y side and arm 1 the positive one.
constexpr LongVector kBendOffset[2] = {{-72, -217, 148}, {-72, 217, 148}};
constexpr LongVector kTipOffset[2] = {{-53, -217, 106}, {-53, 217, 106}};
// The y order is reversed between the arms, so index j pairs with the mirrored heading in
// kLaunchHeadings. Index 1 is the middle muzzle on both.
constexpr LongVector kArmMuzzles[2][3] = {
    {{190, 57, 0}, {190, 0, 0}, {190, -57, 0}},
    {{190, -57, 0}, {190, 0, 0}, {190, 57, 0}},
};
constexpr LongVector kArmTargetPoint[2] = {{0, -228, 152}, {0, 228, 152}};
// Indexed by 3 * arm + muzzle. The headings fan out evenly about -16384: arm 0 lies 4096, 6144 and
// 8192 below it, arm 1 the same amounts above it.
constexpr i16 kLaunchHeadings[6] = {-20480, -22528, -24576, -12288, -10240, -8192};
constexpr LongVector kDyingBlastPoints[4] = {{300, 0, 95}, {600, 0, 95}, {900, 0, 95}, {0, 0, 122}};

// Three groups of two, picked by colour(). A base of 0 is used for blasts and 1 for falling parts,
// so base must stay 0 or 1 or it reads into the next group.
constexpr u32 kColours[6] = {debris_rgb(216, 224, 232), debris_rgb(224, 120, 32),  debris_rgb(96, 152, 136),
                             debris_rgb(96, 152, 136),  debris_rgb(144, 112, 128), debris_rgb(144, 112, 128)};

constexpr u32 kHullPairsCarried[] = {clut_pair(16692, 16756), clut_pair(16693, 16757), clut_pair(16694, 16758),
                                     clut_pair(16695, 16759), clut_pair(16697, 16761), 0};
// These ids are the carried ones plus 128, the shift kStandaloneRemap applies to the models: 16692
// becomes 16820 and its partner 16756 becomes 16884. Changing the remap means changing these lists
// too, as the flash works on the ids the models carry after init.
constexpr u32 kHullPairsStandalone[] = {clut_pair(16820, 16884), clut_pair(16821, 16885), clut_pair(16822, 16886),
                                        clut_pair(16823, 16887), clut_pair(16825, 16889), 0};
constexpr u32 kPodPairsCarried[] = {clut_pair(16693, 16757), clut_pair(16694, 16758), clut_pair(16695, 16759), 0};
constexpr u32 kPodPairsStandalone[] = {clut_pair(16821, 16885), clut_pair(16822, 16886), clut_pair(16823, 16887),
                                       0};
constexpr u32 kArmPairsCarried[] = {clut_pair(16693, 16757), clut_pair(16694, 16758), clut_pair(16695, 16759),
                                    clut_pair(16696, 16760), 0};
constexpr u32 kArmPairsStandalone[] = {clut_pair(16821, 16885), clut_pair(16822, 16886), clut_pair(16823, 16887),
                                       clut_pair(16824, 16888), 0};
// The standalone gunship's colours.
constexpr u32 kStandaloneRemap[] = {clut_pair(16692, 16820), clut_pair(16693, 16821), clut_pair(16694, 16822),
                                    clut_pair(16695, 16823), clut_pair(16697, 16825), clut_pair(16950, 17078), 0};
// Model indices, which are also node indices, since init ties model i to node i. The list ends
// with -1, so a part added here must go before it.
constexpr i8 kHullParts[] = {0, 13, 14, 15, -1};
constexpr i8 kLidParts[kHullPods][2] = {{3, -1}, {6, -1}, {9, -1}, {12, -1}};
constexpr i8 kArmParts[2][5] = {{16, 17, 18, 19, -1}, {20, 21, 22, 23, -1}};

// What differs between the carried gunship and the standalone one, half
// again as large.
struct PayloadLook {
    u16 smoke, hull_destruction, part_destruction, blast1, blast2;
    u16 dying1, dying2, dying3;
    // Lists of colour pairs, each ended by 0. They must match the ids the models really use, which
    // for the standalone one are those left by the remap in init.
    const u32* hull_pairs;
    const u32* pod_pairs;
    const u32* arm_pairs;
    PartFallLook fall;
    PartDebrisLook debris;
};
constexpr PayloadLook kLooks[2] = {
    {.smoke = 8192, .hull_destruction = 6144, .part_destruction = 12288, .blast1 = 8192, .blast2 = 6144,
     .dying1 = 8192, .dying2 = 10240, .dying3 = 2560, .hull_pairs = kHullPairsCarried,
     .pod_pairs = kPodPairsCarried, .arm_pairs = kArmPairsCarried,
     .fall = {.speed_mask = 0x3FF, .speed_base = 511, .burn_frames = 80, .blast_scale = 6144},
     .debris = {.speed_base = 1024, .turn_base = 12288, .size_base = 3072}},
    {.smoke = 12288, .hull_destruction = 9216, .part_destruction = 18432, .blast1 = 12288, .blast2 = 9216,
     .dying1 = 12288, .dying2 = 15360, .dying3 = 3840, .hull_pairs = kHullPairsStandalone,
     .pod_pairs = kPodPairsStandalone, .arm_pairs = kArmPairsStandalone,
     .fall = {.speed_mask = 0x3FF, .speed_base = 511, .burn_frames = 80, .blast_scale = 9216},
     .debris = {.speed_base = 0, .turn_base = -1, .size_base = 4096}},
};
// Arms count their burn against this, while pods use fall.burn_frames from the look. Both are 80,
// so changing one alone makes arms and pods burn for different times.
constexpr i32 kArmBurnFrames = 80;
constexpr i16 kDyingFrames = 192;
constexpr i16 kScaleStandalone = 6144;  // 1.5

PayloadGunshipRecord& rec(void* record) { return *static_cast<PayloadGunshipRecord*>(record); }
// Index 0 is the carried look and 1 the standalone one, so the order of kLooks matters.
const PayloadLook& look(const PayloadGunshipRecord& g) { return kLooks[payload_gunship_standalone(g) ? 1 : 0]; }
LongVector vec(const i32 p[3]) { return {p[0], p[1], p[2]}; }
LongVector* velocity_of(PayloadGunshipRecord& g) { return reinterpret_cast<LongVector*>(g.header.velocity); }
LongVector* camera_step() { return reinterpret_cast<LongVector*>(g_camera_state.motion); }

// The colour words by game mode and variant: the original mode's, the
// special mode's standalone one's, the special mode's carried one's.
const u32* colour(const PayloadGunshipRecord& g, i32 base) {
    // As an example, colour(g, 1) gives entry 1 in the original mode, and otherwise entry 3 for
    // the standalone gunship and entry 5 for the carried one.
    if (g_game_mode == kGameModeOriginal) return &kColours[base];
    return &kColours[base + (payload_gunship_standalone(g) ? 2 : 4)];
}

// Drops the locks but leaves the hit points alone. Callers that go on drawing must also stop the
// targets, either with hit points of -1 or with a non-zero crash_flag, or move_draw goes on
// updating them.
void release_all(PayloadGunshipRecord& g) {
    target_release_locks(&g.target);
    for (LockTarget& t : g.pod_target) target_release_locks(&t);
    for (LockTarget& t : g.arm_target) target_release_locks(&t);
}

bool locked_hit(const LockTarget& t) { return (t.frame_flags & kTargetKillerMask) != 0; }

// The whip of slot m ends at once; the count follows the handles.
void end_missile(PayloadGunshipRecord& g, i32 m) {
    if (ShotRecord* s = shot_from_handle(&g.missiles[m])) {
        s->state = nullptr;
        s->cancel_state = nullptr;
    }
    // The count drops once per stored handle, even when the whip itself has already gone, and
    // clearing the slot makes a second call for the same m harmless to the count. When the count
    // reaches 0, move_draw stops the whip sound.
    if (g.missiles[m].slot >= 0) {
        g.missiles[m].slot = kNoSlot;
        --g.missile_count;
    }
}

void payload_gunship_detach_node(PayloadGunshipRecord& g, i32 node, const i32 point[3]) {
    part_detach(&g.nodes[node], &g.falls[node], point, g.core_point, look(g).fall);
}

void payload_gunship_falling_part(PayloadGunshipRecord& g, i32 node, i32 counter) {
    part_fall(&g.nodes[node], &g.models[node], &g.falls[node], counter, look(g).fall, colour(g, 1));
}

// Arm k comes off: an arm that was not folded loses its three outer parts
// and ends its whips, a folded one its folded model.
void lose_arm(PayloadGunshipRecord& g, i32 k, bool end_missiles) {
    // The folded arm is a single model and the unfolded one is three, so what detaches depends on
    // the state. An arm still moving counts as unfolded, because move_draw shows its separate
    // parts from the first step.
    if (g.arm_state[k] != kPayloadFolded) {
        // The loop relies on the shoulder, bend and tip nodes having consecutive numbers.
        for (i32 n = payload_shoulder_node(k); n <= payload_tip_node(k); ++n)
            payload_gunship_detach_node(g, n, g.arm_point[k]);
        if (end_missiles)
            for (i32 j = 0; j < 3; ++j) end_missile(g, 3 * k + j);
        g.arm_state[k] = kPayloadLostUnfolded;
    } else {
        payload_gunship_detach_node(g, payload_folded_node(k), g.arm_point[k]);
        g.arm_state[k] = kPayloadLost;
    }
    // From here on arm_open is no longer an opening angle: it counts the burn frames in move_draw,
    // so it has to start at 0.
    g.arm_open[k] = 0;
}

void lose_pod(PayloadGunshipRecord& g, i32 k) {
    // The lid alone falls away; the base stays on the hull and is still drawn. As with the arms,
    // pod_open is restarted at 0 to count the burn.
    payload_gunship_detach_node(g, pod_lid_node(k), g.pod_point[k]);
    g.pod_state[k] = kPayloadLost;
    g.pod_open[k] = 0;
}

// Pod k's shot from its muzzle of the round.
void pod_fire(PayloadGunshipRecord& g, i32 k) {
    i32 p[3];
    // The parity of the round picks the muzzle, so pods 0 to 3 fire from muzzle 0 in one round and
    // from muzzle 1 in the next.
    payload_gunship_muzzle_point(&g, k, g.pod_round % 2, p);
    const LongVector at = vec(p);
    const AnglePair pair{0, 0};
    spawn_shot(6, &at, 3, &pair, 4, u16(-64), 3);
}

void next_pod(PayloadGunshipRecord& g) {
    // Called for each firing slot whether or not the pod fired, so a lost pod leaves a gap in the
    // rhythm instead of speeding up the others.
    if (++g.pod_index > 3) {
        ++g.pod_round;
        g.pod_index = 0;
    }
}

// Runs the flash routine with no hit, for states that no longer call the damage methods and would
// otherwise leave a flash showing. With burnt_out_too false, parts that have finished burning are
// passed over.
void flashes_off(PayloadGunshipRecord& g, bool hull, bool burnt_out_too) {
    const PayloadLook& l = look(g);
    if (hull) model_parts_flash_pairs(&g.flash, g.models, 0, l.hull_pairs, kHullParts);
    for (i32 k = 0; k < kHullPods; ++k)
        if (burnt_out_too || g.pod_state[k] != -2)
            model_parts_flash_pairs(&g.pod_flash[k], g.models, 0, l.pod_pairs, kLidParts[k]);
    for (i32 k = 0; k < 2; ++k)
        if (burnt_out_too || g.arm_state[k] != kPayloadBurntOut)
            model_parts_flash_pairs(&g.arm_flash[k], g.models, 0, l.arm_pairs, kArmParts[k]);
}

// A burning part's smoke and sparks at its point.
void burn(PayloadGunshipRecord& g, const i32 point[3]) {
    part_debris(point, look(g).debris);
    // Sparks come on every call but smoke on one timer value in 16, so the smoke depends on the
    // calling state advancing timer.
    if (g.timer % 16 == 0) {
        const LongVector at = vec(point);
        spawn_effect_at(kEffectBurstSprite, &at, velocity_of(g), look(g).smoke, -256);
    }
}

}  // namespace

const std::array<EnemyKindRows, kPayloadCopyCount> g_payload_gunship_rows =
    kind_copy_rows<PayloadGunshipRecord, NoKindGenerator, kPayloadGunshipWeight, kPayloadRows, payload_gunship_init,
                   nullptr>();

bool payload_gunship_standalone(const PayloadGunshipRecord& g) { return g.header.parameter != 0; }

// ---- The carrier's side ---------------------------------------------------------------------------

void payload_gunship_carry(PayloadGunshipRecord* g, const Matrix& carrier_matrix, const i32 position[3]) {
    g->carrier_matrix = carrier_matrix;
    for (i32 i = 0; i < 3; ++i) g->header.position[i] = position[i];
}

void payload_gunship_crash(PayloadGunshipRecord* g) {
    // A flag that is already set is left alone, since payload_gunship_drop raises it to 2 and a
    // repeated call must not take it back to 1.
    if (g->crash_flag == 0) g->crash_flag = 1;
}

// Nothing ends here: the flag is acted on at the end of the next move_draw, through
// payload_gunship_finish.
void payload_gunship_land(PayloadGunshipRecord* g, PayloadLanding how) { g->landing_flag = how; }

// ---- Init and end -------------------------------------------------------------------------------

i32 payload_gunship_init(void* record, PayloadCopy copy) {
    PayloadGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    const PayloadRow& row = kPayloadRows[copy];
    if (!kind_models_build(&e, g.models, kPayloadFirstModels,
                           reinterpret_cast<ModelData*>(resource_entry(row.model_file, kPayloadFirstEntry))))
        return 0;
    if (!kind_models_build(&e, g.models + kPayloadFirstModels, kPayloadModels - kPayloadFirstModels,
                           reinterpret_cast<ModelData*>(resource_entry(row.model_file, kPayloadSecondEntry)))) {
        // The first batch is already built at this point, so it has to be freed before giving up.
        // Both failure paths return before enemy_appeared and before a state is set.
        model_instances_free(g.models, kPayloadFirstModels);
        return 0;
    }
    for (i32 i = 0; i < kPayloadModels; ++i) {
        g.models[i].node = &g.nodes[i];
        if (payload_gunship_standalone(g))
            for (u32 b = 0; b < 2; ++b) model_patch_clut(&g.models[i], kStandaloneRemap, b);
    }
    pod_hull_tree_init(g.nodes);
    coord_init(&g.nodes[0], &g.nodes[14]);
    coord_init(&g.nodes[0], &g.nodes[15]);
    // Folded model and shoulder both hang from the top plate, so turning the plate swings either
    // form of the arm. Bend and tip are chained below the shoulder and inherit its motion.
    for (i32 k = 0; k < 2; ++k) {
        coord_init(&g.nodes[kTopPlateNode], &g.nodes[payload_folded_node(k)]);
        coord_init(&g.nodes[kTopPlateNode], &g.nodes[payload_shoulder_node(k)]);
        coord_init(&g.nodes[payload_shoulder_node(k)], &g.nodes[payload_bend_node(k)]);
        coord_init(&g.nodes[payload_bend_node(k)], &g.nodes[payload_tip_node(k)]);
    }
    // Negative hit points mark a target that is not set up, which part damage and target updates
    // skip. A missile_count of -1 likewise means no whips are out, as distinct from 0, which makes
    // move_draw stop the whip sound once.
    g.target.hit_points = -1;
    g.flash = -1;
    g.missile_count = -1;
    for (i32 k = 0; k < kHullPods; ++k) {
        g.pod_target[k].hit_points = -1;
        g.pod_flash[k] = -1;
        g.pod_state[k] = 1;
        g.pod_open[k] = pod_open_full(k);
        for (i32 i = 0; i < 3; ++i) g.pod_tilt[k][i] = g_pod_initial_tilt[k][i];
    }
    for (i32 k = 0; k < 2; ++k) {
        g.arm_target[k].hit_points = -1;
        g.arm_flash[k] = -1;
        g.arm_state[k] = kPayloadFolded;
        g.arm_open[k] = g.arm_bend[k] = g.arm_tip[k] = 0;
    }
    for (i32& v : e.velocity) v = 0;
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = u16(-16384);
    g.steer = {0, 0, 0, 64};
    // Higher rank shortens the interval: rank 1 gives 16 - 0 = 16 frames and rank 64 gives 16 - 1
    // = 15. The standalone gunship then fires four times more slowly, at 64 and 60.
    g.fire_interval = i16(16 - ((i32(g_rank) - 1) >> 5));
    if (payload_gunship_standalone(g)) g.fire_interval = i16(g.fire_interval * 4);
    // The standalone gunship skips the long lead-in but still gets one pass before its targets are
    // set up, so that move_draw has filled core_point and pod_point by then.
    g.timer = payload_gunship_standalone(g) ? kPayloadTargetsFrame - 1 : 0;
    g.attack_clock = g.pod_round = g.pod_index = 0;
    g.crash_flag = g.landing_flag = g.destroyed_flag = 0;
    for (ObjectHandle& h : g.missiles) h.slot = kNoSlot;
    for (ObjectHandle& h : g.charges) h.slot = kNoSlot;
    enemy_appeared(&e);
    e.state = payload_gunship_wait;
    return 0;
}

i32 object_end_free_models24(void* record) {
    PayloadGunshipRecord& g = rec(record);
    owner_children_end(&g, sizeof g);
    model_instances_free(g.models, kPayloadModels);
    g.header.state = nullptr;
    return 0;
}

// ---- Live states --------------------------------------------------------------------------------

i32 payload_gunship_wait(void* record) {
    PayloadGunshipRecord& g = rec(record);
    // The hull's hit points are -1 until the targets exist, and payload_gunship_damage would read
    // that as destroyed. The strict comparison also lets one target_update run before the first
    // hit test.
    if (g.timer > kPayloadTargetsFrame) {
        if (!payload_gunship_damage(&g)) {
            g.header.state = payload_gunship_destroyed;
            return 1;
        }
        payload_gunship_part_damage(&g);
    }
    if (g.timer > 600) {
        g.timer = 0;
        g.attack_clock = 0;
        // An arm shot off while waiting keeps its negative state; a folded one alone starts to
        // open.
        for (i16& s : g.arm_state)
            if (s == kPayloadFolded) s = kPayloadMoving;
        se_play(3, 3);
        g.header.state = payload_gunship_missiles;
        return 1;
    }
    if (g.timer == kPayloadTargetsFrame) {
        target_init(&g.target, reinterpret_cast<LongVector*>(g.core_point), kPayloadHullHitPoints, 20);
        for (i32 k = 0; k < kHullPods; ++k)
            target_init(&g.pod_target[k], reinterpret_cast<LongVector*>(g.pod_point[k]), kPayloadPodHitPoints, 8);
        for (i32 k = 0; k < 2; ++k)
            target_init(&g.arm_target[k], reinterpret_cast<LongVector*>(g.arm_point[k]), kPayloadArmHitPoints, 12);
    }
    // The timer passes 600 before the attack starts, so a carried gunship, starting from 0, spends
    // 601 drawn frames here.
    ++g.timer;
    payload_gunship_move_draw(&g);
    return 0;
}

i32 payload_gunship_missiles(void* record) {
    PayloadGunshipRecord& g = rec(record);
    if (!payload_gunship_damage(&g)) {
        g.header.state = payload_gunship_destroyed;
        return 1;
    }
    payload_gunship_part_damage(&g);
    if (g.timer > 300) {
        g.timer = 0;
        g.attack_clock = 0;
        // Arms still attached fold up again during the next state, which calls
        // payload_gunship_arm_step with fold set.
        for (i16& s : g.arm_state)
            if (s == kPayloadUnfolded) s = kPayloadMoving;
        se_play(3, 3);
        // The pods state fires more slowly than this one: below rank 64 an interval of 16 becomes
        // 64, while at rank 64 an interval of 15 becomes 30.
        g.fire_interval = i16(g.fire_interval << (g_rank < 64 ? 2 : 1));
        g.header.state = payload_gunship_pods;
        return 1;
    }
    for (i32 k = 0; k < 2; ++k) payload_gunship_arm_step(&g, k, 0);
    // At rank 63 or below, charges 1 and 4, the middle muzzles, are left out. The launch at frame
    // 80 looks for a live charge, so four whips at most come out instead of six.
    if (g.timer == 24)
        for (i32 c = 0; c < 6; ++c)
            if (g_rank > 63 || c % 3 != 1) spawn_effect_type27(&g.charges[c], 4);
    // The charge effects are moved to their muzzles on every pass, since the arms are still
    // unfolding when they appear. The muzzle points come from the nodes as the previous move_draw
    // left them.
    if (g.timer > 24 && g.attack_clock < 120)
        for (i32 k = 0; k < 2; ++k) {
            if (g.arm_state[k] <= 0) continue;
            for (i32 j = 0; j < 3; ++j) {
                ObjectHandle& charge = g.charges[3 * k + j];
                if (charge.slot < 0) continue;
                i32 p[3];
                payload_gunship_muzzle_point(&g, 4 + k, j, p);
                const LongVector at = vec(p);
                effect27_set(&charge, &at, 4096, -64);
            }
        }
    // Unfolding takes 56 steps and begins at frame 0, so an arm that survives is fully open well
    // before this frame.
    if (g.timer == 80) {
        if (!payload_gunship_standalone(g)) {
            g.missile_count = 0;
            for (i32 k = 0; k < 2; ++k) {
                if (g.arm_state[k] != kPayloadUnfolded) continue;
                for (i32 j = 0; j < 3; ++j) {
                    const i32 m = 3 * k + j;
                    // A charge that can no longer be found launches nothing. Its handle in
                    // missiles then stays empty, and the count covers only whips that were really
                    // spawned.
                    if (!effect_from_handle(&g.charges[m])) continue;
                    i32 p[3];
                    payload_gunship_muzzle_point(&g, 4 + k, j, p);
                    const LongVector at = vec(p);
                    const AnglePair pair{u16(kLaunchHeadings[m]), 0};
                    ShotRecordEx* s = spawn_shot_ex(i32(stage_type_id(kS4Whip)), nullptr, &at, 10, &pair,
                                                    i16(g_rank > 64 ? 1 : 0), 0, 0, u32(m));
                    if (!s) continue;
                    shot_handle_store(&g.missiles[m], &s->shot);
                    // The whip is given core_point itself, which move_draw rewrites on each pass,
                    // so its root follows the gunship.
                    reinterpret_cast<WhipRecord*>(s)->root = g.core_point;
                    ++g.missile_count;
                }
            }
            // The side is chosen once, at launch, from where player 0 stands relative to the core.
            // The whips keep sweeping that way even if the player crosses over.
            g.side = i16(g_players[0].x <= g.core_point[0] ? 1 : -1);
            g.steer.target = u16(8192 * g.side);
        } else {
            // The standalone gunship launches no whips: it sheds both arms instead, with no score,
            // which also frees all its pods to fire below. Hit points go to -1 so the arm targets
            // are not updated again.
            for (i32 k = 0; k < 2; ++k) {
                target_release_locks(&g.arm_target[k]);
                g.arm_target[k].hit_points = -1;
                if (g.arm_state[k] >= 0) lose_arm(g, k, false);
            }
        }
    }
    // Every sweeping whip gets the same angle that turns the top plate, so arms and whips move as
    // one. The angle and the clock advance together once per frame, and only while at least one
    // whip is in its sweep.
    if (g.timer > 80) {
        bool steered = false;
        for (ObjectHandle& h : g.missiles) {
            auto* w = reinterpret_cast<WhipRecord*>(shot_from_handle(&h));
            if (!w || w->phase != kWhipSweep) continue;
            w->sweep_angle = i16(g.steer.current);
            steered = true;
        }
        if (steered) {
            approach_angle(&g.steer);
            ++g.attack_clock;
        }
        // The clock also gains one at each firing slot below, so the sweep lasts somewhat less
        // than 120 frames. Fading whips are let go at once: the handles are cleared and the count
        // falls to 0, which silences the sound in this pass's move_draw.
        if (g.attack_clock >= 120)
            for (ObjectHandle& h : g.missiles) {
                if (h.slot < 0) continue;
                if (auto* w = reinterpret_cast<WhipRecord*>(shot_from_handle(&h))) w->phase = kWhipFade;
                h.slot = kNoSlot;
                --g.missile_count;
            }
    }
    // The test for a positive interval must come first, because it guards the remainder against
    // division by zero.
    if (g.fire_interval > 0 && g.timer % g.fire_interval == 0) {
        const i32 k = g.pod_index;
        const i32 opposite = (k % 2 == 0) ? 1 : 0;
        // While an arm is attached it holds back the pods paired with it: arm 1 blocks pods 0 and
        // 2, arm 0 blocks pods 1 and 3. Losing an arm therefore opens up two pods.
        if (g.arm_state[opposite] < 0 && g.pod_state[k] >= 1) pod_fire(g, k);
        ++g.attack_clock;
        next_pod(g);
    }
    payload_gunship_move_draw(&g);
    ++g.timer;
    return 0;
}

i32 payload_gunship_pods(void* record) {
    PayloadGunshipRecord& g = rec(record);
    // The standalone gunship must be tested for leaving the screen before anything else, since the
    // check ends the object and replaces the state. A carried one stays in this state until it is
    // destroyed or its carrier reports a crash or landing.
    if (payload_gunship_standalone(g) && !payload_gunship_exit_check(&g)) return 1;
    if (!payload_gunship_damage(&g)) {
        g.header.state = payload_gunship_destroyed;
        return 1;
    }
    payload_gunship_part_damage(&g);
    for (i32 k = 0; k < 2; ++k) payload_gunship_arm_step(&g, k, 1);
    // Frame 0 is left out because it divides by every interval. With an interval of 64 the slots
    // fall at 64, 128 and so on to 384, six in all; with 256 there is just one.
    if (g.timer >= 1 && g.timer < 400 && g.fire_interval > 0 && g.timer % g.fire_interval == 0) {
        if (g.pod_state[g.pod_index] > 0) pod_fire(g, g.pod_index);
        next_pod(g);
    }
    ++g.timer;
    payload_gunship_move_draw(&g);
    return 0;
}

// Entered after a crash: there are no attacks and no damage here, so the hull can no longer be
// shot down while the object waits for its landing flag.
i32 payload_gunship_hold(void* record) {
    PayloadGunshipRecord& g = rec(record);
    flashes_off(g, true, true);
    ++g.timer;
    payload_gunship_move_draw(&g);
    return 0;
}

void payload_gunship_arm_step(PayloadGunshipRecord* g, i32 k, i32 fold) {
    if (g->arm_state[k] != kPayloadMoving) return;
    // The step that completes the motion ends it.
    if (!fold) {
        // One joint moves at a time, shoulder then bend then tip, two units a step: 24 + 20 + 12 =
        // 56 steps in all. The last step sets the state in the same call.
        if (g->arm_open[k] < 48) g->arm_open[k] = i16(g->arm_open[k] + 2);
        else if (g->arm_bend[k] < 40) g->arm_bend[k] = i16(g->arm_bend[k] + 2);
        else if (g->arm_tip[k] < 24) g->arm_tip[k] = i16(g->arm_tip[k] + 2);
        if (g->arm_tip[k] >= 24) g->arm_state[k] = kPayloadUnfolded;
    } else {
        // Folding undoes the joints in the opposite order, so it also takes 56 steps from fully
        // open.
        if (g->arm_tip[k] > 0) g->arm_tip[k] = i16(g->arm_tip[k] - 2);
        else if (g->arm_bend[k] > 0) g->arm_bend[k] = i16(g->arm_bend[k] - 2);
        else if (g->arm_open[k] > 0) g->arm_open[k] = i16(g->arm_open[k] - 2);
        if (g->arm_open[k] <= 0) g->arm_state[k] = kPayloadFolded;
    }
}

i32 payload_gunship_exit_check(PayloadGunshipRecord* g) {
    const LockTarget& t = g->target;
    // Uses the screen position of the hull target. An x from -672 to 672 with a y of at most 632
    // keeps it alive; there is no limit for small y, so being above the screen does not count as
    // leaving.
    if (t.screen_x < 673 && t.screen_x >= -672 && t.screen_y < 633) return 1;
    release_all(*g);
    enemy_escaped(&g->header);
    owner_children_end(g, sizeof *g);
    g->header.state = kind_end_next_frame<kPayloadTail>;
    return 0;
}

// ---- Damage -------------------------------------------------------------------------------------

i32 payload_gunship_damage(PayloadGunshipRecord* g) {
    LockTarget& t = g->target;
    const bool hit = locked_hit(t);
    if (hit) t.hit_points -= t.damage;
    // Zero still counts as alive: 20 points less 20 damage survives, and one more point of damage
    // destroys it. Part targets follow the same rule.
    if (t.hit_points >= 0) {
        model_parts_flash_pairs(&g->flash, g->models, hit, look(*g).hull_pairs, kHullParts);
        return 1;
    }
    release_all(*g);
    // Parts lose their targets along with the hull, so those still attached bring no score of
    // their own when payload_gunship_destroyed breaks them off.
    for (LockTarget& p : g->pod_target) p.hit_points = -1;
    for (LockTarget& a : g->arm_target) a.hit_points = -1;
    enemy_destroyed_by_lock(&g->header, t.frame_flags, 0);
    target_award_score(&t, 2000);
    const LongVector at = vec(g->header.position);
    spawn_destruction_effect_world(&t, kEffectExplosionSprite2 | kEffectIdWorld, &at, velocity_of(*g),
                                   look(*g).hull_destruction, -256);
    return 0;
}

void payload_gunship_part_damage(PayloadGunshipRecord* g) {
    const PayloadLook& l = look(*g);
    for (i32 k = 0; k < kHullPods; ++k) {
        LockTarget& t = g->pod_target[k];
        // Lost parts and targets not yet set up are skipped, so a part is scored and detached
        // once. A flash begun by the killing hit is then cleared by move_draw while the part
        // burns.
        if (g->pod_state[k] < 0 || t.hit_points < 0) continue;
        const bool hit = locked_hit(t);
        if (hit) {
            t.hit_points -= t.damage;
            if (t.hit_points < 0) {
                target_release_locks(&t);
                target_award_score(&t, 500);
                const LongVector at = vec(g->pod_point[k]);
                spawn_destruction_effect(&t, kEffectExplosionSprite2, &at, velocity_of(*g), l.part_destruction, -64);
                lose_pod(*g, k);
            }
        }
        model_parts_flash_pairs(&g->pod_flash[k], g->models, hit, l.pod_pairs, kLidParts[k]);
    }
    for (i32 k = 0; k < 2; ++k) {
        LockTarget& t = g->arm_target[k];
        if (g->arm_state[k] < 0 || t.hit_points < 0) continue;
        const bool hit = locked_hit(t);
        if (hit) {
            t.hit_points -= t.damage;
            if (t.hit_points < 0) {
                target_release_locks(&t);
                target_award_score(&t, 800);
                const LongVector at = vec(g->arm_point[k]);
                spawn_destruction_effect(&t, kEffectExplosionSprite2, &at, velocity_of(*g), l.part_destruction, -64);
                lose_arm(*g, k, true);
            }
        }
        model_parts_flash_pairs(&g->arm_flash[k], g->models, hit, l.arm_pairs, kArmParts[k]);
    }
}

// ---- Motion and drawing -------------------------------------------------------------------------

void payload_gunship_muzzle_point(PayloadGunshipRecord* g, i32 selector, i32 variant, i32 out[3]) {
    if (selector < 4) {
        CoordNode& lid = g->nodes[pod_lid_node(selector)];
        coord_resolve(&lid);
        node_point_camera(lid, kPodMuzzles[selector][variant & 1], out);
    } else {
        const i32 k = (selector - 4) & 1;
        CoordNode& tip = g->nodes[payload_tip_node(k)];
        coord_resolve(&tip);
        node_point_camera(tip, kArmMuzzles[k][std::clamp(variant, 0, 2)], out);
    }
}

void payload_gunship_move_draw(PayloadGunshipRecord* g) {
    EnemyRecord& e = g->header;
    const PayloadLook& l = look(*g);
    g->draw_mask = 0;
    Matrix m{};
    if (payload_gunship_standalone(*g)) {
        for (i32 i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
        kind_matrix(e, &m);
        const LongVector scale{kScaleStandalone, kScaleStandalone, kScaleStandalone};
        scale_matrix(&m, &scale);
    } else {
        for (i32 i = 0; i < 3; ++i) e.position[i] += e.velocity[i] + g_camera_state.motion[i];
        // -1024 is -16384 >> 4, the heading init stores in angles[2], here applied on top of the
        // carrier's rotation. The translation is then taken straight from the carrier.
        rot_matrix_z(-1024, &m);
        multiply_matrix_right(&g->carrier_matrix, &m);
        for (i32 i = 0; i < 3; ++i) m.t[i] = g->carrier_matrix.t[i];
    }
    g->nodes[0].local = m;
    coord_set_root(&g->nodes[0]);
    g->draw_mask |= 1u;
    // Every node below the root must be resolved afresh, because the root has just moved and a
    // node left valid would keep last frame's world matrix. The root is handled by coord_set_root.
    for (i32 n = 1; n < kPayloadModels; ++n) g->nodes[n].valid = 0;

    // Pods.
    for (i32 k = 0; k < kHullPods; ++k) {
        pod_place_base(g->nodes, k, g->pod_tilt[k]);
        // State 0 shows the closed model, and every other state, lost ones included, shows the
        // base. The lid is a separate bit, set while it is attached.
        g->draw_mask |= 1u << (g->pod_state[k] == 0 ? pod_closed_node(k) : pod_base_node(k));
        if (g->pod_state[k] >= 0) {
            pod_place_lid(g->nodes, k, g->pod_open[k], g->pod_point[k]);
            g->draw_mask |= 1u << pod_lid_node(k);
        } else if (g->pod_state[k] == kPayloadLost) {
            i32 p[3];
            pod_burn_point(g->nodes, k, p);
            burn(*g, p);
            const i32 lid = pod_lid_node(k);
            // The falling lid's bit is not set in draw_mask, so the common drawing loop leaves it
            // out.
            payload_gunship_falling_part(*g, lid, g->pod_open[k]);
            model_parts_flash_pairs(&g->pod_flash[k], g->models, 0, l.pod_pairs, kLidParts[k]);
            // The count is raised before the test, so the lid burns for 81 passes with a limit of
            // 80 before the pod goes quiet at -2.
            if (++g->pod_open[k] > l.fall.burn_frames) g->pod_state[k] = -2;
        }
    }

    // The top plate.
    {
        Matrix r{};
        // The shift brings the 16-bit steering angle to the scale of rot_matrix_z: a full turn to
        // the side, 8192, becomes 512.
        rot_matrix_z(g->steer.current >> 4, &r);
        node_set(&g->nodes[kTopPlateNode], r, kTopPlateOffset);
        g->draw_mask |= 1u << kTopPlateNode;
        const i32 core[3] = {e.position[0], e.position[1], e.position[2] + kHullCoreHeight};
        world_to_camera(g->core_point, core);
    }

    // Arms.
    for (i32 k = 0; k < 2; ++k) {
        const i16 state = g->arm_state[k];
        if (state == kPayloadBurntOut) continue;
        if (state >= 0) {
            Matrix r{};
            // An opening of 0 gives -768 and the full 48 gives 0, so the shoulder offset describes
            // the opened arm. Arm 1 uses the opposite sign as a mirror image.
            const i32 a = (g->arm_open[k] - 48) * 16;
            rot_matrix_z(k == 0 ? a : -a, &r);
            node_set(&g->nodes[payload_folded_node(k)], r, kShoulderOffset[k]);
            node_set(&g->nodes[payload_shoulder_node(k)], r, kShoulderOffset[k]);
            if (state == kPayloadFolded) {
                g->draw_mask |= 1u << payload_folded_node(k);
                CoordNode& shoulder = g->nodes[payload_shoulder_node(k)];
                coord_resolve(&shoulder);
                // A folded arm does not place its bend and tip, so they borrow the shoulder's
                // world matrix and are marked valid. Anything that resolves them, such as a muzzle
                // point, then gets a position on the arm instead of an old one.
                for (i32 n : {payload_bend_node(k), payload_tip_node(k)}) {
                    g->nodes[n].world = shoulder.world;
                    g->nodes[n].valid = 1;
                }
            } else {
                g->draw_mask |= 1u << payload_shoulder_node(k);
                rot_matrix_y(-32 * g->arm_bend[k], &r);
                node_set(&g->nodes[payload_bend_node(k)], r, kBendOffset[k]);
                rot_matrix_y(-32 * g->arm_tip[k], &r);
                node_set(&g->nodes[payload_tip_node(k)], r, kTipOffset[k]);
                g->draw_mask |= 1u << payload_bend_node(k) | 1u << payload_tip_node(k);
            }
        } else {
            CoordNode& plate = g->nodes[kTopPlateNode];
            coord_resolve(&plate);
            i32 p[3];
            node_point_camera(plate, kShoulderOffset[k], p);
            burn(*g, p);
            // For a lost arm this is the burn counter that lose_arm reset, and it is passed to
            // each falling part. The smoke stays at the shoulder on the plate, not with the
            // falling pieces.
            const i32 counter = g->arm_open[k];
            if (state == kPayloadLostUnfolded) {
                for (i32 n = payload_shoulder_node(k); n <= payload_tip_node(k); ++n)
                    payload_gunship_falling_part(*g, n, counter);
            } else {
                const i32 n = payload_folded_node(k);
                payload_gunship_falling_part(*g, n, counter);
            }
            model_parts_flash_pairs(&g->arm_flash[k], g->models, 0, l.arm_pairs, kArmParts[k]);
            if (++g->arm_open[k] > kArmBurnFrames) g->arm_state[k] = kPayloadBurntOut;
        }
    }

    // Drawing.
    const i32 level = depth_light_level(-512);
    for (i32 i = kPayloadModels - 1; i >= 0; --i) {
        if (!(g->draw_mask >> i & 1)) continue;
        setup_node_world_camlit_level_due(&g->nodes[i], &g->models[i], level);
        model_draw_biased(&g->models[i], 0);
    }

    // Targets.
    if (g->crash_flag == 0) {
        if (g->target.hit_points >= 0) target_update(&g->target);
        for (i32 k = 0; k < kHullPods; ++k)
            if (g->pod_state[k] >= 0 && g->pod_target[k].hit_points >= 0) target_update(&g->pod_target[k]);
        for (i32 k = 0; k < 2; ++k) {
            if (g->arm_state[k] < 0 || g->arm_target[k].hit_points < 0) continue;
            CoordNode& n = g->nodes[g->arm_state[k] == kPayloadFolded ? payload_folded_node(k) : payload_shoulder_node(k)];
            coord_resolve(&n);
            node_point_camera(n, kArmTargetPoint[k], g->arm_point[k]);
            target_update(&g->arm_target[k]);
        }
    }

    // The order matters: drop can bring missile_count to 0, which the last test sees in the same
    // pass, and finish comes after drop so its ending state wins when both flags are set. A
    // destroyed gunship ignores the crash and goes on dying.
    if (g->crash_flag != 0 && !g->destroyed_flag) payload_gunship_drop(g);
    if (g->landing_flag != 0) payload_gunship_finish(g);
    if (g->missile_count == 0) {
        se_stop(kWhipSoundBank, kWhipSoundProgram);
        g->missile_count = -1;
    }
}

void payload_gunship_drop(PayloadGunshipRecord* g) {
    for (i32 k = 0; k < 2; ++k)
        if (g->arm_state[k] != kPayloadFolded)
            for (i32 j = 0; j < 3; ++j) end_missile(*g, 3 * k + j);
    release_all(*g);
    g->timer = 0;
    g->crash_flag = 2;
    g->header.state = payload_gunship_hold;
}

void payload_gunship_finish(PayloadGunshipRecord* g) {
    release_all(*g);
    // A destroyed gunship was already reported by payload_gunship_damage, so it must not be
    // reported as escaped as well.
    if (!g->destroyed_flag) {
        if (g->landing_flag == kPayloadLanded) enemy_escaped_gauge(&g->header);
        else enemy_escaped(&g->header);
    }
    g->timer = 0;
    owner_children_end(g, sizeof *g);
    g->header.state = kind_end_next_frame<kPayloadTail>;
}

// ---- Destruction --------------------------------------------------------------------------------

i32 payload_gunship_destroyed(void* record) {
    PayloadGunshipRecord& g = rec(record);
    const PayloadLook& l = look(g);
    // Set before any further move_draw, so a crash or landing reported from now on cannot restart
    // the hold state or count as an escape.
    g.destroyed_flag = 1;
    const LongVector core = vec(g.core_point);
    spawn_effect_at(kEffectBurstSprite, &core, velocity_of(g), l.blast1, 32);
    spawn_effect_at(kEffectFlashShort, &core, velocity_of(g), l.blast2, 32);
    shot_pool_cancel_all();
    vibration_request(176, 16);
    // Parts already off are skipped, since losing them again would restart their burn. Ending the
    // arms' whips brings their count down, so the next move_draw can stop the sound.
    for (i32 k = 0; k < kHullPods; ++k)
        if (g.pod_state[k] >= 0) lose_pod(g, k);
    for (i32 k = 0; k < 2; ++k)
        if (g.arm_state[k] >= 0) lose_arm(g, k, true);
    g.timer = 0;
    g.header.state = payload_gunship_dying;
    return 1;
}

i32 payload_gunship_dying(void* record) {
    PayloadGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    const PayloadLook& l = look(g);
    const LongVector at = vec(e.position);
    // Passes 0 to 191 play the breakup below, and the next one sets off the final blasts and hands
    // over to the ending state without drawing.
    if (g.timer >= kDyingFrames) {
        spawn_effect_at_world(kEffectFlashShort | kEffectIdWorld, &at, camera_step(), l.dying1, -128);
        spawn_effect_at_world(kEffectBurstSequence | 0x80010000u, &at, camera_step(), l.dying1, -256);
        spawn_sprite_effect_sized_moving(&at, camera_step(), 16, colour(g, 0), 16384, 16384, 4);
        se_play(1, 44);
        for (i32 k = 0; k < kHullPods; ++k) {
            i32 p[3];
            pod_burn_point(g.nodes, k, p);
            const LongVector burn_at = vec(p);
            spawn_effect_at(kEffectExplosionSprite1b, &burn_at, velocity_of(g), l.dying2, -256);
            spawn_effect_at_point(&burn_at, velocity_of(g), 16, colour(g, 0), 8192, 8192, 4);
        }
        vibration_request(200, 16);
        g.timer = 0;
        owner_children_end(&g, sizeof g);
        e.state = kind_end_next_frame<kPayloadTail>;
        return 0;
    }
    if (g.timer % 10 == 0) {
        const i32 dx = gunship_random_offset(0x3FFF);
        const i32 dy = gunship_random_offset(0x3FFF);
        const LongVector a{at.x + dx, at.y + dy, at.z + 16384};
        // This runs only when timer is a multiple of 10, so also being a multiple of 24 means a
        // multiple of 120: frames 0 and 120 take the first flag and the other blasts the second.
        const u32 flags = g.timer % 24 == 0 ? kEffectIdWorld : 0x80010000u;
        spawn_effect_at_world(kEffectBurstSprite | flags, &a, nullptr, l.dying1, -128);
        const LongVector b{at.x - dx, at.y - dx, at.z + 16384};
        spawn_effect_at_world(kEffectFlashShort | kEffectIdWorld, &b, nullptr, l.dying3, -128);
        vibration_request(104, 1);
    }
    if (g.timer > 150 && g.timer % 10 == 0) {
        // Frames 160, 170, 180 and 190 give 1, 2, 3 and 4 by integer division, so the blasts step
        // through kDyingBlastPoints once on every pod base.
        const i32 s = (g.timer - 144) / 10;
        if (s >= 1 && s <= 4)
            for (i32 k = 0; k < kHullPods; ++k) {
                i32 p[3];
                pod_base_blast_point(g.nodes, k, kDyingBlastPoints[s - 1], p);
                const LongVector b = vec(p);
                spawn_effect_at(kEffectBurstSprite, &b, velocity_of(g), l.dying1, -192);
                spawn_effect_at(kEffectFlashShort, &b, velocity_of(g), l.dying3, -128);
            }
    }
    flashes_off(g, true, false);
    ++g.timer;
    payload_gunship_move_draw(&g);
    return 0;
}
