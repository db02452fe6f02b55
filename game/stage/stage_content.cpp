/*
 * Turns the bytes of a stage's program file into tracks, event lists, wave scripts and tile maps,
 * all held in one allocated block. A first pass finds and checks the sections and adds up the
 * bytes they need; the block is then allocated and a second pass copies the parts in, turning file
 * offsets and indices into addresses. The current content and its block are shared state, and the
 * accessors hand out pointers that the next read makes stale. Reading always drops the previous
 * stage first, so a refused or absent file leaves an empty content.
 */
#include "game/stage/stage_content.h"

#include <cstring>
#include <iterator>
#include "game/play/pools/waves.h"
#include "game/runtime/data_files.h"
#include "game/runtime/heap.h"
#include "host/debug.h"
#include "host/le_bytes.h"

namespace L = stage_content_layout;

namespace {

// Program files by stage id (-1: no stage).
constexpr i16 kProgramFiles[kStageIdCount] = {
    -1, 37, 44, 45, 46, 47, 48, -1, 49, 50, 52, -1, 38, 39, 40, 41, 42, -1, -1, 43, -1,
};

StageContent g_content = {};
Ptr32<u32> g_content_block;

// Points into the caller's file bytes and owns nothing. A null at means the section is absent; a
// present section may still have zero bytes, so presence is tested on the pointer and not on the
// length.
struct Section {
    const u8* at = nullptr;
    u32 bytes = 0;
};

// Rounds up to a multiple of four: 41 gives 44 and 40 stays 40. Parts of odd length would
// otherwise leave the next one off a word boundary, and the division of the total into words would
// lose bytes.
u32 round4(u64 n) { return u32((n + 3) & ~u64(3)); }

// Where the parts of the content go in its block, and how big it is.
struct Plan {
    // Indexed by section kind; entry 0 stays empty because kind 0 is refused.
    Section sections[L::kSectionKinds];
    u32 track_keys[kStageTrackSlots] = {};
    u32 event_count[2] = {};
    u32 wave_bytes[2] = {};
    u32 tile_count = 0;
    u32 cells = 0;
    // Bytes needed after conversion to the in-memory structs, which need not equal the size in the
    // file. Any change to how fill advances must be matched here.
    u32 total = 0;
};

// A damaged file: one debug line that says why, the error frame naming the
// file (once for the file), and no content.
bool refuse(i32 stage, const char* why) {
    host::debug_printf("stage %d: stage content refused (%s)\n", stage, why);
    data_file_error(stage_program_file(stage), kStageDataErrorMessage);
    return false;
}

// Records where each section lies without looking inside it. The size test comes first, so the
// header fields are not read from a buffer too short to hold them.
bool read_sections(i32 stage, const u8* bytes, u32 size, Plan& plan) {
    if (size < L::kHeaderBytes || host::load_le32(bytes) != L::kTag) return refuse(stage, "not stage content");
    if (host::load_le16(bytes + 4) != u32(stage)) return refuse(stage, "another stage's content");
    const u32 count = host::load_le16(bytes + 6);
    // Three sections, for example, need 8 + 3 * 12 = 44 bytes.
    if (u64(L::kHeaderBytes) + u64(count) * L::kSectionBytes > size) return refuse(stage, "section table");
    for (u32 i = 0; i < count; ++i) {
        const u8* entry = bytes + L::kHeaderBytes + i * L::kSectionBytes;
        const u32 kind = host::load_le16(entry), offset = host::load_le32(entry + 4), length = host::load_le32(entry + 8);
        // A pointer already set for the kind means a duplicate, which would otherwise silently
        // replace the first section.
        if (kind == 0 || kind >= L::kSectionKinds || plan.sections[kind].at) return refuse(stage, "section kind");
        // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (u64(offset) + length > size) return refuse(stage, "section past the end");
        plan.sections[kind] = {bytes + offset, length};
    }
    return true;
}

// Checks each part's contents and counts its converted size, so that fill can copy without
// repeating these checks.
bool plan_parts(i32 stage, Plan& plan) {
    for (u32 slot = 0; slot < kStageTrackSlots; ++slot) {
        const Section& s = plan.sections[L::kPathTrack + slot];
        if (!s.at) continue;
        if (s.bytes < L::kTrackHeaderBytes) return refuse(stage, "track");
        const u32 keys = host::load_le16(s.at + 2);
        // The header test above keeps the subtraction from wrapping. Three keys need 120 bytes, so
        // a section of 124 or more; bytes after the last key are ignored.
        if (u64(keys) * kSplineKeyBytes > s.bytes - L::kTrackHeaderBytes) return refuse(stage, "track keys");
        if (!spline_keys_valid(s.at + L::kTrackHeaderBytes, keys)) return refuse(stage, "track key shape or order");
        plan.track_keys[slot] = keys;
        plan.total += round4(u64(keys) * kSplineKeyBytes);
    }
    for (u32 mode = 0; mode < 2; ++mode) {
        const Section& e = plan.sections[L::kEvents0 + mode];
        if (e.at) {
            if (e.bytes % L::kEventBytes != 0) return refuse(stage, "events");
            plan.event_count[mode] = e.bytes / L::kEventBytes;
            // A section of 48 bytes holds two events and takes three records here. An empty
            // section still takes one, for the mark alone.
            plan.total += (plan.event_count[mode] + 1) * sizeof(StageEvent);  // and the end mark
        }
        const Section& w = plan.sections[L::kWaves0 + mode];
        if (w.at) {
            if (w.bytes < 4) return refuse(stage, "waves");
            const u64 links = host::load_le32(w.at);
            // The link count is held in 64 bits so a huge value cannot wrap the product. With two
            // links the scripts begin at byte 12 of the section.
            if (4 + links * 4 > w.bytes) return refuse(stage, "wave links");
            plan.wave_bytes[mode] = u32(w.bytes - 4 - links * 4);
            // A null result means the scripts pass; otherwise the text is the reason shown in the
            // debug line. It must run before fill, which writes through the listed offsets without
            // testing them.
            if (const char* why = wave_scripts_check(w.at + 4 + links * 4, plan.wave_bytes[mode], w.at + 4, u32(links)))
                return refuse(stage, why);
            plan.total += round4(plan.wave_bytes[mode]);
        }
    }
    const Section& t = plan.sections[L::kTiles];
    if (t.at) {
        if (t.bytes % L::kTileBytes != 0) return refuse(stage, "tiles");
        plan.tile_count = t.bytes / L::kTileBytes;
        plan.total += plan.tile_count * sizeof(StageTile);
    }
    if (plan.sections[L::kMap0].at || plan.sections[L::kMap1].at) {
        // The file does not carry the map's dimensions, so they come from the stage's tile layout
        // and fix the cell count for both modes.
        const StageTileLayout* layout = stage_tile_layout(stage);
        if (!layout || layout->map_width <= 0 || layout->map_height <= 0) return refuse(stage, "tile map of a stage without tiles");
        plan.cells = u32(layout->map_width * layout->map_height);
        for (u32 mode = 0; mode < 2; ++mode) {
            const Section& m = plan.sections[L::kMap0 + mode];
            if (!m.at) continue;
            // The length must match exactly: a map of 20 x 10 has 200 cells and 1600 bytes.
            if (m.bytes != plan.cells * L::kCellBytes) return refuse(stage, "tile map size");
            plan.total += plan.cells * sizeof(StageTileCell);
        }
    }
    return true;
}

// Copies the parts into the block; false when a link points outside.
bool fill(i32 stage, const Plan& plan, u8* block) {
    // The write position. Parts may be laid out in another order than they were counted, but each
    // step must equal what plan_parts added for that part, or the copy would overrun the block.
    u8* at = block;
    for (u32 slot = 0; slot < kStageTrackSlots; ++slot) {
        const Section& s = plan.sections[L::kPathTrack + slot];
        if (!s.at) continue;
        const u32 bytes = plan.track_keys[slot] * kSplineKeyBytes;
        std::memcpy(at, s.at + L::kTrackHeaderBytes, bytes);
        SplineTrack& track = g_content.tracks[slot];
        // A track without keys keeps a null pointer but still takes its last frame from the
        // header.
        track.keys = bytes ? at : nullptr;
        track.key_count = u16(plan.track_keys[slot]);
        track.last_frame = i16(host::load_le16(s.at));
        at += round4(bytes);
    }
    for (u32 mode = 0; mode < 2; ++mode) {
        const Section& e = plan.sections[L::kEvents0 + mode];
        if (!e.at) continue;
        auto* events = reinterpret_cast<StageEvent*>(at);
        for (u32 i = 0; i < plan.event_count[mode]; ++i) {
            const u8* p = e.at + i * L::kEventBytes;
            StageEvent& v = events[i];
            v.start = i16(host::load_le16(p));
            v.end = i16(host::load_le16(p + 2));
            for (u32 k = 0; k < 3; ++k) v.position[k] = i32(host::load_le32(p + 4 + 4 * k));
            v.depth_bias = i16(host::load_le16(p + 16));
            v.record = i16(host::load_le16(p + 18));
            v.model_words = i32(host::load_le32(p + 20));
        }
        events[plan.event_count[mode]] = StageEvent{-1, -1, {0, 0, 0}, 0, 0, 0};
        g_content.events[mode] = events;
        at += (plan.event_count[mode] + 1) * sizeof(StageEvent);
    }
    for (u32 mode = 0; mode < 2; ++mode) {
        const Section& w = plan.sections[L::kWaves0 + mode];
        if (!w.at) continue;
        const u32 links = host::load_le32(w.at), bytes = plan.wave_bytes[mode];
        std::memcpy(at, w.at + 4 + links * 4, bytes);
        // The scripts were checked: every listed word is a group end's
        // follow-up, holding the offset of a script of the section.
        for (u32 i = 0; i < links; ++i) {
            const u32 word_at = host::load_le32(w.at + 4 + 4 * i);
            // The word goes from an offset to an address: offset 0x40 becomes the address of the
            // copied schedule plus 0x40. This works on the copy, leaving the file's bytes
            // reusable, and a word may be converted only once, since a second pass would take the
            // address for an offset.
            host::store_le32(at + word_at, addr32(at + host::load_le32(at + word_at)));
        }
        g_content.waves[mode] = at;
        at += round4(bytes);
    }
    // Taken even without a tiles section; the tile count is then 0, so no map index passes the
    // test below and the pointer goes unused.
    auto* tiles = reinterpret_cast<StageTile*>(at);
    if (const Section& t = plan.sections[L::kTiles]; t.at) {
        for (u32 i = 0; i < plan.tile_count; ++i) {
            const u8* p = t.at + i * L::kTileBytes;
            StageTile& v = tiles[i];
            // The block's memory is not assumed to be zeroed, so fields that the file does not set
            // are cleared here.
            v = StageTile{};
            v.kind = p[0];
            for (u32 k = 0; k < 6; ++k) v.box[k] = i16(host::load_le16(p + 4 + 2 * k));
            v.model_words = host::load_le32(p + 16);
        }
        at += plan.tile_count * sizeof(StageTile);
    }
    for (u32 mode = 0; mode < 2; ++mode) {
        const Section& m = plan.sections[L::kMap0 + mode];
        if (!m.at) continue;
        auto* cells = reinterpret_cast<StageTileCell*>(at);
        for (u32 i = 0; i < plan.cells; ++i) {
            const u8* p = m.at + i * L::kCellBytes;
            const u32 index = host::load_le32(p);
            // The one check left to the copying pass. By now parts of g_content may be set, so the
            // caller must drop the content on failure.
            if (index >= plan.tile_count) return refuse(stage, "tile index");
            cells[i] = StageTileCell{.tile = &tiles[index], .depth = i16(host::load_le16(p + 4)), .unused = 0};
        }
        g_content.maps[mode] = cells;
        at += plan.cells * sizeof(StageTileCell);
    }
    return true;
}

// Frees the block and clears the pointers into it together, so none outlives its memory. It may be
// called when there is no block.
void drop_block() {
    if (g_content_block) mem_free(g_content_block.get());
    g_content_block = nullptr;
    g_content = StageContent{};
}

}  // namespace

// The cast turns a negative id into a large number, so one comparison covers both ends of the
// table.
i32 stage_program_file(i32 stage) { return u32(stage) < std::size(kProgramFiles) ? kProgramFiles[stage] : -1; }

const StageContent& stage_content_read(i32 stage, const u8* bytes, u32 size) {
    // Done before any check, so every early return below hands back an empty content, and the old
    // block is free before the new one is requested.
    drop_block();
    Plan plan;
    if (!bytes || !read_sections(stage, bytes, size, plan) || !plan_parts(stage, plan)) return g_content;
    if (plan.total == 0) return g_content;
    auto* block = static_cast<u32*>(mem_alloc_words(plan.total / 4));
    if (!block) {
        host::debug_printf("stage %d: no memory for the stage content\n", stage);
        return g_content;
    }
    // Recorded before fill runs, so that drop_block can free the block if fill fails.
    g_content_block = block;
    if (!fill(stage, plan, reinterpret_cast<u8*>(block))) drop_block();
    return g_content;
}

const StageContent& stage_content_open(i32 stage) {
    const i32 file = stage_program_file(stage);
    const u32* data = file >= 0 ? g_resource_files[file].data.get() : nullptr;
    u32 size = 0;
    // An empty file brings no content, as a missing one does, and is told
    // as a missing one is (which its load already told).
    if (data && resource_loaded_bytes(file) == 0) data_file_open_error(file);
    // The buffer must still belong to this file, and the same call supplies the size that bounds
    // the parse. Reading null bytes still frees the previous stage's content.
    if (!data || resource_file_holding(data, &size) != file) return stage_content_read(stage, nullptr, 0);
    return stage_content_read(stage, reinterpret_cast<const u8*>(data), size);
}

const StageContent& stage_content() { return g_content; }

// Never null: a missing track is an empty slot with no keys.
const SplineTrack* stage_track(StageTrackSlot slot) { return &g_content.tracks[slot]; }
// The mask keeps the index within the two modes, so mode 2 reads as mode 0.
const StageEvent* stage_events_of(u32 mode) { return g_content.events[mode & 1].get(); }
u32 stage_waves_of(u32 mode) { return g_content.waves[mode & 1].addr; }
const StageTileCell* stage_map_of(u32 mode) { return g_content.maps[mode & 1].get(); }
