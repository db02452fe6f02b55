// The tables of the menu copies: the class tables, the part groups of the
// option screens and the card screens, and the three message tables.
#pragma once
#include "game/frontend/screens/menu_objects.h"

// The class tables (menu_objects.cpp) and the rows of the option screens
// (their sources).
extern const MenuClassEntry g_option_classes[kOptionClassCount];
extern const MenuClassEntry g_dialog_classes[kDialogClassCount];
extern const MenuClassRow g_main_menu_class;
extern const MenuClassRow g_key_config_class;
extern const MenuClassRow g_game_options_class;
extern const MenuClassRow g_data_screen_class;
extern const MenuClassRow g_sound_screen_class;
extern const MenuClassRow g_profile_list_class;
extern const MenuClassRow g_profile_editor_class;
extern const MenuClassRow g_card_operation_class;
// The rows that no code creates: an object of theirs ends at once.
extern const MenuClassRow g_unused_screen_class;

// Part flag of the layout tables: x is the centre of the part, not its left
// edge.
inline constexpr u16 kPartCentreX = 0x04;

// ---- Option mode ------------------------------------------------------------

enum OptionGroup : u8 {
    kGrpMainHeading,
    kGrpMainItems,     // the six items in item order
    kGrpMainMarks,     // mark 1 (unlocks), mark 2 (gallery)
    kGrpKeyHeading,
    kGrpKeyButtons,    // the eight button names in slot order
    kGrpKeyValues,     // per slot four values: none, shot, lock, special
    kGrpKeyHelp,
    kGrpGameHeading,
    kGrpGameLabels,    // rows 0-5
    kGrpGameValues,    // difficulty 0-4, vibration 0-2, PIKA 0-1, medals, assist 0-1
    kGrpDataHeading,
    kGrpDataRows,      // LOAD, SAVE, profile, AUTO SAVE
    kGrpDataValues,    // auto save off, on
    kGrpSoundHeading,
    kGrpSoundRows,
    kGrpProfileHeading,
    kGrpProfileNew,    // "new" at each of the eight list positions
    kGrpEditorLabels,
    kGrpEditorButtons, // DELETE, OK
    kGrpChoiceYesNo,
    kGrpChoiceNoYes,
    kGrpChoiceOnOff,
    kGrpMsgAskLoad,
    kGrpMsgAskSave,
    kGrpMsgAskAutoSave,
    kGrpMsgCardUnusable,
    kGrpMsgNotFormatted,
    kGrpMsgFormatting,
    kGrpMsgFormatFailed,
    kGrpMsgCannotFormat,
    kGrpMsgCardError,
    kGrpMsgPdaError,
    kGrpMsgSaveExists,
    kGrpMsgSaving,
    kGrpMsgSaved,
    kGrpMsgNotSaved,
    kGrpMsgLoading,
    kGrpMsgLoaded,
    kGrpMsgNotLoaded,
    kGrpMsgNoCard,
    kGrpMsgAskDelete,
    kGrpMsgPdaUnusable,
    kGrpMsgPdaNotFormatted,
    kGrpMsgAskFormat,
    kGrpMsgChecking,
    kGrpMsgDamaged,
    kGrpMsgNoSave,
    kOptionGroupCount,
};
extern const PartGroup g_option_groups[kOptionGroupCount];

// Parts of the screens' lists (indexes into the built lists).
namespace option_parts {
inline constexpr i32 kMainItems = 1, kMainMarks = 7;
inline constexpr i32 kKeyButtons = 1, kKeyValues = 9, kKeyHelp = 41;
inline constexpr i32 kGameLabels = 1, kGameDifficulty = 7, kGameVibration = 12, kGamePika = 15, kGameMedals = 17,
                     kGameAssist = 18, kGameParts = 20;
inline constexpr i32 kDataRows = 1, kDataAutoSave = 5;
inline constexpr i32 kSoundRows = 1;
inline constexpr i32 kProfileNew = 1;
inline constexpr i32 kEditorLabels = 0, kEditorDelete = 5, kEditorOk = 6;
}  // namespace option_parts

// The option mode's messages.
enum OptionMessage : u8 {
    kMsgAskLoad = 0,
    kMsgAskSave = 1,
    kMsgAskAutoSave = 3,
    kMsgSaveStatus7 = 6,
    kMsgNotFormatted = 7,
    kMsgFormatting = 8,
    kMsgFormatFailed1 = 10,
    kMsgFormatFailed = 11,
    kMsgCardError = 12,
    kMsgPdaError = 13,
    kMsgSaveExists = 15,
    kMsgWriting = 16,
    kMsgSaved = 17,
    kMsgNotSaved = 18,
    kMsgReading = 19,
    kMsgLoaded = 20,
    kMsgNotLoaded = 21,
    kMsgNoCard = 25,
    kMsgAskDelete = 27,
    kMsgPdaUnusable = 28,
    kMsgPdaNotFormatted = 29,
    kMsgAskFormat = 30,
    kMsgChecking = 32,
    kMsgDamaged = 36,
    kMsgNoSave = 37,
    kOptionMessageCount = 39,
};
extern const MessageRow g_option_messages[kOptionMessageCount];

// ---- Card dialogs -------------------------------------------------------------

enum CardGroup : u8 {
    kCardGrpChoiceYesNo,
    kCardGrpChoiceNoYes,
    kCardGrpNotFormatted,
    kCardGrpReadError,
    kCardGrpPdaReadError,
    kCardGrpStartingWithout,
    kCardGrpPdaNotFormatted,
    kCardGrpLoading,
    kCardGrpDamaged,
    kCardGrpAskRetry,
    kCardGrpUnusable,
    kCardGrpFormatting,
    kCardGrpFormatFailed,
    kCardGrpCannotFormat,
    kCardGrpWriteError,
    kCardGrpPdaWriteError,
    kCardGrpSaveExists,
    kCardGrpSaving,
    kCardGrpSaved,
    kCardGrpNotSaved,
    kCardGrpNoCard,
    kCardGrpPdaUnusable,
    kCardGrpAskFormat,
    kCardGrpChecking,
    kCardGrpStartupFirst,   // the two parts of the first start-up picture
    kCardGrpStartupSecond,  // ... of the second
    kCardGroupCount,
};
extern const PartGroup g_card_groups[kCardGroupCount];

inline constexpr u32 kLoadMessageCount = 7;
inline constexpr u32 kSaveMessageCount = 17;
extern const MessageRow g_load_messages[kLoadMessageCount];
extern const MessageRow g_save_messages[kSaveMessageCount];
