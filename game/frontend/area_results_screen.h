// The area results screen (task body area_results_task, declared with the
// record in game/frontend/records/area_results.h): after the boss stage of
// each area of the original mode it shows the area's encroachment, the boss
// time with the bonus it earns, the network condition (grade and points),
// the next area and the map panel with a gauge bar per area, while the next
// stage loads.
//
// It takes the boss bonus off the real gauge (driving it down over 50
// frames), records the area in g_area_results, awards the grade's points to
// player 1 and sets the encroachment tier for the next area. Its timeline,
// in loop frames: RESULTS 0, ENCROACHMENT 16, BOSS DESTROYED 24, NETWORK
// CONDITION 32, emblem 72, CONNECT 88, band 112, RANK 128. Once the flow
// has set g_interstitial_state to 2 and at least 308 frames have passed,
// phase becomes 1 (the closing wipe starts); 37 frames later done becomes 1
// and g_interstitial_state 0; the wipe sets phase 2 51 frames after phase 1;
// 12 frames later the HUD's gauge is shown again and 3 frames after that the
// task ends.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/panel.h"
#include "host/types.h"

inline constexpr i32 kResultsMinimumFrames = 308;
inline constexpr i32 kResultsDoneDelay = 36;      // countdown after phase 1
inline constexpr i32 kResultsSoundPeriod = 180;
inline constexpr i32 kResultsPointsClock = 110;   // rank clock of the award
inline constexpr i32 kGaugeSegment = 48;          // pixels of an area's bar

// Boss bonus in whole percent (0..20): 20 within the par time of the area
// (30, 50, 70 s by route index), falling by one for each 60 s / 19 after it,
// 0 from 20 s after it; areas outside 2..6 earn none.
i32 area_results_boss_bonus(i32 cleared_area, i32 area_index, u32 boss_time);
// g_encroachment_tier for the next area: 0 from 40 %, 1 from 20 %, else 2.
void area_results_set_tier(i32 whole_percent);
// The CONNECT line's short area name ("" for 0, 7, 8; above 9 as 0).
const char* area_results_short_name(i32 area);
// An area's 48-pixel segment of the gauge row from the reference ramp: the
// first 3 + n ramp pixels, then 45 - n pixels of 0x8008, n growing as the
// percentage falls.
void area_results_gauge_segment(i32 percent, const u16* ramp, u16* out);
// The wipe's lower edge at step c (0..48): 432 (1 - cos(90 (1 - cos(90 c / 48)))).
i32 area_results_wipe_edge(i32 c);

// The BOSS DESTROYED row's pictures in the HUD's first page (kHudPage): the
// time's marks after the minutes (4 x 5) and after the seconds (8 x 5),
// drawn with the time's digits; the bonus line's label (74 x 8) and sign
// (16 x 8), drawn with their own colour table.
struct ResultsPictureCell {
    u8 u, v, w, h;
};
inline constexpr ResultsPictureCell kBossTimeMarks[2] = {{112, 58, 4, 5}, {120, 58, 8, 5}};
inline constexpr ResultsPictureCell kBossBonusLabel = {112, 50, 74, 8}, kBossBonusSign = {192, 50, 16, 8};
inline constexpr u16 kBossBonusImageClut = 0x5039;

// The screen's state in the shared screen work area.
struct ResultsElement {
    i32 counter;               // acts from 0
    u32 mode[2][2];
    PacketSprite glyphs[2][24];
    i32 count;
    i16 x, y, width;           // the label's place and width (its panel's)
    PacketTile bar[2];
};

struct AreaResultsScreen {
    u8 gauge_drive_started;
    u8 award_points;
    i16 frame;
    i16 rank_clock;
    i16 cleared_area, next_area;
    u8 boss_bonus;
    u8 tier_copy;
    i32 encroachment_before;
    i32 encroachment_after;
    i32 condition_points;
    VramRect clip;
    i32 countdown;
    i32 drive_step;            // the real gauge's step, 0..50
    i32 wipe;                  // -1 idle, 0 armed, then the step + 1
    u8 done_reported;
    ResultsElement results, encroachment, boss, condition, connect, area, rank, band, emblem;
    WindowPanel panels[6];
    PacketG4 wipe_stripes[2][4];
    PacketDepthClip wipe_clip[2][2];
    u16 gauge_row[256];
    u16 mask_row[256];
};
