// com/boss2.bin as the stage-12/16 objects read it: the bit's three-part
// model and its morph table (no deltas), and the missile's model, each at
// its word.
#pragma once
#include <cstring>
#include <vector>
#include "game/enemies/a/boss_bit.h"
#include "game/enemies/a/boss_shots.h"
#include "tests/support/kind_harness.h"

namespace test_support {

inline std::vector<u8> boss2_fixture() {
    std::vector<u8> file((kBossMissileModelWord + 256) * 4, 0);
    const std::vector<u8> bit = kind_model_bytes(3);
    const std::vector<u8> missile = kind_model_bytes(1);
    EXPECT_LE(bit.size(), (kBitMorphWord - kBitModelWord) * 4);
    EXPECT_LE(missile.size(), 256u * 4);
    std::memcpy(file.data() + kBitModelWord * 4, bit.data(), bit.size());
    std::memcpy(file.data() + kBossMissileModelWord * 4, missile.data(), missile.size());
    return file;
}

}  // namespace test_support
