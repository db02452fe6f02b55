#include "pending/platform.h"

#include "pending/pending.h"
