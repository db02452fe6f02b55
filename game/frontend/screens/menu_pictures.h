// The pictures of the option mode and the memory-card screens: where each
// lies in its texture set ("opt/opt.bin", "rslt/autosave.bin", and the two
// start-up pictures "tim/t_sig.bin" and "tim/t_mark.bin"), and the colour
// tables the screens draw them with. Rows are named by the enums; the cells
// match the packs the project writes (tools/menu_pictures.h), which a
// cross-check test compares.
#pragma once
#include "game/frontend/screens/menu_objects.h"

enum OptionPicture : u16 {
    kPicPattern,
    kPicOption,
    kPicKeyConfig,
    kPicGameOptions,
    kPicData,
    kPicSound,
    kPicGallery,
    kPicExit,
    kPicNewMark,
    kPicCircle,
    kPicCross,
    kPicTriangle,
    kPicSquare,
    kPicL1,
    kPicL2,
    kPicR1,
    kPicR2,
    kPicNoAction,
    kPicShot,
    kPicLock,
    kPicSpecial,
    kPicStartDone,
    kPicSelectDefault,
    kPicLives,
    kPicDifficulty,
    kPicVibration,
    kPicPika,
    kPicMedals,
    kPicGaugeAssist,
    kPicEasy,
    kPicNormal,
    kPicHard,
    kPicVeryHard,
    kPicMaximum,
    kPicOff,
    kPicSoft,
    kPicOn,
    kPicComplete,
    kPicLoad,
    kPicSave,
    kPicProfile,
    kPicAutoSave,
    kPicVoiceTest,
    kPicBgmTest,
    kPicSeVolume,
    kPicBgmVolume,
    kPicNewProfile,
    kPicName,
    kPicBestScore,
    kPicLaunches,
    kPicDelete,
    kPicOk,
    kPicAllMedals,
    kPicCardBonus,
    kPicYes,
    kPicNo,
    kPicAskLoad,
    kPicAskSave,
    kPicAskAutoSave,
    kPicCardUnusable,
    kPicNotFormatted,
    kPicFormatting,
    kPicFormatFailed,
    kPicCannotFormat,
    kPicCardError,
    kPicPdaError,
    kPicSaveExists,
    kPicAskOverwrite,
    kPicSaving,
    kPicDoNotRemove,
    kPicSaved,
    kPicNotSaved,
    kPicLoading,
    kPicLoaded,
    kPicNotLoaded,
    kPicNoCard,
    kPicAskDelete,
    kPicPdaUnusable,
    kPicPdaNotFormatted,
    kPicAskFormat,
    kPicDataLost,
    kPicChecking,
    kPicDamaged,
    kPicNoSave,
    kOptionPictureCount,
};

enum CardPicture : u16 {
    kCardYes,
    kCardNo,
    kCardLoading,
    kCardNotFormatted,
    kCardReadError,
    kCardPdaReadError,
    kCardStartingWithout,
    kCardPdaNotFormatted,
    kCardDamaged,
    kCardAskRetry,
    kCardUnusable,
    kCardFormatting,
    kCardFormatFailed,
    kCardCannotFormat,
    kCardWriteError,
    kCardPdaWriteError,
    kCardSaveExists,
    kCardAskOverwrite,
    kCardSaving,
    kCardDoNotRemove,
    kCardSaved,
    kCardNotSaved,
    kCardNoCard,
    kCardPdaUnusable,
    kCardAskFormat,
    kCardChecking,
    kCardPictureCount,
};

// The start-up pictures: two parts each.
enum StartupPicture : u16 {
    kStartupTitle,
    kStartupSubtitle,
    kStartupAutoSave,
    kStartupSaves,
    kStartupPictureCount,
};

extern const PictureCell g_option_pictures[kOptionPictureCount];
extern const PictureCell g_card_pictures[kCardPictureCount];
extern const PictureCell g_startup_pictures[kStartupPictureCount];

// Colour tables of the sets (besides kClutBlink, kClutCurrent and kClutItem);
// a table + kPartDimClut is its dimmed copy.
inline constexpr u16 kClutText = 0x44F2;
inline constexpr u16 kClutHeading = 0x4532;
inline constexpr u16 kClutValue = 0x44F3;
inline constexpr u16 kClutPattern = 0x4533;
inline constexpr u16 kClutTitle = 0x44F4;
