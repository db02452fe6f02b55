/*
 * Defines the shared records; the settings start at the new-save defaults.
 */
#include "game/runtime/records.h"

SettingsBlock g_settings = kSettingsDefaults;
u8 g_save_image[kSaveImageSize];
i8 g_card_status = 0;
