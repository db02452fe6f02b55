/*
 * Plays one timed screen of the ending from a single frame counter. Each pass of the main loop
 * first lets the timetable start, stop, show or hide things for the current t, then steps every
 * part in a fixed order and waits a frame. The camera hold, the model arc and the camera-path
 * player all write the shared camera state, so the timetable lets them take turns. The starfield
 * runs beside them in a task of its own. The work block is registered while the loop runs, so that
 * the models and the block are freed both at the normal end and after a skip.
 */
#include "game/frontend/presentation/ending_sprite_screen.h"

#include <cstring>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/frontend/presentation/ending.h"
#include "game/frontend/presentation/lzss_picture.h"
#include "game/frontend/presentation/opening_camera.h"
#include "game/play/motion/motion.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/render/step_script_words.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/stage_ids.h"
#include "game/runtime/task.h"
#include "game/scene/background.h"

// Each hook is tested before its call, so the screen also runs with none set; the path player then
// works from zeroed track values.
SpriteScreenHooks g_sprite_screen_hooks;

// ---- The starfield --------------------------------------------------------------------------

const StarfieldParameters g_starfield_parameters = {
    {grey(80), grey(48)},
    {256, 0, 128},
    {-64, 0, -256},
};

// The starfield task reads this copy when it first runs, so the caller's parameters need not
// outlive the start call.
StarfieldParameters g_starfield;
u8 g_starfield_appear = 0;

namespace {

inline constexpr u32 kDotCode = 0x6A;
inline constexpr i32 kHalfBox = kStarBox / 2;
inline constexpr i32 kStarProjection = 176;
inline constexpr i32 kStarLeft = -160, kStarRight = 159, kStarTop = -112, kStarBottom = 111;

struct StarDot {
    i32 position[3];
    i32 cell[3];  // which repeat of the field the dot was drawn from last
    u8 group;
    u8 visible;
    u8 pad[2];
};

struct StarfieldWork {
    StarDot dots[kStarDots];
    i32 offsets[kStarGroups][3];
    i32 velocities[kStarGroups][3];
    PacketTile1 packets[2][kStarDots];
};

void starfield_init(StarfieldWork* w) {
    for (i32 g = 0; g < kStarGroups; ++g)
        for (i32 k = 0; k < 3; ++k) {
            const i32 spread = g_starfield.spread[k];
            w->offsets[g][k] = 0;
            // Gives a velocity from -spread / 2 to just under spread / 2, shifted by the offset: a
            // spread of 256 with offset 0 gives -128 to 127.
            w->velocities[g][k] = spread * library_rand() / 32768 - spread / 2 + g_starfield.offset[k];
        }
    for (i32 i = 0; i < kStarDots; ++i) {
        StarDot& d = w->dots[i];
        // The index is read as three octal digits: dot 75 is 113 in octal, so it stands 3, 1 and 1
        // spacings along x, y and z.
        d.position[0] = (i & 7) * kStarSpacing;
        d.position[1] = (i >> 3 & 7) * kStarSpacing;
        d.position[2] = (i >> 6 & 7) * kStarSpacing;
        d.group = u8(library_rand() % kStarGroups);
        d.visible = g_starfield_appear;
        for (i32& c : d.cell) c = 0;
        for (PacketTile1(&copy)[kStarDots] : w->packets) {
            init_tile1_packet(&copy[i]);
            set_word1(&copy[i], kDotCode << 24 | (g_starfield.colours[i & 1] & 0xFFFFFF));
        }
    }
}

// Moves the field, then draws the dots in front of the camera.
void starfield_frame(StarfieldWork* w) {
    const Matrix& r = g_world_eye_matrix;
    const i32* camera = g_camera_state.position_gu;
    PacketTile1* packets = w->packets[g_packet_buffer_index & 1];
    for (i32 i = 0; i < kStarDots; ++i) {
        StarDot& d = w->dots[i];
        i32 v[3];
        bool wrapped = false;
        for (i32 k = 0; k < 3; ++k) {
            const i32 rel = d.position[k] + w->offsets[d.group][k] - camera[k];
            v[k] = starfield_wrap(rel);
            // v is the dot's repeat nearest the camera, which makes a finite field seem endless.
            // rel - v is an exact multiple of the box, so the cell changes just when the dot jumps
            // to the opposite side.
            const i32 cell = (rel - v[k]) / kStarBox;
            if (cell != d.cell[k]) wrapped = true;
            d.cell[k] = cell;
        }
        // A dot that crosses the boundary comes back on the far side.
        if (wrapped) d.visible = g_starfield_appear;
        // Tested after the cells are updated, so a hidden dot still tracks its crossings and can
        // appear at the next one once g_starfield_appear is set.
        if (!d.visible) continue;
        i64 view[3];
        for (i32 k = 0; k < 3; ++k)
            view[k] = (i64(r.m[k][0]) * v[0] + i64(r.m[k][1]) * v[1] + i64(r.m[k][2]) * v[2]) >> 12;
        if (view[2] <= kStarNear) continue;
        const i64 x = kStarProjection * view[0] / view[2];
        const i64 y = kStarProjection * view[1] / view[2];
        // Compared as 64-bit values before the narrowing to i16, or a dot far off the screen could
        // wrap round into view.
        if (x < kStarLeft || x > kStarRight || y < kStarTop || y > kStarBottom) continue;
        PacketTile1& p = packets[i];
        p.xy = {i16(x), i16(y)};
        ot_add_packet(&g_current_ot[kStarOtEntry], &p);
    }
    for (i32 g = 0; g < kStarGroups; ++g)
        for (i32 k = 0; k < 3; ++k) w->offsets[g][k] += w->velocities[g][k];
}

void starfield_begin(const StarfieldParameters* parameters) {
    g_starfield = *parameters;
    task_create(kTaskCallScene, fn_addr32(&starfield_task), 0);
}

}  // namespace

// The mask needs kStarBox to be a power of two. Results run from -kHalfBox to kHalfBox - 1, so
// kHalfBox itself becomes -kHalfBox. The sum is made in 64 bits so that it cannot overflow.
i32 starfield_wrap(i32 v) { return i32(((i64(v) + kHalfBox) & (kStarBox - 1)) - kHalfBox); }

void starfield_task(void*, u32) {
    // The field lives on this task's stack: killing the task leaves nothing.
    StarfieldWork work;
    starfield_init(&work);
    for (;;) {
        starfield_frame(&work);
        task_wait(1);
    }
}

void starfield_start(const StarfieldParameters* parameters) {
    // Set before the task is made, since starfield_init copies the flag into each dot. The field
    // starts unseen, and after starfield_appear the dots come in as they cross the box boundary.
    g_starfield_appear = 0;
    starfield_begin(parameters);
}

void starfield_start_flagged(const StarfieldParameters* parameters) {
    g_starfield_appear = 1;
    starfield_begin(parameters);
}

void starfield_appear() { g_starfield_appear = 1; }

// ---- The camera hold -----------------------------------------------------------------------

void camera_hold_init(CameraHold* hold) {
    camera_lights_reset();
    g_launch_hold = 1;
    starfield_start_flagged(&g_starfield_parameters);
    *hold = {};
}

void camera_hold_on(CameraHold* hold) { hold->state = 1; }

void camera_hold_off(CameraHold* hold) {
    task_kill(kTaskCallScene);
    hold->state = 0;
}

void camera_hold_step(CameraHold* hold) {
    // Counts from set-up, also while the hold is off. In this screen the hold goes on at t = 10,
    // when the counter reaches 11, so state 2 follows on the first held frame.
    ++hold->counter;
    if (hold->state == 0) return;
    if (hold->state == 1 && hold->counter > 3) {
        starfield_appear();
        hold->state = 2;
    }
    CameraState& c = g_camera_state;
    for (i32 k = 0; k < 3; ++k) c.angles[k] = kHoldAngles[k];
    c.eye_pitch = kHoldEyePitch;
    c.eye_angles[0] = c.eye_angles[1] = 0;
    camera_update();
    ++hold->held;
}

// ---- The model arc --------------------------------------------------------------------------

namespace {

inline constexpr i32 kArcPlaces[kArcObjects][3] = {
    {0, 0, 0},
    {131072, 65536, 131072},
    {262144, 131072, 262144},
    {-183296, 32768, -49152},
    {-196608, 90112, 196608},
    {-65536, 262144, 524288},
};

// Read through a PointList pointer in model_arc_step, so the count has to stay in front of the
// points and match their number.
struct ArcSpline {
    i32 count;
    LongVector points[7];
};
constexpr ArcSpline kArcSpline = {7,
                                  {{225280, -559104, -557056},
                                   {225280, -559104, -524288},
                                   {225280, -559104, -458752},
                                   {51200, -200704, -286720},
                                   {-30720, -200704, -194560},
                                   {-81920, -200704, -231424},
                                   {-81920, -200704, -231424}}};

// The first line holds the states of an ArcObject, the second those of the ModelArc; the value 2
// occurs in both with different meanings.
inline constexpr u8 kArcBuild = 1, kArcRunning = 2;
inline constexpr u8 kArcLastDrawn = 2, kArcClosing = 3;

void arc_object_run(ArcObject* o) {
    if (o->state == kArcBuild) {
        ModelData* model = ending_file_model(kEndingArcModel);
        // A model that is absent, not ready or cannot be built drops only this object. kArcRunning
        // is set after a successful build, and model_arc_free goes by it to decide what to free.
        if (!model || !model_object_ready(model, 0) || !model_instance_build(&o->model, model, 0)) {
            o->state = 0;  // ends
            return;
        }
        o->state = kArcRunning;
    }
    if (o->state != kArcRunning) return;
    for (i32 k = 0; k < 3; ++k) o->position[k] += o->velocity[k];
    ending_object_draw(o->angles, o->position, &o->model);
}

}  // namespace

void model_arc_init(ModelArc* arc) {
    std::memset(static_cast<void*>(arc), 0, sizeof *arc);
    arc->parameter = kArcStartParameter;
    for (i32 i = 0; i < kArcObjects; ++i) {
        ArcObject& o = arc->objects[i];
        o.state = kArcBuild;
        o.index = i16(i);
        for (i32 k = 0; k < 3; ++k) o.position[k] = kArcPlaces[i][k];
        o.angles[0] = kArcAngle;
    }
    ending_fade_init(&arc->fade);
}

void model_arc_start(ModelArc* arc) {
    ending_fade_start_in(&arc->fade, 48);
    bg_rings_start(0);
    bg_layers_start_b(0);
    camera_lights_reset();
    g_launch_hold = 1;
    arc->state = 1;
}

void model_arc_step(ModelArc* arc) {
    switch (arc->state) {
    case 1: {
        ++arc->counter;
        LongVector p;
        bspline_point(arc->parameter, reinterpret_cast<const PointList*>(&kArcSpline), &p, 1);
        arc->points[kEyeX] = p.x;
        arc->points[kEyeY] = p.y;
        arc->points[kEyeZ] = p.z;
        arc->points[kLookX] = arc->points[kLookY] = arc->points[kLookZ] = 0;
        arc->parameter += kArcParameterStep;
        opening_camera_look(arc->points);
        camera_update();
        for (ArcObject& o : arc->objects) arc_object_run(&o);
        ending_fade_step(&arc->fade);
        // The last frame has been drawn at this point. The next step only moves the state on and
        // the one after it frees the models, so they outlast their last drawing by a full step.
        if (arc->counter >= kArcFrames) {
            bg_rings_stop();
            bg_layers_stop();
            arc->state = kArcLastDrawn;
        }
        break;
    }
    case kArcLastDrawn:
        arc->state = kArcClosing;
        break;
    case kArcClosing:
        model_arc_free(arc);
        break;
    default:
        break;
    }
}

// Also reached through release after the arc has freed itself; the zeroed states keep an instance
// from being freed twice.
void model_arc_free(ModelArc* arc) {
    for (ArcObject& o : arc->objects) {
        if (o.state == kArcRunning) model_instance_free(&o.model);
        o.state = 0;
    }
    arc->state = 0;
}

// ---- The camera-path player ------------------------------------------------------------------

u8 g_ending_path_running = 0;

namespace {

inline constexpr u32 kSceneTracks = 3;

void path_camera_frame() {
    i32 a[6] = {}, b[6] = {}, c[6] = {};
    i32* words[kSceneTracks] = {a, b, c};
    for (u32 k = 0; k < kSceneTracks; ++k) {
        const SplineTrack* track = g_sprite_screen_hooks.scene_track ? g_sprite_screen_hooks.scene_track(k) : nullptr;
        if (track) keyframe_spline_eval(track, i16(g_stage_clock), words[k]);
    }
    CameraState& cam = g_camera_state;
    for (i32 k = 0; k < 3; ++k) cam.position[k] = i32(u32(a[k]) * 32u);
    cam.eye_pitch = u16(u32(b[3]) + 1024u);
    cam.eye_angles[0] = u16(b[4]);
    cam.eye_angles[1] = u16(b[5]);
    // The angles of two tracks are added and negated. The first and third are cut off at 0: a sum
    // of -100 gives 100, a sum of 100 gives 0. The second wraps instead, so a sum of 100 gives
    // 65,436.
    const i32 angles[3] = {-(a[3] + b[3]), -(a[4] + b[4]), -(a[5] + b[5])};
    cam.angles[0] = u16(angles[0] < 0 ? 0 : angles[0]);
    cam.angles[1] = u16(angles[1]);
    cam.angles[2] = u16(angles[2] < 0 ? 0 : angles[2]);
    camera_update();
}

}  // namespace

void camera_path_init(CameraPathPlayer* player) {
    g_stage_id = kStage10;
    if (g_sprite_screen_hooks.scene_start) g_sprite_screen_hooks.scene_start();
    player->state = 0;
    g_stage_clock = 0;
    g_ending_path_running = 0;
    if (g_sprite_screen_hooks.clut_store) g_sprite_screen_hooks.clut_store(0);
    ending_fade_init(&player->fade);
}

// The set-up waits for the next step, which finds state 1. The stage clock is not reset, so a
// later stretch goes on along the tracks from where the last one stopped.
void ending_camera_path_start(CameraPathPlayer* player, i32 frames, i32 fade_in, i32 fade_out) {
    player->state = 1;
    player->frames_left = i16(frames);
    player->fade_in = i16(fade_in < 1 ? 0 : fade_in);
    player->fade_out = fade_out < 1 ? kPathNoFade : u16(fade_out);
}

void camera_path_step(CameraPathPlayer* player) {
    if (player->state == 0) return;
    if (player->state == 1) {
        camera_lights_reset();
        g_launch_hold = 1;
        player->state = 2;
        bg_particle_cloud_start(0);
        g_ending_path_running = 1;
        ending_fade_init(&player->fade);
        if (player->fade_in > 0) ending_fade_start_in(&player->fade, player->fade_in);
    }
    // A start with n frames draws n of them, unless the stage clock ends first: the n-th step
    // brings the count to 0 and still draws, and the next finds -1 and stops.
    --player->frames_left;
    if (player->frames_left < 0) {
        bg_particle_cloud_stop();
        player->state = 0;
        return;
    }
    if (player->frames_left == 0) g_ending_path_running = 0;
    // With 360 frames from t = 720 and a fade-out of 16, the count reaches 16 on the 344th step,
    // at t = 1,063.
    if (player->fade_out != kPathNoFade && player->frames_left == player->fade_out)
        ending_fade_start_out(&player->fade, player->fade_out);
    path_camera_frame();
    ++g_stage_clock;
    ending_fade_step(&player->fade);
    if (g_stage_clock == g_stage_end_clock) {
        task_kill(kTaskStageEventsPools);
        bg_particle_cloud_stop();
        player->state = 0;
    }
}

// ---- The screen -------------------------------------------------------------------------------

const u8 g_sprite_screen_rows[kSpriteScreenSprites] = {23, 24, 25, 26, 27, 28, 29, 30, 40,
                                                       41, 42, 44, 47, 48, 49, 50, 53, 54};

namespace {

// The sprites by row.
enum SpriteSlot : u8 {
    // The order has to match g_sprite_screen_rows, because these values index the sprites: kRow40
    // is 8, and entry 8 of that table is 40.
    kRow23, kRow24, kRow25, kRow26, kRow27, kRow28, kRow29, kRow30, kRow40,
    kRow41, kRow42, kRow44, kRow47, kRow48, kRow49, kRow50, kRow53, kRow54,
};

inline constexpr i32 kFadeFrames = 30;
inline constexpr i32 kSecondFadeFrames = 120;

// The new script A of rows 47 and 48 at t = 1,500.
constexpr ScriptStep kDimOut[] = {script_step(ending_step_ramp, 64, 140), script_step(ending_step_or_flags, 1)};
// Kept in static storage because the sprites' cursors go on pointing into it after events has
// returned.
StepScriptWords<kDimOut> g_dim_out;

// Frees only what lies outside the work block; the screen's normal end and ending_screen_release
// each free the block itself afterwards.
void release(void* work) {
    auto* w = static_cast<SpriteScreenWork*>(work);
    model_arc_free(&w->arc);
}

void show(SpriteScreenWork* w, std::initializer_list<SpriteSlot> slots) {
    for (SpriteSlot s : slots) ending_sprite_show(&w->sprites[s]);
}

void hide(SpriteScreenWork* w, std::initializer_list<SpriteSlot> slots) {
    for (SpriteSlot s : slots) ending_sprite_hide(&w->sprites[s]);
}

// Runs before frame, so what is started at t is already stepped at t. As t grows by one a frame,
// each case is met once.
void events(SpriteScreenWork* w) {
    switch (w->t) {
    case 0:
        show(w, {kRow40, kRow41});
        ending_fade_start_in(&w->fades[0], kFadeFrames);
        break;
    case 10: camera_hold_on(&w->hold); break;
    case 30: show(w, {kRow27}); break;
    case 180: se_play(22, 1); break;
    case 330: ending_fade_start_out(&w->fades[0], kFadeFrames); break;
    case 360:
        // The hold has to end before the arc starts: both set the camera, and camera_hold_step
        // runs later in the frame, so its view would replace the arc's.
        camera_hold_off(&w->hold);
        ending_fade_off(&w->fades[0]);
        hide(w, {kRow40, kRow41});
        model_arc_start(&w->arc);
        break;
    case 390: show(w, {kRow28}); break;
    case 720: ending_camera_path_start(&w->path, 360, 0, 16); break;
    case 750: show(w, {kRow29, kRow30}); break;
    case 1080: show(w, {kRow42}); break;
    case 1140: show(w, {kRow23}); break;
    case 1170: show(w, {kRow47, kRow48}); break;
    case 1200: show(w, {kRow44}); break;
    case 1380: show(w, {kRow24}); break;
    case 1500:
        for (SpriteSlot s : {kRow47, kRow48}) ending_sprite_restart_a(&w->sprites[s], g_dim_out.start());
        ending_fade_start_out(&w->fades[1], kSecondFadeFrames);
        break;
    case 1619:
        if (g_sprite_screen_hooks.clut_restore) g_sprite_screen_hooks.clut_restore();
        break;
    case 1620:
        hide(w, {kRow44, kRow47, kRow48, kRow42});
        ending_fade_off(&w->fades[1]);
        ending_camera_path_start(&w->path, 420, 30, 0);
        show(w, {kRow25});
        break;
    case 1860: show(w, {kRow26}); break;
    case 2040: show(w, {kRow49, kRow50}); break;
    case 2070: ending_camera_path_start(&w->path, 121, 0, 30); break;
    case 2160: show(w, {kRow53, kRow54}); break;
    case kSpriteScreenMusicFade: bgm_fade(99, 0); break;
    default: break;
    }
}

void step(SpriteScreenWork* w, std::initializer_list<SpriteSlot> slots) {
    for (SpriteSlot s : slots) ending_sprite_step(&w->sprites[s]);
}

// The letterbox goes first because it sets the bounds the fades use. Among packets that share an
// ordering-table entry, the one added later is drawn first and ends up behind, so moving a call
// here can change which sprites a fade covers.
void frame(SpriteScreenWork* w) {
    letterbox_step(&w->letterbox);
    step(w, {kRow53, kRow54, kRow23, kRow24, kRow25, kRow26, kRow27, kRow28, kRow29, kRow30});
    ending_fade_step(&w->fades[1]);
    step(w, {kRow42, kRow44, kRow47, kRow48});
    model_arc_step(&w->arc);
    camera_path_step(&w->path);
    ending_fade_step(&w->fades[0]);
    camera_hold_step(&w->hold);
    step(w, {kRow40, kRow41, kRow49, kRow50});
}

void backdrop_load() {
    u32 bytes = 0;
    if (const u32* at = ending_file_entry(kEndingBackdrop, &bytes))
        lzss_picture_load_copy2(CompressedPicture(reinterpret_cast<const u8*>(at), bytes));
}

}  // namespace

void ending_sprite_screen() {
    g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = 0;
    auto* w = static_cast<SpriteScreenWork*>(mem_alloc(sizeof(SpriteScreenWork)));
    if (!w) return;
    // A skip can reach the block as soon as it is registered below; the zeroed object states let
    // release run even before model_arc_init has.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    ending_screen_begin(w, release);
    backdrop_load();
    letterbox_init(&w->letterbox);
    // Has to follow the init, which sets the edges and the picture area to full height.
    letterbox_fix(&w->letterbox);
    for (i32 k = 0; k < kSpriteScreenSprites; ++k) ending_sprite_init(&w->sprites[k], g_sprite_screen_rows[k]);
    ending_fade_init(&w->fades[1]);
    model_arc_init(&w->arc);
    camera_hold_init(&w->hold);
    ending_fade_init(&w->fades[0]);
    camera_path_init(&w->path);
    for (w->t = 0; w->t < kSpriteScreenFrames; ++w->t) {
        events(w);
        frame(w);
        task_wait(1);
    }
    bgm_stop();
    // The sprite, fade and letterbox packets of both buffers live in the work block, so two more
    // frames pass before it is freed.
    task_wait(2);
    task_kill(kTaskCallScene);
    task_kill(kTaskStageEventsPools);
    // Withdraws the record before the block is freed, so that ending_screen_release cannot free it
    // a second time.
    ending_screen_end();
    release(w);
    mem_free(w);
}
