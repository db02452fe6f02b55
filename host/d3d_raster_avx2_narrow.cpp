// The 128-bit lanes of the span paths compiled for AVX2 (host/CMakeLists.txt):
// eight pixels at a time with the later instructions (see
// d3d_raster_lanes128.h), for what is drawn narrower than the 256-bit lanes
// pay for (kWideSpanMinWidth). The rasterizer calls it only where the
// processor reports AVX2 (d3d_raster.cpp). Everything here has internal
// linkage, so no function compiled for AVX2 can take the place of one of
// the baseline build at link time. No floating point is used.
#include "host/d3d_raster_lanes128.h"
#include "host/d3d_raster_span.h"

namespace host::raster::detail {

constinit const SpanKernels kSpanAvx2Narrow = span_kernels();

}  // namespace host::raster::detail
