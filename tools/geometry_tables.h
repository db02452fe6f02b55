// Generators of the geometry library's checked-in tables. A test regenerates
// each table and compares it with the checked-in source; set
// VANTERROW_REGENERATE=1 when running that test to rewrite the file instead.
#pragma once
#include <array>
#include <string>
#include "host/types.h"

namespace tools {

// Entry i = round(4096 x sin(i x pi / 2048)), i = 0..1024, rounded to nearest.
std::array<i16, 1025> sine_table_values();

// The complete text of Lib_VA2DA/Code/LibApi/geometry_sine_table.cpp.
std::string sine_table_source();

}  // namespace tools
