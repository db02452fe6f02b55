// Per-primitive lists derived from a built model instance (copied layout),
// for effects that treat a model as a cloud of separate polygons: a
// centroid list, on which faded drawing (fade.h) keeps each primitive's fade
// value, and a debris list, one piece per primitive with its vertices
// transformed and re-centred, drawn one by one. Both point into the
// instance's packet buffer (its slots and packets are reused, not copied),
// so the instance must stay built while a list is in use. Lists are one
// mem_alloc_words block each; their owner frees them with mem_free.
//
// CentroidList, 2 + g + 5p words: group count g, primitive count p, g
// addresses (group i's first record), then the p records in group and slot
// order. DebrisList, 1 + 13p words: piece count, then the pieces.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/render/model.h"
#include "host/ptr32.h"

struct CentroidRecord {
    i16 x, y, z;      // mean of the slot's vertex copies, model coordinates
    u8 state;         // 2 after a build or a reset; then 1 crossed, 0 not
    u8 code_bits;     // GPU code & 3 of the slot's buffer-0 packet
    i32 crossing_x;   // where the fade value last crossed 65536
    i32 crossing_y;
    i32 fade_value;
};
static_assert(sizeof(CentroidRecord) == 20 && offsetof(CentroidRecord, state) == 6 &&
              offsetof(CentroidRecord, crossing_x) == 8 && offsetof(CentroidRecord, fade_value) == 16);

struct CentroidList {
    u32 group_count;
    u32 primitive_count;
    // Then group_count addresses and primitive_count records.
    Ptr32<CentroidRecord>* groups() { return reinterpret_cast<Ptr32<CentroidRecord>*>(this + 1); }
    CentroidRecord* records() { return reinterpret_cast<CentroidRecord*>(groups() + group_count); }
};
static_assert(sizeof(CentroidList) == 8);

inline constexpr u8 kCentroidFresh = 2;

struct DebrisPiece {
    i16 kind;                // the slot's packet form, 0..7
    i16 pad;
    i32 centroid[3];         // mean of the transformed vertices
    Ptr32<u32> slot;         // the primitive's slot in the instance's buffer
    ShortVector vertices[4]; // transformed vertex - centroid, low 16 bits; the fourth for quadrilaterals
};
static_assert(sizeof(DebrisPiece) == 52 && offsetof(DebrisPiece, centroid) == 4 &&
              offsetof(DebrisPiece, slot) == 16 && offsetof(DebrisPiece, vertices) == 20);

struct DebrisList {
    u32 piece_count;
    DebrisPiece* pieces() { return reinterpret_cast<DebrisPiece*>(this + 1); }
};

// Sum of the group counts of the instance's buffer (0 without one).
u32 model_primitive_count(const ModelInstance* instance);
// g + 5p + 2, and p through the out argument.
u32 centroid_list_words(const ModelInstance* instance, u32* primitive_count);
// Null when memory is short or the instance is unbuilt or not in the copied
// layout (a partial list is freed).
CentroidList* model_build_centroid_list(const ModelInstance* instance);
// Every record's state = 2, so the next projection reports no crossing.
void centroid_list_set_mode(CentroidList* list);
// Each vertex copy through `matrix` (rotation and translation), re-centred
// on the piece's centroid. Null as above.
DebrisList* model_build_debris(const ModelInstance* instance, const Matrix* matrix);
// Projects the piece's vertices with the current transform into its slot's
// packet of g_packet_buffer_index and links it at entry d >> 2 of
// g_current_ot when 22 <= d <= 16382 (d = the last vertex's screen depth
// / 4). No error or facing test: pieces are seen from both sides.
void debris_piece_draw(DebrisPiece* piece);
