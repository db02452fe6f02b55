// Placeholders of the console graphics library (Lib_VA2DA/Code/LibApi).
#pragma once
#include "host/types.h"

// Texture cache: releases every cached texture.
void texture_cache_flush();
