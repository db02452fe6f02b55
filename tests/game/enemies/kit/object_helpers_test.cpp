/*
 * Checks the small helpers that enemy kinds share, mostly by calling one with hand-worked numbers
 * and comparing the result and the fields it changed. The helpers cover movement easing, angles to
 * the player, palette rotation, model sizes and freeing, sprite and script setup, score and rank
 * rules, and the loop that runs a part's states. The palette indices and the rank are globals that
 * outlive a test, so the tests that change them set them again at the end. Models built here are
 * freed by the test that built them.
 */
#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/player/player.h"
#include "game/render/model.h"
#include "game/runtime/data_files.h"
#include "host/arena.h"
#include "host/le_bytes.h"
#include "tests/support/copies.h"
#include "tests/support/fixture_models.h"
#include "tests/support/kind_harness.h"
#include "tools/model_writer.h"

namespace {

using test_support::KindHarness;

// The wanted velocity is the distance over the divisor, plus min_step in the same direction: from
// 0 to 100 with 16 and 4 it is 25 + 16 = 41. The velocity closes on it by one part in smoothing
// and may not exceed it. The result is 1 while moving, and 0 once a step would pass the target.
TEST(EaseTowardTarget, ArrivesByOvershootNotByLanding) {
    struct Case {
        i32 value, velocity, target, min_step, divisor, smoothing;
        i32 result, value_after, velocity_after;
    } cases[] = {
        {100, 0, 100, 0, 4, 4, 1, 100, 0},   // on the target with no push: stays, "moving"
        {0, 5000, 100, 16, 1, 1, 0, 100, 0}, // wanted 116 carries it past: snapped, stopped, arrived
        {0, 5000, 100, 16, 4, 4, 1, 41, 41}, // the velocity is held to the wanted 41
        {0, 0, 100, 0, 4, 8, 1, 3, 3},       // an eighth of the wanted 25
        {100, 0, 0, 16, 4, 4, 1, 90, -10},   // from above: a quarter of the wanted -41
        {100, 0, 0, 16, 1, 1, 0, 0, 0},      // and past it
    };
    for (const Case& c : cases) {
        i32 value = c.value, velocity = c.velocity;
        const i32 r = ease_toward_target(c.target, &value, &velocity, c.min_step, c.divisor, c.smoothing);
        EXPECT_EQ(r, c.result) << c.value << " -> " << c.target << " / " << c.divisor;
        EXPECT_EQ(value, c.value_after) << c.value << " -> " << c.target << " / " << c.divisor;
        EXPECT_EQ(velocity, c.velocity_after) << c.value << " -> " << c.target << " / " << c.divisor;
    }
    // Landing exactly on the target is not arriving; the next call overshoots.
    i32 value = 90, velocity = 10;
    // The wanted 10 takes 90 exactly to 100, which still counts as moving.
    EXPECT_EQ(ease_toward_target(100, &value, &velocity, 0, 1, 1), 1);
    EXPECT_EQ(value, 100);
    // At distance 0 only min_step pushes: 108 would be past 100, so the value snaps back and the
    // velocity is cleared. With a min_step of 0 a value resting on its target goes on returning 1,
    // as in the first row above.
    EXPECT_EQ(ease_toward_target(100, &value, &velocity, 8, 1, 1), 0);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(velocity, 0);
}

class Helpers : public KindHarness {};

// A full turn is 65536 and the angle points from the object to the player. An object at x -4096
// sees the player along +x, which is 0, and one at y -4096 sees it along +y, a quarter turn or
// 16384. The half turn comes out as +32768. Shots must agree with enemies.
TEST_F(Helpers, AngleToPlayerByQuadrant) {
    struct Case {
        i32 x, y, angle;
    } cases[] = {{4096, 0, 32768}, {0, -4096, 16384}, {0, 4096, -16384}, {-4096, 0, 0}};
    player_at(0, 0);
    for (const Case& c : cases) {
        EnemyRecord e{};
        e.position[0] = c.x;
        e.position[1] = c.y;
        EXPECT_EQ(angle_to_player(&e), c.angle) << c.x << "," << c.y;
        ShotRecord s{};
        s.position[0] = c.x;
        s.position[1] = c.y;
        EXPECT_EQ(shot_angle_to_player(&s), c.angle) << c.x << "," << c.y;
    }
}

// Each upload writes the fifteen colours at x 881 to 895 rotated left by the current index, and
// only then steps the index down, from 0 round to 14.
TEST_F(Helpers, PaletteRotationStartsUnrotatedAndCountsDown) {
    g_clut_rotate_index[kClutRotateStage12] = 0;
    g_clut_rotate_index[kClutRotateStage16] = 5;
    clut_rotate_upload();
    EXPECT_EQ(vram_read(881, 287), 0xFFFF);
    EXPECT_EQ(vram_read(885, 287), 0xFE1F);
    EXPECT_EQ(vram_read(895, 287), 0xFFFF);
    EXPECT_EQ(g_clut_rotate_index[kClutRotateStage12], 14);
    clut_rotate_upload();  // rotated left by 14: the last colour first
    EXPECT_EQ(vram_read(881, 287), 0xFFFF);
    // The first and last colours are both 0xFFFF, so 881 alone could not show the turn. This entry
    // and the next do, by holding what stood one place to their left.
    EXPECT_EQ(vram_read(882, 287), 0xFFFF);
    EXPECT_EQ(vram_read(883, 287), 0xBFFF);
    EXPECT_EQ(g_clut_rotate_index[kClutRotateStage12], 13);
    EXPECT_EQ(g_clut_rotate_index[kClutRotateStage16], 5);  // each stage keeps its own
    // Stage 16's copy turns its own index, the whole cycle of fifteen.
    for (int i = 0; i < 5; ++i) clut_rotate_upload_copy2();
    // The five uploads used indices 5, 4, 3, 2 and 1, so the row now in video memory is the one
    // for 1, not for 0.
    EXPECT_EQ(g_clut_rotate_index[kClutRotateStage16], 0);
    EXPECT_EQ(vram_read(885, 287), 0xFE14);  // index 1: rotated left by one
    clut_rotate_upload_copy2();
    EXPECT_EQ(g_clut_rotate_index[kClutRotateStage16], 14);
    EXPECT_EQ(vram_read(881, 287), 0xFFFF);
    EXPECT_EQ(vram_read(885, 287), 0xFE1F);  // unrotated at index 0
    EXPECT_EQ(g_clut_rotate_index[kClutRotateStage12], 13);
    g_clut_rotate_index[kClutRotateStage12] = 0;
    g_clut_rotate_index[kClutRotateStage16] = 0;
}

// A part's indexed packet-area words, 2 per group and 1: 100 + 2 x 3 + 1.
TEST(ModelPartSize, IndexedWordsTwoPerGroupAndOne) {
    // The part's own word count is read from its header, and the groups are counted from its
    // primitives. A part that does not exist adds nothing to the closing word, which gives 1.
    tools::ModelObjectDesc part;
    part.vertices.resize(4);
    part.normals.resize(1);
    for (u8 kind : {16, 20, 24}) part.primitives.push_back({.kind = kind});  // three forms, three groups
    std::vector<u8> bytes = tools::write_model({part});
    namespace L = tools::model_layout;
    // Part 0's header follows the file header directly. A stored 100 makes the sum easy to follow:
    // 100 + 2 x 3 + 1 = 107.
    host::store_le16(bytes, L::kHeaderBytes + L::kIndexedWordsAt, 100);
    ModelData* model = test_support::adopted_model(bytes);
    EXPECT_EQ(model_part_size(model, 0), 107);
    EXPECT_EQ(model_part_size(model, 1), 1) << "no such part";
    host::arena_free(model);
}

// The sprite's two setters: the mode byte, and the corner table that the
// corner-table mode reads instead of the frame's box.
TEST(SpriteAnimSetters, ModeAndCornerTable) {
    static constexpr AnimScriptEntry kScript[] = {{{0x4000, 1, 0, 0x0F0F, i16(0xF8F8), 0}}, {{0, 0, 0, 0, 0, 0}}};
    static constexpr AnimCorners kCorners[] = {{{{-4096, -4096}, {4096, -4096}, {-4096, 4096}, {4096, 4096}}}};
    AnimSprite a{};
    anim_sprite_init(&a, kScript);
    sprite_anim_set_mode(&a, kAnimCornerTable | kAnimCull);
    sprite_anim_set_table(&a, kCorners);
    // This is the step that would point the corners at the frame's box, so the mode and the table
    // have to be set before it.
    sprite_quad_init(&a);
    EXPECT_EQ(a.flags, kAnimCornerTable | kAnimCull);
    EXPECT_EQ(a.corners.get(), kCorners) << "the frame's box is not written over the table";
}

// A step keeps its locals right behind the cursor, so the init may reset the cursor's own fields
// but must not clear beyond them.
TEST(StepScriptInit, KeepsTheStepLocals) {
    struct Cursor {
        StepScriptCursor c;
        u32 locals[2];
    };
    static Cursor cursor;  // low memory: the cursor keeps 32-bit addresses
    // Set to a value other than 0 so that the reset can be seen.
    cursor.c.flags = 0xFF;
    cursor.locals[0] = 77;
    static Fn32<StepFunction> script[1] = {};
    step_script_init(&cursor.c, script);
    EXPECT_FALSE(cursor.c.step);
    EXPECT_EQ(cursor.c.script.get(), script);
    EXPECT_EQ(cursor.c.flags, 0);
    EXPECT_EQ(cursor.locals[0], 77u);
    EXPECT_EQ(step_script_run(&cursor.c, nullptr), 1);  // an empty script ends at once
}

// A record's state is told by its function address, so end states that do much the same work still
// need separate addresses. The rest checks that each frees exactly its number of instances and
// clears the state.
TEST_F(Helpers, EndStatesFreeTheirInstancesAndStayApart) {
#define ENTRY(f) {#f, fn_addr32(&f)}
    test_support::expect_distinct_addresses({ENTRY(object_end_free_model), ENTRY(object_end_free_models1),
                                             ENTRY(object_end_free_models2), ENTRY(object_end_free_models4),
                                             ENTRY(object_end_free_models6),
                                             ENTRY(object_end_free_model_after_word),
                                             ENTRY(object_end_free_models2_after_word),
                                             ENTRY(object_end_free_models3_after_word)});
#undef ENTRY
    model_file(61, 3);
    auto* model = reinterpret_cast<ModelData*>(resource_entry(61, 2));
    struct Record {
        EnemyRecord header;
        // The word sits between the header and the models, the layout that the after_word states
        // expect.
        u32 word;
        ModelInstance models[3];
    } r{};
    r.header.state = object_end;
    for (u32 k = 0; k < 3; ++k) ASSERT_EQ(model_instance_build(&r.models[k], model, k), 1);
    EXPECT_EQ(object_end_free_models2_after_word(&r), 0);
    EXPECT_FALSE(r.header.state);
    EXPECT_FALSE(r.models[0].packets);
    EXPECT_FALSE(r.models[1].packets);
    // The third instance is built only to show that the function stops after two.
    EXPECT_TRUE(r.models[2].packets);  // not one of the two
    model_instances_free(r.models, 3);

    struct Six {
        EnemyRecord header;
        ModelInstance models[7];
    } six{};
    six.header.state = object_end;
    // The model has three objects, so the seven instances take them in turn. The seventh must
    // outlive the call.
    for (u32 k = 0; k < 7; ++k) ASSERT_EQ(model_instance_build(&six.models[k], model, k % 3), 1);
    EXPECT_EQ(object_end_free_models6(&six), 0);
    EXPECT_FALSE(six.header.state);
    for (u32 k = 0; k < 6; ++k) EXPECT_FALSE(six.models[k].packets) << k;
    EXPECT_TRUE(six.models[6].packets);
    model_instance_free(&six.models[6]);
}

// The score doubles once the parameter's top four bits, which carry the item, are not zero. The
// rank row is the rank over 16, held to 8: 143 gives 8, and 256 would give 16 but gives 8 too.
TEST(KindRules, SmallRules) {
    EXPECT_EQ(score_double_if_flagged(100, 0x0FFFFFFF), 100u);
    EXPECT_EQ(score_double_if_flagged(100, 0x10000000), 200u);
    struct Case {
        u16 rank;
        i32 row;
    } rows[] = {{0, 0}, {15, 0}, {16, 1}, {128, 8}, {143, 8}, {256, 8}};
    for (const Case& c : rows) {
        g_rank = c.rank;
        EXPECT_EQ(rank_row(), c.row) << c.rank;
    }
    g_rank = 64;
}

// A sub-state machine: each state counts and hands over to the next until
// one returns 0.
struct Embedded {
    Fn32<EmbeddedState> state;
    i32 calls;
};
// Returning 0 ends the run for this call and leaves the state in place.
i32 second_state(void* part, void*) {
    ++static_cast<Embedded*>(part)->calls;
    return 0;
}
i32 first_state(void* part, void* argument) {
    auto* e = static_cast<Embedded*>(part);
    ++e->calls;
    *static_cast<i32*>(argument) += 1;
    // The next state is stored before returning 1, because the runner then calls whatever state it
    // finds, within the same run.
    e->state = second_state;
    return 1;
}

// One call runs both states, and only the first adds to the argument, hence 2 calls and 1. A null
// state is not called at all.
TEST(KindRules, EmbeddedStatesRunUntilOneRests) {
    Embedded e{first_state, 0};
    i32 argument = 0;
    run_object_states(&e, &argument);
    EXPECT_EQ(e.calls, 2);
    EXPECT_EQ(argument, 1);
    Embedded none{nullptr, 0};
    run_object_states(&none, &argument);
    EXPECT_EQ(none.calls, 0);
}

}  // namespace
