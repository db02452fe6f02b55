// Transform set-up before a model draw, and the coordinate hierarchy of
// multi-part objects.
//
// M is the object's matrix (rotation 4.12, translation in geometry units);
// E = g_eye_matrix (playfield objects), W = g_world_eye_matrix (world
// objects), K = g_camera_matrix.
//   play, precise:  translation = E x M.t (64-bit) + E.t; rotation = E x M
//   play, compose:  compose_matrix(E, M): M.t taken as 16-bit values
//   world:          translation = W x (M.t + W.t); rotation = W x M
// Lights (loaded first, so the unit holds the object's transform after the
// call): playfield set, world set or a depth level, each light matrix
// multiplied by M's rotation. The *_due forms load lights only when the
// instance is due for re-lighting this frame.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/render/model.h"
#include "host/ptr32.h"

// A node of a multi-part object: world = parent's world composed with local,
// resolved lazily, parent first.
struct CoordNode {
    u32 valid;                 // 1 when world is up to date
    Ptr32<CoordNode> parent;   // null at a root
    Matrix local;
    Matrix world;
};
static_assert(sizeof(CoordNode) == 72 && offsetof(CoordNode, local) == 8 && offsetof(CoordNode, world) == 40);

extern const Matrix g_identity_matrix;

// The geometry unit's current translation := t (the rotation stays).
void set_translation_vector(const LongVector& t);

void setup_object_play(const Matrix* m);
void setup_object_play_lit(const Matrix* m);
void setup_object_play_lit_due(const Matrix* m, const ModelInstance* instance);
void setup_object_play_lit_due_b(const Matrix* m, const ModelInstance* instance);
void setup_object_play_depthlit_due(const Matrix* m, const ModelInstance* instance);
void setup_object_play_depthlit_due_b(const Matrix* m, const ModelInstance* instance);
void setup_object_world(const Matrix* m);
void setup_object_world_lit(const Matrix* m);
void setup_object_world_lit_due(const Matrix* m, const ModelInstance* instance);
void setup_object_world_camlit_due(const Matrix* m, const ModelInstance* instance);

void setup_node_play(CoordNode* node);
void setup_node_play_lit(CoordNode* node);
void setup_node_play_lit_due(CoordNode* node, const ModelInstance* instance);
void setup_node_play_depthlit_point_due(CoordNode* node, const ModelInstance* instance, const ShortVector* point);
void setup_node_play_levellit_due(CoordNode* node, const ModelInstance* instance, i32 level);
void setup_node_world(CoordNode* node);
void setup_node_world_lit(CoordNode* node);
void setup_node_world_lit_due(CoordNode* node, const ModelInstance* instance);
void setup_node_world_camlit_level_due(CoordNode* node, const ModelInstance* instance, i32 level);

// clamp(7 - ((z + 32) >> 6), 0, 15): higher points get lower levels.
i32 depth_light_level(i32 z);
void depth_light_load(i32 z, const Matrix* m, Matrix* scratch);
void camera_light_load(const Matrix* m, Matrix* scratch);

void coord_init(CoordNode* parent, CoordNode* node);
void coord_set_root(CoordNode* node);
void coord_update_world(CoordNode* node);
// Resolves the node and its invalid ancestors, up to the first valid one.
// A chain that ends without a valid root is resolved from the identity
// (and asserts in debug builds).
void coord_resolve(CoordNode* node);
