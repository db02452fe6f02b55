// Device textures and cached device states: the eight texture-format slots
// the device offers, size fitting to the device's rules and SmallTexure,
// texture surfaces in a slot's format, a texture binding that skips repeated
// calls, a release for device objects, and the cache of 33 device states
// whose snapshot the display takes around a mode change. Main thread only.
#pragma once
#include <array>
#include "host/d3d.h"
#include "host/types.h"

// Texture-format slots; the numbers are also g_primary_format's classes.
inline constexpr u32 kTextureFormatSlots = 8;
extern host::PixelFormat g_texture_formats[kTextureFormatSlots];

// The device's enumeration callback: files each format into its slot.
host::HResult texture_format_callback(host::PixelFormat* format, void* context);
// True when slot 6 (4-4-4-4) has a format.
bool texture_formats_enumerate();
// The size the device accepts for a requested one.
void texture_fit_size(u32 width, u32 height, u32* out_width, u32* out_height);
// A width × height texture surface in a slot's format, or null.
host::Surface* texture_surface_create(u32 width, u32 height, u32 slot);
host::Surface* texture_surface_create_from_desc(host::SurfaceDesc* desc);
// −1 when `surface` is the one this call bound last (nothing done), else the
// result of SetTexture. The remembered surface is held by a reference.
i32 set_texture_cached(u32 stage, host::Surface* surface);
// Drops the remembered surface (the device is being released).
void set_texture_cached_forget();
// −1 for null, else the object's new reference count.
i32 com_release(host::ComObject* object);

// The cache: the 20 render states, then the 13 stage-0 states, in this order.
inline constexpr u32 kCachedStateCount = 33;
inline constexpr u32 kNoStateValue = 0x7FFFFFFF;
extern const u32 g_cached_render_states[20];
extern const u32 g_cached_stage_states[13];
extern u32 g_device_state_cache[kCachedStateCount];

// The twelve cached stage-0 setters, MINFILTER to BORDERCOLOR: each calls
// the device only when the value differs from the cached one.
void cached_tss_min_filter(u32 value);
void cached_tss_mip_filter(u32 value);
void cached_tss_color_op(u32 value);
void cached_tss_color_arg1(u32 value);
void cached_tss_color_arg2(u32 value);
void cached_tss_alpha_op(u32 value);
void cached_tss_alpha_arg1(u32 value);
void cached_tss_alpha_arg2(u32 value);
void cached_tss_address(u32 value);
void cached_tss_address_u(u32 value);
void cached_tss_address_v(u32 value);
void cached_tss_border_color(u32 value);

// A snapshot: the 33 cached values in cache order.
using DeviceStateBlock = std::array<u32, kCachedStateCount>;
DeviceStateBlock device_states_snapshot();
void device_states_apply(const DeviceStateBlock& block);

// Tests: empties the format slots, the state cache and the remembered texture.
void device_textures_reset();
