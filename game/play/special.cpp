#include "game/play/special.h"

u8 g_special_owner = 0;
