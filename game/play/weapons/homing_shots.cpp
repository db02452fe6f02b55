/*
 * Fires fans of homing darts and flies, draws and ends them. homing_shot_fire fills free entries
 * of the player's shot array from a list of angles and distances. homing_shots_run then calls each
 * shot's state once: a launch that gathers speed, followed by homing flight that lasts until the
 * shot leaves its window or is burst. Targets and aim points are read here but not chosen here.
 * ship2_weapon_packets_init must run before the first draw, because drawing fills in only the
 * corner positions of packets whose colours and links are already set.
 */
#include "game/play/weapons/homing_shots.h"

#include <algorithm>
#include <iterator>
#include "game/play/effects/effect_draw.h"
#include "game/play/motion/heading_steer.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/weapons/homing_laser.h"
#include "game/play/weapons/ship2_weapons.h"
#include "game/render/ot_links.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/sound_effects.h"

// Each entry is an angle, 4,096 a turn with 1,024 straight up, and a start distance from the ship.
// A full volley takes entries from the front, so their order decides which directions each level
// adds.
const ShotPattern g_shot_patterns[24] = {
    {768, 768},  {1280, 768}, {896, 768},  {1152, 768}, {1024, 768}, {2560, 768}, {3584, 768}, {1408, 512},
    {640, 512},  {2944, 512}, {3200, 512}, {1536, 384}, {512, 384},  {2048, 768}, {0, 768},    {3072, 768},
    {576, 448},  {1472, 448}, {2304, 768}, {3840, 768}, {1344, 512}, {704, 512},  {256, 576},  {1792, 576},
};
const u8 g_shot_volley_lengths[5] = {9, 12, 16, 20, 24};
// Each step is a first pattern and a count. Within a row, first + count must not exceed that
// level's volley length, and never the 24 patterns: the last step of the top row ends at exactly
// 20 + 4 = 24.
const ShotStep g_shot_sequence[5][7] = {
    {{0, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {7, 1}, {8, 1}},
    {{0, 2}, {2, 2}, {4, 1}, {5, 2}, {7, 2}, {9, 1}, {10, 1}},
    {{0, 2}, {2, 2}, {4, 3}, {7, 2}, {9, 2}, {11, 2}, {13, 3}},
    {{0, 4}, {4, 3}, {7, 2}, {9, 4}, {13, 3}, {17, 2}, {18, 2}},
    {{0, 4}, {4, 3}, {7, 2}, {9, 4}, {13, 3}, {17, 4}, {20, 4}},
};

namespace {

constexpr u16 kLaunchFrames = 20;
constexpr u16 kRampFrames = 12;
// Twelve steps of 256 bring a homing shot to its full speed of 3,072.
constexpr i32 kRampStep = 256;
constexpr i32 kTop = 97280;
// An upward launch may take targets 256 either side of its heading.
constexpr u16 kConeOffset = 256, kConeWidth = 512;
// The screen window a shot may fly in (low launches dip further below).
constexpr i32 kScreenLeft = -223, kScreenRight = 224, kScreenTop = -151, kScreenBottom = 184, kLowBottom = 248;

// The dart in geometry units: the nose ahead, three base points behind.
constexpr i32 kNose = 20, kTail = 8, kBaseRadius = 6;
constexpr u8 kNoseColour[3] = {224, 240, 255}, kBaseColour[3] = {48, 112, 255};
constexpr u8 kTrailColour[3] = {64, 144, 255};
constexpr i32 kTrailWidth = 3 * 1408;  // half-width at depth 1,408: 3 pixels

using effect_draw::Projected;

void shot_launch(PlayerRecord* p, HomingShot* h);
void shot_home(PlayerRecord* p, HomingShot* h);

void shot_end(HomingShot& h) {
    // The null state makes the entry free for homing_shot_fire. The flags are cleared too, so a
    // burst mark does not linger on it.
    h.state = nullptr;
    h.target = nullptr;
    h.flags = 0;
}

void trail_push(HomingShot& h) {
    // Copied from the back because the ranges overlap; a forward copy would spread the newest
    // point over the whole trail. Index 0 is thus always the head.
    std::copy_backward(h.trail, h.trail + kShotTrail - 1, h.trail + kShotTrail);
    h.trail[0] = effect_draw::short_vector(h.x >> 5, h.y >> 5, h.z >> 5);
}

i32 entry_of(i32 depth) { return std::clamp(depth >> 4, 1, kSceneOtSize - 1); }

// Draws the dart and its trail; false when the shot has left its window.
bool homing_shot_draw(HomingShot& h) {
    load_eye_matrix();
    // Only the head decides whether the shot is still in its window, so the state must push the
    // new position before drawing. Nothing is linked when this fails.
    const Projected at = effect_draw::project(h.trail[0]);
    const i32 bottom = (h.flags & kHomingLowLaunch) ? kLowBottom : kScreenBottom;
    if (!at.ok() || at.xy.x < kScreenLeft || at.xy.x > kScreenRight || at.xy.y < kScreenTop || at.xy.y > bottom)
        return false;
    const u32 buffer = effect_draw::buffer();
    // The dart along the heading.
    const i32 cy = fixed_cos(h.yaw), sy = fixed_sin(h.yaw), cp = fixed_cos(h.pitch), sp = fixed_sin(h.pitch);
    // A unit vector scaled to 4,096. Yaw 1,024 with pitch 0 gives (0, 4,096, 0), which puts the
    // nose 20 units further up in y.
    const i32 d[3] = {(cy * cp) >> 12, (sy * cp) >> 12, -sp};
    const ShortVector& c = h.trail[0];
    // Along follows the heading, across is at right angles to it in the x-y plane, and up is plain
    // z, so the base is not tilted by the pitch.
    auto point = [&](i32 along, i32 across, i32 up) {
        return effect_draw::short_vector(c.x + (d[0] * along - sy * across) / 4096,
                                         c.y + (d[1] * along + cy * across) / 4096, c.z + (d[2] * along) / 4096 + up);
    };
    Projected pts[1 + kShotFaces];
    pts[0] = effect_draw::project(point(kNose, 0, 0));
    for (u32 k = 0; k < kShotFaces; ++k) {
        const i32 a = i32(k) * 4096 / i32(kShotFaces);
        pts[1 + k] = effect_draw::project(
            point(-kTail, fixed_cos(a) * kBaseRadius / 4096, fixed_sin(a) * kBaseRadius / 4096));
    }
    for (u32 k = 0; k < kShotFaces; ++k) {
        const Projected &a = pts[0], &b = pts[1 + k], &e = pts[1 + (k + 1) % kShotFaces];
        if (!a.ok() || !b.ok() || !e.ok()) continue;
        // Twice the signed area of the face on screen. Its sign tells front from back, so the
        // order nose, this base point, next base point must not be changed.
        const i32 cross = (b.xy.x - a.xy.x) * (e.xy.y - a.xy.y) - (b.xy.y - a.xy.y) * (e.xy.x - a.xy.x);
        if (cross <= 0) continue;  // facing away
        PacketG3& t = h.faces[buffer][k].tri;
        t.xy0 = {a.xy.x, a.xy.y};
        t.xy1 = {b.xy.x, b.xy.y};
        t.xy2 = {e.xy.x, e.xy.y};
        ot_link_pair(&g_current_ot[entry_of((a.sz + b.sz + e.sz) / 3)], &h.faces[buffer][k]);
    }
    // The trail, narrowing toward its end.
    Projected trail[kShotTrail];
    for (u32 j = 0; j < kShotTrail; ++j) trail[j] = effect_draw::project(h.trail[j]);
    for (u32 j = 0; j + 1 < kShotTrail; ++j) {
        const Projected &a = trail[j], &b = trail[j + 1];
        if (!a.ok() || !b.ok() || a.sz <= 0 || b.sz <= 0) continue;
        const i32 dx = b.xy.x - a.xy.x, dy = b.xy.y - a.xy.y;
        const i32 len = std::max(fixed_sqrt(dx * dx + dy * dy), 1);
        // At depth 1,408 the half-width at the head is 4,224 / 1,408 = 3 pixels, and it shrinks
        // evenly along the trail. The far end keeps a small width, but its colour has reached
        // black there.
        const i32 wa = kTrailWidth * i32(kShotTrail - j) / i32(kShotTrail) / a.sz;
        const i32 wb = kTrailWidth * i32(kShotTrail - j - 1) / i32(kShotTrail) / b.sz;
        PacketG4& q = h.trail_quads[buffer][j].quad;
        q.xy0 = {i16(a.xy.x - dy * wa / len), i16(a.xy.y + dx * wa / len)};
        q.xy1 = {i16(a.xy.x + dy * wa / len), i16(a.xy.y - dx * wa / len)};
        q.xy2 = {i16(b.xy.x - dy * wb / len), i16(b.xy.y + dx * wb / len)};
        q.xy3 = {i16(b.xy.x + dy * wb / len), i16(b.xy.y - dx * wb / len)};
        ot_link_pair(&g_current_ot[entry_of(a.sz)], &h.trail_quads[buffer][j]);
    }
    return true;
}

void shot_launch(PlayerRecord*, HomingShot* h) {
    if (h->flags & kHomingBursting) {
        shot_end(*h);
        return;
    }
    --h->phase_timer;
    // Grows by an eighth a frame, which makes the speed roughly ten times as high after the 20
    // launch frames.
    h->vx += h->vx >> 3;
    h->vy += h->vy >> 3;
    h->vz += h->vz >> 3;
    h->x += h->vx;
    h->y += h->vy;
    h->z += h->vz;
    trail_push(*h);
    // The new state starts on the next frame. The draw test comes after this, so a shot that has
    // left the window is ended even on the frame it changes state.
    if (h->phase_timer == 0) {
        h->phase_timer = kRampFrames;
        h->flags &= u16(~kHomingLaunching);
        h->state = shot_home;
    }
    if (!homing_shot_draw(*h)) shot_end(*h);
}

void shot_home(PlayerRecord*, HomingShot* h) {
    if (h->flags & kHomingBursting) {
        shot_end(*h);
        return;
    }
    i32 speed = kRampFrames * kRampStep;
    if (h->phase_timer > 0) {
        --h->phase_timer;
        // The timer is lowered first, so the first homing frame has speed 256 and the twelfth
        // 3,072, the value used from then on.
        speed = (kRampFrames - h->phase_timer) * kRampStep;
    }
    // Without a target the yaw and pitch stay as they were, and the shot flies on along its launch
    // angle.
    if (h->target) heading_aim(*h, LongVector{h->aim[0], h->aim[1], h->aim[2]}, 2);
    heading_steer(*h, speed, 4);
    trail_push(*h);
    // The height is tested first, so a shot past the top is ended without being drawn.
    if (h->y >= kTop || !homing_shot_draw(*h)) shot_end(*h);
}

// Limits the level to the five rows that both the volley lengths and the sequence table have.
u32 shot_level(const PlayerRecord& p) { return std::min<u32>(p.shot_level, std::size(g_shot_volley_lengths) - 1); }

}  // namespace

// Launches up to count patterns from the list. When no free shot is left the remaining patterns
// are dropped; the result is 0, without a sound, only if none could be launched.
i32 homing_shot_fire(PlayerRecord* p, const ShotPattern* list, i32 count) {
    i32 fired = 0;
    HomingShot* next = p->ship2.shots;
    HomingShot* const end = next + kHomingShots;
    for (i32 i = 0; i < count; ++i) {
        while (next != end && next->state) ++next;
        if (next == end) break;
        HomingShot& h = *next;
        const ShotPattern& e = list[i];
        h.phase_timer = kLaunchFrames;
        h.flags = kHomingLaunching;
        h.state = shot_launch;
        h.target = nullptr;
        h.yaw = e.angle;
        h.pitch = 0;
        const i32 c = fixed_cos(e.angle), s = fixed_sin(e.angle);
        // Halving a downward sine makes low launches slower: straight up gives (4,096 + 4,096) /
        // 64 = 128, sideways 64, and straight down (1,024 + 4,096) / 64 = 80.
        const i32 halved = s < 0 ? s / 2 : s;
        const i32 speed = (halved * halved / 4096 + 4096) / 64;
        h.vx = c * speed / 4096;
        h.vy = s * speed / 4096;
        h.vz = 0;
        // A level launch counts as low: angles 0 and 2,048 have no upward speed and take the other
        // branch.
        if (h.vy > 0) {
            h.cone_offset = kConeOffset;
            h.cone_width = kConeWidth;
        } else {
            // A low launch dips below the ship first and may turn back to
            // a target in any direction.
            h.cone_offset = h.cone_width = 0;
            h.flags |= kHomingLowLaunch | kHomingFreeAim;
        }
        h.x = p->x + c * e.distance / 4096;
        h.y = p->y + s * e.distance / 4096;
        h.z = 0;
        const ShortVector start = effect_draw::short_vector(h.x >> 5, h.y >> 5, 0);
        // Filling the whole trail with the start point keeps the previous flight's points out of
        // the first frames.
        std::fill(std::begin(h.trail), std::end(h.trail), start);
        ++fired;
    }
    if (fired == 0) return 0;
    se_play(1, p->index == 0 ? 24 : 25);
    return 1;
}

void homing_shot_fire_normal(PlayerRecord* p) {
    homing_shot_fire(p, g_shot_patterns, g_shot_volley_lengths[shot_level(*p)]);
}

void homing_shot_fire_sequence(PlayerRecord* p) {
    u8& step = p->ship2.pattern_step;
    u32 s = 0;
    // The cycle is eight calls long: steps 0 to 6, then a call that resets the counter and fires
    // step 0, after which the next call fires step 0 again.
    if (step < 7) s = step++;
    else step = 0;  // the first step comes twice in a row
    const ShotStep& e = g_shot_sequence[shot_level(*p)][s];
    homing_shot_fire(p, g_shot_patterns + e.first, e.count);
}

void homing_shots_run(PlayerRecord* p) {
    for (HomingShot& h : p->ship2.shots)
        if (h.state) h.state(p, &h);
}

void homing_shots_burst(PlayerRecord* p) {
    for (HomingShot& h : p->ship2.shots) {
        // Shots already marked are skipped, so each one spawns a single flash even if this is
        // called again before they end. The mark only asks for the end: the shot's own state frees
        // it the next time homing_shots_run calls it.
        if (!h.state || (h.flags & kHomingBursting)) continue;
        const LongVector at{h.x, h.y, h.z}, v{h.vx, h.vy, h.vz};
        spawn_effect_at(kEffectDirectionalFlash, &at, &v, 0, 0);
        h.flags |= kHomingBursting;
    }
}

void homing_shots_clear(PlayerRecord* p) {
    // Ends every shot at once and without a flash, unlike homing_shots_burst.
    for (HomingShot& h : p->ship2.shots) shot_end(h);
}

void ship2_weapon_packets_init(PlayerRecord* p) {
    for (HomingShot& h : p->ship2.shots) {
        for (auto& buffer : h.faces)
            for (GlowTriangle& f : buffer) {
                set_draw_mode_prim_linked(f.mode, 0x20, addr32(&f.tri));
                init_gouraud_triangle_packet(&f.tri)->code = 0x32;
                // The first corner takes the nose colour, so homing_shot_draw has to put the nose
                // in xy0 and the base points in the other two.
                f.tri.r = kNoseColour[0], f.tri.g = kNoseColour[1], f.tri.b = kNoseColour[2];
                set_rgb_bytes(&f.tri.rgb1, kBaseColour);
                set_rgb_bytes(&f.tri.rgb2, kBaseColour);
            }
        for (auto& buffer : h.trail_quads)
            for (u32 j = 0; j < kShotTrail - 1; ++j) {
                u8 a[3], b[3];
                for (i32 k = 0; k < 3; ++k) {
                    // The trail colour falls evenly from full at the head to 0 at the last point,
                    // and neighbouring quads share the colour where they meet.
                    a[k] = u8(kTrailColour[k] * (kShotTrail - 1 - j) / (kShotTrail - 1));
                    b[k] = u8(kTrailColour[k] * (kShotTrail - 2 - j) / (kShotTrail - 1));
                }
                laser_quad_init(&buffer[j], a, b);
            }
    }
    missiles_packets_init(p);
}
