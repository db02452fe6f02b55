// The option mode's state and the pieces its screens share. The screens are
// menu objects of the option copy (classes 9-19, menu_objects.h); each ends
// itself and hands over through OptionModeState::request.
#pragma once
#include "game/frontend/records.h"
#include "game/frontend/screens/menu_objects.h"
#include "game/runtime/records.h"
#include "host/types.h"

inline constexpr u32 kSavedCopySize = sizeof(ProfileRecord) * kProfileCount + sizeof(SettingsBlock);
static_assert(kSavedCopySize == 1116);

// OptionModeState::request.
inline constexpr u8 kRequestNone = 0, kRequestItemChosen = 1, kRequestMainMenu = 2;
// OptionModeState::card_result.
inline constexpr u8 kCardFlowRunning = 0, kCardFlowFinished = 1, kCardFlowAgain = 2, kCardFlowAgainUnasked = 3;

enum MainItem : i8 { kItemKeyConfig, kItemGameOptions, kItemData, kItemSound, kItemGallery, kItemExit, kMainItemCount };

// Zeroed when the mode starts.
struct OptionModeState {
    i8 main_item;
    i8 game_row, sound_row, data_row;  // kept between visits within one run of the mode
    u8 voice_test, bgm_test;           // the sound test's numbers, kept between visits
    u8 request;
    u8 card_result;
    u8 exit_prompt;                    // 1 while the exit save prompt runs
    u8 voice_loaded;                   // the sound test has played a voice since its screen opened
    MenuRect zoom_start;               // the zoom source of the next message window
    u8 gallery_index;                  // the gallery's current picture
    ProfileRecord edit_copy;           // the profile being edited
    u8 saved_copy[kSavedCopySize];     // g_profiles and g_settings at the start or at the last save
};
extern OptionModeState g_option_mode;

// The current records as the saved copy holds them.
void option_saved_copy_take();
bool option_records_changed();

// Opening and closing, common to the main menu and the settings screens.
struct ScreenBase {
    MenuObject head;
    Ptr32<PartList> parts;
    Ptr32<MenuObject> blink;
    Ptr32<TextLines> text;
    i16 t;
    u8 phase;
    u8 heading_parts;   // parts [0, n) slide in from the right, the rest from above
    u8 busy;            // a flow or a question of the screen runs: it takes no keys
};
// Phases of ScreenBase.
inline constexpr u8 kScreenOpening = 0, kScreenInput = 1, kScreenClosing = 2;

// Builds the list, the panel and the blink (on parts [blink_first, + blink_n)).
void screen_begin(ScreenBase* s, const u8* groups, i32 heading_parts, i32 blink_first, i32 blink_n);
// One frame of the opening; true once the screen takes input.
bool screen_opening(ScreenBase* s);
// True while a screen of the class (main menu or a settings screen) takes
// keys: it has opened and runs no flow or question of its own.
bool option_screen_ready(u32 class_id);
// Ends the panel and the blink.
void screen_close(ScreenBase* s);
// True once the screen is the only object left: its packets are freed.
bool screen_closed(ScreenBase* s);

// The card-operation flows (class 19): loading, saving (without the save
// question when unasked) and, from a save that found the card unformatted,
// formatting. Each ends with OptionModeState::card_result set.
enum CardFlow : u8 { kFlowLoad, kFlowSave, kFlowFormat };
MenuObject* card_operation_start(CardFlow flow, bool unasked);
// The profile list (class 15) with a preselected entry (-1 none).
MenuObject* profile_list_start(i32 preselected);

// The zoom source of the exit prompt's first window.
inline constexpr MenuRect kExitPromptZoom = {0, 60, 40, 10};
