// Fixture writer for the controller file "config.sgs": 796 bytes,
// little-endian i32 fields at fixed offsets; the regions the game does not
// read are written as given in `filler` (zero by default).
#pragma once
#include <string>
#include <vector>
#include "host/types.h"

namespace tools {

namespace config_sgs_layout {
inline constexpr u32 kSize = 796;
inline constexpr u32 kPlayers = 4;
inline constexpr u32 kSelectorsAt = 0x034;  // i32 per player
inline constexpr u32 kBindingsAt = 0x05C;   // per player kBindingEntries i32
inline constexpr u32 kBindingEntries = 20;
inline constexpr u32 kLargeScreenAt = 0x1F0;
inline constexpr u32 kWheelSlot0At = 0x1F8;  // dead zone, then saturation
inline constexpr u32 kWheelOtherAt = 0x200;  // dead zone, then saturation
}  // namespace config_sgs_layout

struct ConfigSgs {
    static constexpr std::size_t kSize = config_sgs_layout::kSize;
    // Device per player: 0 keyboard, 1..4 joystick slot 0..3.
    i32 selectors[config_sgs_layout::kPlayers] = {0, 0, 0, 0};
    // Per player 20 codes: a scan code (keyboard) or button number (joystick);
    // -1 = no binding. Entries: 0 cross, 1 circle, 3 square, 4 triangle, 6 L1,
    // 7 R1, 8 START, 9 SELECT, 10 up, 11 down, 12 left, 13 right, 14 L2, 15 R2.
    i32 bindings[config_sgs_layout::kPlayers][config_sgs_layout::kBindingEntries] = {};
    i32 large_screen = 0;
    i32 wheel_dead_zone_slot0 = 0, wheel_saturation_slot0 = 0;
    i32 wheel_dead_zone_other = 0, wheel_saturation_other = 0;
    u8 filler = 0;

    // The built-in layout the game uses without a file: both players on the
    // keyboard, and the fields at 0x2C, 0x30 (2) and 0x1EC (1) the game's own
    // block carries.
    static ConfigSgs defaults();
    // Every binding -1.
    static ConfigSgs unbound();

    std::vector<u8> bytes() const;
    bool write(const std::string& path) const;

    // Extra i32 fields at raw offsets (written after the named ones).
    std::vector<std::pair<u32, i32>> raw;
};

}  // namespace tools
