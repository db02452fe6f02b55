// com/boss2.bin as the stage-12/16 boss and its objects read it: the boss's
// model of `boss_objects` cubes at entry 2 (none when 0), the bit's
// three-part model and its morph table (no deltas), and the missile's
// model, each at its word.
#pragma once
#include <cstring>
#include <vector>
#include "game/enemies/boss_parts/boss_bit.h"
#include "game/enemies/shots/boss_shots.h"
#include "tests/support/kind_models.h"

namespace test_support {

inline std::vector<u8> boss2_fixture(u32 boss_objects = 0) {
    std::vector<u8> file((kBossMissileModelWord + 256) * 4, 0);
    if (boss_objects > 0) {
        // resource_entry(file, 2) is word 3.
        const std::vector<u8> boss = kind_model_bytes(boss_objects);
        EXPECT_LE(boss.size() + 12, kBitModelWord * 4);
        std::memcpy(file.data() + 12, boss.data(), std::min<size_t>(boss.size(), kBitModelWord * 4 - 12));
    }
    const std::vector<u8> bit = kind_model_bytes(3);
    const std::vector<u8> missile = kind_model_bytes(1);
    EXPECT_LE(bit.size(), (kBitMorphWord - kBitModelWord) * 4);
    EXPECT_LE(missile.size(), 256u * 4);
    std::memcpy(file.data() + kBitModelWord * 4, bit.data(), bit.size());
    std::memcpy(file.data() + kBossMissileModelWord * 4, missile.data(), missile.size());
    return file;
}

}  // namespace test_support
