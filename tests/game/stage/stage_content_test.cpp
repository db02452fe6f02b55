// The stage content read from the stage's program file: every part as
// written, links turned into addresses, and damaged files refused whole.
#include <gtest/gtest.h>

#include <functional>
#include "host/debug.h"
#include "game/runtime/data_files.h"
#include "game/stage/stage_content.h"
#include "platform/display/screen_notice.h"
#include "tools/resource_writer.h"
#include "host/le_bytes.h"
#include "tests/game/stage/stage_fixture.h"
#include "tools/wave_script.h"

namespace stage_test {
namespace {

using tools::StageContentDesc;
namespace W = tools::stage_layout;

// The follow-up word of the schedule's group end.
u32 follow_up_at() { return u32(tools::WaveScript().group_open().spawn_at_origin(0, 4096, 1).bytes().size()) + 8; }

// One stage content with a different mix in each mode: events and a tile map for mode 1 only, a
// wave schedule for mode 0 only. The absent halves let the tests check that a missing part comes
// back as null or 0. The damage cases find sections by their place in the table and bytes by fixed
// offsets, so adding a section or changing a script's length here means reworking those numbers.
StageContentDesc boss_stage_content() {
    StageContentDesc s;
    s.stage = 12;
    // Two keys, 10 units a frame along y, so frame 150 must read 1500.
    s.path = line(300, {0, 0, 0}, {0, 3000, 0});
    s.eye = still({0, 0, 0, -576});
    s.events[1] = {{.start = 5, .end = 9, .x = 1, .y = -2, .z = 3, .depth_bias = -16, .record = 4, .model_words = 7}};
    // A schedule whose group hands over to a follow-up script.
    const std::vector<u8> follow = tools::WaveScript().spawn_at_origin(0, 4096, 9).end().bytes();
    tools::WaveScript main;
    // The follow-up argument stays 0 here; the link given with the schedule says where it goes.
    // The group open takes 4 bytes, the spawn 12, the group end 12 and the end 4, so this script
    // is 32 bytes long.
    main.group_open().spawn_at_origin(0, 4096, 1).group_end(600, 0).end();
    // The link reads: in script 0, the word at follow_up_at() points to script 1. That word lies
    // at 4 + 12 + 8 = 24.
    s.waves[0] = tools::StageWavesDesc{{main.bytes(), follow}, {{0, follow_up_at(), 1}}};
    s.tiles = {{.kind = 1, .box = {-1, 2, -3, 4, -5, 6}, .model_words = 11}, {.kind = 2}};
    // Every cell but the middle one uses tile 1, and the middle one uses tile 0, so a map whose
    // indices all led to the same tile would fail the test.
    s.maps[1] = std::vector<tools::StageCellDesc>(9, {.tile = 1, .depth = 32});
    (*s.maps[1])[4] = {.tile = 0, .depth = -4096};
    return s;
}

class StageContentTest : public StageTest {};

TEST_F(StageContentTest, EveryPartReadsBackAsWritten) {
    const StageContentDesc desc = boss_stage_content();
    load_content(desc);
    // Opening the stage also selects what stage_events_of, stage_waves_of and stage_map_of answer
    // for: they take a mode, not a stage.
    const StageContent& c = stage_content_open(12);

    const SplineTrack& path = c.tracks[kTrackPath];
    EXPECT_EQ(path.key_count, 2);
    EXPECT_EQ(path.last_frame, 300);
    i32 out[6];
    keyframe_spline_eval(&path, 150, out);
    EXPECT_EQ(out[1], 1500);
    EXPECT_EQ(c.tracks[kTrackEye].key_count, 1);
    EXPECT_EQ(c.tracks[kTrackThird].key_count, 0) << "a missing track is empty";
    EXPECT_EQ(c.tracks[kTrackThird].last_frame, 0);

    EXPECT_EQ(stage_events_of(0), nullptr);
    const StageEvent* e = stage_events_of(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[0].start, 5);
    EXPECT_EQ(e[0].end, 9);
    EXPECT_EQ(e[0].position[0], 1);
    EXPECT_EQ(e[0].position[1], -2);
    EXPECT_EQ(e[0].position[2], 3);
    EXPECT_EQ(e[0].depth_bias, -16);
    EXPECT_EQ(e[0].record, 4);
    EXPECT_EQ(e[0].model_words, 7);
    // The list carries no count; whoever walks it stops at a negative start.
    EXPECT_LT(e[1].start, 0) << "the list ends after the section";

    const u32 schedule = stage_waves_of(0);
    ASSERT_NE(schedule, 0u);
    EXPECT_EQ(stage_waves_of(1), 0u);
    const u8* s = from32<const u8>(schedule);
    // In the file this word is an offset into the scripts; once read it holds an address, so it
    // can be followed directly to the second script.
    const u32 follow_up = host::load_le32(s + follow_up_at());
    const std::vector<u8> expected = tools::WaveScript().spawn_at_origin(0, 4096, 9).end().bytes();
    EXPECT_EQ(std::vector<u8>(from32<const u8>(follow_up), from32<const u8>(follow_up) + expected.size()), expected);

    EXPECT_EQ(stage_map_of(0), nullptr);
    const StageTileCell* map = stage_map_of(1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[4].depth, -4096);
    // The cell's tile index has become a pointer into the tile list: index 0 gives the tile of
    // kind 1, index 1 the one of kind 2.
    EXPECT_EQ(map[4].tile->kind, 1);
    EXPECT_EQ(map[4].tile->box[0], -1);
    EXPECT_EQ(map[4].tile->box[5], 6);
    EXPECT_EQ(map[4].tile->model_words, 11u);
    EXPECT_EQ(map[0].tile->kind, 2);
    EXPECT_EQ(map[8].depth, 32);
}

TEST_F(StageContentTest, DamagedContentIsRefusedWhole) {
    const std::vector<u8> good = tools::write_stage_content(boss_stage_content());
    // The offset of section n's entry.
    auto entry = [](u32 n) { return W::kHeaderBytes + n * W::kSectionBytes; };
    // Looks a section up by kind and gives the offset of its data. A result of 0 means no such
    // section and would send the damage into the file's header, so ask only for kinds that
    // boss_stage_content writes.
    auto first_of = [&](std::vector<u8>& b, u16 kind) -> u32 {
        for (u32 n = 0; n < host::load_le16(&b[W::kSectionCountAt]); ++n)
            if (host::load_le16(&b[entry(n)]) == kind) return host::load_le32(&b[entry(n) + W::kSectionOffsetAt]);
        return 0;
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<u8>&)> damage;
    };
    // Each case breaks one rule and leaves the rest of the file valid, so the refusal can come
    // only from that rule. By table order, entry 0 is the path, 1 the eye, 2 the events and 5 the
    // map.
    const Case cases[] = {
        {"tag", [](auto& b) { b[0] = 'X'; }},
        {"another stage", [](auto& b) { host::store_le16(b, W::kStageAt, 13); }},
        {"section table", [](auto& b) { host::store_le16(b, W::kSectionCountAt, 0x7FFF); }},
        {"section past the end", [&](auto& b) { host::store_le32(b, entry(0) + W::kSectionLengthAt, u32(b.size())); }},
        {"unknown kind", [&](auto& b) { host::store_le16(b, entry(1), 11); }},
        {"twice the same kind", [&](auto& b) { host::store_le16(b, entry(1), W::kPathTrack); }},
        {"too many keys", [&](auto& b) { host::store_le16(b, first_of(b, W::kPathTrack) + W::kTrackCountAt, 3); }},
        {"a key's tension past 16.0",
         [&](auto& b) { host::store_le32(b, first_of(b, W::kPathTrack) + W::kTrackHeaderBytes + 24, 0x100001); }},
        {"keys out of frame order",
         [&](auto& b) { host::store_le16(b, first_of(b, W::kPathTrack) + W::kTrackHeaderBytes + 38, 0xFFFF); }},
        {"partial event", [&](auto& b) { host::store_le32(b, entry(2) + W::kSectionLengthAt, 23); }},
        {"wave link outside", [&](auto& b) { host::store_le32(b, first_of(b, W::kWaves0) + 4, 0x1000); }},
        {"wave link target outside",
         [&](auto& b) {
             // The wave section starts with its link count and, here, a single link, 4 bytes each;
             // the scripts follow at 8. The link holds the offset, counted from there, of the word
             // to turn into an address.
             const u32 area = first_of(b, W::kWaves0) + 8;
             host::store_le32(b, area + host::load_le32(&b[first_of(b, W::kWaves0) + 4]), 0x10000);
         }},
        {"wave script without its end",
         [&](auto& b) {
             // The follow-up's end becomes a tier block that closes nothing:
             // the script runs on past the section.
             const u32 end = first_of(b, W::kWaves0) + 8 + 32 + 12;
             // 8 bytes of link table, 32 of the main script and 12 of the follow-up's spawn lead
             // to the first byte of its end command.
             b[end] = tools::wave_layout::kTierBlock;
         }},
        {"wave command past the section", [&](auto& b) { b[first_of(b, W::kWaves0) + 8 + 4 + 3] = 60; }},
        {"wave link to the group end's time limit",
         [&](auto& b) { host::store_le32(b, first_of(b, W::kWaves0) + 4, follow_up_at() - 4); }},
        {"tile index", [&](auto& b) { host::store_le32(b, first_of(b, W::kMap1), 2); }},
        {"map size", [&](auto& b) { host::store_le32(b, entry(5) + W::kSectionLengthAt, 64); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        std::vector<u8> bytes = good;
        c.damage(bytes);
        // The counts below expect exactly one message per case, so both the captured log and the
        // memory of errors already told must be cleared before each read.
        debug_.clear();
        data_file_errors_forget();
        host::notice_once_reset();  // told anew, as in a run of its own
        const StageContent& content = stage_content_read(12, bytes.data(), u32(bytes.size()));
        EXPECT_EQ(content.tracks[kTrackPath].key_count, 0) << c.what;
        EXPECT_EQ(stage_events_of(1), nullptr) << c.what;
        EXPECT_EQ(stage_waves_of(0), 0u) << c.what;
        EXPECT_EQ(stage_map_of(1), nullptr) << c.what;
        EXPECT_EQ(debug_.count("stage content refused"), 1) << c.what << ": " << debug_.text();
        EXPECT_EQ(debug_.count("STAGE DATA ERROR FILE: PRG/PRG12.BIN"), 1) << c.what << ": " << debug_.text();
    }
    // Truncated anywhere: refused, never read past the end.
    for (std::size_t n = 0; n < good.size(); n += 3) {
        // A copy of exactly n bytes, not a view into the whole file: a read past the cut then
        // leaves the buffer instead of finding the good bytes that follow. At n = 0 the data
        // pointer may even be null.
        const std::vector<u8> cut(good.begin(), good.begin() + n);
        stage_content_read(12, cut.data(), u32(cut.size()));
    }
    // A group end whose follow-up word is not listed keeps the script's
    // offset, not an address: refused.
    StageContentDesc unlisted = boss_stage_content();
    unlisted.waves[0]->links.clear();
    // 32 is the true offset of the follow-up, right after this 32-byte script, so the value itself
    // is in range and only the absent link can cause the refusal.
    std::vector<u8> scripts = tools::WaveScript().group_open().spawn_at_origin(0, 4096, 1).group_end(600, 32).end().bytes();
    unlisted.waves[0]->scripts[0] = scripts;
    const std::vector<u8> u = tools::write_stage_content(unlisted);
    debug_.clear();
    stage_content_read(12, u.data(), u32(u.size()));
    EXPECT_EQ(stage_waves_of(0), 0u);
    EXPECT_TRUE(debug_.contains("wave group end's follow-up not listed")) << debug_.text();
    // A tile map in a stage without tiles.
    StageContentDesc opening;
    opening.maps[0] = std::vector<tools::StageCellDesc>(9);
    // One tile is present, so the map is not refused for lack of a tile list; stage 1 itself must
    // rule it out.
    opening.tiles = std::vector<tools::StageTileDesc>(1);
    const std::vector<u8> b = tools::write_stage_content(opening);
    debug_.clear();
    stage_content_read(1, b.data(), u32(b.size()));
    EXPECT_TRUE(debug_.contains("tile map of a stage without tiles"));
}

// An empty program file brings no content, as a missing one does, and is
// told as a missing one is, on the terminal and on screen.
TEST_F(StageContentTest, AnEmptyFileIsToldAsAMissingOne) {
    const i32 file = stage_program_file(1);
    // A load set is a list of file numbers with flags in the same word, ended by 0.
    const u16 set[] = {u16(kSetWhole | file), 0};
    // The missing pass has to come first, since the second pass creates the file.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        if (empty) {
            ASSERT_TRUE(tools::write_data_file(cwd_.path(), g_resource_files[file].name.get(), {}));
        }
        // Both notices are reset so that the second pass has to tell the error again rather than
        // pass on what the first one left.
        host::notice_once_reset();
        screen_notice_reset();
        debug_.clear();
        resource_set_load(set);
        EXPECT_EQ(stage_content_open(1).tracks[kTrackPath].key_count, 0);
        EXPECT_EQ(debug_.count("vanterrow: PC-FILE OPEN ERROR ./PRG/PRG1.BIN\n"), 1) << debug_.text();
        EXPECT_EQ(screen_notice_lines(), (std::vector<std::string>{"PC-FILE OPEN ERROR", "./PRG/PRG1.BIN"}));
    }
}

TEST_F(StageContentTest, AStageWithoutItsFileHasEmptyContent) {
    StageContentDesc desc;
    desc.path = line(100, {0}, {10});
    load_content(desc);
    // Shows that stage 1 really has content, so the empty results below come from the stage asked
    // for and not from a failed load.
    EXPECT_EQ(stage_content_open(1).tracks[kTrackPath].key_count, 2);
    // Stage 2's file is not loaded, stage 7 has none, 99 is no stage id.
    for (i32 stage : {2, 7, 99, -1}) {
        // Opening a stage without content must also drop the previous stage's, or stage 1's keys
        // would show through here. Ids outside the table, 99 and -1, take the same way out as a
        // stage without a file.
        const StageContent& c = stage_content_open(stage);
        EXPECT_EQ(c.tracks[kTrackPath].key_count, 0) << stage;
        EXPECT_EQ(c.tracks[kTrackPath].last_frame, 0) << stage;
        EXPECT_EQ(stage_waves_of(0), 0u);
    }
    // The stage ids' program files.
    EXPECT_EQ(stage_program_file(1), 37);
    // The numbers index g_resource_files and do not follow the order of the stage ids, so they
    // cannot be computed from them; -1 stands for no file.
    EXPECT_EQ(stage_program_file(10), 52);
    EXPECT_EQ(stage_program_file(19), 43);
    EXPECT_EQ(stage_program_file(11), -1);
}

}  // namespace
}  // namespace stage_test
