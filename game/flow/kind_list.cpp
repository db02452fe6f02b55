// The one list of the kinds (kind_list.h).
#include "game/flow/kind_list.h"

#include <array>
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

using enum KindArrival;

// The kinds, each in the block of the first stage it comes in: its name in
// messages, its copy table, how it comes on when not by waves of its own
// (KindArrival), and what its lines bring (LineHooks).
constexpr KindListRow kKinds[] = {
    // ---- Stage 1 ------------------------------------------------------------------------------------
    {"F4", g_enemy_f4_rows},
    {"F7", g_enemy_f7_rows},
    {"swoop fighter", g_swoop_fighter_rows},
    {"rotor gunship", g_rotor_gunship_rows},
    {"drum gunship", g_drum_gunship_rows},
    {"stage-1 plate", g_stage1_plate_rows},
    {"stage-1 turntable", g_stage1_turntable_rows},
    {"stage-1 beacon", g_stage1_beacon_rows},

    // ---- Stage 2 ------------------------------------------------------------------------------------
    {"F1", g_enemy_f1_rows},
    {"F3", g_enemy_f3_rows},
    {"F5", g_enemy_f5_rows},
    {"F10", g_enemy_f10_rows},
    {"F11", g_enemy_f11_rows},
    {"F2", g_enemy_f2_rows},
    {"ring drone", g_enemy_ring_drone_rows},
    {"tank", g_enemy_tank_rows},
    {"hopping gun pod", g_hop_pod_rows},
    {"spinner drone", g_spinner_drone_rows},
    {"loop fighter", g_loop_fighter_rows},
    {"diving turn fighter", g_dive_fighter_rows},
    {"half-loop fighter", g_halfloop_fighter_rows},
    {"twin-arm gunship", g_twin_arm_gunship_rows},
    {"chain carrier", g_chain_carrier_rows},
    {"armoured gunship", g_armoured_gunship_rows},
    {"dropship", g_dropship_rows},
    {"hatch ship", g_enemy_hatchship_rows},
    {"hatch-ship core", g_enemy_hatchship_core_rows, kSpawned, {.record_freed = hatchship_cores_check}},
    {"hatch-ship door", g_enemy_hatchship_door_rows, kSpawned},
    {"capsule fragment", g_stage2_fragment_rows, kSpawned},
    {"gate spawner", g_stage2_gate_spawner_rows},
    {"bursting capsule", g_stage2_capsule_rows},
    {"gate piece", g_stage2_gate_piece_rows, kSpawned},
    {"turret craft", g_turret_craft_rows},
    {"salvo turret", g_salvo_turret_rows, kSpawned},

    // ---- Stage 3 ------------------------------------------------------------------------------------
    {"morph flyer", g_enemy_morph_flyer_rows},
    {"formation spawner", g_enemy_formation_rows},
    {"script flyer", g_enemy_script_flyer_rows},
    {"rocker", g_enemy_rocker_rows},
    {"warp strafer", g_enemy_warp_strafer_rows},
    {"volley gunship", g_volley_gunship_rows},
    {"twin-claw enemy", g_twin_claw_rows},
    {"boss-class enemy", g_giant_rows},

    // ---- Stage 4 ------------------------------------------------------------------------------------
    {"F8", g_enemy_f8_rows},
    {"rotorcraft", g_enemy_rotorcraft_rows},
    {"gunship", g_enemy_gunship_rows},
    {"F6", g_enemy_f6_rows},
    {"lander", g_enemy_lander_rows},
    {"F9", g_enemy_f9_rows},
    {"serpent", g_serpent_rows},
    {"stage-4 moving scenery", g_stage4_scenery_rows, kSpawners},
    {"stage-4 ground targets", g_stage4_ground_target_rows, kSpawners},
    {"stage-4 rising guns", g_stage4_rising_gun_rows, kSpawners},
    {"stage-4 tilting hatches", g_stage4_tilt_hatch_rows, kSpawners},
    {"stage-4 carrier", g_stage4_carrier_rows, kSpawners},
    {"payload gunship", g_payload_gunship_rows},

    // ---- Stage 5 ------------------------------------------------------------------------------------
    {"looper", g_enemy_looper_rows},
    {"seeker pod", g_enemy_seeker_pod_rows},
    {"twin-pod", g_enemy_twin_pod_rows},
    {"folding gunship", g_folding_gunship_rows},
    {"launch carrier", g_launch_carrier_rows},
    {"carrier drone", g_carrier_drone_rows, kSpawned},
    {"stage-5 twin-gun turrets and dock frames", g_stage5_turret_rows, kSpawners},

    // ---- Stage 6 ------------------------------------------------------------------------------------
    {"twinjet", g_enemy_twinjet_rows},
    {"climbing gunship", g_climb_gunship_rows},
    {"trail fighter", g_trail_fighter_rows},
    {"path fighter", g_path_fighter_rows},
    {"claw cruiser", g_claw_cruiser_rows},
    {"stage-6 flip panels", g_flip_panel_rows, kSpawners},
    {"stage-6 hatches and generator starter", g_stage6_hatch_rows, kSpawners},
    {"stage-6 carrier", g_stage6_carrier_rows, kSpawners},
    {"stage-6 weapons platform", g_stage6_platform_rows, kSpawners},
    {"stage-6 missile cradles and cradle missiles", g_stage6_cradle_rows, kSpawned},

    // ---- Stage 9 ------------------------------------------------------------------------------------
    {"satellite ring", g_enemy_satellite_ring_rows, kSpawned},
    {"satellite", g_enemy_satellite_rows, kSpawned},
    {"cross rotor", g_enemy_cross_rotor_rows, kSpawned},

    // ---- Stage 10 -----------------------------------------------------------------------------------
    {"ending craft", g_ending_craft_rows, kSpawned},
    {"ending cradle", g_ending_arms_rows, kSpawned},

    // ---- Stage 12 -----------------------------------------------------------------------------------
    {"bit", g_enemy_bit_rows, kSpawned},

    // ---- Stage 13 -----------------------------------------------------------------------------------
    {"drone", g_drone_rows, kSpawned, {.stage_reset = drone_index_reset}},

    // ---- Stage 15 -----------------------------------------------------------------------------------
    {"stage-15 boss drone", g_boss15_drone_rows, kSpawned},

    // ---- Stage 19 -----------------------------------------------------------------------------------
    {"ring turret", g_ring_turret_rows, kSpawned},
    {"satellite unit", g_satellite_rows, kSpawned, {.stage_reset = satellites_release}},
};

// The global types, by id.
constexpr GlobalEnemyPlacement kGlobalKinds[] = {
    {"item carrier", kEnemyItemCarrier, item_carrier_init, sizeof(ItemCarrierRecord), 0},
    {"warning flyer", kEnemyWarningMember, warning_flyer_init, sizeof(WarningFlyerRecord), 0x10000},
    {"warning squad", kEnemyWarningGenerator, warning_squad_init, sizeof(WarningSquadRecord), 0},
};

}  // namespace

// The span covers the whole constexpr array, whose length follows from its rows, so a new row
// reaches the callers with no count to update, and the view stays valid for the program's life.
// Place in this list doesn't decide a type's id: install_stage_enemies writes each copy at its own
// enemy_row in its own stage, and a generator one row further on. A copy with enemy_row 4 and a
// generator takes rows 4 and 5, so another copy of that stage must keep clear of both. The
// stage_reset and record_freed hooks given here are run by line_stage_resets_run and
// line_record_freed_checks.
std::span<const KindListRow> kind_list() { return kKinds; }
// These types have no stage: install_stage_enemies writes each straight into g_enemy_types at its
// id, passing over an id of kEnemyTypeCount or more. Two rows with one id would leave just the
// later one in place, while the order of rows with different ids doesn't matter. The size is the
// sizeof of the record that the row's init works on, so the two must change together. The last
// value becomes the entry's weight, 0x10000 for the warning flyer and 0 for the other two. Like
// the list above, the view is into static data and never dangles.
std::span<const GlobalEnemyPlacement> global_kind_list() { return kGlobalKinds; }
