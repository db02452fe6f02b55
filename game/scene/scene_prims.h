// The leaf operations of the corridor scenes: the per-kind builders that
// turn one group of scene line records into positioned, depth-sorted and
// (on re-lit frames) depth-cued line packets, the vertex-list transforms
// that feed them, and the box screen test of cells, parts, line objects and
// background cells.
//
// A walk (scene_lines.h) fills g_scene_context, transforms an entry's
// vertex list into its vertex entries and hands each group's records to the
// builder of the group's kind. Builders never reject a primitive: every
// record is linked every frame at ot[average depth >> depth shift]; the
// opaque kinds (0..8) at the head of the entry, the semi-transparent ones
// (9..17) as their draw-mode packet followed by the line. A two-point line
// is sorted by average_depth3(d0, d1, d1).
//
// Re-lit builders also write the colours, into both buffers' packets:
// each colour is the source colour depth-cued toward the far colour loaded
// in the geometry unit (fog_blend); flat kinds by the fog factor of the
// primitive's average depth, gouraud kinds by each point's cue word.
//
// The code exists once for both scene copies: the copies' plain and re-lit
// tables held the same builders, so one of each serves them.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

// The extent per axis in model units: v = {x0, x1, y0, y1, z0, z1}.
struct SceneBox {
    i16 v[6];
};
static_assert(sizeof(SceneBox) == 12);

// One projected vertex of the current entry.
struct SceneVertexEntry {
    u32 screen_xy;  // the packet's xy word
    u32 depth;      // screen depth 0..65535
    u32 cue;        // g_fog_table[depth >> 6]
};
static_assert(sizeof(SceneVertexEntry) == 12);

// Vertex indexes are bytes, so an entry has at most 256 addressable points.
inline constexpr u32 kSceneVertexEntries = 256;

struct SceneDrawContext {
    Ptr32<PacketTag> ot;
    u16 depth_shift;
    u16 buffer_index;
    Ptr32<const u32> source;  // re-lit walk: the next group header of the list's stream
    u32 last_depth;           // average depth of the last primitive built
    SceneVertexEntry vertices[kSceneVertexEntries];
};
static_assert(offsetof(SceneDrawContext, source) == 8 && offsetof(SceneDrawContext, vertices) == 16);

extern SceneDrawContext g_scene_context;

// ---- Line kinds ------------------------------------------------------------

inline constexpr u32 kSceneLineKinds = 18;
inline constexpr u32 kSceneSemiKinds = 9;   // kinds 9..17 are 0..8 behind a draw-mode packet
inline constexpr u32 kSceneDrawModeWord = 0xE1000600u;  // OR the record's mode byte

enum class SceneColours : u8 { kFlat, kOnePerPoint, kOwnPerPoint };

struct SceneKindRow {
    u8 points;          // 2, 3 or 4
    bool gouraud;       // the packet has a colour word per point
    SceneColours colours;
    u8 source_words;    // record words in the list's stream
    u8 packet_words;    // one buffer's packet, draw-mode packet included
    u8 record_words;    // in the packet area: two packets and the index word
    u8 mode_word;       // source word whose byte 3 is the mode byte (semi kinds)
};
inline constexpr SceneKindRow g_scene_kinds[kSceneLineKinds] = {
    // points, gouraud, colours, source words, packet words, record words, mode word
    {2, false, SceneColours::kFlat, 2, 4, 9, 0},          {3, false, SceneColours::kFlat, 2, 6, 13, 0},
    {4, false, SceneColours::kFlat, 2, 7, 15, 0},         {2, true, SceneColours::kOnePerPoint, 2, 5, 11, 0},
    {3, true, SceneColours::kOnePerPoint, 2, 8, 17, 0},   {4, true, SceneColours::kOnePerPoint, 2, 10, 21, 0},
    {2, true, SceneColours::kOwnPerPoint, 3, 5, 11, 0},   {3, true, SceneColours::kOwnPerPoint, 4, 8, 17, 0},
    {4, true, SceneColours::kOwnPerPoint, 5, 10, 21, 0},  {2, false, SceneColours::kFlat, 2, 6, 13, 1},
    {3, false, SceneColours::kFlat, 2, 8, 17, 1},         {4, false, SceneColours::kFlat, 3, 9, 19, 2},
    {2, true, SceneColours::kOnePerPoint, 2, 7, 15, 1},   {3, true, SceneColours::kOnePerPoint, 2, 10, 21, 1},
    {4, true, SceneColours::kOnePerPoint, 3, 12, 25, 2},  {2, true, SceneColours::kOwnPerPoint, 3, 7, 15, 1},
    {3, true, SceneColours::kOwnPerPoint, 4, 10, 21, 1},  {4, true, SceneColours::kOwnPerPoint, 5, 12, 25, 1},
};
constexpr bool scene_kinds_consistent() {
    for (const SceneKindRow& r : g_scene_kinds)
        if (r.record_words != 2 * r.packet_words + 1) return false;
    return true;
}
static_assert(scene_kinds_consistent());

inline bool scene_kind_semi(u32 kind) { return kind >= kSceneSemiKinds; }
// Word of point k's screen position and colour in the line packet (after
// the draw-mode packet of the semi kinds).
inline u32 scene_xy_word(const SceneKindRow& k, u32 point) { return k.gouraud ? 2 + 2 * point : 2 + point; }
inline u32 scene_colour_word(const SceneKindRow& k, u32 point) { return k.gouraud ? 1 + 2 * point : 1; }

// ---- Builders ----------------------------------------------------------------

// (context, records, count) -> the address after the count records.
using SceneBuilder = u32*(SceneDrawContext* context, u32* records, u32 count);

struct ScenePrimitiveTable {
    SceneBuilder* entries[kSceneLineKinds];
};
extern const ScenePrimitiveTable g_scene_plain_table;
extern const ScenePrimitiveTable g_scene_relit_table;

template <u32 Kind, bool Relit>
u32* scene_build(SceneDrawContext* context, u32* records, u32 count);

inline constexpr auto& scene_build_plain_f2 = scene_build<0, false>;
inline constexpr auto& scene_build_plain_f3 = scene_build<1, false>;
inline constexpr auto& scene_build_plain_f4 = scene_build<2, false>;
inline constexpr auto& scene_build_plain_g2 = scene_build<3, false>;
inline constexpr auto& scene_build_plain_g3 = scene_build<4, false>;
inline constexpr auto& scene_build_plain_g4 = scene_build<5, false>;
inline constexpr auto& scene_build_plain_f2_st = scene_build<9, false>;
inline constexpr auto& scene_build_plain_f3_st = scene_build<10, false>;
inline constexpr auto& scene_build_plain_f4_st = scene_build<11, false>;
inline constexpr auto& scene_build_plain_g2_st = scene_build<12, false>;
inline constexpr auto& scene_build_plain_g3_st = scene_build<13, false>;
inline constexpr auto& scene_build_plain_g4_st = scene_build<14, false>;

inline constexpr auto& scene_build_relit_f2 = scene_build<0, true>;
inline constexpr auto& scene_build_relit_f3 = scene_build<1, true>;
inline constexpr auto& scene_build_relit_f4 = scene_build<2, true>;
inline constexpr auto& scene_build_relit_g2 = scene_build<3, true>;
inline constexpr auto& scene_build_relit_g3 = scene_build<4, true>;
inline constexpr auto& scene_build_relit_g4 = scene_build<5, true>;
inline constexpr auto& scene_build_relit_g2_colours = scene_build<6, true>;
inline constexpr auto& scene_build_relit_g3_colours = scene_build<7, true>;
inline constexpr auto& scene_build_relit_g4_colours = scene_build<8, true>;
inline constexpr auto& scene_build_relit_f2_st = scene_build<9, true>;
inline constexpr auto& scene_build_relit_f3_st = scene_build<10, true>;
inline constexpr auto& scene_build_relit_f4_st = scene_build<11, true>;
inline constexpr auto& scene_build_relit_g2_st = scene_build<12, true>;
inline constexpr auto& scene_build_relit_g3_st = scene_build<13, true>;
inline constexpr auto& scene_build_relit_g4_st = scene_build<14, true>;
inline constexpr auto& scene_build_relit_g2_colours_st = scene_build<15, true>;
inline constexpr auto& scene_build_relit_g3_colours_st = scene_build<16, true>;
inline constexpr auto& scene_build_relit_g4_colours_st = scene_build<17, true>;

// ---- Vertices and boxes --------------------------------------------------------

// Projects count vertices under the current transform: three at a time, a
// remainder of one singly and of two as a triple that repeats the last
// vertex. Every entry gets its cue word, so the gouraud builders of the
// re-lit table always read a factor of its own depth.
void scene_vertices_transform(const ShortVector* vertices, u32 count, SceneVertexEntry* out);
// The same (the cue words are always computed).
void scene_vertices_transform_cued(const ShortVector* vertices, u32 count, SceneVertexEntry* out);
// The same with the cue words from another 1024-entry depth table.
void scene_vertices_transform_with(const ShortVector* vertices, u32 count, SceneVertexEntry* out, const u16* table);

// 1 when the box, under the current transform, reaches into the window
// -160..160 x -120..120 with a depth below depth_limit and a largest depth
// of at least 1; 0 when not, or when a projection's flag word has a bit of
// flag_mask.
i32 scene_box_on_screen(const SceneBox* box, i32 depth_limit, u32 flag_mask);
// The smallest and largest screen depth of the box's corners.
void scene_box_depths(const SceneBox* box, i32* nearest, i32* farthest);
