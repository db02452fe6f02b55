// A software device for the renderer's tests: the display's device objects
// and texture formats set up as the display start would, at 640 x 480,
// without a window, and released again at the end.
#pragma once
#include "host/d3d.h"

struct GpuTestDevice {
    // select_arg2 and inv_dest_color: the two capabilities the renderer
    // reads. Starts the call log (empty).
    explicit GpuTestDevice(bool select_arg2 = true, bool inv_dest_color = true);
    ~GpuTestDevice();
    GpuTestDevice(const GpuTestDevice&) = delete;
    GpuTestDevice& operator=(const GpuTestDevice&) = delete;
};
