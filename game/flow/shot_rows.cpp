// The shot pool's rows: the global enemy shot types by id, and each
// stage's list, one line per row (the contract of a type:
// game/enemies/shots/shot_type.h).
#include "game/flow/type_rows.h"

#include <iterator>
#include "game/bosses/final/final_boss_homing.h"
#include "game/bosses/stage15/boss15.h"
#include "game/enemies/sections/stage2_billboard.h"
#include "game/enemies/shots/bolt_shots.h"
#include "game/enemies/shots/boss_beam.h"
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
#include "game/enemies/shots/stage6_shots.h"
#include "game/enemies/shots/stage9_mortar.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/shots/tethered_orb.h"
#include "game/enemies/shots/whip.h"
#include "game/play/pools/shots.h"

namespace {

// The global rows, by id.
constexpr GlobalTypeRow kShotRows[] = {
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
// Ties the table's length to kShotTypeCount, so a type added to one and not to the other stops the
// build. Only the length is compared; keeping the rows in id order is up to whoever edits the
// table.
static_assert(std::size(kShotRows) == kShotTypeCount);

}  // namespace

// The span views a table with static storage, so it stays valid for the whole run and the caller
// has nothing to free.
std::span<const GlobalTypeRow> shot_global_rows() { return kShotRows; }

// The stages' shot lists, row by row.
void shot_rows_register(StageRows& shots) {
    // A child that keeps a pointer into its owner must not outlive it.
    constexpr LineHooks kOwnedChild = {.record_freed = owner_children_check};
    // The index c picks both the stage from kBossStageRows and the shot entries from
    // g_boss_shot_rows, so the two tables must list the copies in the same order. The inner index
    // becomes the type id, which gives a shot at row 2 the same id in every copy.
    for (u32 c = 0; c < kBossStageCopyCount; ++c)
        for (u32 row = 0; row < kBossShotRowCount; ++row) {
            // Entry function and record size are taken from the same table row, which keeps them
            // matched without naming the record type here.
            const ObjectTypeEntry& e = g_boss_shot_rows[c][row];
            shots.place("boss-stage shots", kBossStageRows[c].stage, stage_type_id(row), e.entry.get(), e.size);
        }
    // Stage 9's mortar.
    shots.place("mortar", kStage9, stage_type_id(kMortarShotRow), shot_mortar_init, sizeof(MortarShot));
    // The stages' special shots and children; a row that also lies in the
    // stage's effect list (its tail) has a line in effect_rows_register too.
    shots.place("homing missile", kStage2, stage_type_id(kHomingMissileShotRow), homing_missile_init,
                sizeof(HomingMissileRecord));
    // The id comes from the row constant, not from where the line stands in this function. The
    // size must be that of the record the init function works on, so the two change together.
    shots.place("billboard", kStage2, stage_type_id(kStage2BillboardShotRow), stage2_billboard_init,
                sizeof(BillboardRecord));
    shots.place("shard cloud", kStage2, stage_type_id(kStage2ShardCloudShotRow), stage2_shard_cloud_init,
                sizeof(ShardCloudRecord));
    // The same row constant, init function and record as stage 2's homing missile, so the type has
    // one id in both stages and a change to it reaches both.
    shots.place("homing missile", kStage3, stage_type_id(kHomingMissileShotRow), homing_missile_init,
                sizeof(HomingMissileRecord));
    // The straight and trail bolts have separate entry functions but share BoltShotRecord. A field
    // added for one of them enlarges the record of the other, here and in stage 5.
    shots.place("straight bolt", kStage3, stage_type_id(kS3StraightBolt), straight_bolt_entry,
                sizeof(BoltShotRecord));
    shots.place("trail bolt", kStage3, stage_type_id(kS3TrailBolt), trail_bolt_entry, sizeof(BoltShotRecord));
    shots.place("ring effect", kStage3, stage_type_id(kS3RingEffect), ring_effect_init, sizeof(RingEffectRecord));
    // The ownership hook is passed for the four types whose records point into their owner: this
    // one, the lash beam, the lightning chain and the tethered orb. A new child of that kind needs
    // it as well, or the check is not made when a record is freed.
    shots.place("whip", kStage4, stage_type_id(kS4Whip), whip_init, sizeof(WhipRecord), kOwnedChild);
    shots.place("lash beam", kStage5, stage_type_id(kS5LashBeam), lash_beam_init, sizeof(LashBeamRecord),
                kOwnedChild);
    // Stage 5 has its own row ids and its own entry functions for the two bolts, so a change to
    // stage 3's entries does not by itself carry over to these.
    shots.place("straight bolt", kStage5, stage_type_id(kS5StraightBolt), straight_bolt_entry_copy2,
                sizeof(BoltShotRecord));
    shots.place("trail bolt", kStage5, stage_type_id(kS5TrailBolt), trail_bolt_entry_copy2,
                sizeof(BoltShotRecord));
    shots.place("homing dart", kStage6, stage_type_id(kS6HomingDart), homing_dart_init, sizeof(HomingDartRecord));
    shots.place("spinning bar", kStage6, stage_type_id(kS6SpinningBar), spinning_bar_init,
                sizeof(SpinningBarRecord));
    // The bolt is placed without the ownership hook, unlike the chain that follows. The two have
    // different records, so neither the size nor the hook can be copied from one line to the
    // other.
    shots.place("lightning bolt", kStage9, stage_type_id(kS9LightningBolt), lightning_bolt_init,
                sizeof(LightningBoltRecord));
    shots.place("lightning chain", kStage9, stage_type_id(kS9LightningChain), lightning_chain_init,
                sizeof(LightningChainRecord), kOwnedChild);
    shots.place("tethered orb", kStage9, stage_type_id(kS9TetheredOrb), tethered_orb_init,
                sizeof(TetheredOrbRecord), kOwnedChild);
    shots.place("homing object", kStage9, stage_type_id(kHomingObjectShotRow), homing_init, sizeof(HomingObject));
    shots.place("burst missile", kStage14, stage_type_id(kS14BurstMissile), burst_missile_init,
                sizeof(BurstMissileRecord));
    shots.place("gun bolt", kStage14, stage_type_id(kS14GunBolt), gun_bolt_init, sizeof(GunBoltRecord));
    shots.place("spiral seed", kStage14, stage_type_id(kS14SpiralSeed), spiral_seed_init, sizeof(SpiralSeedRecord));
    shots.place("launcher", kStage14, stage_type_id(kS14Launcher), launcher_init, sizeof(LauncherRecord));
    // Not the global mine: that one is kShotMine with shot_mine_init and MineShot, while this is a
    // stage 14 row with its own init function and MineRecord. The names are close, so check all
    // three when editing.
    shots.place("mine", kStage14, stage_type_id(kS14Mine), mine_init, sizeof(MineRecord));
    shots.place("glow sprite", kStage14, stage_type_id(kS14GlowSprite), glow_sprite_init, sizeof(GlowSpriteRecord));
    shots.place("drive line", kStage14, stage_type_id(kS14DriveLine), drive_line_init, sizeof(DriveLineRecord));
    shots.place("shockwave", kStage14, stage_type_id(kS14Shockwave), shockwave_entry, sizeof(ShockwaveRecord));
    // The label and the row constant say drifting flash, while the init function and the record
    // are named for a flash sprite. This line is where the two names meet, which helps when
    // searching for either.
    shots.place("drifting flash", kStage14, stage_type_id(kS14DriftingFlash), flash_sprite_init,
                sizeof(FlashSpriteRecord));
    shots.place("energy sphere", kStage19, stage_type_id(kS19EnergySphere), energy_sphere_init,
                sizeof(EnergySphereRecord));
    shots.place("looping mine", kStage19, stage_type_id(kS19LoopingMine), looping_mine_init,
                sizeof(LoopingMineRecord));
    // The stage is an argument of each call, so stage 13's lines can follow stage 19's; the lines
    // are not sorted by stage.
    shots.place("part blast", kStage13, stage_type_id(kPartBlastShotRow), part_blast_init,
                sizeof(PartBlastRecord));
    shots.place("light streak", kStage13, stage_type_id(kLightStreakShotRow), light_streak_init,
                sizeof(LightStreakRecord));
    // This id is passed as it is, without stage_type_id, unlike the row constants above.
    // kBoss15ShotMissile therefore has to be a complete type id already, not a row number.
    shots.place("stage-15 boss missile", kStage15, kBoss15ShotMissile, boss15_missile_init, sizeof(Boss15Missile));
    // The beams' palette buffers start each stage cleared.
    for (u32 c = 0; c < kBeamCopyCount; ++c)
        shots.place("beam", kBeamRows[c].stage, beam_type_id(BeamCopy(c)), g_beam_rows[c].entry.get(),
                    g_beam_rows[c].size, {.stage_reset = beam_palette_reset});
}
