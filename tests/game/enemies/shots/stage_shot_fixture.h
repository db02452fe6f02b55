// What the tests of the stages' special shots share: the kind harness with
// shots spawned straight into the shot pool, and player 1's hit boxes.
#pragma once
#include <cstring>
#include <initializer_list>
#include <vector>
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/runtime/display.h"
#include "tests/support/kind_harness.h"
#include "tests/support/kind_models.h"
#include "tests/support/target_checks.h"

namespace test_support {

class StageShotTest : public KindHarness {
protected:
    // A shot of the current stage's type id with no aim checks (aim 10),
    // heading `angle`; the test fails when none came back.
    template <class R>
    R* fire(u32 type, LongVector at, u32 parameter = 0, u16 angle = 0, i16 speed_class = 0, u16 extra = 0) {
        const AnglePair pair{angle, 0};
        ShotRecord* s = spawn_shot(i32(type), &at, 10, &pair, speed_class, extra, parameter);
        EXPECT_NE(s, nullptr) << "type " << type;
        return reinterpret_cast<R*>(s);
    }
    // n frames of the shot pool and then the effect pool, in the stage
    // update's order (fed effects see their owner's feed of the frame),
    // each with a fresh shape buffer, the frame counter and the packet
    // buffer moving on after each.
    static void shots_and_effects_frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            shape_buffer_reset();
            shot_pool_run();
            effect_pool_run();
            ++g_frame_counter;
            g_packet_buffer_index ^= 1;
        }
    }
    // The shapes submitted in the last frame, in order.
    static std::vector<const CollisionShape*> submitted() { return test_support::submitted_shapes(g_shape_buffer); }
    // A resource file with a one-cube fixture model at each entry (entry n
    // is word n + 1 of the file, where resource_entry finds it).
    void models_at(i32 file, std::initializer_list<u32> entries) {
        const std::vector<u8> model = kind_model_bytes(1);
        std::vector<u8> bytes;
        for (const u32 entry : entries) {
            const size_t at = (size_t(entry) + 1) * 4;
            EXPECT_LE(bytes.size(), at) << "the fixture models overlap";
            bytes.resize(at, 0);
            bytes.insert(bytes.end(), model.begin(), model.end());
        }
        file_bytes(file, bytes);
    }
    // Player 1 at (x, y), collidable, with its body rectangle and its
    // segment rectangle `half` world units around the point.
    static void player_boxes(i32 x, i32 y, i32 half = 512) {
        PlayerRecord& p = g_players[0];
        p.x = x;
        p.y = y;
        p.body_right = x + half;
        p.body_top = y + half;
        p.body_width = p.body_height = 2 * half;
        p.segment_x = x - half;
        p.segment_y = y - half;
        p.segment_width = p.segment_height = 2 * half;
        p.body_hit = 1;
        p.hit_flags = 0;
    }
};

}  // namespace test_support
