// Collision shapes and the player's hit tests.
//
// An object that can be hit by the player's weapons or can hurt the player's
// ship keeps a CollisionShape in its record and submits it every frame:
// submitting clears last frame's result and, when the shape reaches the
// player's plane (z = 0), appends an entry to the frame's shape buffer. The
// collision pass walks the buffer at the end of the stage update and writes
// the results back; owners read them in their next run. World units
// throughout (5 fraction bits).
//
// The point and segment tests against player 1's hit rectangles are what
// enemy shots use directly.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/ptr32.h"
#include "host/types.h"

struct CoordNode;

enum ShapeType : u8 {
    kShapeBox = 0,
    kShapeSphere = 1,
    kShapeMatrixPolygons = 2,
    kShapeNodePolygons = 3,
    kShapePoint = 4,
    kShapeChainLong = 5,   // points of three i32 (world units)
    kShapeChainShort = 6,  // points of three i16 (geometry units)
    kShapeTypeCount = 7,
};

// CollisionShape::flags.
inline constexpr u8 kShapeNoHoming = 0x02;        // never a homing target
inline constexpr u8 kShapeDealsContact = 0x08;    // deals contact damage to other shapes
inline constexpr u8 kShapeTakesContact = 0x10;    // takes contact damage from kShapeDealsContact
inline constexpr u8 kShapeNoWeaponTest = 0x20;    // not tested against the player's weapons
inline constexpr u8 kShapeNoBodyTest = 0x40;      // not tested against the player's body
inline constexpr u8 kShapeArmoured = 0x80;        // weapon hits register but deal no damage

// CollisionShape::result: bit n hit by player n's weapon, bit 2 + n touched
// player n's body, bits 4-5 16 x the special attack's answer, bit 6 took
// contact damage.
inline constexpr u8 kShapeHitWeapon1 = 0x01;
inline constexpr u8 kShapeHitBody1 = 0x04;
inline constexpr u8 kShapeHitContact = 0x40;

// The polygons of an enemy kind's shape: each a convex region of the
// player's plane bounded by one plane per edge. An edge names its vertex by
// its byte offset in the table of transformed vertices (8 bytes a vertex).
struct CollisionEdge {
    i16 nx, ny, nz;     // the edge plane's normal, 4.12
    u16 vertex_offset;
};
static_assert(sizeof(CollisionEdge) == 8);
struct CollisionPolygon {
    i32 vertex_count;
    Ptr32<const ShortVector> vertices;
    i32 edge_count;
    Ptr32<const CollisionEdge> edges;
};
static_assert(sizeof(CollisionPolygon) == 16);
struct CollisionPolygonList {
    i32 count;
    CollisionPolygon polygons[1];  // count of them
};

struct CollisionShape {
    u8 type;
    u8 flags;
    u8 result;          // cleared at every submit
    u8 contact_damage;  // 10 from the box and sphere set-ups
    i32 damage;         // received this frame; cleared at every submit
    // The per-type part. Addresses are plain 32-bit words here (a union
    // holds no member with a constructor).
    union {
        struct {
            i32 x, y, z;           // the corner, kept current by the owner
            i32 width, height, depth;
        } box;
        struct {
            u32 position;  // the owner's position (three i32)
            i32 radius;
            i32 radius2;   // radius^2 >> 10
        } sphere;
        struct {
            u32 matrix;    // a Matrix
            u32 polygons;  // a CollisionPolygonList
        } matrix_polygons;
        struct {
            u32 node;      // a CoordNode
            u32 polygons;  // a CollisionPolygonList
        } node_polygons;
        struct {
            u32 position;  // the owner's position (three i32)
        } point;
        struct {
            u32 first;          // point array (0: none)
            u16 first_stride;   // bytes
            i16 first_segments;
            u32 second;
            u16 second_stride;
            i16 second_segments;
        } chain;
    };
};
static_assert(sizeof(CollisionShape) == 32 && offsetof(CollisionShape, damage) == 4 &&
              offsetof(CollisionShape, box) == 8);

// The frame's shape buffer: entries of a u32 shape address and per-type
// data (4, 24, 4, 16, 4, 4, 4 bytes by type).
inline constexpr u32 kShapeBufferSize = 2048;
inline constexpr u32 kShapeEntrySizes[kShapeTypeCount] = {4, 24, 4, 16, 4, 4, 4};
struct ShapeBuffer {
    u8 bytes[kShapeBufferSize];
    u32 used;
};
extern ShapeBuffer g_shape_buffer;

// A sphere's entry: the circle the plane z = 0 cuts from it.
struct SphereEntry {
    u32 shape;
    i32 left;       // x - r
    i32 width;      // 2r
    i32 top;        // y - r
    i32 cut_radius; // world units
    i32 cut_radius2;  // geometry units squared
};
static_assert(sizeof(SphereEntry) == 24);

void shape_init_box(CollisionShape* shape, i32 width, i32 height, i32 depth);
void shape_init_sphere(CollisionShape* shape, const LongVector* position, i32 radius);
void shape_init_matrix_points(CollisionShape* shape, const Matrix* matrix, const CollisionPolygonList* polygons);
void shape_init_node_points(CollisionShape* shape, const CoordNode* node, const CollisionPolygonList* polygons);
// A chain of i32 points: never a homing target, no weapon test, armoured.
void shape_init_type5(CollisionShape* shape, u16 stride);

void shape_submit_box(CollisionShape* shape);
void shape_submit_sphere(CollisionShape* shape);
void shape_submit_matrix_points(CollisionShape* shape);
void shape_submit_simple(CollisionShape* shape);
void shape_submit_node_points(CollisionShape* shape);

void shape_buffer_reset();
// Reserves n bytes and stores the shape's address: the entry, or null (the
// shape is not tested this frame) when used + n would exceed 2,047.
u8* shape_buffer_append(CollisionShape* shape, u32 n);

// The two step sizes (geometry units) of the beam's search through polygon
// shapes; 128 and 16 by default.
struct CollisionPointSizes {
    i32 coarse, fine;
};
extern CollisionPointSizes g_collision_point_sizes;
void collision_set_point_sizes(i32 coarse, i32 fine);

// Player tests. A body contact sets bit 1 of player 1's hit flags and gives
// 4 << player index; with a special attack running, 16 x its point test is
// ORed in.
inline constexpr u8 kPlayerHitBody = 0x02;
u32 point_in_player_rect(const LongVector* point);
u32 point_hits_player(const LongVector* point);
// The rectangle test only within 1,024 of the plane.
u32 point_hits_player_near(const LongVector* point);
u32 segment_hits_player_rect(const LongVector* a, const LongVector* b);
u32 segment_hits_player(const LongVector* a, const LongVector* b);
// The rectangle test only with both ends within 1,024 of the plane; the
// trails reach it through their hook.
i32 segment_hits_player_near(const LongVector* a, const LongVector* b);

// The segment a-b against a rectangle (corner, size; half open at the far
// side) and against a circle (centre, radius^2 in geometry units), on the
// plane z = 0.
bool segment_meets_rect(const LongVector* a, const LongVector* b, i32 x, i32 y, i32 width, i32 height);
bool segment_meets_circle(const LongVector* a, const LongVector* b, i32 cx, i32 cy, i32 radius2);
