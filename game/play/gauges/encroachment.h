// The encroachment gauge and the stage's enemy tallies.
//
// Every enemy that comes on stage raises the gauge's target by its type's
// weight times a factor of the tier; every enemy destroyed lowers both the
// target and the shown gauge, which moves toward the target each frame. At
// 100 % the original mode ends the game after the stage and stops all
// further spawning; the special mode costs 1,000 points every full frame.
// The gauge's level selects a tier (0..2, 2 = low gauge) that chooses the
// factor tables and the tier blocks of wave scripts.
//
// Units: 65,536 = 1 %; a full gauge is 6,553,600; percents truncate.
// Modes: g_game_mode 1 is the special mode. Any value other than 0 and 1
// follows the special mode in the reset, the update's activity rules, the
// rise rates and the tier thresholds, and the original mode in the factors,
// the target guards, the direct goal and the 100 % rule.
#pragma once
#include "host/types.h"

inline constexpr i32 kGaugeFull = 6553600;
inline constexpr i32 kGaugeTargetMax = 7864320;  // 120 %
inline constexpr i32 kGaugeOnePercent = 65536;

extern i32 g_encroachment;          // shown gauge, 0..kGaugeFull
extern u16 g_encroachment_percent;
extern i32 g_encroachment_target;   // 0..kGaugeTargetMax
extern u16 g_encroachment_target_percent;
extern u8 g_encroachment_tier;

// The rest of the gauge's state.
struct EncroachmentControl {
    i32 direct_target;       // special mode: a goal for a few frames
    u8 direct_flag;
    i16 direct_counter;
    u8 stop;                 // set at 100 % in the original mode: no spawns, no changes
    i16 last_stage_end_state;
};
extern EncroachmentControl g_encroachment_control;

struct EnemyTallies {
    u16 appeared, escaped, destroyed_by_shots, destroyed_by_locks, destroyed;
};
extern EnemyTallies g_enemy_tallies;

void encroachment_reset();
void encroachment_update();
void encroachment_tier_update();

struct EnemyRecord;
void enemy_appeared(EnemyRecord* enemy);
// kill_bits: the result byte of the enemy's collision shape.
void enemy_destroyed_by_shot(EnemyRecord* enemy, u8 kill_bits, u32 unused);
// kill_bits: the hit flags of the enemy's lock-on record.
void enemy_destroyed_by_lock(EnemyRecord* enemy, u8 kill_bits, u32 unused);
void enemy_escaped(EnemyRecord* enemy);
void enemy_escaped_gauge(EnemyRecord* enemy);
void enemy_gauge_lower(EnemyRecord* enemy);

void encroachment_raise(u32 weight);
void encroachment_lower(u32 weight);
void encroachment_target_add(i32 amount);
void encroachment_shown_add(i32 amount);
void encroachment_add_direct(i32 amount);
void encroachment_set(i32 value);

// Linear interpolation in an 11-entry table by steps of `step`, rounded to
// the nearest unit (values from 10 steps on reuse the last segment).
i32 piecewise_lookup(i32 value, const u32 table[11], i32 step);
// Column n after the entry state and the size of an enemy type's row (n = 0:
// the weight); 0 for an unknown type or column.
u32 enemy_type_column(u32 id, i32 n);
