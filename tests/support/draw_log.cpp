/*
 * Turns the device's flat call log into draws that each carry their full state. The constructor
 * copies the current states and only then empties the log, so start_ plus the log gives the states
 * at each later draw. draws() replays one over the other and changes neither, so it can be called
 * again as a test goes on.
 */
#include "tests/support/draw_log.h"

#include "platform/display/display_device.h"

namespace test_support {

DrawRecorder::DrawRecorder() {
    host::D3DDevice& d = *g_d3d_device;
    for (u32 s = 0; s < host::kRenderStateCount; ++s) d.get_render_state(s, &start_.rs[s]);
    for (u32 t = 0; t < host::kTextureStageStateCount; ++t) d.get_texture_stage_state(0, t, &start_.tss[t]);
    host::Surface* bound = d.bound_texture(0);
    start_.texture = bound ? bound->id() : 0;
    host::d3d_log_enable(true);
    host::d3d_log_clear();
}

std::vector<DrawCall> DrawRecorder::draws() const {
    std::vector<DrawCall> out;
    DrawCall state = start_;
    for (const host::D3DCallRecord& r : host::d3d_call_log()) {
        switch (r.call) {
            case host::D3DCall::SetRenderState:
                // Failed state calls are skipped, and the index check keeps the write inside rs.
                if (host::succeeded(r.result) && r.a < host::kRenderStateCount) state.rs[r.a] = r.b;
                break;
            case host::D3DCall::SetTextureStageState:
                if (host::succeeded(r.result) && r.a == 0 && r.b < host::kTextureStageStateCount) state.tss[r.b] = r.c;
                break;
            case host::D3DCall::SetTexture:
                if (host::succeeded(r.result) && r.a == 0) state.texture = r.b;
                break;
            case host::D3DCall::DrawPrimitive: {
                // A copy, so later state changes leave collected draws alone; failed draws are
                // kept too.
                DrawCall d = state;
                d.type = r.a;
                d.count = r.b;
                d.result = r.result;
                d.vertices = r.vertices;
                out.push_back(std::move(d));
                break;
            }
            default: break;
        }
    }
    return out;
}

}  // namespace test_support
