// The dynamic rank: a difficulty level that rises with the player's scoring
// and that many enemies read through g_rank.
//
// The rank is kept 16 times finer than g_rank: a base that the scoring
// raises in steps, plus a bias (a death lowers it; it drifts back to 0 by
// one every 64 frames), clamped to the stage's floor and ceiling. Points
// reach it in two ways: the scoring code hands them over as they are made
// (rank_points_add), and while ship type 2's homing volley flies its tally
// is followed, 202,500 points for every 250,000 it gains. Points that come
// within 30 frames of each other count as one burst; a burst raises the
// base by a step chosen by its size.
//
// Outside a game g_rank is 64; with difficulty 4, or once the encroachment
// gauge has ended the game, it is 256 and does not move.
#pragma once
#include "host/types.h"

// 0 off (g_rank stays as set), 1 running, 2 only the bias moves (stage 19).
inline constexpr u8 kRankOff = 0, kRankRunning = 1, kRankBiasOnly = 2;

struct RankRow {
    u16 base;    // the rank at the first stage
    u16 growth;  // the ceiling above the base at the last area level
};
// By game mode x 4 + difficulty (0..3).
inline constexpr u32 kRankRows = 8;
extern const RankRow g_rank_table[kRankRows];
// Base steps by burst size.
inline constexpr u32 kRankStepCount = 10;
extern const i16 g_rank_steps[kRankStepCount];

inline constexpr u32 kRankVolleyMark = 250000;    // tally gain that counts as one volley step
inline constexpr u32 kRankVolleyPoints = 202500;  // points of one such step
inline constexpr i16 kRankBiasFloor = -256;

struct RankState {
    u8 mode;
    u16 base, floor, ceiling;  // rank x 16
    u32 pending;               // points handed over this frame
    u32 accumulated;           // points of the burst in progress
    u8 timer;                  // quiet frames of the burst
    u32 tracked, last_mark;    // the homing volley's tally and its last step
    i16 bias;
};
extern RankState g_rank_state;

// Per stage (stage reset).
void rank_stage_init();
// Once a frame (stage update).
void rank_update();
// Adds the points (negative: none) to the pending points.
void rank_points_add(i32 points);
// bias = max(bias + delta, -256).
void rank_bias_add(i32 delta);
