// Placeholders of the console graphics library (Lib_VA2DA/Code/LibApi).
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

void draw_ordering_table(PacketTag* start);
i32 wait_drawing_done(i32 mode);
