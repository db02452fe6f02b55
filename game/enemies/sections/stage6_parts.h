// What the pieces of stage 6's structures share.
//
// Two structures fly on keyframe tracks: the carrier, with its gun pods,
// and the weapons platform, with its hatches, its pop-up turrets and the
// missile cradles its hatches load. Their children are mounted: each keeps
// its place in its structure's frame (an offset in world units and a turn
// of its own), and the structure writes its position, angles and velocity x
// into the child's header every frame (stage6_feed). The plated field's
// panels and hatches sit in the structure's face. Every piece is drawn
// from stage 6's scene file with the world lighting and may leave once a
// state of its own allows it; a lockable one, shot down, bursts before it
// drifts or ends. What any set piece could use (the lockable piece's
// start, flash, view test, draw and death, the states of steps) is in
// game/enemies/kit/section_parts.h; what only these share is here, by the
// same rule: the fields are reached by name.
#pragma once
#include <cstddef>
#include "game/enemies/kit/section_parts.h"
#include "game/play/motion/motion.h"

// Stage 6's scene file: the original mode's, and the special mode's.
inline constexpr i32 kStage6SceneFile = 203, kStage6SpecialSceneFile = 204;
// The one the carrier, its pods and the weapons platform read in this
// game's mode.
i32 stage6_scene_file();

// The destruction effect and the last blast of a shot-down part.
inline constexpr u32 kStage6PartBlast = 0x15;

// ---- Tracks and frames ---------------------------------------------------------------------------

// Evaluates a track at a frame: position in world units (x, y, z x 32).
void stage6_path_point(const SplineTrack* path, i32 frame, i32 out[3]);
// A structure on its track at the stage clock, its z moved by `z_offset`.
void stage6_track_step(EnemyRecord& e, const SplineTrack* path, i32 z_offset);
// A falling structure's step: on by its velocity, its z velocity losing
// 1/512.
void stage6_fall_step(EnemyRecord& e);
// The velocity a structure falls with: its track's step at the stage
// clock, past the track's last frame `end` the step of that frame.
void stage6_path_velocity(EnemyRecord& e, const SplineTrack* path, i32 end);

// A structure's frame written into one of its children: position and
// angles, and velocity x.
void stage6_feed(EnemyRecord& child, const EnemyRecord& structure);
// A child spawned as enemy row `row` of the stage with its parameter, at
// the structure's place and turn (stage6_feed) with velocity x 0; null
// when the pool is full.
EnemyRecord* stage6_spawn_child(u16 row, u32 parameter, const EnemyRecord& structure);

// The matrix of a part of a structure: the structure's turn and position
// (world units) composed with the part's turn and placement (world units).
Matrix stage6_part_matrix(const EnemyRecord& e, const u16 angles[3], const i32 at[3]);
// A matrix of world units as drawn: its translation >> 5.
Matrix stage6_drawn(Matrix m);

// The burst of a destroyed part (a turret, a cradle): puffs around the
// part (its world matrix) from its camera-space point `view`, by four rows;
// on its 60th count the last blast there, and true.
bool stage6_part_burst(SectionBurst* burst, const SectionBurstRow rows[4], const Matrix& part, const i32 view[3]);

// ---- Inits ---------------------------------------------------------------------------------------

namespace stage6_parts_detail {
template <class Part>
i32 open(Part& p, u32 variants, const i16* entries, i32 stride, i32 count) {
    const i32 v = section_variant(&p.header, 0, variants);
    if (v < 0) return -1;
    if (!section_models_build(&p.header, p.models, entries + v * stride, count, stage6_scene_file())) return -1;
    p.ot_bias = 0;
    return v;
}
}  // namespace stage6_parts_detail

// A mounted part's first steps: its variant (parameter bits 0-3, below
// `variants`), its models of stage 6's scene file and an ot bias of 0.
// -1 when the record has ended (no such variant, or a model failed).
// Every variant builds the same models:
template <class Part, std::size_t N>
i32 stage6_part_open(Part& p, u32 variants, const i16 (&entries)[N]) {
    return stage6_parts_detail::open(p, variants, entries, 0, i32(N));
}
// Each variant builds its row of models (one row per variant):
template <class Part, std::size_t V, std::size_t N>
i32 stage6_part_open(Part& p, const i16 (&entries)[V][N]) {
    return stage6_parts_detail::open(p, u32(V), entries[0], i32(N), i32(N));
}

// A structure's first steps: its models of stage 6's scene file, its
// track, its place at the track's frame 0, at rest and unturned, and an ot
// bias of 0. False when a model failed (the record has ended).
template <class Structure, std::size_t N>
bool stage6_structure_open(Structure& s, const i16 (&entries)[N], const SplineTrack* path) {
    EnemyRecord& e = s.header;
    if (!section_models_build(&e, s.models, entries, i32(N), stage6_scene_file())) return false;
    s.path = path;
    stage6_path_point(path, 0, e.position);
    for (int i = 0; i < 3; ++i) e.velocity[i] = e.angles[i] = 0;
    s.ot_bias = 0;
    return true;
}

// A mounted part's place in its structure's frame: the offset (world
// units), the spare word after it, and no turn of its own.
template <class Part>
void stage6_part_mount(Part& p, const i32 offset[3], i32 word) {
    for (int i = 0; i < 3; ++i) p.mount[i] = offset[i];
    p.mount[3] = word;
    for (u16& a : p.mount_angles) a = 0;
}

// A lockable piece's start (section_part_arm), not yet free to leave.
template <class Piece>
void stage6_part_arm(Piece& p, const i32 point[3], i32 hit_points, const i8* list) {
    section_part_arm(p, point, hit_points, list);
    p.may_leave = 0;
}

// ---- Frames --------------------------------------------------------------------------------------

// A bursting part's frame: once its burst (stage6_part_burst) is over, the
// wreck's list and the state `drift`.
template <class Part>
void stage6_part_wreck(Part& p, const SectionBurstRow rows[4], const Matrix& part, const i32 view[3], const i8* wreck,
                       ObjectState* drift) {
    if (!stage6_part_burst(&p.burst, rows, part, view)) return;
    p.exploding = 0;
    p.draw_cursor = wreck;
    p.header.state = drift;
}

// A structure's list by its z angle: level at 0, turned at a half turn,
// else the list of its octant (a table of eight lists).
template <class Octants>
const i8* stage6_octant_list(u16 z, const i8* level, const i8* turned, const Octants& octants) {
    return z == 0 ? level : z == 0x8000 ? turned : octants[z >> 13];
}
