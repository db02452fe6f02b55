// The device draws of a test, each with the device states in effect when it
// was made: the call log replayed over a snapshot of the device's states
// taken when the recorder was made (which also empties the log).
#pragma once
#include <vector>

#include "host/d3d.h"
#include "host/types.h"

namespace test_support {

struct DrawCall {
    u32 type = 0, count = 0;
    host::HResult result = host::D3D_OK;
    std::vector<host::TLVertex> vertices;
    u32 rs[host::kRenderStateCount] = {};          // render states
    u32 tss[host::kTextureStageStateCount] = {};   // stage 0 states
    u32 texture = 0;                               // surface id on stage 0, 0 for none

    u32 diffuse(int i) const { return vertices[std::size_t(i)].diffuse; }
    u32 specular(int i) const { return vertices[std::size_t(i)].specular; }
};

class DrawRecorder {
public:
    DrawRecorder();  // needs g_d3d_device
    std::vector<DrawCall> draws() const;

private:
    DrawCall start_;
};

}  // namespace test_support
