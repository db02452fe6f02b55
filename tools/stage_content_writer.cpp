/*
 * Turns a stage description into one binary file. Each part that is present is first serialised to
 * its own byte vector; the sizes of these then fix the offsets in the section table, and the
 * bodies follow in the same order. Wave scripts need an extra step, because their links hold
 * offsets known only once all scripts are laid out.
 */
#include "tools/stage_content_writer.h"

#include <utility>
#include "host/le_bytes.h"

namespace tools {

using namespace stage_layout;

namespace {

std::vector<u8> track_bytes(const StageTrackDesc& t) {
    std::vector<u8> out;
    // Zero counts as a given last frame; a negative value selects the last key's frame, or 0 when
    // there are no keys.
    const i32 last = t.last_frame >= 0 ? t.last_frame : t.keys.empty() ? 0 : t.keys.back().frame;
    host::append_le16(out, u32(last));
    host::append_le16(out, u32(t.keys.size()));
    const std::vector<u8> keys = write_spline_keys(t.keys);
    out.insert(out.end(), keys.begin(), keys.end());
    return out;
}

std::vector<u8> event_bytes(const std::vector<StageEventDesc>& events) {
    std::vector<u8> out;
    for (const StageEventDesc& e : events) {
        host::append_le16(out, u32(e.start));
        host::append_le16(out, u32(e.end));
        host::append_le32(out, u32(e.x));
        host::append_le32(out, u32(e.y));
        host::append_le32(out, u32(e.z));
        host::append_le16(out, u32(e.depth_bias));
        host::append_le16(out, u32(e.record));
        host::append_le32(out, u32(e.model_words));
    }
    return out;
}

std::vector<u8> wave_bytes(const StageWavesDesc& w) {
    std::vector<u32> starts;
    std::vector<u8> area;
    for (const std::vector<u8>& script : w.scripts) {
        // Each start is taken after the previous script was padded, so every script begins on a
        // word boundary.
        starts.push_back(u32(area.size()));
        area.insert(area.end(), script.begin(), script.end());
        while (area.size() % 4) area.push_back(0);
    }
    std::vector<u8> out;
    host::append_le32(out, u32(w.links.size()));
    for (const StageWaveLink& l : w.links) {
        // With scripts of 10 and 8 bytes the starts are 0 and 12. A link {0, 4, 1} lists offset 4
        // and stores 12 there. Both values count from the start of the script area, not of the
        // section, and a script index out of range throws.
        const u32 at = starts.at(l.script) + l.at;
        host::append_le32(out, at);
        host::store_le32(area, at, starts.at(l.target));
    }
    // The area is appended only now, after the links have overwritten their words in it.
    out.insert(out.end(), area.begin(), area.end());
    return out;
}

std::vector<u8> tile_bytes(const std::vector<StageTileDesc>& tiles) {
    std::vector<u8> out;
    for (const StageTileDesc& t : tiles) {
        out.push_back(t.kind);
        // Three zero bytes bring the box to offset 4; with the trailing zero word a tile fills its
        // 24 bytes.
        out.insert(out.end(), 3, 0);
        for (i16 b : t.box) host::append_le16(out, u32(b));
        host::append_le32(out, t.model_words);
        host::append_le32(out, 0);
    }
    return out;
}

std::vector<u8> cell_bytes(const std::vector<StageCellDesc>& cells) {
    std::vector<u8> out;
    for (const StageCellDesc& c : cells) {
        host::append_le32(out, c.tile);
        host::append_le16(out, u32(c.depth));
        host::append_le16(out, 0);
    }
    return out;
}

}  // namespace

std::vector<u8> write_stage_content(const StageContentDesc& desc) {
    std::vector<std::pair<u16, std::vector<u8>>> sections;
    // Presence decides, not content: an empty list that is set still gets a section, with length
    // 0.
    if (desc.path) sections.emplace_back(kPathTrack, track_bytes(*desc.path));
    if (desc.eye) sections.emplace_back(kEyeTrack, track_bytes(*desc.eye));
    if (desc.third) sections.emplace_back(kThirdTrack, track_bytes(*desc.third));
    for (u16 mode = 0; mode < 2; ++mode) {
        // Adding the mode works only while the two kinds of each pair stay consecutive in the
        // enum.
        if (desc.events[mode]) sections.emplace_back(u16(kEvents0 + mode), event_bytes(*desc.events[mode]));
        if (desc.waves[mode]) sections.emplace_back(u16(kWaves0 + mode), wave_bytes(*desc.waves[mode]));
    }
    if (desc.tiles) sections.emplace_back(kTiles, tile_bytes(*desc.tiles));
    for (u16 mode = 0; mode < 2; ++mode)
        if (desc.maps[mode]) sections.emplace_back(u16(kMap0 + mode), cell_bytes(*desc.maps[mode]));

    std::vector<u8> out;
    host::append_le32(out, kTag);
    host::append_le16(out, desc.stage);
    host::append_le16(out, u32(sections.size()));
    u32 offset = kHeaderBytes + u32(sections.size()) * kSectionBytes;
    for (const auto& [kind, bytes] : sections) {
        host::append_le16(out, kind);
        host::append_le16(out, 0);
        host::append_le32(out, offset);
        host::append_le32(out, u32(bytes.size()));
        // The table keeps the unpadded length, while the offset advances by whole words. With two
        // sections the first starts at 32; if it has 10 bytes, the second starts at 44.
        offset += u32(bytes.size() + 3) & ~3u;
    }
    // The order and the padding must match the loop above, or the stored offsets miss their
    // bodies. Padding by the total size agrees with it because the header and table fill whole
    // words.
    for (const auto& [kind, bytes] : sections) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        while (out.size() % 4) out.push_back(0);
    }
    return out;
}

}  // namespace tools
