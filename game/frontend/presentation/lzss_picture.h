// Compressed pictures: the presentation screens keep small console images
// (sprite sheets, title letters, backdrops, palettes) in the program's data,
// compressed with LZSS, and decode them into video memory when they show.
//
// A CompressedPicture is a u32 decoded length L, then the token stream:
// groups of up to eight tokens, each group after one flag byte whose bits
// are read from the lowest: 1 a literal byte, 0 a reference of two bytes
// b0, b1 to ring position b0 | (b1 & 0xF0) << 4 of length (b1 & 0x0F) + 3.
// Every output byte also goes into a 4,096-byte ring, zero-filled at the
// start of each decode with its write position at 4,078. Bytes are copied
// one at a time, so a reference may repeat the bytes it produces; one into
// the part of the ring not yet written yields zero bytes. The stream ends
// when L bytes are out.
//
// The decode is bounded by both buffers: a stream that ends early, or whose
// length word promises more than the output holds, ends the decode where
// its data or the output runs out; nothing is read or written outside.
//
// Three screens keep their own pair of operations, each decoder with a ring
// of its own (host/copies.h): the opening (lzss_decode, lzss_picture_load),
// the ending presentation (_copy2) and the map and ship select (_copy3).
#pragma once
#include <span>
#include "host/types.h"

using CompressedPicture = std::span<const u8>;

inline constexpr u32 kLzssRingSize = 4096;
inline constexpr u32 kLzssRingBytes = kLzssRingSize + 17;
inline constexpr u32 kLzssRingStart = kLzssRingSize - 18;

// The picture's decoded length L (0 when it is too short to hold one).
u32 lzss_decoded_length(CompressedPicture picture);
// Decodes into out with the given ring (kLzssRingBytes); returns the bytes
// written: L unless the data or out ran short.
u32 lzss_decode_with_ring(CompressedPicture picture, std::span<u8> out, u8* ring);
// Decodes the picture into a block of L bytes (mem_alloc), uploads it
// (tim_load) and frees the block. Nothing happens when no block is free;
// a picture whose stream ends short of L is not uploaded.
void lzss_picture_load_with(CompressedPicture picture, u32 (*decode)(CompressedPicture, std::span<u8>));

enum LzssCopy { kLzssOpening, kLzssEnding, kLzssSelect, kLzssCopyCount };

template <LzssCopy C>
u32 lzss_decode_n(CompressedPicture picture, std::span<u8> out) {
    static u8 ring[kLzssRingBytes];
    return lzss_decode_with_ring(picture, out, ring);
}

template <LzssCopy C>
void lzss_picture_load_n(CompressedPicture picture) {
    lzss_picture_load_with(picture, &lzss_decode_n<C>);
}

inline constexpr auto& lzss_decode = lzss_decode_n<kLzssOpening>;
inline constexpr auto& lzss_decode_copy2 = lzss_decode_n<kLzssEnding>;
inline constexpr auto& lzss_decode_copy3 = lzss_decode_n<kLzssSelect>;
inline constexpr auto& lzss_picture_load = lzss_picture_load_n<kLzssOpening>;
inline constexpr auto& lzss_picture_load_copy2 = lzss_picture_load_n<kLzssEnding>;
inline constexpr auto& lzss_picture_load_copy3 = lzss_picture_load_n<kLzssSelect>;
