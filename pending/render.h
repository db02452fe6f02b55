// Placeholders of model rendering.
#pragma once
#include "host/types.h"

void do_nothing_copy2();
