// Placeholders of the console graphics library (Lib_VA2DA/Code/LibApi).
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// Texture cache: releases every cached texture.
void texture_cache_flush();

void renderer_reset_states();
void set_cull_mode(u32 mode);
void draw_ordering_table(PacketTag* start);
i32 wait_drawing_done(i32 mode);
