// What the stages' special shots share: their rows in the stages' shot and
// effect lists (the effect list the tail of the shot list), the shared
// helpers and end states, the cancel word, and the children that point into
// their owners.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>
#include "game/enemies/shots/bolt_shots.h"
#include "game/enemies/shots/burst_missile.h"
#include "game/enemies/shots/energy_sphere.h"
#include "game/enemies/shots/lash_beam.h"
#include "game/enemies/shots/lightning_bolt.h"
#include "game/enemies/shots/ring_effect.h"
#include "game/enemies/shots/shockwave.h"
#include "game/enemies/shots/spiral_seed.h"
#include "game/enemies/shots/stage14_launcher.h"
#include "game/enemies/shots/stage14_mine.h"
#include "game/enemies/shots/stage14_sprites.h"
#include "game/enemies/shots/stage6_shots.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/shots/tethered_orb.h"
#include "game/enemies/shots/whip.h"
#include "game/play/effects/effects.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"
#include "tests/support/listed_heap_fake.h"

namespace {

using test_support::StageShotTest;

constexpr i32 kNone = -1;
struct RowCase {
    const char* name;
    StageId stage;
    i32 shot_row, effect_row;
    ObjectState* entry;
    u32 size;
};
const RowCase kRows[] = {
    {"straight bolt 3", kStage3, kS3StraightBolt, kNone, straight_bolt_entry, 160},
    {"trail bolt 3", kStage3, kS3TrailBolt, kNone, trail_bolt_entry, 160},
    {"ring effect", kStage3, kS3RingEffect, 0, ring_effect_init, 1096},
    {"whip", kStage4, kS4Whip, kNone, whip_init, sizeof(WhipRecord)},
    {"spark sprite 21", kStage4, kNone, kS4SparkShort, spark_sprite_init, sizeof(SparkSpriteRecord)},
    {"spark sprite 31", kStage4, kNone, kS4SparkLong, spark_sprite_init_copy2, sizeof(SparkSpriteRecord)},
    {"shockwave 4", kStage4, kNone, kS4Shockwave, shockwave_entry_copy2, 3980},
    {"lash beam", kStage5, kS5LashBeam, kNone, lash_beam_init, sizeof(LashBeamRecord)},
    {"straight bolt 5", kStage5, kS5StraightBolt, kNone, straight_bolt_entry_copy2, 160},
    {"trail bolt 5", kStage5, kS5TrailBolt, kNone, trail_bolt_entry_copy2, 160},
    {"homing dart", kStage6, kS6HomingDart, kNone, homing_dart_init, 176},
    {"spinning bar", kStage6, kS6SpinningBar, kNone, spinning_bar_init, sizeof(SpinningBarRecord)},
    {"lightning bolt", kStage9, kS9LightningBolt, kNone, lightning_bolt_init, sizeof(LightningBoltRecord)},
    {"lightning chain", kStage9, kS9LightningChain, kNone, lightning_chain_init, sizeof(LightningChainRecord)},
    {"tethered orb", kStage9, kS9TetheredOrb, kNone, tethered_orb_init, sizeof(TetheredOrbRecord)},
    {"burst missile", kStage14, kS14BurstMissile, kNone, burst_missile_init, 344},
    {"gun bolt", kStage14, kS14GunBolt, kNone, gun_bolt_init, sizeof(GunBoltRecord)},
    {"spiral seed", kStage14, kS14SpiralSeed, kNone, spiral_seed_init, 204},
    {"launcher", kStage14, kS14Launcher, kNone, launcher_init, 248},
    {"mine", kStage14, kS14Mine, kNone, mine_init, sizeof(MineRecord)},
    {"glow sprite", kStage14, kS14GlowSprite, 0, glow_sprite_init, sizeof(GlowSpriteRecord)},
    {"drive line", kStage14, kS14DriveLine, 1, drive_line_init, 2328},
    {"shockwave 14", kStage14, kS14Shockwave, 2, shockwave_entry, 3980},
    {"drifting flash", kStage14, kS14DriftingFlash, 3, flash_sprite_init, sizeof(FlashSpriteRecord)},
    {"energy sphere", kStage19, kS19EnergySphere, kNone, energy_sphere_init, sizeof(EnergySphereRecord)},
    {"looping mine", kStage19, kS19LoopingMine, kNone, looping_mine_init, sizeof(LoopingMineRecord)},
};

const ObjectTypeEntry* row_of(const StageTableDescriptor& list, i32 row) {
    if (row < 0 || u32(row) >= list.row_count) return nullptr;
    return &list.rows.get()[row];
}

// Each stage's ids reach their kinds: the shot id in the shot list, the
// effect id (the same row where the effect list is the shot list's tail) in
// the effect list.
TEST(StageShotRows, EachStagesIdsReachTheirKinds) {
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.name);
        if (c.shot_row != kNone) {
            const ObjectTypeEntry* shot = row_of(g_shot_stage_tables[c.stage], c.shot_row);
            ASSERT_NE(shot, nullptr);
            EXPECT_EQ(shot->entry.addr, fn_addr32(c.entry));
            EXPECT_EQ(shot->size, c.size);
        }
        if (c.effect_row != kNone) {
            const ObjectTypeEntry* effect = row_of(g_effect_stage_tables[c.stage], c.effect_row);
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(effect->entry.addr, fn_addr32(c.entry));
            EXPECT_EQ(effect->size, c.size);
        }
    }
    EXPECT_EQ(tail_effect_id(kS14Shockwave, kS14EffectTail), stage_type_id(2));
    EXPECT_EQ(tail_effect_id(kS3RingEffect, kS3EffectTail), stage_type_id(0));
}

TEST(StageShotHelpers, SvectorCopyLeavesTheFourthComponent) {
    const ShortVector from{1, 2, 3, 4};
    ShortVector to{9, 9, 9, 9};
    svector_copy(&to, &from);
    EXPECT_EQ(to.x, 1);
    EXPECT_EQ(to.y, 2);
    EXPECT_EQ(to.z, 3);
    EXPECT_EQ(to.pad, 9);
}

class StageShots : public StageShotTest {};

// A shot whose cancel word is 0 (the whip) survives the cancel mode; one
// with a cancel state (the lash beam) turns into it.
TEST_F(StageShots, ACancelWordOfZeroSurvivesTheCancelMode) {
    stage(kStage4);
    static const i32 root[3] = {};
    auto* whip = fire<WhipRecord>(stage_type_id(kS4Whip), {0, 0, -20000});
    whip->root = root;
    shot_frame();
    ASSERT_EQ(whip->header.state, whip_run);
    EXPECT_EQ(whip->header.cancel_state.addr, 0u);
    shot_pool_cancel_all();
    shot_frame();
    EXPECT_EQ(whip->header.state, whip_run);

    stage(kStage5);
    auto* lash = fire<LashBeamRecord>(stage_type_id(kS5LashBeam), {0, 0, -20000});
    lash->root = root;
    shot_frame(3);
    ASSERT_EQ(lash->header.cancel_state, lash_beam_cancel);
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_FALSE(alive(lash));
    EXPECT_EQ(effects(kEffectShotBurst).size(), 3u);  // one per joint laid
}

// object_end_next_frame keeps the object for exactly one more pass, which
// frees its model at byte 52 and ends it; the pass after frees the record.
TEST_F(StageShots, EndNextFrameLastsOneMorePass) {
    stage(kStage5);
    model_file(85, 1);
    auto* lash = fire<LashBeamRecord>(stage_type_id(kS5LashBeam), {0, 0, 0});
    auto* model = reinterpret_cast<ModelInstance*>(reinterpret_cast<u8*>(lash) + 52);
    *model = {};
    const int before = test_support::g_alloc_live;
    ASSERT_TRUE(model_instance_build(model, model_in_file(85, 3), 0));
    ASSERT_GT(test_support::g_alloc_live, before);
    lash->header.state = object_end_next_frame;
    shot_frame();
    EXPECT_EQ(lash->header.state, object_end_free_model_at52);
    EXPECT_GT(test_support::g_alloc_live, before);
    shot_frame();
    EXPECT_FALSE(alive(lash));
    EXPECT_EQ(test_support::g_alloc_live, before);
    EXPECT_EQ(shots(stage_type_id(kS5LashBeam)).size(), 0u);
}

// The exploding end leaves one explosion (scale 3,072, depth bias -20) and
// then ends as object_end_next_frame does.
TEST_F(StageShots, ExplodeEndNextFrameExplodesOnce) {
    stage(kStage5);
    auto* lash = fire<LashBeamRecord>(stage_type_id(kS5LashBeam), {0, 0, 0});
    lash->header.state = object_explode_end_next_frame;
    shot_frame();
    EXPECT_EQ(lash->header.state, object_end_free_model_at52);
    shot_frame(2);
    EXPECT_FALSE(alive(lash));
    const auto blasts = effects(kEffectExplosionSprite2);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->scale, 3072);
    EXPECT_EQ(blasts[0]->depth_bias, -20);
}

// An owner that ends takes the children that point into it along, of each
// kind that keeps such pointers, and leaves those pointing elsewhere; the
// whip's sound stops with it, and an orb ends as when its owner stops it
// (its own sound stops, its chains rooted in the owner end too). The
// stage-5 lash beam shares the whip's id but has no sound to stop. The
// check of a freed record stops a debug build while one is left.
struct ChildCase {
    const char* name;
    StageId stage;
    u16 row;
    u32 parameter;
    void (*point)(ShotRecord* shot, const i32* into);
    i32 ended;  // the child and whatever else of it points into the owner
    std::vector<test_support::SoundCall> stops;
};
void root_at(ShotRecord* shot, const i32* into, u32 offset) {
    *reinterpret_cast<Ptr32<const i32>*>(reinterpret_cast<u8*>(shot) + offset) = into;
}
const ChildCase kChildren[] = {
    {"whip", kStage4, kS4Whip, 0,
     [](ShotRecord* s, const i32* p) { root_at(s, p, offsetof(WhipRecord, root)); }, 1,
     {{kWhipSoundBank, kWhipSoundProgram, true}}},
    {"lash beam", kStage5, kS5LashBeam, 0,
     [](ShotRecord* s, const i32* p) { root_at(s, p, offsetof(LashBeamRecord, root)); }, 1, {}},
    {"lightning chain", kStage9, kS9LightningChain, 0,
     [](ShotRecord* s, const i32* p) { root_at(s, p, offsetof(LightningChainRecord, root)); }, 1, {}},
    {"tethered orb", kStage9, kS9TetheredOrb, 0x7,
     [](ShotRecord* s, const i32* p) {
         for (auto& a : reinterpret_cast<TetheredOrbRecord*>(s)->anchors) a = p;
     },
     4, {{18, 3, true}}},
};

TEST_F(StageShots, AnOwnersEndEndsTheChildrenPointingIntoIt) {
    struct Owner {
        i32 pad;
        i32 root[3];
    };
    for (const ChildCase& c : kChildren) {
        SCOPED_TRACE(c.name);
        stage(c.stage);
        auto* owner = fake_owner<Owner>();
        auto* other = fake_owner<Owner>();
        auto* a = fire<ShotRecord>(stage_type_id(c.row), {0, 0, -20000}, c.parameter);
        auto* b = fire<ShotRecord>(stage_type_id(c.row), {0, 0, -20000}, c.parameter, 1);
        c.point(a, owner->root);
        c.point(b, other->root);
        shot_frame(2);
        ASSERT_TRUE(alive(a));
        const size_t heard = sounds().size();
        EXPECT_EQ(owner_children_end(owner, sizeof(Owner)), c.ended);
        EXPECT_FALSE(alive(a));
        EXPECT_TRUE(alive(b));
        EXPECT_EQ(std::vector<test_support::SoundCall>(sounds().begin() + i64(heard), sounds().end()), c.stops);
        owner_children_check(owner, sizeof(Owner));  // nothing left: no stop
#ifndef NDEBUG
        EXPECT_DEATH(owner_children_check(other, sizeof(Owner)), "outlives the record");
#endif
        owner_children_end(other, sizeof(Owner));
    }
}

}  // namespace
