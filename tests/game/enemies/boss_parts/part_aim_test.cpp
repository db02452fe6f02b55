// The boss parts that turn or fire toward player 1: with the ship at one
// place, then at another, each comes round to the angle its part gives
// toward the ship there.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "game/enemies/boss_parts/boss_bit.h"
#include "game/enemies/boss_parts/satellite.h"
#include "game/play/pools/shots.h"
#include "host/arena.h"
#include "tests/support/aim_table.h"
#include "tests/support/boss2_fixture.h"
#include "tests/support/boss_objects_fixture.h"
#include "tests/support/kind_harness.h"

namespace {

using test_support::Aim;
using test_support::toward_ship;

class PartAim : public test_support::KindHarness {
protected:
    // What a boss keeps for the parts it drives, in low memory.
    struct SatelliteBoss {
        SatelliteSlot slots[kSatelliteUnits];
        Matrix part;
        u16 palette[16];
    };
    struct BitOwner {
        BitControl control;
        Matrix anchor;
        ShortVector offset;
    };

    // Stage 19's satellite unit 1, out of its part and commanded to `mode`.
    SatelliteUnitRecord* satellite(u8 mode) {
        stage(kStage19);
        file_bytes(kSatelliteFile, test_support::boss19_objects_file());
        auto* boss = fake_owner<SatelliteBoss>();
        for (i32 i = 0; i < 3; ++i) boss->part.m[i][i] = 4096;
        SatelliteSlot& s = boss->slots[1];
        s.command = kSatEmerge;
        s.unit_index = 1;
        s.parent = &boss->part;
        s.palette = boss->palette;
        auto* u = spawn<SatelliteUnitRecord>(kind_type_id(kSatelliteKindRow));
        u->slot = &s;
        s.unit = &u->header;
        s.rotation_source = &u->rotation.value;
        frame();
        s.command = mode;
        return u;
    }
    // Aiming and firing (mode 9): its rotation eased toward the ship
    // (65,536 x 16 a turn), seen from its target point.
    Aim satellite_turn() {
        SatelliteUnitRecord* u = satellite(kSatAimFire);
        return {.frame = [this] { frame(); },
                .aimed = [u] { return u->rotation.value >> 4; },
                .wanted = [u] { return toward_ship(u->target_position.x, u->target_position.y); }};
    }
    // And a missile every 20th frame, at the ship: the last one's angle
    // and where it left (the shot pool does not run here).
    Aim satellite_shot() {
        satellite(kSatAimFire);
        struct Fired {
            i32 angle = 0, x = 0, y = 0;
        };
        auto last = std::make_shared<Fired>();
        return {.frame = [this, last] {
                    for (ShotRecord* s : shots(kShotMissile)) s->state = nullptr;
                    frame();
                    for (const ShotRecord* s : shots(kShotMissile)) *last = {s->angle, s->position[0], s->position[1]};
                },
                .aimed = [last] { return last->angle; },
                .wanted = [last] { return toward_ship(last->x, last->y); },
                .frames = 150};
    }

    // A stage-12 boss bit held in its formation, told to attack: its burst
    // sweeps from its aim at the ship as it starts.
    Aim boss_bit() {
        stage(kStage12);
        file_bytes(kBitModelFile, test_support::boss2_fixture());
        auto* owner = new (placed_owner()) BitOwner{};
        owner->offset = {512, 256, 0, 0};
        owner->anchor = g_identity_matrix;
        owner->anchor.t[0] = owner->anchor.t[1] = owner->anchor.t[2] = 0;
        auto* b = spawn<BitRecord>(kind_type_id(kBossStageRows[kBossStage12]));
        boss_bit_link(&b->header, &owner->control, &owner->anchor, &owner->offset, 0);
        EXPECT_TRUE(frames_until("the bit's hold", 400, [&] { return b->header.state == enemy_bit_state_hold; }));
        auto from = std::make_shared<std::pair<i32, i32>>(0, 0);
        owner->control.trig = kBitCommandAttack;
        return {.frame = [this, b, from] {
                    *from = {b->header.position[0], b->header.position[1]};
                    frame();
                },
                .aimed = [b] { return i32(b->aim_angle) * 16; },
                .wanted = [from] { return toward_ship(from->first, from->second); },
                .frames = 10,
                .ready = [b] { return b->header.state == enemy_bit_state_attack; }};
    }
    void* placed_owner() { return fake_owner<BitOwner>(); }
};

TEST_F(PartAim, BossPartsTurnAndFireTowardTheShip) {
    test_support::expect_aims_follow(
        {
            {"the satellite unit's turn", [this] { return satellite_turn(); }, {{-40000, -40000}, {40000, -30000}}},
            {"the satellite unit's missiles", [this] { return satellite_shot(); }, {{-40000, -40000}, {40000, -30000}}},
            {"the boss bit's burst", [this] { return boss_bit(); }, {{-40000, -40000}, {40000, -30000}}, true},
        },
        [this](i32 x, i32 y) { player_at(x, y); });
}

}  // namespace
