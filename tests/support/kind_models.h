// The fixture models of the kind tests: cubes in the game's model layout.
#pragma once
#include <vector>
#include "host/types.h"

namespace test_support {

// A model of `objects` cubes of half-size 40, flat-shaded; with a CLUT,
// textured instead: two faces of each cube flat textured triangles, four
// flat textured quads, all in that CLUT.
std::vector<u8> kind_model_bytes(u32 objects, u16 clut = 0);

}  // namespace test_support
