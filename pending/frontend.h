// Placeholders of the front end and presentation screens: task entries.
#pragma once
#include "host/types.h"

void attract_task(void* params, u32 arg);
void ranking_display_task(void* params, u32 arg);
void player_entry_task(void* params, u32 arg);
void select_screen_task(void* params, u32 arg);
void ending_presentation_task(void* params, u32 arg);

// The settings block inside the save image (fields the runtime reads).
struct SettingsBlock {
    u8 key_config[8];     // one byte per button bit 0x01 (L2) .. 0x80 (square)
    i8 display_adjust_x;
    i8 display_adjust_y;
    u8 difficulty;
    u8 vibration;         // 0 off, 1 weak, 2 strong
    u8 se_volume;
    u8 bgm_volume;
    u8 option_flags;
};
extern SettingsBlock g_settings;
// The 2,688-byte save image; its title block starts at offset 4.
extern u8 g_save_image[2688];
// Memory-card operation status: negative while busy, 0 done, positive on failure.
extern i8 g_card_status;
void ranking_places_clear();
