/*
 * Runs two enemy shots as state functions, a ball of energy and a mine that circles in depth
 * before it turns into a stretching beam, and supplies the ball's drawing and palette cycling as
 * separate operations. The ball charges, rolls at the player and shrinks away; its hit points live
 * in the global lock dummy target, which its entry switches on and its last frame switches off, so
 * two balls at once would share them. The mine flies out, loops and fires, and keeps its own hit
 * points. Both read the collision result of the previous pass before submitting their shape again,
 * and both end by clearing their state. For drawing, sphere_view must come first, since its screen
 * point and scale feed sphere_layers_draw.
 */
#include "game/enemies/shots/energy_sphere.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/shots/enemy_shots.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/particle_burst.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

using effect_draw::script;

// The quadrant sprites: a four-frame shimmer of the ball's quarter, front
// and back.
constexpr auto kFrontScript = script<4>({0x467F, 0x2D, 128, 128, 32, 32, 4, 2, 2, true});
constexpr auto kBackScript = script<4>({0x4680, 0x2D, 128, 160, 32, 32, 4, 2, 2, true});

}  // namespace

// ---- Layers ---------------------------------------------------------------------------------------

void sphere_layers_init(SphereLayers* layers) {
    for (auto* set : {layers->front, layers->back})
        for (i32 i = 0; i < kSphereQuadrants; ++i) {
            AnimSprite& s = set[i];
            anim_sprite_init(&s, set == layers->front ? kFrontScript.data() : kBackScript.data());
            sprite_quad_init(&s);
            // Both buffers' quads need the flag, because drawing uses them in turn.
            for (PacketFT4& q : s.quads) set_packet_semi_transparent(&q, 1);
        }
}

SphereView sphere_view(const i32 position[3]) {
    load_eye_matrix();
    // The shift turns position units into geometry units; the results have to fit in 16 bits.
    const ShortVector v{i16(position[0] >> 5), i16(position[1] >> 5), i16(position[2] >> 5), 0};
    SphereView out{};
    i32 cue = 0;
    u32 flag = 0;
    out.depth = project_vertex(&v, &out.xy, &cue, &flag);
    // 5767168 is 1408 * 4096, so the factor is 4096 at depth 352 and 2048 at depth 704. Depth 0
    // gets a small fixed factor instead of a division by zero.
    out.factor = out.depth != 0 ? 5767168 / (4 * out.depth) : 100;
    return out;
}

void sphere_layers_draw(SphereLayers* layers, const ScreenXY& centre, i32 size, i32 factor, i32 depth, bool dim) {
    // Size 64 at factor 4096 gives s 4096 and a half extent of 24; size 264 gives 99. The negative
    // product is shifted before the sign is turned, so fractions round outwards.
    const i32 s = size * factor / 64;
    const i32 h = -(-24 * s >> 12);  // the half extent: the corner (-24, -24) scaled
    const i16 x = centre.x, y = centre.y;
    // The corners, then the middles of the top, left, right and bottom edges.
    const PacketXY p[9] = {{i16(x - h), i16(y - h)}, {i16(x + h), i16(y - h)}, {i16(x - h), i16(y + h)},
                           {i16(x + h), i16(y + h)}, {x, i16(y - h)},          {i16(x - h), y},
                           {i16(x + h), y},          {x, i16(y + h)},          {x, y}};
    // Each row names a quadrant's outer corner and the two edge middles beside it; the fourth
    // corner is the shared centre, p[8]. Starting at the outer corner each time lets one quarter
    // picture serve all four quadrants by turning.
    static constexpr u8 kQuadrants[4][3] = {{0, 4, 5}, {2, 5, 7}, {1, 6, 4}, {3, 7, 6}};
    const u32 b = g_packet_buffer_index & 1;
    for (auto* set : {layers->back, layers->front})
        for (i32 i = 0; i < kSphereQuadrants; ++i) {
            sprite_anim_advance(&set[i]);
            PacketFT4& q = set[i].quads[b];
            q.xy0 = p[kQuadrants[i][0]];
            q.xy1 = p[kQuadrants[i][1]];
            q.xy2 = p[kQuadrants[i][2]];
            q.xy3 = p[8];
            // The grey follows the size, so a dying ball fades as it shrinks. The energy sphere
            // takes off 10 before its first dim frame, so its largest value here is 254 and fits
            // in a byte.
            if (dim) q.r = q.g = q.b = u8(size);
            // The caller must keep depth within the table; energy_sphere_run clamps it to
            // 4..16383, which gives entries 1 to 4095.
            ot_add_packet(&g_current_ot[depth / 4], &q);
        }
}

// ---- Palette cycle --------------------------------------------------------------------------------

const u16 g_sphere_cycle_palette[kSphereCycleColours] = {
    0x9084, 0x98c6, 0xa529, 0xb18c, 0xbdef, 0xca52, 0xd294, 0xdef7, 0xeb5a, 0x821f,
    0x9084, 0x98c6, 0xa529, 0xb18c, 0xbdef, 0xca52, 0xd294, 0xdef7, 0xeb5a, 0xffff,
    0x9084, 0x98c6, 0xa529, 0xb18c, 0xbdef, 0xca52, 0xd294, 0xdef7, 0xeb5a,
};
// One index per user, so each cycle keeps its own place in the shared palette.
i32 g_sphere_cycle_index[kSphereCycleCopyCount] = {};

namespace {

constexpr i32 kCycleUploaded = 15;
// Both cycles upload to this same strip, so if both ran in one frame the later would win.
constexpr VramRect kCycleRect{769, 283, kCycleUploaded, 1};

void cycle_step(SphereCycleCopy copy) {
    palette_rotate_upload(g_sphere_cycle_palette, kSphereCycleColours, kCycleRect, &g_sphere_cycle_index[copy]);
}

}  // namespace

void sphere_palette_cycle() { cycle_step(kSphereCycleStage19); }
void orb_palette_cycle() { cycle_step(kSphereCycleStage9); }

// ---- Energy sphere --------------------------------------------------------------------------------

namespace {

constexpr u32 kBurstType = stage_type_id(5);  // the stage's particle burst (effect row 5)
constexpr i32 kChargeFrames = 65;
constexpr i32 kTopSpeed = 1536;
constexpr i32 kMaxGlow = 1792, kGlowFade = 224;
constexpr u32 kScore = 73900;
constexpr ScreenRect kSphereScreen{-136, 136, -104, 96};

EnergySphereRecord& sphere(void* record) { return *static_cast<EnergySphereRecord*>(record); }

void along_heading(ShotRecord& h, i32 v) {
    const SinCos& sc = g_sincos_table[(h.angle >> 4) & 0xFFF];
    // Divides by 4096 in two steps to keep the product small: a cosine of 4096 with v 1536 gives
    // 64 * 1536 / 64 = 1536.
    h.velocity[0] = sc.cos / 64 * v / 64;
    h.velocity[1] = sc.sin / 64 * v / 64;
}

}  // namespace

i32 energy_sphere_init(void* record) {
    EnergySphereRecord& e = sphere(record);
    ShotRecord& h = e.header;
    sphere_layers_init(&e.layers);
    lock_dummy_target_on();
    // Every 8 full ranks add 512 points: rank 0 gives 14335, rank 20 gives 15359.
    g_lock_dummy_target.hit_points = (g_rank / 8) * 512 + 14335;
    // Set before the spawn, which may yield nothing; the run state then sees a negative slot and
    // leaves the burst out.
    e.burst.slot = kNoSlot;
    if (EffectRecord* burst = spawn_effect(kBurstType)) effect_handle_store(&e.burst, burst);
    e.counter = e.phase = e.size = e.glow = 0;
    e.shrink_step = 10;
    h.speed = 0;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    // The radius starts at 0 and is set from the size before each submit. The cast relies on
    // position being laid out like a LongVector.
    shape_init_sphere(&e.shape, reinterpret_cast<const LongVector*>(h.position), 0);
    se_play(18, 9);
    g_sphere_cycle_index[kSphereCycleStage19] = kSphereCycleColours - 1;
    h.cancel_state = nullptr;
    h.state = energy_sphere_run;
    return 0;
}

i32 energy_sphere_run(void* record) {
    EnergySphereRecord& e = sphere(record);
    ShotRecord& h = e.header;
    LockTarget& dummy = g_lock_dummy_target;
    // Lock-on damage and direct weapon hits draw on the same hit points. The total is tested again
    // between the two, so a ball killed by the first is not scored a second time by the second.
    if (dummy.hit_points >= 0) {
        if (dummy.frame_flags & kTargetKillerMask) {
            dummy.hit_points -= dummy.damage;
            // Damage also feeds the glow, which slows the rolling ball and sets off the particle
            // burst below.
            e.glow = i16(e.glow + dummy.damage * 4);
            if (dummy.hit_points < 0) {
                e.phase = kSphereDie;
                target_award_score(&dummy, kScore);
            }
        }
        if (dummy.hit_points >= 0 && (e.shape.result & 3)) {
            dummy.hit_points -= e.shape.damage;
            e.glow = i16(e.glow + e.shape.damage * 4);
            if (dummy.hit_points < 0) {
                e.phase = kSphereDie;
                shape_award_score(&e.shape, kScore);
            }
        }
    }
    e.shape.sphere.radius = e.size * 64;
    // The squared radius is in geometry units: size * 64 / 32 is size * 2, and its square is size
    // * size * 4. Size 264 gives 528 and 278784. Both lines must change together.
    e.shape.sphere.radius2 = e.size * e.size * 4;
    shape_submit_sphere(&e.shape);
    // Keeps the lock target on the ball as it moves.
    dummy.x = h.position[0];
    dummy.y = h.position[1];
    e.glow = i16(std::min<i32>(e.glow, kMaxGlow));

    const SphereView view = sphere_view(h.position);
    const i16 point[2] = {view.xy.x, view.xy.y};
    // Leaving the window starts the shrinking phase instead of ending the ball at once, so the
    // lock target is still released in the usual way.
    if (point_in_rect(point, &kSphereScreen) != 0) e.phase = kSphereDie;
    const i32 depth = std::clamp(i16(h.extra) + view.depth + 64, 4, 16383);

    switch (e.phase) {
        case kSphereCharge:
            e.size = i16(e.size + 4);
            vibration_request(u8(e.counter / 2 + 64), 1);
            // The ball grows in this frame too, so 66 steps of 4 bring it to size 264. The
            // vibration has by then risen from 64 to 96, the level the rolling phase holds.
            if (e.counter >= kChargeFrames) {
                e.phase = kSphereRoll;
                AimPoint a{h.position[0], h.position[1], h.position[2], 0};
                // The aim is taken once; the ball does not turn after this.
                h.angle = u16(aim_at_player(3, &a) * 16);
                h.speed = 256;
            }
            break;
        case kSphereRoll:
            // The limit is tested before the step, so from 256 the speed climbs to 1485 and then
            // stops at 1670.
            if (h.speed < kTopSpeed) h.speed = i16(h.speed + h.speed / 8);
            // The counter has run since the spawn, so the ball keeps gaining speed, while damage
            // brakes it: at frame 100 with full glow the result is 300 - 1792 + 1670 = 178. The
            // floor of 0 keeps heavy fire from pushing it backwards.
            along_heading(h, std::max(0, 3 * e.counter - e.glow + h.speed));
            vibration_request(96, 1);
            break;
        default:
            // The step grows by one each frame, so size 264 falls below zero in the sixteenth
            // dying frame.
            e.size = i16(e.size - e.shrink_step);
            if (e.size < 0) {
                // The one exit of the ball. Another would also have to switch the dummy target
                // off, or it would stay lockable with no ball behind it.
                lock_dummy_target_off();
                se_stop(18, 3);
                h.state = nullptr;
                return 0;
            }
            ++e.shrink_step;
            h.speed = i16(h.speed - h.speed / 8);
            along_heading(h, h.speed);
            break;
    }
    h.position[0] += h.velocity[0];
    h.position[1] += h.velocity[1];
    // A full glow fades in 8 frames. The value can dip below zero for a frame, hence the test for
    // at least 1 below.
    e.glow = i16(e.glow > 0 ? e.glow - kGlowFade : 0);
    sphere_layers_draw(&e.layers, view.xy, e.size, view.factor, depth, e.phase == kSphereDie);
    sphere_palette_cycle();
    if (e.glow >= 1 && e.burst.slot >= 0) {
        Matrix m;
        rot_matrix_y(3072, &m);
        for (int i = 0; i < 3; ++i) m.t[i] = h.position[i] >> 5;
        spawn_particle_burst(&e.burst, &m, i16(std::max(0, e.size * 64)), -64);
    }
    ++e.counter;
    return 0;
}

// ---- Looping mine ---------------------------------------------------------------------------------

namespace {

constexpr auto kPlainScript = script<4>({0x4681, 0x2D, 192, 128, 16, 16, 4, 1, 1, true});
constexpr auto kAimedScript = script<4>({0x4681, 0x2D, 192, 144, 16, 16, 4, 1, 1, true});
// Half the 5120 edge set in looping_mine_init; the two must agree for the box to stay centred.
constexpr i32 kBoxHalf = 2560;
constexpr u32 kMineScore = 50;
constexpr ScreenRect kMineScreen{-176, 176, -128, 136};
constexpr i32 kMaxRadius = 32768, kMaxStep = 256;

LoopingMineRecord& looper(void* record) { return *static_cast<LoopingMineRecord*>(record); }

// Changes the state rather than calling it, so the explosion happens when the shot next runs.
// Clearing the cancel state keeps a cancel from intervening.
void explode_now(LoopingMineRecord& m) {
    m.header.state = shot_explode_small;
    m.header.cancel_state = nullptr;
}

void fire(LoopingMineRecord& m) {
    ShotRecord& h = m.header;
    LongVector at{h.position[0], h.position[1], h.position[2]};
    // The loop has carried the mine off the play plane, so the point is converted in place first;
    // the aim, the beam and the smoke all start from it.
    project_to_playfield_screen(&at, &at);
    // The beam's length in geometry units, which its entry multiplies by 32: rank 20 gives 74, or
    // 2368.
    const u16 extra2 = u16(g_rank / 2 + 64);
    if (m.aimed) {
        AimPoint a{at.x, at.y, at.z, 0};
        // Spreads the aim by -5461 to 5460 units, about 30 degrees to either side.
        const AnglePair pair{u16(aim_at_player(3, &a) * 16 + library_rand() % 10922 - 5461), 0};
        spawn_shot_ex(kShotStretchingBeam, nullptr, &at, 5, &pair, i16(m.bullet_speed), extra2, u16(-32), 0);
    } else {
        const AnglePair pair{1, 0};
        spawn_shot_ex(kShotStretchingBeam, nullptr, &at, 8, &pair, i16(m.bullet_speed), extra2, u16(-32), 0);
    }
    const LongVector v{h.velocity[0], h.velocity[1], h.velocity[2]};
    spawn_smoke_puff(&at, &v, 6144, i16(h.extra));
    h.state = nullptr;
    h.cancel_state = nullptr;
}

}  // namespace

i32 looping_mine_init(void* record) {
    LoopingMineRecord& m = looper(record);
    ShotRecord& h = m.header;
    // Bits 0-3 choose the aimed kind, 4-11 the loop's frames (0 means 150) and 12-27 the distance
    // to fly out (0 means a random one from 4096 up).
    const u32 p = h.parameter;
    m.aimed = u8(p & 15);
    const u16 frames = u16((p >> 4) & 0xFF);
    m.loop_frames = frames ? frames : 150;
    const i32 distance = i32((p >> 12) & 0xFFFF);
    m.full = m.remaining = distance ? distance : 4096 + library_rand() % 65536;
    // The spawn speed is meant for the beam and is saved before the mine's own speed replaces it.
    m.bullet_speed = u16(h.speed);
    // A 32nd of the distance per frame, so 8192 gives 256. Distances below 32 would give speed 0,
    // and the mine would not get to its loop.
    h.speed = i16(m.full / 32);
    velocity_from_angle(&h);
    anim_sprite_init(&m.sprite, m.aimed ? kAimedScript.data() : kPlainScript.data());
    m.sprite.flags = kAnimCull;
    shape_init_box(&m.box, 5120, 5120, 5120);
    m.box.flags = kShapeNoBodyTest;
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    if (!(p & kShotNoSpark)) spawn_spark(&at, i16(i16(h.extra) - 64));
    if (!(p & kShotNoSound)) se_play(1, 49);
    m.phase = kLoopOut;
    m.counter = 0;
    m.hit_points = g_rank + 220;
    h.state = looping_mine_run;
    h.cancel_state = shot_explode_small;
    return 0;
}

i32 looping_mine_run(void* record) {
    LoopingMineRecord& m = looper(record);
    ShotRecord& h = m.header;
    m.box.box.x = h.position[0] - kBoxHalf;
    m.box.box.y = h.position[1] - kBoxHalf;
    m.box.box.z = h.position[2] - kBoxHalf;
    if (m.box.result & 3) {
        m.hit_points -= m.box.damage;
        // Zero points still survive; the mine breaks when the total goes negative.
        if (m.hit_points < 0) {
            shape_award_score(&m.box, kMineScore);
            explode_now(m);
            return 0;
        }
    }
    const LongVector at{h.position[0], h.position[1], h.position[2]};
    if (const u32 hit = point_hits_player_near(&at)) {
        special_tally_add(hit, 1);
        explode_now(m);
        return 0;
    }
    ScreenPoint sp{};
    const bool seen = project_point(&sp, 0, h.position, i16(h.extra)) == 0;
    const i16 point[2] = {sp.x, sp.y};
    if (!seen || point_in_rect(point, &kMineScreen) != 0) {
        h.state = nullptr;
        return 0;
    }
    shape_submit_box(&m.box);

    if (m.phase == kLoopOut) {
        if (m.remaining > 0) {
            m.remaining -= h.speed;
            // In the second half of the way the speed drops by a sixteenth per frame until it is
            // 128 or less. The velocity is derived from it and has to be recomputed each time.
            if (m.remaining < m.full / 2 && h.speed > 128) {
                h.speed = i16(h.speed - h.speed / 16);
                velocity_from_angle(&h);
            }
            h.position[0] += h.velocity[0];
            h.position[1] += h.velocity[1];
        }
        if (m.remaining <= 0) {
            m.phase = kLoopLoop;
            // From here speed serves as the angle step of the loop, so it starts again from 0.
            h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
            h.speed = 0;
            m.full = h.position[1];  // the loop's centre
            m.centre_z = h.position[2];
            m.loop_start = u8(m.counter);
        }
    } else if (m.phase == kLoopLoop) {
        // QUIRK: the loop's start keeps only the counter's low byte, so a
        // loop that began after frame 255 ends at once.
        if (m.counter < m.loop_start + m.loop_frames) {
            // The mine spirals outwards in the y-z plane while x stays fixed. The radius gains 128
            // per frame and the angle step 2, reaching its limit of a sixteenth of a turn after
            // 128 frames; the mask wraps the angle at 4096.
            m.radius = std::min(m.radius + 128, kMaxRadius);
            h.speed = i16(std::min(h.speed + 2, kMaxStep));
            h.zero = u16((h.zero + h.speed) & 0xFFF);
            const SinCos& sc = g_sincos_table[h.zero];
            h.position[1] = m.full + sc.sin / 64 * m.radius / 64;
            h.position[2] = m.centre_z + sc.cos / 64 * m.radius / 64;
        } else {
            // The beam is fired in the next frame; in this one the mine is still drawn.
            m.phase = kLoopFire;
        }
    } else {
        fire(m);
        return 0;
    }
    sprite_anim_step(&m.sprite, &sp.x, sp.ot_entry, u16(sp.scale), 0);
    ++m.counter;
    return 0;
}
