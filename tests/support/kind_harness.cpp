/*
 * Drives the game's enemy, shot and effect pools frame by frame for tests of single object kinds.
 * SetUp saves a set of globals and brings in a known play state; TearDown puts them back and frees
 * the memory the fixture placed. In between, helpers set the player, camera, gauges and model
 * files, spawn objects and step frames, and results are read from records, the shape buffer,
 * linked packets and recorded sounds. Hits are either written straight into a target's fields or
 * come from bolts and lasers fired by the game's weapon code, with play_frame running the
 * collision pass.
 */
#include "tests/support/kind_harness.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/bosses/boss_framework.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/gauges/rank.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/lock_markers.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/waves.h"
#include "game/play/weapons/full_lock.h"
#include "game/play/weapons/homing_laser.h"
#include "game/play/weapons/wide_shot.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/play_state.h"
#include "tests/support/target_checks.h"
#include "tools/model_writer.h"

namespace test_support {

namespace {

// Sits outside the fixture because the hook is a free function with no access to the test object;
// SetUp empties it for each test.
std::vector<SoundCall> g_sounds;
void record_sound(i32 bank, i32 program, SoundRequest request) {
    g_sounds.push_back({bank, program, request == SoundRequest::kStop});
}


// Walks the heap's blocks in order and keeps those of the wanted type whose state is set. A block
// with a zero state counts as dead even if its type still matches, and a null heap gives an empty
// list.
template <class Record>
std::vector<Record*> live_of(u8* heap, u32 type) {
    std::vector<Record*> out;
    if (!heap) return out;
    for (void* r = heap_first(heap); r < heap_end(heap); r = heap_next(r)) {
        auto* record = static_cast<Record*>(r);
        if (record->state.addr != 0 && record->type_id == type) out.push_back(record);
    }
    return out;
}

}  // namespace

// The saves have to come before the resets and matrix assignments further down, or TearDown would
// restore the test's values instead of those found on entry.
void KindHarness::SetUp() {
    std::copy(std::begin(g_enemy_type_lists), std::end(g_enemy_type_lists), saved_lists_);
    saved_boss_ = g_boss_work.addr;
    g_alloc_failures = g_alloc_successes = 0;
    saved_eye_ = g_eye_matrix;
    saved_camera_ = g_camera_matrix;
    // Frames here link into tables that are never cleared between them, so
    // nothing walks them: an error frame (a failed model build) must find
    // drawing off, though an earlier one turned it on.
    saved_drawing_ = g_drawing_enabled;
    set_drawing_enabled(0);
    display_reset_frame_state();  // the tables chosen and empty, as TearDown leaves them
    play_state_reset();
    g_camera_matrix = g_identity_matrix;
    g_world_eye_matrix = g_eye_matrix;
    g_camera_state.eye_depth = kPlayEyeDistance;  // screen points map back onto the plane
    PlayerRecord& p = g_players[0];
    p.active = 1;
    p.present = 1;
    p.pad = &g_pad_state[0];
    item_pool_init();
    g_sounds.clear();
    g_se_request_hook = record_sound;
    stage(kStage1);
}

void KindHarness::TearDown() {
    // Unhooked first, so that sounds requested while tearing down are not recorded.
    g_se_request_hook = nullptr;
    task_system_init();
    // The file table gets its old pointers back before the arena blocks are freed, so that entries
    // replaced by file_bytes are not left pointing at freed memory.
    for (const auto& [file, saved] : saved_files_) resource_file_set_loaded(file, saved.first, saved.second);
    for (void* p : placed_) host::arena_free(p);
    std::copy(std::begin(saved_lists_), std::end(saved_lists_), g_enemy_type_lists);
    g_eye_matrix = saved_eye_;
    g_world_eye_matrix = saved_eye_;
    g_camera_matrix = saved_camera_;
    set_drawing_enabled(saved_drawing_);
    g_camera_state = {};
    g_boss_work.addr = saved_boss_;
    g_alloc_failures = g_alloc_successes = 0;
    g_end_flag = 0;
    play_state_clear();
    display_reset_frame_state();
}

// Initialises the pools anew, so record pointers from earlier spawns are stale after a call.
void KindHarness::stage(StageId id) {
    g_stage_id = id;
    shot_pool_clear();
    effect_pool_stage_init();
    enemy_pool_stage_init();
    enemy_groups_reset();
    encroachment_reset();
}

void KindHarness::player_at(i32 x, i32 y, i32 vx, i32 vy) {
    PlayerRecord& p = g_players[0];
    p.x = x;
    p.y = y;
    p.vx = vx;
    p.vy = vy;
}

void KindHarness::sight_window(i16 right, i16 lower, i16 width, i16 height) {
    PlayerRecord& p = g_players[0];
    p.sight_right = right;
    p.sight_lower = lower;
    p.sight_width = width;
    p.sight_height = height;
}

// One unit of eye_offset_x_gu is 32 units of x, rounded down: x = 100 gives 3 and x = -1 gives -1.
void KindHarness::follow_x(i32 x) {
    g_camera_state.follow_value = x;
    g_camera_state.eye_offset[0] = x;
    g_camera_state.eye_offset_x_gu = x >> 5;
}

void KindHarness::camera_step(i32 dx, i32 dy, i32 dz) {
    g_camera_state.motion[0] = dx;
    g_camera_state.motion[1] = dy;
    g_camera_state.motion[2] = dz;
}

void KindHarness::game_camera(LongVector position, const u16 (&angles)[3], u16 eye_pitch) {
    CameraState& c = g_camera_state;
    // Starts from a zeroed state, which discards what follow_x and camera_step set earlier; call
    // them after this one.
    c = {};
    c.position[0] = position.x;
    c.position[1] = position.y;
    c.position[2] = position.z;
    for (int i = 0; i < 3; ++i) c.angles[i] = angles[i];
    c.eye_pitch = eye_pitch;
    c.eye_distance = 45056;
    c.view_width = 49152;
    c.follow_divisor = 0x280000;
    const CameraHooks hooks = g_camera_hooks;
    g_camera_hooks = {};  // no player to follow: the follow stays at 0
    camera_update();
    g_camera_hooks = hooks;
}

// Current and target values are set together, raw and in percent, so the gauge has no distance
// left to travel. A percent of 50 stores 50 * kGaugeOnePercent in the raw pair.
void KindHarness::gauge_percent(u16 percent) {
    g_encroachment = g_encroachment_target = i32(percent) * kGaugeOnePercent;
    g_encroachment_percent = g_encroachment_target_percent = percent;
}

void KindHarness::encroachment_tier(u8 tier) { g_encroachment_tier = tier; }

void KindHarness::end_flag(i8 flag) { g_end_flag = flag; }

// k counts from 1: fail_allocation(3) stores two successes ahead of the single failure, and
// fail_allocation(1) stores none.
void KindHarness::fail_allocation(u32 k) {
    g_alloc_successes = i32(k) - 1;
    g_alloc_failures = 1;
}

// The block belongs to the fixture, which frees it in TearDown; a caller must neither free it nor
// keep it past the test.
void* KindHarness::placed(u32 bytes) {
    void* p = host::arena_alloc(bytes);  // zero-filled
    placed_.push_back(p);
    return p;
}

void KindHarness::publish_boss(void* boss) { g_boss_work = static_cast<BossWork*>(boss); }

namespace {
i32 fake_enemy_idle(void*) { return 0; }
}  // namespace

EnemyRecord* KindHarness::fake_enemy(u32 size, ObjectState* state) {
    auto* e = static_cast<EnemyRecord*>(object_pool::alloc(g_enemy_pool.stage_heap.get(), size,
                                                           offsetof(EnemyRecord, slot), &g_enemy_pool.serial, true));
    EXPECT_NE(e, nullptr) << "no room for a fake carrier of " << size << " bytes";
    if (!e) return nullptr;
    e->type_id = kFakeCarrierType;
    // A state is needed even for a carrier that does nothing, since a zero state marks a record as
    // dead in alive() and enemies().
    e->state = state ? state : fake_enemy_idle;
    return e;
}

void KindHarness::model_file(i32 file, u32 objects, u16 clut) { model_entries(file, {{2, objects, clut}}); }

void KindHarness::model_entries(i32 file, const std::vector<FixtureModel>& models) {
    file_bytes(file, kind_model_file(models));
}

namespace {
// Calls fn(packet, form) for each packet of buffer b of the instance (in
// either layout).
template <class F>
void each_packet(const ModelInstance& m, u32 buffer, F fn) {
    const u32* packets = m.packets.get();
    for (u32 i = 0; i < model_group_total(packets); ++i) {
        u32* group = model_group_at(packets, i);
        const u32 form = group_form(*group) & 7;
        // Packets of a group lie back to back, and their step in words depends on the layout as
        // well as the form. The wrong table would make the walk land in the middle of a packet.
        const u32 slot = m.layout ? form_indexed_slot_words(form) : form_slot_words(form);
        u32* packet = group_first_packet(group, form, buffer);
        for (u32 k = 0; k < group_count(*group); ++k, packet += slot) fn(packet, form);
    }
}
}  // namespace

std::vector<u16> KindHarness::packet_cluts(const ModelInstance& m, u32 buffer) {
    std::vector<u16> out;
    each_packet(m, buffer, [&](u32* packet, u32 form) {
        // Untextured packets add no entry, so an index here matches one in packet_commands only
        // while no untextured packet precedes it. The colour table sits in the word's upper half.
        if (form_textured(form)) out.push_back(u16(packet[kClutWord] >> 16));
    });
    return out;
}

std::vector<u32> KindHarness::packet_commands(const ModelInstance& m, u32 buffer) {
    std::vector<u32> out;
    each_packet(m, buffer, [&](u32* packet, u32) { out.push_back(packet[1]); });
    return out;
}

std::vector<std::pair<i16, i16>> KindHarness::packet_first_points(const ModelInstance& m, u32 buffer) {
    std::vector<std::pair<i16, i16>> out;
    // The word holds two signed halves, x low and y high: 0xFFF00010 gives (16, -16).
    each_packet(m, buffer, [&](u32* packet, u32) { out.emplace_back(i16(packet[2] & 0xFFFF), i16(packet[2] >> 16)); });
    return out;
}

// Gathers the addresses of the instance's own packets, then follows the chain of each ordering
// table entry and counts the nodes found in that set.
u32 KindHarness::packets_linked(const ModelInstance& m, u32 buffer) {
    std::set<u32> mine;
    each_packet(m, buffer, [&](u32* packet, u32) { mine.insert(addr32(packet)); });
    u32 n = 0;
    for (i32 e = 0; e < kSceneOtSize; ++e) {
        u32 steps = 0;
        // A chain ends at the end tag or where it runs into another table entry, whose own chain
        // is counted in its turn. The step limit stops the walk should links form a loop.
        for (u32 a = g_current_ot[e]; !is_end_tag(a) && !ot_is_table_entry(a) && steps < 65536; a = *from32<u32>(a), ++steps)
            n += u32(mine.count(a));
    }
    return n;
}

void KindHarness::expect_drawn_at(const ModelInstance& m, const i32 position[3]) {
    // A position of (2560, -512) is expected near pixel (10, -2), with 16 pixels of slack on each
    // axis for a packet's first corner.
    const i32 x = position[0] / 256, y = position[1] / 256;
    // The frame functions flip the buffer index after their objects ran, so the packets of the
    // last frame are in the other buffer.
    const auto points = packet_first_points(m, g_packet_buffer_index ^ 1);
    ASSERT_FALSE(points.empty());
    for (const auto& [px, py] : points) {
        EXPECT_NEAR(px, x, 16);
        EXPECT_NEAR(py, y, 16);
    }
}

void KindHarness::file_bytes(i32 file, const std::vector<u8>& bytes) {
    void* placed = tools::place_bytes(bytes);
    placed_.push_back(placed);
    // The old pointer and size must be read before the entry is replaced, as TearDown restores the
    // file from this copy.
    saved_files_.emplace(file, std::pair{g_resource_files[file].data.get(), resource_loaded_bytes(file)});
    resource_file_set_loaded(file, static_cast<u32*>(placed), u32(bytes.size()));
}

void KindHarness::fail_model(i32 file) {
    // A well-formed file with one object comes first, so that the offset patched into its placed
    // copy is what gets the model refused.
    model_file(file, 1);
    // Records at an odd offset: the model check refuses the model.
    u8* model = reinterpret_cast<u8*>(g_resource_files[file].data.get()) + 12;
    const u32 odd = 2;
    std::memcpy(model + tools::model_layout::kHeaderBytes + tools::model_layout::kRecordsAt, &odd, 4);
}

EnemyRecord* KindHarness::spawn(u32 type_id, LongVector at, u32 parameter, u8 heap) {
    EnemyRecord* e = spawn_enemy_at(type_id, &at, parameter, heap);
    // A refused spawn marks the test as failed but still returns null, so the caller has to check
    // before using the record.
    EXPECT_NE(e, nullptr) << "type " << type_id;
    return e;
}

// Runs the enemy pool without the shot, effect and collision passes, so hits have to be written
// beforehand with shot_hit or lock_hit. The shape buffer is emptied at the start of a frame, not
// at its end, which leaves the last frame's shapes readable for submitted().
void KindHarness::frame(u32 n) {
    for (u32 i = 0; i < n; ++i) {
        shape_buffer_reset();
        enemy_pool_run();
        ++g_frame_counter;
        g_packet_buffer_index ^= 1;
    }
}

// Enemies do not run here, yet the frame counter and packet buffer advance as in frame(); calling
// both for one moment of play counts as two frames.
void KindHarness::shot_frame(u32 n) {
    for (u32 i = 0; i < n; ++i) {
        shape_buffer_reset();
        shot_pool_run();
        ++g_frame_counter;
        g_packet_buffer_index ^= 1;
    }
}

void KindHarness::effect_frame(u32 n) {
    for (u32 i = 0; i < n; ++i) {
        shape_buffer_reset();
        effect_pool_run();
        ++g_frame_counter;
        g_packet_buffer_index ^= 1;
    }
}

void KindHarness::arm_player() {
    // Runs once per fixture, because another pass would reset the weapons and clear the locks in
    // the middle of a fight.
    if (armed_) return;
    armed_ = true;
    PlayerRecord& p = g_players[0];
    const PlayerRecord before = p;
    p.index = 0;
    p.ship_type = 0;
    p.hold_bit = 1;
    player_ship_init(0);
    player_reset_ship0_weapons(&p);
    lock_slots_clear(&p);
    p.lock_disabled = 0;
    p.attack.running = p.attack.beam_running = 0;
    p.body_hit = 0;  // shots and lasers only: nothing touches the ship
    // Puts back what player_at and sight_window set, since the ship's initialisation may have
    // overwritten it.
    p.x = before.x, p.y = before.y, p.vx = before.vx, p.vy = before.vy;
    p.sight_right = before.sight_right, p.sight_lower = before.sight_lower;
    p.sight_width = before.sight_width, p.sight_height = before.sight_height;
}

void KindHarness::run_objects() { enemy_pool_run(); }

void KindHarness::play_frame(u32 n) {
    arm_player();
    PlayerRecord& p = g_players[0];
    for (u32 i = 0; i < n; ++i) {
        shape_buffer_reset();
        wide_shots_run(&p);
        // The position is read again in each frame, so the values behind camera_over_ may change
        // while the loop runs.
        if (camera_over_) game_camera({camera_over_[0], camera_over_[1], camera_over_[2]});
        run_objects();
        draw_lock_markers();
        lock_weapons_frame();
        shot_pool_run();
        effect_pool_run();
        // Follows the passes that submit shapes, so that it works on this frame's buffer. An
        // object meets the result in its next run, which is why real_shot can still read it after
        // play_frame returns.
        collision_run();
        ++g_frame_counter;
        g_packet_buffer_index ^= 1;
    }
}

namespace {
// How far into a shape's lower edge a fired bolt's front reaches at once.
constexpr i32 kBoltReach = 256;
// A point of the player's plane (world units) inside a polygon shape as the
// collision pass turns it from its buffer entry, near the middle of the
// first polygon that reaches the plane; false for other shapes, or when no
// polygon reaches the plane.
bool polygon_point(const u8* entry, const CollisionShape* s, LongVector* out) {
    Matrix rotation;
    i32 origin[3];
    const CollisionPolygonList* list;
    if (s->type == kShapeMatrixPolygons) {
        rotation = *from32<const Matrix>(s->matrix_polygons.matrix);
        for (i32 k = 0; k < 3; ++k) origin[k] = rotation.t[k];
        list = from32<const CollisionPolygonList>(s->matrix_polygons.polygons);
    } else if (s->type == kShapeNodePolygons) {
        // The rotation is the camera matrix times the node's world matrix, but the origin comes
        // from the buffer entry: x at byte 4, y at 8 and z at 12.
        multiply_matrix(&g_camera_matrix, &from32<const CoordNode>(s->node_polygons.node)->world, &rotation);
        for (i32 k = 0; k < 3; ++k) origin[k] = i32(host::load_le32(entry + 4 + 4 * k));
        list = from32<const CollisionPolygonList>(s->node_polygons.polygons);
    } else {
        return false;
    }
    for (i32 i = 0; list && i < list->count; ++i) {
        const CollisionPolygon& polygon = list->polygons[i];
        // The vertex count divides the sums further down, so zero must not get through.
        if (polygon.vertex_count <= 0 || polygon.vertex_count > 32) continue;
        std::vector<LongVector> v(u32(polygon.vertex_count));
        i64 cx = 0, cy = 0;
        i32 min_z = 0x7FFFFFFF, max_z = -0x7FFFFFFF, min_x = min_z, max_x = max_z, min_y = min_z, max_y = max_z;
        for (i32 k = 0; k < polygon.vertex_count; ++k) {
            apply_matrix(&rotation, &polygon.vertices[k], &v[u32(k)]);
            LongVector& t = v[u32(k)];
            t.x += origin[0], t.y += origin[1], t.z += origin[2];
            cx += t.x, cy += t.y;
            min_z = std::min(min_z, t.z), max_z = std::max(max_z, t.z);
            min_x = std::min(min_x, t.x), max_x = std::max(max_x, t.x);
            min_y = std::min(min_y, t.y), max_y = std::max(max_y, t.y);
        }
        // Kept only if its depth range includes 0: -40 to 10 passes, 5 to 30 does not.
        if (min_z > 0 || max_z < 0) continue;  // the plane does not cut it
        // A point is inside when it lies on no edge's outer side: the turned normal times the
        // point, less the normal times a vertex of that edge, must not exceed 0. The point's z is
        // 0, so its term drops out, and points exactly on an edge count as inside.
        const auto inside = [&](i32 x, i32 y) {
            for (i32 e = 0; e < polygon.edge_count; ++e) {
                const CollisionEdge& edge = polygon.edges[e];
                const ShortVector n{edge.nx, edge.ny, edge.nz, 0};
                LongVector turned;
                apply_matrix(&rotation, &n, &turned);
                // The offset is in bytes at 8 per vertex, so 16 picks vertex 2; larger values are
                // held to the last vertex.
                const LongVector& at = v[std::min<u32>(edge.vertex_offset / 8, u32(polygon.vertex_count - 1))];
                const i64 constant = i64(turned.x) * at.x + i64(turned.y) * at.y + i64(turned.z) * at.z;
                if (i64(turned.x) * x + i64(turned.y) * y - constant > 0) return false;
            }
            return true;
        };
        // The middle of its vertices, else the grid point of its box nearest
        // it, kept within 100 pixels of the middle of the identity camera's
        // screen (a bolt beyond its top is gone).
        const i32 mx = i32(cx / polygon.vertex_count), my = std::clamp(i32(cy / polygon.vertex_count), -800, 800);
        bool found = inside(mx, my);
        i32 px = mx, py = my;
        i64 best = -1;
        // Tries the inner points of a 16 by 16 division of the bounding box, leaving out its
        // borders; gx = 8 is halfway across. best stays -1 until a point passes, then keeps the
        // smallest squared distance to the middle.
        for (i32 gx = 1; !found && gx < 16; ++gx)
            for (i32 gy = 1; gy < 16; ++gy) {
                const i32 x = min_x + i32(i64(max_x - min_x) * gx / 16), y = min_y + i32(i64(max_y - min_y) * gy / 16);
                const i64 d = (i64(x) - mx) * (x - mx) + (i64(y) - my) * (y - my);
                if ((best < 0 || d < best) && inside(x, y)) best = d, px = x, py = y;
            }
        // Scales by 32 to world units and adds 16 to land mid-step: px = 10 gives 336. If neither
        // search found a point, the next polygon is tried.
        if (found || best >= 0) {
            *out = {px * 32 + 16, py * 32 + 16, 0};
            return true;
        }
    }
    return false;
}

}  // namespace

bool KindHarness::shape_place(const CollisionShape* shape, LongVector* aim, i32* below) {
    // A shape that the last frame did not submit has no entry here and gives false with below
    // untouched, so callers start it at 0.
    for (const ShapeEntry& e : shape_entries(g_shape_buffer)) {
        if (e.shape != shape || !shape_aim_point(e.entry, e.shape, aim)) continue;
        *below = 0;
        // below is the distance from the aim point down to the lower edge: half the height for a
        // box, half the width for a sphere, 0 for other shapes.
        if (shape->type == kShapeBox) *below = shape->box.height / 2;
        if (shape->type == kShapeSphere) {
            SphereEntry sphere;
            std::memcpy(&sphere, e.entry, sizeof sphere);
            *below = sphere.width / 2;
        }
        return true;
    }
    return false;
}

bool KindHarness::shot_reaches(const CollisionShape* shape) {
    LongVector aim{};
    i32 below = 0;
    if (!shape_place(shape, &aim, &below)) return false;
    // The lower edge is what a rising bolt meets first, so it decides, not the aim point: aim.y =
    // 1000 with below = 200 tests 800.
    const i32 lowest[3] = {aim.x, aim.y - below, 0};
    ScreenPoint sp{};
    // The screen test counts only when project_point returns 0; with another result the limit
    // kWideShotTop decides alone.
    const bool above_screen = project_point(&sp, 0, lowest, 0) == 0 && sp.y < kScreenTop;
    return lowest[1] < kWideShotTop && !above_screen;
}

::testing::AssertionResult KindHarness::real_shot(const char* what, const CollisionShape* shape, i32 damage) {
    arm_player();
    LongVector aim{};
    i32 below = 0;
    bool corner = false;  // a polygon: a corner of the bolt, not its middle, runs through the aim point
    for (const ShapeEntry& e : shape_entries(g_shape_buffer))
        if (e.shape == shape) corner = polygon_point(e.entry, e.shape, &aim);
    if (!corner && !shape_place(shape, &aim, &below))
        return ::testing::AssertionFailure() << what << ": its shape has no place in the last frame's shape buffer";
    if (!corner && (shape->type == kShapeMatrixPolygons || shape->type == kShapeNodePolygons))
        return ::testing::AssertionFailure() << what << ": its shape has no polygon that the player's plane cuts";
    // The first volley entry's right bolt, from where the ship would stand
    // for that bolt's middle to run up through the aim point; its left bolt
    // and the volley's other entries are dropped.
    PlayerRecord& p = g_players[0];
    wide_shots_clear(&p);
    const i32 x = p.x, y = p.y;
    // A trial volley from x = 0 measures how far the bolt's middle lies from the ship. With
    // right_edge 700 and right_width 200 the middle is 600, so an aim of 1000 puts the ship at
    // 400.
    p.x = 0;
    wide_shot_fire(&p);
    i32 cursor = -1;
    WideShot* bolt = wide_shot_heap_next(p.ship0.shot_heap, &cursor);
    const i32 middle = bolt ? bolt->right_edge - bolt->right_width / 2 : 0;
    // A polygon is hit where a corner of a bolt lies inside it: the right
    // bolt's front right corner.
    if (corner && bolt) aim.x -= bolt->right_width / 2;
    // Removes the trial volley, so that the first record found next is the aimed one.
    wide_shots_clear(&p);
    p.x = aim.x - middle;
    wide_shot_fire(&p);
    // The ship goes back before a frame runs; it was moved only to place the volley.
    p.x = x, p.y = y;
    cursor = -1;
    bolt = wide_shot_heap_next(p.ship0.shot_heap, &cursor);
    if (!bolt) return ::testing::AssertionFailure() << what << ": no bolt could be fired";
    for (WideShot* other; (other = wide_shot_heap_next(p.ship0.shot_heap, &cursor));) other->state = nullptr;
    bolt->spent = u8(bolt->spent | kBoltLeftSpent);
    bolt->damage = u16(damage);
    // After its first step a polygon's point lies at its front corner;
    // another shape's lower edge lies just inside its front, where a bolt
    // coming up from the ship would meet it first.
    bolt->y = corner ? aim.y - bolt->params->front - bolt->vy
                     : aim.y - below + kBoltReach - bolt->params->front - bolt->vy;
    // front_y depends on y and has to be renewed once y is set by hand. For a shape that is no
    // polygon, aim.y = 1000 and below = 200 put the front at 1056 after one step of vy.
    bolt->front_y = bolt->y + bolt->params->front;
    for (u32 f = 0; f < 40; ++f) {
        play_frame();
        // The wanted hit is tested before the spent flag, since the bolt may have been spent by
        // that very hit.
        if (shape->result & kShapeHitWeapon1) return ::testing::AssertionSuccess();
        if (bolt->spent & kBoltRightSpent)
            return ::testing::AssertionFailure() << what << ": a bolt fired up through its place hit another shape first";
        // Without a state the bolt has ended, and more frames could not bring a hit.
        if (!bolt->state) break;
    }
    return ::testing::AssertionFailure() << what << ": a bolt fired up through its place (" << aim.x << ", "
                                         << aim.y << ") never hit it";
}

::testing::AssertionResult KindHarness::real_lock(const char* what, LockTarget* target) {
    arm_player();
    PlayerRecord& p = g_players[0];
    OpenSight sight(target);
    bool locked = false;
    for (u32 f = 0; f < 60 && !locked; ++f) {
        // Aimed again before each frame, so that the sight keeps up with a moving target.
        OpenSight::aim(target);
        play_frame();
        locked = target_lock_count(target) > 0;
    }
    if (!locked) return ::testing::AssertionFailure() << what << ": took no lock in 60 frames of the sight on it";
    OpenSight::close();
    // Locks that the open sight took on other targets are dropped before firing, so the lasers go
    // to this one. The next pointer is read first because unlinking may change it.
    for (LockSlot* s = p.lock_head.get(); s;) {
        LockSlot* next = s->next.get();
        if (s->target.get() != target) lock_slot_unlink(&p, s);
        s = next;
    }
    lock_fire(&p);
    bool fired = false;
    for (const HomingLaser& l : p.ship0.lasers) fired |= l.state && l.target.get() == target;
    ::testing::AssertionResult result = ::testing::AssertionFailure() << what << ": no laser fired at its lock";
    if (fired) {
        result = ::testing::AssertionFailure() << what << ": the laser fired at its lock never burnt it";
        bool burnt = false;
        for (u32 f = 0; f < 300; ++f) {
            play_frame();
            // Gathered over the frames, as the target's next run may clear its frame flags.
            burnt |= (target->frame_flags & kTargetKillerMask) != 0;
            if (target_lock_count(target) == 0) break;
        }
        // Success needs both the burn and the lock count back at 0; a lock that merely vanishes
        // still fails.
        if (burnt && target_lock_count(target) == 0) result = ::testing::AssertionSuccess();
        else if (burnt) result = ::testing::AssertionFailure() << what << ": the laser burnt it for 300 frames";
    }
    player_release_all_locks(&p);
    return result;
}

::testing::AssertionResult KindHarness::bolt_hits(const std::string& what, const CollisionShape* shape, i32 damage) {
    ::testing::AssertionResult last = ::testing::AssertionFailure() << what << ": its shape never came where bolts fly";
    // Waiting and firing have separate limits, and frames spent inside real_shot do not count as
    // waited: at most 1200 frames of waiting plus 40 bolts of up to 40 frames each. The shape has
    // to stay valid throughout, even if earlier bolts damage its owner.
    for (u32 waited = 0, bolts = 0; waited < 1200 && bolts < 40;) {
        if (!shot_reaches(shape)) {
            play_frame();
            ++waited;
            continue;
        }
        ++bolts;
        last = real_shot(what.c_str(), shape, damage);
        if (last) return last;
    }
    return last;
}

::testing::AssertionResult KindHarness::laser_burns(const std::string& what, LockTarget* target) {
    const auto on_screen = [target] {
        // Screen coordinates count from the middle, and kScreenTop is negative, hence the changed
        // sign in the limit for y.
        return std::abs(target->screen_x) <= kScreenRight && std::abs(target->screen_y) <= -kScreenTop;
    };
    ::testing::AssertionResult last = ::testing::AssertionFailure() << what << ": never on the screen";
    for (u32 waited = 0, lasers = 0; waited < 1200 && lasers < 5;) {
        if (!on_screen()) {
            play_frame();
            ++waited;
            continue;
        }
        ++lasers;
        last = real_lock(what.c_str(), target);
        if (last) return last;
    }
    return last;
}

// Writes a hit without a laser or a collision pass, for the target to find in its next run. The
// damage replaces the old value, while the killer bits are added to flags already set.
void KindHarness::lock_hit(LockTarget* target, i32 damage, u8 killer) {
    target->damage = damage;
    target->frame_flags |= killer;
}

void KindHarness::special_hit(LockTarget* target) {
    target->frame_flags |= kTargetKindLocked;
    target->chain = 0;  // the special attack's chain
}

void KindHarness::screen_at(LockTarget* target, i16 x, i16 y) {
    target->screen_x = x;
    target->screen_y = y;
}

// Overwrites both fields, so a second call before the next frame replaces the first hit instead of
// adding to it.
void KindHarness::shot_hit(CollisionShape* shape, i32 damage, u8 result) {
    shape->damage = damage;
    shape->result = result;
}

::testing::AssertionResult KindHarness::frames_until(const char* what, u32 limit, const std::function<bool()>& done,
                                                    const std::function<void()>& step) {
    // With an empty step the wait runs frame(), which has no collision pass; a wait for a real hit
    // has to pass play_frame as its step.
    return test_support::wait_for(what, limit, done, [&] {
        if (step) step();
        else frame();
    });
}

std::vector<EnemyRecord*> KindHarness::enemies(u32 type_id) {
    auto out = live_of<EnemyRecord>(g_enemy_pool.stage_heap.get(), type_id);
    // Generator records follow those of the stage heap, so the result's order does not tell which
    // was spawned first.
    for (EnemyRecord* g : live_of<EnemyRecord>(g_enemy_pool.generator_heap.get(), type_id)) out.push_back(g);
    return out;
}
std::vector<ShotRecord*> KindHarness::shots(u16 type) { return live_of<ShotRecord>(g_shot_pool.heap.get(), type); }
std::vector<EffectRecord*> KindHarness::effects(u16 type) {
    return live_of<EffectRecord>(g_effect_pool.heap.get(), type);
}

// Reads the record as an EnemyRecord, so another kind of record must keep its state in the same
// place, and its heap must still exist.
bool KindHarness::alive(const void* record) { return static_cast<const EnemyRecord*>(record)->state.addr != 0; }

bool KindHarness::submitted(const CollisionShape* shape) { return test_support::shape_submitted(g_shape_buffer, shape); }

const std::vector<SoundCall>& KindHarness::sounds() { return g_sounds; }

// Replays the generator from kPlaySeed and counts the steps until it meets the live state, so 0
// means nothing was drawn. A result of 1000000 means the search reached its limit, as it can after
// a reseed.
u32 KindHarness::rand_draws() {
    u32 s = kPlaySeed, n = 0;
    while (s != g_library_rand_state && n < 1000000) {
        s = s * 214013u + 2531011u;
        ++n;
    }
    return n;
}

std::vector<LiveItem> KindHarness::items() {
    std::vector<LiveItem> out;
    for (u32 i = 0; i < kItemSlots; ++i) {
        const ItemSlot& item = g_item_slots[i];
        // A slot has to be both marked as taken and given a state; either one alone does not make
        // a live item.
        if (g_item_slot_free[i] != kItemSlotFree && item.state)
            out.push_back({{item.x, item.y, item.z}, item.kind});
    }
    return out;
}

}  // namespace test_support
