// Motion math of the gameplay objects.
#pragma once
#include "host/types.h"

// Copies n 32-bit words from source to destination (nothing for n <= 0).
void copy_words(void* destination, const void* source, i32 n);
