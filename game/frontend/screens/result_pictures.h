// The pictures of the results set's pack ("rslt/result.bin") that the
// end-of-game screen draws: where each lies and its colour table. Rows are
// named by the enum; the cells match the pack the project writes
// (tools/result_packs.h), which a cross-check test compares.
#pragma once
#include "game/draw2d/sprite_pair.h"

enum ResultPicture : u16 {
    kPicLabelName,       // label 0
    kPicLabelScore,      // 1
    kPicLabelBest,       // 2
    kPicLabelTop,        // 3
    kPicLabelGauge,      // 4
    kPicLabelGrades,     // 5
    kPicLabelArea,       // 9
    kPicLabelLaunches,   // 10
    kPicLabelTimes,      // 11
    kPicLabelLockRatio,  // 12
    kPicLabelAreas,      // 14
    kPicMarker,
    kPicNewRecord,
    kPicMedalBase,
    kPicMedal,
    kPicMap,
    kPicMapRoute,
    kPicTitleLeft,
    kPicTitleRight,
    kPicPlayer,
    kPicTickerLeft,
    kPicTickerRight,
    kPicBannerTop,
    kPicBannerTopRight,
    kPicBannerLeft,
    kPicBannerRight,
    kPicBackLeft,
    kPicBackRight,
    kPicShips,  // five ships side by side, one cell apart
    kResultPictureCount,
};

inline constexpr u16 kClutLabels = 0x40B3, kClutGrades = 0x40B6, kClutShips = 0x40B7, kClutNewRecord = 0x40BA,
              kClutBack = 0x4030, kClutMapA = 0x49F0, kClutMapB = 0x4A30;
inline constexpr u16 kPageLabels = 0x08, kPagePictures = 0x09, kPageMap = 0x8C, kPageBanner = 0x0E, kPageBackLeft = 0x18,
              kPageBackRight = 0x19;

extern const SpriteImage g_result_pictures[kResultPictureCount];

// The special mode's final results: the picture that says how the game
// ended, 256 x 80, each in a page and with a colour table of its own.
enum EndPicture : u16 {
    kEndPictureNotCompleted,
    kEndPictureCompleted,
    kEndPictureCount,
};
extern const SpriteImage g_end_pictures[kEndPictureCount];
