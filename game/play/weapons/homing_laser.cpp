// Ship type 0's homing lasers: lock_fire, the launch, the homing flight,
// the 15 contact frames, lost and free lasers, the ribbon drawing and the
// contact flash (effect type 14).
//
// A laser's states run once a frame from the weapon step. Free -> fired (one
// frame) -> homing -> contact -> free, or homing -> lost -> flying off ->
// free; a laser fired without a lock fans out and leaves the screen.
#include "game/play/weapons/homing_laser.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/motion/heading_steer.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

constexpr i32 kLaunchSpeed = 1706;
constexpr i32 kLaunchVz = 1024;
constexpr i32 kHomingSpeed = 28672;
constexpr i32 kLostSpeed = 14336;
// A laser's age must reach this before contact can start. One that has homed since its launch then
// has a trail of 15 points, so its contact lasts 15 frames.
constexpr i32 kContactAge = 16;
// Compared with the distance term laser_aim returns, not with a length in world units. By the
// header's formula 384 means a squared length below 1,536 in steps of 128, so roughly 39 steps or
// 5,000 units.
constexpr i32 kContactDistance = 384;
constexpr i32 kContactDamage = 34, kLastContactDamage = 36;
constexpr i32 kContactGauge = 3584;
constexpr i32 kContactPoints = 10;
// Below the 5,376 a laser has at the end of its fan, so a free laser slows down as it flies on.
constexpr i32 kFreeSeekSpeed = 1792;
constexpr i32 kFreeTop = 97280;

// Launch points {x, y, z, direction}: below the ship, alternately left and
// right, pointing down and outward.
struct LaunchPoint {
    i16 x, y, z, direction;
};
// Even entries start on the right and odd ones on the left. With 4,096 a turn, 3,072 points
// straight down, so 3,712 leans to the right and 2,432 to the left.
constexpr LaunchPoint kLaunchPoints[8] = {
    {276, -2897, -665, 3712}, {-276, -2897, -665, 2432}, {276, -2897, -665, 3520}, {-276, -2897, -665, 3008},
    {276, -2897, -665, 3328}, {-276, -2897, -665, 2816}, {276, -2897, -665, 3136}, {-276, -2897, -665, 3008},
};

// The laser's head glow (page 29, additive).
constexpr i16 kHeadPage = 0x1D | 0x20;
constexpr i16 kHeadClut = 0x48F3;
// The first coordinate goes in the low byte and the second in the high byte: texel(96, 64) is 96 +
// 64 * 256 = 16,480.
constexpr i16 texel(u8 u, u8 v) { return i16(u16(u | v << 8)); }
constexpr i16 kHeadOffset = texel(u8(-8), u8(-8));
// Two pictures of 16 x 16 texels, drawn from 8 left and 8 above the point so that they sit centred
// on it. The last entry jumps back by two, so the pictures alternate.
const AnimScriptEntry kHeadScript[] = {
    {{kHeadClut, kHeadPage, texel(96, 64), texel(111, 79), kHeadOffset, 1}},
    {{kHeadClut, kHeadPage, texel(112, 64), texel(127, 79), kHeadOffset, 1}},
    {{-2, kAnimJump, 0, 0, 0, 0}},
};

// Ribbon colours at the head: the homing and the full-lock lasers.
constexpr u8 kHomingColour[3] = {96, 176, 255};
constexpr u8 kFullLockColour[3] = {255, 144, 80};

// The laser's screen limits of drawing.
constexpr i32 kScreenLeft = -223, kScreenRight = 224, kScreenBottom = 184;
constexpr i32 kNearDepth = 1408;

// A null state is what marks a laser as free for laser_launch_homing. The slot is only forgotten
// here, so a caller that has to unlink it must do so first, as laser_contact does.
void free_laser(HomingLaser& l) {
    l.state = nullptr;
    l.slot = nullptr;
    l.target = nullptr;
}

// The trail point after the head.
void ribbon_colours(HomingLaser& l, const u8 head[3]) {
    // Both packet buffers get the same fade, because laser_draw later writes corner positions
    // only. The far colour of quad j equals the near colour of quad j + 1, so no seam shows: a
    // head value of 96 gives 96 to 89 in the first quad and reaches 0 at the end of the last.
    for (auto& buffer : l.quads)
        for (u32 j = 0; j < kLaserQuads; ++j) {
            u8 a[3], b[3];
            for (i32 k = 0; k < 3; ++k) {
                a[k] = u8(head[k] * (kLaserQuads - j) / kLaserQuads);
                b[k] = u8(head[k] * (kLaserQuads - j - 1) / kLaserQuads);
            }
            PacketG4& q = buffer[j].quad;
            q.r = a[0], q.g = a[1], q.b = a[2];
            set_rgb_bytes(&q.rgb1, a);
            set_rgb_bytes(&q.rgb2, b);
            set_rgb_bytes(&q.rgb3, b);
        }
}

}  // namespace

// ---- Steering ------------------------------------------------------------------------

void laser_trail_push(HomingLaser* l) {
    // The trail is a ring, and the mask wraps the index only while kLaserTrail is a power of two.
    // Index 15 is followed by 0, which overwrites the oldest point.
    l->trail_head = i8((l->trail_head + 1) & (kLaserTrail - 1));
    // Dropping five bits lets positions up to about 1,048,000 either way fit in 16 bits.
    l->trail[l->trail_head] = {i16(l->x >> 5), i16(l->y >> 5), i16(l->z >> 5), 0};
}

i32 laser_aim(HomingLaser* l, const LongVector* target) { return heading_aim(*l, *target); }
i32 laser_aim(ChainLaser* l, const LongVector* target) { return heading_aim(*l, *target); }
void laser_steer(HomingLaser* l, i32 speed, i32 shift) { heading_steer(*l, speed, shift); }
void laser_steer(ChainLaser* l, i32 speed, i32 shift) { heading_steer(*l, speed, shift); }

void laser_age_step(HomingLaser* l) {
    // Stopping at 255 keeps the byte from wrapping to 0. A wrapped age would bring back the head
    // glow, lengthen the trail past its 15 segments and hold off contact again.
    if (l->age < 255) ++l->age;
}

bool laser_fly_off(HomingLaser* l, i32 width) {
    laser_age_step(l);
    // A positive pitch leads toward lower z, so a laser already below z = 0 is levelled out
    // instead of sinking further.
    if (l->pitch > 0 && l->z < 0) l->pitch = 0;
    laser_steer(l, kLostSpeed, 4);
    laser_trail_push(l);
    // The draw result doubles as the test for having left the screen, so the laser has to be moved
    // and its trail pushed before this call.
    return laser_draw(l, width) != 0;
}

void laser_turn_away(HomingLaser* l) {
    // One random number serves twice: the low nine bits give a turn of 1,024 to 1,535, or 90 to
    // about 135 degrees, and the next bit picks the side.
    const i32 r = library_rand();
    const i32 turn = 1024 + (r & 511);
    l->yaw = i16((r & 0x200) ? l->yaw - turn : l->yaw + turn);
    // Lasers above z = 2,048 tilt toward lower z and the others toward higher z, by 384 or about
    // 34 degrees.
    l->pitch = i16(l->pitch + (l->z > 2048 ? 384 : -384));
}

// ---- Drawing -------------------------------------------------------------------------

i32 laser_draw(HomingLaser* l, i32 width) {
    const i32 n = std::clamp<i32>(l->trail_length, 0, kLaserQuads);
    struct Point {
        ScreenXY xy;
        i32 depth;
        bool ok;
    };
    Point pts[kLaserTrail];
    load_eye_matrix();
    for (i32 j = 0; j <= n; ++j) {
        i32 cue = 0;
        u32 flag = 0;
        project_vertex(&l->trail[(l->trail_head - j) & (kLaserTrail - 1)], &pts[j].xy, &cue, &flag);
        // The depth has to be read before the next projection replaces it.
        pts[j].depth = g_depth_queue.SZ3;
        pts[j].ok = !(flag & kProjectionFailMask) && pts[j].depth > 0;
    }
    // Half the ribbon's width in pixels at depth d. A width of 1,408 at depth 1,408 gives 4,096,
    // less a quarter 3,072, and >> 8 makes 12. Beyond that depth a factor growing from 1 makes
    // distant ribbons shrink more slowly; it starts at exactly 1, so the two formulas meet without
    // a jump.
    auto half_width = [&](i32 d) {
        const i64 w = d <= kNearDepth ? i64(width) * 4096 / d
                                      : i64(width) * (4096 + i64(3 * d - 4224) * 20480 / 64128) / d;
        return i32((w - w / 4) >> 8);
    };
    // There is no upper limit: a point above the top of the screen still counts as on screen, so a
    // laser climbing out that way is not dropped by this test.
    auto on_screen = [](const ScreenXY& p) { return kScreenLeft <= p.x && p.x <= kScreenRight && p.y <= kScreenBottom; };
    const u32 buffer = g_packet_buffer_index & 1;
    i32 linked = 0;
    for (i32 j = 0; j < n; ++j) {
        const Point &a = pts[j], &b = pts[j + 1];
        if (!a.ok || !b.ok) continue;
        // A segment is skipped only when both its ends are outside, so one that crosses the border
        // is still drawn.
        if (!on_screen(b.xy) && !on_screen(a.xy)) continue;
        // Across the segment on screen, scaled to each end's half-width.
        const i32 dx = b.xy.x - a.xy.x, dy = b.xy.y - a.xy.y;
        // At least 1, because two trail points can fall on the same pixel and the length is a
        // divisor below.
        const i32 len = std::max(fixed_sqrt(dx * dx + dy * dy), 1);
        const i32 wa = half_width(a.depth), wb = half_width(b.depth);
        // (-dy, dx) is the segment turned by a quarter turn, so dividing by its length and
        // multiplying by the half-width gives the offset to either side of each end.
        const i32 ax = -dy * wa / len, ay = dx * wa / len, bx = -dy * wb / len, by = dx * wb / len;
        LaserQuad& lq = l->quads[buffer][j];
        lq.quad.xy0 = {i16(a.xy.x + ax), i16(a.xy.y + ay)};
        lq.quad.xy1 = {i16(a.xy.x - ax), i16(a.xy.y - ay)};
        lq.quad.xy2 = {i16(b.xy.x + bx), i16(b.xy.y + by)};
        lq.quad.xy3 = {i16(b.xy.x - bx), i16(b.xy.y - by)};
        // Entry 0 of the ordering table is never used here. The draw mode and the quad are linked
        // together at the depth of the end nearer the head.
        ot_link_pair(&g_current_ot[std::clamp(a.depth >> 4, 1, kSceneOtSize - 1)], &lq);
        linked = 1;
    }
    // The head glow shows only while the laser is younger than 16 frames, and it does not count
    // toward the result.
    if (l->age < kContactAge && pts[0].ok) {
        const i16 at[2] = {pts[0].xy.x, pts[0].xy.y};
        sprite_anim_step(&l->head, at, std::clamp(pts[0].depth >> 4, 1, kSceneOtSize - 1), 4096, 0);
    }
    return linked;
}

// ---- States --------------------------------------------------------------------------

namespace {

void laser_home(PlayerRecord* p, HomingLaser* l);
void laser_contact(PlayerRecord* p, HomingLaser* l);
void laser_lost(PlayerRecord* p, HomingLaser* l);
void laser_lost_fly(PlayerRecord* p, HomingLaser* l);
void laser_free_fan(PlayerRecord* p, HomingLaser* l);
void laser_free_fly(PlayerRecord* p, HomingLaser* l);
void laser_free_fade(PlayerRecord* p, HomingLaser* l);

LongVector target_position(const HomingLaser& l) { return {l.target->x, l.target->y, l.target->z}; }

// In dummy-target mode a laser without a target takes the dummy slot.
bool take_dummy(HomingLaser* l) {
    // Callers must return at once when this succeeds: the laser is then in laser_home, which runs
    // from the next frame.
    if (!g_lock_dummy_mode) return false;
    l->slot = &g_lock_dummy_slot;
    l->target = &g_lock_dummy_target;
    l->state = laser_home;
    return true;
}

// One frame of straight flight at the launch velocity. It neither ages the laser nor lengthens the
// trail, so homing starts counting from 0.
void laser_fired_state(PlayerRecord*, HomingLaser* l) {
    l->x += l->vx;
    l->y += l->vy;
    l->z += l->vz;
    laser_trail_push(l);
    l->state = laser_home;
}

void laser_home(PlayerRecord* p, HomingLaser* l) {
    // A target that has gone is noticed here, before target_position would read through the
    // pointer. The lost state takes over within the same frame, so the laser does not stand still.
    if (!l->target) {
        laser_lost(p, l);
        return;
    }
    laser_age_step(l);
    // Gains one segment a frame for the first 15 frames, up to the number of quads in a ribbon.
    if (l->age <= 15) ++l->trail_length;
    const LongVector t = target_position(*l);
    const i32 distance = laser_aim(l, &t);
    // Early homing is slow and loose and then tightens. With strength 21, age 1 gives q = 5: speed
    // 28,672 >> 5 = 896 and a shift of 9. From age 18 on q is 0, which gives the full speed and a
    // shift of 4, the same as the branch for older lasers.
    if (l->age <= l->strength) {
        const i32 q = (l->strength - l->age) / 4;
        laser_steer(l, kHomingSpeed >> q, q + 4);
    } else {
        laser_steer(l, kHomingSpeed, 4);
    }
    laser_trail_push(l);
    if (l->age >= kContactAge && distance < kContactDistance) {
        const LongVector v{l->vx, l->vy, l->vz};
        laser_hit_effect(l->slot.get(), &v);
        l->vx /= 2;
        l->vy /= 2;
        l->vz /= 2;
        // Must be set before the first contact frame, because laser_follow_target moves the trail
        // by the difference between this and the target's new position.
        l->contact[0] = t.x, l->contact[1] = t.y, l->contact[2] = t.z;
        se_play(1, p->index == 0 ? 10 : 11);
        player_add_score(p, kContactPoints);
        l->state = laser_contact;
    }
    laser_draw(l, kLaserWidth);
}

void laser_contact(PlayerRecord* p, HomingLaser* l) {
    laser_age_step(l);
    // The trail length is also the contact timer. From 15 it counts down to 0, giving 14 frames of
    // the normal damage and a last one of 36. If the target has gone the countdown still runs, but
    // without damage.
    --l->trail_length;
    if (l->target) {
        const LockSlot* s = l->slot.get();
        target_add_damage(l->target.get(), p->index, l->trail_length <= 0 ? kLastContactDamage : kContactDamage,
                          s ? s->chain : 1, 0);
    }
    if (l->trail_length > 0) {
        laser_follow_target(l);
        ++l->packet_index;
        laser_draw(l, kLaserWidth);
        return;
    }
    // The gauge is credited once per laser, and only if the target is still set on the last frame.
    if (l->target) special_gauge_add(p, kContactGauge);
    // The slot is unlinked before free_laser clears the pointer to it.
    if (l->slot) lock_slot_unlink(p, l->slot.get());
    free_laser(*l);
}

void laser_lost(PlayerRecord* p, HomingLaser* l) {
    // The turn is made once. laser_lost_fly then keeps the new heading on every following frame.
    laser_turn_away(l);
    l->state = laser_lost_fly;
    laser_lost_fly(p, l);
}

void laser_lost_fly(PlayerRecord*, HomingLaser* l) {
    if (take_dummy(l)) return;
    if (!laser_fly_off(l, kLaserWidth)) free_laser(*l);
}

// A laser fired without a lock fans out from its launch point, then flies
// straight on until it leaves the screen.
void laser_free_init(PlayerRecord* p, HomingLaser* l) {
    // The aim lies 2,048 to 6,143 off straight up (16,384 of 65,536), about 11 to 34 degrees, on
    // the side the launch velocity already points to.
    const i32 r = library_rand();
    const i32 spread = 2048 + (r & 4095);
    l->aim_angle = u16(l->vx < 0 ? 16384 + spread : 16384 - spread);
    l->z_flip = (library_rand() & 1) ? -1 : 1;
    l->turn_rate = i16(1280 + (g_frame_counter & 255));
    // From here the yaw decides the direction of flight and the launch velocity is replaced, so
    // its angle has to be taken over first.
    l->yaw = i16(fixed_atan2(l->vy, l->vx));
    l->state = laser_free_fan;
    laser_free_fan(p, l);
}

void laser_free_move(HomingLaser* l, i32 speed) {
    l->vx = fixed_cos(l->yaw) * speed / 4096;
    l->vy = fixed_sin(l->yaw) * speed / 4096;
    l->x += l->vx;
    l->y += l->vy;
    l->z += l->vz;
    if (l->age <= 15) ++l->trail_length;
    laser_trail_push(l);
}

void laser_free_fan(PlayerRecord*, HomingLaser* l) {
    if (take_dummy(l)) return;
    laser_age_step(l);
    // The yaw has 4,096 steps a turn and the aim 65,536, hence the shift by 4 in both directions.
    const u16 heading = turn_toward_angle(u16(l->yaw << 4), l->aim_angle, 16, l->turn_rate);
    l->yaw = i16(heading >> 4);
    const i32 a = std::max(20 - i32(l->age), 0);
    // The speed rises from about 3,584 to 5,376 over the first 20 frames. At age 20 the sine is 0,
    // which adds the whole 1,792.
    const i32 speed = (4096 - fixed_sin(a * 1024 / 20)) * 1792 / 4096 + 3584;
    // The z speed swells to 1,024 at age 10 and is back to 0 at age 20, so each laser drifts to
    // one side in depth. z_flip chooses the side.
    if (l->age < 21) l->vz = l->z_flip * (fixed_cos(l->age * 2048 / 20 - 1024) / 4);
    laser_free_move(l, speed);
    laser_draw(l, kLaserWidth);
    // Compares the full heading, since the stored yaw has lost its low four bits and might never
    // equal the aim. The age test keeps the fan going for at least 20 frames even if the turn ends
    // sooner.
    if (heading == l->aim_angle && l->age >= 20) {
        l->vz = 0;
        l->state = laser_free_fly;
    }
}

void laser_free_fly(PlayerRecord*, HomingLaser* l) {
    if (take_dummy(l)) return;
    laser_age_step(l);
    // Seeks a point far ahead: the velocity eases toward the heading.
    const i32 tx = fixed_cos(l->yaw) * kFreeSeekSpeed / 4096, ty = fixed_sin(l->yaw) * kFreeSeekSpeed / 4096;
    // One thirty-second of the difference a frame. Integer division ends the easing once the
    // difference is below 32.
    l->vx += (tx - l->vx) / 32;
    l->vy += (ty - l->vy) / 32;
    l->x += l->vx;
    l->y += l->vy;
    laser_trail_push(l);
    if (l->y > kFreeTop || l->end) {
        l->state = laser_free_fade;
        return;
    }
    if (!laser_draw(l, kLaserWidth)) free_laser(*l);
}

void laser_free_fade(PlayerRecord*, HomingLaser* l) {
    // No new points are pushed, so the head stays where it is and the tail runs up to it, one
    // segment a frame.
    if (--l->trail_length <= 0) {
        free_laser(*l);
        return;
    }
    laser_draw(l, kLaserWidth);
}

}  // namespace

void laser_follow_target(HomingLaser* l) {
    if (!l->target) return;
    const i32 d[3] = {l->target->x - l->contact[0], l->target->y - l->contact[1], l->target->z - l->contact[2]};
    // The whole ring is moved, not just the visible part, so the order of the points and
    // trail_head stay valid. The trail is stored >> 5, so the movement is scaled down likewise.
    for (ShortVector& t : l->trail) {
        t.x = i16(t.x + (d[0] >> 5));
        t.y = i16(t.y + (d[1] >> 5));
        t.z = i16(t.z + (d[2] >> 5));
    }
    l->contact[0] = l->target->x, l->contact[1] = l->target->y, l->contact[2] = l->target->z;
}

void laser_quad_init(LaserQuad* q, const u8 a[3], const u8 b[3]) {
    set_draw_mode_prim_linked(q->mode, 0x20, addr32(&q->quad));
    init_gouraud_quad_packet(&q->quad)->code = 0x3A;
    q->quad.r = a[0], q->quad.g = a[1], q->quad.b = a[2];
    set_rgb_bytes(&q->quad.rgb1, a);
    set_rgb_bytes(&q->quad.rgb2, b);
    set_rgb_bytes(&q->quad.rgb3, b);
}

void laser_ribbon_colours(HomingLaser* l, bool full_lock) { ribbon_colours(*l, full_lock ? kFullLockColour : kHomingColour); }

// ---- Launch ---------------------------------------------------------------------------

void laser_launch_point(PlayerRecord* p, HomingLaser* l, u32 i, i32 speed) {
    // The mask lets a launch counter that keeps growing walk round the eight points.
    const LaunchPoint& lp = kLaunchPoints[i & 7];
    Matrix m{};
    rot_matrix_y(p->roll, &m);
    const LongVector offset{lp.x, lp.y, lp.z};
    LongVector turned;
    apply_matrix_long(&m, &offset, &turned);
    const LongVector dir{fixed_cos(lp.direction), fixed_sin(lp.direction), 0};
    LongVector dir_turned;
    apply_matrix_long(&m, &dir, &dir_turned);
    l->x = p->x + turned.x;
    l->y = p->y + turned.y;
    l->z = p->z + turned.z;
    // Only the x and y of the rolled direction are kept, as an angle, so the launch has its full
    // speed in that plane however far the ship is rolled. vz is left to the caller.
    const i32 a = fixed_atan2(dir_turned.y, dir_turned.x);
    l->vx = fixed_cos(a) * speed / 4096;
    l->vy = fixed_sin(a) * speed / 4096;
}

HomingLaser* laser_launch_homing(PlayerRecord* p, LockSlot* slot, u8 launch_index) {
    HomingLaser* l = nullptr;
    // Takes the first free laser. With all of them in use it returns null before touching the
    // slot, so the slot stays unassigned and can be fired at later.
    for (HomingLaser& c : p->ship0.lasers)
        if (!c.state) {
            l = &c;
            break;
        }
    if (!l) return nullptr;
    if (!slot && g_lock_dummy_mode) slot = &g_lock_dummy_slot;
    // Gives 15, 17, 19 or 21, so lasers of one volley tighten their homing at different times and
    // their paths spread.
    l->strength = u16(((g_frame_counter + launch_index) & 6) + 15);
    if (slot) {
        // A non-zero mark tells lock_fire that this slot already has a laser. The 1 is added so
        // that player 0 does not look like no weapon.
        slot->weapon = u8(p->index + 1);
        l->slot = slot;
        l->target = slot->target;
        l->state = laser_fired_state;
    } else {
        l->slot = nullptr;
        l->target = nullptr;
        l->state = laser_free_init;
    }
    l->packet_index = 0;
    l->age = 0;
    l->trail_head = 0;
    l->trail_length = 0;
    l->end = 0;
    l->launch_index = launch_index;
    anim_sprite_init(&l->head, kHeadScript);
    laser_launch_point(p, l, launch_index, kLaunchSpeed);
    l->vz = kLaunchVz;
    // Every trail point starts at the launch position, so no position from the laser's previous
    // flight can appear. The ribbon colours are not set here and stay as they were.
    for (ShortVector& t : l->trail) t = {i16(l->x >> 5), i16(l->y >> 5), i16(l->z >> 5), 0};
    return l;
}

namespace {

void lock_fire_sound(const PlayerRecord& p) { se_play(1, p.index == 0 ? 8 : 9); }

}  // namespace

void lock_fire(PlayerRecord* p) {
    u8 n = 0;
    // Numbers the waiting slots from the head of the list; slots that already have a weapon keep
    // their old chain number.
    for (LockSlot* s = p->lock_head.get(); s; s = s->next.get())
        if (!s->weapon) s->chain = ++n;
    if (n >= p->lock_limit) ++p->full_lock_count;
    if (n == 0) {
        if (laser_launch_homing(p, nullptr, p->launch_counter++)) lock_fire_sound(*p);
        return;
    }
    // An even volley starts at an even launch point, so its lasers leave in right and left pairs.
    // With four locks and a counter of 5, the points used are 6, 7, 0 and 1.
    if ((n & 1) == 0 && (p->launch_counter & 1)) ++p->launch_counter;
    for (LockSlot* s = p->lock_tail.get(); s; s = s->prev.get()) {
        if (s->weapon) continue;
        if (!laser_launch_homing(p, s, p->launch_counter++)) continue;
        // Earlier slots on the same target fire straight after this one and share its chain
        // number. With locks A, B, A numbered 1, 2, 3, the last A fires with 3, the first A is
        // raised to 3, and B follows with 2. The outer loop then skips the first A, because its
        // weapon is set.
        for (LockSlot* e = s->prev.get(); e; e = e->prev.get()) {
            if (e->weapon || e->target != s->target) continue;
            e->chain = s->chain;
            laser_launch_homing(p, e, p->launch_counter++);
        }
    }
    lock_fire_sound(*p);
}

// ---- Weapon step and resets -------------------------------------------------------

i32 lock_lasers_run(PlayerRecord* p) {
    i32 flying = 0;
    for (HomingLaser& l : p->ship0.lasers) {
        if (!l.state) continue;
        l.state(p, &l);
        // The state is tested again because the call may have freed the laser. Lasers that still
        // hold a slot are not counted.
        if (l.state && !l.slot) ++flying;
    }
    return flying;
}

void lasers_reset(PlayerRecord* p) {
    // Only the lasers are cleared; the lock slots and their weapon marks are not changed here.
    for (HomingLaser& l : p->ship0.lasers) free_laser(l);
}

i32 lasers_in_use(const PlayerRecord* p) {
    i32 n = 0;
    for (const HomingLaser& l : p->ship0.lasers) n += l.state ? 1 : 0;
    return n;
}

void ship0_weapon_packets_init(PlayerRecord* p) {
    wide_shots_clear(p);
    for (HomingLaser& l : p->ship0.lasers) {
        // This wipes the packets as well, so the links, colours and head sprite set below have to
        // follow it.
        l = HomingLaser{};
        for (auto& buffer : l.quads)
            for (LaserQuad& q : buffer) {
                set_draw_mode_prim_linked(q.mode, 0x20, addr32(&q.quad));
                init_gouraud_quad_packet(&q.quad)->code = 0x3A;
            }
        ribbon_colours(l, kHomingColour);
        anim_sprite_init(&l.head, kHeadScript);
    }
}

// ---- Effect type 14: the contact flash -------------------------------------------

void effect_follow_slot(EffectRecord* e, const LockSlot* s, u16 sequence) {
    // The sequence number tells the original lock from a later one that reuses the same slot. The
    // difference stored in second is the last frame's movement, which carries the flash on once
    // the lock is gone.
    if (s && s->state != kSlotFree && s->sequence == sequence && s->target) {
        const LockTarget& t = *s->target;
        e->second[0] = t.x - e->position[0];
        e->second[1] = t.y - e->position[1];
        e->second[2] = t.z - e->position[2];
        e->position[0] = t.x, e->position[1] = t.y, e->position[2] = t.z;
        return;
    }
    for (i32 k = 0; k < 3; ++k) e->position[k] += e->second[k];
}

namespace {

constexpr i32 kFlashFrames = 38, kFlashGrowFrames = 22;
constexpr i16 kFlashSizes[11] = {4, 10, 18, 26, 32, 36, 38, 37, 35, 33, 32};  // pixels at the eye distance
constexpr u8 kFlashColour[3] = {160, 208, 255};

void flash_draw(LaserHitFlash& f) {
    ScreenPoint sp{};
    if (project_point(&sp, 0, f.effect.position, 0) < 0) return;
    const i32 depth = std::max<i32>(g_depth_queue.SZ3, 1);
    // The size is in pixels at depth 1,408 and shrinks with distance. It changes every second
    // frame: frame 12 reads entry 6, the largest at 38, and from frame 20 on it stays at 32.
    const i32 size = kFlashSizes[std::min(f.frame / 2, 10)] * 1408 / depth;
    if (f.frame >= kFlashGrowFrames && (f.frame & 1)) return;  // flickers
    const u32 buffer = g_packet_buffer_index & 1;
    const i32 entry = std::clamp(depth >> 4, 1, kSceneOtSize - 1);
    // Eight spikes an eighth of a turn apart, every other one half as long. Both far corners lie
    // on the tip, so each quad becomes a triangle.
    for (i32 k = 0; k < 8; ++k) {
        const i32 a = f.heading + k * 512;
        const i32 len = (k & 1) ? size / 2 : size;
        const i32 w = size / 8 + 1;
        const i32 c = fixed_cos(a), s = fixed_sin(a);
        // Screen y runs downward, so the sine is subtracted.
        const i32 tip_x = sp.x + c * len / 4096, tip_y = sp.y - s * len / 4096;
        const i32 nx = -s * w / 4096, ny = -c * w / 4096;
        LaserQuad& q = f.quads[buffer][k];
        q.quad.xy0 = {i16(sp.x + nx), i16(sp.y + ny)};
        q.quad.xy1 = {i16(sp.x - nx), i16(sp.y - ny)};
        q.quad.xy2 = {i16(tip_x), i16(tip_y)};
        q.quad.xy3 = {i16(tip_x), i16(tip_y)};
        ot_link_pair(&g_current_ot[entry], &q);
    }
}

constexpr auto& laser_hit_flash_run = slot_flash_run<LaserHitFlash, flash_draw, kFlashFrames>;

}  // namespace

i32 laser_hit_flash_init(void* record) {
    auto& f = *static_cast<LaserHitFlash*>(record);
    f.frame = 0;
    // The heading comes from the velocity in second, so it must be read before the next line
    // clears that. From then on second holds the movement of the followed target.
    f.heading = i16(fixed_atan2(f.effect.second[1], f.effect.second[0]));
    f.effect.second[0] = f.effect.second[1] = f.effect.second[2] = 0;
    for (auto& buffer : f.quads)
        for (LaserQuad& q : buffer) {
            const u8 dark[3] = {0, 0, 0};
            laser_quad_init(&q, kFlashColour, dark);
        }
    f.effect.state = laser_hit_flash_run;
    return 1;
}

void laser_hit_effect(LockSlot* slot, const LongVector* velocity) {
    slot_flash_spawn<LaserHitFlash>(kEffectLaserHitFlash, slot, velocity);
}
