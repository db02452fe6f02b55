// The effect pool's rows: the global effect types by id, and each stage's
// list, one line per row (the contract of a stage effect type:
// game/enemies/shots/shot_type.h).
#include "game/flow/type_rows.h"

#include <iterator>
#include "game/bosses/boss_defeat.h"
#include "game/bosses/stage19/s19_effects.h"
#include "game/enemies/sections/stage2_billboard.h"
#include "game/enemies/shots/boss_effects.h"
#include "game/enemies/shots/boss_stage_copies.h"
#include "game/enemies/shots/part_blast.h"
#include "game/enemies/shots/ring_effect.h"
#include "game/enemies/shots/shockwave.h"
#include "game/enemies/shots/stage14_launcher.h"
#include "game/enemies/shots/stage14_sprites.h"
#include "game/enemies/shots/stage15_funnel.h"
#include "game/enemies/shots/stage9_mortar.h"
#include "game/enemies/shots/stage9_sparks.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/shots/whip.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/effects/particle_burst.h"
#include "game/play/effects/ribbons.h"
#include "game/play/player/player_burst.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/weapons/homing_laser.h"
#include "game/play/weapons/ship2_weapons.h"

namespace {

// The global rows, by id.
constexpr GlobalTypeRow kEffectRows[] = {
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
// A row added or removed without changing kEffectListEnd stops the build. Only the count is
// compared: a repeated id or two swapped entries would still compile, so check a new row's id,
// entry and record type together.
static_assert(std::size(kEffectRows) == kEffectListEnd);

// The particle burst's copies, by ParticleBurstCopy.
constexpr ObjectState* kParticleBurstEntries[] = {particle_burst_entry, particle_burst_entry_copy2,
                                                  particle_burst_entry_copy3};
// This too compares only the count. The order matters as well, because effect_rows_register uses
// one index for both this array and kParticleBurstRows.
static_assert(std::size(kParticleBurstEntries) == kBurstCopyCount);

}  // namespace

// The span points at the constant table itself, which lives as long as the program, so a caller
// may keep it without copying the rows.
std::span<const GlobalTypeRow> effect_global_rows() { return kEffectRows; }

// The stages' effect lists, row by row.
void effect_rows_register(StageRows& effects) {
    // One index joins two tables: kParticleBurstRows gives the stage and id of copy c,
    // kParticleBurstEntries its entry function. Reordering one alone would place a copy's entry
    // under another copy's stage. The copies share one record type, hence the single size.
    for (u32 c = 0; c < kBurstCopyCount; ++c)
        effects.place("particle burst", StageId(kParticleBurstRows[c].stage_id), kParticleBurstRows[c].effect_id,
                      kParticleBurstEntries[c], sizeof(ParticleBurstEffect));
    // kEffectRibbon is passed as the id unchanged, while rows numbered within a stage's own list
    // go through stage_type_id or tail_effect_id first.
    effects.place("ribbon", StageId(kRibbonStage), kEffectRibbon, ribbon_effect_init, sizeof(RibbonEffect));
    // Every boss-stage copy receives the full set of kBossEffectRowCount rows. The index c selects
    // both the row table and the stage, so g_boss_effect_rows and kBossStageRows must list the
    // copies in the same order.
    for (u32 c = 0; c < kBossStageCopyCount; ++c)
        for (u32 row = 0; row < kBossEffectRowCount; ++row) {
            // Here the record size comes from the table entry and not from a sizeof, so it has to
            // be kept right where g_boss_effect_rows is defined.
            const ObjectTypeEntry& e = g_boss_effect_rows[c][row];
            // The position in the table becomes the effect id. Inserting an entry in the middle
            // moves the id of each one after it, and code that spawns those effects must follow.
            effects.place("boss-stage effects", kBossStageRows[c].stage, stage_type_id(row), e.entry.get(), e.size);
        }
    // Stage 15's funnel beam.
    effects.place("funnel spawner", kStage15, stage_type_id(kFunnelSpawnerRow), effect_funnel_spawner_run,
                  sizeof(FunnelSpawnerEffect));
    // The funnel begins in an init function, whereas the spawner placed just before it has its run
    // function as entry and so has no separate first state.
    effects.place("funnel", kStage15, stage_type_id(kFunnelRow), effect_funnel_init, sizeof(FunnelEffect));
    // Stage 9's flare sprite and spark spiral.
    effects.place("flare sprite", kStage9, stage_type_id(kFlareSpriteRow), effect_flare_sprite_init,
                  sizeof(SpriteEffect));
    // This effect has a record type of its own; the flare sprite above makes do with the shared
    // SpriteEffect.
    effects.place("spark spiral", kStage9, stage_type_id(kSparkSpiralRow), effect_spark_spiral_init,
                  sizeof(SparkSpiralEffect));
    // Stage 2's ids are computed from a row and the stage's tail constant. The two belong
    // together: the stage 3 and stage 14 rows below pass their own tails, and a row paired with
    // another stage's tail would be computed from the wrong base.
    effects.place("billboard", kStage2, tail_effect_id(kStage2BillboardShotRow, kStage2EffectTail),
                  stage2_billboard_init, sizeof(BillboardRecord));
    effects.place("shard cloud", kStage2, tail_effect_id(kStage2ShardCloudShotRow, kStage2EffectTail),
                  stage2_shard_cloud_init, sizeof(ShardCloudRecord));
    effects.place("ring effect", kStage3, tail_effect_id(kS3RingEffect, kS3EffectTail), ring_effect_init,
                  sizeof(RingEffectRecord));
    // The short and long sparks are two instantiations of one template in whip.cpp, which picks
    // the 21-frame or the 31-frame script by its row argument. Row and entry must therefore match;
    // exchanging the entries would exchange the durations.
    effects.place("spark sprite", kStage4, stage_type_id(kS4SparkShort), spark_sprite_init,
                  sizeof(SparkSpriteRecord));
    // The label repeats the one above, and "shockwave" appears under two stages, so a label does
    // not identify a single row; stage and id do.
    effects.place("spark sprite", kStage4, stage_type_id(kS4SparkLong), spark_sprite_init_copy2,
                  sizeof(SparkSpriteRecord));
    // Stage 4 enters the shockwave through the second copy and stage 14, below, through the first.
    // Both work on a ShockwaveRecord, so a change to that record affects both stages.
    effects.place("shockwave", kStage4, stage_type_id(kS4Shockwave), shockwave_entry_copy2,
                  sizeof(ShockwaveRecord));
    // The four stage 14 rows from here on share kS14EffectTail; a new effect in this group needs
    // the same tail.
    effects.place("glow sprite", kStage14, tail_effect_id(kS14GlowSprite, kS14EffectTail), glow_sprite_init,
                  sizeof(GlowSpriteRecord));
    effects.place("drive line", kStage14, tail_effect_id(kS14DriveLine, kS14EffectTail), drive_line_init,
                  sizeof(DriveLineRecord));
    effects.place("shockwave", kStage14, tail_effect_id(kS14Shockwave, kS14EffectTail), shockwave_entry,
                  sizeof(ShockwaveRecord));
    effects.place("drifting flash", kStage14, tail_effect_id(kS14DriftingFlash, kS14EffectTail),
                  flash_sprite_init, sizeof(FlashSpriteRecord));
    // The table comes with a separate count, so the two must be changed together: a count that is
    // too large reads past the last row, and one that is too small leaves effects unplaced.
    for (u32 i = 0; i < g_boss_defeat_type_row_count; ++i) {
        const BossDefeatTypeRow& r = g_boss_defeat_type_rows[i];
        // Stage, id, entry and size are all taken from the row, so one table can serve several
        // stages. The id is used as it stands, and the cast does not check that stage_id names a
        // real stage.
        effects.place("boss defeat", StageId(r.stage_id), r.effect_id, r.entry, r.size);
    }
    // Stage 13 gets this single row here; any further effects of that stage would have to come
    // from the table loops.
    effects.place("part blast", kStage13, stage_type_id(kPartBlastEffectRow), part_blast_init,
                  sizeof(PartBlastRecord));
    // Stage 19's boss effects.
    for (const S19EffectRow& r : g_s19_effect_rows)
        effects.place("stage-19 boss effect", kStage19, stage_type_id(r.row), r.entry, r.size);
}
