/*
 * Works out a game's stage order, music list, area levels and after-stage screens from its mode
 * and route. Stages and music are parallel lists read by the same index, so a change to the order
 * of one must be made in the other. The functions keep no state, and the music pointer refers to
 * constant tables that need no freeing.
 */
#include "game/flow/stage_sequence.h"
#include "game/runtime/stage_ids.h"

#include <algorithm>
#include <iterator>

const u8 g_special_sequence[kStageSequenceLength] = {1, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 8, 9, 19};
const u8 g_special_music[kStageSequenceLength] = {39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 0, 50, 0};

// The tenth entry (stage 19's, which plays none) is read as 0.
const u8 g_original_music[4][kOriginalMusicLength] = {
    {35, 5, 6, 7, 8, 9, 10, 0, 29, 0},     // areas 2 and 6
    {36, 11, 12, 13, 14, 15, 16, 0, 29, 0},  // area 3
    {38, 23, 24, 25, 26, 27, 28, 0, 29, 0},  // area 4
    {37, 17, 18, 19, 20, 21, 22, 0, 29, 0},  // area 5
};

namespace {

const u8* original_music_for(u8 first_area) {
    switch (first_area) {
    case 3: return g_original_music[1];
    case 4: return g_original_music[2];
    case 5: return g_original_music[3];
    default: return g_original_music[0];
    }
}

bool area_stage(i32 stage) { return (stage >= kStage2 && stage <= kStage6) || stage == kStage8; }

}  // namespace

StageSequence stage_sequence_build(u8 mode, const RouteRow& route) {
    StageSequence s = {};
    if (mode == kGameModeSpecial) {
        std::copy(std::begin(g_special_sequence), std::end(g_special_sequence), s.stages);
        s.music = g_special_music;
        s.music_length = kStageSequenceLength;
        return s;
    }
    const u8 a1 = route.stages[1], a2 = route.stages[2], a3 = route.stages[3];
    // Route entries 2, 3 and 5 give 1, 2, 12, 3, 13, 5, 15, 8, 9, 19. The entries after these stay
    // 0.
    const u8 original[kOriginalStages] = {1, a1, u8(a1 + 10), a2, u8(a2 + 10), a3, u8(a3 + 10), 8, 9, 19};
    std::copy(std::begin(original), std::end(original), s.stages);
    s.music = original_music_for(a1);
    s.music_length = kOriginalMusicLength;
    return s;
}

i16 area_level_at(u32 index, u8 mode) {
    const u32 top = mode == kGameModeSpecial ? 7 : 5;
    // Integer division gives an area stage and its boss stage one level: indexes 1 and 2 both give
    // 2, indexes 3 and 4 both give 3.
    return i16(std::min((index + 1) / 2 + 1, top));
}

AfterStage after_stage_screens(u8 mode, i32 stage) {
    const bool special = mode == kGameModeSpecial;
    if (stage == kStage1) return {kAfterLoading, false};
    if (area_stage(stage)) return {kAfterGenerating, false};
    // Tested before boss_stage, so stage 9 gets this answer whatever that test says.
    if (stage == kStage9) return {kAfterGenerating, true};
    if (boss_stage(stage)) return {special ? kAfterLoading : kAfterResults, true};
    return {kAfterNone, false};
}
