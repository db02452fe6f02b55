// Per-stage feedback services, reset at every stage start: the encroachment
// warning spawner (extra enemies while the gauge stands at 90-99 %), the
// looping charge sound shared by all charging objects, the colour cycling of
// eight stage palettes, the vibration requests and the screen shake. The
// per-frame steps run from the stage update (task 12) and the stage helper
// (task 6).
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// ---- Warning spawner ---------------------------------------------------------

struct WarningSpawner {
    u32 counter;
};
extern WarningSpawner g_warning_spawner;
// The living flyers of each squad slot: a slot is busy while nonzero. The
// spawner sets 5 when it starts a squad there; each flyer of the squad
// lowers it by one when it is freed (never below 0).
inline constexpr u32 kWarningSlots = 2;
extern u16 g_warning_squad_alive[kWarningSlots];
// Spawn parameters of the two slots (bits 24-27 name the slot).
inline constexpr u32 kWarningParameterA = 0x508;
inline constexpr u32 kWarningParameterB = 0x1000508;
inline constexpr u32 kWarningInterval = 300;
inline constexpr u16 kWarningSquadSize = 5;

// The counter and both slots cleared (every stage start).
void warning_spawner_reset();
// While the shown gauge stands at 90-99 %: every 300 frames a warning
// squad (global enemy type 2) into a free slot, slot 0 first.
void warning_spawner_update();

// ---- Charge sound ------------------------------------------------------------

struct ChargeSound {
    i16 chargers;  // charging objects add and remove themselves
    u8 playing;
};
extern ChargeSound g_charge_sound;
void charge_sound_reset();
void charge_sound_update();

// ---- Palette cycling ---------------------------------------------------------

inline constexpr u32 kPulsePalettes = 8;
struct ClutPulse {
    u8 level;  // 1..15
    i16 step;  // +1 or -1
    u16 work[kPulsePalettes][16];
};
extern ClutPulse g_clut_pulse;
// The eight stored ramps (15-bit colours, semi-transparency bit set).
struct PulsePalettes {
    u16 rows[kPulsePalettes][16];
};
extern const PulsePalettes g_pulse_palettes;
void clut_pulse_reset();
// On frames of parity 0: each palette rotated by the level into its row of
// video memory (x 768, y 256 + i), then the level steps between 1 and 15.
void clut_pulse_update();

// ---- Vibration ---------------------------------------------------------------

struct VibrationRequests {
    i16 small_frames;
    u8 big_strength;
    i16 big_frames;
};
extern VibrationRequests g_vibration;
void vibration_reset();
void vibration_update();
// Strength 0 sets the small motor's frames; a nonzero strength replaces the
// big motor's request when it is at least as strong.
void vibration_request(u8 strength, u16 frames);

// ---- Screen shake ------------------------------------------------------------

struct ScreenShake {
    u8 frames;  // 0 = none
    PacketDrawOffset shake[2];    // per display buffer
    PacketDrawOffset restore[2];
};
extern ScreenShake g_screen_shake;
void screen_shake_reset();
// 8 frames, or while one runs 7 or 8 keeping the parity of what is left.
void screen_shake_start();
// Early in the frame: everything sorted into the table is drawn displaced.
void screen_shake_apply();
// The last object step: what lies in entry 0 is drawn unshaken.
void screen_shake_restore();
