// The stages' enemy lists and the global enemy types: which kind holds which
// row, one line per kind and stage.
//
// Adding a kind:
// 1. Its own files, game/enemies/{a,b,c}/<kind>.h and .cpp, in the shape of
//    enemy_f4.h (the frame: game/enemies/kit/enemy_kind.h; the per-copy rows:
//    game/enemies/kit/kind_common.h): the record with its static_asserts, the
//    copy enum, the constexpr copy table whose rows name .stage (a StageId)
//    and .enemy_row, the init and generator init taking (record, copy), and
//        extern const std::array<EnemyKindRows, kXxCopyCount> g_enemy_xx_rows;
//    defined in the source as
//        kind_copy_rows<XxRecord, XxGenerator, kWeight, kXxRows, enemy_xx_init, enemy_xx_generator_init>()
//    (NoKindGenerator and nullptr for a kind without a generator row).
//    Its code and tests spawn it by kind_type_id(kXxRows[copy]) and
//    kind_generator_id(kXxRows[copy]).
// 2. One line below per stage its copy table names, in that stage's block,
//    the kinds in the order of their sections in the design:
//        rows.kind("Xx", kStage2, g_enemy_xx_rows);
//    A global type (ids below 4,096) gets its EnemyTypeId in
//    game/play/pools/enemy_pool.h and one line in the global block:
//        rows.global("item carrier", kEnemyItemCarrier, item_carrier_init, sizeof(ItemCarrierRecord), kWeight);
//    Rows of its own in a stage's shot or effect list: one line each,
//        shots.place("orb", kStage13, stage_type_id(kOrbRow), orb_init, sizeof(OrbShot));
//    in shot_rows_register or effect_rows_register (object_tables.cpp).
// 3. Its tests in tests/game/enemies/<kind>_test.cpp on the kind harness
//    (tests/support/kind_harness.h), its copies' entries checked apart with
//    expect_distinct_addresses({{"Xx", g_enemy_xx_rows}}).
// The checks of type_rows.h run over these lines at start-up (debug builds)
// and in the table test (tests/game/flow/type_rows_test.cpp): a row claimed
// twice, a row or generator row outside its stage's list, or a line for a
// stage the kind has no copy for stops them, naming the lines at fault.
#include "game/flow/type_rows.h"

#include <algorithm>
#include "game/bosses/giant/giant_object.h"
#include "game/bosses/stage15/boss15.h"
#include "game/enemies/boss_parts/boss_bit.h"
#include "game/enemies/boss_parts/drone.h"
#include "game/enemies/boss_parts/ring_turret.h"
#include "game/enemies/boss_parts/satellite.h"
#include "game/enemies/boss_parts/stage9_satellites.h"
#include "game/enemies/kinds/armoured_gunship.h"
#include "game/enemies/kinds/carrier_drone.h"
#include "game/enemies/kinds/chain_carrier.h"
#include "game/enemies/kinds/claw_cruiser.h"
#include "game/enemies/kinds/climb_gunship.h"
#include "game/enemies/kinds/dive_fighter.h"
#include "game/enemies/kinds/dropship.h"
#include "game/enemies/kinds/drum_gunship.h"
#include "game/enemies/kinds/enemy_cross_rotor.h"
#include "game/enemies/kinds/enemy_f1.h"
#include "game/enemies/kinds/enemy_f10.h"
#include "game/enemies/kinds/enemy_f11.h"
#include "game/enemies/kinds/enemy_f2.h"
#include "game/enemies/kinds/enemy_f3.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/enemies/kinds/enemy_f5.h"
#include "game/enemies/kinds/enemy_f6.h"
#include "game/enemies/kinds/enemy_f7.h"
#include "game/enemies/kinds/enemy_f8.h"
#include "game/enemies/kinds/enemy_f9.h"
#include "game/enemies/kinds/enemy_gunship.h"
#include "game/enemies/kinds/enemy_lander.h"
#include "game/enemies/kinds/enemy_looper.h"
#include "game/enemies/kinds/enemy_morph_flyer.h"
#include "game/enemies/kinds/enemy_ring_drone.h"
#include "game/enemies/kinds/enemy_rocker.h"
#include "game/enemies/kinds/enemy_rotorcraft.h"
#include "game/enemies/kinds/enemy_script_flyer.h"
#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/enemies/kinds/enemy_tank.h"
#include "game/enemies/kinds/enemy_twin_pod.h"
#include "game/enemies/kinds/enemy_twinjet.h"
#include "game/enemies/kinds/enemy_warp_strafer.h"
#include "game/enemies/kinds/folding_gunship.h"
#include "game/enemies/kinds/halfloop_fighter.h"
#include "game/enemies/kinds/hop_pod.h"
#include "game/enemies/kinds/item_carrier.h"
#include "game/enemies/kinds/launch_carrier.h"
#include "game/enemies/kinds/loop_fighter.h"
#include "game/enemies/kinds/path_fighter.h"
#include "game/enemies/kinds/payload_gunship.h"
#include "game/enemies/kinds/rotor_gunship.h"
#include "game/enemies/kinds/serpent.h"
#include "game/enemies/kinds/spinner_drone.h"
#include "game/enemies/kinds/swoop_fighter.h"
#include "game/enemies/kinds/trail_fighter.h"
#include "game/enemies/kinds/turret_craft.h"
#include "game/enemies/kinds/twin_arm_gunship.h"
#include "game/enemies/kinds/twin_claw.h"
#include "game/enemies/kinds/volley_gunship.h"
#include "game/enemies/kinds/warning_squad.h"
#include "game/enemies/sections/ending_scene.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/enemies/sections/stage1_props.h"
#include "game/enemies/sections/stage2_capsule.h"
#include "game/enemies/sections/stage2_gate.h"
#include "game/enemies/sections/stage2_hatchship.h"
#include "game/enemies/sections/stage4_carrier.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/enemies/sections/stage4_rising_gun.h"
#include "game/enemies/sections/stage4_scenery.h"
#include "game/enemies/sections/stage4_tilt_hatch.h"
#include "game/enemies/sections/stage5_turret.h"
#include "game/enemies/sections/stage6_carrier.h"
#include "game/enemies/sections/stage6_cradles.h"
#include "game/enemies/sections/stage6_panels.h"
#include "game/enemies/sections/stage6_platform.h"

namespace {

// The rows of each stage's enemy list.
struct ListSize {
    StageId stage;
    u32 rows;
};
constexpr ListSize kListSizes[] = {
    {kStage1, 12}, {kStage2, 42}, {kStage3, 23}, {kStage4, 46}, {kStage5, 32},
    {kStage6, 48},   {kStage9, 3}, {kStage10, 2}, {kStage12, 1}, {kStage13, 1},
    {kStage15, 1},    {kStage16, 1},  {kStage19, 2},
};

constexpr EnemyListSizes list_sizes() {
    EnemyListSizes sizes{};
    for (const ListSize& l : kListSizes) sizes.rows[l.stage] = l.rows;
    return sizes;
}
constexpr EnemyListSizes kEnemyListSizes = list_sizes();
static_assert(std::ranges::all_of(kListSizes, [](const ListSize& l) { return l.rows <= kEnemyListMax; }));

}  // namespace

const EnemyListSizes& enemy_list_sizes() { return kEnemyListSizes; }

void enemy_rows_register(EnemyRows& rows) {
    // ---- Global types ------------------------------------------------------------------------------
    rows.global("item carrier", kEnemyItemCarrier, item_carrier_init, sizeof(ItemCarrierRecord), 0);
    rows.global("warning flyer", kEnemyWarningMember, warning_flyer_init, sizeof(WarningFlyerRecord), 0x10000);
    rows.global("warning squad", kEnemyWarningGenerator, warning_squad_init, sizeof(WarningSquadRecord), 0);

    // ---- Stage 1 ------------------------------------------------------------------------------------
    rows.kind("F4", kStage1, g_enemy_f4_rows);
    rows.kind("F7", kStage1, g_enemy_f7_rows);
    rows.kind("swoop fighter", kStage1, g_swoop_fighter_rows);
    rows.kind("rotor gunship", kStage1, g_rotor_gunship_rows);
    rows.kind("drum gunship", kStage1, g_drum_gunship_rows);
    rows.kind("stage-1 plate", kStage1, g_stage1_plate_rows);
    rows.kind("stage-1 turntable", kStage1, g_stage1_turntable_rows);
    rows.kind("stage-1 beacon", kStage1, g_stage1_beacon_rows);

    // ---- Stage 2 ------------------------------------------------------------------------------------
    rows.kind("F1", kStage2, g_enemy_f1_rows);
    rows.kind("F3", kStage2, g_enemy_f3_rows);
    rows.kind("F4", kStage2, g_enemy_f4_rows);
    rows.kind("F5", kStage2, g_enemy_f5_rows);
    rows.kind("F10", kStage2, g_enemy_f10_rows);
    rows.kind("F11", kStage2, g_enemy_f11_rows);
    rows.kind("F2", kStage2, g_enemy_f2_rows);
    rows.kind("swoop fighter", kStage2, g_swoop_fighter_rows);
    rows.kind("ring drone", kStage2, g_enemy_ring_drone_rows);
    rows.kind("tank", kStage2, g_enemy_tank_rows);
    rows.kind("hopping gun pod", kStage2, g_hop_pod_rows);
    rows.kind("spinner drone", kStage2, g_spinner_drone_rows);
    rows.kind("loop fighter", kStage2, g_loop_fighter_rows);
    rows.kind("diving turn fighter", kStage2, g_dive_fighter_rows);
    rows.kind("half-loop fighter", kStage2, g_halfloop_fighter_rows);
    rows.kind("twin-arm gunship", kStage2, g_twin_arm_gunship_rows);
    rows.kind("chain carrier", kStage2, g_chain_carrier_rows);
    rows.kind("armoured gunship", kStage2, g_armoured_gunship_rows);
    rows.kind("dropship", kStage2, g_dropship_rows);
    rows.kind("hatch ship", kStage2, g_enemy_hatchship_rows);
    rows.kind("hatch-ship core", kStage2, g_enemy_hatchship_core_rows);
    rows.kind("hatch-ship door", kStage2, g_enemy_hatchship_door_rows);
    rows.kind("capsule fragment", kStage2, g_stage2_fragment_rows);
    rows.kind("gate spawner", kStage2, g_stage2_gate_spawner_rows);
    rows.kind("bursting capsule", kStage2, g_stage2_capsule_rows);
    rows.kind("gate piece", kStage2, g_stage2_gate_piece_rows);
    rows.kind("turret craft", kStage2, g_turret_craft_rows);
    rows.kind("salvo turret", kStage2, g_salvo_turret_rows);

    // ---- Stage 3 ------------------------------------------------------------------------------------
    rows.kind("F1", kStage3, g_enemy_f1_rows);
    rows.kind("morph flyer", kStage3, g_enemy_morph_flyer_rows);
    rows.kind("formation spawner", kStage3, g_enemy_formation_rows);
    rows.kind("script flyer", kStage3, g_enemy_script_flyer_rows);
    rows.kind("rocker", kStage3, g_enemy_rocker_rows);
    rows.kind("warp strafer", kStage3, g_enemy_warp_strafer_rows);
    rows.kind("F11", kStage3, g_enemy_f11_rows);
    rows.kind("F2", kStage3, g_enemy_f2_rows);
    rows.kind("swoop fighter", kStage3, g_swoop_fighter_rows);
    rows.kind("spinner drone", kStage3, g_spinner_drone_rows);
    rows.kind("volley gunship", kStage3, g_volley_gunship_rows);
    rows.kind("twin-claw enemy", kStage3, g_twin_claw_rows);
    rows.kind("dropship", kStage3, g_dropship_rows);
    rows.kind("boss-class enemy", kStage3, g_giant_rows);

    // ---- Stage 4 ------------------------------------------------------------------------------------
    rows.kind("F4", kStage4, g_enemy_f4_rows);
    rows.kind("F8", kStage4, g_enemy_f8_rows);
    rows.kind("rotorcraft", kStage4, g_enemy_rotorcraft_rows);
    rows.kind("gunship", kStage4, g_enemy_gunship_rows);
    rows.kind("F5", kStage4, g_enemy_f5_rows);
    rows.kind("F6", kStage4, g_enemy_f6_rows);
    rows.kind("lander", kStage4, g_enemy_lander_rows);
    rows.kind("F9", kStage4, g_enemy_f9_rows);
    rows.kind("F10", kStage4, g_enemy_f10_rows);
    rows.kind("F11", kStage4, g_enemy_f11_rows);
    rows.kind("F2", kStage4, g_enemy_f2_rows);
    rows.kind("swoop fighter", kStage4, g_swoop_fighter_rows);
    rows.kind("drum gunship", kStage4, g_drum_gunship_rows);
    rows.kind("hopping gun pod", kStage4, g_hop_pod_rows);
    rows.kind("twin-arm gunship", kStage4, g_twin_arm_gunship_rows);
    rows.kind("serpent", kStage4, g_serpent_rows);
    rows.kind("turret craft", kStage4, g_turret_craft_rows);
    rows.kind("salvo turret", kStage4, g_salvo_turret_rows);
    rows.kind("stage-4 moving scenery", kStage4, g_stage4_scenery_rows);
    rows.kind("stage-4 ground targets", kStage4, g_stage4_ground_target_rows);
    rows.kind("stage-4 rising guns", kStage4, g_stage4_rising_gun_rows);
    rows.kind("stage-4 tilting hatches", kStage4, g_stage4_tilt_hatch_rows);
    rows.kind("stage-4 carrier", kStage4, g_stage4_carrier_rows);
    rows.kind("payload gunship", kStage4, g_payload_gunship_rows);

    // ---- Stage 5 ------------------------------------------------------------------------------------
    rows.kind("F1", kStage5, g_enemy_f1_rows);
    rows.kind("looper", kStage5, g_enemy_looper_rows);
    rows.kind("F6", kStage5, g_enemy_f6_rows);
    rows.kind("F3", kStage5, g_enemy_f3_rows);
    rows.kind("seeker pod", kStage5, g_enemy_seeker_pod_rows);
    rows.kind("twin-pod", kStage5, g_enemy_twin_pod_rows);
    rows.kind("F7", kStage5, g_enemy_f7_rows);
    rows.kind("F11", kStage5, g_enemy_f11_rows);
    rows.kind("swoop fighter", kStage5, g_swoop_fighter_rows);
    rows.kind("hopping gun pod", kStage5, g_hop_pod_rows);
    rows.kind("spinner drone", kStage5, g_spinner_drone_rows);
    rows.kind("armoured gunship", kStage5, g_armoured_gunship_rows);
    rows.kind("folding gunship", kStage5, g_folding_gunship_rows);
    rows.kind("launch carrier", kStage5, g_launch_carrier_rows);
    rows.kind("carrier drone", kStage5, g_carrier_drone_rows);
    rows.kind("boss-class enemy", kStage5, g_giant_rows);
    rows.kind("stage-5 twin-gun turrets and dock frames", kStage5, g_stage5_turret_rows);

    // ---- Stage 6 ------------------------------------------------------------------------------------
    rows.kind("F1", kStage6, g_enemy_f1_rows);
    rows.kind("twinjet", kStage6, g_enemy_twinjet_rows);
    rows.kind("F4", kStage6, g_enemy_f4_rows);
    rows.kind("F6", kStage6, g_enemy_f6_rows);
    rows.kind("F9", kStage6, g_enemy_f9_rows);
    rows.kind("F10", kStage6, g_enemy_f10_rows);
    rows.kind("F11", kStage6, g_enemy_f11_rows);
    rows.kind("F2", kStage6, g_enemy_f2_rows);
    rows.kind("swoop fighter", kStage6, g_swoop_fighter_rows);
    rows.kind("rotor gunship", kStage6, g_rotor_gunship_rows);
    rows.kind("F8", kStage6, g_enemy_f8_rows);
    rows.kind("hopping gun pod", kStage6, g_hop_pod_rows);
    rows.kind("half-loop fighter", kStage6, g_halfloop_fighter_rows);
    rows.kind("turret craft", kStage6, g_turret_craft_rows);
    rows.kind("climbing gunship", kStage6, g_climb_gunship_rows);
    rows.kind("trail fighter", kStage6, g_trail_fighter_rows);
    rows.kind("path fighter", kStage6, g_path_fighter_rows);
    rows.kind("twin-arm gunship", kStage6, g_twin_arm_gunship_rows);
    rows.kind("volley gunship", kStage6, g_volley_gunship_rows);
    rows.kind("folding gunship", kStage6, g_folding_gunship_rows);
    rows.kind("claw cruiser", kStage6, g_claw_cruiser_rows);
    rows.kind("stage-6 flip panels", kStage6, g_flip_panel_rows);
    rows.kind("stage-6 hatches and generator starter", kStage6, g_stage6_hatch_rows);
    rows.kind("stage-6 carrier", kStage6, g_stage6_carrier_rows);
    rows.kind("stage-6 weapons platform", kStage6, g_stage6_platform_rows);
    rows.kind("stage-6 missile cradles and cradle missiles", kStage6, g_stage6_cradle_rows);

    // ---- Stage 9 ------------------------------------------------------------------------------------
    rows.kind("satellite ring", kStage9, g_enemy_satellite_ring_rows);
    rows.kind("satellite", kStage9, g_enemy_satellite_rows);
    rows.kind("cross rotor", kStage9, g_enemy_cross_rotor_rows);

    // ---- Stage 10 -----------------------------------------------------------------------------------
    rows.kind("ending craft", kStage10, g_ending_craft_rows);
    rows.kind("ending cradle", kStage10, g_ending_arms_rows);

    // ---- Stage 12 -----------------------------------------------------------------------------------
    rows.kind("bit", kStage12, g_enemy_bit_rows);

    // ---- Stage 13 -----------------------------------------------------------------------------------
    rows.kind("drone", kStage13, g_drone_rows);

    // ---- Stage 15 -----------------------------------------------------------------------------------
    rows.kind("stage-15 boss drone", kStage15, g_boss15_drone_rows);

    // ---- Stage 16 -----------------------------------------------------------------------------------
    rows.kind("bit", kStage16, g_enemy_bit_rows);

    // ---- Stage 19 -----------------------------------------------------------------------------------
    rows.kind("ring turret", kStage19, g_ring_turret_rows);
    rows.kind("satellite unit", kStage19, g_satellite_rows);
}
