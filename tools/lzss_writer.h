// Fixture writer for compressed pictures (LZSS): a u32 decoded length, then
// groups of up to eight tokens, each group after a flag byte read from its
// lowest bit (1 a literal byte; 0 a reference b0, b1 to ring position
// b0 | (b1 & 0xF0) << 4 of length (b1 & 0x0F) + 3). The decoder's ring holds
// 4,096 bytes, zero-filled, with its write position starting at 4,078.
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace lzss_layout {
inline constexpr u32 kRingSize = 4096;
inline constexpr u32 kRingStart = 4078;
inline constexpr u32 kMinMatch = 3;
inline constexpr u32 kMaxMatch = 18;
}  // namespace lzss_layout

struct LzssToken {
    bool literal = true;
    u8 byte = 0;        // a literal
    u16 position = 0;   // a reference: ring position 0..4095
    u8 length = 0;      // and its length 3..18

    static LzssToken lit(u8 b) { return {true, b, 0, 0}; }
    static LzssToken ref(u16 position, u8 length) { return {false, 0, position, length}; }
};

// The stream of exactly these tokens after the length word.
std::vector<u8> lzss_stream(u32 decoded_length, const std::vector<LzssToken>& tokens);
// A greedy compression of data (longest match first, references of at least
// three bytes, including runs that repeat the bytes they produce and the
// zero bytes of the untouched ring).
std::vector<LzssToken> lzss_tokens(const std::vector<u8>& data);
inline std::vector<u8> lzss_compress(const std::vector<u8>& data) {
    return lzss_stream(u32(data.size()), lzss_tokens(data));
}

}  // namespace tools
