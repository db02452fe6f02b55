#include "game/flow/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include "game/bosses/boss_defeat.h"
#include "game/bosses/final/final_boss_homing.h"
#include "game/bosses/stage15/boss15.h"
#include "game/bosses/stage19/s19_effects.h"
#include "game/enemies/sections/stage2_billboard.h"
#include "game/enemies/shots/bolt_shots.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/enemies/shots/boss_effects.h"
#include "game/enemies/shots/boss_shots.h"
#include "game/enemies/shots/boss_stage_copies.h"
#include "game/enemies/shots/burst_missile.h"
#include "game/enemies/shots/enemy_shots.h"
#include "game/enemies/shots/energy_sphere.h"
#include "game/enemies/shots/homing_missile.h"
#include "game/enemies/shots/lash_beam.h"
#include "game/enemies/shots/light_streak.h"
#include "game/enemies/shots/lightning_bolt.h"
#include "game/enemies/shots/part_blast.h"
#include "game/enemies/shots/ring_effect.h"
#include "game/enemies/shots/shockwave.h"
#include "game/enemies/shots/spiral_seed.h"
#include "game/enemies/shots/stage14_launcher.h"
#include "game/enemies/shots/stage14_mine.h"
#include "game/enemies/shots/stage14_sprites.h"
#include "game/enemies/shots/stage15_funnel.h"
#include "game/enemies/shots/stage6_shots.h"
#include "game/enemies/shots/stage9_mortar.h"
#include "game/enemies/shots/stage9_sparks.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/shots/tethered_orb.h"
#include "game/enemies/shots/whip.h"
#include "game/flow/type_rows.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/effects/particle_burst.h"
#include "game/play/effects/ribbons.h"
#include "game/play/player/player_burst.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/weapons/homing_laser.h"
#include "game/play/weapons/ship2_weapons.h"

namespace {

// A global row: its id, first state and record size.
template <class Id>
struct TypeRow {
    Id id;
    ObjectState* entry;
    u32 size;
};

// The global rows, by id. Each pool's types join their table as they are
// built; the rows left out stay empty (no entry state: spawns of them give
// no object).
constexpr TypeRow<ShotTypeId> kShotRows[] = {
    {kShotSpinningBullet, shot_spinning_bullet_init, sizeof(SpinningBulletShot)},
    {kShotDepthBullet, shot_depth_bullet_init, sizeof(DepthBulletShot)},
    {kShotStretchingBeam, shot_stretching_beam_init, sizeof(StretchingBeamShot)},
    {kShotHomingTrail, shot_homing_trail_init, sizeof(HomingTrailShot)},
    {kShotDestructibleBullet, shot_destructible_bullet_init, sizeof(DestructibleBulletShot)},
    {kShotMissile, shot_missile_init, sizeof(MissileShot)},
    {kShotHomingMissile, shot_homing_missile_init, sizeof(HomingMissileShot)},
    {kShotAcceleratingTrail, shot_accelerating_trail_init, sizeof(AcceleratingTrailShot)},
    {kShotMine, shot_mine_init, sizeof(MineShot)},
    {kShotBurst, shot_burst_init, sizeof(BurstShot)},
    {kShotSpreadShell, shot_spread_shell_init, sizeof(SpreadShellShot)},
};
static_assert(std::size(kShotRows) == kShotTypeCount);
constexpr TypeRow<EffectTypeId> kEffectRows[] = {
    {kEffectExplosionSprite1, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectFlashShort, effect_four_way_flash_init, sizeof(FourWayFlashEffect)},
    {kEffectFlashLong, effect_four_way_flash_init, sizeof(FourWayFlashEffect)},
    {kEffectSpark, effect_spark_run, sizeof(SpriteEffect)},
    {kEffectMuzzleStreak, effect_muzzle_streak_init, sizeof(MuzzleStreakEffect)},
    {kEffectLightCone, effect_light_cone_init, sizeof(LightConeEffect)},
    {kEffectRibbonTrail, effect_ribbon_trail_init, sizeof(RibbonTrailEffect)},
    {kEffectBeamQuad, effect_beam_quad_init, sizeof(BeamQuadEffect)},
    {kEffectDebris, effect_debris_init, sizeof(DebrisEffect)},
    {kEffectSparkBurst, effect_spark_burst_init, sizeof(SparkBurstEffect)},
    {kEffectHitMarker, effect_hit_marker_init, sizeof(HitMarkerEffect)},
    {kEffectChainMarker, effect_chain_marker_init, sizeof(ChainMarkerEffect)},
    {kEffectDirectionalFlash, effect_directional_flash_init, sizeof(DirectionalFlashEffect)},
    {kEffectHitFlash, effect_hit_flash_init, sizeof(HitFlashEffect)},
    {kEffectLaserHitFlash, laser_hit_flash_init, sizeof(LaserHitFlash)},
    {kEffectChainHitFlash, chain_hit_flash_init, sizeof(ChainHitFlash)},
    {kEffectHitFlash2, effect_hit_flash_init, sizeof(HitFlashEffect)},
    {kEffectExplosionSprite1b, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectOrientedSprite, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectMuzzleCrown, effect_muzzle_crown_init, sizeof(MuzzleCrownEffect)},
    {kEffectSmokePuff, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectExplosionSprite2, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectShotBurst, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectShockRing, effect_shock_ring_init, sizeof(ShockRingEffect)},
    {kEffectExplosion, effect_explosion_init, sizeof(ExplosionEffect)},
    {kEffectEnergyRing, effect_energy_ring_init, sizeof(EnergyRingEffect)},
    {kEffectSmokeTrailPuff, effect_smoke_trail_init, sizeof(SmokeTrailEffect)},
    {kEffectChargeGlow, effect_charge_glow_init, sizeof(GlowSpriteEffect)},
    {kEffectBurstSequence, effect_burst_sequence_init, sizeof(BurstSequenceEffect)},
    {kEffectExplosionSprite3, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectDustPuff, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectExplosionSprite2b, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectGlowSprite, effect_glow_sprite_init, sizeof(GlowSpriteEffect)},
    {kEffectBurstSprite, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectPlayerExplosion, player_explosion_init, sizeof(PlayerBurstEffect)},
    {kEffectPlayerEntryBurst, player_entry_init, sizeof(PlayerBurstEffect)},
    {kEffectGlowSpriteStyled, effect_glow_sprite_styled_init, sizeof(GlowSpriteEffect)},
    {kEffectSmallSprite12, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectSmallSprite5, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectFlashSprite, effect_sprite_init, sizeof(SpriteEffect)},
    {kEffectMissileSmoke, missile_smoke_init, sizeof(MissileSmoke)},
};
static_assert(std::size(kEffectRows) == kEffectListEnd);

// A stage's list of one pool, filled row by row from the lines; a list
// runs up to its last placed row, and the rows between stay empty until
// their types join.
template <u32 Max>
struct StageLists {
    ObjectTypeEntry rows[kStageIdCount][Max];
};
StageLists<kShotListMax> g_stage_shot_rows;
StageLists<kEffectListMax> g_stage_effect_rows;

template <u32 Max>
void install_stage_rows(const StageRows& lines, StageLists<Max>& lists, StageTableDescriptor (&tables)[kStageIdCount]) {
    for (const StageRowPlacement& r : lines.rows) {
        const u32 index = r.type_id - kStageTypeBase;
        if (r.stage < 0 || r.stage >= kStageIdCount || r.type_id < kStageTypeBase || index >= Max) continue;
        lists.rows[r.stage][index] = {r.entry, r.size};
        StageTableDescriptor& list = tables[r.stage];
        list.rows = lists.rows[r.stage];
        list.row_count = std::max(list.row_count, index + 1);
    }
}

// The particle burst's copies, by ParticleBurstCopy.
constexpr ObjectState* kParticleBurstEntries[] = {particle_burst_entry, particle_burst_entry_copy2,
                                                  particle_burst_entry_copy3};
static_assert(std::size(kParticleBurstEntries) == kBurstCopyCount);

// The stages' enemy lists: each stage's row count, its rows filled in from
// the kinds' lines (the rows left out stay empty).
EnemyTypeEntry g_stage_enemy_rows[kStageIdCount][kEnemyListMax];
void install_stage_enemies(const EnemyRows& lines) {
    const EnemyListSizes& sizes = enemy_list_sizes();
    for (const KindPlacement& p : lines.kinds) {
        if (p.stage < 0 || p.stage >= kStageIdCount) continue;
        EnemyTypeEntry* list = g_stage_enemy_rows[p.stage];
        const u32 count = sizes.rows[p.stage];
        for (const EnemyKindRows& k : p.copies) {
            if (k.stage != p.stage) continue;
            if (k.enemy_row < count) list[k.enemy_row] = {k.entry, k.size, k.weight};
            if (k.generator && k.enemy_row + 1u < count) list[k.enemy_row + 1] = {k.generator, k.generator_size, 0};
        }
    }
    for (i32 stage = 0; stage < kStageIdCount; ++stage)
        if (sizes.rows[stage]) g_enemy_type_lists[stage] = {g_stage_enemy_rows[stage], sizes.rows[stage]};
    for (const GlobalEnemyPlacement& g : lines.globals)
        if (g.id < kEnemyTypeCount) g_enemy_types[g.id] = {g.entry, g.size, g.weight};
}

template <class Rows, class Table>
void install_global(const Rows& rows, Table& table) {
    for (const auto& row : rows) table[row.id] = {row.entry, row.size};
}

// Debug builds refuse to start with a fault in the lines.
void check_lines([[maybe_unused]] const TypeLines& lines) {
#ifndef NDEBUG
    const std::vector<std::string> faults = type_row_faults(lines);
    for (const std::string& f : faults) std::fprintf(stderr, "type rows: %s\n", f.c_str());
    if (!faults.empty()) std::abort();
#endif
}

}  // namespace

// The stages' shot lists, row by row.
void shot_rows_register(StageRows& shots) {
    for (u32 c = 0; c < kBossStageCopyCount; ++c)
        for (u32 row = 0; row < kBossShotRowCount; ++row) {
            const ObjectTypeEntry& e = g_boss_shot_rows[c][row];
            shots.place("boss-stage shots", kBossStageRows[c].stage, stage_type_id(row), e.entry.get(), e.size);
        }
    // Stage 9's mortar.
    shots.place("mortar", kStage9, stage_type_id(kMortarShotRow), shot_mortar_init, sizeof(MortarShot));
    // The stages' special shots and children; a row that also lies in the
    // stage's effect list (its tail) has a line in effect_rows_register too.
    shots.place("homing missile", kStage2, stage_type_id(kHomingMissileShotRow), homing_missile_init,
                sizeof(HomingMissileRecord));
    shots.place("billboard", kStage2, stage_type_id(kStage2BillboardShotRow), stage2_billboard_init,
                sizeof(BillboardRecord));
    shots.place("shard cloud", kStage2, stage_type_id(kStage2ShardCloudShotRow), stage2_shard_cloud_init,
                sizeof(ShardCloudRecord));
    shots.place("homing missile", kStage3, stage_type_id(kHomingMissileShotRow), homing_missile_init,
                sizeof(HomingMissileRecord));
    shots.place("straight bolt", kStage3, stage_type_id(kS3StraightBolt), straight_bolt_entry,
                sizeof(BoltShotRecord));
    shots.place("trail bolt", kStage3, stage_type_id(kS3TrailBolt), trail_bolt_entry, sizeof(BoltShotRecord));
    shots.place("ring effect", kStage3, stage_type_id(kS3RingEffect), ring_effect_init, sizeof(RingEffectRecord));
    shots.place("whip", kStage4, stage_type_id(kS4Whip), whip_init, sizeof(WhipRecord));
    shots.place("lash beam", kStage5, stage_type_id(kS5LashBeam), lash_beam_init, sizeof(LashBeamRecord));
    shots.place("straight bolt", kStage5, stage_type_id(kS5StraightBolt), straight_bolt_entry_copy2,
                sizeof(BoltShotRecord));
    shots.place("trail bolt", kStage5, stage_type_id(kS5TrailBolt), trail_bolt_entry_copy2,
                sizeof(BoltShotRecord));
    shots.place("homing dart", kStage6, stage_type_id(kS6HomingDart), homing_dart_init, sizeof(HomingDartRecord));
    shots.place("spinning bar", kStage6, stage_type_id(kS6SpinningBar), spinning_bar_init,
                sizeof(SpinningBarRecord));
    shots.place("lightning bolt", kStage9, stage_type_id(kS9LightningBolt), lightning_bolt_init,
                sizeof(LightningBoltRecord));
    shots.place("lightning chain", kStage9, stage_type_id(kS9LightningChain), lightning_chain_init,
                sizeof(LightningChainRecord));
    shots.place("tethered orb", kStage9, stage_type_id(kS9TetheredOrb), tethered_orb_init,
                sizeof(TetheredOrbRecord));
    shots.place("homing object", kStage9, stage_type_id(kHomingObjectShotRow), homing_init, sizeof(HomingObject));
    shots.place("burst missile", kStage14, stage_type_id(kS14BurstMissile), burst_missile_init,
                sizeof(BurstMissileRecord));
    shots.place("gun bolt", kStage14, stage_type_id(kS14GunBolt), gun_bolt_init, sizeof(GunBoltRecord));
    shots.place("spiral seed", kStage14, stage_type_id(kS14SpiralSeed), spiral_seed_init, sizeof(SpiralSeedRecord));
    shots.place("launcher", kStage14, stage_type_id(kS14Launcher), launcher_init, sizeof(LauncherRecord));
    shots.place("mine", kStage14, stage_type_id(kS14Mine), mine_init, sizeof(MineRecord));
    shots.place("glow sprite", kStage14, stage_type_id(kS14GlowSprite), glow_sprite_init, sizeof(GlowSpriteRecord));
    shots.place("drive line", kStage14, stage_type_id(kS14DriveLine), drive_line_init, sizeof(DriveLineRecord));
    shots.place("shockwave", kStage14, stage_type_id(kS14Shockwave), shockwave_entry, sizeof(ShockwaveRecord));
    shots.place("drifting flash", kStage14, stage_type_id(kS14DriftingFlash), flash_sprite_init,
                sizeof(FlashSpriteRecord));
    shots.place("energy sphere", kStage19, stage_type_id(kS19EnergySphere), energy_sphere_init,
                sizeof(EnergySphereRecord));
    shots.place("looping mine", kStage19, stage_type_id(kS19LoopingMine), looping_mine_init,
                sizeof(LoopingMineRecord));
    shots.place("part blast", kStage13, stage_type_id(kPartBlastShotRow), part_blast_init,
                sizeof(PartBlastRecord));
    shots.place("light streak", kStage13, stage_type_id(kLightStreakShotRow), light_streak_init,
                sizeof(LightStreakRecord));
    shots.place("stage-15 boss missile", kStage15, kBoss15ShotMissile, boss15_missile_init, sizeof(Boss15Missile));
    for (u32 c = 0; c < kBeamCopyCount; ++c)
        shots.place("beam", kBeamRows[c].stage, beam_type_id(BeamCopy(c)), g_beam_rows[c].entry.get(),
                    g_beam_rows[c].size);
}

// The stages' effect lists, row by row.
void effect_rows_register(StageRows& effects) {
    for (u32 c = 0; c < kBurstCopyCount; ++c)
        effects.place("particle burst", StageId(kParticleBurstRows[c].stage_id), kParticleBurstRows[c].effect_id,
                      kParticleBurstEntries[c], sizeof(ParticleBurstEffect));
    effects.place("ribbon", StageId(kRibbonStage), kEffectRibbon, ribbon_effect_init, sizeof(RibbonEffect));
    for (u32 c = 0; c < kBossStageCopyCount; ++c)
        for (u32 row = 0; row < kBossEffectRowCount; ++row) {
            const ObjectTypeEntry& e = g_boss_effect_rows[c][row];
            effects.place("boss-stage effects", kBossStageRows[c].stage, stage_type_id(row), e.entry.get(), e.size);
        }
    // Stage 15's funnel beam.
    effects.place("funnel spawner", kStage15, stage_type_id(kFunnelSpawnerRow), effect_funnel_spawner_run,
                  sizeof(FunnelSpawnerEffect));
    effects.place("funnel", kStage15, stage_type_id(kFunnelRow), effect_funnel_init, sizeof(FunnelEffect));
    // Stage 9's flare sprite and spark spiral.
    effects.place("flare sprite", kStage9, stage_type_id(kFlareSpriteRow), effect_flare_sprite_init,
                  sizeof(SpriteEffect));
    effects.place("spark spiral", kStage9, stage_type_id(kSparkSpiralRow), effect_spark_spiral_init,
                  sizeof(SparkSpiralEffect));
    effects.place("billboard", kStage2, tail_effect_id(kStage2BillboardShotRow, kStage2EffectTail),
                  stage2_billboard_init, sizeof(BillboardRecord));
    effects.place("shard cloud", kStage2, tail_effect_id(kStage2ShardCloudShotRow, kStage2EffectTail),
                  stage2_shard_cloud_init, sizeof(ShardCloudRecord));
    effects.place("ring effect", kStage3, tail_effect_id(kS3RingEffect, kS3EffectTail), ring_effect_init,
                  sizeof(RingEffectRecord));
    effects.place("spark sprite", kStage4, stage_type_id(kS4SparkShort), spark_sprite_init,
                  sizeof(SparkSpriteRecord));
    effects.place("spark sprite", kStage4, stage_type_id(kS4SparkLong), spark_sprite_init_copy2,
                  sizeof(SparkSpriteRecord));
    effects.place("shockwave", kStage4, stage_type_id(kS4Shockwave), shockwave_entry_copy2,
                  sizeof(ShockwaveRecord));
    effects.place("glow sprite", kStage14, tail_effect_id(kS14GlowSprite, kS14EffectTail), glow_sprite_init,
                  sizeof(GlowSpriteRecord));
    effects.place("drive line", kStage14, tail_effect_id(kS14DriveLine, kS14EffectTail), drive_line_init,
                  sizeof(DriveLineRecord));
    effects.place("shockwave", kStage14, tail_effect_id(kS14Shockwave, kS14EffectTail), shockwave_entry,
                  sizeof(ShockwaveRecord));
    effects.place("drifting flash", kStage14, tail_effect_id(kS14DriftingFlash, kS14EffectTail),
                  flash_sprite_init, sizeof(FlashSpriteRecord));
    for (u32 i = 0; i < g_boss_defeat_type_row_count; ++i) {
        const BossDefeatTypeRow& r = g_boss_defeat_type_rows[i];
        effects.place("boss defeat", StageId(r.stage_id), r.effect_id, r.entry, r.size);
    }
    effects.place("part blast", kStage13, stage_type_id(kPartBlastEffectRow), part_blast_init,
                  sizeof(PartBlastRecord));
    // Stage 19's boss effects.
    for (const S19EffectRow& r : g_s19_effect_rows)
        effects.place("stage-19 boss effect", kStage19, stage_type_id(r.row), r.entry, r.size);
}

void object_tables_install() {
    const TypeLines lines = type_lines();
    check_lines(lines);
    install_global(kShotRows, g_shot_types);
    install_global(kEffectRows, g_effect_types);
    install_stage_rows(lines.shots, g_stage_shot_rows, g_shot_stage_tables);
    install_stage_rows(lines.effects, g_stage_effect_rows, g_effect_stage_tables);
    install_stage_enemies(lines.enemies);
}
