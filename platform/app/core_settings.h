// The core settings file "zglCore.ini" (section ZGLCORE): display and debug
// switches read once at start-up into g_zgl_core_flags.
#pragma once
#include <string>
#include "host/types.h"

// Bits of g_zgl_core_flags (only ever set).
inline constexpr u32 kCoreAllDevicePass = 0x01;  // accept a device that cannot render in 16 bits
inline constexpr u32 kCoreDispFps = 0x02;        // draw the statistics line
inline constexpr u32 kCoreSmallTexture256 = 0x08;  // SmallTexure=1: textures at most 256 × 256
inline constexpr u32 kCoreSmallTexture128 = 0x10;  // SmallTexure=2: textures at most 128 × 128
inline constexpr u32 kCoreDispVersion = 0x20;    // draw the version text
inline constexpr u32 kCoreUseZBuffer = 0x80;     // a Z-buffer even where a W-buffer is offered

extern u32 g_zgl_core_flags;

// Stores the full path of `name` ("zglCore.ini" when null) against the
// current folder; returns its length (0 on failure, and the required size
// without storing when it exceeds the 256-character buffer).
u32 core_ini_path_init(const char* name);
// The stored path (empty before core_ini_path_init).
const std::string& core_ini_path();
// Reads the switches into g_zgl_core_flags (ORs; never clears).
void read_core_ini();
