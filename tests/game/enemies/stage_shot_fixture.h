// What the tests of the stages' special shots share: the kind harness with
// shots spawned straight into the shot pool, and player 1's hit boxes.
#pragma once
#include "game/play/player.h"
#include "game/play/shots.h"
#include "tests/support/kind_harness.h"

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
