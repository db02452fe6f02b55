/*
 * Keeps the scenery records of a stage and runs them as small state machines. A begin call fills
 * track 0 with an event list or a tile map. Once a frame a task body lets the active tracks claim
 * records, then runs the state function of the active ones. A record goes from init to draw to
 * end, and end frees its model instance and gives the record back. Both forms share the record
 * array, the track's model bank and the fog flag, and a record's tile pointer tells them apart.
 */
#include "game/stage/stage_objects.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/camera.h"
#include "game/render/group_draw.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/render/visibility.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/task.h"

// The array is allocated in 4-byte words, so a size with a remainder would come out short.
static_assert(sizeof(StageObject) % 4 == 0);

StageTrack g_stage_tracks[kStageTrackCount];
Ptr32<StageObject> g_stage_objects;
u16 g_stage_object_count = 0;
const u16 g_stage_object_counts[kStageIdCount] = {
    0, 46, 52, 27, 63, 50, 33, 0, 47, 0, 17, 0, 50, 50, 50, 7, 50, 0, 0, 0, 0,
};
const u8 g_stage_fog_flags[20] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
u8 g_stage_objects_fogged = 0;
StageTileLayout g_tile_layout = {};
u8 g_tile_alloc_toggle = 0;
u8 g_tile_parity_toggle = 0;

namespace {

constexpr i32 kFirstTileStage = 12;
// Row i belongs to stage 12 + i. The zero row holds the place of stage 15, and its zero sizes make
// stage_tiles_scan return at once.
constexpr StageTileLayout kTileLayouts[] = {
    {-49152, 3, 3, 9600, 9600},  // 12
    {-11264, 3, 3, 8000, 8000},  // 13
    {19072, 1, 1, 4096, 4096},   // 14
    {0, 0, 0, 0, 0},             // 15: no tile track
    {-49152, 3, 3, 9600, 9600},  // 16
};

// Depth window of a tile's origin, and its screen window.
constexpr i32 kTileDepthMin = -4096, kTileDepthMax = 69632;
constexpr i32 kTileWindowY = 122, kTileWindowMargin = 2;
constexpr u32 kViewXYSaturated = GeoFlag::kIr1 | GeoFlag::kIr2;
constexpr i32 kHashSpan = 15;
constexpr u8 kUnseenTests = 2;

// The second remainder keeps the index in 0..19 for a negative id too: -1 gives 19, and 20 wraps
// to 0.
u8 fog_flag_of(i32 stage) { return g_stage_fog_flags[((stage % 20) + 20) % 20]; }

StageObject* objects() { return g_stage_objects.get(); }

// g_world_eye_matrix x (position + its offset); the world-eye rotation
// becomes the current one.
LongVector view_point(const i32 position[3]) {
    // The matrix's t is added before the rotation, so it acts as an offset in world space and not
    // as a translation in view space.
    const i32* w = g_world_eye_matrix.t;
    const LongVector sum{gte::add(position[0], w[0]), gte::add(position[1], w[1]), gte::add(position[2], w[2])};
    LongVector p;
    apply_matrix_long(&g_world_eye_matrix, &sum, &p);
    return p;
}

// The model draws use the current rotation and translation: view_point sets the first as a side
// effect, so it has to run for each object.
void draw_at(ModelInstance* instance, const i32 position[3], i32 bias) {
    set_translation_vector(view_point(position));
    if (g_stage_objects_fogged == 1)
        model_draw_fogged_biased(instance, bias);
    else
        model_draw_plain_biased(instance, bias);
}

// Ends a live record before another event takes it over.
void release(StageObject* o) {
    // The tile pointer picks the end function, so whoever claims a record must set it, to null for
    // an event. The tile's end also clears its placed flag.
    if (!o->active) return;
    if (o->tile)
        stage_tile_end(o);
    else
        stage_event_end(o);
}

// The C++ remainder takes the sign of a: -1 % 15 is -1, which becomes 14 here.
i32 mod_positive(i32 a, i32 m) {
    const i32 r = a % m;
    return r < 0 ? r + m : r;
}

// Placing comes before the states, so a record claimed in this frame is also initialised and drawn
// in it.
template <void (*Place)(StageTrack*)>
void run_tracks_and_objects() {
    for (StageTrack& t : g_stage_tracks)
        if (t.active) Place(&t);
    StageObject* o = objects();
    if (g_stage_object_count == 0 || !o) return;
    for (u32 i = 0; i < g_stage_object_count; ++i) {
        if (!o[i].active || !o[i].state) continue;
        // An init state returns 0 after choosing its successor, so draw or end follows in the same
        // frame. A state that returns 0 without changing the state would hang the task here.
        while (o[i].state(&o[i]) == 0) {
        }
    }
}

// Blocks of the stage (see stage_block_alloc).
Ptr32<u8> g_stage_blocks[kStageBlockCount];

}  // namespace

const StageTileLayout* stage_tile_layout(i32 stage) {
    const i32 i = stage - kFirstTileStage;
    return i >= 0 && i < i32(std::size(kTileLayouts)) ? &kTileLayouts[i] : nullptr;
}

// The offset comes from stage data, so it is checked before use: first its range, then that a
// resource file holds the address with at least a model header left in it. Callers treat null as a
// model that can't be shown.
ModelData* stage_model_at(u32* model_bank, i64 words) {
    if (!model_bank || words < 0 || words > i64(kResourceAreaSize / 4)) return nullptr;
    auto* model = reinterpret_cast<ModelData*>(model_bank + words);
    u32 left = 0;
    if (resource_file_holding(model, &left) < 0 || left < kModelHeaderBytes) return nullptr;
    return model;
}

// ---- Array and tracks --------------------------------------------------------

void stage_objects_create() {
    // The old array must go before the count below is replaced, since the loop needs the count
    // that the old array was made with.
    if (StageObject* old = objects()) {
        for (u32 i = 0; i < g_stage_object_count; ++i)
            if (old[i].active) model_instance_free(&old[i].instance);
        mem_free(old);
        g_stage_objects = nullptr;
    }
    g_stage_object_count = u32(g_stage_id) < kStageIdCount ? g_stage_object_counts[g_stage_id] : 0;
    if (g_stage_object_count == 0) return;
    g_stage_objects = static_cast<StageObject*>(mem_alloc_words(g_stage_object_count * sizeof(StageObject) / 4));
    // A zero count keeps the loops and the record check in stage_events_place away from a null
    // array.
    if (!g_stage_objects) g_stage_object_count = 0;
}

// Frees the instances directly instead of running the end states. The placed flags are wiped here
// for all tracks, so no tile has to clear its own.
void stage_work_clear() {
    for (StageTrack& t : g_stage_tracks) {
        t.active = 0;
        std::memset(t.placed, 0, sizeof t.placed);
    }
    StageObject* o = objects();
    if (!o) return;
    for (u32 i = 0; i < g_stage_object_count; ++i) {
        if (o[i].active) model_instance_free(&o[i].instance);
        o[i].active = 0;
    }
}

StageTrack* stage_events_begin(const StageEvent* events, u32* model_bank) {
    StageTrack& t = g_stage_tracks[0];
    // Track 0 stays active until stage_work_clear, so a second call in the same stage changes
    // neither the cursor nor the clock.
    if (t.active) return nullptr;
    t.active = 1;
    t.event_cursor = events;
    t.model_bank = model_bank;
    g_stage_clock = 0;
    g_stage_objects_fogged = fog_flag_of(g_stage_id);
    return &t;
}

StageTrack* stage_tiles_begin(const StageTileCell* cell_map, u32* model_bank, const StageTileVisit* visits) {
    const StageTileLayout* layout = stage_tile_layout(g_stage_id);
    // A stage without a layout gets zero sizes, with which the scan places nothing.
    g_tile_layout = layout ? *layout : StageTileLayout{};
    StageTrack& t = g_stage_tracks[0];
    t.active = 1;
    t.cell_map = cell_map;
    // Tile tracks have no events: the cursor stays null, so an event task
    // that met this track would place nothing.
    t.event_cursor = nullptr;
    t.visits = visits;
    t.model_bank = model_bank;
    // Both toggles flip before use, so the first tile searches the array from the front and gets
    // parity 1.
    g_tile_alloc_toggle = 0;
    g_tile_parity_toggle = 0;
    g_stage_objects_fogged = fog_flag_of(g_stage_id);
    return &t;
}

// ---- Tasks ---------------------------------------------------------------------

void stage_events_task(void*, u32) {
    for (;;) {
        task_wait(1);
        run_tracks_and_objects<stage_events_place>();
    }
}

void stage_tiles_task(void*, u32) {
    for (;;) {
        task_wait(1);
        run_tracks_and_objects<stage_tiles_scan>();
    }
}

void stage_events_pools_task(void*, u32) {
    for (;;) {
        task_wait(1);
        // While the gate is shut neither placing nor drawing happens. Events that run out
        // meanwhile are skipped by stage_events_place afterwards.
        if (g_stage_objects_enable == 0) continue;
        enemy_pool_run();
        effect_pool_run();
        run_tracks_and_objects<stage_events_place>();
    }
}

// ---- Events --------------------------------------------------------------------

void stage_events_place(StageTrack* track) {
    const StageEvent* e = track->event_cursor.get();
    if (!e) return;
    // Stops at the first event not yet due, which is why the list must be sorted by start. Several
    // events can be placed in one call.
    for (; e->start >= 0 && e->start <= g_stage_clock; ++e) {
        if (e->end < g_stage_clock) continue;  // over before it was due
        // The cast turns a negative record into a large index, -1 into 65535, so one comparison
        // covers both ends.
        if (u16(e->record) >= g_stage_object_count || !objects()) continue;
        StageObject& o = objects()[e->record];
        // Has to come before the fields are overwritten: it needs the old tile pointer and frees
        // the old model instance.
        release(&o);
        o.state = stage_event_init;
        o.owner = track;
        o.active = 1;
        o.event = e;
        o.tile = nullptr;
    }
    // Skipped events are passed for good, as the cursor moves beyond them too.
    track->event_cursor = e;
}

i32 stage_event_init(StageObject* o) {
    const StageEvent& e = *o->event;
    if (g_stage_clock > e.end) {
        o->state = stage_event_end;
        return 0;
    }
    ModelData* model = stage_model_at(o->owner->model_bank, e.model_words);
    o->state = model && model_instance_build(&o->instance, model, 0) ? stage_event_draw : stage_event_end;
    return 0;
}

i32 stage_event_draw(StageObject* o) {
    const StageEvent& e = *o->event;
    // The end frame is still drawn: with end = 100 the object shows at clock 100 and leaves draw
    // at 101. The end state then runs a frame later, because this returns 1.
    if (g_stage_clock > e.end) {
        o->state = stage_event_end;
        return 1;
    }
    draw_at(&o->instance, e.position, e.depth_bias);
    return 1;
}

i32 stage_event_end(StageObject* o) {
    model_instance_free(&o->instance);
    o->active = 0;
    return 1;
}

// ---- Tiles ---------------------------------------------------------------------

void stage_tiles_scan(StageTrack* track) {
    const StageTileLayout& l = g_tile_layout;
    const StageTileCell* map = track->cell_map.get();
    const StageTileVisit* v = track->visits.get();
    if (!map || !v || l.map_width <= 0 || l.map_height <= 0 || l.cell_width == 0 || l.cell_depth == 0) return;
    // The shift brings the camera position to the units of the cells: 640000 >> 5 is 20000, and
    // with 9600 wide cells that is column 2.
    const i32 column = i16((g_camera_state.position[0] >> 5) / l.cell_width);
    const i32 row = i16((g_camera_state.position[1] >> 5) / l.cell_depth);
    for (; v->more != 0; ++v) {
        const i32 c = column + v->column, r = row + v->row;
        // Adds a multiple of the map size, so the map index is unchanged: with width 3, column -1
        // becomes 767, which is map column 2.
        const i32 wide_c = c + 256 * l.map_width, wide_r = r + 256 * l.map_height;
        // Column remainder in the low four bits, row remainder in the high four, each 0..14, so
        // the hash is at most 238. Its lowest bit depends on the column alone.
        const i32 hash = u8(mod_positive(wide_c, kHashSpan) + 16 * mod_positive(wide_r, kHashSpan));
        if (u32(hash & 1) != g_frame_parity) continue;
        // The position uses the unwrapped cell, so the floor goes on without end while the map
        // index repeats.
        const i32 position[3] = {c * l.cell_width, r * l.cell_depth, l.plane_height};
        const i32 map_c = mod_positive(wide_c, l.map_width), map_r = mod_positive(wide_r, l.map_height);
        stage_tile_place(track, &map[map_r * l.map_width + map_c], hash, position);
    }
}

i32 stage_tile_place(StageTrack* track, const StageTileCell* cell, i32 hash, const i32 position[3]) {
    const StageTile* tile = cell->tile.get();
    // Cells 15 columns or rows apart share a hash, so while one of them lives the other is not
    // placed.
    if (track->placed[hash & 0xFF]) return 1;
    // Only model tiles have states; any other kind is never placed.
    if (!tile || tile->kind != kStageTileModel) return 1;
    const LongVector view = view_point(position);
    if (view.z < kTileDepthMin || view.z > kTileDepthMax) return 1;
    set_translation_vector(view);
    const BoxCorners corners = project_box_corners(tile->box);
    // A saturated view x or y would give a false screen position, so such a box is not judged by
    // its corners.
    if (corners.flags & kViewXYSaturated) return 1;
    i32 min_x = corners.xy[0].x, max_x = min_x, min_y = corners.xy[0].y, max_y = min_y;
    for (const ScreenXY& p : corners.xy) {
        min_x = std::min<i32>(min_x, p.x);
        max_x = std::max<i32>(max_x, p.x);
        min_y = std::min<i32>(min_y, p.y);
        max_y = std::max<i32>(max_y, p.y);
    }
    // Only a box wholly outside the window is refused. With view_width 40960, half is 160 and x
    // may reach from -162 to 162.
    const i32 half = g_camera_state.view_width >> 8;
    if (min_y > kTileWindowY || max_y < -kTileWindowY || min_x > half + kTileWindowMargin ||
        max_x < -kTileWindowMargin - half)
        return 1;
    StageObject* o = stage_object_find_free();
    // The placed flag is still clear here, so a later scan tries the cell again.
    if (!o) return 1;
    o->owner = track;
    o->cell_hash = i16(hash & 0xFF);
    o->active = tile->kind;
    o->tile = tile;
    o->event = nullptr;
    std::copy(position, position + 3, o->position);
    o->state = stage_tile_init;
    g_tile_parity_toggle ^= 1;
    o->parity = g_tile_parity_toggle;
    o->visible = 1;
    o->countdown = kUnseenTests;
    // A depth of 800 gives a bias of 50, while 5000 gives 312 and is held at 256.
    o->depth_bias = i16(std::clamp(cell->depth >> 4, -256, 256));
    track->placed[hash & 0xFF] = 1;
    return 1;
}

StageObject* stage_object_find_free() {
    // Flips on every call, even one that finds nothing, so successive searches start from opposite
    // ends of the array.
    g_tile_alloc_toggle ^= 1;
    StageObject* o = objects();
    if (!o) return nullptr;
    const i32 n = g_stage_object_count;
    if (g_tile_alloc_toggle == 1) {
        for (i32 i = 0; i < n; ++i)
            if (!o[i].active) return &o[i];
    } else {
        for (i32 i = n - 1; i >= 0; --i)
            if (!o[i].active) return &o[i];
    }
    return nullptr;
}

i32 stage_tile_init(StageObject* o) {
    ModelData* model = stage_model_at(o->owner->model_bank, o->tile->model_words);
    o->state = model && model_instance_build(&o->instance, model, 0) ? stage_tile_draw : stage_tile_end;
    return 0;
}

// A visible tile is tested every other frame, an unseen one every frame. If the test fails in
// frame F, the tile is not drawn; failures in F+1 and F+2 use up the countdown of 2, and the end
// state runs in F+3.
i32 stage_tile_draw(StageObject* o) {
    if (o->visible == 1) {
        if (g_frame_parity == o->parity) o->visible = box_on_screen_at(o->position, o->tile->box) ? 1 : 0;
    } else {
        o->visible = box_on_screen_at(o->position, o->tile->box) ? 1 : 0;
        if (!o->visible) {
            if (--o->countdown == 0) {
                o->state = stage_tile_end;
                return 1;
            }
        } else {
            // One successful test restores the full count, so only failures in a row end a tile.
            o->countdown = kUnseenTests;
        }
    }
    if (!o->visible) return 1;
    draw_at(&o->instance, o->position, o->depth_bias);
    return 1;
}

i32 stage_tile_end(StageObject* o) {
    model_instance_free(&o->instance);
    // Lets a later scan place this cell, or another with the same hash, again.
    if (o->owner) o->owner->placed[o->cell_hash & 0xFF] = 0;
    o->active = 0;
    return 1;
}

// ---- Stage blocks --------------------------------------------------------------

void* stage_block_alloc(u32 bytes) {
    for (Ptr32<u8>& slot : g_stage_blocks) {
        if (slot) continue;
        auto* block = static_cast<u8*>(mem_alloc(bytes));
        // A failed allocation stores null, so the slot stays free.
        slot = block;
        return block;
    }
    return nullptr;
}

void stage_block_free(void* block) {
    if (!block) return;
    // The slot is cleared so that stage_blocks_release doesn't free the block a second time.
    for (Ptr32<u8>& slot : g_stage_blocks)
        if (slot.get() == block) slot = nullptr;
    mem_free(block);
}

void stage_blocks_release() {
    for (Ptr32<u8>& slot : g_stage_blocks) {
        if (!slot) continue;
        mem_free(slot.get());
        slot = nullptr;
    }
}
