#include "game/flow/tables.h"

#include <algorithm>
#include <array>
#include "game/bosses/boss_defeat.h"
#include "game/enemies/a/boss_bit.h"
#include "game/enemies/a/boss_effects.h"
#include "game/enemies/a/boss_shots.h"
#include "game/enemies/a/enemy_f1.h"
#include "game/enemies/a/enemy_f4.h"
#include "game/enemies/a/enemy_f7.h"
#include "game/play/effect_pool.h"
#include "game/play/effects.h"
#include "game/play/enemy_pool.h"
#include "game/play/enemy_shots.h"
#include "game/play/flash_effects.h"
#include "game/play/hit_effects.h"
#include "game/play/homing_laser.h"
#include "game/play/particle_burst.h"
#include "game/play/player_burst.h"
#include "game/play/ribbons.h"
#include "game/play/ship2_weapons.h"
#include "game/play/shots.h"

namespace {

// A global row: its id, first state and record size (and the enemies'
// encroachment weight).
template <class Id>
struct TypeRow {
    Id id;
    ObjectState* entry;
    u32 size;
    u32 weight = 0;
};

// A stage's own list of one pool.
template <class Entry>
struct StageRows {
    i32 stage_id;
    const Entry* rows;
    u32 count;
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
constexpr std::array<TypeRow<EnemyTypeId>, 0> kEnemyRows{};

// The stages' own lists (type ids from 4,096).
const StageRows<ObjectTypeEntry> kStageShotRows[] = {
    {12, g_boss_shot_rows[kBossStage12].data(), kBossShotRowCount},
    {16, g_boss_shot_rows[kBossStage16].data(), kBossShotRowCount},
};
// The stages' effect lists: rows placed by type id from the families'
// tables; a list runs up to its last placed row, and the rows between stay
// empty until their types join.
constexpr u32 kEffectListMax = 12;
ObjectTypeEntry g_stage_effect_rows[kStageIdCount][kEffectListMax];
void place_effect(i32 stage_id, u32 effect_id, ObjectState* entry, u32 size) {
    const u32 index = effect_id - kStageTypeBase;
    g_stage_effect_rows[stage_id][index] = {entry, size};
    StageTableDescriptor& list = g_effect_stage_tables[stage_id];
    list.rows = g_stage_effect_rows[stage_id];
    list.row_count = std::max(list.row_count, index + 1);
}
// The particle burst's copies, by ParticleBurstCopy.
constexpr ObjectState* kParticleBurstEntries[] = {particle_burst_entry, particle_burst_entry_copy2,
                                                  particle_burst_entry_copy3};
static_assert(std::size(kParticleBurstEntries) == kBurstCopyCount);
void install_stage_effects() {
    for (u32 c = 0; c < kBurstCopyCount; ++c)
        place_effect(kParticleBurstRows[c].stage_id, kParticleBurstRows[c].effect_id, kParticleBurstEntries[c],
                     sizeof(ParticleBurstEffect));
    place_effect(kRibbonStage, kEffectRibbon, ribbon_effect_init, sizeof(RibbonEffect));
    for (u32 c = 0; c < kBossStageCopyCount; ++c)
        for (u32 row = 0; row < kBossEffectRowCount; ++row) {
            const ObjectTypeEntry& e = g_boss_effect_rows[c][row];
            place_effect(kBossStageRows[c].stage, kStageTypeBase + row, e.entry.get(), e.size);
        }
    for (u32 i = 0; i < g_boss_defeat_type_row_count; ++i) {
        const BossDefeatTypeRow& r = g_boss_defeat_type_rows[i];
        place_effect(r.stage_id, r.effect_id, r.entry, r.size);
    }
}
// The stages' enemy lists: each stage's row count, its rows filled in from
// the kinds' copies as they are built (the rows left out stay empty).
struct EnemyListSize {
    i16 stage_id;
    u32 count;
};
constexpr EnemyListSize kEnemyListSizes[] = {{1, 12}, {2, 42}, {3, 23}, {4, 46}, {5, 32}, {6, 48}, {9, 3},
                                             {10, 2}, {12, 1}, {13, 1}, {15, 1}, {16, 1}, {19, 2}};
constexpr u32 kEnemyListMax = 48;
EnemyTypeEntry g_stage_enemy_rows[kStageIdCount][kEnemyListMax];
template <class Copies>
void place_kind(const Copies& copies) {
    for (const EnemyKindRows& k : copies) {
        EnemyTypeEntry* list = g_stage_enemy_rows[k.stage];
        list[k.row] = {k.entry, k.size, k.weight};
        if (k.generator) list[k.row + 1] = {k.generator, k.generator_size, 0};
    }
}
void install_stage_enemies() {
    place_kind(g_enemy_f4_rows);
    place_kind(g_enemy_f7_rows);
    place_kind(g_enemy_f1_rows);
    place_kind(g_enemy_bit_rows);
    for (const EnemyListSize& l : kEnemyListSizes) g_enemy_type_lists[l.stage_id] = {g_stage_enemy_rows[l.stage_id], l.count};
}

template <class Rows, class Table>
void install_global(const Rows& rows, Table& table) {
    for (const auto& row : rows) table[row.id] = {row.entry, row.size};
}

template <class Rows>
void install_stages(const Rows& rows, StageTableDescriptor (&table)[kStageIdCount]) {
    for (const auto& row : rows) {
        table[row.stage_id].rows = row.rows;
        table[row.stage_id].row_count = row.count;
    }
}

}  // namespace

void object_tables_install() {
    install_global(kShotRows, g_shot_types);
    install_global(kEffectRows, g_effect_types);
    for (const auto& row : kEnemyRows) g_enemy_types[row.id] = {row.entry, row.size, row.weight};
    install_stages(kStageShotRows, g_shot_stage_tables);
    install_stage_effects();
    install_stage_enemies();
}
