// The scripts of the area boss stages (12 to 16), of the last stage (19)
// and of the ending's backdrop (10), with their side tasks: stage 13's
// rotating tunnel ring, stage 14's palette rotation and debris, stage 15's
// animated image; and the ending's palette pair.
//
// Stages 12, 13, 14 and 16 have no camera tracks: the script places the
// camera, starts a tile track, moves the camera by g_boss_camera_velocity,
// hands it to the boss task and starts that. They leave g_stage_clock alone.
#include <algorithm>
#include <climits>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/bosses/boss_tasks.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"
#include "game/runtime/task.h"
#include "game/stage/script_steps.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"

// Handshake between stage_script_13 and stage13_ring_task. The task draws only while this is
// exactly 1; the script writes 0 to make it leave its loop and free the ring.
u8 g_stage13_ring_active = 0;
// Set by stage_script_14 from the settings flags before it starts stage14_clut_cycle_task, which
// passes on the address and not the value.
u8 g_stage14_slow_cycle = 0;
// Its pointers all lead into one stage block, so they are valid only between ring_build and
// ring_free.
TunnelRing g_tunnel_ring = {};

namespace {

constexpr u8 kBlack[4] = {0, 0, 0, 0};  // fog colours are read as words

// ---- Visit lists: rectangles of cells around the camera's cell -------------------

template <int C0, int C1, int R0, int R1>
struct VisitRect {
    // Both bounds are inclusive: <-2, 2, -2, 4> gives 5 columns by 7 rows, 35 cells, and the array
    // has one entry more for the end mark.
    static constexpr int kCount = (C1 - C0 + 1) * (R1 - R0 + 1);
    StageTileVisit v[kCount + 1];
};

// Rows from the farthest down, columns from the left; the end entry last.
template <int C0, int C1, int R0, int R1>
constexpr VisitRect<C0, C1, R0, R1> visit_rect() {
    VisitRect<C0, C1, R0, R1> r{};
    int i = 0;
    for (int row = R1; row >= R0; --row)
        for (int column = C0; column <= C1; ++column) r.v[i++] = {i16(column), i16(row), 0, 1};
    // The camera's own cell is {0, 0, 0, 1}, so only the fourth field tells the end entry from a
    // real cell.
    r.v[i] = {0, 0, 0, 0};
    return r;
}

constexpr auto kVisitsWide = visit_rect<-2, 2, -2, 4>();      // stages 12 and 16 at the start
// Drops the farthest row of kVisitsWide, which leaves 30 cells of 35.
constexpr auto kVisitsWideLate = visit_rect<-2, 2, -2, 3>();  // and later
constexpr auto kVisits13 = visit_rect<-3, 3, -2, 4>();
// 3 by 4 cells, 12 in place of the 49 in kVisits13.
constexpr auto kVisits13Late = visit_rect<-1, 1, 0, 3>();
constexpr auto kVisits14 = visit_rect<-3, 3, -3, 3>();
constexpr auto kVisits14Late = visit_rect<-1, 1, -1, 2>();

// ---- Stages 12 and 16 ---------------------------------------------------------------

struct BossStageRow {
    i16 light[3];      // the first light's direction
    i32 velocity_y;
    // Indexed directly by stage_mode(), so the mode must be 0 or 1.
    i16 banks[2];      // model-bank files by game mode
    StageId stage;     // of the boss task
};
// The values index kBossStageRows, so the order here must follow the order of the rows.
enum BossStageCopy { kBossStage12, kBossStage16, kBossStageCopies };
constexpr BossStageRow kBossStageRows[] = {
    {.light = {-100, 100, -100}, .velocity_y = 8416, .banks = {72, 73}, .stage = kStage12},
    {.light = {100, 100, -100}, .velocity_y = 9792, .banks = {99, 100}, .stage = kStage16},
};
// Checks the number of rows only; a swapped pair would still compile.
static_assert(std::size(kBossStageRows) == kBossStageCopies);

constexpr i32 kBossStartZ = -1111040;
constexpr u16 kBossStartPitch = 0xFFC0;  // -64
constexpr i32 kLeadFrames = 60;

// The first light's turn after the boss starts: y down by D1, z up by D2.
constexpr u8 kLightTurnY[60] = {
    0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 2, 1, 2, 1,
    2, 2, 2, 2, 1, 2, 2, 2, 3, 2, 2, 2, 3, 2, 3, 2, 3, 2, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3, 4, 3,
};
// The steps add up to 12: z goes from -100 to -88 while y falls to 0.
constexpr u8 kLightTurnZ[60] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0,
    0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0,
};

// The camera at (0, 0, z) with angles (x, 0, 0) and the hand-over words
// that match it, moving by (0, vy, 0); the eye as it is.
void place_boss_camera(i32 z, u16 angle_x, i32 velocity_y) {
    // Camera state and hand-over words are written together so that a boss task started later
    // finds the same view. The eye words are copied from the camera state at this moment; a caller
    // that changes the eye afterwards must write both places, as stage_script_13 does.
    CameraState& c = g_camera_state;
    c.position[0] = c.position[1] = 0;
    c.position[2] = z;
    c.angles[0] = angle_x;
    c.angles[1] = c.angles[2] = 0;
    g_boss_camera_position[0] = g_boss_camera_position[1] = 0;
    g_boss_camera_position[2] = z;
    g_boss_camera_eye[0] = c.eye_pitch;
    g_boss_camera_eye[1] = c.eye_angles[0];
    g_boss_camera_eye[2] = c.eye_angles[1];
    g_boss_camera_angles[0] = angle_x;
    g_boss_camera_angles[1] = g_boss_camera_angles[2] = 0;
    g_boss_camera_velocity[0] = g_boss_camera_velocity[2] = 0;
    g_boss_camera_velocity[1] = velocity_y;
}

// Stores the pointer and not the cells, so the list must outlive the track; the kVisits lists are
// constants for the whole program.
void set_visits(const StageTileVisit* visits) { g_stage_tracks[0].visits = visits; }

// Runs 60 lead frames, starts the boss, turns the light for 60 frames and flies on for 540, so the
// smaller visit list comes in 600 frames after the boss starts. It ends in an endless camera loop,
// which the noreturn mark relies on.
[[noreturn]] void boss_stage_script(const BossStageRow& row) {
    const u32 mode = stage_mode();
    clear_colour_set(0, 0, 0);
    fog_reset();
    place_boss_camera(kBossStartZ, kBossStartPitch, row.velocity_y);
    stage_lights(row.light[0], row.light[1], row.light[2], 3328, 768);
    // The rows are constant, so the turn works on a copy.
    i16 light[3] = {row.light[0], row.light[1], row.light[2]};
    fog_set(12288, 32767, kBlack);
    clear_colour_set(0, 0, 0);
    stage_tiles_begin(stage_map_of(mode), model_bank(row.banks[mode]), kVisitsWide.v);
    linear_camera_frames(kLeadFrames);
    // The hand-over comes after the lead flight and before the boss task starts, so the boss
    // begins from the camera as it is now and not from its starting place.
    boss_camera_handover_a();
    start_boss_task(row.stage);
    for (i32 i = 0; i < 60; ++i) {
        // The direction is changed before the frame is run, so each frame uses its own step. Stage
        // 12's light goes from (-100, 100, -100) to (-100, 0, -88).
        light[1] = i16(light[1] - kLightTurnY[i]);
        light[2] = i16(light[2] + kLightTurnZ[i]);
        set_light_direction(light, 3328, 0);
        linear_camera_frame();
    }
    linear_camera_frames(540);
    set_visits(kVisitsWideLate.v);
    linear_camera_forever();
}

// ---- Stage 13's tunnel ring --------------------------------------------------------------

constexpr i32 kRingSegments = 24, kRingRadius = 40960, kRingNear = 0, kRingFar = -16384;
constexpr u16 kRingClut = 0x4CB0, kRingPage = 0x85;
constexpr u8 kRingCode = 0x2C;
constexpr i32 kRingWindowX = 352, kRingWindowY = 312, kRingDepthMin = 23, kRingDepthMax = 16383;

// The segment's anchor projected with the world-eye rotation (the anchor's
// x and y without the world-eye offset, so the ring stays on the camera's
// axis): whether it lies in the window and in depth. The translation stays
// set for the segment's other corners.
bool segment_visible(const RingSegment& s, ScreenXY* xy) {
    // Takes the anchor as a long vector because the ring's radius, 40960, does not fit in 16 bits.
    // The rotation must already be set; ring_draw does that once for the whole ring.
    const LongVector in{s.anchor[0], s.anchor[1], gte::add(s.anchor[2], g_world_eye_matrix.t[2])};
    LongVector t;
    apply_current_matrix_long(&in, &t);
    set_translation_vector(t);
    // With the rotated anchor as the translation, projecting the zero vector gives the anchor's
    // own screen point, and the other corners can follow as short offsets from it.
    const ShortVector origin{0, 0, 0, 0};
    i32 cue;
    u32 flag;
    const i32 z = project_vertex(&origin, xy, &cue, &flag);
    // Only the anchor corner is tested, not the whole quad. The window's edges are excluded, the
    // depth limits included.
    return xy->x > -kRingWindowX && xy->x < kRingWindowX && xy->y > -kRingWindowY && xy->y < kRingWindowY &&
           z >= kRingDepthMin && z <= kRingDepthMax;
}

// ---- Stage 14 ------------------------------------------------------------------------------

constexpr i32 kStage14Z = 638464, kStage14Speed = 736;

// ---- Stage 15 ------------------------------------------------------------------------------

constexpr i32 kStage15From = 5300, kStage15Boss = 5400;


}  // namespace

// Twelve texture tiles of 32 by 128, six to a row, used twice around the ring: entry 7 is (32,
// 128) and entry 12 is back at (0, 0). ring_build reads one entry per segment, so a ring may not
// have more segments than this table.
const RingTextureRow g_ring_texture_rows[24] = {
#define R(k) {u8(32 * ((k) % 6)), u8(128 * (((k) / 6) % 2))}
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11),
    R(12), R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23),
#undef R
};

// ---- Ring ------------------------------------------------------------------------------------

i32 ring_build(TunnelRing* ring, i32 segments, i32 radius, i32 z1, i32 z0, const RingTextureRow* texture_rows) {
    // The count is kept in 16 bits. A bad count or a failed allocation returns 0 and leaves the
    // ring as it was.
    if (segments <= 0 || segments > 0xFFFF) return 0;
    const u32 n = u32(segments);
    const u32 quad_bytes = n * sizeof(PacketFT4);
    // One block holds the quads of buffer 0, the quads of buffer 1 and then the segments, so a
    // single free releases them all.
    auto* block = static_cast<u8*>(stage_block_alloc(2 * quad_bytes + n * sizeof(RingSegment)));
    if (!block) return 0;
    ring->block = block;
    ring->count = u16(n);
    ring->first = 0;
    // The whole ring is sorted at one ordering-table entry taken from its radius: 40960 >> 4 =
    // 2560. The clamp keeps the index within 5 to 4095.
    ring->ot_entry = u16(std::clamp(radius >> 4, 5, 4095));
    ring->quads[0] = reinterpret_cast<PacketFT4*>(block);
    ring->quads[1] = reinterpret_cast<PacketFT4*>(block + quad_bytes);
    ring->segments = reinterpret_cast<RingSegment*>(block + 2 * quad_bytes);
    // Colour, texture and code never change after this, so they are filled in for both packet
    // buffers once and ring_draw writes only the corners.
    for (u32 b = 0; b < 2; ++b) {
        for (u32 k = 0; k < n; ++k) {
            PacketFT4& q = ring->quads[b][k];
            q.r = q.g = q.b = 128;
            q.code = kRingCode;
            q.clut = kRingClut;
            q.tpage = kRingPage;
            const u8 u = texture_rows[k].u, v = texture_rows[k].v;
            q.uv0 = {u, v};
            // The offsets name the last texel of the tile, not the one after it. With v = 128 the
            // lower edge is 255, which still fits in a byte.
            q.uv1 = {u8(u + 31), v};
            q.uv2 = {u, u8(v + 127)};
            q.uv3 = {u8(u + 31), u8(v + 127)};
        }
    }
    // The segment's length must fit in 16 bits; the tunnel passes -16384 and 0, so h is -16384.
    const i16 h = i16(z1 - z0);
    i32 px = radius, py = 0;
    for (u32 k = 0; k < n; ++k) {
        // Each angle is worked out from k and not summed, so rounding does not pile up. With 24
        // segments the first is -170, index 3926 after the mask, and the last is -4096, index 0,
        // which closes the ring where it began.
        const i32 theta = i32(-4096 * i64(k + 1) / i32(n));
        const SinCos& sc = g_sincos_table[theta & 4095];
        const i32 nx = (sc.cos * radius) >> 12, ny = (sc.sin * radius) >> 12;
        RingSegment& s = ring->segments[k];
        s.anchor[0] = px;
        s.anchor[1] = py;
        s.anchor[2] = z0;
        // The edge is the exact difference between two corners, so anchor plus edge is the next
        // segment's anchor and neighbours meet without a gap.
        s.edge = {i16(nx - px), i16(ny - py), 0, 0};
        s.height = {0, 0, h, 0};
        s.far = {s.edge.x, s.edge.y, h, 0};
        px = nx;
        py = ny;
    }
    return 1;
}

// Finds the start of the run of visible segments, then draws from there until the first one out of
// view. The search begins at last frame's start, so it takes few steps while the view changes
// slowly.
void ring_draw(TunnelRing* ring) {
    const u32 n = ring->count;
    if (n == 0 || !ring->segments) return;
    // segment_visible and project_three both work with this rotation.
    set_rotation(&g_world_eye_matrix);
    const RingSegment* segs = ring->segments.get();
    ScreenXY xy;
    u32 s = ring->first % n;
    // A visible start may lie in the middle of the run, so walk back to its first segment. The
    // step limit ends the walk when the whole ring is in view.
    if (segment_visible(segs[s], &xy)) {
        for (u32 step = 1; step < n; ++step) {
            // Adding n first keeps the unsigned value from going below zero: from segment 0 the
            // previous one is 23.
            const u32 previous = (s + n - 1) % n;
            if (!segment_visible(segs[previous], &xy)) break;
            s = previous;
        }
    } else {
        bool found = false;
        for (u32 step = 1; step < n && !found; ++step) {
            s = (s + 1) % n;
            found = segment_visible(segs[s], &xy);
        }
        // Nothing is in view: no quad is linked and ring->first keeps its old value.
        if (!found) return;
    }
    ring->first = u16(s);
    PacketFT4* quads = ring->quads[g_packet_buffer_index & 1].get();
    for (u32 i = 0; i < n; ++i) {
        const u32 k = (s + i) % n;
        // Called again even for segments already found visible, because it also sets the
        // translation for project_three and gives the first corner.
        if (!segment_visible(segs[k], &xy)) break;
        PacketFT4& q = quads[k];
        q.xy0 = xy;
        i32 cue;
        u32 flag;
        project_three(&segs[k].edge, &segs[k].height, &segs[k].far, &q.xy1, &q.xy2, &q.xy3, &cue, &flag);
        ot_link_if_drawable(&g_current_ot[ring->ot_entry], &q);
    }
}

void ring_free(TunnelRing* ring) {
    stage_block_free(ring->block.get());
    ring->block = nullptr;
    ring->segments = nullptr;
    ring->quads[0] = ring->quads[1] = nullptr;
    // A count of 0 makes ring_draw return at once, so a freed ring is not followed into its old
    // block.
    ring->count = 0;
}

void stage13_ring_task(void*, u32) {
    g_stage13_ring_active = 1;
    if (!ring_build(&g_tunnel_ring, kRingSegments, kRingRadius, kRingFar, kRingNear, g_ring_texture_rows))
        side_task_end(100);
    while (g_stage13_ring_active == 1) {
        ring_draw(&g_tunnel_ring);
        task_wait(1);
    }
    // The quads linked in the last drawn frame lie in the ring's block, so the block stays
    // allocated for another 60 frames before it is freed.
    task_wait(60);
    ring_free(&g_tunnel_ring);
    side_task_end();
}

// ---- Stage 14 and 15 side tasks -----------------------------------------------------------

void stage14_clut_cycle_task(void*, u32) { clut_rotate_forever(&g_stage14_slow_cycle); }

void stage14_debris_task(void*, u32) {
    debris_until(INT_MAX);
    side_task_end();
}

// ---- Scripts -------------------------------------------------------------------------------

void stage_script_12(void*, u32) { boss_stage_script(kBossStageRows[kBossStage12]); }
void stage_script_16(void*, u32) { boss_stage_script(kBossStageRows[kBossStage16]); }

void stage_script_13(void*, u32) {
    const u32 mode = stage_mode();
    clear_colour_set(0, 0, 0);
    fog_reset();
    place_boss_camera(-204800, 0, 4736);
    g_camera_state.eye_pitch = 421;
    // place_boss_camera has already copied the old eye pitch, so the hand-over word is set to
    // match the camera state.
    g_boss_camera_eye[0] = 421;
    stage_lights(-100, 100, -100, 3328, 768);
    fog_reset();
    if (mode == 1)
        clear_colour_set(80, 90, 110);
    else
        clear_colour_set(240, 96, 112);
    stage_tiles_begin(stage_map_of(mode), model_bank(mode ? 80 : 79), kVisits13.v);
    // Set before the task is started, so the flag already reads 1 whichever of the two runs first.
    g_stage13_ring_active = 1;
    start_side_task(stage13_ring_task);
    linear_camera_frames(kLeadFrames);
    boss_camera_handover_a();
    start_boss_task(kStage13);
    linear_camera_frames(2);
    // The boss task has the camera now.
    task_wait(600);
    // Ends the ring's draw loop; the task then frees the ring by itself 60 frames later.
    g_stage13_ring_active = 0;
    if (mode == 1)
        clear_colour_set(80, 90, 110);
    else
        clear_colour_set(150, 100, 90);
    set_visits(kVisits13Late.v);
    g_camera_state.eye_pitch = 448;
    g_camera_state.eye_angles[0] = g_camera_state.eye_angles[1] = 0;
    wait_forever();
}

void stage_script_14(void*, u32) {
    clear_colour_set(0, 0, 0);
    fog_reset();
    // Must come before the palette task is started, since that task is given this flag's address.
    g_stage14_slow_cycle = g_settings.flags & kSettingsAltPacks ? 1 : 0;
    place_boss_camera(kStage14Z, 0, kStage14Speed);
    stage_lights(100, 100, -100, 3328, 768);
    // One map and one model bank in both modes.
    stage_tiles_begin(stage_map_of(0), model_bank(86), kVisits14.v);
    if (stage_mode() == 1)
        clear_colour_set(72, 81, 27);
    else
        clear_colour_set(144, 56, 48);
    start_side_task(stage14_clut_cycle_task);
    start_side_task(stage14_debris_task);
    linear_camera_frames(kLeadFrames);
    // The boss gets the starting camera words, not the camera moved since.
    start_boss_task(kStage14);
    linear_camera_frames(360);
    set_visits(kVisits14Late.v);
    linear_camera_forever();
}

void stage_script_15(void*, u32) {
    clear_colour_set(0, 0, 0);
    fog_reset();
    stage_events_begin(stage_events_of(0), model_bank(93));
    stage_lights(100, 100, -100, 2560, 1536);
    fog_reset();
    clear_colour_set(64, 96, 104);
    const StageTracks t = stage_tracks();
    stage_camera_start(t);
    stage15_images_prepare();
    start_side_task(stage15_image_cycle_task);
    // The clock starts late on the path: the camera runs 100 clock steps, 5300 to 5400, before the
    // boss takes over.
    g_stage_clock = kStage15From;
    stage_camera_run(t, kStage15Boss);
    boss_camera_handover_b(t);
    start_boss_task(kStage15);
    stage_camera_run_inclusive(t, g_stage_end_clock);
}

void stage_script_19(void*, u32) {
    stage_lights(100, 100, -100, 3328, 768);
    fog_reset();
    clear_colour_set(0, 0, 0);
    if (stage_mode() == 1) encroachment_tier_update();
    task_wait(1);
    g_stage_end_state = 0;
    task_wait(1);
    // Called directly and not started as a task of its own, so the lines below wait until the boss
    // has finished.
    boss_task_stage19();
    task_wait(2);
    side_task_end();
}

void stage_script_10(void*, u32) {
    g_stage_objects_enable = 1;
    stage_content_open(kStage10);
    stage_objects_create();
    stage_work_clear();
    camera_reset();
    task_create(kTaskStageEventsPools, 0, 0);
    stage_events_begin(stage_events_of(0), model_bank(33));
    enemy_pool_stage_init();
    effect_pool_stage_init();
    stage_lights(100, 100, -100, 3328, 768);
    fog_reset();
    clear_colour_set(0, 0, 0);
    const StageTracks t = stage_tracks();
    // The end clock comes from the camera path, then one camera step at clock 0 places the view.
    // The script returns after the two spawns and has no frame loop.
    g_stage_end_clock = t.path->last_frame;
    g_stage_clock = 0;
    stage_camera_step(t);
    spawn_enemy(4096);
    spawn_enemy(4097);
}
