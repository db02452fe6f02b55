// The step-script words and the common steps live with the runner in the
// render library, where the presentation screens reach them too.
#pragma once
#include "game/render/step_script_words.h"
