// The skip counter in a file of its own: the renderer and the model sort
// read it without linking the display device.
#include "platform/display/frame_pacing.h"

u32 g_frame_skip = 0;
