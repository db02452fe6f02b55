#include "Lib_VA2DA/Code/LibApi/gpu_state_cache.h"

#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "host/d3d.h"
#include "platform/display/display_device.h"

using namespace host;
using namespace state_cache;

// Every force flag set at start: the first call of each setter reaches the
// device.
constexpr RenderStateCache make_start_cache() {
    RenderStateCache c{};
    for (u32& f : c.force) f = 1;
    return c;
}
constinit RenderStateCache state_cache::g_render_state_cache = make_start_cache();

namespace {

// True when the value must go to the device; records it.
bool changes(CachedState s, u32 value) {
    RenderStateCache& c = g_render_state_cache;
    if (!g_d3d_device) return false;
    if (!c.force[s] && c.value[s] == value) return false;
    c.value[s] = value;
    c.force[s] = 0;
    return true;
}

void render_state(u32 state, u32 value) { g_d3d_device->set_render_state(state, value); }
void stage_state(u32 type, u32 value) { g_d3d_device->set_texture_stage_state(0, type, value); }

// The operation with the select-argument-2 fall-back, through the cached
// op-state and argument setters of one channel (alpha or colour).
void set_op_with_fallback(u32 op, void (*op_state)(u32), void (*arg1)(u32), void (*arg2)(u32)) {
    if (g_texture_op_caps & D3DTEXOPCAPS_SELECTARG2) {
        op_state(op);
    } else if (op == D3DTOP_SELECTARG1) {
        arg1(D3DTA_TEXTURE);
        arg2(D3DTA_DIFFUSE);
        op_state(D3DTOP_SELECTARG1);
    } else if (op == D3DTOP_SELECTARG2) {
        arg1(D3DTA_DIFFUSE);
        arg2(D3DTA_TEXTURE);
        op_state(D3DTOP_SELECTARG1);
    } else {
        op_state(D3DTOP_MODULATE);
    }
}

}  // namespace

void state_cache::set_cached(CachedState s, u32 value) {
    if (!changes(s, value)) return;
    switch (s) {
        case kAlphaBlending:
            render_state(D3DRENDERSTATE_ALPHABLENDENABLE, value != 0);
            render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
            break;
        case kSrcBlend: render_state(D3DRENDERSTATE_SRCBLEND, value); break;
        case kDestBlend: render_state(D3DRENDERSTATE_DESTBLEND, value); break;
        case kShadeMode: render_state(D3DRENDERSTATE_SHADEMODE, value); break;
        case kSpecular: render_state(D3DRENDERSTATE_SPECULARENABLE, value); break;
        case kAlphaOp: set_op_with_fallback(value, set_alpha_op_state, set_alpha_arg1, set_alpha_arg2); break;
        case kAlphaOpState: stage_state(D3DTSS_ALPHAOP, value); break;
        case kAlphaArg1: stage_state(D3DTSS_ALPHAARG1, value); break;
        case kAlphaArg2: stage_state(D3DTSS_ALPHAARG2, value); break;
        case kColourOp: set_op_with_fallback(value, set_colour_op_state, set_colour_arg1, set_colour_arg2); break;
        case kColourOpState: stage_state(D3DTSS_COLOROP, value); break;
        case kColourArg1: stage_state(D3DTSS_COLORARG1, value); break;
        case kColourArg2: stage_state(D3DTSS_COLORARG2, value); break;
        default: break;
    }
}

void set_blend_mode(u32 mode) {
    switch (mode) {
        case 0:
            set_src_blend(D3DBLEND_SRCALPHA);
            set_dest_blend(D3DBLEND_INVSRCALPHA);
            break;
        case 1:
            set_src_blend(D3DBLEND_ONE);
            set_dest_blend(D3DBLEND_SRCALPHA);
            break;
        case 3:
            set_src_blend(D3DBLEND_SRCALPHA);
            set_dest_blend(D3DBLEND_ONE);
            break;
        default:  // 2: subtractive, drawn in passes by the drawers
            break;
    }
}

void set_depth_test(u32 on) {
    if (!g_d3d_device) return;
    render_state(D3DRENDERSTATE_ZWRITEENABLE, on ? 1 : 0);
    render_state(D3DRENDERSTATE_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE);
    render_state(D3DRENDERSTATE_ZFUNC, on ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
}

void render_state_cache_force() {
    for (u32& f : g_render_state_cache.force) f = 1;
}
