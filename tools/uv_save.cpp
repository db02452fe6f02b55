/*
 * Builds the stored table file from the same formula the fixed tables use, with one measured entry
 * swapped in.
 */
#include "tools/uv_save.h"

#include <bit>

#include "host/le_bytes.h"

namespace tools {

using namespace uv_save_layout;

std::vector<u8> uv_save_matching_soft_device() {
    std::vector<u8> out;
    out.reserve(kSize);
    auto put = [&](float f) { host::append_le32(out, std::bit_cast<u32>(f)); };
    // The formula would give forward entry 1 as 2/256, bits 0x3C000000, slightly below the
    // measured value.
    for (u32 t = 0; t < kTables; ++t)
        for (u32 n = 0; n < kTableEntries; ++n)
            put(t == 0 && n == 1 ? std::bit_cast<float>(kSoftDeviceColumn1Bits) : fixed_uv_entry(int(t), int(n)));
    return out;
}

float fixed_uv_entry(int table, int n) {
    if (table == 1) return float(n) / 256.0f;
    return n == 0 ? 0.0f : float(n + 1) / 256.0f;
}

}  // namespace tools
