/*
 * Runs a pair of destructible hatches as a chain of state functions, each step naming the next
 * through header.state. The spawner places both hatches, init fills the record and installs the
 * run state, and then damage, tilt and debris each move the chain on when their part is done.
 * Every state from run to idle also draws, and the draw step is where a hatch that has left the
 * view starts its end. Sparks and debris share one SectionBurst and the burst_active flag, so the
 * sparks must clear the counters before the debris counts its own frames.
 */
#include "game/enemies/sections/stage4_tilt_hatch.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/random.h"

// That end function works from a fixed offset and does not know TiltHatchRecord. A field added or
// resized ahead of models would make it free the wrong memory.
static_assert(ends_through<ModelsAfterWord<3>>(offsetof(TiltHatchRecord, models)),
              "object_end_free_models3_after_word frees the instances");

namespace {

// The order is fixed by use: body starts at index 0, the lid is drawn from index 1, and the debris
// step switches body to index 2.
constexpr i16 kModels[3] = {2780, 3597, 2968};
constexpr i32 kPositions[2][3] = {{59136, 1786368, 0}, {59136, 1811968, 0}};
constexpr i16 kHinge[3] = {-100, 0, 2336};
constexpr i16 kBox[6] = {-3680, 0, -240, 240, -128, 2560};
// The 0 ends this list as -1 ends the part list below, which names only part 0, the closed body.
constexpr u32 kFlashPairs[] = {clut_pair(0x4BF9, 0x4C39), clut_pair(0x4BF8, 0x4C38), clut_pair(0x4C72, 0x4CB2),
                               clut_pair(0x4C70, 0x4CB0), 0};
constexpr i8 kPart0[] = {0, -1};
constexpr i16 kVisibleFrames = 180;
// In 16.16 form this is 2.0 angle units a frame, with 65,536 units to a full turn.
constexpr i32 kTiltStart = 0x20000;
constexpr i16 kOpenAngle = -16384;

constexpr SectionBurstRow kSparks[4] = {
    {200, 0, 0, 4096, -128, 256}, {0, 240, 0, 4096, -128, 256}, {-200, 0, 0, 4096, -128, 256}, {0, -240, 0, 4096, -128, 256}};
constexpr SectionBurstRow kDebris[4] = {
    {0, 0, 640, 12288, -256, 768}, {0, 0, 1280, 12288, -256, 768}, {0, 0, 1920, 12288, -256, 768}, {0, 0, 2560, 12288, -256, 768}};
constexpr u32 grey(u32 v) { return debris_rgb(v, v, v); }
constexpr u32 kRamp[16] = {grey(0xA8), grey(0xA8), grey(0xB8), grey(0xC0), grey(0xD8), grey(0x48), grey(0x50), grey(0x58),
                           grey(0x60), grey(0x68), grey(0x70), grey(0x78), grey(0x80), grey(0x88), grey(0x90), grey(0x98)};
constexpr SmokeLook kSmoke{kRamp, 15, 16, 8192, 2048};
constexpr BurstStyle kSparkStyle{.rows = kSparks, .row_count = 4, .z_sign = 1, .z_bias = 0, .scale_mask = 0x7FF,
                                 .radius = 0, .id_marked = kBurstBlast, .id_plain = kBurstBlastQuiet,
                                 .every_count = false, .end_frame = 60, .smoke = &kSmoke};
constexpr i16 kDebrisFrames = 30;
constexpr u32 kDebrisEffect = 0x11000;

TiltHatchRecord& rec(void* record) { return *static_cast<TiltHatchRecord*>(record); }
LongVector* position_of(TiltHatchRecord& h) { return reinterpret_cast<LongVector*>(h.header.position); }
LongVector* velocity_of(TiltHatchRecord& h) { return reinterpret_cast<LongVector*>(h.header.velocity); }

}  // namespace

const std::array<EnemyKindRows, 2> g_stage4_tilt_hatch_rows = {{
    {kStage4, kTiltHatchSpawnerRow, stage4_tilt_hatch_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage4, kTiltHatchRow, stage4_tilt_hatch_init, sizeof(TiltHatchRecord), 0, nullptr, 0},
}};

i32 stage4_tilt_hatch_spawner(void* record) {
    constexpr u32 kParameters[2] = {1, 0};
    return section_spawn_pieces(record, stage_type_id(kTiltHatchRow), kParameters, 2);
}

i32 stage4_tilt_hatch_init(void* record) {
    TiltHatchRecord& h = rec(record);
    EnemyRecord& e = h.header;
    const i32 v = section_variant(&e, 0, 2);
    // Both early returns come before stage4_tilt_hatch_run is installed, so the later states can
    // count on a valid variant and three built models.
    if (v < 0) return 0;
    if (!section_models_build(&e, h.models, kModels, 3, kStage4SceneFile)) return 0;
    for (int i = 0; i < 3; ++i) {
        e.position[i] = kPositions[v][i];
        e.velocity[i] = 0;
        e.angles[i] = 0;
        // Computed once and not refreshed: the hatch has no velocity, and it starts to tilt only
        // after the target has been switched off.
        h.target_point[i] = e.position[i] + kHinge[i];
        h.lid_angles[i] = 0;
    }
    h.draw_bias = -128;
    target_init(&h.target, reinterpret_cast<LongVector*>(h.target_point), 511, 32);
    h.target.flags |= kTargetCameraRelative;
    h.target_active = 1;
    h.seen = 0;
    h.burst_active = 0;
    // The random value starts each hatch's burst at its own angle. Later resets clear step and
    // frame but leave the angle running.
    h.burst = {0, u16(library_rand()), 0};
    h.flash_state = -1;
    h.tilt_speed = kTiltStart;
    h.body = &h.models[0];
    h.visible_countdown = kVisibleFrames;
    e.state = stage4_tilt_hatch_run;
    return 0;
}

// Damage comes first so that a kill is already known to the other two: the draw then drops the hit
// flash and the target update is skipped in the same frame.
i32 stage4_tilt_hatch_run(void* record) {
    TiltHatchRecord& h = rec(record);
    stage4_tilt_hatch_damage(&h);
    stage4_tilt_hatch_draw(&h);
    target_update_if_active_100(&h);
    return 0;
}

// The tilt runs before the draw, so the new angle shows at once. No damage or target step is
// needed, as target_active is already 0.
i32 stage4_tilt_hatch_opening(void* record) {
    TiltHatchRecord& h = rec(record);
    stage4_tilt_hatch_tilt(&h);
    stage4_tilt_hatch_sparks(&h);
    stage4_tilt_hatch_draw(&h);
    return 0;
}

i32 stage4_tilt_hatch_open(void* record) {
    TiltHatchRecord& h = rec(record);
    stage4_tilt_hatch_draw(&h);
    stage4_tilt_hatch_debris(&h);
    return 0;
}

i32 stage4_tilt_hatch_idle(void* record) {
    stage4_tilt_hatch_draw(&rec(record));
    return 0;
}

// The draw that finds the hatch gone installs this state, which runs on the next frame; the models
// are freed on the frame after that.
i32 stage4_tilt_hatch_end(void* record) {
    static_cast<EnemyRecord*>(record)->state = object_end_free_models3_after_word;
    return 0;
}

void target_update_if_active_100(TiltHatchRecord* h) {
    // The draw may have released the locks and chosen the end state earlier in this same frame;
    // the state test keeps the target from being updated after that.
    if (h->target_active && h->header.state.get() != stage4_tilt_hatch_end) target_update(&h->target);
}

void stage4_tilt_hatch_damage(TiltHatchRecord* h) {
    LockTarget& t = h->target;
    if (!h->target_active || (t.frame_flags & kTargetKillerMask) == 0) return;
    t.hit_points -= t.damage;
    // Exactly 0 hit points still counts as alive; only a value below 0 destroys the hatch.
    if (t.hit_points >= 0) return;
    if (h->visible_countdown >= 0) {  // not in view long enough yet
        // Holding the value at 0 keeps early damage without letting it kill. Once the countdown is
        // below 0, the next hit of 1 or more finishes the hatch.
        t.hit_points = 0;
        return;
    }
    target_award_score(&t, 100);
    target_release_locks(&t);
    h->target_active = 0;
    spawn_destruction_effect(&t, kBurstBlast, position_of(*h), velocity_of(*h), 8192, -64);
    h->burst_active = 1;
    h->header.state = stage4_tilt_hatch_opening;
}

void stage4_tilt_hatch_draw(TiltHatchRecord* h) {
    EnemyRecord& e = h->header;
    model_parts_flash_pairs(&h->flash_state, h->models, h->target_active && h->target.damage != 0, kFlashPairs, kPart0);
    Matrix b{};
    section_matrix(e, &b);
    switch (section_view(b, kBox, &h->seen)) {
        case SectionView::kDraw:
            // Frames that fail the view test do not count. Damage wants a value below 0, so from
            // 180 it takes 181 drawn frames.
            h->visible_countdown = i16(h->visible_countdown - 1);
            setup_object_world_lit(&b);
            model_draw_biased(h->body.get(), h->draw_bias);
            break;
        case SectionView::kGone:
            target_release_locks(&h->target);
            e.state = stage4_tilt_hatch_end;
            break;
        case SectionView::kHidden:
            break;
    }
    // The lid, whatever the view test gave: level at the hinge.
    const ShortVector hinge_offset{kHinge[0], kHinge[1], kHinge[2], 0};
    LongVector hinge{};
    apply_matrix(&b, &hinge_offset, &hinge);
    Matrix lid{}, lid_rotation{};
    // The negated y angle cancels the body's tilt. With the body at -16384 it gives 16384 >> 4 =
    // 1024, a quarter turn the other way in the 4,096-unit angles of the matrix call. The u16 cast
    // wraps the value before the shift.
    rot_matrix_zyx(h->lid_angles[2] >> 4, u16(-e.angles[1]) >> 4, h->lid_angles[0] >> 4, &lid_rotation);
    multiply_matrix(&lid_rotation, &b, &lid);
    // One model unit is 32 world units, so the position is shifted down by 5 before the turned
    // hinge offset is added.
    lid.t[0] = (e.position[0] >> 5) + hinge.x;
    lid.t[1] = (e.position[1] >> 5) + hinge.y;
    lid.t[2] = (e.position[2] >> 5) + hinge.z;
    setup_object_world_lit(&lid);
    model_draw_biased(&h->models[1], h->draw_bias - 128);
}

void stage4_tilt_hatch_tilt(TiltHatchRecord* h) {
    u16& y = h->header.angles[1];
    // The last step may overshoot the quarter turn; the next call lands here and sets the exact
    // angle before the state changes.
    if (i16(y) < kOpenAngle + 1) {
        y = u16(kOpenAngle);
        h->burst_active = 1;
        h->header.state = stage4_tilt_hatch_open;
        return;
    }
    // The speed grows by 1/32 a frame, from 2.0 to 2.0625 and so on, and only its whole part moves
    // the angle. The quarter turn takes roughly 180 frames.
    h->tilt_speed += h->tilt_speed >> 5;
    y = u16(y - (h->tilt_speed >> 16));
}

void stage4_tilt_hatch_sparks(TiltHatchRecord* h) {
    if (!h->burst_active) return;
    Matrix b{};
    section_matrix(h->header, &b);
    if (section_burst_step(&h->burst, kSparkStyle, b, *position_of(*h), velocity_of(*h)) != BurstTick::kEnd) return;
    // Clearing the flag stops the sparks while the tilt goes on; clearing the counters lets the
    // debris start from frame 0.
    h->burst_active = 0;
    h->burst.step = 0;
    h->burst.frame = 0;
}

void stage4_tilt_hatch_debris(TiltHatchRecord* h) {
    SectionBurst& s = h->burst;
    if (h->burst_active && s.frame < kDebrisFrames) {
        s.frame = i16(s.frame + 1);
        Matrix b{};
        section_matrix(h->header, &b);
        // Between 0 and 3 pieces a frame, so some frames throw nothing.
        const i32 n = library_rand() & 3;
        for (i32 k = 0; k < n; ++k) {
            const SectionBurstRow& row = kDebris[s.step & 3];
            s.step = u16(s.step + 1);
            // Pieces come in pairs on opposite sides: an odd step turns by a random 0 to 1023, the
            // following even step by 2048, half of the 4,096-unit circle.
            s.angle = (s.step & 1) ? u16(s.angle + (library_rand() & 0x3FF)) : u16(s.angle + 2048);
            // The radius is a divisor here, so a debris row must not have it at 0.
            const i32 r = library_rand() % row.radius;
            const i32 a = s.angle & 0xFFF;
            const ShortVector v{i16(row.x + ((fixed_cos(a) * r) >> 12)), i16(row.y + ((fixed_sin(a) * r) >> 12)),
                                i16((s.angle & 63) + row.z), 0};
            LongVector p{};
            apply_matrix(&b, &v, &p);
            const LongVector at{p.x * 32 + h->header.position[0], p.y * 32 + h->header.position[1],
                                p.z * 32 + h->header.position[2]};
            // Each piece flies away from the centre line, on the side of y where it starts.
            const LongVector velocity{0, p.y >= 0 ? 768 : -768, 0};
            const u16 angles[3] = {0, 0, u16(at.y < 0 ? -2048 : 0)};
            spawn_effect_at_rotated(kDebrisEffect, &at, &velocity, angles, u16((s.angle & 0xFFF) + row.scale_base),
                                    row.parameter);
            vibration_request(104, 1);
        }
    }
    // The call that raises frame to 30 also passes this test, so the body is swapped right after
    // the last debris. The draw ran earlier in the call, so the open body shows from the next
    // frame.
    if (!h->burst_active || s.frame >= kDebrisFrames) {
        h->burst_active = 0;
        h->body = &h->models[2];
        h->header.state = stage4_tilt_hatch_idle;
    }
}
