#include "tools/uv_save.h"

#include <bit>

namespace tools {

std::vector<u8> uv_save_matching_soft_device() {
    std::vector<u8> out;
    out.reserve(2048);
    auto put = [&](float f) {
        const u32 w = std::bit_cast<u32>(f);
        for (int i = 0; i < 4; ++i) out.push_back(u8(w >> (8 * i)));
    };
    for (int n = 0; n < 256; ++n)
        put(n == 0 ? 0.0f : n == 1 ? std::bit_cast<float>(kSoftDeviceColumn1Bits) : float(n + 1) / 256.0f);
    for (int n = 0; n < 256; ++n) put(float(n) / 256.0f);
    return out;
}

}  // namespace tools
