// The geometry library (the emulated geometry unit) in one include.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_light.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
