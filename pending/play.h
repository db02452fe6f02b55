// Placeholders of the gameplay core: task entries.
#pragma once
#include "host/types.h"

void demo_input_task(void* params, u32 arg);
void player_task(void* params, u32 arg);
void laser_volley_task(void* params, u32 arg);
void wave_task(void* params, u32 arg);

// Copies n 32-bit words.
void copy_words(void* destination, const void* source, i32 n);
