/*
 * Flies a model out on a curved path with a cable behind it, lays mines from its tail, and brings
 * it back to its start. The cable is a separate effect: the launcher feeds it both end points on
 * every run and gets its phase back, and that phase tells the launcher when to stop laying and
 * begin its wait. After the wait the launcher releases the cable, which straightens while the
 * model returns. The cable ends by itself on the first run without a feed, so the launcher never
 * has to delete it.
 */
#include "game/enemies/shots/stage14_launcher.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "game/enemies/shots/stage14_mine.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/ot_links.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/debug_text.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// Going from 512 to 1,664 in steps of 48 takes 24 runs.
constexpr i32 kStartSpeed = 512, kTargetSpeed = 1664, kSpeedStep = 48;
constexpr i32 kTailOffset = -2048;      // the tail point in the model's frame
constexpr i32 kLineBias = -80;
constexpr i32 kModelBias = -180;
constexpr i32 kReturnSteps = 20;
// Without a drive line the cable counts as fully out once this many frames
// have been counted: on the frame a real one reports it.
constexpr i32 kNoLineOutFrames = 84;
constexpr u32 kMineType = stage_type_id(kS14Mine);
constexpr u32 kLineType = tail_effect_id(kS14DriveLine, kS14EffectTail);
constexpr i16 kMineExtra = -320;

// Mine interval and mine speed class by g_rank / 16.
constexpr i16 kMineInterval[17] = {14, 14, 14, 13, 13, 13, 12, 12, 12, 12, 12, 11, 11, 11, 10, 10, 9};
constexpr i16 kMineSpeedClass[17] = {3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7};

// The path by the parameter's low nibble: the turn's target from the home
// heading, and turn_toward_angle's step and rate.
struct Path {
    i32 from_home;
    i16 step, rate;
};
// In units of 65,536 a turn, 0x6000 is 135 degrees and 0x2000 is 45. Entries 0 and 3 mirror each
// other, as do 1 and 2.
constexpr Path kPaths[4] = {{-0x6000, 416, 208}, {-0x2000, 208, 384}, {0x2000, 208, 384}, {0x6000, 416, 208}};
constexpr Path kStray{0, 112, 112};  // toward heading 0

LauncherRecord& launcher(void* record) { return *static_cast<LauncherRecord*>(record); }

void print_at(i16 x, i16 y, const char* text) {
    g_debug_text_x = x;
    g_debug_text_y = y;
    debug_text(text);
}

// The matrix of the launcher's pose: rotation z-y-x of the angles, the
// position as its translation.
Matrix pose(const ShotRecord& h, u16 heading, u16 second, u16 first) {
    Matrix m{};
    rot_matrix_zyx(heading / 16, second / 16, first / 16, &m);
    // Positions are 32 times finer than the geometry units of the matrix.
    for (int i = 0; i < 3; ++i) m.t[i] = h.position[i] >> 5;
    return m;
}

void tail_point(const LauncherRecord& l, i32 out[4]) {
    const ShotRecord& h = l.header;
    const Matrix m = pose(h, h.angle, h.pair_second, h.zero);
    const i32 local[3] = {kTailOffset, 0, 0};
    matrix_point_to_world(&m, local, out);
    out[3] = 0;
}

void on_playfield(const i32 in[3], i32 out[4]) {
    LongVector p{in[0], in[1], in[2]};
    project_to_playfield_screen(&p, &p);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = 0;
}

// Both ends of the cable to the line; its state, or -1.
i32 feed_line(LauncherRecord& l, i32 b[4]) {
    // The tail point is handed back through b, because run_out drops its mines there.
    tail_point(l, b);
    i32 a[4];
    on_playfield(l.anchor, a);
    return drive_line_set(&l.line, a, b, kLineBias);
}

// Stops the launcher, notes where the way back starts and restarts step, which from here on counts
// the return. Handles of mines that no longer exist yield null and are skipped.
void begin_return(LauncherRecord& l) {
    ShotRecord& h = l.header;
    l.speed = 0;
    l.phase = 1;
    for (int i = 0; i < 3; ++i) l.release[i] = h.position[i];
    l.step = 0;
    for (i32 k = 0; k < l.mine_count; ++k)
        if (auto* mine = reinterpret_cast<MineRecord*>(shot_from_handle(&l.mines[k]))) mine->timer = 1;
    drive_line_release(&l.line);
}

// One outward run: steer, move, feed the cable, perhaps lay a mine, draw. A header speed of 0
// marks the cable as fully out; from then on the launcher neither turns nor accelerates, but flies
// straight on at its last speed while wait counts.
i32 run_out(LauncherRecord& l) {
    ShotRecord& h = l.header;
    if (h.speed != 0) {
        // The header speed is the limit here, and l.speed is the speed actually flown.
        l.speed = std::min<i32>(l.speed + kSpeedStep, h.speed);
        const u32 nibble = h.parameter & 15;
        const Path& p = nibble < 4 ? kPaths[nibble] : kStray;
        const u16 target = nibble < 4 ? u16(l.home_heading + p.from_home) : 0;
        h.angle = turn_toward_angle(h.angle, target, p.step, p.rate);
    } else {
        ++l.wait;
        // The wait is 12 runs at area levels above 2, else 60.
        if (l.wait == (g_area_level > 2 ? 12 : 60)) begin_return(l);
    }
    const SinCos& sc = g_sincos_table[(h.angle >> 4) & 0xFFF];
    h.velocity[0] = sc.cos * l.speed / 4096;
    h.velocity[1] = sc.sin * l.speed / 4096;
    h.velocity[2] = 0;
    for (int i = 0; i < 3; ++i) h.position[i] += h.velocity[i];
    i32 b[4];
    i32 r = feed_line(l, b);
    // drive_line_create leaves kNoSlot when it gets no record. The phase test keeps this from
    // applying on the run in which begin_return has just been called.
    if (r == -1 && l.line.slot == kNoSlot && l.phase == 0 && l.step >= kNoLineOutFrames) r = kDriveOut;
    if (r == kDriveOut) {
        h.speed = 0;
        launcher_draw(&l);
        return 0;
    }
    // Incremented before the test below, so no mine falls at step 0: with interval 14 the first
    // comes at step 14.
    ++l.step;
    const i32 row = std::min<i32>(g_rank / 16, 16);
    // The table holds 28 handles: a launcher whose cable never runs out
    // stops laying there.
    if (l.step % kMineInterval[row] == 0 && l.mine_count < kLauncherMines) {
        const LongVector at{b[0], b[1], b[2]};
        // The count rises only when a mine was spawned, so the handle table has no gaps.
        if (ShotRecord* mine = spawn_shot(kMineType, &at, 10, nullptr, kMineSpeedClass[row], u16(kMineExtra), 0))
            shot_handle_store(&l.mines[l.mine_count++], mine);
    }
    launcher_draw(&l);
    return 0;
}

// Glides from the release point to the start on a quarter sine wave while the heading turns back.
// At step 10 of 20 the sine is 2,896, so a gap of 1,000 has closed by 707; at step 20 it is 4,096
// and the gap is gone.
i32 run_return(LauncherRecord& l) {
    ShotRecord& h = l.header;
    ++l.step;
    h.angle = turn_toward_angle(h.angle, l.home_heading, 416, 208);
    i32 home[4];
    on_playfield(l.start, home);
    const i32 s = g_sincos_table[(l.step * 1024 / kReturnSteps) & 0xFFF].sin;
    for (int i = 0; i < 3; ++i) h.position[i] = l.release[i] + ((home[i] - l.release[i]) * s >> 12);
    i32 b[4];
    feed_line(l, b);
    // The model is still drawn once more on this last run.
    if (l.step == kReturnSteps) h.state = object_end_next_frame;
    launcher_draw(&l);
    return 0;
}

}  // namespace

i32 launcher_init(void* record) {
    LauncherRecord& l = launcher(record);
    ShotRecord& h = l.header;
    ModelData* model = model_in_file(kStage14BossFile, kLauncherModelEntry + 1);
    if (!model || !model_instance_build(&l.model, model, 0)) {
        // Frees what a failed build may have left, so that the next try starts afresh. The state
        // is still this function, which is why it is called again.
        model_instance_free(&l.model);
        print_at(-80, -40, "LAUNCHER MISS!!!");
        return 0;  // tries again next frame
    }
    h.zero = h.pair_second = 0;
    // The anchor has to be computed before the position is projected below: it is stored
    // unprojected, and feed_line projects it on each feed.
    const Matrix m = pose(h, h.angle, 0, 0);
    const i32 local[3] = {kTailOffset, 0, 0};
    matrix_point_to_world(&m, local, l.anchor);
    LongVector p{h.position[0], h.position[1], h.position[2]};
    project_to_playfield_screen(&p, &p);
    h.position[0] = p.x;
    h.position[1] = p.y;
    h.position[2] = p.z;
    l.step = l.wait = l.phase = l.mine_count = 0;
    // Taken after the projection, so the return aims at the projected start.
    for (int i = 0; i < 3; ++i) l.start[i] = h.position[i];
    l.home_heading = h.angle;
    drive_line_create(&l.line);
    // The speed flown starts low, and the header speed holds the limit until run_out sets it to 0.
    l.speed = kStartSpeed;
    h.speed = kTargetSpeed;
    // A null cancel state lets the launcher survive a cancelling run.
    h.cancel_state = nullptr;
    h.state = launcher_run;
    se_play(17, 4);
    return 0;
}

i32 launcher_run(void* record) {
    LauncherRecord& l = launcher(record);
    return l.phase == 0 ? run_out(l) : run_return(l);
}

void launcher_draw(LauncherRecord* launcher) {
    const ShotRecord& h = launcher->header;
    const Matrix m = pose(h, h.angle, h.pair_second, h.zero);
    setup_object_play_lit_due(&m, &launcher->model);
    model_draw_biased(&launcher->model, kModelBias);
}

// ---- Drive line ---------------------------------------------------------------------------------

namespace {

constexpr u8 kCableColour[3] = {0, 192, 255};
constexpr i32 kNodeEvery = 4;  // the timer's threshold: a node every third frame
// As long as kReturnSteps, so the cable is straight at about the time the launcher is home.
constexpr i32 kPullFrames = 20;

DriveLineRecord& line(void* record) { return *static_cast<DriveLineRecord*>(record); }

// Resolves the handle and prints a debug message if the line is gone; the callers must still test
// for null.
DriveLineRecord* line_from(ObjectHandle* handle) {
    auto* d = reinterpret_cast<DriveLineRecord*>(effect_from_handle(handle));
    if (!d) print_at(-80, -104, "ERORR OF DRIVE");
    return d;
}

void copy4(i32 out[4], const i32 in[4]) {
    for (int i = 0; i < 4; ++i) out[i] = in[i];
}

void segment_draw(DriveLineRecord& d, PacketLF2& q, const i32 from[3], const i32 to[3]) {
    load_eye_matrix();
    const ShortVector v0{i16(from[0] >> 5), i16(from[1] >> 5), i16(from[2] >> 5), 0};
    const ShortVector v1{i16(to[0] >> 5), i16(to[1] >> 5), i16(to[2] >> 5), 0};
    i32 cue = 0;
    u32 f0 = 0, f1 = 0;
    const i32 d0 = project_vertex(&v0, &q.xy0, &cue, &f0);
    const i32 d1 = project_vertex(&v1, &q.xy1, &cue, &f1);
    // The segment is sorted by the mean depth of its two ends, and a projection failure at either
    // end counts for the whole.
    i32 depth = (d0 + d1) / 2 + d.bias;
    if (clamp_ot_depth(&depth, ((f0 | f1) & kProjectionFailMask) ? -1 : 0) == 0)
        ot_link_if_drawable(&g_current_ot[depth / 4], &q);
}

// Two jittering strands from the near end through the laid nodes to the
// far end.
void cable_draw(DriveLineRecord& d) {
    const u32 buffer = g_packet_buffer_index & 1;
    for (i32 s = 0; s < kDriveStrands; ++s) {
        i32 previous[3] = {d.nodes[0][0], d.nodes[0][1], d.nodes[0][2]};
        for (i32 k = 1; k <= d.n; ++k) {
            i32 point[3];
            // Shifts the drawn point by -1,024 to 1,023 on each axis, about 32 geometry units, and
            // leaves the stored node alone. The strands draw their own random numbers and so
            // differ.
            for (int i = 0; i < 3; ++i) point[i] = d.nodes[k][i] + library_rand() % 2048 - 1024;
            segment_draw(d, d.segments[buffer][s][k - 1], previous, point);
            for (int i = 0; i < 3; ++i) previous[i] = point[i];
        }
        // With n nodes laid beyond the first, this uses segment index n, so n must stay below
        // kDriveSegments.
        segment_draw(d, d.segments[buffer][s][d.n], previous, d.b);
    }
}

}  // namespace

i32 drive_line_create(ObjectHandle* out) {
    EffectRecord* e = spawn_effect(kLineType);
    if (!e) {
        out->slot = kNoSlot;
        return -1;
    }
    // Replaces the state that the spawn took from the row.
    e->state = drive_line_init;
    effect_handle_store(out, e);
    return 0;
}

// The result is the line's phase, which run_out compares with kDriveOut; -1 means there is no
// line.
i32 drive_line_set(ObjectHandle* handle, const i32 a[4], const i32 b[4], i32 bias) {
    DriveLineRecord* d = line_from(handle);
    if (!d) return -1;
    copy4(d->a, a);
    copy4(d->b, b);
    d->unfed = 0;
    d->bias = bias;
    return d->phase;
}

DriveLineRecord* drive_line_release(ObjectHandle* handle) {
    DriveLineRecord* d = line_from(handle);
    if (!d) return nullptr;
    d->phase = kDrivePulling;
    // The pull uses the timer as its progress, so it must restart from 0.
    d->timer = 0;
    return d;
}

i32 drive_line_init(void* record) {
    DriveLineRecord& d = line(record);
    // A feed is needed between this and the first run, or that run ends the line.
    d.unfed = 1;
    d.n = d.timer = d.phase = 0;
    for (auto& buffer : d.segments)
        for (auto& strand : buffer)
            for (PacketLF2& q : strand) {
                init_line_packet(&q);
                q.r = kCableColour[0];
                q.g = kCableColour[1];
                q.b = kCableColour[2];
            }
    d.state = drive_line_run;
    return 0;
}

i32 drive_line_run(void* record) {
    DriveLineRecord& d = line(record);
    if (d.unfed == 1) {
        d.state = object_set_state_finish;
        return 0;
    }
    switch (d.phase) {
        case kDriveStart:
        case kDriveUnreeling:
            d.phase = kDriveUnreeling;
            copy4(d.nodes[0], d.a);
            cable_draw(d);
            // The timer rises twice a run. After a node it restarts at 1, reads 2, 4 and 6 at this
            // test on the next three runs, and passes the threshold on the third.
            if (++d.timer > kNodeEvery) {
                if (++d.n < kDriveSegments) {
                    // A new node stays where the far end is now, so the nodes trace the launcher's
                    // path.
                    copy4(d.nodes[d.n], d.b);
                } else {
                    d.phase = kDriveOut;
                    // Steps back to the last index that cable_draw can use.
                    d.n = kDriveSegments - 1;
                }
                d.timer = 0;
            }
            ++d.timer;
            break;
        case kDriveOut:
            copy4(d.nodes[0], d.a);
            cable_draw(d);
            break;
        default: {
            ++d.timer;
            i32 near[4];
            on_playfield(d.a, near);
            // A line released before its first node has nothing to pull in.
            for (i32 k = 0; k <= d.n && d.n > 0; ++k)
                for (int i = 0; i < 3; ++i) {
                    // The place of node k on the straight line between the ends: with n = 4, node
                    // 1 belongs a quarter of the way along.
                    const i32 on_line = near[i] + (d.b[i] - near[i]) * k / d.n;
                    // Closes timer / 20 of the gap that is left: a gap of 1,000 shrinks by 250 at
                    // timer 5, and at timer 20 the node lands on the line.
                    d.nodes[k][i] += (on_line - d.nodes[k][i]) * d.timer / kPullFrames;
                }
            copy4(d.nodes[0], d.a);
            cable_draw(d);
            break;
        }
    }
    // Asks for a fresh feed before the next run.
    d.unfed = 1;
    return 0;
}
