/*
 * Serialises keyframes into 40-byte records and, for a reader that follows pointers, puts an
 * 8-byte track record in front of them. The record starts as zeros and is filled in once the block
 * is placed, since its first word is the address of the keys behind it.
 */
#include "tools/spline_track.h"

#include "host/le_bytes.h"
#include "host/ptr32.h"
#include "tools/model_writer.h"

namespace tools {

using namespace spline_layout;

std::vector<u8> write_spline_keys(const std::vector<SplineKeyDesc>& keys) {
    std::vector<u8> out;
    for (const SplineKeyDesc& k : keys) {
        for (i32 c : k.channels) host::append_le32(out, u32(c));
        host::append_le32(out, u32(k.tension));
        host::append_le32(out, u32(k.continuity));
        host::append_le32(out, u32(k.bias));
        host::append_le16(out, k.linear ? 1 : 0);
        host::append_le16(out, k.frame);
    }
    return out;
}

void* place_spline_track_bytes(const std::vector<SplineKeyDesc>& keys) {
    std::vector<u8> bytes(kTrackBytes, 0);
    const std::vector<u8> body = write_spline_keys(keys);
    bytes.insert(bytes.end(), body.begin(), body.end());
    u8* placed = static_cast<u8*>(place_bytes(bytes));
    host::store_le32(placed, addr32(placed + kTrackBytes));
    // The count has 16 bits, so a track can state at most 65535 keys.
    host::store_le16(placed + kCountAt, u32(keys.size()));
    host::store_le16(placed + kLastFrameAt, keys.empty() ? 0 : keys.back().frame);
    return placed;
}

}  // namespace tools
