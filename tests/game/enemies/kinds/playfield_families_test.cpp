// The playfield families F2, F5, F6, F9, F10, F11 and the looper, lander and
// rocker together: every copy spawns from its own rows, and what a kill
// takes.
#include <gtest/gtest.h>

#include <string_view>

#include "game/enemies/kinds/enemy_f10.h"
#include "game/enemies/kinds/enemy_f11.h"
#include "game/enemies/kinds/enemy_f2.h"
#include "game/enemies/kinds/enemy_f5.h"
#include "game/enemies/kinds/enemy_f6.h"
#include "game/enemies/kinds/enemy_f9.h"
#include "game/enemies/kinds/enemy_lander.h"
#include "game/enemies/kinds/enemy_looper.h"
#include "game/enemies/kinds/enemy_rocker.h"
#include "game/play/gauges/encroachment.h"
#include "game/runtime/data_files.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

// Adds nothing to the harness; it only gives the suite its name, since TEST_F takes the suite name
// from a fixture class.
class PlayfieldFamilies : public test_support::KindHarness {};

// A kind's copy as the tests below spawn it.
struct Copy {
    const char* name;
    StageId stage;
    u16 row;           // the enemy row; the generator row follows
    i32 file;
    u32 objects;
    // Offsets in bytes, not member pointers, so that one table and one loop can serve record types
    // that share no common layout for these parts. Where the record holds an array of models (F6,
    // the lander, F11), the array's own offset is that of its element 0.
    size_t model_at;   // the first model instance in the record
    size_t target_at, shape_at;
    LongVector at;     // where the enemy is spawned alone
    u32 parameter;
    // The encoding differs by kind: F2 and F5 take 1, F6 takes 3 and the others take 1 in the
    // second byte (256). For F5 the one child is a whole formation.
    u32 generator_parameter;  // one child
    i32 hit_points;    // the damage that still leaves it alive
};

constexpr LongVector kPlane{0, 0, 0};
constexpr LongVector kBelow{0, 0, -20000};
constexpr LongVector kAbove{0, 0, 16384};

// The rows are filled by position, so their values must keep the order of Copy's fields. The three
// offsets are all size_t, so swapping two of them still compiles and makes a test read the wrong
// part of the record. Some copies share a model file: F6 stage 4 and the lander use 154, F9 and
// F10 use 150 on stage 4 and 191 on stage 6.
const Copy kCopies[] = {
    {"F2 stage 2", kStage2, 37, 111, 1, offsetof(F2Record, model), offsetof(F2Record, target), offsetof(F2Record, shape), kPlane, 0, 1, 511},
    {"F2 stage 3", kStage3, 20, 134, 1, offsetof(F2Record, model), offsetof(F2Record, target), offsetof(F2Record, shape), kPlane, 0, 1, 511},
    {"F2 stage 4", kStage4, 42, 148, 1, offsetof(F2Record, model), offsetof(F2Record, target), offsetof(F2Record, shape), kPlane, 0, 1, 511},
    {"F2 stage 6", kStage6, 42, 189, 1, offsetof(F2Record, model), offsetof(F2Record, target), offsetof(F2Record, shape), kPlane, 0, 1, 511},
    {"F5 stage 2", kStage2, 9, 118, 1, offsetof(F5Record, model), offsetof(F5Record, target), offsetof(F5Record, shape), {0, -40000, 45056}, 0, 1, 255},
    {"F5 stage 4", kStage4, 4, 153, 1, offsetof(F5Record, model), offsetof(F5Record, target), offsetof(F5Record, shape), {0, -40000, 45056}, 0, 1, 255},
    {"F6 stage 4", kStage4, 6, 154, 2, offsetof(F6Record, models), offsetof(F6Record, target), offsetof(F6Record, shape), kPlane, 0, 3, 255},
    {"F6 stage 5", kStage5, 12, 178, 2, offsetof(F6Record, models), offsetof(F6Record, target), offsetof(F6Record, shape), kPlane, 0, 3, 255},
    {"F6 stage 6", kStage6, 8, 196, 2, offsetof(F6Record, models), offsetof(F6Record, target), offsetof(F6Record, shape), kPlane, 0, 3, 255},
    {"lander", kStage4, 8, 154, 2, offsetof(LanderRecord, models), offsetof(LanderRecord, target), offsetof(LanderRecord, shape), kAbove, 0, 1u << 8, 263},
    {"looper", kStage5, 10, 171, 1, offsetof(LooperRecord, model), offsetof(LooperRecord, target), offsetof(LooperRecord, shape), kBelow, 0, 1u << 8, 511},
    {"rocker", kStage3, 10, 137, 1, offsetof(RockerRecord, model), offsetof(RockerRecord, target), offsetof(RockerRecord, shape), {256, -20000, 0}, 0, 1u << 8, 176},
    {"F9 stage 4", kStage4, 12, 150, 1, offsetof(F9Record, model), offsetof(F9Record, target), offsetof(F9Record, shape), kPlane, 0, 1u << 8, 219},
    {"F9 stage 6", kStage6, 11, 191, 1, offsetof(F9Record, model), offsetof(F9Record, target), offsetof(F9Record, shape), kPlane, 0, 1u << 8, 219},
    {"F10 stage 2", kStage2, 13, 113, 1, offsetof(F10Record, model), offsetof(F10Record, target), offsetof(F10Record, shape), kPlane, 0, 1u << 8, 511},
    {"F10 stage 4", kStage4, 14, 150, 1, offsetof(F10Record, model), offsetof(F10Record, target), offsetof(F10Record, shape), kPlane, 0, 1u << 8, 511},
    {"F10 stage 6", kStage6, 13, 191, 1, offsetof(F10Record, model), offsetof(F10Record, target), offsetof(F10Record, shape), kPlane, 0, 1u << 8, 511},
    {"F11 stage 2", kStage2, 15, 114, 4, offsetof(F11Record, models), offsetof(F11Record, target), offsetof(F11Record, shape), kPlane, 0, 1u << 8, 511},
    {"F11 stage 3", kStage3, 12, 138, 4, offsetof(F11Record, models), offsetof(F11Record, target), offsetof(F11Record, shape), kPlane, 0, 1u << 8, 511},
    {"F11 stage 4", kStage4, 17, 151, 4, offsetof(F11Record, models), offsetof(F11Record, target), offsetof(F11Record, shape), kPlane, 0, 1u << 8, 511},
    {"F11 stage 5", kStage5, 16, 172, 4, offsetof(F11Record, models), offsetof(F11Record, target), offsetof(F11Record, shape), kPlane, 0, 1u << 8, 511},
    {"F11 stage 6", kStage6, 15, 192, 4, offsetof(F11Record, models), offsetof(F11Record, target), offsetof(F11Record, shape), kPlane, 0, 1u << 8, 511},
};

// The enemy builds from its own file and counts once; its generator spawns
// its own stage's enemy row.
TEST_F(PlayfieldFamilies, EveryCopySpawnsFromItsOwnRow) {
    for (const Copy& c : kCopies) {
        stage(c.stage);
        // The file is put in place before the spawn, because the enemy's model is expected to
        // point into it.
        model_file(c.file, c.objects);
        const u32 type = stage_type_id(c.row);
        auto* e = spawn(type, c.at, c.parameter);
        frame(2);
        // An assertion that ends the test, as the lines below read the model out of this record.
        ASSERT_TRUE(alive(e)) << c.name;
        // The cast to bytes comes first so that model_at counts bytes and not whole records.
        const auto* model = reinterpret_cast<ModelInstance*>(reinterpret_cast<u8*>(e) + c.model_at);
        const u8* file = reinterpret_cast<const u8*>(g_resource_files[c.file].data.get());
        const u32 at = model->object.addr;
        // The model holds a 32-bit address, so the file's start is narrowed the same way before
        // comparing. The object must lie in the file's first 4096 bytes, start included and end
        // excluded; a copy built from another stage's file falls outside.
        EXPECT_TRUE(at >= addr32(file) && at < addr32(file) + 4096) << c.name;
        // Read before the generator is spawned, so only the lone enemy can have been counted.
        EXPECT_EQ(g_enemy_tallies.appeared, 1) << c.name;
        spawn(type + 1, {0, 0, 0}, c.generator_parameter, 1);
        frame(3);
        // The formation is recognised by the start of the copy's name, so renaming the F5 rows in
        // kCopies would change the count expected here.
        const size_t children = std::string_view(c.name).starts_with("F5") ? kF5Members : 1;  // F5: a formation
        // The extra 1 is the enemy spawned alone above, which nothing has hit and which is still
        // there. F2 thus expects 2, F5 its kF5Members and one more.
        EXPECT_EQ(enemies(type).size(), 1 + children) << c.name;
    }
    test_support::expect_distinct_addresses({{"F2", g_enemy_f2_rows},
                                             {"F5", g_enemy_f5_rows},
                                             {"F6", g_enemy_f6_rows},
                                             {"lander", g_enemy_lander_rows},
                                             {"looper", g_enemy_looper_rows},
                                             {"rocker", g_enemy_rocker_rows},
                                             {"F9", g_enemy_f9_rows},
                                             {"F10", g_enemy_f10_rows},
                                             {"F11", g_enemy_f11_rows}});
}

// Damage equal to the hit points leaves a kind alive with nothing left; one
// more point kills it (F2 needs 512, F6 256, the lander 264), by lock or by
// shot.
TEST_F(PlayfieldFamilies, AKillTakesOneMorePointThanTheHitPoints) {
    for (const Copy& c : kCopies) {
        // Each copy is played twice on a newly set stage with a new enemy, because the first pass
        // ends with the enemy dead.
        for (bool lock : {true, false}) {
            stage(c.stage);
            model_file(c.file, c.objects);
            // Cleared for each pass, as the checks below compare absolute counts of 0 and 1.
            g_enemy_tallies = {};
            auto* e = spawn(stage_type_id(c.row), c.at, c.parameter);
            auto* bytes = reinterpret_cast<u8*>(e);
            auto* target = reinterpret_cast<LockTarget*>(bytes + c.target_at);
            auto* shape = reinterpret_cast<CollisionShape*>(bytes + c.shape_at);
            // Gives the damage through the lock target or the collision shape, then runs a frame
            // so that the enemy can act on it before the tallies are read.
            auto hit = [&](i32 damage) {
                if (lock) lock_hit(target, damage);
                else shot_hit(shape, damage);
                frame();
            };
            frame();
            hit(c.hit_points);
            EXPECT_EQ(g_enemy_tallies.destroyed, 0) << c.name << (lock ? " lock" : " shot");
            // The damage adds up over the two hits: the rocker has taken 176 and now falls at 177,
            // an F9 at 219 and 220. Hit points restored between the frames would make this fail.
            hit(1);
            EXPECT_EQ(g_enemy_tallies.destroyed, 1) << c.name << (lock ? " lock" : " shot");
            // The kill must also be credited to the weapon that made it, not just counted.
            EXPECT_EQ(lock ? g_enemy_tallies.destroyed_by_locks : g_enemy_tallies.destroyed_by_shots, 1) << c.name;
            // The kill is tallied at once, while the record gets three more frames to go away.
            frame(3);
            EXPECT_FALSE(alive(e)) << c.name;
        }
    }
}

}  // namespace
