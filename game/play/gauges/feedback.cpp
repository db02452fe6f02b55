/*
 * Runs five small stage services, each with a global struct and its own reset. Other code changes
 * the charger count, requests vibration or starts a shake, and the next per-frame step turns that
 * into a sound, a motor setting or draw-offset packets. The resets must come first: the palette
 * pulse, for one, would stand still from an all-zero state. In each frame the shake's apply step
 * must come before its restore step, which does the counting down.
 */
#include "game/play/gauges/feedback.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/projection.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr i32 kChargeBank = 1, kChargeProgram = 55;

// The ramps' end colours as 5-bit (r, g, b); the entries between rise
// steadily.
struct Ramp {
    u8 first[3], last[3];
};
constexpr Ramp kRamps[kPulsePalettes] = {
    {{0, 0, 0}, {0, 13, 31}},  {{0, 5, 5}, {13, 28, 31}}, {{0, 6, 5}, {0, 31, 18}}, {{0, 3, 0}, {8, 31, 0}},
    {{5, 6, 0}, {24, 31, 0}},  {{6, 4, 0}, {31, 26, 0}}, {{6, 1, 0}, {31, 19, 0}}, {{6, 0, 0}, {31, 3, 0}},
};

consteval PulsePalettes ramps() {
    PulsePalettes out{};
    for (u32 i = 0; i < kPulsePalettes; ++i)
        for (u32 j = 0; j < 16; ++j) {
            u32 c[3];
            // Multiplying before dividing makes entry 0 exactly the first colour and entry 15 the
            // last; blue of row 0 at j = 7 is 31 * 7 / 15 = 14. The unsigned j makes the product
            // unsigned, so no last component may be lower than its first.
            for (u32 k = 0; k < 3; ++k) c[k] = kRamps[i].first[k] + (kRamps[i].last[k] - kRamps[i].first[k]) * j / 15;
            out.rows[i][j] = u16(0x8000 | c[0] | c[1] << 5 | c[2] << 10);
        }
    return out;
}

constexpr i16 kPulseRowX = 768, kPulseRowY = 256;

// The current draw environment's offset plus (dx, dy) into a packet.
void offset_packet(PacketDrawOffset* p, i32 dx, i32 dy) {
    const DrawEnvironment& env = g_draw_envs[g_draw_buffer & 1];
    const PacketXY xy{i16(env.offset_x + dx), i16(env.offset_y + dy)};
    init_draw_offset_packet(p, &xy);
}

}  // namespace

const PulsePalettes g_pulse_palettes = ramps();

WarningSpawner g_warning_spawner = {};
ChargeSound g_charge_sound = {};
ClutPulse g_clut_pulse = {};
VibrationRequests g_vibration = {};
ScreenShake g_screen_shake = {};

u16 g_warning_squad_alive[kWarningSlots] = {};

void warning_spawner_reset() {
    g_warning_spawner = {};
    for (u16& alive : g_warning_squad_alive) alive = 0;
}

void warning_spawner_update() {
    WarningSpawner& w = g_warning_spawner;
    if (g_encroachment_percent < 90 || g_encroachment_percent > 99) {
        w.counter = 0;
        return;
    }
    // With both slots busy no parameter is chosen and the counter runs on past 300, so a squad
    // starts on the first update that finds a free slot. After a spawn the counter leaves at 1, so
    // the next squad is due 300 updates later.
    if (w.counter >= kWarningInterval) {
        u32 parameter = 0;
        if (g_warning_squad_alive[0] == 0) {
            g_warning_squad_alive[0] = kWarningSquadSize;
            parameter = kWarningParameterA;
        } else if (g_warning_squad_alive[1] == 0) {
            g_warning_squad_alive[1] = kWarningSquadSize;
            parameter = kWarningParameterB;
        }
        if (parameter) {
            // Two random bits land in bits 16-17, clear of the slot bits: a 2 turns 0x508 into
            // 0x20508.
            const u32 r = u32(library_rand());
            spawn_enemy_at(kEnemyWarningGenerator, &g_zero_vector, parameter + (r & 3) * 0x10000, 0);
            w.counter = 0;
        }
    }
    ++w.counter;
}

void charge_sound_reset() { g_charge_sound = {}; }

void charge_sound_update() {
    ChargeSound& c = g_charge_sound;
    if (c.chargers < 0) {
        g_debug_text_x = 80;
        g_debug_text_y = 24;
        debug_text("CHARGE NUM ERROR");
        g_debug_text_x = 80;
        g_debug_text_y = 40;
        debug_hex16(c.playing);
        g_debug_text_x = 80;
        g_debug_text_y = 48;
        debug_hex16(u16(c.chargers));
        return;
    }
    // Acts only on the change between no chargers and some, so a further charger does not restart
    // the loop.
    if (!c.playing && c.chargers != 0) {
        se_play(kChargeBank, kChargeProgram);
        c.playing = 1;
    } else if (c.playing && c.chargers == 0) {
        se_stop(kChargeBank, kChargeProgram);
        c.playing = 0;
    }
}

void clut_pulse_reset() {
    g_clut_pulse.level = 15;
    g_clut_pulse.step = -1;
}

void clut_pulse_update() {
    ClutPulse& c = g_clut_pulse;
    if (g_frame_parity != 0) return;
    for (u32 i = 0; i < kPulsePalettes; ++i) {
        u16_copy_rotated(g_pulse_palettes.rows[i], c.work[i], c.level & 15, 16);
        const VramRect rect{kPulseRowX, i16(kPulseRowY + i), 16, 1};
        load_vram_rect(&rect, c.work[i], 1);
    }
    c.level = u8(c.level + c.step);
    // Turns round at both ends, 15 down to 1 and up again, a cycle of 28 steps.
    if (c.level <= 1 || c.level >= 15) c.step = i16(-c.step);
}

void vibration_reset() { g_vibration = {}; }

void vibration_request(u8 strength, u16 frames) {
    VibrationRequests& v = g_vibration;
    if (strength == 0) {
        // A later request replaces the remaining frames even when it is shorter.
        v.small_frames = i16(frames);
    } else if (strength >= v.big_strength) {
        v.big_strength = strength;
        v.big_frames = i16(frames);
    }
}

void vibration_update() {
    VibrationRequests& v = g_vibration;
    if (v.small_frames > 0) {
        pad_motor_small_on();
        --v.small_frames;
    }
    // Holds the strength for the requested frames, then lets it fall by 4 per update. Strength 10
    // for 2 frames drives the motor at 10, 10, 10, 6, 2.
    if (v.big_strength != 0) {
        pad_motor_big_set(v.big_strength);
        if (v.big_frames > 0) --v.big_frames;
        else v.big_strength = v.big_strength < 4 ? 0 : u8(v.big_strength - 4);
    }
}

void screen_shake_reset() { g_screen_shake.frames = 0; }

void screen_shake_start() {
    u8& f = g_screen_shake.frames;
    f = f == 0 ? 8 : (f & 1) ? 7 : 8;
}

void screen_shake_apply() {
    if (g_screen_shake.frames == 0) return;
    const u16 r = rand_next();
    i32 dx = ((r >> 4) & 1) + 1;
    if (r & 0x8000) dx = -dx;
    // The shake moves 1 or 2 pixels to either side, but vertically always by -1 or -2.
    const i32 dy = -((r & 1) + 1);
    PacketDrawOffset* p = &g_screen_shake.shake[g_packet_buffer_index & 1];
    offset_packet(p, dx, dy);
    ot_add_packet(&g_current_ot[kSceneOtSize - 1], p);
}

void screen_shake_restore() {
    if (g_screen_shake.frames == 0) return;
    PacketDrawOffset* p = &g_screen_shake.restore[g_packet_buffer_index & 1];
    offset_packet(p, 0, 0);
    ot_add_packet(&g_current_ot[1], p);
    // Counted down here and not in screen_shake_apply, so that the last shaken frame still gets
    // its restoring packet.
    --g_screen_shake.frames;
}
