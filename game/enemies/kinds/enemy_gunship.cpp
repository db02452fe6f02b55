/*
 * Flies the gunship as a list of steps per track, each step a state function. Init picks the track
 * and leaves the first step to enemy_gunship_next_step, which later runs again whenever a state
 * finishes its part. The states set a velocity, usually from the camera's motion so that the
 * gunship keeps pace with the scrolling view, and add it to the position themselves. They then end
 * the frame with the hit check, the drawing and the frame count. Some fields change meaning with
 * the track, above all saved_height and segment.
 */
#include "game/enemies/kinds/enemy_gunship.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/world_kind.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"

static_assert(ends_through<ModelsAfterWord<2>>(offsetof(GunshipRecord, models)),
              "object_end_free_models2_after_word frees the instances");

namespace {

struct Segment {
    i16 amplitude, frames;
};
// Each segment is half a sine wave of sideways speed: the amplitude is its peak and the sign its
// side. Segment 0 is flown once, while the gunship rises into place; after segment 7 the swing
// returns to segment 1.
constexpr Segment kSwingBlocks[kGunshipSwingBlocks][8] = {
    {{-1000, 60}, {1000, 100}, {-1300, 200}, {1200, 120}, {-1000, 60}, {1000, 100}, {-1300, 200}, {1200, 120}},
    {{-800, 160}, {2200, 80}, {-1100, 180}, {1400, 140}, {-1800, 160}, {1200, 80}, {-1100, 180}, {1400, 140}},
    {{1200, 40}, {-800, 120}, {1400, 240}, {-1100, 160}, {1200, 40}, {-800, 120}, {1400, 240}, {-1100, 160}},
    {{700, 130}, {-1200, 130}, {1300, 190}, {-400, 100}, {2800, 130}, {-700, 130}, {1300, 190}, {-1700, 100}},
    {{-500, 60}, {500, 100}, {600, 200}, {600, 120}, {-500, 60}, {500, 100}, {-650, 200}, {600, 120}},
    {{-400, 160}, {1100, 80}, {300, 180}, {700, 140}, {-400, 160}, {1100, 80}, {-550, 180}, {700, 140}},
    {{600, 40}, {-400, 120}, {850, 240}, {-50, 160}, {600, 40}, {-400, 120}, {700, 240}, {-550, 160}},
    {{350, 130}, {-600, 130}, {1250, 190}, {-200, 100}, {350, 130}, {-600, 130}, {650, 190}, {-850, 100}},
};
// By swing block; blocks 5-7 take the last step.
constexpr i16 kRampSteps[5] = {88, 56, 64, 48, 16};
// By g_rank >> 4.
constexpr i16 kFirePeriod[9] = {260, 260, 260, 260, 150, 120, 110, 100, 90};
struct Step {
    ObjectState* state;
    i16 segment;
};
constexpr i32 kSteps = 3;
// Rows go by track, columns by step. The sinking track enters the swing at segment 1 because
// segment 0 rises to saved_height, which init fills only for the swinging track.
constexpr Step kTracks[3][kSteps] = {
    {{enemy_gunship_state_swing, 0}, {nullptr, 0}, {nullptr, 0}},
    {{enemy_gunship_state_rise, 0}, {enemy_gunship_state_turn, 0}, {enemy_gunship_state_hover, 0}},
    {{enemy_gunship_state_sink, 0}, {enemy_gunship_state_swing, 1}, {nullptr, 0}},
};
constexpr u32 kDebris[2] = {debris_rgb(120, 112, 192), debris_rgb(160, 40, 0)};
constexpr u32 kCarrierPairs[] = {clut_pair(0x4232, 0x42B2), 0};
constexpr u16 kFlashClut = 0x4232;
constexpr i8 kFlashParts[] = {0, 1, -1};
constexpr i32 kExhaustPoint[3] = {-11392, 0, 0};
constexpr i32 kMuzzlePoint[3] = {3520, -3520, 4224};
constexpr LockOnlyLook kLook{.base_score = 100,
                             .effect_scale = 9728,
                             .effect_bias = -180,
                             .debris_gravity = 16,
                             .debris_size = 4096,
                             .debris_speed = 9216,
                             .flash_clut = kFlashClut,
                             .flash_parts = kFlashParts};

GunshipRecord& rec(void* record) { return *static_cast<GunshipRecord*>(record); }
u16& heading(GunshipRecord& g) { return g.header.angles[2]; }
const i32* camera_step() { return g_camera_state.motion; }

void aim(GunshipRecord& g) { world_kind_turn_turret(g.header, &g.turret_angles[2], enemy_gunship_aim_angle(&g)); }

// Overwrites the whole velocity, so it has to run before the sideways speed is added. The y speed
// is the highest camera step met so far, so a slowing camera does not slow the gunship.
void follow_camera(GunshipRecord& g) {
    EnemyRecord& e = g.header;
    e.velocity[0] = camera_step()[0];
    if (g.peak_y_speed <= camera_step()[1]) g.peak_y_speed = camera_step()[1];
    e.velocity[1] = g.peak_y_speed;
    e.velocity[2] = camera_step()[2];
}

// Multiplies the y speed in place, so it needs the fresh value from follow_camera each frame;
// otherwise the factor would compound. In block 0 the scale grows from 0 by 88 and passes 4096
// (1.0) after 47 frames at 4136, then creeps by 8 up to 4872, about 1.19 times the followed speed.
void forward_ramp(GunshipRecord& g) {
    EnemyRecord& e = g.header;
    e.velocity[1] = (g.forward_scale * e.velocity[1]) >> 12;
    const i16 step = kRampSteps[std::min<i32>(g.swing_block, i32(std::size(kRampSteps)) - 1)];
    if (g.forward_scale <= 4096) g.forward_scale = i16(g.forward_scale + step);
    else if (g.forward_scale <= 4864) g.forward_scale = i16(g.forward_scale + 8);
}

void add_velocity(EnemyRecord& e) {
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
}

// The states call this before they draw, so the hull matrix used here is the one from the previous
// frame.
void exhaust(GunshipRecord& g) {
    LongVector p{};
    matrix_point_to_world(&g.nodes[0].world, kExhaustPoint, &p.x);
    spawn_effect_at_rotated(0x11000, &p, reinterpret_cast<LongVector*>(g.header.velocity), g.header.angles, 14336,
                            -250);
}

// Counts on frame_counter, which runs on across segments and states, so a new segment does not
// restart the firing interval.
void maybe_fire(GunshipRecord& g) {
    if (g.frame_counter % enemy_gunship_fire_period() == 0) enemy_gunship_fire(&g);
}

// The end of a frame that tests the bounds.
i32 finish(GunshipRecord& g) {
    // The sinking and rising states repeat this ending without the bounds test.
    kind_bounds_check<kGunshipTail>(g);
    lock_only_hit_check<kGunshipTail>(g, g.debris_colour, kLook);
    enemy_gunship_move_draw(&g);
    ++g.frame_counter;
    return 0;
}

// The test comes before the increment, so a segment entered with timer 0 lasts frames + 1 frames
// and one entered with timer 1 lasts exactly frames.
i32 segment_end(GunshipRecord& g, i32 frames) {
    finish(g);
    if (g.timer == frames) return 1;
    ++g.timer;
    return 0;
}

}  // namespace

const std::array<EnemyKindRows, kGunshipCopyCount> g_enemy_gunship_rows =
    kind_copy_rows<GunshipRecord, NoKindGenerator, 0x10000, kGunshipRows, enemy_gunship_init, nullptr>();

i32 enemy_gunship_fire_period() { return kFirePeriod[rank_row()]; }

i32 enemy_gunship_init(void* record, GunshipCopy) {
    GunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    const u32 p = e.parameter;
    // Track numbers above 2 are taken as 2, the sinking track.
    const i16 track = i16(std::min<u32>(p & 0xFF, 2));
    g.swing_block = i16((p >> 8) & 0xFF);
    // A swinging track past the stored blocks ends unseen and uncounted
    // (the rise reads these bits as its height instead).
    if (track != kGunshipRiseTrack && g.swing_block >= kGunshipSwingBlocks) {
        e.state = nullptr;
        return 0;
    }
    g.unused = 0;
    // The build comes before enemy_appeared, so a gunship whose models fail is not reported as
    // having appeared.
    if (!model_build_all(g.models, reinterpret_cast<ModelData*>(resource_entry(kGunshipModelFile, 2)))) {
        model_instances_free(g.models, 2);
        e.state = nullptr;
        return 0;
    }
    for (int k = 0; k < 2; ++k) g.models[k].node = &g.nodes[k];
    coord_init(nullptr, &g.nodes[0]);
    coord_init(&g.nodes[0], &g.nodes[1]);
    g.hit_points = kGunshipHitPoints;
    for (int i = 0; i < 3; ++i) {
        e.velocity[i] = 0;
        e.angles[i] = 0;
        g.turret_angles[i] = 0;
    }
    g.peak_y_speed = 0;
    g.frame_counter = 0;
    g.flash_state = -1;
    enemy_appeared(&e);
    target_init(&g.target, reinterpret_cast<LongVector*>(e.position), kGunshipHitPoints, 16);
    // A starting value for the states' own tests: 150 is neither below the 50 that ends the
    // sinking nor above the top of the screen as the rise requires, so neither state can end on
    // its first frame by a stale position.
    g.target.screen_y = 150;
    g.target.flags |= kTargetCameraRelative;
    const bool carrier = is_item_carrier(p);
    if (carrier) {
        for (ModelInstance& m : g.models) {
            model_patch_clut(&m, kCarrierPairs, 0);
            model_patch_clut(&m, kCarrierPairs, 1);
        }
    }
    g.debris_colour = &kDebris[carrier ? 1 : 0];
    g.track = track;
    g.forward_scale = 0;
    // The swinging track starts 12288 below its spawn height, exactly the offset that the first
    // segment takes away again. The height is kept in 16 bits and read back as signed, so the
    // spawn z must fit that range.
    if (track == kGunshipSwingTrack) {
        g.saved_height = u16(e.position[2]);
        e.position[2] -= 12288;
        g.timer = 1;
    } else {
        g.timer = 0;
        if (track == kGunshipSinkTrack) g.forward_scale = 6656;
    }
    g.step = 0;
    e.state = enemy_gunship_next_step;
    return 0;
}

// A state that only chooses the next one and returns 1, so that the chosen state runs in the same
// frame. The index stops at the last column, however often it is called.
i32 enemy_gunship_next_step(void* record) {
    GunshipRecord& g = rec(record);
    const Step& s = kTracks[g.track][std::min<i32>(g.step, kSteps - 1)];
    g.header.state = s.state;
    g.segment = s.segment;
    ++g.step;
    return 1;
}

i32 enemy_gunship_state_swing(void* record) {
    GunshipRecord& g = rec(record);
    const Segment& s = kSwingBlocks[g.swing_block][g.segment];
    const i32 over = g.segment == 0 ? enemy_gunship_first_segment(&g, s.amplitude, s.frames)
                                    : enemy_gunship_swing_segment(&g, s.amplitude, s.frames);
    if (over) {
        // Going back to 1 rather than 0 keeps the rise into place from being flown again.
        g.segment = i16(g.segment == 7 ? 1 : g.segment + 1);
        g.timer = 0;
    }
    return 0;
}

i32 enemy_gunship_swing_segment(GunshipRecord* g, i32 amplitude, i32 frames) {
    EnemyRecord& e = g->header;
    aim(*g);
    follow_camera(*g);
    // The index runs over half a turn of 4096: with amplitude 1000 and 100 frames, timer 50 gives
    // 1024, the peak, and adds 1000 to the camera's x speed.
    e.velocity[0] += (g_sincos_table[((g->timer * 2048) / frames) & 0xFFF].sin * amplitude) >> 12;
    forward_ramp(*g);
    add_velocity(e);
    if (g->timer % 5 == 0) exhaust(*g);
    maybe_fire(*g);
    return segment_end(*g, frames);
}

i32 enemy_gunship_first_segment(GunshipRecord* g, i32 amplitude, i32 frames) {
    EnemyRecord& e = g->header;
    aim(*g);
    follow_camera(*g);
    e.velocity[0] += (g_sincos_table[((g->timer * 2048) / frames) & 0xFFF].sin * amplitude) >> 12;
    forward_ramp(*g);
    if (g->timer < 40) {
        // The roll starts near 8192, an eighth of a turn, and eases toward level over 40 frames,
        // tilting by the direction of the swing. Exhaust begins only after that.
        const i32 rock = 2 * g_sincos_table[((g->timer * 1024) / std::min(frames, 40)) & 0xFFF].cos;
        e.angles[0] = u16(amplitude > 0 ? -rock : rock);
    } else if (g->timer % 4 == 0) {
        exhaust(*g);
    }
    // The height is computed from the timer, not accumulated: the cosine falls from 4096 to 0 over
    // the segment, so the gap closes from 12288 to 0. velocity[2] is then derived from the
    // difference, replacing the camera's z step.
    const i32 z = i16(g->saved_height) - 3 * g_sincos_table[((g->timer * 1024) / frames) & 0xFFF].cos;
    e.velocity[2] = z - e.position[2];
    e.position[0] += e.velocity[0];
    e.position[1] += e.velocity[1];
    e.position[2] = z;
    maybe_fire(*g);
    return segment_end(*g, frames);
}

i32 enemy_gunship_state_sink(void* record) {
    GunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    e.velocity[0] = camera_step()[0];
    e.velocity[2] = camera_step()[2];
    e.velocity[1] = (g.forward_scale * camera_step()[1]) >> 12;
    // Leaves the latest camera step as the starting peak for the swing that follows.
    g.peak_y_speed = camera_step()[1];
    if (g.forward_scale >= 4096) g.forward_scale = i16(g.forward_scale - 28);
    add_velocity(e);
    if (g.timer % 5 == 0) exhaust(g);
    ++g.timer;
    // The scale falls from 6656 (1.625) by 28 a frame, so after 92 frames it is 4080 and the state
    // ends, unless the gunship gets above screen y 50 first.
    if (g.target.screen_y < 50 || g.forward_scale < 4097) {
        // Starting at 1 gives the first swing segment exactly its listed number of frames.
        g.timer = 1;
        e.state = enemy_gunship_next_step;
    }
    lock_only_hit_check<kGunshipTail>(g, g.debris_colour, kLook);
    enemy_gunship_move_draw(&g);
    ++g.frame_counter;
    return 0;
}

i32 enemy_gunship_state_rise(void* record) {
    GunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    for (int i = 0; i < 3; ++i) e.velocity[i] = camera_step()[i];
    e.velocity[1] += 2816;
    add_velocity(e);
    if (g.timer % 5 == 0) exhaust(g);
    ++g.timer;
    // With 64 in parameter bits 8-15, the climb ends once screen y is below -64. The state is
    // changed before the hit check, so a state written there in the same frame is kept.
    if (g.target.screen_y < -i32((e.parameter >> 8) & 0xFF)) {
        g.timer = 0;
        e.state = enemy_gunship_next_step;
    }
    lock_only_hit_check<kGunshipTail>(g, g.debris_colour, kLook);
    enemy_gunship_move_draw(&g);
    ++g.frame_counter;
    return 0;
}

i32 enemy_gunship_state_turn(void* record) {
    GunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    // On the first frame only, picks the target heading and stores it in saved_height: 0x9000 from
    // the left half or the middle, 0x7000 from the right. Both point down the screen and inward.
    if (g.segment == 0) {
        g.saved_height = u16(g.target.screen_x < 1 ? 36864 : 28672);
        g.segment = 1;
    }
    heading(g) = turn_toward_angle(heading(g), g.saved_height, 256, 1024);
    // Drag against thrust: each frame takes off 1/42 of the speed and adds up to 48 along the
    // nose, so a steady heading tends toward about 2016. The quarter turn added to the heading is
    // needed because heading 0 points up the screen.
    for (int i = 0; i < 3; ++i) e.velocity[i] -= e.velocity[i] / 42;
    const SinCos& sc = g_sincos_table[u16(heading(g) + 0x4000) >> 4];
    e.velocity[0] += (sc.cos * 3) >> 8;
    e.velocity[1] += (sc.sin * 3) >> 8;
    add_velocity(e);
    if (g.timer % 5 == 0) {
        LongVector p{};
        world_to_camera(&p.x, e.position);
        const LongVector offset{-256, 0, 0};
        spawn_effect_at_world_rotated(4096, &p, &offset, e.angles, 26624, -250);
        // Added after the move, so this push of at most 64 first shows in the next frame.
        e.velocity[1] += g_sincos_table[u16(heading(g) + 0x1000) >> 4].sin >> 6;
    }
    // Tests for equality, so it relies on the turn landing exactly on the target instead of
    // stepping around it.
    if (heading(g) == g.saved_height) e.state = enemy_gunship_next_step;
    ++g.timer;
    return finish(g);
}

i32 enemy_gunship_state_hover(void* record) {
    GunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    aim(g);
    // Sheds an eighth of the speed each frame until the gunship is almost at rest in the world.
    // The shift rounds down, so a negative speed reaches 0 while a positive one stops shrinking
    // below 8.
    for (int i = 0; i < 3; ++i) e.velocity[i] -= e.velocity[i] >> 3;
    add_velocity(e);
    maybe_fire(g);
    ++g.timer;
    return finish(g);
}

u16 enemy_gunship_aim_angle(GunshipRecord* g) { return world_kind_aim_angle(g->header); }

void enemy_gunship_fire(GunshipRecord* g) {
    if (!world_kind_may_fire(g->target, 10)) return;
    // Hull heading plus turret offset gives the world direction; taking off the camera's z angle
    // turns it into the view's frame, and the quarter turn accounts for heading 0 pointing up.
    const u16 angle = u16(g->turret_angles[2] + heading(*g) - g_camera_state.angles[2] + 0x4000);
    world_kind_fire(g->nodes[1].world, kMuzzlePoint, {.type = 6, .plane = -768, .speed_class = 0, .extra = -100},
                    angle);
}

// Moves nothing: the states have already advanced the position, and this builds the matrices from
// it. The turret's node is marked invalid because its world matrix depends on the hull's, which
// changes here.
void enemy_gunship_move_draw(GunshipRecord* g) {
    EnemyRecord& e = g->header;
    g->nodes[1].valid = 0;
    Matrix& hull = g->nodes[0].local;
    // Angles count 65536 to a turn and the matrix call 4096, hence the shifts by 4. The 1024 is a
    // quarter turn that lays the model's x axis along the heading.
    rot_matrix_zyx((e.angles[2] >> 4) + 1024, e.angles[1] >> 4, e.angles[0] >> 4, &hull);
    for (int i = 0; i < 3; ++i) hull.t[i] = e.position[i] >> 5;
    coord_set_root(&g->nodes[0]);
    Matrix& turret = g->nodes[1].local;
    rot_matrix_zyx(g->turret_angles[2] >> 4, g->turret_angles[1] >> 4, g->turret_angles[0] >> 4, &turret);
    turret.t[0] = 55;
    turret.t[1] = turret.t[2] = 0;
    for (int k = 1; k >= 0; --k) {
        setup_node_world_lit(g->models[k].node.get());
        model_draw_biased(&g->models[k], -760);
    }
}
