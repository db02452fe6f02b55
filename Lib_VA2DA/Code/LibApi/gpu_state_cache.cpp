/*
 * Keeps repeated state values from costing device calls and replaces texture operations the device
 * lacks. The header's inline setters call set_changed only for a new value or a set force flag; it
 * records the value, then chooses at compile time between a special case and the kDeviceState
 * table. Alpha and colour operations are cached twice, as requested and as sent, because the
 * fall-back goes through the cache again. Blend modes use the cached setters, while the depth
 * switch bypasses them.
 */
#include "Lib_VA2DA/Code/LibApi/gpu_state_cache.h"

#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "host/d3d.h"
#include "platform/display/display_device.h"

using namespace host;
using namespace state_cache;

namespace {

// Every force flag set at start: the first call of each setter reaches the
// device.
constexpr RenderStateCache make_start_cache() {
    RenderStateCache c{};
    for (u32& f : c.force) f = 1;
    return c;
}

// Neither helper tests g_d3d_device, so callers must return first when it is null.
void render_state(u32 state, u32 value) { g_d3d_device->set_render_state(state, value); }
void stage_state(u32 type, u32 value) { g_d3d_device->set_texture_stage_state(0, type, value); }

// The operation with the select-argument-2 fall-back, through the cached
// op-state and argument states of one channel (alpha or colour).
template <CachedState OpState, CachedState Arg1, CachedState Arg2>
void set_op_with_fallback(u32 op) {
    if (g_texture_op_caps & D3DTEXOPCAPS_SELECTARG2) {
        set<OpState>(op);
    } else if (op == D3DTOP_SELECTARG1) {
        set<Arg1>(D3DTA_TEXTURE);
        set<Arg2>(D3DTA_DIFFUSE);
        set<OpState>(D3DTOP_SELECTARG1);
    } else if (op == D3DTOP_SELECTARG2) {
        // With the arguments swapped, selecting the first yields the diffuse colour, as SELECTARG2
        // would with the order texture, diffuse.
        set<Arg1>(D3DTA_DIFFUSE);
        set<Arg2>(D3DTA_TEXTURE);
        set<OpState>(D3DTOP_SELECTARG1);
    } else {
        // A product is the same in either order, so arguments left swapped by an earlier
        // SELECTARG2 do not alter it.
        set<OpState>(D3DTOP_MODULATE);
    }
}

// The device state that each plain cached state sets: a render state, or a
// texture-stage state of stage 0. (Alpha blending and the two operations
// set more, below.)
struct DeviceState {
    bool stage;
    u32 state;
};
// Indexed by CachedState: a state without an entry would be zeroed and taken for render state 0.
// The entries for alpha blending and the two requested operations are not read, as set_changed
// handles those first.
constexpr DeviceState kDeviceState[kCachedStateCount] = {
    [kAlphaBlending] = {false, D3DRENDERSTATE_ALPHABLENDENABLE},
    [kSrcBlend] = {false, D3DRENDERSTATE_SRCBLEND},
    [kDestBlend] = {false, D3DRENDERSTATE_DESTBLEND},
    [kShadeMode] = {false, D3DRENDERSTATE_SHADEMODE},
    [kSpecular] = {false, D3DRENDERSTATE_SPECULARENABLE},
    [kAlphaOp] = {true, D3DTSS_ALPHAOP},
    [kAlphaOpState] = {true, D3DTSS_ALPHAOP},
    [kAlphaArg1] = {true, D3DTSS_ALPHAARG1},
    [kAlphaArg2] = {true, D3DTSS_ALPHAARG2},
    [kColourOp] = {true, D3DTSS_COLOROP},
    [kColourOpState] = {true, D3DTSS_COLOROP},
    [kColourArg1] = {true, D3DTSS_COLORARG1},
    [kColourArg2] = {true, D3DTSS_COLORARG2},
};

}  // namespace

// Initialised at compile time, so the force flags are already 1 for any setter that runs during
// static initialisation.
constinit RenderStateCache state_cache::g_render_state_cache = make_start_cache();

template <CachedState S>
void state_cache::set_changed(u32 value) {
    if (!g_d3d_device) return;
    // For an operation this holds the request, not what is sent: SELECTARG2 without device support
    // leaves kAlphaOp at SELECTARG2 and kAlphaOpState at SELECTARG1.
    g_render_state_cache.value[S] = value;
    g_render_state_cache.force[S] = 0;
    if constexpr (S == kAlphaBlending) {
        render_state(D3DRENDERSTATE_ALPHABLENDENABLE, value != 0);
        render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
    } else if constexpr (S == kAlphaOp) {
        set_op_with_fallback<kAlphaOpState, kAlphaArg1, kAlphaArg2>(value);
    } else if constexpr (S == kColourOp) {
        set_op_with_fallback<kColourOpState, kColourArg1, kColourArg2>(value);
    } else if constexpr (kDeviceState[S].stage) {
        stage_state(kDeviceState[S].state, value);
    } else {
        render_state(kDeviceState[S].state, value);
    }
}
// The template body is visible only here while the inline setters are used elsewhere, so a new
// state needs its own line or linking fails.
template void state_cache::set_changed<kAlphaBlending>(u32);
template void state_cache::set_changed<kSrcBlend>(u32);
template void state_cache::set_changed<kDestBlend>(u32);
template void state_cache::set_changed<kShadeMode>(u32);
template void state_cache::set_changed<kSpecular>(u32);
template void state_cache::set_changed<kAlphaOp>(u32);
template void state_cache::set_changed<kAlphaOpState>(u32);
template void state_cache::set_changed<kAlphaArg1>(u32);
template void state_cache::set_changed<kAlphaArg2>(u32);
template void state_cache::set_changed<kColourOp>(u32);
template void state_cache::set_changed<kColourOpState>(u32);
template void state_cache::set_changed<kColourArg1>(u32);
template void state_cache::set_changed<kColourArg2>(u32);

// The weights come from the alpha of the 4-4-4-4 texels: a masked texel has 8 of 15 in mode 0,
// about half, and 4 of 15 in mode 3, about a quarter.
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

// The old values stay but are ignored while the flags are set. Nothing is sent from here; each
// state waits for its setter's next call.
void render_state_cache_force() {
    for (u32& f : g_render_state_cache.force) f = 1;
}
