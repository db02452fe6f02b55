/*
 * Copies whole 32-bit words between buffers, which may overlap.
 */
#include "game/play/motion.h"

#include <cstring>

void copy_words(void* destination, const void* source, i32 n) {
    if (n > 0) std::memmove(destination, source, std::size_t(n) * 4);
}
