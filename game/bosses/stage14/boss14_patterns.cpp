// The stage-14 boss's entry and its seven attack patterns, with their shots.
#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/stage14/boss14.h"
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/shots/spiral_seed.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// Runs the stage-14 boss one frame per call, first through its entry and then through one of
// several attack patterns. Each routine is a state machine: b->step selects the stage, b->counter
// counts frames within it, and many stages wait for b->animation to read 0 before going on. A
// pattern ends by storing boss14_choose_attack as the state, so the next one is picked there. The
// fields a, b, c and d are scratch space whose meaning changes from pattern to pattern. A normal
// frame ends in boss14_tail and returns 0, while early returns of 1 leave the tail out.
constexpr i32 kShotMissile = kStageTypeBase + 0;  // wing guns, rain
constexpr i32 kShotBeam = kStageTypeBase + 2;
constexpr i32 kShotArm = kStageTypeBase + 3;
constexpr u32 kEffectSplash = kStageTypeBase + 2;
constexpr u32 kEffectSmoke = kStageTypeBase + 3;

// This table and the ones below are indexed by rank_row(), so the row must stay within 0 to 8. The
// interval tables are used as divisors of a frame count, so an entry must not be 0, and a smaller
// entry means more frequent fire.
constexpr u8 kSweepInterval[9] = {45, 40, 35, 30, 30, 30, 30, 30, 28};
constexpr u8 kScatterInterval[9] = {8, 7, 7, 7, 7, 6, 6, 6, 6};
constexpr u8 kRainInterval[9] = {30, 28, 28, 26, 26, 24, 24, 22, 22};
constexpr u8 kStrafeInterval[9] = {12, 12, 12, 12, 12, 11, 11, 11, 11};
constexpr u8 kBeamHigh[9] = {3, 3, 3, 3, 3, 3, 3, 3, 2};
constexpr u8 kBeamLow[9] = {22, 23, 23, 24, 24, 25, 25, 26, 26};
constexpr u8 kSweepA[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr u8 kSweepB[9] = {3, 3, 3, 3, 3, 3, 3, 3, 3};

i32 rnd() { return library_rand(); }
bool high_level() { return g_game_mode != kGameModeSpecial && g_area_level >= 4; }
// Takes effect through the stored state: the pattern that calls this still runs on to its own
// return, including the tail where it has one.
void chooser(Boss14Work* b) { b->head.state = boss14_choose_attack; }

void projected(const Boss14Work* b, i32 part, i32 x, i32 y, i32 z, LongVector* out) {
    boss14_part_point(b, part, x, y, z, out);
    project_to_playfield(out, out, 0);
}

// The heading is cut to 16 bits, a full turn being 65536, so callers may add offsets without
// wrapping them first. When a handle is asked for and the spawn fails, an empty one is written, so
// no handle of an earlier shot is left behind.
void shot_at(i32 id, const LongVector& at, u8 aim, i32 heading, i16 speed, i16 depth, u32 parameter,
             ObjectHandle* out = nullptr) {
    const AnglePair pair{u16(heading), 0};
    ShotRecord* s = spawn_shot(id, &at, aim, &pair, speed, u16(depth), parameter);
    if (out) {
        if (s)
            shot_handle_store(out, s);
        else
            *out = {kNoSlot, 0};
    }
}

void global_shot(const LongVector& at, i32 heading) { shot_at(0, at, 5, heading, 5, -320, 3); }

bool wing_gone(const Boss14Work* b, i32 s) { return (b->flags & (s ? kB14WingGunRightGone : kB14WingGunLeftGone)) != 0; }

// Fires along the direction the gun part currently points, taken from its world matrix, so the
// shot follows whatever turn_part did this frame. A destroyed gun does nothing, which lets callers
// fire both sides without checking.
void wing_gun_fire(Boss14Work* b, i32 side) {
    if (wing_gone(b, side)) return;
    const i32 part = side ? 39 : 38;
    LongVector at;
    projected(b, part, 13600, 0, 0, &at);
    i16 angles[2];
    vector_to_angles_playfield(&b->parts[part].world, angles);
    const i32 k = rank_row();
    // Packs the two table values above bit 16 and the volley number b->d into bits 8 to 15. With
    // table values 1 and 3 and b->d at 1 this gives (1035 * 256 + 1) * 256 = 0x040B0100. A volley
    // number above 255 would carry into the table bits.
    const u32 parameter = u32(((kSweepB[k] + 8 * kSweepA[k] + 1024) * 256 + b->d) * 256);
    shot_at(kShotMissile, at, 5, angles[0] * 16, 2, -80, parameter);
}

// Shoots from one of four muzzle points picked at random, provided the hatch is fully open and its
// weapon still exists. The points are given for side 0, and side 1 mirrors them by negating y.
void hatch_fire(Boss14Work* b, i32 side) {
    const Boss14Hatch& h = b->hatches[side];
    if (h.state != kHatchOpen || (h.flags & kB14WeaponDestroyed)) return;
    static constexpr i16 kMuzzles[4][3] = {{-2048, 5792, 1120}, {1696, 5792, 1120}, {1696, 3872, 1120}, {-2048, 3872, 1120}};
    const i16* m = kMuzzles[rnd() & 3];
    LongVector at;
    projected(b, side ? 26 : 20, m[0], side ? -m[1] : m[1], m[2], &at);
    // Playfield shot angles lie a quarter turn, 16384, ahead of the boss heading, so this shot
    // leaves straight along the boss's facing.
    shot_at(0, at, 5, b->heading + 16384, 6, -320, 0);
}

void hatches_fire(Boss14Work* b) {
    hatch_fire(b, 0);
    hatch_fire(b, 1);
}

// Turns the rotation (x 16) of a part's axis toward a target.
bool turn_part(Boss14Work* b, i32 part, i32 axis, i32 target, i16 s, i16 r) {
    // The rotation is held in sixteenths of the 65536-per-turn unit, so 12288 is stored as 768. It
    // is scaled up for boss14_turn and back down afterwards. A target must be a multiple of 16, or
    // the equality test that reports arrival can't succeed.
    i16& v = boss14_rotation(b, part, axis);
    v = i16(boss14_turn(i16(v * 16), target, s, r) / 16);
    return i16(v * 16) == i16(target);
}

}  // namespace

// Returns 0 for left, 1 for right, or -1 when both cannons are gone. The result is used as an
// index into b->cannons, so callers must deal with -1 first. A random number is drawn only when
// both cannons remain.
i32 boss14_pick_cannon(const Boss14Work* b) {
    const bool left = b->flags & kB14CannonLeftGone, right = b->flags & kB14CannonRightGone;
    if (left && right) return -1;
    if (left) return 1;
    if (right) return 0;
    return (rnd() >> 8) & 1;
}

namespace {

// Adds three puffs around each of parts 20 and 26, scattered by up to 16384 on each axis. Their
// motion is the camera's motion times -8, so the smoke streams opposite to the camera's travel.
void entry_smoke(Boss14Work* b) {
    for (i32 n = 0; n < 3; ++n)
        for (i32 part : {20, 26}) {
            LongVector at;
            boss14_part_point(b, part, 0, 0, 0, &at);
            at.x += (rnd() & 32767) - 16384, at.y += (rnd() & 32767) - 16384, at.z += (rnd() & 32767) - 16384;
            const LongVector motion{-8 * g_camera_state.motion[0], -8 * g_camera_state.motion[1],
                                    -8 * g_camera_state.motion[2]};
            spawn_effect_at_world(kEffectSmoke | 0x80000000u, &at, &motion, u16((rnd() & 4095) + 4096), -100);
        }
}

// Carries the level of the entry sound from one frame to the next: set to 4096 when the sound
// starts, then faded in step 3.
i32 g_entry_volume;
constexpr i32 kCameraGoalZ = 647464;

}  // namespace

// ---- Entry -------------------------------------------------------------------------------

i32 boss14_entry(BossWork* boss) {
    // Flies the boss in while the player is held, then levels it out, turns it to face the
    // playfield and hands over to the attack chooser. The hold and the global flags set in step 0
    // are undone in the last step, so both ends must be kept in line.
    Boss14Work* b = boss14(boss);
    CameraState& cam = g_camera_state;
    switch (b->step) {
    case 0:
        b->head.position[0] = -8499, b->head.position[1] = -8704, b->head.position[2] = 63488;
        b->velocity[0] = b->velocity[1] = b->velocity[2] = 0;
        b->speed = 2816;
        b->roll = i16(-32768), b->pitch = 16384, b->heading = 0;
        cam.eye_pitch = 404;
        cam.eye_angles[1] = 0;
        player_hold(&g_players[0], -7680, -13312);
        // The stage end state is touched only while g_end_flag is 0; the last step makes the same
        // test before setting it back.
        if (g_end_flag == 0) g_stage_end_state = 1;
        g_launch_view = 1;
        b->animation = 15;
        b->step = 1;
        break;
    case 1:
        cam.eye_pitch = u16(boss14_turn(i16(cam.eye_pitch), 540, 4, 8));
        cam.eye_angles[1] = u16(boss14_turn(i16(cam.eye_angles[1]), 4096, 5, 44));
        b->roll = boss14_turn(b->roll, 0, 64, 512);
        b->pitch = boss14_turn(b->pitch, 0, 80, 176);
        // Loses a sixty-fourth of the speed per frame: 2816 drops by 44 to 2772, then by 43.
        // Integer division stops the decay once the speed is below 64.
        b->speed = i16(b->speed - b->speed / 64);
        boss14_move_forward(b);
        // Moves the camera by at most 500 a frame and shortens the last move to the remaining
        // distance, so it lands exactly on the goal instead of swinging around it.
        if (cam.position[2] != kCameraGoalZ) cam.position[2] += cam.position[2] < kCameraGoalZ ? std::min(500, kCameraGoalZ - cam.position[2]) : std::max(-500, kCameraGoalZ - cam.position[2]);
        if (b->head.position[2] < -16000) {
            b->step = 2;
            b->counter = 0;
            // The sound starts at volume 0, and step 2 raises it to g_entry_volume on the next
            // frame.
            se_play_volume(17, 2, 0);
            vibration_request(104, 170);
            g_entry_volume = 4096;
        }
        break;
    case 2:
        cam.eye_angles[1] = u16(boss14_turn(i16(cam.eye_angles[1]), 4096, 5, 44));
        b->roll = boss14_turn(b->roll, 0, 64, 512);
        b->pitch = boss14_turn(b->pitch, 0, 80, 176);
        b->speed = i16(b->speed + boss14_ease(b->speed, -256, 0));
        boss14_move_forward(b);
        ++b->counter;
        entry_smoke(b);
        se_set_volume(17, 2, g_entry_volume);
        if (b->counter == 90) b->counter = 0, b->step = 3;
        break;
    case 3:
        cam.eye_angles[1] = u16(boss14_turn(i16(cam.eye_angles[1]), 4096, 5, 44));
        b->pitch = boss14_turn(b->pitch, -16384, 80, 176);
        b->speed = i16(b->speed + boss14_ease(b->speed, 128, 0));
        boss14_move_forward(b);
        ++b->counter;
        if (b->counter < 90) entry_smoke(b);
        // Fades along a quarter cosine wave: 4096 at the start, about 2896 at frame 69, where the
        // angle is 512, and 0 at frame 138, where the angle is 1024. The sound is therefore silent
        // when it is stopped below.
        g_entry_volume = fixed_cos(b->counter * 1024 / 138);
        se_set_volume(17, 2, g_entry_volume);
        if (b->counter == 138) {
            se_stop(17, 2);
            b->step = 4;
            b->animation = 1;
        }
        break;
    case 4:
        b->roll = boss14_turn(b->roll, 0, 64, 512);
        b->heading = boss14_turn(b->heading, -32768, 112, 640);
        b->pitch = boss14_turn(b->pitch, 0, 80, 176);
        cam.eye_pitch = u16(boss14_turn(i16(cam.eye_pitch), 404, 4, 8));
        cam.eye_angles[1] = u16(boss14_turn(i16(cam.eye_angles[1]), 4096, 5, 44));
        b->speed = i16(b->speed + boss14_ease(b->speed, 0, 0));
        boss14_move_forward(b);
        // Stops the approach at the plane z = 0, whatever speed is left.
        if (b->head.position[2] > 0) b->head.position[2] = 0;
        // The heading target -32768 and the value 32768 are the same 16-bit half turn, hence the
        // u16 cast. The pose has to match exactly before the next animation starts.
        if (b->animation == 0 && u16(b->heading) == 32768 && b->pitch == 0 && b->roll == 0) {
            b->animation = 3;
            b->step = 5;
        }
        break;
    default:
        cam.eye_angles[1] = u16(boss14_turn(i16(cam.eye_angles[1]), 4096, 5, 54));
        // Waits for both the animation and the camera swing; the angle must reach exactly 4096
        // before it is put back to 0 and control returns to the player.
        if (b->animation == 0 && cam.eye_angles[1] == 4096) {
            player_release(&g_players[0]);
            if (g_end_flag == 0) g_stage_end_state = 0;
            g_launch_view = 0;
            g_special_boss_flag = 1;
            cam.eye_angles[1] = 0;
            chooser(b);
            boss_timer_start();
            boss14_tick(b);
        }
        break;
    }
    boss14_tail(b, false);
    return 0;
}

// ---- Sweep --------------------------------------------------------------------------------

i32 boss14_attack_sweep(BossWork* boss) {
    // Swings both wing guns outward, then lets them sweep back to centre more slowly while they
    // fire in volleys. With both guns gone there is nothing to fire, so another attack is chosen
    // at once.
    Boss14Work* b = boss14(boss);
    if (boss14_time_up(b)) return 1;
    if (wing_gone(b, 0) && wing_gone(b, 1)) return chooser(b), 1;
    switch (b->step) {
    case 0:
        b->counter = 0;
        b->step = 1;
        // Moves the boss across toward the other side by 19456 to 27632 units: (0..511 + 1216) *
        // 16 in one direction, and the same range subtracted in the other.
        if (b->head.position[0] < 1) {
            b->c = -1;
            b->target_x = b->head.position[0] + ((rnd() & 511) + 1216) * 16;
        } else {
            b->c = 1;
            b->target_x = b->head.position[0] - (rnd() & 511) * 16 - 19456;
        }
        b->target_y = ((rnd() & 511) + 2176) * 16;
        b->a = 12288, b->b = -12288;
        se_play(3, 13);
        [[fallthrough]];
    case 1: {
        boss14_spring_to(b, b->target_x, b->target_y);
        boss14_turn_to_player(b, 128, 256);
        // A destroyed gun counts as arrived, so a single survivor can still finish the step. The
        // two results are stored before they are combined; calling turn_part inside the && would
        // leave the right gun still until the left one was done.
        const bool l = wing_gone(b, 0) || turn_part(b, 38, 2, b->a, 256, 512);
        const bool r = wing_gone(b, 1) || turn_part(b, 39, 2, b->b, 256, 512);
        if (l && r) b->step = 2, b->a = b->b = 0, b->d = 0, b->counter = 0;
        break;
    }
    case 2:
    case 3: {
        ++b->counter;
        boss14_turn_to_player(b, 128, 256);
        const bool l = wing_gone(b, 0) || turn_part(b, 38, 2, 0, 96, 128);
        const bool r = wing_gone(b, 1) || turn_part(b, 39, 2, 0, 96, 128);
        if (b->counter % kSweepInterval[rank_row()] == 0) {
            // The count goes up before firing, so the first volley carries number 1. Both guns of
            // a volley share the same number.
            ++b->d;
            wing_gun_fire(b, 0);
            wing_gun_fire(b, 1);
        }
        boss14_damp(b);
        if (l && r) b->step = 5;
        break;
    }
    default:
        boss14_damp(b);
        chooser(b);
        break;
    }
    boss14_turret_aim(b, 256, 512);
    boss14_sway(b);
    boss14_tail(b, true);
    return 0;
}

// ---- Scatter --------------------------------------------------------------------------------

i32 boss14_attack_scatter(BossWork* boss) {
    // Moves to a spot near the reference x for 50 frames, settles for 40, then swings the turret
    // for 140 frames while it fires pairs of shots.
    Boss14Work* b = boss14(boss);
    if (boss14_time_up(b)) return 1;
    const i32 ref = boss14_ref_x();
    switch (b->step) {
    case 0:
        b->counter = 0;
        b->step = 1;
        // The offset from the reference runs from 8192 to 40944, on the side the boss is already
        // on. Step 1 then clamps it to 16384, so the larger rolls all end at that limit.
        if (b->head.position[0] >= 0)
            b->target_x = ref + ((rnd() & 2047) + 512) * 16, b->c = -1;
        else
            b->target_x = ref - (rnd() & 2047) * 16 - 8192, b->c = 1;
        // The random part is at least 32768, so the cap decides the height whenever the player's y
        // is 0 or more. A lower target arises only from a negative player y.
        b->target_y = std::min(g_players[0].y + ((rnd() & 1023) + 2048) * 16, 32768);
        [[fallthrough]];
    case 1:
        ++b->counter;
        // Clamped again every frame because the reference is read afresh each call; the target is
        // dragged along if the reference moves.
        b->target_x = std::clamp(b->target_x, ref - 16384, ref + 16384);
        boss14_spring_to(b, b->target_x, b->target_y);
        boss14_turn_to_player(b, 64, 128);
        boss14_turret_aim(b, 256, 512);
        if (b->counter == 50) b->step = 2, b->counter = 0;
        break;
    case 2:
        ++b->counter;
        boss14_damp(b);
        boss14_turn_to_player(b, 64, 128);
        boss14_turret_aim(b, 256, 512);
        if (b->counter == 40) b->step = 3, b->counter = 0;
        break;
    case 3:
        ++b->counter;
        boss14_turn_to_player(b, 32, 32);
        boss14_turret_swing(b, 384, 640);
        if (b->counter % kScatterInterval[rank_row()] == 0) {
            LongVector at;
            projected(b, 2, 2624, 0, 2400, &at);
            i16 angles[2];
            vector_to_angles_playfield(&b->parts[2].world, angles);
            const i32 h = angles[0] * 16;
            // The two shots straddle the turret's heading with some scatter: for h = 0 and a
            // non-negative draw, one goes out at 768 to 1535 and the other at -768 to -1.
            global_shot(at, h + 768 + rnd() % 768);
            global_shot(at, h - 768 + rnd() % 768);
        }
        if (b->counter == 140) b->step = 4;
        break;
    default:
        chooser(b);
        return 1;
    }
    boss14_sway(b);
    boss14_tail(b, true);
    return 0;
}

// ---- Orbit ----------------------------------------------------------------------------------

namespace {

// Starts the animation, the cannon's charging state and its glow together. The effect is spawned
// only if none is marked live, and the mark is set only when a slot was obtained, so a failed
// spawn can be tried again at the next charge.
void cannon_charge(Boss14Work* b, i32 side, bool fast, u16 animation) {
    b->animation = animation;
    Boss14Cannon& c = b->cannons[side];
    c.piece.state = fast ? kCannonFastCharging : kCannonCharging;
    b->draw_modes[boss14_cannon_glow(side)] = 3;
    // The charge streak along the glow; the tail moves it onto the glow
    // part each frame while it lives, and it fades by itself once left.
    if (!(c.piece.flags & kB14ChargeLive)) {
        spawn_effect_type6(&c.charge, 1);
        if (c.charge.slot >= 0) c.piece.flags |= kB14ChargeLive;
    }
}

}  // namespace

i32 boss14_attack_orbit(BossWork* boss) {
    // Circles part of the way round the player, charges one cannon while drifting forward, then
    // fires and is pushed back. Step 0 sits outside the switch so that the step it selects runs in
    // the same frame.
    Boss14Work* b = boss14(boss);
    if (boss14_time_up(b)) return 1;
    const PlayerRecord& p = g_players[0];
    const i32 ref = boss14_ref_x();
    if (b->step == 0) {
        b->d = boss14_pick_cannon(b);
        if (b->d < 0) {
            b->flags |= kB14NoCannon;
            b->step = 4;
        } else {
            // Works out distance plus 8192, with a floor of 45056. The coordinates are scaled down
            // and the sum is kept in 64 bits and capped to keep the squares in range. Taking
            // fixed_sqrt as a plain integer root, a distance of 40960 gives (160 + 32) * 256 =
            // 49152.
            const i64 dx = (b->head.position[0] - p.x) / 16, dy = (b->head.position[1] - p.y) / 16;
            const i64 sum = (dx * dx) / 256 + (dy * dy) / 256;
            b->a = std::max<i32>((fixed_sqrt(i32(std::min<i64>(sum, 0x7FFFFFFF))) + 32) * 256, 45056);
            // This is the boss's bearing as seen from the player, kept within 0 to 65535. The sign
            // of the step depends on which side the boss is on, so from either side the bearing
            // heads for 16384, the +y side of the player.
            b->b = u16(boss14_angle_to_player(b) + 49152);
            b->c = (b->b > 16384 && b->b < 49152) ? -208 : 208;
            b->counter = 0;
            b->step = 1;
        }
    }
    switch (b->step) {
    case 1: {
        ++b->counter;
        boss14_turn_to_player(b, 384, 640);
        turn_part(b, 1, 2, 0, 384, 768);
        boss14_turret_aim(b, 256, 512);
        b->b = u16(b->b + b->c);
        if (b->counter < 31) {
            const i32 angle = b->b / 16;
            // The cosine is scaled by 4096, so it is multiplied by radius / 4096. That division
            // drops the remainder, which makes the real radius a multiple of 4096: 45056 gives
            // exactly 11 times the cosine.
            const i32 x = std::clamp(p.x + fixed_cos(angle) * (b->a / 4096), ref - 12288, ref + 12288);
            const i32 y = std::max(p.y + fixed_sin(angle) * (b->a / 4096), 12288);
            boss14_spring_to(b, x, y);
        } else {
            boss14_damp(b);
        }
        if (b->counter == 70) {
            b->counter = 0;
            b->step = 2;
            // The cannon is picked anew because the one chosen in step 0 may have been lost during
            // these 70 frames. If none is left, b->d goes back to 0 instead of staying at -1.
            b->d = boss14_pick_cannon(b);
            if (b->d < 0) {
                b->flags |= kB14NoCannon;
                b->step = 4;
                b->d = 0;
            } else {
                // The quick charge needs an earlier orbit shot, recorded in kB14OrbitFired, and is
                // not used on area level 2.
                const bool fast = g_area_level != 2 && (b->flags & kB14OrbitFired);
                if (b->d == 0)
                    cannon_charge(b, 0, fast, fast ? 25 : 7);
                else
                    cannon_charge(b, 1, fast, fast ? 24 : 5);
                b->speed = 768;
            }
        }
        boss14_sway(b);
        break;
    }
    case 2:
        ++b->counter;
        boss14_turret_aim(b, 256, 512);
        if (b->counter > 14) b->a -= b->a / 64;
        b->speed = i16(b->speed - b->speed / 32);
        boss14_move_forward(b);
        if (b->animation == 0) {
            b->counter = 0;
            b->animation = b->d == 0 ? 8 : 6;
            b->cannons[b->d].piece.state = kCannonDischarging;
            b->flags |= kB14OrbitFired;
            b->step = 3;
            b->a = 36864;
            // The negative speed makes boss14_move_forward carry the boss backwards, fading by a
            // thirty-second per frame through step 3.
            b->speed = -1024;
        }
        boss14_sway(b);
        break;
    case 3:
        ++b->counter;
        boss14_turn_to_player(b, 192, 320);
        boss14_turret_aim(b, 256, 512);
        b->speed = i16(b->speed - b->speed / 32);
        boss14_move_forward(b);
        if (b->counter == 60) b->step = 4;
        boss14_sway(b);
        break;
    default:
        chooser(b);
        return 1;
    }
    boss14_tail(b, true);
    return 0;
}

// ---- Arms ------------------------------------------------------------------------------------

i32 boss14_attack_arms(BossWork* boss) {
    // Opens the hatches and swings from side to side while firing from them, then spreads the
    // arms, launches four arm shots and waits for the first to end before closing up again.
    Boss14Work* b = boss14(boss);
    if (boss14_time_up(b)) return 1;
    const PlayerRecord& p = g_players[0];
    switch (b->step) {
    case 0:
    case 1:
        ++b->counter;
        if (b->step == 0) b->counter = 1, b->step = 1;
        boss14_turn_heading_and_neck(b, b->heading, 160, 512);
        if (b->counter >= 25) {
            b->step = 2;
            b->counter = 0;
            b->animation = 4;
            b->glows[0].handle = b->glows[1].handle = {kNoSlot, 0};
        }
        break;
    case 2:
        if (b->animation == 0) b->animation = 2, b->step = 3;
        break;
    case 3:
        b->heading = boss14_turn(b->heading, -32768, 192, 320);
        boss14_spring_to(b, boss14_ref_x(), 30720);
        if (b->animation == 0) {
            b->a = b->head.position[0] < 1 ? -1 : 1;
            b->step = 4;
            boss14_hatch_open(b, 0);
            boss14_hatch_open(b, 1);
            // A quarter of the 200-frame swing: the cosine is 0 there, so the swing begins level
            // with the player instead of at its far edge. Step 4 ends when the counter comes round
            // to 50 again, one full cycle later.
            b->counter = 50;
        }
        break;
    case 4: {
        ++b->counter;
        // At count 100 the cosine is -4096, which puts the target 24576 from the player on the
        // side opposite to b->a. At count 200 it is just as far on the other side. The clamp then
        // limits the final x, not the offset.
        const i32 tx = std::clamp(p.x + b->a * fixed_cos(b->counter * 4096 / 200) * 24576 / 4096, -24576, 24576);
        b->velocity[0] = boss14_ease(b->head.position[0], tx, b->velocity[0]);
        b->head.position[0] += b->velocity[0];
        // The bank follows the sideways speed, so it levels out by itself as the boss slows.
        b->roll = i16(-4 * b->velocity[0]);
        const i32 ty = std::clamp(p.y + 32768, 28672, 40960);
        b->velocity[1] = boss14_ease(b->head.position[1], ty, b->velocity[1]);
        b->head.position[1] += b->velocity[1];
        boss14_turn_to_player(b, 48, 128);
        if (b->counter % 10 == 0) hatches_fire(b);
        if (b->counter == 200) b->counter = 0;
        if (b->counter == 50) b->step = 5, b->counter = 0, se_play(3, 0);
        break;
    }
    case 5: {
        ++b->counter;
        // The heading from the boss toward the origin, less the quarter turn between playfield
        // angles and boss headings. At x = 0 and y = 32768 the angle is -1024, giving -2048 * 16 =
        // -32768, the half turn used elsewhere in this pattern.
        const i32 home = i16((fixed_atan2(-b->head.position[1] >> 4, -b->head.position[0] >> 4) - 1024) * 16);
        b->heading = boss14_turn(b->heading, home, 64, 128);
        boss14_damp(b);
        b->roll = i16(-4 * b->velocity[0]);
        turn_part(b, 40, 0, 20480, 192, 384);
        turn_part(b, 41, 0, -20480, 192, 384);
        if (b->counter % 10 == 0) hatches_fire(b);
        if (b->counter == 100) {
            static constexpr i32 kTips[4] = {36, 37, 35, 34};
            for (i32 n = 0; n < 4; ++n) {
                const CoordNode& tip = b->parts[kTips[n]];
                // The part's world translation is in units 32 times coarser than the shot
                // positions.
                const LongVector at{tip.world.t[0] * 32, tip.world.t[1] * 32, tip.world.t[2] * 32};
                const i32 arm = n < 2 ? 40 : 41;
                // With heading -32768 and the arms at their full 20480 and -20480, the shots leave
                // at 61440 and 36864 after wrapping. These lie 12288 to either side of 49152,
                // which points straight along -y.
                const i32 heading = b->heading - boss14_rotation(b, arm, 0) * 16 - 16384;
                shot_at(kShotArm, at, 10, heading, 7, -320, u32(n), &b->arm_shots[n]);
            }
        }
        if (b->counter == 101) {
            for (i32 i = 36; i < 40; ++i) b->draw_modes[i] = 1;
            b->step = 7;
        }
        break;
    }
    case 7: {
        ShotRecord* s = shot_from_handle(&b->arm_shots[0]);
        // Only the first arm shot is watched. One that can't be found counts as finished, and that
        // test comes first so its state isn't read through a null pointer.
        const bool gone = !s;
        if (gone || s->state == object_end_next_frame) {
            for (i32 i = 36; i < 40; ++i) b->draw_modes[i] = 0;
            boss14_hatch_close(b, 0);
            boss14_hatch_close(b, 1);
            b->counter = 0;
            b->step = 8;
            se_play(3, gone ? 0 : 13);
        }
        break;
    }
    default:
        ++b->counter;
        turn_part(b, 40, 0, 0, 192, 384);
        turn_part(b, 41, 0, 0, 192, 384);
        if (b->counter >= 70) {
            chooser(b);
            // Stays set beyond this pattern; the last step of the dive clears it.
            b->flags |= kB14PhaseHeld;
        }
        break;
    }
    boss14_tail(b, true);
    return 0;
}

// ---- Dive --------------------------------------------------------------------------------

namespace {

// Drops one missile near the boss's projected position, up to 6144 off on each axis, each time the
// counter meets the rank's interval. Nothing is spawned if the projection fails. The random 16 to
// 46 fits in the low byte, so the OR leaves the fixed bits alone.
void rain_fire(Boss14Work* b) {
    if (b->counter % kRainInterval[rank_row()] != 0) return;
    const LongVector pos{b->head.position[0], b->head.position[1], b->head.position[2]};
    LongVector at;
    if (!project_to_playfield(&at, &pos, -1024)) return;
    at.x += rnd() % 12288 - 6144;
    at.y += rnd() % 12288 - 6144;
    spawn_shot(kShotMissile, &at, 13, nullptr, 0, u16(-80), u32(rnd() % 31 + 16) | 0x4040000u);
}

void splash(Boss14Work* b, i32 dz, u16 scale, i16 depth) {
    se_play(17, 1);
    vibration_request(144, 32);
    const LongVector at{b->head.position[0], b->head.position[1], b->head.position[2] + dz};
    const LongVector none{};
    spawn_effect_at_world(kEffectSplash, &at, &none, scale, depth);
}

}  // namespace

i32 boss14_attack_dive(BossWork* boss) {
    // Plunges away from the playfield until the boss is hidden, rains missiles while it swings
    // unseen above the player, then surfaces and levels out. It can't be hurt from step 0 until
    // the last step clears the flag.
    Boss14Work* b = boss14(boss);
    if (boss14_time_up(b)) return 1;
    const PlayerRecord& p = g_players[0];
    switch (b->step) {
    case 0:
        b->counter = 0;
        b->step = 1;
        b->a = b->head.position[0] < 1 ? 1 : -1;
        b->b = 0;
        b->speed = 0;
        for (Boss14Follower& g : b->glows) spawn_explosion(6144, &g.handle);
        se_play(17, 0);
        b->flags |= kB14Invulnerable;
        [[fallthrough]];
    case 1:
        boss14_damp(b);
        b->heading = boss14_turn(b->heading, -32768, 192, 320);
        b->pitch = boss14_turn(b->pitch, 16384, 256, 384);
        b->speed = i16(b->speed + 16);
        boss14_move_forward(b);
        // Here b->b is a latch that limits the splash to one, since the depth test stays true on
        // the following frames.
        if (b->b == 0 && b->head.position[2] < -20480) {
            b->b = 1;
            splash(b, -20480, 7168, -200);
        }
        if (b->head.position[2] < -32768) b->step = 2, b->counter = 0;
        break;
    case 2:
        ++b->counter;
        boss14_move_forward(b);
        if (b->head.position[2] < -57344) {
            b->step = 3;
            b->counter = 50;
            b->c = 0;
            b->flags |= kB14Hidden;
        }
        break;
    case 3:
        ++b->counter;
        if (b->pitch != -32768) {
            b->pitch = boss14_turn(b->pitch, -32768, 256, 384);
            boss14_move_forward(b);
        } else {
            ++b->c;
            // The same kind of swing as in the arms pattern but twice as wide and without a clamp.
            // The counter already ran while the pitch was turning, so the phase at which the swing
            // starts depends on how long that took.
            const i32 tx = p.x + b->a * fixed_cos(b->counter * 4096 / 200) * 49152 / 4096;
            b->velocity[0] = boss14_ease(b->head.position[0], tx, b->velocity[0]);
            b->head.position[0] += b->velocity[0];
            if (b->head.position[1] < 102400) b->head.position[1] += b->velocity[1];
            b->velocity[2] = 0;
            if (b->c > 150) b->step = 4, b->speed = 0;
        }
        rain_fire(b);
        break;
    case 4:
        ++b->counter;
        boss14_spring_to(b, 0, 40960);
        b->pitch = boss14_turn(b->pitch, -16384, 512, 896);
        rain_fire(b);
        // Any one of three conditions ends the step: near the centre, hardly moving sideways, or
        // the counter at 351, which keeps the boss from hanging here.
        if (std::abs(b->head.position[0]) < 2048 || std::abs(b->velocity[0]) < 128 || b->counter >= 351) {
            b->step = 5;
            b->counter = 0;
            b->a = b->head.position[2];
            b->b = 0;
        }
        break;
    case 5:
        // Sideways motion has to die down to exactly 0 before the rise begins.
        if (b->velocity[0] != 0) {
            boss14_damp(b);
            b->pitch = boss14_turn(b->pitch, -16384, 512, 896);
            break;
        } else {
            ++b->counter;
            b->speed = i16(b->speed + 8);
            const i32 before = b->head.position[2];
            // Rises from the depth saved in b->a to 0 along a quarter sine over 180 frames, fast
            // at first and slowing toward the end. From -61440, frame 60 gives an angle of 341 and
            // a z of about -30750. The velocity below is taken from the difference so that it
            // agrees with the move.
            b->head.position[2] = b->a - i32(i64(b->a) * fixed_sin(std::min<i32>(b->counter, 180) * 1024 / 180) / 4096);
            b->velocity[2] = b->head.position[2] - before;
            const i32 z = b->head.position[2];
            // b->b counts the milestones of the rise, so each happens once and in order: splash,
            // visible again, animation, levelling out. The tests follow one another without else,
            // so several thresholds crossed in one frame are all handled.
            if (b->b == 0 && z >= -57343) splash(b, 16384, 7680, -100), b->b = 1;
            if (b->b == 1 && z >= -49151) b->flags &= ~kB14Hidden, b->b = 2;
            if (b->b == 2 && z >= -16383) b->animation = 1, b->b = 3;
            if (b->b == 3) {
                b->pitch = boss14_turn(b->pitch, 0, 256, 512);
                if (z >= 0) {
                    b->head.position[2] = 0;
                    b->velocity[2] = 0;
                    b->step = 6;
                    b->counter = 0;
                }
            }
        }
        break;
    case 6:
        b->pitch = boss14_turn(b->pitch, 0, 256, 512);
        boss14_sway(b);
        if (b->counter == 0 && b->animation == 0 && b->pitch == 0) b->animation = 3, b->step = 7, b->counter = 1;
        break;
    default:
        chooser(b);
        b->flags &= ~(kB14PhaseHeld | kB14Invulnerable);
        break;
    }
    boss14_tail(b, true);
    return 0;
}

// ---- Beams -------------------------------------------------------------------------------

namespace {

// Looks the beam up afresh from its handle; callers check for null, as the shot may be gone by
// then.
SpiralSeedRecord* beam(Boss14Work* b, i32 side) {
    return reinterpret_cast<SpiralSeedRecord*>(shot_from_handle(&b->beams[side]));
}

// Spawns both beams in a held state, with go at 0, and stores their handles over the previous
// pair. Any beam still to be released must be released before this is called again.
void beams_create(Boss14Work* b, i16 speed, u32 extra) {
    const i32 k = rank_row();
    for (i32 side = 0; side < 2; ++side) {
        // Row 0 on side 1 without extra gives 0x01140316: the side in the top byte, then 0x14,
        // then the two table values 3 and 22. The second pair adds 0x10 to the top byte.
        const u32 parameter = u32(side) * (1u << 24) + 0x14u * (1u << 16) + u32(kBeamHigh[k]) * 256 + kBeamLow[k] + extra;
        const LongVector zero{};
        shot_at(kShotBeam, zero, 10, 0, speed, -40, parameter, &b->beams[side]);
        if (SpiralSeedRecord* s = beam(b, side)) s->go = 0;
    }
}

// Sets both targets in front of the boss, one on each side of its heading. The first pair is
// spread by 4096 at a radius of 9 * 4096 = 36864; the second by 7424 at 38912, which both of its
// formulas yield in different ways.
void beam_aim(Boss14Work* b, bool second) {
    for (i32 side = 0; side < 2; ++side) {
        SpiralSeedRecord* s = beam(b, side);
        if (!s) continue;
        const i32 offset = second ? (side ? 7424 : -7424) : (side ? 4096 : -4096);
        const i32 a = (b->heading + offset + 16384) / 16;
        const i32 x = b->head.position[0], y = b->head.position[1];
        if (second) {
            s->target[0] = x + 19 * fixed_cos(a) / 2;
            s->target[1] = y + 38912 * fixed_sin(a) / 4096;
        } else {
            s->target[0] = x + 9 * fixed_cos(a);
            s->target[1] = y + 9 * fixed_sin(a);
        }
        s->target[2] = 0;
    }
}

void beam_release(Boss14Work* b, i32 side) {
    if (SpiralSeedRecord* s = beam(b, side)) s->go = 1;
}

}  // namespace

i32 boss14_attack_beams(BossWork* boss) {
    // Creates a pair of held beams, turns to the player, then releases them one after the other on
    // fixed frames of an animation. On high levels a second pair follows in the same order.
    Boss14Work* b = boss14(boss);
    if (boss14_time_up(b)) return 1;
    switch (b->step) {
    case 0:
        b->counter = 0;
        b->step = 1;
        beams_create(b, 5, 0);
        [[fallthrough]];
    case 1:
        ++b->counter;
        boss14_turn_to_player(b, 416, 768);
        boss14_turn_to_player(b, 416, 768);
        if (b->counter < 15)
            boss14_spring_soft(b, boss14_ref_x(), 40960);
        else
            boss14_damp(b);
        turn_part(b, 2, 2, 0, 256, 576);
        boss14_sway(b);
        if (b->counter == 30) {
            b->counter = 0;
            const bool high = high_level();
            if (rnd() & 1)
                b->step = 3, b->animation = high ? 27 : 26;
            else
                b->step = 2, b->animation = high ? 14 : 13;
        }
        break;
    default: {
        ++b->counter;
        boss14_turn_to_player(b, 416, 768);
        // The step doubles as the firing order chosen at random above: step 2 starts with side 1
        // and step 3 with side 0, each matched to its own animation.
        const i32 first = b->step == 2 ? 1 : 0, second = 1 - first;
        if (b->counter == 85) beam_aim(b, false), beam_release(b, first);
        if (b->counter == 116) {
            // Must come before beams_create, which replaces the handle this release needs. The
            // beam flies to the target set at frame 85, as the aim isn't renewed here.
            beam_release(b, second);
            if (high_level()) beams_create(b, 6, 0x10u << 24);
        }
        if (high_level()) {
            if (b->counter == 146) beam_aim(b, true), beam_release(b, first);
            if (b->counter == 174) beam_release(b, second);
        }
        if (b->animation == 0) {
            b->step = 0;
            chooser(b);
        }
        break;
    }
    }
    // Beams still held are pinned to their muzzles every frame, which also gives new ones their
    // first real position, as they are created at zero. Released beams are left to move by
    // themselves.
    for (i32 side = 0; side < 2; ++side) {
        SpiralSeedRecord* s = beam(b, side);
        if (!s || s->go) continue;
        LongVector at;
        projected(b, side ? 18 : 10, 0, 768, -2272, &at);
        s->header.position[0] = at.x, s->header.position[1] = at.y, s->header.position[2] = at.z;
    }
    boss14_tail(b, true);
    return 0;
}

// ---- Strafe ------------------------------------------------------------------------------

i32 boss14_attack_strafe(BossWork* boss) {
    // Slides to one side, then sweeps its aim across the player while firing fans of four shots,
    // and returns to the reference x. b->d holds the direction and sets the side, animations and
    // signs throughout.
    Boss14Work* b = boss14(boss);
    if (boss14_time_up(b)) return 1;
    const i32 ref = boss14_ref_x();
    switch (b->step) {
    case 0:
        b->counter = 0;
        b->d = ref < 1 ? -1 : 1;
        b->animation = ref < 1 ? 19 : 17;
        b->b = -b->d * 8192;
        b->c = ref - b->d * 40960;
        b->step = 1;
        [[fallthrough]];
    case 1:
        ++b->counter;
        // The target moves from 0 to b->c along a quarter sine. For a reference of 8192, b->d is 1
        // and b->c is -32768, which the target reaches at frame 80.
        boss14_spring_soft(b, fixed_sin(b->counter * 1024 / 80) * b->c / 4096, 36864);
        boss14_turn_to_player(b, 416, 768);
        turn_part(b, 2, 2, 0, 256, 576);
        if (b->counter >= 80) b->step = 2, b->counter = 0, b->c = b->d * 8192;
        break;
    case 2:
        ++b->counter;
        boss14_spring_soft(b, fixed_sin(b->counter * 1024 / 90) * b->c / 4096, 36864);
        // The aim offset starts at -8192 times the direction and grows by 16384 / 90 = 182 a
        // frame. After the 91 frames of this step it is 8370 on the other side of the player.
        b->b += b->d * 16384 / 90;
        b->heading = boss14_turn(b->heading, boss14_angle_to_player(b) + b->b, 416, 768);
        if (b->counter % kStrafeInterval[rank_row()] == 0) {
            LongVector at;
            const i32 side = b->d == 1 ? 1 : 0;
            projected(b, side ? 17 : 9, 0, side ? 1856 : -1856, -5056, &at);
            const i32 h = b->heading + 16384;
            global_shot(at, h + 2048);
            global_shot(at, h - 2048);
            global_shot(at, h);
            // Three shots are fixed at the centre and 2048 to each side; the fourth falls at
            // random within that fan, so the gaps differ from volley to volley.
            global_shot(at, h + rnd() % 4096 - 2048);
        }
        if (b->counter == 91) b->step = 3, b->counter = 0, b->animation = b->d == 1 ? 18 : 20;
        break;
    default:
        ++b->counter;
        boss14_spring_soft(b, ref, 40960);
        boss14_turn_to_player(b, 416, 768);
        turn_part(b, 2, 2, 0, 256, 576);
        // The 16-frame minimum applies even if the closing animation is already over.
        if (b->counter >= 16 && b->animation == 0) chooser(b);
        break;
    }
    boss14_tail(b, true);
    return 0;
}
