// The fixture models of the kind tests: cubes in the game's model layout.
#pragma once
#include <vector>
#include "host/types.h"

namespace test_support {

// A model of `objects` cubes of half-size 40, flat-shaded; with a CLUT,
// textured instead: two faces of each cube flat textured triangles, four
// flat textured quads, all in that CLUT.
std::vector<u8> kind_model_bytes(u32 objects, u16 clut = 0);

// A fixture model at an entry of a resource file.
struct KindModelAt {
    u32 entry = 2;
    u32 objects = 1;
    u16 clut = 0;
};
// A resource file of fixture models at their entries, in rising order
// (resource_entry(file, n) begins at word n + 1, so entry 262 at byte
// 1,052); the test fails when two overlap.
std::vector<u8> kind_model_file(const std::vector<KindModelAt>& models);

}  // namespace test_support
