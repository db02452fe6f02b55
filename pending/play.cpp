#include "pending/pending.h"
