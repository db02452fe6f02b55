// Stage objects: event tracks that show models between their frames, tile
// tracks that place a wrapping map around the camera, the gated task of the
// ending's backdrop, and the record array's lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/render/camera.h"
#include "game/render/model.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "tests/game/stage/stage_fixture.h"
#include "tests/support/bounded_wait.h"

namespace stage_test {
namespace {

using tools::StageContentDesc;
using tools::StageEventDesc;

constexpr i32 kBank1 = 65, kBank12 = 72;

class StageObjectsTest : public StageTest {
protected:
    StageObject& record(i32 i) { return g_stage_objects[i]; }
    // Packets of the record's model instance linked this frame.
    bool drawn(i32 i) {
        const StageObject& o = record(i);
        if (!o.active || !o.instance.packets || !o.event) return false;
        ModelData* model = stage_model_at(o.owner->model_bank, o.event->model_words);
        const u32 from = o.instance.packets.addr, to = from + u32(model_buffer_words(model, 0)) * 4;
        const std::vector<u32> linked = linked_packets();
        return std::any_of(linked.begin(), linked.end(), [&](u32 a) { return a >= from && a < to; });
    }
    // Stage 1's objects with the events (model 0 of the bank unless said).
    void event_stage(std::vector<StageEventDesc> events) {
        models_ = load_bank(kBank1, {{square(100, 0x2040E0)}, {square(60, 0xE04020)}});
        for (StageEventDesc& e : events) e.model_words += models_[0];
        StageContentDesc desc;
        desc.events[0] = events;
        load_content(desc);
        stage_content_open(1);
        g_stage_id = 1;
        stage_objects_create();
        stage_work_clear();
        look_straight();
        ASSERT_NE(stage_events_begin(stage_events_of(0), resource_entry(kBank1, 0)), nullptr);
    }
    std::vector<i32> models_;
};

TEST_F(StageObjectsTest, EventsShowTheirModelFromStartToEnd) {
    event_stage({
        {.start = 1, .end = 3, .z = 1000, .record = 0},
        {.start = 2, .end = 1, .z = 1000, .record = 1},  // over before it is due: skipped
        {.start = 4, .end = 4, .z = 1000, .record = 2},  // one frame
        {.start = 6, .end = 7, .z = 1000, .record = 0},  // takes record 0 over again
        {.start = 6, .end = 9, .z = 1000, .record = 99},  // past the array: skipped
    });
    start_task(kTaskStageEvents);
    const std::vector<std::vector<i32>> want = {
        {}, {0}, {0}, {0}, {2}, {}, {0}, {0}, {}, {},
    };
    for (i32 clock = 0; clock < i32(want.size()); ++clock) {
        g_stage_clock = clock;
        frame();
        std::vector<i32> seen;
        for (i32 r : {0, 1, 2})
            if (drawn(r)) seen.push_back(r);
        EXPECT_EQ(seen, want[clock]) << "clock " << clock;
    }
    EXPECT_FALSE(record(1).active) << "the skipped event never took its record";
    EXPECT_FALSE(record(0).active) << "ended after its last frame";
}

TEST_F(StageObjectsTest, AnEventReplacingALiveRecordEndsItFirst) {
    event_stage({
        {.start = 0, .end = 100, .z = 1000, .record = 3},
        {.start = 2, .end = 100, .z = 1000, .record = 3, .model_words = 0},
    });
    // The second event shows the bank's other model.
    auto* events = const_cast<StageEvent*>(stage_events_of(0));
    events[1].model_words = models_[1];
    start_task(kTaskStageEvents);
    g_stage_clock = 0;
    frame();
    const u32 first_model = record(3).instance.object.addr;
    const u32 blocks = listed_blocks();
    g_stage_clock = 2;
    frame();
    EXPECT_TRUE(drawn(3));
    EXPECT_NE(record(3).instance.object.addr, first_model) << "built from the new event's model";
    EXPECT_EQ(listed_blocks(), blocks) << "the old instance's packets were freed";
}

TEST_F(StageObjectsTest, AnEventWhoseModelCannotBeHadEndsAtOnce) {
    event_stage({
        {.start = 0, .end = 100, .z = 1000, .record = 0, .model_words = 1 << 20},  // outside the bank
        {.start = 0, .end = 100, .z = 1000, .record = 1, .model_words = -5},
    });
    start_task(kTaskStageEvents);
    frame();
    EXPECT_FALSE(record(0).active);
    EXPECT_FALSE(record(1).active);
    EXPECT_TRUE(linked_packets().empty());
}

TEST_F(StageObjectsTest, TheGatedTaskPlacesNothingWhileClosed) {
    event_stage({{.start = 0, .end = 100, .z = 1000, .record = 0}});
    const StageEvent* cursor = g_stage_tracks[0].event_cursor.get();
    start_task(kTaskStageEventsPools);
    frames(3);
    EXPECT_EQ(g_stage_tracks[0].event_cursor.get(), cursor);
    EXPECT_FALSE(record(0).active);
    g_stage_objects_enable = 1;
    frame();
    EXPECT_TRUE(drawn(0));
    // Closed again: tested every frame, nothing runs or draws.
    g_stage_objects_enable = 0;
    frame();
    EXPECT_FALSE(drawn(0));
    g_stage_objects_enable = 0;
}

TEST_F(StageObjectsTest, TheArrayLivesUntilTheNextStageMakesItsOwn) {
    const u32 before = listed_blocks();
    event_stage({{.start = 0, .end = 100, .z = 1000, .record = 0}, {.start = 0, .end = 100, .z = 1000, .record = 5}});
    EXPECT_EQ(g_stage_object_count, 46);
    start_task(kTaskStageEvents);
    frame();
    ASSERT_TRUE(record(5).instance.packets);
    // Stage 7 has no objects: the old array and its live instances go.
    g_stage_id = 7;
    stage_objects_create();
    EXPECT_EQ(g_stage_object_count, 0);
    EXPECT_FALSE(g_stage_objects);
    // Only the content and the two loaded files stay.
    EXPECT_EQ(listed_blocks(), before + 3);
    // Clearing the work frees the instances of live records.
    g_stage_id = 1;
    stage_objects_create();
    stage_work_clear();
    ASSERT_NE(stage_events_begin(stage_events_of(0), resource_entry(kBank1, 0)), nullptr);
    frame();
    const u32 with_objects = listed_blocks();
    stage_work_clear();
    EXPECT_EQ(listed_blocks(), with_objects - 2);
    EXPECT_FALSE(record(0).active);
    EXPECT_EQ(stage_events_begin(stage_events_of(0), resource_entry(kBank1, 0)), &g_stage_tracks[0]);
    EXPECT_EQ(stage_events_begin(stage_events_of(0), resource_entry(kBank1, 0)), nullptr) << "track 0 is active";
}

// ---- Tiles ----------------------------------------------------------------------------

class TileTest : public StageObjectsTest {
protected:
    // Stage 12's objects over a 3 x 3 map of kind-0 tiles but one model tile
    // at map cell `cell`; the view sees the point (x, y, plane) 2000 ahead.
    void tile_stage(i32 cell, i32 x, i32 y) {
        const std::vector<i32> m = load_bank(kBank12, {{square(100, 0x40E040)}});
        StageContentDesc desc;
        desc.stage = 12;
        desc.tiles = {{.kind = 0}, {.kind = 1, .box = {-100, 100, -100, 100, -10, 10}, .model_words = u32(m[0])}};
        desc.maps[0] = std::vector<tools::StageCellDesc>(9, {.tile = 0});
        (*desc.maps[0])[cell] = {.tile = 1, .depth = 64};
        load_content(desc);
        stage_content_open(12);
        g_stage_id = 12;
        stage_objects_create();
        stage_work_clear();
        look_straight();
        aim_at(x, y);
    }
    void aim_at(i32 x, i32 y) { g_world_eye_matrix.t[0] = -x, g_world_eye_matrix.t[1] = -y, g_world_eye_matrix.t[2] = 49152 + 2000; }
    StageTrack* begin(const StageTileVisit* visits) {
        return stage_tiles_begin(stage_map_of(0), resource_entry(kBank12, 0), visits);
    }
    StageObject* placed() {
        for (i32 i = 0; i < g_stage_object_count; ++i)
            if (record(i).active) return &record(i);
        return nullptr;
    }
};

TEST_F(TileTest, ANegativeColumnWrapsIntoTheMapAndTheHashes) {
    // Column -1 of a map 3 wide: map column (-1 + 768) mod 3 = 2, hash
    // column 767 mod 15 = 2 and hash row 768 mod 15 = 3: hash 50, even.
    tile_stage(2, -9600, 0);
    static const StageTileVisit visits[] = {{-1, 0, 0, 1}, {0, 0, 0, 0}};
    StageTrack* t = begin(visits);
    EXPECT_EQ(g_tile_layout.cell_width, 9600);
    g_frame_parity = 1;
    stage_tiles_scan(t);
    EXPECT_EQ(placed(), nullptr) << "an odd frame skips even hashes";
    g_frame_parity = 0;
    stage_tiles_scan(t);
    StageObject* o = placed();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->cell_hash, 50);
    EXPECT_EQ(t->placed[50], 1);
    EXPECT_EQ(o->position[0], -9600);
    EXPECT_EQ(o->position[2], -49152);
    EXPECT_EQ(o->depth_bias, 4);
    EXPECT_EQ(o->parity, 1) << "the first tile takes parity 1";
    // Placed once: a second scan finds its hash taken.
    stage_tiles_scan(t);
    i32 live = 0;
    for (i32 i = 0; i < g_stage_object_count; ++i) live += record(i).active;
    EXPECT_EQ(live, 1);
}

TEST_F(TileTest, TilesOutsideTheDepthsOrOfAnotherKindAreNotPlaced) {
    tile_stage(4, 0, 0);
    static const StageTileVisit visits[] = {{0, 0, 0, 1}, {0, 0, 0, 0}};
    StageTrack* t = begin(visits);
    const i32 cell[3] = {0, 0, -49152};
    const StageTileCell* map = stage_map_of(0);
    // Origin depths just outside -4096 .. 69632, and one well inside.
    const std::pair<i32, bool> cases[] = {{-4097, false}, {69633, false}, {3000, true}};
    for (const auto& [depth, want] : cases) {
        stage_work_clear();
        g_world_eye_matrix.t[2] = 49152 + depth;
        stage_tile_place(t, &map[4], 0, cell);
        EXPECT_EQ(placed() != nullptr, want) << depth;
    }
    stage_work_clear();
    g_world_eye_matrix.t[2] = 49152 + 2000;
    stage_tile_place(t, &map[0], 0, cell);
    EXPECT_EQ(placed(), nullptr) << "a kind-0 tile has no state";
}

TEST_F(TileTest, AnUnseenTileEndsOnItsSecondFailedRetest) {
    tile_stage(0, 0, 0);
    static const StageTileVisit visits[] = {{0, 0, 0, 1}, {0, 0, 0, 0}};
    StageTrack* t = begin(visits);
    // Hash of column 0, row 0: 768 mod 15 = 3, 3 + 48 = 51: odd.
    g_frame_parity = 1;
    stage_tiles_scan(t);
    StageObject* o = placed();
    ASSERT_NE(o, nullptr);
    // Its state runs until it stops (a nonzero return) or the object ends.
    auto run = [&] {
        ASSERT_TRUE(test_support::wait_for("the tile's state to stop", 100,
                                           [&] { return !o->active || o->state(o) != 0; }, [] {}));
    };
    run();
    EXPECT_TRUE(o->instance.packets);
    // Out of sight: the re-test on the tile's parity fails, then two more;
    // the second of those ends it, and its end runs on the next turn.
    aim_at(200000, 0);
    std::vector<u8> visible;
    for (i32 f = 0; f < 3; ++f) {
        g_frame_parity = u32(1 - (f & 1));  // the tile's parity first
        EXPECT_NE(o->state, stage_tile_end) << f;
        clear_ordering_tables();
        run();
        visible.push_back(o->visible);
        EXPECT_TRUE(linked_packets().empty()) << f;
    }
    EXPECT_EQ(visible, (std::vector<u8>{0, 0, 0}));
    EXPECT_EQ(o->state, stage_tile_end);
    EXPECT_TRUE(o->active);
    run();
    EXPECT_FALSE(o->active);
    EXPECT_EQ(t->placed[51], 0) << "the cell may be placed again";
}

TEST_F(TileTest, FreeRecordsComeFromBothEndsInTurn) {
    g_stage_id = 12;
    stage_objects_create();
    stage_work_clear();
    g_tile_alloc_toggle = 0;
    EXPECT_EQ(stage_object_find_free(), &record(0));
    EXPECT_EQ(stage_object_find_free(), &record(g_stage_object_count - 1));
    record(0).active = 1;
    EXPECT_EQ(stage_object_find_free(), &record(1));
}

}  // namespace
}  // namespace stage_test
