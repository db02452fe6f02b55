/*
 * Combines an object's or node's matrix with an eye matrix and leaves the result as the geometry
 * unit's current rotation and translation, after loading a light matrix and back colour where
 * asked. The node forms first bring the node's world matrix up to date through its chain of
 * parents, then follow the same path as plain objects. In that chain the valid flag decides
 * everything: a set flag means the stored world matrix is used as it stands.
 */
#include "game/render/transform.h"

#include <algorithm>
#include <cassert>
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"

const Matrix g_identity_matrix = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};

namespace {

constexpr int kResolveDepthLimit = 64;

LongVector as_long(const i32 t[3]) { return LongVector{t[0], t[1], t[2]}; }

void load(const Matrix& m) {
    set_rotation(&m);
    set_translation(&m);
}

void play_precise(const Matrix* m) {
    LongVector t;
    const LongVector mt = as_long(m->t);
    apply_matrix_long(&g_eye_matrix, &mt, &t);  // E becomes the current rotation
    Matrix r;
    // Multiplies by whatever rotation is current, which is E only because of the call above. A
    // call placed between the two that loads another rotation would change the result.
    multiply_current_matrix(m, &r);
    r.t[0] = t.x + g_eye_matrix.t[0];
    r.t[1] = t.y + g_eye_matrix.t[1];
    r.t[2] = t.z + g_eye_matrix.t[2];
    load(r);
}

void play_compose(const Matrix* m) {
    Matrix r;
    compose_matrix(&g_eye_matrix, m, &r);
    load(r);
}

void world(const Matrix* m) {
    // W's translation is added before the rotation, so the rotated sum is already the full
    // translation and nothing is added to r.t afterwards.
    const LongVector sum{m->t[0] + g_world_eye_matrix.t[0], m->t[1] + g_world_eye_matrix.t[1],
                         m->t[2] + g_world_eye_matrix.t[2]};
    LongVector t;
    apply_matrix_long(&g_world_eye_matrix, &sum, &t);
    Matrix r;
    multiply_matrix(&g_world_eye_matrix, m, &r);
    r.t[0] = t.x;
    r.t[1] = t.y;
    r.t[2] = t.z;
    load(r);
}

// light matrix = lights x rotation, back colour = back.
void lights(const Matrix& light_set, const Matrix& rotation, const i16 back[3]) {
    Matrix l;
    // Folding the object's rotation into the light matrix lets the normals stay in the object's
    // own frame.
    multiply_matrix(&light_set, &rotation, &l);
    set_light_matrix(&l);
    load_back_colour(back);
}

// Indexes both tables without a check, so callers pass a level already held to 0..15.
void depth_level_lights(i32 level, const Matrix& rotation) {
    lights(g_depth_light_matrices[level], rotation, g_depth_back_colours[level]);
}

bool due(const ModelInstance* instance) { return model_instance_due(instance); }

}  // namespace

void set_translation_vector(const LongVector& t) {
    Matrix m{};
    m.t[0] = t.x;
    m.t[1] = t.y;
    m.t[2] = t.z;
    set_translation(&m);
}

// Level 7 covers z from -32 to 31 and each 64 units up lowers it by one: z = 100 gives 132 >> 6 =
// 2, so level 5. Level 0 starts at z = 416 and level 15 at z = -481 and below.
i32 depth_light_level(i32 z) { return std::clamp(7 - ((z + 32) >> 6), 0, 15); }

// The caller's scratch receives the finished light matrix, the depth set multiplied by M's
// rotation.
void depth_light_load(i32 z, const Matrix* m, Matrix* scratch) {
    const i32 level = depth_light_level(z);
    multiply_matrix(&g_depth_light_matrices[level], m, scratch);
    set_light_matrix(scratch);
    load_back_colour(g_depth_back_colours[level]);
}

// Picks the level from the object's z after K is applied, K x (M.t + K.t), rather than from M's
// own z.
void camera_light_load(const Matrix* m, Matrix* scratch) {
    const LongVector sum{m->t[0] + g_camera_matrix.t[0], m->t[1] + g_camera_matrix.t[1],
                         m->t[2] + g_camera_matrix.t[2]};
    LongVector p;
    apply_matrix_long(&g_camera_matrix, &sum, &p);
    const i32 level = depth_light_level(p.z);
    load_back_colour(g_depth_back_colours[level]);
    Matrix km;
    // Normals are turned by M and then K before the light set acts on them, so the lights work in
    // the same frame that supplied the level.
    multiply_matrix(&g_camera_matrix, m, &km);
    multiply_matrix(&g_depth_light_matrices[level], &km, scratch);
    set_light_matrix(scratch);
}

void setup_object_play(const Matrix* m) { play_precise(m); }

void setup_object_play_lit(const Matrix* m) {
    lights(g_light_matrix_play, *m, g_back_colour_play);
    play_precise(m);
}

// Differs from the _b form only in the transform, which goes through play_compose here. When the
// instance is not due, the lights already in the unit are left untouched.
void setup_object_play_lit_due(const Matrix* m, const ModelInstance* instance) {
    if (due(instance)) lights(g_light_matrix_play, *m, g_back_colour_play);
    play_compose(m);
}

void setup_object_play_lit_due_b(const Matrix* m, const ModelInstance* instance) {
    if (due(instance)) lights(g_light_matrix_play, *m, g_back_colour_play);
    play_precise(m);
}

void setup_object_play_depthlit_due(const Matrix* m, const ModelInstance* instance) {
    Matrix scratch;
    // The level depends on M's own z translation, before any eye matrix is applied.
    if (due(instance)) depth_light_load(m->t[2], m, &scratch);
    play_compose(m);
}

void setup_object_play_depthlit_due_b(const Matrix* m, const ModelInstance* instance) {
    Matrix scratch;
    if (due(instance)) depth_light_load(m->t[2], m, &scratch);
    play_precise(m);
}

void setup_object_world(const Matrix* m) { world(m); }

void setup_object_world_lit(const Matrix* m) {
    lights(g_light_matrix_world, *m, g_back_colour_world);
    world(m);
}

void setup_object_world_lit_due(const Matrix* m, const ModelInstance* instance) {
    if (due(instance)) lights(g_light_matrix_world, *m, g_back_colour_world);
    world(m);
}

void setup_object_world_camlit_due(const Matrix* m, const ModelInstance* instance) {
    Matrix scratch;
    // This replaces the current rotation while working out the depth, so world has to run after
    // it.
    if (due(instance)) camera_light_load(m, &scratch);
    world(m);
}

void setup_node_play(CoordNode* node) {
    coord_resolve(node);
    play_precise(&node->world);
}

void setup_node_play_lit(CoordNode* node) {
    // Must come first: both the lights and the transform below read node->world, which may be
    // stale until the chain is resolved.
    coord_resolve(node);
    lights(g_light_matrix_play, node->world, g_back_colour_play);
    play_precise(&node->world);
}

void setup_node_play_lit_due(CoordNode* node, const ModelInstance* instance) {
    coord_resolve(node);
    if (due(instance)) lights(g_light_matrix_play, node->world, g_back_colour_play);
    play_precise(&node->world);
}

void setup_node_play_depthlit_point_due(CoordNode* node, const ModelInstance* instance, const ShortVector* point) {
    coord_resolve(node);
    if (due(instance)) {
        LongVector r;
        apply_matrix(&node->world, point, &r);
        // The rotated point's z is taken as the geometry unit's 16-bit
        // register would hold it, saturated rather than left to overflow
        // the sum with the translation.
        const i32 z = std::clamp(r.z, -32768, 32767);
        // The level is taken at the given point instead of the node's origin. With the origin at z
        // = 100 and a rotated z of 60, the sum 160 gives level 4, where the origin alone would
        // give 5.
        depth_level_lights(depth_light_level(node->world.t[2] + z), node->world);
    }
    play_precise(&node->world);
}

// The level a caller passes indexes the sixteen depth light sets: it is
// clamped to 0..15 here, so a level from a damaged script never reads past
// the tables.
void setup_node_play_levellit_due(CoordNode* node, const ModelInstance* instance, i32 level) {
    coord_resolve(node);
    if (due(instance)) depth_level_lights(std::clamp(level, 0, 15), node->world);
    play_precise(&node->world);
}

void setup_node_world(CoordNode* node) {
    coord_resolve(node);
    world(&node->world);
}

void setup_node_world_lit(CoordNode* node) {
    coord_resolve(node);
    lights(g_light_matrix_world, node->world, g_back_colour_world);
    world(&node->world);
}

void setup_node_world_lit_due(CoordNode* node, const ModelInstance* instance) {
    coord_resolve(node);
    if (due(instance)) lights(g_light_matrix_world, node->world, g_back_colour_world);
    world(&node->world);
}

// The level is clamped to 0..15 as in setup_node_play_levellit_due.
void setup_node_world_camlit_level_due(CoordNode* node, const ModelInstance* instance, i32 level) {
    coord_resolve(node);
    if (due(instance)) {
        Matrix km;
        // The caller chooses the level, but K still enters the light matrix as it does in
        // camera_light_load.
        multiply_matrix(&g_camera_matrix, &node->world, &km);
        depth_level_lights(std::clamp(level, 0, 15), km);
    }
    world(&node->world);
}

// Neither valid nor world is written here. The node's flag must be 0 for coord_resolve to compute
// its world matrix.
void coord_init(CoordNode* parent, CoordNode* node) {
    node->parent = parent;
    node->local = g_identity_matrix;
}

// A valid node ends the climb in coord_resolve, whatever its parent is. World is a copy, so a
// later change to local reaches it only through another call.
void coord_set_root(CoordNode* node) {
    node->world = node->local;
    node->valid = 1;
}

void coord_update_world(CoordNode* node) { coord_resolve(node); }

void coord_resolve(CoordNode* node) {
    // A valid node is not checked against its ancestors. Code that moves a parent must also clear
    // the flags of the nodes below it, or they keep their old world matrices.
    if (node->valid) return;
    CoordNode* stack[kResolveDepthLimit];
    int depth = 0;
    CoordNode* n = node;
    // Climbs from the node and stacks each invalid one until a valid ancestor is met, which has to
    // happen within 64 invalid nodes.
    while (n && !n->valid && depth < kResolveDepthLimit) {
        stack[depth++] = n;
        n = n->parent.get();
    }
    assert(n && n->valid && "coordinate chain without a valid root");
    Matrix t = (n && n->valid) ? n->world : g_identity_matrix;
    while (depth > 0) {
        // Unstacks from the topmost ancestor down, so each parent is finished before its child.
        // For a valid root with children a, then b, the stack holds b, a: root x a.local is stored
        // in a, then that result x b.local in b.
        CoordNode* child = stack[--depth];
        Matrix composed;
        compose_matrix(&t, &child->local, &composed);
        t = composed;
        child->world = t;
        child->valid = 1;
    }
}
