/*
 * Unpacks LZSS pictures and uploads them. lzss_picture_load_with reads the decoded length,
 * allocates a block of that size and passes it to the given decoder, which supplies a ring to
 * lzss_decode_with_ring; only a full-length result is uploaded.
 */
#include "game/frontend/presentation/lzss_picture.h"

#include <cstring>
#include "game/runtime/heap.h"
#include "game/runtime/image_upload.h"
#include "host/le_bytes.h"

u32 lzss_decoded_length(CompressedPicture picture) {
    return picture.size() < 4 ? 0 : host::load_le32(picture.data());
}

u32 lzss_decode_with_ring(CompressedPicture picture, std::span<u8> out, u8* ring) {
    const u32 length = lzss_decoded_length(picture);
    const u32 limit = length < out.size() ? length : u32(out.size());
    std::memset(ring, 0, kLzssRingBytes);
    u32 r = kLzssRingStart;
    u32 count = 0;
    u32 flags = 0;
    std::size_t at = 4;
    auto put = [&](u8 c) {
        out[count++] = c;
        ring[r] = c;
        r = (r + 1) & (kLzssRingSize - 1);
    };
    while (count < limit) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (at >= picture.size()) break;
            // The ones above the flag byte count its bits: each shift moves them down, and after
            // eight shifts bit 8 is clear, so the next flag byte is fetched.
            flags = picture[at++] | 0xFF00u;
        }
        if (flags & 1) {
            if (at >= picture.size()) break;
            put(picture[at++]);
        } else {
            if (at + 2 > picture.size()) break;
            const u32 b0 = picture[at], b1 = picture[at + 1];
            at += 2;
            // Bytes 0xEE, 0xF0 give position 0xFEE = 4078, the first byte written, and length 3.
            const u32 position = b0 | (b1 & 0xF0) << 4;
            const u32 n = (b1 & 0x0F) + 3;
            // A reference that would run past L is cut there.
            for (u32 k = 0; k < n && count < limit; ++k) put(ring[(position + k) & (kLzssRingSize - 1)]);
        }
    }
    return count;
}

void lzss_picture_load_with(CompressedPicture picture, u32 (*decode)(CompressedPicture, std::span<u8>)) {
    const u32 length = lzss_decoded_length(picture);
    u8* buffer = static_cast<u8*>(mem_alloc(length));
    if (!buffer) return;
    if (decode(picture, {buffer, length}) == length) tim_load(buffer, length);
    mem_free(buffer);
}
