// Fixture writer for "UVSAVE.BIN", the stored texture-coordinate tables:
// 2,048 bytes, two tables of 256 little-endian floats (forward, then
// mirrored); and the values of the fixed tables that renderer tests and
// benchmarks draw with, so that their images do not depend on the
// calibration.
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace uv_save_layout {
inline constexpr const char* kFileName = "UVSAVE.BIN";
inline constexpr u32 kTables = 2;          // forward, then mirrored
inline constexpr u32 kTableEntries = 256;  // by texel column
inline constexpr u32 kSize = kTables * kTableEntries * 4;
}  // namespace uv_save_layout

// The value the software device measures for the forward pass of texel
// column 1 (the texture coordinate at which the last pixel column of a
// two-pixel quad first shows texel 1).
inline constexpr u32 kSoftDeviceColumn1Bits = 0x3C00D127u;

// A stored result that matches the software device: a calibration that
// reads it finishes after column 0 and the forward pass of column 1 (a few
// dozen frames instead of thousands). Forward entry n = (n + 1) / 256 and
// mirrored entry n = n / 256, entry 0 of both 0.0, except the forward entry 1,
// which holds the device's measured value.
std::vector<u8> uv_save_matching_soft_device();

// The fixed tables: forward (table 0) entry n = (n + 1) / 256 with entry 0 =
// 0.0, mirrored (table 1) entry n = n / 256; all exact in binary.
float fixed_uv_entry(int table, int n);

}  // namespace tools
