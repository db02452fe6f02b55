/*
 * Runs two kinds of record: a squad that stays at one point and releases flyers, and the flyers
 * themselves. A flyer's run state checks damage first, then the screen box, then steers, advances
 * its fade mode and ends with the move and draw. Both checks read what an earlier frame left in
 * the shape and the screen point. Destruction goes through the explode states, leaving the screen
 * goes straight to the end wait, and both paths meet in the free state. The records share
 * g_warning_squad_alive, lowered once for a flyer that is freed, fails to build or fails to spawn.
 */
#include "game/enemies/kinds/warning_squad.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

constexpr i32 kSquadMax = 5;
// By side 0-3.
constexpr i32 kStartOffset[4] = {-16384, -16384, 16384, 16384};
// A full turn is 65,536, so 0x4000 heads toward +y and 0xC000 toward -y. With the turn rates below
// each side curves inward: side 0 starts on the left and turns toward +x, side 3 starts on the
// right and turns toward -x. At 320 a frame a full circle takes about 205 frames.
constexpr u16 kStartHeading[4] = {0x4000, 0xC000, 0x4000, 0xC000};
constexpr i16 kTurnRate[4] = {-320, 320, 320, -320};
constexpr i32 kFadeLine = 16384;  // y: hidden below, shown above
constexpr i8 kFlashParts[] = {0, 1, 2, -1};
constexpr u16 kFlashClut = 0x4031;
constexpr u32 kExplosion = debris_rgb(40, 176, 96);
constexpr ScreenBounds kScreen{-288, 288, -184, 184};
constexpr u32 kTriangleBlend = 0x26000000, kQuadBlend = 0x2E000000;

WarningFlyerRecord& rec(void* record) { return *static_cast<WarningFlyerRecord*>(record); }
LongVector* position_of(WarningFlyerRecord& f) { return reinterpret_cast<LongVector*>(f.header.position); }
LongVector* velocity_of(WarningFlyerRecord& f) { return reinterpret_cast<LongVector*>(f.header.velocity); }

// One flyer fewer in the slot, never below 0.
void slot_lower(u32 slot) {
    // A squad keeps a slot of 0-15 but its flyers keep only bit 0; masking here makes both lower
    // the same counter. The test below keeps the unsigned count from wrapping to 65,535.
    u16& alive = g_warning_squad_alive[slot & 1];
    if (alive > 0) --alive;
}

void draw_part(ModelInstance* m, const Matrix& at, u16 fade) {
    setup_object_play_depthlit_due_b(&at, m);
    model_draw_plain_biased(m, -256);
    // At fade 0 the packets stay as drawn. Otherwise one grey goes into all three channels: fade 8
    // gives 240, so 0xF0F0F0, and fade 248 gives 0. A fade above kWarningFadeMax would make the
    // subtraction wrap.
    if (fade != 0) {
        const u32 c = kWarningFadeMax - fade;
        model_packets_set_blend(m, c | c << 8 | c << 16);
    }
}

}  // namespace

void fill_words_strided(u32* first, u32 stride, u32 count, u32 value) {
    auto* p = reinterpret_cast<u8*>(first);
    for (u32 i = 0; i < count; ++i, p += stride) *reinterpret_cast<u32*>(p) = value;
}

void model_packets_set_blend(ModelInstance* instance, u32 colour) {
    const u32* packets = instance->packets.get();
    const u32 groups = model_group_total(packets);
    for (u32 i = 0; i < groups; ++i) {
        u32* group = model_group_at(packets, i);
        const u32 form = group_form(*group);
        // Groups of other forms are skipped and keep the packets they had.
        if (form != kFormFT3 && form != kFormFT4) continue;
        u32* packet = group_first_packet(group, form, g_packet_buffer_index);
        const u32 command = form == kFormFT3 ? kTriangleBlend : kQuadBlend;
        // The word written holds the command in its top byte and the colour in the lower 24 bits,
        // so a colour above 0xFFFFFF would corrupt the command.
        fill_words_strided(packet + 1, 4 * form_slot_words(form), group_count(*group), command | colour);
    }
}

// ---- Squad ---------------------------------------------------------------------------------------

i32 warning_squad_init(void* record) {
    auto& s = *static_cast<WarningSquadRecord*>(record);
    EnemyRecord& e = s.header;
    s.timer = 0;
    s.remaining = u16((e.parameter >> 8) & 0xFF);
    s.side = u16((e.parameter >> 16) & 0xFF);
    s.slot = u16((e.parameter >> 24) & 0xF);
    // The random part spans -6144 to 6143, so a squad on side 0 or 1 stands 10,241 to 22,528 left
    // of the follow value.
    i32 x = g_camera_state.follow_value + library_rand() % 12288 - 6144;
    x += s.side <= 1 ? -16384 : 16384;
    e.position[0] = x;
    e.position[1] = 16384 + (library_rand() & 8191);
    e.position[2] = 0;
    // A count above 5 ends the squad before it releases anything.
    e.state = s.remaining > kSquadMax ? nullptr : warning_squad_run;
    return 0;
}

// The first flyer leaves on the first run, the others every interval + 1
// frames, all from the squad's point.
i32 warning_squad_run(void* record) {
    auto& s = *static_cast<WarningSquadRecord*>(record);
    EnemyRecord& e = s.header;
    if (s.timer != 0) {
        --s.timer;
        return 0;
    }
    // With interval 10 the next ten runs only count down and the eleventh releases, so releases
    // are 11 frames apart.
    s.timer = u16(e.parameter & 0xFF);
    // Packed the way warning_flyer_init unpacks it: side 2 and slot 1 give 0x0201.
    const u32 parameter = u32(s.side) << 8 | s.slot;
    // A flyer the stage heap cannot hold is counted off its slot at once,
    // or the slot would stay busy.
    if (!spawn_enemy_at(kEnemyWarningMember, reinterpret_cast<LongVector*>(e.position), parameter, 0))
        slot_lower(s.slot);
    // The signed reading also ends a squad whose count was 0: it releases one flyer, then
    // remaining wraps to 65,535, which reads as -1.
    if (i16(--s.remaining) <= 0) e.state = nullptr;
    return 0;
}

// ---- Flyer ---------------------------------------------------------------------------------------

i32 warning_flyer_init(void* record) {
    WarningFlyerRecord& f = rec(record);
    EnemyRecord& e = f.header;
    f.slot = u8(e.parameter & 1);
    f.side = u8((e.parameter >> 8) & 3);
    auto* body = reinterpret_cast<ModelData*>(resource_entry(kWarningModelFile, kWarningBodyEntry));
    auto* wing = reinterpret_cast<ModelData*>(resource_entry(kWarningModelFile, kWarningWingEntry));
    // Building stops at the first failure, yet the cleanup below passes all three instances to the
    // free.
    const bool built = model_instance_build(&f.models[0], body, 0) && model_instance_build(&f.models[1], wing, 0) &&
                       model_instance_build(&f.models[2], wing, 0);
    if (!built) {
        model_instances_free(f.models, 3);
        e.state = nullptr;
        slot_lower(f.slot);  // the flyer that never came still leaves its slot
        return 0;
    }
    coord_init(nullptr, &f.nodes[0]);
    coord_init(&f.nodes[0], &f.nodes[1]);
    coord_init(&f.nodes[0], &f.nodes[2]);
    for (int i = 0; i < 3; ++i) f.models[i].node = &f.nodes[i];
    shape_init_sphere(&f.shape, position_of(f), 2048);
    target_init(&f.target, position_of(f), kWarningFlyerHitPoints, 8);
    // An x of exactly 0 means no start point was given. A squad passes its own point, so this
    // default normally serves a flyer spawned without one.
    if (e.position[0] == 0) {
        e.position[0] = g_camera_state.follow_value + kStartOffset[f.side];
        e.position[1] = 24576;
        e.position[2] = 0;
    }
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = kStartHeading[f.side];
    // The screen test runs before the first projection; 0, 0 lies inside the box, so a new flyer
    // passes it.
    f.screen_x = f.screen_y = 0;
    f.speed = 512;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    f.flash_state = -1;
    clut_level_init(&f.clut_level, kWarningFlyerHitPoints, kWarningFlyerHitPoints);
    f.spin = 0;
    // Sides 0 and 2 start invisible and fade in once above the fade line; sides 1 and 3 start
    // visible, with fade 8 rather than 0.
    const bool even = (f.side & 1) == 0;
    f.mode = even ? kWarningHidden : kWarningVisible;
    f.fade = even ? kWarningFadeMax : 8;
    e.state = warning_flyer_run;
    return 0;
}

i32 warning_flyer_run(void* record) {
    WarningFlyerRecord& f = rec(record);
    EnemyRecord& e = f.header;
    // The order matters: at stage end or at 100 % the damage step is skipped, so the flyer
    // explodes without awarding score.
    if (g_stage_end_state != 0 || g_encroachment_percent == 100 || !warning_flyer_damage(&f)) {
        e.state = warning_flyer_explode_start;
        return 1;
    }
    // The screen test has already installed the end wait, and returning 1 runs that state in this
    // same frame.
    if (!warning_flyer_onscreen(&f)) return 1;
    e.angles[2] = u16(e.angles[2] + kTurnRate[f.side]);
    velocity_along(e.velocity, e.angles[2], f.speed);
    // Raised after use, so the first frame moves at 512. Growing speed under a constant turn rate
    // is what widens the circle into a spiral.
    ++f.speed;
    switch (f.mode) {
        case kWarningVisible:
            // A y of exactly 16,384 triggers neither this change nor the one from hidden.
            if (e.position[1] < kFadeLine) {
                f.mode = kWarningFadingOut;
                f.shape.flags |= kShapeNoWeaponTest;
            }
            break;
        case kWarningFadingOut:
            // Fade stays a multiple of 8, so it lands on 248 exactly: 31 frames from 0, 30 from
            // the starting 8.
            f.fade = u16(f.fade + 8);
            if (f.fade >= kWarningFadeMax) f.mode = kWarningHidden;
            break;
        case kWarningHidden:
            if (e.position[1] > kFadeLine) f.mode = kWarningFadingIn;
            break;
        default:
            // 248 is a multiple of 4, so fade reaches exactly 0 after 62 frames. A step that did
            // not divide it would wrap past 0 and miss the test below.
            f.fade = u16(f.fade - 4);
            if (f.fade == 0) {
                f.mode = kWarningVisible;
                f.shape.flags &= u8(~kShapeNoWeaponTest);
            }
            break;
    }
    warning_flyer_move_draw(&f);
    return 0;
}

void warning_flyer_move_draw(WarningFlyerRecord* f) {
    EnemyRecord& e = f->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // Submitted after the move, so the sphere sits where the flyer is drawn this frame.
    if (f->mode != kWarningHidden) shape_submit_sphere(&f->shape);
    // The flyer lives in playfield coordinates, as it is drawn: projected
    // through the eye matrix. (The world-eye matrix's translation is an
    // offset for world points; through it every flyer would leave the
    // screen on its first frame.)
    ShortVector v{};
    world_to_svector(&v, position_of(*f));
    load_eye_matrix();
    ScreenXY xy{};
    i32 depth_cue = 0;
    u32 flag = 0;
    project_vertex(&v, &xy, &depth_cue, &flag);
    f->screen_x = xy.x;
    f->screen_y = xy.y;
    Matrix body{};
    kind_matrix(e, &body);
    f->nodes[0].local = body;
    draw_part(&f->models[0], body, f->fade);
    Matrix wing = body, turn{};
    rot_matrix_y(f->spin, &turn);
    multiply_matrix_left(&wing, &turn);
    draw_part(&f->models[1], wing, f->fade);
    rot_matrix_z(2048, &turn);
    multiply_matrix_left(&wing, &turn);  // the first wing turned half a turn
    draw_part(&f->models[2], wing, f->fade);
    // One wing turn takes 64 frames. The i16 wraps after whole turns (32,768 is eight), so the
    // wings do not jump.
    f->spin = i16(f->spin + 64);
}

i32 warning_flyer_damage(WarningFlyerRecord* f) {
    EnemyRecord& e = f->header;
    const u8 hit = f->shape.result;
    if (f->mode != kWarningHidden) {
        if (hit) {
            f->target.hit_points -= f->shape.damage;
            // Exactly 0 survives, so 256 hit points take 257 damage to destroy.
            if (f->target.hit_points < 0) {
                target_release_locks(&f->target);
                enemy_gauge_lower(&e);
                shape_award_score(&f->shape, 10);
                spawn_effect_at_world(kEffectExplosionSprite1b, position_of(*f), velocity_of(*f), 4096, 0);
                if (g_rank >= 128) {
                    const AnglePair angles{0, 0};
                    spawn_shot(0, position_of(*f), 3, &angles, 3, u16(-128), 0);
                }
                return 0;
            }
        }
        // This kind of destruction shows its effect but gives no score, gauge drop or parting shot
        // here.
        if (special_point_hit(position_of(*f))) {
            spawn_destruction_effect_world(&f->target, kEffectExplosionSprite2, position_of(*f), velocity_of(*f), 4096,
                                           -32);
            return 0;
        }
    }
    // Applied before the new level is set, so damage taken now reaches the shading on the next
    // run. This also runs while the flyer is hidden.
    clut_level_apply(&f->clut_level, f->models, g_packet_buffer_index);
    if (hit) clut_level_set(&f->clut_level, f->target.hit_points, kWarningFlyerHitPoints);
    model_parts_flash(&f->flash_state, f->models, hit, kFlashClut, kFlashParts);
    return 1;
}

i32 warning_flyer_onscreen(WarningFlyerRecord* f) {
    if (f->screen_x >= kScreen.left && f->screen_x <= kScreen.right && f->screen_y >= kScreen.top &&
        f->screen_y <= kScreen.bottom)
        return 1;
    target_release_locks(&f->target);
    f->header.state = warning_flyer_end_wait;
    return 0;
}

i32 warning_flyer_explode_start(void* record) {
    rec(record).header.state = warning_flyer_explode;
    // Returning 1 lets the explosion appear in the same frame as the kill.
    return 1;
}

i32 warning_flyer_explode(void* record) {
    WarningFlyerRecord& f = rec(record);
    spawn_effect_at_point(position_of(f), velocity_of(f), 16, &kExplosion, 2048, 2048, 4);
    f.header.state = warning_flyer_end_wait;
    return 0;
}

i32 warning_flyer_end_wait(void* record) {
    rec(record).header.state = warning_flyer_free;
    return 0;
}

i32 warning_flyer_free(void* record) {
    WarningFlyerRecord& f = rec(record);
    model_instances_free(f.models, 3);
    // The slot's count drops only here for a flyer that flew, one frame after the end wait, so the
    // slot stays busy until its models are freed.
    slot_lower(f.slot);
    f.header.state = nullptr;
    return 0;
}
