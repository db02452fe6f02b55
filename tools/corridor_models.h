// Stand-ins for the fourteen models of the corridor scenes (M1..M14), for
// tests and benchmarks: the game data's art is not at hand, so these keep
// the parts' places and extents with plain unlit shapes, all in the x-z
// plane (the corridor runs along y):
//   M1..M5   part 0: a ring of 12 flat quads between radii 8200 and 9400;
//   M6..M10  part 3: four gouraud spokes from radius 1600 to 5900;
//   M11..M13 part 1: a gouraud diamond of four triangles, 2500 across;
//   M14      part 3 of the first slot: a ring of 16 quads, radii 6800..7600.
// Each model has its own colours.
#pragma once
#include "host/types.h"
#include "tools/model_writer.h"

namespace tools {

inline constexpr u32 kCorridorModelCount = 14;

// Model n = 1..14.
ModelObjectDesc corridor_model_desc(u32 n);

}  // namespace tools
