// The stage-14 boss's body: its tables, damage, the weapons that break off,
// the hatches, the animation player, drawing, the jets and the movement
// routines.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <span>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/boss_heading.h"
#include "game/bosses/stage14/boss14.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/shots/stage14_sprites.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// ---- Tables ---------------------------------------------------------------------------

const i8 g_boss14_part_parent[kBoss14Parts] = {-1, 0,  1,  1,  3,  4,  5,  5,  7,  8,  9,  9,  3,  12,
                                               13, 13, 15, 16, 17, 17, 0,  20, 20, 20, 23, 23, 0,  26,
                                               26, 26, 29, 29, 19, 11, 41, 41, 40, 40, 6,  14, 21, 27};
// Entries are part numbers. Instances 34 and 35 share parts 26 and 20 with instances 26 and 20, so
// an intact hatch frame and its broken version sit in the same place and only draw_modes decides
// which shows. Instances 6 and 14 hang on parts 38 and 39, so there an instance number is not a
// part number.
const u8 g_boss14_instance_part[kBoss14Instances] = {0,  1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13,
                                                     39, 15, 16, 17, 18, 19, 20, 40, 22, 23, 24, 25, 26, 41,
                                                     28, 29, 30, 31, 32, 33, 26, 20, 34, 35, 36, 37};
const u8 g_boss14_shape_parts[kBoss14BodyShapes] = {0, 1, 5, 8, 20, 13, 16, 26};

// Parts 32-41: the cannon glows, the broken hatch frames' holders, the arm
// tips, the wing guns and the arms. The sample models carry their places in
// the body's frame, so every rest pose is the parent's own.
const i16 g_boss14_rest_poses[kBoss14RestPoses][6] = {};

namespace {

// A track that holds its values: each animation starts as still poses.
struct StillTrack {
    u16 words[6];
};
constexpr StillTrack kStillTrack = {{3, 0, 0, 0, 0, 0}};
struct StillAnimation {
    // Word 0 is the length in frames; then come two track addresses for each of the 32 animated
    // parts, 65 words in all.
    u32 words[1 + 2 * kBoss14AnimatedParts];
};
StillAnimation g_still[kBoss14Animations];
const void* g_animations[kBoss14Animations];

// A square of the body's size in a part's frame (geometry units).
struct PointSquare {
    CollisionPolygonList list;
    ShortVector vertices[4];
    CollisionEdge edges[4];
};
PointSquare g_points;

}  // namespace

const void** boss14_animations() {
    // The table is built on the first call, and a null first entry marks it as unbuilt. Later
    // calls return the same array, so entries a caller has replaced stay replaced as long as entry
    // 0 is not null.
    if (!g_animations[0])
        for (i32 k = 0; k < kBoss14Animations; ++k) {
            g_still[k].words[0] = kBoss14AnimationFrames[k];
            for (u32& w : std::span(g_still[k].words).subspan(1)) w = addr32(&kStillTrack);
            g_animations[k] = &g_still[k];
        }
    return g_animations;
}

const CollisionPolygonList* boss14_shape_points() {
    // A count of 0 means not built yet. The count is set last, after the polygon has its vertices
    // and edges.
    if (g_points.list.count == 0) {
        constexpr i16 h = 200;
        // The corners make a square 400 units wide in the plane z = 0, and edge k lies between
        // corners k and k + 1, with its direction pointing outward at length 4,096.
        g_points.vertices[0] = {-h, -h, 0, 0}, g_points.vertices[1] = {h, -h, 0, 0};
        g_points.vertices[2] = {h, h, 0, 0}, g_points.vertices[3] = {-h, h, 0, 0};
        g_points.edges[0] = {0, -4096, 0, 0}, g_points.edges[1] = {4096, 0, 0, 8};
        g_points.edges[2] = {0, 4096, 0, 16}, g_points.edges[3] = {-4096, 0, 0, 24};
        g_points.list.polygons[0] = {4, g_points.vertices, 4, g_points.edges};
        g_points.list.count = 1;
    }
    return &g_points.list;
}

namespace {

constexpr u32 kEffectBlast = 21;
constexpr u32 kEffectSmoke = 34;
constexpr u32 kScreenSpace = 0x80000000u;

constexpr u32 kBodyFlash[] = {clut_pair(0x4032, 0x4072), clut_pair(0x4033, 0x4073), clut_pair(0x4034, 0x4074),
                              clut_pair(0x40B4, 0x40F4), 0};
constexpr u32 kPodFlash[] = {clut_pair(0x4032, 0x4072), clut_pair(0x4033, 0x4073), 0};
constexpr u32 kHatchFlash[] = {clut_pair(0x4033, 0x4073), clut_pair(0x4034, 0x4074), 0};
// Left out are the pieces that flash on their own lists (cannons 11 and 19, wing guns 6 and 14,
// lids 22 and 28), the cannon glows 32 and 33, and instances 36-39. The hatch frames 20 and 26 are
// in both this list and the hatch lists. The -1 ends the list, as 0 ends the palette pairs.
constexpr i8 kBodyFlashInstances[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 12, 13, 15, 16, 17,
                                      18, 20, 35, 21, 23, 24, 25, 26, 34, 27, 29, 30, 31, -1};
constexpr i8 kCannonFlash[2][2] = {{11, -1}, {19, -1}};
constexpr i8 kGunFlash[2][2] = {{6, -1}, {14, -1}};
constexpr i8 kHatchFlashInstances[2][3] = {{20, 22, -1}, {26, 28, -1}};

bool player_gone() { return (g_players_targetable & kPlayer1Gone) != 0; }

void blast(u32 id, const LongVector& at, u16 scale, i16 depth) {
    const LongVector none{};
    spawn_effect_at_world(id, &at, &none, scale, depth);
}

void flash(i32* state, Boss14Work* b, i32 on, const u32* pairs, const i8* list) {
    // The flash routine works on a 16-bit state while the work record keeps 32 bits, so the value
    // goes through a local and back.
    i16 s = i16(*state);
    model_parts_flash_pairs(&s, b->instances, on, pairs, list);
    *state = s;
}

void node_point(const CoordNode& node, i32 x, i32 y, i32 z, LongVector* out) {
    const i32 v[3] = {x, y, z};
    i32 r[3];
    // This reads the node's world matrix, which boss14_draw rebuilds for the parts. Called before
    // the draw, it gives the place of the previous frame.
    matrix_point_to_world(&node.world, v, r);
    *out = {r[0], r[1], r[2]};
}

// Turns a node's rotation by Rz Ry Rx of a spin (4,096 per turn).
void spin_node(CoordNode& node, const i16 spin[3]) {
    Matrix r;
    rot_matrix_zyx(spin[2], spin[1], spin[0], &r);
    // The translation is saved and put back, so the piece turns about its own origin and the
    // product cannot shift it.
    const i32 t[3] = {node.local.t[0], node.local.t[1], node.local.t[2]};
    multiply_matrix_left(&node.local, &r);
    for (i32 a = 0; a < 3; ++a) node.local.t[a] = t[a];
}

// The break-off and the fall of a cannon or a wing gun: 1 while falling
// or breaking, when the caller's own step is skipped.
struct BreakOff {
    i32 part;        // the part it hangs on
    i32 instance;    // the piece that falls
    i32 glow_part;   // -1: none
    i32 glow_instance;
    i32 first[3];    // the first blast's offset
    i32 fall;        // vz step
    bool cannon;
};

// Runs in two stages driven by the flags. The pending flag cuts the piece loose once; the falling
// flag then moves it for 61 frames, until the last blasts clear it. A weapon with only the
// destroyed flag, as boss14_body_damage leaves them when the boss dies, gets 0 here and stays
// attached.
i32 break_off(Boss14Work* b, Boss14Falling& f, const BreakOff& k, i16* glow) {
    if (f.flags & kB14WeaponPending) {
        f.flags &= u16(~kB14WeaponPending);
        f.state = kCannonFalling;
        f.counter = 0;
        b->draw_modes[k.instance] = 2;
        // The copy loses its parent and takes the world matrix as its local one, so the piece
        // starts exactly where it hung and no longer follows the boss. boss14_draw clears and
        // updates only the parts, so this node's valid flag and world matrix are kept up here by
        // hand.
        f.node = b->parts[k.part];
        f.node.parent = nullptr;
        f.node.local = f.node.world;
        f.node.valid = 1;
        b->instances[k.instance].node = &f.node;
        // The glow is hung on the falling piece; otherwise it would stay behind at the arm.
        if (k.glow_part >= 0) b->parts[k.glow_part].parent = &f.node;
        // One of 256 directions around a full turn, with a horizontal speed of 512. A random 64
        // gives theta 1,024, a quarter turn, and so a velocity of (0, 512). From here on source
        // holds the velocity instead of the lock position.
        const i32 theta = 16 * (library_rand() & 255);
        f.source[0] = fixed_cos(theta) * 512 / 4096;
        f.source[1] = fixed_sin(theta) * 512 / 4096;
        f.source[2] = 512;
        f.spin[0] = i16((library_rand() & 15) - 8);
        f.spin[1] = i16(-(library_rand() % 16));
        f.spin[2] = i16((library_rand() & 15) - 8);
        LongVector p;
        node_point(b->parts[k.part], k.first[0], k.first[1], k.first[2], &p);
        blast(kEffectBlast, p, 5376, -80);
        vibration_request(128, 8);
        return 1;
    }
    if (!((f.flags & kB14WeaponFalling) && f.state == kCannonFalling)) return 0;
    ++f.counter;
    spin_node(f.node, f.spin);
    // Gravity comes first, then the drag of 1/32 below. A cannon (fall 8) starts at 512, drops to
    // 504, then 489, and rises 15 units in its first frame; a wing gun (fall 32) goes to 480, then
    // 465, and rises 14.
    f.source[2] -= k.fall;
    if (f.source[2] < -1024) f.source[2] = -512;
    for (i32 a = 0; a < 2; ++a) f.source[a] -= g_camera_state.motion[a] / 64;
    for (i32 a = 0; a < 3; ++a) {
        f.source[a] -= f.source[a] / 32;
        f.node.local.t[a] += f.source[a] / 32;
    }
    // The node has no parent, so its world matrix is simply its local one.
    f.node.world = f.node.local;
    if (glow) *glow = i16(std::max(0, *glow - 4));
    if (f.counter % 3 == 0) {
        LongVector p;
        // Puts the smoke at a random point along the piece: z from -22,524 to 2,048 for a cannon,
        // x from -2,048 to 22,524 for a wing gun. This number is drawn for a wing gun too, which
        // then draws its own, so moving the line would change the random sequence.
        const i32 r = (512 - library_rand() % 6144) * 4;
        if (k.cannon)
            node_point(f.node, 0, 0, r, &p);
        else
            node_point(f.node, (library_rand() % 6144) * 4 - 2048, 0, 0, &p);
        blast(kEffectSmoke | kScreenSpace, p, 4096, -40);
    }
    if (f.counter > 60) {
        LongVector p;
        node_point(f.node, k.cannon ? 0 : 5440, 0, 0, &p);
        blast(kEffectBlast, p, 5376, -60);
        node_point(f.node, k.cannon ? 0 : 10880, 0, k.cannon ? 13056 : 0, &p);
        blast(kEffectBlast, p, 5376, -60);
        vibration_request(128, 12);
        // Draw mode 1 has no case in boss14_draw, so the piece and its glow vanish under the
        // blasts. The destroyed flag stays set and keeps the weapon's own step off.
        b->draw_modes[k.instance] = 1;
        if (k.glow_instance >= 0) b->draw_modes[k.glow_instance] = 1;
        f.flags &= u16(~kB14WeaponFalling);
    }
    return 1;
}

// The mode and speed of the cannon shot by level and pass.
void cannon_shot(Boss14Work* b, i32 side) {
    // Rows are level 2, level 3 and all other levels; the column is 1 once kB14OrbitFired is set.
    // On level 3 with the flag set the mode is 2, passed as 0x02000000.
    static constexpr u8 kMode[3][2] = {{3, 6}, {6, 2}, {2, 0}};
    const i32 row = g_area_level == 2 ? 0 : g_area_level == 3 ? 1 : 2;
    const i32 later = (b->flags & kB14OrbitFired) ? 1 : 0;
    CoordNode& glow = b->parts[side ? 32 : 33];
    // The global points at the live matrix of the glow part, not at a copy, and is set before the
    // shot is spawned.
    g_gun_matrix = &glow.world;
    // Node translations are in geometry units; times 32 gives world units, the reverse of the
    // division in boss14_draw.
    const LongVector at{glow.world.t[0] * 32, glow.world.t[1] * 32, glow.world.t[2] * 32};
    spawn_shot(stage_type_id(kS14GunBolt), &at, 13, nullptr, i16(later ? 2 : 1), u16(-80), u32(kMode[row][later]) << 24);
}

// Lock damage of a weapon: 1 when it was destroyed by it.
i32 weapon_lock_damage(i32* hp, LockTarget& t, u32 score, u32* flags, u32 bit, u16* own) {
    const i32 d = t.damage;
    if (d <= 0) return 0;
    *hp -= d;
    // A weapon breaks only below zero: with 100 hit points, 100 damage leaves it standing at 0 and
    // the next point destroys it. The three flags set here make the next break_off call, or the
    // hatch step, start the break.
    if (*hp < 0) {
        target_release_locks(&t);
        target_award_score(&t, score);
        *flags |= bit;
        *own |= kB14WeaponDestroyed | kB14WeaponFalling | kB14WeaponPending;
        return 1;
    }
    t.hit_points -= d;
    return 0;
}

}  // namespace

void boss14_part_point(const Boss14Work* b, i32 part, i32 x, i32 y, i32 z, LongVector* out) {
    node_point(b->parts[part], x, y, z, out);
}

void boss14_instance_set_brightness(ModelInstance* instance, u8 level) {
    const u32* packets = instance->packets.get();
    const u32 grey = u32(level) * 0x010101u;
    for (u32 i = 0; i < model_group_total(packets); ++i) {
        u32* group = model_group_at(packets, i);
        const u32 stored = group_form(*group);
        // Empty groups must be skipped before the mask below, which would turn their marker into
        // an ordinary form number.
        if (stored == kFormNone) continue;
        const u32 form = stored & 7;  // the indexed layout numbers its forms from 8
        // The two layouts differ only in how far apart the slots lie; packet size and colour
        // positions follow from the masked form in both.
        const u32 slot_words = stored >= kFormCount ? form_indexed_slot_words(form) : form_slot_words(form);
        const u32 packet_words = form_packet_words(form);
        u32* slot = group + 1;
        for (u32 n = 0; n < group_count(*group); ++n, slot += slot_words)
            for (u32 buffer = 0; buffer < 2; ++buffer)
                for (u32 j = 0; j < form_colour_count(form); ++j) {
                    u32& word = slot[buffer * packet_words + kFormColourWords[form][j]];
                    // Only the low 24 bits are colour, so the top byte must survive. Level 0x80
                    // turns 0x34FFFFFF into 0x34808080.
                    word = (word & 0xFF000000u) | grey;
                }
    }
}

// ---- Body damage ---------------------------------------------------------------------

void boss14_body_damage(Boss14Work* b) {
    if (b->flags & kB14Dead) {
        target_release_locks(&b->target);
        flash(&b->flash, b, 0, kBodyFlash, kBodyFlashInstances);
        return;
    }
    for (i32 a = 0; a < 3; ++a) b->lock_position[a] = b->head.position[a];
    // While this is false, hits cost no hit points, yet the flash below still answers them.
    const bool hurt = !(b->flags & kB14Invulnerable) && !player_gone();
    const i32 lock = b->target.damage;
    bool dies = false;
    if (lock > 0 && hurt) {
        b->hit_points -= lock;
        if (b->hit_points < 0)
            dies = true;
        else
            b->target.hit_points -= lock;
    }
    u8 hit = 0;
    i32 sum = 0;
    // The damage of all eight shapes is summed, and one shape with either of the low two result
    // bits is enough for the sum to count.
    for (const CollisionShape& s : b->shapes) hit |= s.result, sum += s.damage;
    if (!dies && (hit & 0x3) && hurt) {
        b->hit_points -= sum;
        if (b->hit_points < 0)
            dies = true;
        else
            b->target.hit_points -= sum;
    }
    if (dies) {
        target_release_locks(&b->target);
        if (g_end_flag == 0) g_stage_end_state = 1;
        // Only the destroyed flag is set, without falling or pending, so the weapons still
        // attached stop working and release their locks but do not break off one by one.
        for (Boss14Cannon& c : b->cannons) c.piece.flags |= kB14WeaponDestroyed;
        for (Boss14WingGun& g : b->wing_guns) g.piece.flags |= kB14WeaponDestroyed;
        for (Boss14Hatch& h : b->hatches) h.flags |= kB14WeaponDestroyed;
        b->head.state = boss14_death;
        b->step = 0;
        // Sets the dead bit and the six bits for lost weapons; kB14NoCannon (0x0010) is left as it
        // was.
        b->flags |= 0x00EF;
        return;
    }
    flash(&b->flash, b, (lock > 0 || (hit & 0x3)) ? 1 : 0, kBodyFlash, kBodyFlashInstances);
    target_update(&b->target);
    // The shapes are submitted again on each frame the boss lives; both the dead branch and the
    // killing blow return before this.
    for (CollisionShape& s : b->shapes) shape_submit_matrix_points(&s);
}

// ---- Cannons, wing guns, hatches --------------------------------------------------------

void boss14_cannon_step(Boss14Work* b, i32 side) {
    Boss14Cannon& c = b->cannons[side];
    const BreakOff k = {side ? 19 : 11, side ? 19 : 11, boss14_cannon_glow(side), boss14_cannon_glow(side), {0, 0, 5440}, 8, true};
    // While the cannon breaks or falls, break_off returns 1 and the charge logic is skipped. After
    // the fall it returns 0, and the destroyed flag keeps the logic off.
    if (!break_off(b, c.piece, k, &c.glow) && !(c.piece.flags & kB14WeaponDestroyed)) {
        switch (c.piece.state) {
        case kCannonCharging:
        case kCannonFastCharging:
            // From 0, a slow charge reaches 255 after 85 frames and passes it on the 86th, which
            // starts the firing; a fast one takes 51 and 52 frames.
            c.glow = i16(c.glow + (c.piece.state == kCannonCharging ? 3 : 5));
            if (c.glow > 255) {
                c.glow = 255;
                c.piece.state = kCannonFiringStarts;
                se_play(17, 3);
            }
            boss14_instance_set_brightness(&b->instances[k.glow_instance], u8(c.glow));
            break;
        case kCannonDischarging:
            // From 255 the glow reaches 3 after 63 frames; the 64th takes it below zero, which
            // hides the glow instance and returns the cannon to idle.
            c.glow = i16(c.glow - 4);
            if (c.glow < 0) {
                c.glow = 0;
                c.piece.state = kCannonIdle;
                b->draw_modes[k.glow_instance] = 1;
                c.piece.flags &= u16(~kB14ChargeLive);
            }
            boss14_instance_set_brightness(&b->instances[k.glow_instance], u8(c.glow));
            break;
        // Falls through so that the first shot leaves in this same frame.
        case kCannonFiringStarts:
            c.piece.counter = 0;
            c.piece.state = kCannonFiring;
            [[fallthrough]];
        case kCannonFiring:
            ++c.piece.counter;
            vibration_request(128, 4);
            cannon_shot(b, side);
            // A shot leaves on every frame until boss14_animate sets the animation word back to 0.
            // If no animation is running when firing starts, the cannon fires once and goes idle.
            if (b->animation == 0) c.piece.state = kCannonIdle;
            break;
        default:
            break;
        }
    }
    // Damage.
    const u32 bit = side ? kB14CannonRightGone : kB14CannonLeftGone;
    // This also covers the frames of the fall, so a falling cannon can be neither locked nor hit.
    if (c.piece.flags & kB14WeaponDestroyed) {
        target_release_locks(&c.target);
        flash(&c.piece.flash, b, 0, kPodFlash, kCannonFlash[side]);
        return;
    }
    const i32 lock = c.target.damage;
    if (weapon_lock_damage(&c.hit_points, c.target, 1000, &b->flags, bit, &c.piece.flags)) return;
    const bool shot = (c.shape.result & 0x3) != 0;
    if (shot) {
        // Shots reach the cannon through its own shape, apart from the lock damage above. A kill
        // by shots awards the score through the shape instead of the lock target, but sets the
        // same flags.
        c.hit_points -= c.shape.damage;
        if (c.hit_points < 0) {
            target_release_locks(&c.target);
            shape_award_score(&c.shape, 1000);
            b->flags |= bit;
            c.piece.flags |= kB14WeaponDestroyed | kB14WeaponFalling | kB14WeaponPending;
            return;
        }
    }
    flash(&c.piece.flash, b, (lock > 0 || shot) ? 1 : 0, kPodFlash, kCannonFlash[side]);
    target_update(&c.target);
    shape_submit_matrix_points(&c.shape);
}

void boss14_wing_gun_step(Boss14Work* b, i32 side) {
    Boss14WingGun& g = b->wing_guns[side];
    // Wing guns have no glow and fall with four times the cannon's gravity. They carry no
    // collision shape, so in this step only locks can hurt them.
    const BreakOff k = {side ? 39 : 38, side ? 14 : 6, -1, -1, {5440, 0, 0}, 32, false};
    break_off(b, g.piece, k, nullptr);
    if (g.piece.flags & kB14WeaponDestroyed) {
        target_release_locks(&g.target);
        flash(&g.piece.flash, b, 0, kPodFlash, kGunFlash[side]);
        return;
    }
    const i32 lock = g.target.damage;
    if (weapon_lock_damage(&g.hit_points, g.target, 800, &b->flags, side ? kB14WingGunRightGone : kB14WingGunLeftGone,
                           &g.piece.flags))
        return;
    flash(&g.piece.flash, b, lock > 0 ? 1 : 0, kPodFlash, kGunFlash[side]);
    target_update(&g.target);
}

// A cosine ease from shut to a quarter turn: counter 0 gives 0, 30 gives 512 and 60 gives 1,024,
// so the lid starts and stops gently.
i16 boss14_lid_angle(i32 counter) { return i16((4096 - fixed_cos(counter * 2048 / 60)) / 8); }

void boss14_hatch_open(Boss14Work* b, i32 side) {
    // The counter is not reset, so a lid reversed halfway goes on from its present angle instead
    // of jumping. The same holds for closing.
    b->hatches[side].state = kHatchOpening;
    se_play(3, 10);
}
void boss14_hatch_close(Boss14Work* b, i32 side) {
    b->hatches[side].state = kHatchClosing;
    se_play(3, 10);
}

void boss14_hatch_step(Boss14Work* b, i32 side) {
    Boss14Hatch& h = b->hatches[side];
    const i32 frame = side ? 26 : 20, lid = side ? 28 : 22, broken = side ? 34 : 35;
    // Breaking takes two steps: the blast appears first, and on the next call the frame and lid
    // are swapped for the broken frame. The falling flag is never cleared here; the change to
    // kHatchBroken is what stops the swap from repeating.
    if (h.flags & kB14WeaponPending) {
        h.state = kHatchBreaking;
        h.counter = 0;
        h.flags &= u16(~kB14WeaponPending);
        LongVector p;
        boss14_part_point(b, frame, 0, side ? -4832 : 4832, 1120, &p);
        blast(kEffectBlast, p, 5376, -80);
    } else if ((h.flags & kB14WeaponFalling) && h.state == kHatchBreaking) {
        b->draw_modes[frame] = b->draw_modes[lid] = 1;
        b->draw_modes[broken] = 0;
        h.state = kHatchBroken;
    } else if (!(h.flags & kB14WeaponDestroyed)) {
        if (h.state == kHatchOpening) {
            // The angle goes into the lid's track, not its node, because boss14_animate rebuilds
            // each node from its track. From counter 0 the lid needs 61 steps to count as open,
            // the last one setting the full angle.
            boss14_rotation(b, lid, 1) = boss14_lid_angle(h.counter);
            if (h.counter == 60)
                h.state = kHatchOpen;
            else
                ++h.counter;
        } else if (h.state == kHatchClosing) {
            boss14_rotation(b, lid, 1) = boss14_lid_angle(h.counter);
            if (h.counter == 0) {
                h.state = kHatchClosed;
                se_play(3, 12);
            } else {
                --h.counter;
            }
        }
    }
    // Damage: only while the hatch is not closed.
    if ((h.flags & kB14WeaponDestroyed) || h.state == kHatchClosed) {
        target_release_locks(&h.target);
        flash(&h.flash, b, 0, kHatchFlash, kHatchFlashInstances[side]);
        return;
    }
    const i32 lock = h.target.damage;
    if (lock > 0) {
        h.hit_points -= lock;
        if (h.hit_points < 0) {
            target_release_locks(&h.target);
            target_award_score(&h.target, 1500);
            b->flags |= side ? kB14HatchRightGone : kB14HatchLeftGone;
            h.flags |= kB14WeaponDestroyed | kB14WeaponFalling | kB14WeaponPending;
            return;
        }
        h.target.hit_points -= lock;
    }
    flash(&h.flash, b, lock > 0 ? 1 : 0, kHatchFlash, kHatchFlashInstances[side]);
    target_update(&h.target);
}

// ---- Animation -----------------------------------------------------------------------

namespace {

// Indexed by the request in the animation word. Entries 22 and 23 must stay -1, because those
// values mark a running animation and would otherwise be taken as new requests. Requests 15 and 16
// reuse animations 1 and 0 but jump straight to their end.
constexpr i8 kRequestAnimation[28] = {-1, 0,  1,  2,  3,  6,  5,  9,  8,  10, 11, 12, 13, 14,
                                      15, 1,  0,  18, 19, 20, 21, -1, -1, -1, 4,  7,  16, 17};
constexpr i8 kRequestSound[28] = {-1, 6, 7, 1, 1, 9, -1, 9, -1, -1, -1, -1, -1, 4,
                                  4,  -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, 9, 4, 4};
constexpr u16 kPlay = 22, kSnap = 23;

struct Group {
    u16 bit;
    u8 first, last;
};
// Each group is a run of parts that can be held still by clearing its bit in group_mask. Part 2,
// the turret, belongs to none.
constexpr Group kGroups[6] = {{0x01, 0, 1}, {0x20, 3, 3}, {0x02, 4, 11}, {0x04, 12, 19}, {0x08, 20, 25}, {0x10, 26, 31}};

// Builds the local matrix only; the world matrix follows in boss14_draw.
void pose_part(Boss14Work* b, i32 p) {
    const i16* r = b->tracks[p].rotation.values;
    rot_matrix_zyx(r[2], r[1], r[0], &b->parts[p].local);
    for (i32 a = 0; a < 3; ++a) b->parts[p].local.t[a] = b->tracks[p].position.values[a];
}

}  // namespace

// Patterns write a request number into b->animation. It is replaced here by the running mark and
// returns to 0 when the animation ends, which is also what stops a firing cannon.
void boss14_animate(Boss14Work* b) {
    const u16 r = b->animation;
    if (r >= 1 && r <= 27 && kRequestAnimation[r] >= 0) {
        const void* table = boss14_animations()[kRequestAnimation[r]];
        // A new request frees all six groups again, so a group can be held only after its
        // animation has started.
        b->group_mask = 63;
        for (i32 p = kBoss14AnimatedParts - 1; p >= 0; --p) {
            const i16 keep[3] = {b->tracks[p].rotation.values[0], b->tracks[p].rotation.values[1],
                                 b->tracks[p].rotation.values[2]};
            keyframe_tracks_init(table, p, &b->tracks[p]);
            // The turret keeps the aim the patterns give it.
            if (p == 2)
                for (i32 a = 0; a < 3; ++a) b->tracks[p].rotation.values[a] = keep[a];
        }
        if (kRequestSound[r] >= 0) se_play(3, kRequestSound[r]);
        b->animation = (r == 15 || r == 16) ? kSnap : kPlay;
    }
    if (b->animation == kPlay || b->animation == kSnap) {
        const bool snap = b->animation == kSnap;
        bool ended = true;
        for (const Group& g : kGroups) {
            // A held group neither moves nor delays the end; with all groups held the animation
            // ends at once.
            if (!(b->group_mask & g.bit)) continue;
            const i32 first = snap && g.bit == 0x01 ? 0 : g.first, last = snap && g.bit == 0x01 ? 3 : g.last;
            // A snap must finish within this one call. Steps of 1,000 and 100 both exceed the 60
            // and 40 frames of the two animations it is used for.
            const i32 n = snap ? (g.bit == 0x08 ? 100 : 1000) : 1;
            for (i32 p = first; p <= last; ++p) {
                if (p == 2) continue;
                // The loop goes on after a part that has not ended, since each part must advance
                // on every frame.
                if (!keyframe_tracks_advance(&b->parts[p], &b->tracks[p], n)) ended = false;
            }
        }
        if (snap || ended) b->animation = 0;
    }
    // All 42 parts are posed from their tracks, running animation or not. Code that wants to move
    // a part must therefore change its track; a change to the node's local matrix is lost here.
    for (i32 p = 0; p < kBoss14Parts; ++p) pose_part(b, p);
}

// ---- Drawing and jets ------------------------------------------------------------------

void boss14_draw(Boss14Work* b) {
    // Clearing the flags first makes the world matrices be computed anew from the poses and the
    // root. Parts 34-37 have parents with higher numbers, so the array order is not parent before
    // child.
    for (CoordNode& n : b->parts) n.valid = 0;
    // Body angles have 65,536 steps per turn and matrices 4,096, hence the division by 16; 1,024
    // adds a quarter turn. Heading 0x4000 becomes 2,048, half a turn.
    rot_matrix_zyx(b->heading / 16 + 1024, b->pitch / 16, b->roll / 16, &b->root.local);
    for (i32 a = 0; a < 3; ++a) b->root.local.t[a] = b->head.position[a] / 32;
    coord_set_root(&b->root);
    setup_node_play_lit(&b->root);
    for (CoordNode& n : b->parts) coord_update_world(&n);
    for (i32 i = 0; i < kBoss14Instances; ++i) {
        ModelInstance* m = &b->instances[i];
        switch (b->draw_modes[i]) {
        case 0:
        case 2:
            // The instance's own node is used, not the part's, because a weapon that broke off
            // points to its falling node.
            setup_node_play_lit(m->node.get());
            if (!(b->flags & kB14Hidden)) model_draw(m);
            break;
        case 3:
            setup_node_play(m->node.get());
            if (!(b->flags & kB14Hidden)) model_draw_biased(m, -60);
            break;
        default:
            break;
        }
    }
}

void boss14_jets_update(Boss14Work* b) {
    for (Boss14Follower& j : b->jets) {
        EffectRecord* e = effect_from_handle(&j.handle);
        if (!e) continue;
        LongVector p;
        boss14_part_point(b, j.part, j.offset[0], j.offset[1], j.offset[2], &p);
        // A record whose work is zero is left alone; any other is moved to its point on the part
        // and has work put back to 1.
        if (e->work) {
            e->position[0] = p.x, e->position[1] = p.y, e->position[2] = p.z;
            e->work = 1;
        }
    }
    for (Boss14Follower& g : b->glows) {
        if (g.handle.slot == kNoSlot) continue;
        // The matrix is copied, so the quarter turn does not touch the part itself.
        Matrix m = b->parts[g.part].world;
        rotate_matrix_y(1024, &m);
        LongVector p;
        boss14_part_point(b, g.part, g.offset[0], g.offset[1], g.offset[2], &p);
        explosion_set_params(&p, &m, 1, 0, &g.handle);
    }
}

// ---- Movement -------------------------------------------------------------------------

namespace {

i32 sat16(i32 v) { return std::clamp<i32>(v, -32768, 32767); }
// Ends the slow tail of the damping. A velocity of 13 loses 13 / 14 = 0 and would otherwise never
// stop.
i32 snap16(i32 v) { return (v > -16 && v < 16) ? 0 : v; }

}  // namespace

void boss14_move_forward(Boss14Work* b) {
    Matrix m;
    // The same orientation as the root in boss14_draw, so the boss flies the way it is drawn. The
    // sum is formed as a 32-bit integer and cannot wrap.
    rot_matrix_zyx((b->heading + 16384) / 16, b->pitch / 16, b->roll / 16, &m);
    for (i32 a = 0; a < 3; ++a) {
        // The first column is the forward direction at 4,096 for 1, so the shift brings speed back
        // to world units. All three velocity components are replaced, and whatever a spring had
        // built up is lost.
        b->velocity[a] = sat16(m.m[a][0] * b->speed >> 12);
        b->head.position[a] += b->velocity[a];
    }
}

void boss14_spring_to(Boss14Work* b, i32 x, i32 y) {
    const i32 t[2] = {x, y};
    for (i32 a = 0; a < 2; ++a) {
        // A pull of 1/350 of the distance and a drag of 1/14: from rest at 35,000 units the
        // velocity becomes 100, then 93. A pull of 16 ends as 15 and is snapped to 0, so from rest
        // nothing moves below 5,950 units, and the boss settles near the point rather than on it.
        i32 v = b->velocity[a] + (t[a] - b->head.position[a]) / 350;
        v = snap16(v - v / 14);
        b->velocity[a] = v;
        b->head.position[a] += v;
    }
}

void boss14_spring_soft(Boss14Work* b, i32 x, i32 y) {
    const i32 t[2] = {x, y};
    for (i32 a = 0; a < 2; ++a) {
        // A weaker pull, 1/512 of the distance, with the same drag. The shift rounds down, so from
        // rest the pull takes hold at 8,704 units on the positive side and 8,193 on the negative.
        i32 v = b->velocity[a] + ((t[a] - b->head.position[a]) >> 9);
        v = snap16(v - v / 14);
        b->velocity[a] = v;
        b->head.position[a] += v;
    }
}

void boss14_damp(Boss14Work* b) {
    for (i32 a = 0; a < 2; ++a) {
        // Loses an eighth per frame, 800 to 700, and stops below 16.
        b->velocity[a] = snap16(b->velocity[a] - (b->velocity[a] >> 3));
        b->head.position[a] += b->velocity[a];
    }
}

// Returns only the new velocity; the caller has to store it and move by it. From rest with the
// target 25,600 away it gives 100 - 6 = 94.
i32 boss14_ease(i32 current, i32 target, i32 velocity) {
    const i32 v = velocity + ((target - current) >> 8);
    return v - (v >> 4);
}

i16 boss14_turn(i16 angle, i32 target, i16 s, i16 r) { return i16(turn_toward_angle(u16(angle), u16(target), s, r)); }

i16 boss14_angle_to_player(const Boss14Work* b) { return heading_to_player(b->head.position); }

void boss14_sway(Boss14Work* b) {
    const i32 h = b->heading / 16;
    const i32 s = fixed_sin(h), c = fixed_cos(h);
    // The velocity is turned into the body's frame, and half of it is added, since sines are
    // scaled by 4,096. At heading 0 a velocity of (800, 0) adds 400 to x, which the drag below
    // makes 367, or 22 on a part that takes a sixteenth.
    i32 x = b->sway_x + (b->velocity[1] * s + b->velocity[0] * c) / 8192;
    i32 y = b->sway_y + (b->velocity[1] * c - b->velocity[0] * s) / 8192;
    x = std::clamp(x, -4096, 4096);
    y = std::clamp(y, -4096, 4096);
    x -= x / 12;
    y -= y / 12;
    if (x > -15 && x < 15) x = 0;
    if (y > -15 && y < 15) y = 0;
    b->sway_x = i16(x), b->sway_y = i16(y);
    // Take out last frame's share and add this frame's.
    const i32 dx = x - b->sway_applied_x, dy = y - b->sway_applied_y;
    auto add = [&](i32 part, i32 axis, i32 now, i32 before) {
        // Only the change since last frame is added, so the sway lies on top of the rotation from
        // animation and aim instead of piling up. Each share is divided before subtracting, so
        // rounding errors cancel from frame to frame.
        boss14_rotation(b, part, axis) = i16(boss14_rotation(b, part, axis) + now - before);
    };
    const i32 px = b->sway_applied_x, py = b->sway_applied_y;
    (void)dx, (void)dy;
    for (i32 p : {7, 15, 20, 26}) add(p, 1, y / 16, py / 16);
    for (i32 p : {7, 8, 15, 16, 20, 26}) add(p, 0, x / 16, px / 16);
    for (i32 p : {9, 17}) add(p, 0, x / 32, px / 32);
    // Only one side yields at a time: part 12 for positive x, part 4 for negative x.
    add(12, 1, x > 0 ? x / 16 : 0, px > 0 ? px / 16 : 0);
    add(4, 1, x < 0 ? -x / 16 : 0, px < 0 ? -px / 16 : 0);
    b->sway_applied_x = i16(x), b->sway_applied_y = i16(y);
}

namespace {

// Turns part p's rotation z (x 16) toward a target, clamped to +-1,024.
void turn_part_z(Boss14Work* b, i32 p, i32 target, i16 s, i16 r) {
    // Track rotations have 4,096 steps per turn and the turning routine 65,536, hence the factor
    // 16. The clamp allows a quarter turn to either side: a result of 16,480 is 1,030 and is held
    // at 1,024.
    const i16 now = i16(boss14_rotation(b, p, 2) * 16);
    const i16 next = boss14_turn(now, target, s, r);
    boss14_rotation(b, p, 2) = i16(std::clamp<i32>(next / 16, -1024, 1024));
}

}  // namespace

void boss14_turret_aim(Boss14Work* b, i16 s, i16 r) {
    const i32 t = boss14_angle_to_player(b) + boss14_rotation(b, 1, 2) * 16 - b->heading;
    // The cast wraps the target into one turn. boss14_animate never advances part 2 and restores
    // its rotation on a new request, so this aim holds until a pattern changes it.
    turn_part_z(b, 2, i16(t), s, r);
}

void boss14_turn_to_player(Boss14Work* b, i16 s, i16 r) {
    i32 t = boss14_angle_to_player(b);
    // When heading and angle add up to more than 0x6000 in 16 bits, a fixed diagonal replaces the
    // player's angle. Heading 0x3000 and angle 0x4000 sum to 0x7000, and as the heading is below
    // 0x4000 the boss turns toward 0x2000.
    if (i16(b->heading + t) > 0x6000) {
        const u16 h = u16(b->heading);
        t = (h < 0x4000 || h > 0xC000) ? 0x2000 : 0x6000;
    }
    boss14_turn_heading_and_neck(b, t, s, r);
}

void boss14_turn_heading_and_neck(Boss14Work* b, i32 t, i16 s, i16 r) {
    // The heading moves first, and the neck then aims at what is left of the angle. With t at
    // 0x3000 and a new heading of 0x1100 the neck's target is 0x1F00, or 496 in track units.
    b->heading = boss14_turn(b->heading, t, s, r);
    turn_part_z(b, 1, i16(t - b->heading), i16(2 * s), i16(2 * r));
}

void boss14_turret_swing(Boss14Work* b, i16 s, i16 r) {
    // The turret swings between 512 and -512 in track units, an eighth of a turn each way. c holds
    // the direction and must be 1 or -1, since negating any other value never gives 1.
    const i32 target = b->c == 1 ? 8192 : -8192;
    turn_part_z(b, 2, target, s, r);
    // The direction flips only when the rotation equals the target exactly, so the swing relies on
    // the turn landing on it.
    if (boss14_rotation(b, 2, 2) * 16 == target) b->c = -b->c;
}
