// Scene line objects: wireframes of flat or gouraud lines and poly-lines of
// two to four points, opaque or behind a draw-mode packet that makes them
// semi-transparent, built once from a SceneLineList and drawn frame after
// frame by one of the two walks of the builders (scene_prims.h).
//
// SceneLineList, as stored (little-endian, offsets from the list's start):
//   0   u8  not read          1  u8 relocated flag (0 as stored, then 1)
//   2   u16 entry count n     4  u32 packet-area words (sum over the groups
//                                    of 1 + records x record words)
//   8   u32 offset of the primitive stream
//   12  n x {u32 info, u32 offset of the entry's vertex list}
//   the stream: per entry its groups, each a u32 header (kind << 16 |
//   record count) and the records' source words (scene_prims.h kinds);
//   the vertex lists: ShortVectors.
// Info word: bits 0-7 group count, 8-15 vertex count, bit 31 the entry's
// vertices take cue factors (all vertices do here).
// The offsets are turned into addresses in place on first use, so a list
// must lie in 32-bit-addressable memory.
//
// SceneLineBuffer (words): n, the packet area's address, n x {info,
// vertex-list address}, then the packet area: per group its header, per
// record the packet of buffer 0, the packet of buffer 1 and the index word.
// A packet is {tag (length << 24 until linked), colours and xy words}; the
// semi kinds' packets begin with a draw-mode packet {tag, 0xE1000600 | mode
// byte} whose tag points at the line. A group of a kind above 17 (not part
// of the format) keeps its header and has no records in either the stream
// or the buffer; the walks and the fade step over it.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/scene/scene_prims.h"
#include "host/ptr32.h"
#include "host/types.h"

struct SceneLineList {
    u8 unused;
    u8 relocated;
    u16 entry_count;
    u32 packet_words;
    u32 stream;  // offset, then address
    // n entries follow
};
static_assert(sizeof(SceneLineList) == 12);

inline constexpr u32 kSceneInfoGroupMask = 0xFF;
inline constexpr u32 kSceneInfoCued = 0x80000000u;
inline u32 scene_info_groups(u32 info) { return info & 0xFF; }
inline u32 scene_info_vertices(u32 info) { return (info >> 8) & 0xFF; }

// The handle a scene slot keeps for its line object.
struct SceneLineInstance {
    Ptr32<SceneLineList> list;
    Ptr32<u32> buffer;   // null while unbuilt
    u8 refresh_flags;    // (1 << phase) | 0x80 at init
    i8 fog_state;        // -1 nearer than the fog, 0 inside, 1 beyond
    u16 pad;
};
static_assert(sizeof(SceneLineInstance) == 12);

// The tables a scene copy draws its line objects with.
struct SceneLineTables {
    const ScenePrimitiveTable* plain;
    const ScenePrimitiveTable* relit;
};

// Shared by both copies.
void scene_line_object_assign_phase(SceneLineInstance* instance);
void scene_line_list_relocate(SceneLineList* list);

// Each copy's operations take the arguments of these and use its tables.
u32* scene_line_object_init(SceneLineInstance* instance, SceneLineList* list, u32* memory);
u32* scene_line_object_build(SceneLineInstance* instance, SceneLineList* list, u32* memory);
// 1 built, 0 no memory (instance.buffer null, the next draw tries again).
i32 scene_line_object_build_lazy(SceneLineInstance* instance, SceneLineList* list);
u32 scene_line_list_buffer_words(SceneLineList* list);
void scene_line_object_draw(SceneLineInstance* instance, const SceneBox* box);
void scene_line_object_draw_plain(SceneLineInstance* instance);
void scene_line_object_draw_relit(SceneLineInstance* instance);
// colour: red, green, blue; factor 4.12 (0 the source colours, 4096 the
// colour). Writes the colours of one buffer's packets.
void scene_line_object_fade(SceneLineInstance* instance, u32 buffer_index, const u8* colour, i16 factor);

u32* scene_line_object_init_copy2(SceneLineInstance* instance, SceneLineList* list, u32* memory);
u32* scene_line_object_build_copy2(SceneLineInstance* instance, SceneLineList* list, u32* memory);
i32 scene_line_object_build_lazy_copy2(SceneLineInstance* instance, SceneLineList* list);
u32 scene_line_list_buffer_words_copy2(SceneLineList* list);
void scene_line_object_draw_copy2(SceneLineInstance* instance, const SceneBox* box);
void scene_line_object_draw_plain_copy2(SceneLineInstance* instance);
void scene_line_object_draw_relit_copy2(SceneLineInstance* instance);
void scene_line_object_fade_copy2(SceneLineInstance* instance, u32 buffer_index, const u8* colour, i16 factor);

// The bodies, with a copy's tables.
void scene_line_object_draw_with(SceneLineInstance* instance, const SceneBox* box, const SceneLineTables& tables);
void scene_line_object_walk(SceneLineInstance* instance, const ScenePrimitiveTable& table, bool relit);

// The built-in lists of the corridor: L1 (35 vertices, sixteen lines and a
// closed outline) and L2 (28 vertices, fourteen lines).
SceneLineList* scene_list_l1();
SceneLineList* scene_list_l2();
