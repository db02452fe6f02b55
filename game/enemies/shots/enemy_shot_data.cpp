// The enemy shots' sprite scripts, corner tables and trail looks.
#include <algorithm>
#include "game/enemies/shots/enemy_shot_parts.h"

using effect_draw::script;
using effect_draw::turning_square;

namespace shot_parts {

namespace {

// Holds the constant tables behind the enemy shots' sprites and trails, and hands them out through
// small lookup functions that turn a variant or index into a pointer to static data. Callers pair
// a script with a corner table to start a sprite, and pass a look's style and textures to the
// trail setup. Two further functions work on live trails: one rewrites the colours of the quads,
// the other turns the stored points into bursts and ends the shot.
constexpr i16 kShotPage = 42, kFirePage = 41;

// Four-frame looping sprites of 16 x 16 cells.
constexpr auto kBullet0 = script<4>({0x4572, kShotPage, 128, 0, 16, 16, 4, 1, 1, true});
constexpr auto kBullet1 = script<4>({0x45B2, kShotPage, 192, 0, 16, 16, 4, 1, 1, true});
constexpr auto kBullet2 = script<4>({0x4572, kShotPage, 128, 16, 16, 16, 4, 1, 1, true});
constexpr auto kBullet3 = script<4>({0x45B2, kShotPage, 192, 16, 16, 16, 4, 1, 1, true});
constexpr auto kBullet4 = script<4>({0x4533, kShotPage, 128, 32, 16, 16, 4, 1, 1, true});
const AnimScriptEntry* const kBullets[5] = {kBullet0.data(), kBullet1.data(), kBullet2.data(), kBullet3.data(),
                                            kBullet4.data()};
constexpr auto kStreak0 = script<2>({0x4572, kShotPage, 192, 32, 32, 8, 2, 1, 1, true});
constexpr auto kStreak1 = script<2>({0x45B2, kShotPage, 192, 40, 32, 8, 2, 1, 1, true});
constexpr auto kBeam0 = script<2>({0x4572, kShotPage, 128, 48, 64, 16, 2, 1, 1, true});
constexpr auto kBeam1 = script<2>({0x45B2, kShotPage, 128, 64, 64, 16, 2, 1, 1, true});
constexpr auto kTrailHead = script<4>({0x4533, kShotPage, 128, 80, 16, 16, 4, 0, 0, true});
constexpr auto kDestructible = script<4>({0x44F3, kFirePage, 128, 96, 16, 16, 4, 1, 1, true});
constexpr auto kMine = script<4>({0x4533, kShotPage, 192, 96, 16, 16, 4, 3, 3, true});
constexpr auto kShell = script<4>({0x4573, kShotPage, 128, 112, 16, 16, 4, 1, 1, true});
constexpr auto kBurstCore = script<4>({0x44F3, kFirePage, 192, 112, 16, 16, 4, 1, 1, true});
// Has no corner table here: the homing missile passes none and projects the glow's corners itself.
constexpr auto kMissileGlow = script<2>({0x45B2, kShotPage, 192, 128, 16, 16, 2, 1, 1, true});

constexpr auto kBulletCorners = turning_square<16>(2048);
constexpr auto kBulletSmallCorners = turning_square<16>(1536);
constexpr auto kDestructibleCorners = turning_square<16>(2560);
constexpr auto kMineCorners = turning_square<1>(3072);
constexpr auto kShellCorners = turning_square<1>(2560);
constexpr auto kHeadCorners0 = turning_square<1>(2048);
constexpr auto kHeadCorners1 = turning_square<1>(1536);
constexpr auto kHeadCorners2 = turning_square<1>(1024);
// The ring squares grow 1024, 1280, 1536, while the head squares above shrink from 2048 to 1024.
constexpr auto kRingCorners0 = turning_square<1>(1024);
constexpr auto kRingCorners1 = turning_square<2>(1280);  // the second entry: turned 180 degrees
constexpr auto kRingCorners2 = turning_square<4>(1536);  // the second entry: turned 90 degrees
constexpr auto kCoreCorners = turning_square<1>(4096);

// A trail's segments all use one cell; u runs across the strip.
const TrailTexture kTrailTexture = {u16(128 | 144 << 8), 0x4572, u16(159 | 144 << 8), u16(kShotPage),
                                    u16(128 | 151 << 8), u16(159 | 151 << 8)};
// Lists ten entries by hand, so a larger kHomingTrailSegments would leave the added ones without
// the cell. The accelerating looks share the table, so their segment count must fit in it too.
const Ptr32<const TrailTexture> kTrailTextures[kHomingTrailSegments] = {
    &kTrailTexture, &kTrailTexture, &kTrailTexture, &kTrailTexture, &kTrailTexture,
    &kTrailTexture, &kTrailTexture, &kTrailTexture, &kTrailTexture, &kTrailTexture};
// The first three values are the head's red, green and blue. The distance ramp in homing_trail_run
// repeats 64, 255, 192 as its starting colour, so the two must change together.
const TrailLook kHomingLook = {{64, 255, 192, 48, 0, 0, 0, 16, kHomingTrailSegments}, kTrailTextures};
// The ramp's closest colour is 191, 128, 65, one step short of this head colour, so the switch to
// the late look shows no jump at the head.
const TrailLook kHomingLateLook = {{192, 128, 64, 48, 0, 0, 0, 16, kHomingTrailSegments}, kTrailTextures};
const TrailLook kAccelLooks[2] = {{{255, 160, 64, 40, 0, 0, 0, 12, kAccelTrailSegments}, kTrailTextures},
                                  {{96, 160, 255, 40, 0, 0, 0, 12, kAccelTrailSegments}, kTrailTextures}};

}  // namespace

// The unsigned clamp sends every variant above 4 to the last bullet, including a negative number
// passed in.
const AnimScriptEntry* bullet_script(u32 variant) { return kBullets[std::min<u32>(variant, 4)]; }
const AnimScriptEntry* streak_script(u32 variant) { return variant ? kStreak1.data() : kStreak0.data(); }
const AnimScriptEntry* beam_script(u32 variant) { return variant ? kBeam1.data() : kBeam0.data(); }
const AnimScriptEntry* trail_head_script() { return kTrailHead.data(); }
const AnimScriptEntry* destructible_script() { return kDestructible.data(); }
const AnimScriptEntry* mine_script() { return kMine.data(); }
const AnimScriptEntry* shell_script() { return kShell.data(); }
const AnimScriptEntry* burst_core_script() { return kBurstCore.data(); }
const AnimScriptEntry* missile_glow_script() { return kMissileGlow.data(); }

const AnimCorners* bullet_corners(u32 variant) {
    // Variants 2 and 3 get the smaller square of 1536; the others, including those bullet_script
    // clamps, get 2048.
    return variant == 2 || variant == 3 ? kBulletSmallCorners.data() : kBulletCorners.data();
}
const AnimCorners* destructible_corners() { return kDestructibleCorners.data(); }
const AnimCorners* mine_corners() { return kMineCorners.data(); }
const AnimCorners* shell_corners() { return kShellCorners.data(); }
const AnimCorners* trail_head_corners(u32 k) {
    const AnimCorners* const sets[3] = {kHeadCorners0.data(), kHeadCorners1.data(), kHeadCorners2.data()};
    return sets[std::min<u32>(k, 2)];
}
const AnimCorners* burst_ring_corners(u32 k) {
    // The + 1 picks the second entry of the turned sets, so each ring starts at a different angle.
    // Callers get one usable entry per ring, not a set to step through.
    const AnimCorners* const sets[3] = {kRingCorners0.data(), kRingCorners1.data() + 1, kRingCorners2.data() + 1};
    return sets[std::min<u32>(k, 2)];
}
const AnimCorners* burst_core_corners() { return kCoreCorners.data(); }

// The looks are shared constants, so a caller that wants another colour copies the style first, as
// homing_trail_run does.
const TrailLook& homing_trail_look() { return kHomingLook; }
const TrailLook& homing_trail_late_look() { return kHomingLateLook; }
const TrailLook& accelerating_trail_look(bool second) { return kAccelLooks[second ? 1 : 0]; }

void trail_recolour(Trail* trail, const TrailStyle& style) {
    const i32 n = trail->n;
    auto channel = [n](u8 head, u8 tail, i32 j) {
        // A single quad takes the head colour; this also keeps the division below from dividing by
        // zero.
        if (n <= 1) return head;
        // Runs from the head colour at j = 0 to the tail colour at j = n - 1. With head 255, tail
        // 0 and n = 10, j = 3 gives 255 * 6 / 9 = 170.
        return u8(tail + (head - tail) * (n - 1 - j) / (n - 1));
    };
    // Both display buffers are recoloured, otherwise the trail would flicker between old and new
    // colours.
    for (int b = 0; b < 2; ++b)
        for (i32 j = 0; j < n; ++j) {
            PacketFT4& q = trail->quads[b].get()[j];
            q.r = channel(style.head_r, style.tail_r, j);
            q.g = channel(style.head_g, style.tail_g, j);
            q.b = channel(style.head_b, style.tail_b, j);
        }
}

i32 break_along_trail(ShotRecord* shot, Trail* trail) {
    const LongVector velocity = velocity_of(shot);
    // A trail of n segments needs n + 1 points, which is the size of the ring.
    const i32 ring = trail->n + 1;
    for (i32 age = 0; age <= trail->segment_count; ++age) {
        // Adding the ring size keeps the index from going negative: with 11 points, head 2 and age
        // 4 it reads slot 9. The points are stored divided by 32, so they are scaled back for the
        // burst.
        const ShortVector& p = trail->points[(trail->head - age + ring) % ring];
        burst_at({p.x * 32, p.y * 32, p.z * 32}, velocity, 2048);
    }
    return end(shot);
}

}  // namespace shot_parts
