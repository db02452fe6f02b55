// The fixture models of the kind tests: cubes in the game's model layout.
#pragma once
#include <vector>
#include "host/types.h"

namespace test_support {

// A model of `objects` cubes of half-size 40, flat-shaded.
std::vector<u8> kind_model_bytes(u32 objects);

}  // namespace test_support
