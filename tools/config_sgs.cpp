/*
 * Turns controller settings into the bytes of a file and saves them. The two factories give
 * starting values that a caller can alter field by field, bytes() lays them over a block of
 * filler, and write() saves that block. Stores in bytes() run in order, so a later one wins where
 * two overlap.
 */
#include "tools/config_sgs.h"

#include <fstream>

#include "host/le_bytes.h"

namespace tools {

using namespace config_sgs_layout;

ConfigSgs ConfigSgs::defaults() {
    ConfigSgs c;
    // {entry, player 1 scan code, player 2 scan code}
    const i32 rows[][3] = {
        {0, 0x2C, 0x52},  {1, 0x2D, 0x4A},  {3, 0x1F, 0xD2},  {4, 0x15, 0xC7},
        {6, 0x23, 0x4F},  {7, 0x26, 0x51},  {8, 0x1C, 0x39},  {10, 0xC8, 0x48},
        {11, 0xD0, 0x50}, {12, 0xCB, 0x4B}, {13, 0xCD, 0x4D},
    };
    // Entries not listed, and the third and fourth players, keep the 0 from the array's
    // initialiser rather than -1.
    for (const auto& r : rows) {
        c.bindings[0][r[0]] = r[1];
        c.bindings[1][r[0]] = r[2];
    }
    c.raw = {{0x2C, 2}, {0x30, 2}, {0x1EC, 1}};
    return c;
}

ConfigSgs ConfigSgs::unbound() {
    ConfigSgs c;
    for (auto& p : c.bindings)
        for (i32& b : p) b = -1;
    return c;
}

std::vector<u8> ConfigSgs::bytes() const {
    std::vector<u8> b(kSize, filler);
    for (u32 p = 0; p < kPlayers; ++p) host::store_le32(b, kSelectorsAt + 4 * p, selectors[p]);
    for (u32 p = 0; p < kPlayers; ++p)
        for (u32 e = 0; e < kBindingEntries; ++e)
            host::store_le32(b, kBindingsAt + 4 * (kBindingEntries * p + e), bindings[p][e]);
    host::store_le32(b, kLargeScreenAt, large_screen);
    host::store_le32(b, kWheelSlot0At, wheel_dead_zone_slot0);
    host::store_le32(b, kWheelSlot0At + 4, wheel_saturation_slot0);
    host::store_le32(b, kWheelOtherAt, wheel_dead_zone_other);
    host::store_le32(b, kWheelOtherAt + 4, wheel_saturation_other);
    // Last, so that a raw field can override a named one. Offset 792 is the highest that fits; 793
    // is skipped silently.
    for (const auto& [off, v] : raw)
        if (off + 4 <= kSize) host::store_le32(b, off, v);
    return b;
}

bool ConfigSgs::write(const std::string& path) const {
    std::vector<u8> b = bytes();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    // A failed open leaves the stream in a failed state, so the result is false.
    return bool(f);
}

}  // namespace tools
