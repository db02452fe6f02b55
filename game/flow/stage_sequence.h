// The stage sequence of a game: which stages are played in which order,
// their music and area levels, and the screens shown after each stage.
//
// The original mode plays stage 1, the three areas of the chosen route (the
// area's first stage a, then its boss stage a + 10), the final stages 8 and
// 9 and the last stage 19; its music list is chosen by the route's first
// area. The special mode plays all five areas in a fixed order.
#pragma once
#include "game/runtime/game_state.h"
#include "host/types.h"

// Music lists: the track by stage index; stages 8 and 19 play none.
inline constexpr u32 kOriginalStages = 10;
inline constexpr u32 kOriginalMusicLength = 10;
extern const u8 g_special_sequence[kStageSequenceLength];
extern const u8 g_special_music[kStageSequenceLength];
// By the route's first area: areas 2 and 6, 3, 4, 5.
extern const u8 g_original_music[4][kOriginalMusicLength];

// The game's sequence (unused entries 0) and its music list.
struct StageSequence {
    u8 stages[kStageSequenceLength];
    const u8* music;
    u32 music_length;
};
StageSequence stage_sequence_build(u8 mode, const RouteRow& route);

// min((index + 1) / 2 + 1, 5) in the original mode, min(..., 7) in the
// special mode.
i16 area_level_at(u32 index, u8 mode);

enum AfterStageScreen : u8 {
    kAfterNone,
    kAfterLoading,
    kAfterGenerating,
    kAfterResults,
};
struct AfterStage {
    AfterStageScreen screen;
    bool closing_bands;
};
// What follows a stage that ended normally.
AfterStage after_stage_screens(u8 mode, i32 stage);
