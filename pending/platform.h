// Placeholders of the platform layer.
#pragma once
#include "host/types.h"
