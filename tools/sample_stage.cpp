#include "tools/sample_stage.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include "tools/model_writer.h"
#include "tools/sample/stage06_path.h"
#include "tools/sample_models.h"
#include "tools/sample_waves.h"
#include "tools/stage_content_writer.h"

namespace tools {

using namespace sample_stage;

namespace sample_stage {

// Stage 6 plays low over its structure (tools/sample/stage06_path.h).
constexpr i32 kStage6FieldDepth = sample_stage6::kGround;
// Stage 5 begins low over its structure (the twin-gun turrets' world
// height, -230,400 world units, plus their view box's top), and far enough
// back that the turrets are still ahead when their wait ends and their
// heads have turned.
constexpr i32 kStage5StructureDepth = -230400 / 32 + 1152;
constexpr u16 kStage5LowFrames = 420;
// The ending's scene (stage 10): the sprite screen plays its path in three
// passes, 360 + 420 + 121 frames; the last ends at its last frame.
constexpr i32 kEndingSceneFrames = 901;
constexpr i32 kStage5StartBehind = 5600;

// Program files, model banks and object-record counts by stage, transcribed
// from the documented stage tables; lengths from the stage scripts (the
// frame each script hands over or ends at).
const StageRow kStages[kStageCount] = {
    {1, 37, {65, 66}, kLastFrame, 46, 0, 0, {rgb(48, 96, 224), rgb(224, 160, 48)}, Scenery::kPosts},
    {2, 44, {127, 128}, 5040, 52, 0, 0, {rgb(200, 120, 60), rgb(90, 160, 80)}, Scenery::kPosts},
    {3, 45, {142, 143}, 5160, 27, 0, 0, {rgb(120, 90, 160), rgb(80, 140, 170)}, Scenery::kPosts},
    {4, 46, {164, 164}, 5460, 63, 0, 0, {rgb(180, 170, 80), rgb(150, 70, 60)}, Scenery::kPosts},
    {5, 47, {182, 183}, 6000, 50, 0, 0, {rgb(60, 150, 170), rgb(200, 200, 220)}, Scenery::kPosts, kStage5StructureDepth,
     kStage5LowFrames, kStage5StartBehind},
    {6, 48, {203, 204}, 5220, 33, 0, 0, {rgb(170, 60, 90), rgb(220, 140, 60), rgb(56, 62, 80), rgb(70, 76, 96)},
     Scenery::kPosts, kStage6FieldDepth},
    {8, 49, {210, 210}, 320, 47, 0, 0, {rgb(200, 200, 200), rgb(90, 90, 120), rgb(40, 60, 70), rgb(30, 46, 56)},
     Scenery::kPosts},
    {9, 50, {0, 0}, 0, 0, 0, 0, {0, 0}, Scenery::kNone},
    {10, 52, {33, 33}, kEndingSceneFrames, 17, 0, 0, {rgb(230, 230, 240), rgb(120, 160, 220)}, Scenery::kPosts},
    {12, 38, {72, 73}, 0, 50, 3, 9600, {rgb(70, 90, 110), rgb(50, 60, 80)}, Scenery::kTiles},
    {13, 39, {79, 80}, 0, 50, 3, 8000, {rgb(120, 70, 60), rgb(80, 50, 50)}, Scenery::kTiles},
    {14, 40, {86, 86}, 0, 50, 1, 4096, {rgb(90, 110, 70), rgb(60, 70, 50)}, Scenery::kTiles},
    {15, 41, {93, 93}, 5700, 7, 0, 0, {rgb(80, 160, 180), rgb(40, 90, 120)}, Scenery::kPosts},
    {16, 42, {99, 100}, 0, 50, 3, 9600, {rgb(60, 100, 90), rgb(40, 70, 60)}, Scenery::kTiles},
    {19, 43, {0, 0}, 0, 0, 0, 0, {0, 0}, Scenery::kNone},
};

const StageRow* stage_row(u16 stage) {
    for (const StageRow& r : kStages)
        if (r.stage == stage) return &r;
    return nullptr;
}

}  // namespace sample_stage

namespace {

SplineKeyDesc key(u16 frame, i32 x, i32 y, i32 z, i32 pitch = 0) {
    SplineKeyDesc k;
    k.channels[0] = x;
    k.channels[1] = y;
    k.channels[2] = z;
    k.channels[3] = pitch;
    k.linear = true;
    k.frame = frame;
    return k;
}

// ---- Stage 2's underground and stage 4's serpent -------------------------------------------

// A stretch where the camera leaves the level path to pass kinds that fly
// at fixed places of their stage's world; the path takes it up again after
// the last key (unless that is the stage's last frame).
struct DetourKey {
    u16 frame;
    i32 x, y, z;
};
// Stage 2: the camera turns off to x -20,800, comes up to the sliding
// gate in the ground (y 11,520) as it opens (frames 2,600-2,720), dives
// through it down to the hatch ship's bay (the ship of path set 0 stops
// left of the line at y 16,720, z -7,440 at frame 3,030) and goes on down
// the slope, under the bursting capsule (preset 0 at y 27,488, z -13,989,
// opening at frame 4,090), to where the fragments it releases some 4,000
// further on fall through the playfield (they burst on leaving it), and
// holds back while they fly.
constexpr DetourKey kStage2Underground[] = {
    {2400, -20800, 3600, 300},     {2760, -20800, 9600, 300},     {2900, -20800, 12400, -6900},
    {3400, -20800, 14800, -7140},  {3800, -20800, 22000, -14000}, {4000, -20800, 27488, -15000},
    {4127, -20800, 30900, -15290}, {4400, -20800, 31300, -15320}, {5040, -20800, 33300, -15600},
};
// Stage 4: the serpent's first course starts at (9,472, 117,600) just
// above the surface plane (z 18,944) and winds right over 175 frames:
// the camera rises to fly behind it over the surface, then drops back to
// the level path.
constexpr DetourKey kStage4Serpent[] = {
    {2250, 11000, 113000, 19400},
    {2480, 11000, 116000, 19400},
};

struct Detour {
    u16 stage;
    const DetourKey* keys;
    u32 count;
};
constexpr Detour kDetours[] = {
    {2, kStage2Underground, std::size(kStage2Underground)},
    {4, kStage4Serpent, std::size(kStage4Serpent)},
};

// ---- Posts ------------------------------------------------------------------------

// A path that starts low stays there for kLowFrames, then climbs until kClimbEnd.
constexpr u16 kLowFrames = 240, kClimbEnd = 300;
constexpr i32 kPostSide = 1700, kPostHeight = 420, kEyeHeight = 300, kEyePitch = -576;
// A post is shown from a little before it comes near until it is passed.
constexpr i32 kShowAhead = 6000, kShowBehind = 2000;
// Stage 6's and stage 8's deck plates (half their depth) and the records
// they take in turn; stage 8's gates, their spacing and records.
constexpr i32 kDeckHalf = 2600, kDeckRecords = 8;
constexpr i32 kGateHalf = 2200, kGateHeight = 1400, kGateSpacing = 3200, kGateRecords = 4;

// The bank's models of a posts stage: a pillar in each colour, and a
// pillar with a cap; model words of each.
std::vector<ModelObjectDesc> post_model(u32 colour, bool capped) {
    MeshBuilder m;
    m.tapered_box({0, 0, kPostHeight / 2}, {120, 120, kPostHeight / 2}, 4, colour);
    if (capped) m.box({0, 0, kPostHeight + 40}, {170, 170, 40}, rgb(230, 230, 230));
    return {m.object()};
}

struct BankModels {
    std::vector<u8> bytes;
    std::vector<i32> words;  // model words of each model, from the bank's entry 0
};

// A bank of models: one kept block, entry 0 its word 1. The models of the
// stage's kinds that read the bank (sample_section_models) stand at their
// entries first; the scenery's models follow them.
BankModels bank_of(const std::vector<std::vector<ModelObjectDesc>>& models, u32 file = 0) {
    std::vector<std::pair<u32, std::vector<u8>>> blocks;
    BankModels b;
    u32 word = sample_models_layout::kKeptTagWords;
    for (const auto& [entry, objects] : sample_section_models(file)) {
        const std::vector<u8> bytes = write_model(objects);
        blocks.emplace_back(entry + 1, bytes);
        word = std::max(word, entry + 1 + u32(bytes.size() + 3) / 4);
    }
    std::sort(blocks.begin(), blocks.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& m : models) {
        std::vector<u8> bytes = write_model(m);
        blocks.emplace_back(word, bytes);
        b.words.push_back(i32(word) - 1);
        word += u32(bytes.size() + 3) / 4;
    }
    b.bytes = kept_words_file(blocks);
    return b;
}

// A deck plate: a chequer of small faces (the drawing drops polygons that
// reach far off the screen, so a wide plate is many small ones).
std::vector<ModelObjectDesc> deck_model(u32 colour, u32 other) {
    constexpr i32 kCells = 6, kCell = 2 * kDeckHalf / kCells, kAcross = 3 * kCells;
    MeshBuilder m;
    for (i32 r = 0; r < kCells; ++r)
        for (i32 c = 0; c < kAcross; ++c) {
            const i32 x0 = -kAcross / 2 * kCell + c * kCell, y0 = -kDeckHalf + r * kCell;
            m.face({{x0, y0, 0}, {x0 + kCell, y0, 0}, {x0 + kCell, y0 + kCell, 0}, {x0, y0 + kCell, 0}},
                   (r + c) & 1 ? other : colour);
        }
    return {m.object()};
}

// Stage 8's gates: an arch over the path.
std::vector<ModelObjectDesc> gate_model(u32 colour, u32 beam) {
    MeshBuilder m;
    for (const i32 side : {-1, 1}) m.tapered_box({side * kGateHalf, 0, kGateHeight / 2}, {160, 160, kGateHeight / 2}, 2, colour);
    m.box({0, 0, kGateHeight + 80}, {kGateHalf + 200, 200, 80}, beam);
    return {m.object()};
}

BankModels posts_bank(const StageRow& row) {
    std::vector<std::vector<ModelObjectDesc>> models = {post_model(row.colours[0], false),
                                                        post_model(row.colours[1], false),
                                                        post_model(row.colours[0], true)};
    if (row.stage == 6 || row.stage == 8) {
        models.push_back(deck_model(row.colours[2], row.colours[3]));
        models.push_back(deck_model(row.colours[3], row.colours[2]));
    }
    if (row.stage == 8) models.push_back(gate_model(row.colours[0], row.colours[1]));
    return bank_of(models, row.banks[0]);
}

// Where the camera's path runs under the posts: its point (geometry units,
// z the ground the posts stand on) at a frame, over frames 0..last.
struct GroundPath {
    i32 last;
    sample_stage6::PathKey (*at)(i32 frame);
    i32 ground;
};

// The last frame at which the path has not passed y (0 when it starts past
// it); beyond its end, at the pace of its last frame.
i32 frame_at(const GroundPath& path, i32 y) {
    const i32 end_y = path.at(path.last).y;
    if (y >= end_y) return path.last + (y - end_y) / std::max(1, end_y - path.at(path.last - 1).y);
    i32 f = 0;
    while (f < path.last && path.at(f + 1).y <= y) ++f;
    return f;
}

// Posts on both sides of the path, records taken in turn (from `first`):
// few enough posts are shown at once that a record is free again when its
// turn comes.
std::vector<StageEventDesc> posts(const StageRow& row, const BankModels& bank, const GroundPath& path) {
    const i32 in_turn = std::min<i32>(row.records, 24) & ~1;
    const i32 shown_span = kShowAhead + kShowBehind;
    const i32 spacing = std::max(1600, 2 * shown_span / std::max(in_turn - 2, 2) + 1);
    std::vector<StageEventDesc> events;
    const i32 y0 = path.at(0).y, path_end = path.at(path.last).y;
    for (i32 i = 0;; ++i) {
        const i32 y = y0 + 2000 + i * spacing;
        if (y > path_end + kShowAhead) break;
        const i32 start = frame_at(path, y - kShowAhead), end = frame_at(path, y + kShowBehind);
        const i32 x = path.at(std::min(frame_at(path, y), path.last)).x;
        for (i32 side = 0; side < 2; ++side) {
            StageEventDesc e;
            e.start = i16(std::max(start, 0));
            e.end = i16(std::min(end, 32767));
            e.x = x + (side ? kPostSide : -kPostSide);
            e.y = y;
            e.z = path.ground;
            e.record = i16((2 * i + side) % in_turn);
            e.model_words = bank.words[i % 4 == 3 ? 2 : (i + side) & 1];
            events.push_back(e);
        }
    }
    return events;
}

// Stage 6's deck under its low path: wide plates of its structure, shown
// as they come near, in records after the posts'.
std::vector<StageEventDesc> deck(const BankModels& bank, const GroundPath& path, i16 first_record) {
    std::vector<StageEventDesc> events;
    const i32 y0 = path.at(0).y - kDeckHalf, path_end = path.at(path.last).y;
    for (i32 i = 0;; ++i) {
        const i32 y = y0 + i * 2 * kDeckHalf;
        if (y > path_end + kShowAhead) break;
        StageEventDesc e;
        e.start = i16(std::max(frame_at(path, y - kDeckHalf - kShowAhead), 0));
        e.end = i16(std::min(frame_at(path, y + kDeckHalf + kShowBehind), 32767));
        e.x = path.at(std::min(frame_at(path, y), path.last)).x;
        e.y = y;
        e.z = path.ground;
        e.record = i16(first_record + i % kDeckRecords);
        e.model_words = bank.words[3 + (i & 1)];
        events.push_back(e);
    }
    return events;
}

// Stage 8's gates along its path, in records after the deck's.
std::vector<StageEventDesc> gates(const BankModels& bank, const GroundPath& path, i16 first_record) {
    std::vector<StageEventDesc> events;
    const i32 path_end = path.at(path.last).y;
    for (i32 i = 0;; ++i) {
        const i32 y = 3000 + i * kGateSpacing;
        if (y > path_end + kShowAhead) break;
        StageEventDesc e;
        e.start = i16(std::max(frame_at(path, y - kShowAhead), 0));
        e.end = i16(std::min(frame_at(path, y + kShowBehind), 32767));
        e.x = path.at(std::min(frame_at(path, y), path.last)).x;
        e.y = y;
        e.z = path.ground;
        e.record = i16(first_record + i % kGateRecords);
        e.model_words = bank.words[5];
        events.push_back(e);
    }
    return events;
}

sample_stage6::PathKey level_at(i32 frame) { return {u16(frame), 0, frame * kStep}; }

// ---- Tiles ------------------------------------------------------------------------

// A floor plate of the cell's size in one of the colours, one with a
// block on it.
BankModels tiles_bank(const StageRow& row) {
    const i32 c = row.cell, h = c / 2;
    auto plate = [&](u32 colour, bool block) {
        MeshBuilder m;
        m.face({{0, 0, 0}, {c, 0, 0}, {c, c, 0}, {0, c, 0}}, colour);
        m.box({h, h, 40}, {h - 200, h - 200, 40}, colour);
        if (block) m.tapered_box({h, h, 80 + c / 8}, {c / 8, c / 8, c / 8}, 3, rgb(200, 200, 210));
        return std::vector<ModelObjectDesc>{m.object()};
    };
    return bank_of({plate(row.colours[0], false), plate(row.colours[1], false), plate(row.colours[1], true)});
}

std::vector<StageTileDesc> tiles(const StageRow& row, const BankModels& bank) {
    std::vector<StageTileDesc> out;
    for (const i32 words : bank.words) {
        StageTileDesc t;
        t.kind = 1;
        const i16 top = i16(80 + row.cell / 4);
        const i16 box[6] = {0, row.cell, 0, row.cell, 0, top};
        std::copy(std::begin(box), std::end(box), t.box);
        t.model_words = u32(words);
        out.push_back(t);
    }
    return out;
}

// A chequer of the two plates, with a block on the middle cell.
std::vector<StageCellDesc> tile_map(const StageRow& row) {
    std::vector<StageCellDesc> cells;
    const i32 n = row.map_size;
    for (i32 r = 0; r < n; ++r)
        for (i32 c = 0; c < n; ++c) {
            const bool middle = n > 1 && r == n / 2 && c == n / 2;
            cells.push_back({middle ? 2u : u32((r + c) & 1), 0});
        }
    return cells;
}

BankModels bank_for(const StageRow& row) {
    switch (row.scenery) {
    case Scenery::kPosts: return posts_bank(row);
    case Scenery::kTiles: return tiles_bank(row);
    case Scenery::kNone: break;
    }
    return {};
}

}  // namespace

std::vector<u8> sample_stage_content(u16 stage) {
    StageContentDesc desc;
    desc.stage = stage;
    const StageRow* row = stage_row(stage);
    if (!row) return write_stage_content(desc);
    const BankModels bank = bank_for(*row);
    if (row->scenery == Scenery::kPosts) {
        // The path runs level at kEyeHeight above the ground the posts stand on.
        if (stage == 6) {
            // Low over its structure, then up with the carrier and the platform.
            namespace s6 = sample_stage6;
            const i32 low = s6::kGround + s6::kEyeHeight;
            std::vector<SplineKeyDesc> keys;
            for (const s6::PathKey& k : s6::kLowPath) keys.push_back(key(k.frame, k.x, k.y, low));
            for (const s6::FollowKey& f : s6::kFollow)
                keys.push_back(key(f.frame, s6::kFollowX, s6::kFollowY, f.z + s6::kFollowAbove));
            keys.push_back(key(u16(row->frames), s6::kFollowX, s6::kFollowY,
                               s6::kFollow[std::size(s6::kFollow) - 1].z + s6::kFollowAbove));
            desc.path = StageTrackDesc{keys, -1};
        } else if (stage == 10) {
            // Behind the craft and its cradle at the origin, rising with them.
            desc.path = StageTrackDesc{{key(0, 0, -4200, 500), key(420, 900, -3800, 900), key(720, -600, -4400, 3200),
                                        key(u16(row->frames), 0, -5200, 6400)},
                                       -1};
        } else if (row->start_depth != 0) {
            // Low over the first stretch, then up to the level path.
            const i32 low = row->start_depth + kEyeHeight;
            const u16 low_frames = row->low_frames != 0 ? row->low_frames : kLowFrames;
            const u16 climb_end = u16(low_frames + kClimbEnd - kLowFrames);
            const i32 behind = row->start_behind;
            desc.path = StageTrackDesc{{key(0, 0, -behind, low), key(low_frames, 0, low_frames * kStep - behind, low),
                                        key(climb_end, 0, climb_end * kStep, kEyeHeight),
                                        key(u16(row->frames), 0, row->frames * kStep, kEyeHeight)},
                                       -1};
        } else {
            // The level path, leaving it for a detour where the stage has one.
            auto level = [](u16 frame) { return key(frame, 0, frame * kStep, kEyeHeight); };
            std::vector<SplineKeyDesc> keys = {level(0)};
            for (const Detour& d : kDetours) {
                if (d.stage != stage) continue;
                keys.push_back(level(u16(d.keys[0].frame - 1)));
                for (u32 k = 0; k < d.count; ++k) keys.push_back(key(d.keys[k].frame, d.keys[k].x, d.keys[k].y, d.keys[k].z));
                if (d.keys[d.count - 1].frame >= row->frames) break;
                keys.push_back(level(u16(d.keys[d.count - 1].frame + 1)));
            }
            if (keys.back().frame < row->frames) keys.push_back(level(u16(row->frames)));
            desc.path = StageTrackDesc{keys, -1};
        }
        desc.eye = StageTrackDesc{{key(0, 0, 0, 0, kEyePitch)}, row->frames};
        desc.third = StageTrackDesc{{key(0, 0, 0, 0)}, row->frames};
        std::vector<StageEventDesc> events;
        if (stage == 6) {
            namespace s6 = sample_stage6;
            const GroundPath low{s6::kLowPath[std::size(s6::kLowPath) - 1].frame, s6::low_path_at, s6::kSurface};
            events = posts(*row, bank, low);
            const std::vector<StageEventDesc> plates = deck(bank, low, 24);
            events.insert(events.end(), plates.begin(), plates.end());
            // The event list is read in the order of its start frames.
            std::stable_sort(events.begin(), events.end(),
                             [](const StageEventDesc& a, const StageEventDesc& b) { return a.start < b.start; });
        } else {
            const GroundPath level{row->frames, level_at, 0};
            events = posts(*row, bank, level);
            if (stage == 8) {
                for (const std::vector<StageEventDesc>& more : {deck(bank, level, 24), gates(bank, level, 32)})
                    events.insert(events.end(), more.begin(), more.end());
                std::stable_sort(events.begin(), events.end(),
                                 [](const StageEventDesc& a, const StageEventDesc& b) { return a.start < b.start; });
            }
        }
        for (u32 mode = 0; mode < 2; ++mode) {
            desc.events[mode] = events;
            if (const std::vector<u8> waves = sample_wave_schedule(stage, i32(mode)); !waves.empty())
                desc.waves[mode] = StageWavesDesc{{waves}, {}};
        }
    } else if (row->scenery == Scenery::kTiles) {
        desc.tiles = tiles(*row, bank);
        desc.maps[0] = desc.maps[1] = tile_map(*row);
    }
    return write_stage_content(desc);
}

std::vector<u8> sample_stage_bank(u16 stage) {
    const StageRow* row = stage_row(stage);
    return row ? bank_for(*row).bytes : std::vector<u8>{};
}

bool sample_stage_file(u32 file, std::vector<u8>& out) {
    for (const StageRow& row : kStages) {
        if (file == row.program_file) {
            out = sample_stage_content(row.stage);
            return true;
        }
        if (row.scenery != Scenery::kNone && (file == row.banks[0] || file == row.banks[1])) {
            out = sample_stage_bank(row.stage);
            return true;
        }
    }
    return false;
}

}  // namespace tools
