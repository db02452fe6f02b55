/*
 * Moves the structures of stage 6 along their keyframe tracks or lets them fall, and keeps mounted
 * children in step with them. Track points are multiplied by 32 into world units, and stage6_drawn
 * takes that factor out again for drawing. A child receives its structure's position and angles
 * through stage6_feed, and stage6_part_matrix puts its own offset and turn on top.
 */
#include "game/enemies/sections/stage6_parts.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"

i32 stage6_scene_file() { return g_game_mode != 0 ? kStage6SpecialSceneFile : kStage6SceneFile; }

void stage6_path_point(const SplineTrack* path, i32 frame, i32 out[3]) {
    i32 r[6];
    keyframe_spline_eval(path, i16(frame), r);
    for (int i = 0; i < 3; ++i) out[i] = r[i] * 32;
}

void stage6_track_step(EnemyRecord& e, const SplineTrack* path, i32 z_offset) {
    stage6_path_point(path, g_stage_clock, e.position);
    e.position[2] += z_offset;
}

// The position moves by the old velocity before z slows. The shift rounds down: 5120 loses 10, a
// positive speed below 512 loses nothing, and a negative one still creeps to 0.
void stage6_fall_step(EnemyRecord& e) {
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    e.velocity[2] -= e.velocity[2] >> 9;
}

void stage6_path_velocity(EnemyRecord& e, const SplineTrack* path, i32 end) {
    const i32 at = std::min<i32>(g_stage_clock, end);
    i32 now[3], before[3];
    stage6_path_point(path, at, now);
    stage6_path_point(path, at - 1, before);
    for (int i = 0; i < 3; ++i) e.velocity[i] = now[i] - before[i];
}

void stage6_feed(EnemyRecord& child, const EnemyRecord& structure) {
    for (int i = 0; i < 3; ++i) {
        child.position[i] = structure.position[i];
        child.angles[i] = structure.angles[i];
    }
    child.velocity[0] = structure.velocity[0];
}

EnemyRecord* stage6_spawn_child(u16 row, u32 parameter, const EnemyRecord& structure) {
    EnemyRecord* c = spawn_enemy(stage_type_id(row));
    if (c == nullptr) return nullptr;
    c->parameter = parameter;
    stage6_feed(*c, structure);
    c->velocity[0] = 0;
    return c;
}

// The placement is turned by the structure alone; the part's own angles change its facing, not its
// place. Angles drop from 65536 to 4096 units a turn, so 0x4000 becomes 1024.
Matrix stage6_part_matrix(const EnemyRecord& e, const u16 angles[3], const i32 at[3]) {
    Matrix o{}, r{}, out{};
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &o);
    rot_matrix_zyx(angles[2] >> 4, angles[1] >> 4, angles[0] >> 4, &r);
    multiply_matrix(&o, &r, &out);
    section_point(o, e.position, at, out.t);
    return out;
}

Matrix stage6_drawn(Matrix m) {
    for (i32& t : m.t) t >>= 5;
    return m;
}

bool stage6_part_burst(SectionBurst* burst, const SectionBurstRow rows[4], const Matrix& part, const i32 view[3]) {
    const BurstStyle style{rows, 4, -1, 127, 0x7ff, 0, kStage6PartBlast, 0x80000000u | kStage6PartBlast, false, 60,
                           nullptr};
    Matrix turn{};
    multiply_matrix(&g_camera_matrix, &part, &turn);
    const LongVector origin{view[0], view[1], view[2]};
    if (section_burst_step(burst, style, turn, origin, nullptr) != BurstTick::kEnd) return false;
    const LongVector zero{};
    spawn_effect_at(kStage6PartBlast, &origin, &zero, 0x1800, 0);
    return true;
}
