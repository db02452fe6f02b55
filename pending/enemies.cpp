#include "pending/pending.h"

#include "game/enemies/a/boss_bit.h"

