#include "tools/uv_save.h"

#include <bit>

#include "platform/display/uv_calibration.h"
#include "host/le_bytes.h"

namespace tools {

std::vector<u8> uv_save_matching_soft_device() {
    std::vector<u8> out;
    out.reserve(2048);
    auto put = [&](float f) { host::append_le32(out, std::bit_cast<u32>(f)); };
    for (int n = 0; n < 256; ++n) put(n == 1 ? std::bit_cast<float>(kSoftDeviceColumn1Bits) : fixed_uv_entry(0, n));
    for (int n = 0; n < 256; ++n) put(fixed_uv_entry(1, n));
    return out;
}

float fixed_uv_entry(int table, int n) {
    if (table == 1) return float(n) / 256.0f;
    return n == 0 ? 0.0f : float(n + 1) / 256.0f;
}

void use_fixed_uv_tables() {
    for (int t = 0; t < 2; ++t)
        for (int n = 0; n < 256; ++n) g_uv_tables[t][n] = fixed_uv_entry(t, n);
}

}  // namespace tools
