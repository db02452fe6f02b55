// Writes wave scripts (the enemy pool's spawn schedules) for tests: spawns,
// rank spawns, enemy groups with their follow-up scripts, tier blocks, waits
// and the end.
//
// The layout is this writer's own transcription of the documented format,
// independent of the game's (a cross-check test compares the two): commands
// of 32-bit words, little-endian; byte 0 the opcode, byte 1 the heap kind of
// a spawn (0 stage heap, 1 generator heap) or a tier block's mask, byte 2
// the flags (bit 0: no position words), byte 3 the length in words with the
// header; then
//   spawn       i16 time at 4, u16 type id at 6, u32 parameter at 8,
//               i32 x, y, z at 12 (absent without position)
//   rank spawn  i16 time at 4, u16 type id at 6, u16 rank threshold at 8,
//               u32 parameter at 12, i32 x, y, z at 16
//   group end   i16 time limit at 4, u32 follow-up script address at 8
//   wait        i16 time at 4
// Place a script with place_bytes (tools/model_writer.h) to get an address
// the game can hold in 32 bits (a follow-up script is placed first).
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace wave_layout {

inline constexpr u8 kSpawn = 1, kSpawnRank = 2, kGroupOpen = 3, kGroupEnd = 4, kEnd = 5, kTierBlock = 6, kWait = 7;
inline constexpr u8 kNoPosition = 0x01;
// Lengths in words.
inline constexpr u8 kSpawnWords = 6, kSpawnWordsShort = 3, kSpawnRankWords = 7, kSpawnRankWordsShort = 4;
inline constexpr u8 kGroupOpenWords = 1, kGroupEndWords = 3, kEndWords = 1, kTierBlockWords = 1, kWaitWords = 2;

}  // namespace wave_layout

struct WavePosition {
    i32 x = 0, y = 0, z = 0;
};

class WaveScript {
public:
    // A spawn at a position, or (no position) at the origin.
    WaveScript& spawn(i16 time, u16 type, u32 parameter, WavePosition at, u8 heap_kind = 0);
    WaveScript& spawn_at_origin(i16 time, u16 type, u32 parameter, u8 heap_kind = 0);
    WaveScript& spawn_rank(i16 time, u16 type, u16 threshold, u32 parameter, WavePosition at, u8 heap_kind = 0);
    WaveScript& group_open();
    WaveScript& group_end(i16 time_limit, u32 follow_up);
    // A block for the tiers of the mask; mask 0 closes it.
    WaveScript& tier_block(u8 mask);
    WaveScript& wait(i16 time);
    WaveScript& end();
    // Any command: opcode, byte 1, flags, and the words after the header.
    WaveScript& raw(u8 opcode, u8 byte1, u8 flags, const std::vector<u32>& words);

    const std::vector<u8>& bytes() const { return bytes_; }

private:
    void header(u8 opcode, u8 byte1, u8 flags, u8 words);
    std::vector<u8> bytes_;
};

}  // namespace tools
