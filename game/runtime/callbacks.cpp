/*
 * Holds the single definition of the shared key word, zero until written elsewhere.
 */
#include "game/runtime/callbacks.h"

u16 g_pad_keys = 0;
