// The rule of the model renderer's sine and cosine table, computed afresh:
// the checked-in table (game/render/sincos_table.cpp) is compared with it.
#pragma once
#include "host/types.h"

namespace tools {

struct SinCosRule {
    i16 sin;
    i16 cos;
};

// Entry i of the table (0..4095).
SinCosRule sincos_rule(i32 i);

}  // namespace tools
