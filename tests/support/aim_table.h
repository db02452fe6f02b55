// A table of parts that turn toward player 1 (guns, arms, heads, headings,
// aimed volleys): each row makes its enemy or boss ready to aim, and the
// check moves the ship and sees the part follow.
//
//   expect_aims_follow({{"F8's turret", [this] { return f8(); }, {{-40000, -40000}, {40000, -30000}}}},
//                      [this](i32 x, i32 y) { player_at(x, y); });
//
// For each row: the ship at its first place, the row made (its stage, its
// enemy held where it aims), `frames` frames (or until `ready`), then the
// aimed angle must lie within `tolerance` of the wanted one, the angle the
// part's rule gives for the ship where it is; the same with the ship at the
// second place, the part made again first when it aims only `once` (a
// volley, an aim taken at a moment: only such rows wait for `ready`, which
// the first place leaves holding). The two places must ask for aims at
// least an eighth of a turn apart, so a part that never turns fails.
// Failures name the row.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "game/play/player/player.h"
#include "host/types.h"
#include "tests/support/bounded_wait.h"

namespace test_support {

// The angle (65,536 a turn) from a point (world units) to player 1.
inline i32 toward_ship(i64 x, i64 y) {
    const PlayerRecord& p = g_players[0];
    return i32(std::lround(std::atan2(double(p.y - y), double(p.x - x)) * 32768 / std::numbers::pi));
}

// The difference of two angles of 65,536 a turn, -32,768..32,767.
inline i32 angle_off(i32 a, i32 b) { return i16(u16(u32(a) - u32(b))); }

struct Aim {
    std::function<void()> frame;   // one frame, the enemy held where it aims
    std::function<i32()> aimed;    // where the part points now, 65,536 a turn
    std::function<i32()> wanted;   // where its rule points it, for the ship where it is now
    u32 frames = 150;              // frames to come round (the limit, with `ready`)
    i32 tolerance = 200;
    std::function<bool()> ready = nullptr;  // the aim taken (a volley fired)
};

struct AimRow {
    std::string name;
    std::function<Aim()> make;
    i32 ship[2][2];     // the two places of the ship (world units)
    bool once = false;  // made again for the second place
};

inline void expect_aims_follow(const std::vector<AimRow>& rows, const std::function<void(i32, i32)>& place_ship) {
    for (const AimRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<Aim> aim;
        i32 wanted[2] = {};
        for (int place = 0; place < 2; ++place) {
            const i32 x = row.ship[place][0], y = row.ship[place][1];
            place_ship(x, y);
            if (!aim || row.once) aim = row.make();
            if (::testing::Test::HasFatalFailure()) return;
            if (aim->ready) {
                if (!wait_for((row.name + " aiming").c_str(), aim->frames, aim->ready, aim->frame)) {
                    ADD_FAILURE() << row.name << " took no aim within " << aim->frames << " frames, the ship at (" << x
                                  << ", " << y << ")";
                    break;
                }
            } else {
                for (u32 f = 0; f < aim->frames; ++f) aim->frame();
            }
            if (::testing::Test::HasFatalFailure()) return;
            wanted[place] = aim->wanted();
            const i32 aimed = aim->aimed();
            EXPECT_LE(std::abs(angle_off(aimed, wanted[place])), aim->tolerance)
                << row.name << " points at " << i16(u16(aimed)) << ", not " << i16(u16(wanted[place]))
                << ", with the ship at (" << x << ", " << y << ")";
        }
        EXPECT_GE(std::abs(angle_off(wanted[0], wanted[1])), 8192)
            << row.name << ": the ship's two places must ask for different aims";
    }
}

}  // namespace test_support
