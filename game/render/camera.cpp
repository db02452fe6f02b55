/*
 * Builds the frame's view and light matrices from the camera state and converts screen points back
 * to the playfield. camera_update runs the steps in a fixed order: unit copies, sideways follow,
 * camera and eye matrices, pan limits, motion and finally the lights, which are turned by the new
 * camera matrices. The light setters just store values and mark g_light_dirty; lights_update does
 * the work and clears the marks. The screen conversions read the pitch and distance in use that
 * the last camera_update left, so they lag behind later changes to the state.
 */
#include "game/render/camera.h"

#include <algorithm>
#include "game/render/fog.h"
#include "game/render/rotation.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"
#include "game/runtime/game_state.h"

CameraState g_camera_state;
Matrix& g_camera_rotation = g_camera_state.rotation;
Matrix g_camera_matrix;
Matrix g_eye_matrix;
Matrix g_world_eye_matrix;

Matrix g_light_matrix_world;
Matrix g_light_matrix_play;
i16 g_back_colour_world[3];
i16 g_back_colour_play[3];
Matrix g_light_colour_matrix;
u8 g_light_dirty = 0;
// In mode 2 the world lights are turned into play space on each update; in mode 1 the play lights
// are turned into world space when directions are marked; another value converts neither.
u8 g_light_mode = 2;
u8 g_light_mode_seen = 0;
Matrix g_depth_light_matrices[16];
i16 g_depth_back_colours[16][3];

const i16 g_default_light_dirs[3][4] = {{100, 100, -100, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
const i16 g_default_light_colours[3][4] = {{4096, 4096, 4096, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

namespace {

constexpr i32 kProjectionDistance = 176;
// The divisors are 16.16 fixed point: 40 at rest and 20 just after the target changed, so the
// camera follows faster at first.
constexpr i32 kFollowDivisorRest = 0x280000;
constexpr i32 kFollowDivisorChanged = 0x140000;

CameraState& C = g_camera_state;

// Rows and colours are stored as 16-bit values.
using gte::low16;

// The eye rotation E (or its inverse) by the eye order switch.
void eye_rotation(Matrix* e, bool inverse) {
    const i32 p = C.eye_pitch, e1 = C.eye_angles[0], e2 = C.eye_angles[1];
    // With the switch at 1 the inverse is made from the negated angles in reversed axis order, so
    // no matrix has to be inverted. A change to one call has to be mirrored in the other.
    if (C.eye_order_switch == 1) {
        if (inverse)
            rot_matrix_yxz(e1, p - 2048, e2, e);
        else
            rot_matrix_zxy(-e2, 2048 - p, -e1, e);
    } else if (inverse) {
        rot_matrix_xz(p - 2048, e1, e);
        rotate_matrix_z(e2, e);
    } else {
        rot_matrix_xz(2048 - p, -e2, e);
        rotate_matrix_z(-e1, e);
    }
}

// E x (offset x, (-offset y) >> 5, (-offset z) >> 5) + (0, 0, eye distance),
// the offset components taken as 16-bit values.
LongVector eye_translation(const Matrix& e, i32 offset_x_gu) {
    // x comes in as an argument so that the pan limits can be worked out without touching the eye
    // offset in the state.
    const ShortVector v{low16(offset_x_gu), low16((-C.eye_offset[1]) >> 5), low16((-C.eye_offset[2]) >> 5), 0};
    LongVector t;
    apply_matrix(&e, &v, &t);
    t.z += C.eye_distance_gu;
    return t;
}

// Camera rotation x (E^-1 x eye translation) - (position >> 5).
LongVector world_eye_translation(const Matrix& inverse, const LongVector& eye_t) {
    LongVector a, b;
    apply_matrix_long(&inverse, &eye_t, &a);
    apply_matrix_long(&g_camera_rotation, &a, &b);
    return LongVector{b.x - C.position_gu[0], b.y - C.position_gu[1], b.z - C.position_gu[2]};
}

void store(i32 out[3], const LongVector& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

i16 saturate16(i32 v, u32 bit) { return i16(gte::clamp(v, -32768, 32767, bit)); }

}  // namespace

void load_back_colour(const i16 c[3]) {
    g_geometry_registers.RBK = c[0];
    g_geometry_registers.GBK = c[1];
    g_geometry_registers.BBK = c[2];
}

void load_eye_matrix() {
    set_rotation(&g_eye_matrix);
    set_translation(&g_eye_matrix);
}

// This matrix's t is an offset in world axes, to be added to a point before the rotation, so it
// must not go into the translation registers; they get zero.
void load_world_eye_rotation() {
    static const Matrix kNoTranslation{};
    set_rotation(&g_world_eye_matrix);
    set_translation(&kNoTranslation);
}

void camera_lights_reset() {
    set_projection_distance(kProjectionDistance);
    fog_reset();
    C.view_width = 49152;
    C.follow_value = 0;
    C.follow_target = 0;
    C.follow_divisor = kFollowDivisorRest;
    C.eye_offset[0] = C.eye_offset[1] = C.eye_offset[2] = 0;
    C.eye_pitch = 448;
    C.eye_order_switch = 0;
    C.alternative_view = 0;
    g_light_dirty = 0;
    // 0 differs from the mode 2 set below, so the next lights_update rebuilds directions and back
    // colours.
    g_light_mode_seen = 0;
    set_light_directions(g_default_light_dirs, 3328);
    set_back_colour(768, 768, 768);
    g_light_mode = 2;
    // Last, because it runs camera_update, which needs the view width, pitch and light marks set
    // above.
    camera_reset();
}

void camera_reset() {
    for (int i = 0; i < 3; ++i) {
        C.position[i] = 0;
        C.angles[i] = 0;
        // Zeroed along with the position, so the update below sees no motion from the jump to the
        // origin.
        C.previous_position[i] = 0;
    }
    C.camera_order_switch = 0;
    C.eye_angles[0] = C.eye_angles[1] = 0;
    C.eye_distance = 45056;
    set_light_colours(g_default_light_colours);
    camera_update();
}

void camera_update() {
    // 1-2. Geometry-unit copies and the pitch and distance in use.
    for (int i = 0; i < 3; ++i) C.position_gu[i] = C.position[i] >> 5;
    C.eye_distance_gu = C.eye_distance >> 5;
    // The alternative view changes just the pitch and distance used by the follow and the screen
    // conversions; the eye matrix below is still built from eye_pitch and eye_distance.
    if (C.alternative_view == 1) {
        C.pitch_in_use = C.alternative_pitch;
        C.distance_in_use = C.alternative_distance >> 5;
    } else {
        C.pitch_in_use = C.eye_pitch;
        C.distance_in_use = C.eye_distance >> 5;
    }
    // With the reset values, pitch 448 and distance 1408, the eye stands at height about -893 and
    // depth about 1088.
    C.eye_height = -((fixed_sin(C.pitch_in_use) * C.distance_in_use) / 4096);
    C.eye_depth = (fixed_cos(C.pitch_in_use) * C.distance_in_use) / 4096;

    // 3-4. The horizontal follow.
    if (g_input_freeze != 1) camera_follow_update();
    C.eye_offset_x_gu = C.eye_offset[0] >> 5;

    // 5-6. Camera matrix and camera rotation.
    const i32 ax = C.angles[0], ay = C.angles[1], az = C.angles[2];
    // Each pair of calls uses negated angles in reversed order, so the camera rotation undoes the
    // camera matrix. Both branches must keep that, as the world-eye translation depends on it.
    if (C.camera_order_switch == 1) {
        rot_matrix_yxz(-ay, -ax, -az, &g_camera_matrix);
        rot_matrix_zxy(az, ax, ay, &g_camera_rotation);
    } else {
        rot_matrix_xyz(-ax, -ay, -az, &g_camera_matrix);
        rot_matrix_zyx(az, ay, ax, &g_camera_rotation);
    }
    for (int i = 0; i < 3; ++i) {
        g_camera_matrix.t[i] = -C.position_gu[i];
        g_camera_rotation.t[i] = C.position_gu[i];
    }

    // 7. Eye matrix.
    Matrix e{};
    eye_rotation(&e, false);
    const LongVector eye_t = eye_translation(e, (-C.eye_offset[0]) >> 5);
    g_eye_matrix = e;
    store(g_eye_matrix.t, eye_t);

    // 8. World-eye matrix.
    Matrix inverse{};
    eye_rotation(&inverse, true);
    multiply_matrix(&e, &g_camera_matrix, &g_world_eye_matrix);
    store(g_world_eye_matrix.t, world_eye_translation(inverse, eye_t));

    // 9. Translations at the two pan limits.
    store(C.pan_left_translation,
          world_eye_translation(inverse, eye_translation(e, -((-C.pan_range) >> 5))));
    store(C.pan_right_translation, world_eye_translation(inverse, eye_translation(e, -(C.pan_range >> 5))));

    // Both calls turn vectors by the camera matrices, so they follow the matrix set-up.
    camera_motion_update();
    lights_update();
}

CameraHooks g_camera_hooks;

void camera_follow_update() {
    // Half the visible width at the playfield's y -736, in geometry units; times 32 gives world
    // units. With the reset values h is 855, and the pan range is 49152 - 27360 + 4096 = 25888.
    const i32 h = playfield_unproject_x(160, -736, 0, 0);
    C.pan_range = C.view_width - 32 * h + 4096;

    i32 x = 0;
    i32 t = 0;
    const i32 width8 = C.view_width >> 3;
    const bool active = g_camera_hooks.follow_player1 && g_camera_hooks.follow_player1(&x);
    // Scales the player's x to the pan range. The extra 5120 overshoots on purpose of the clamp
    // below, so the camera reaches its limit before the player reaches the edge of the view.
    // Without a player to follow, the target is the centre.
    if (active && width8 != 0) t = i32((i64(C.pan_range) + 5120) * (x >> 3) / width8);

    // While the target holds still, the divisor closes a sixteenth of its gap to 40 per call: 20,
    // then 21.25, and so on. The target is compared and stored unclamped.
    if (t == C.follow_target)
        C.follow_divisor += (kFollowDivisorRest - C.follow_divisor) / 16;
    else
        C.follow_divisor = kFollowDivisorChanged;
    C.follow_target = t;

    const i32 range = std::max(C.pan_range, 0);
    t = std::clamp(t, -range, range);
    const i32 d = t - C.follow_value;
    const i32 divisor = std::max(C.follow_divisor >> 16, 1);
    // A step is 16 to 736 towards the target, and the max or min against t stops it from
    // overshooting. A gap of 4000 with divisor 20 moves (4000 + 768) / 20 = 238.
    if (d < 0) {
        const i32 step = std::clamp((d - 768) / divisor, -736, -16);
        C.follow_value = std::max(C.follow_value + step, t);
    } else {
        const i32 step = std::clamp((d + 768) / divisor, 16, 736);
        C.follow_value = std::min(C.follow_value + step, t);
    }
    C.eye_offset[0] = C.follow_value;
}

void camera_motion_update() {
    for (int i = 0; i < 3; ++i) C.motion[i] = C.position[i] - C.previous_position[i];
    const LongVector m{C.motion[0], C.motion[1], C.motion[2]};
    LongVector r;
    apply_matrix_long(&g_camera_matrix, &m, &r);
    store(C.motion_camera, r);
    // Stored last, as the difference above needs the old position.
    for (int i = 0; i < 3; ++i) C.previous_position[i] = C.position[i];
}

void lights_update() {
    if (g_light_mode != g_light_mode_seen) {
        g_light_mode_seen = g_light_mode;
        g_light_dirty |= kLightDirtyDirections | kLightDirtyBack;
    }
    if (g_light_dirty & kLightDirtyColours) set_light_color_matrix(&g_light_colour_matrix);
    // Mode 2 converts even without a mark, because the camera may have turned since the last
    // update. The builds below read the play-space values and so come after the conversion.
    if (g_light_mode == 2)
        lights_world_to_play();
    else if (g_light_mode == 1 && (g_light_dirty & kLightDirtyDirections))
        lights_play_to_world();
    if (g_light_mode == 2 || (g_light_dirty & kLightDirtyDirections)) depth_light_matrices_build();
    if (g_light_dirty & kLightDirtyBack) depth_back_colours_build();
    g_light_dirty = 0;
}

namespace {

// Each light row of from turned by via into to; the back colour copied.
void lights_convert(const Matrix& via, const Matrix& from, const i16 from_back[3], Matrix& to, i16 to_back[3]) {
    for (int r = 0; r < 3; ++r) {
        const ShortVector row{from.m[r][0], from.m[r][1], from.m[r][2], 0};
        LongVector out;
        apply_matrix(&via, &row, &out);
        to.m[r][0] = low16(out.x);
        to.m[r][1] = low16(out.y);
        to.m[r][2] = low16(out.z);
    }
    for (int i = 0; i < 3; ++i) to_back[i] = from_back[i];
}

}  // namespace

void lights_world_to_play() {
    lights_convert(g_camera_matrix, g_light_matrix_world, g_back_colour_world, g_light_matrix_play,
                   g_back_colour_play);
}

void lights_play_to_world() {
    lights_convert(g_camera_rotation, g_light_matrix_play, g_back_colour_play, g_light_matrix_world,
                   g_back_colour_world);
}

void depth_light_matrices_build() {
    const u32 bits[3] = {GeoFlag::kIr1, GeoFlag::kIr2, GeoFlag::kIr3};
    for (int level = 0; level < 16; ++level) {
        Matrix& m = g_depth_light_matrices[level];
        if (level == 7) {
            m = g_light_matrix_play;
            continue;
        }
        // Scales by f / 4096: level 0 gets 5852 (about 1.43), level 6 gets 4100, level 8 gets 3670
        // and level 15 gets 688 (about 0.17). Level 7 is the plain matrix.
        const i32 f = level < 7 ? 6144 - 292 * (level + 1) : 3670 - 426 * (level - 8);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m.m[i][j] = saturate16(g_light_matrix_play.m[i][j] * f / 4096, bits[j]);
    }
}

void depth_back_colours_build() {
    for (int k = 0; k < 3; ++k) {
        const u32 c = u32(i32(g_back_colour_play[k]));
        // Level 7 keeps the colour and it rises both ways from there. For 1152 the steps are 356
        // and 178, so level 0 gets 3644 and level 15 gets 2576.
        const u32 near_step = (6144u - c) / 14u;
        const u32 far_step = (12288u - 2u * c) / 56u;
        for (u32 level = 0; level < 16; ++level) {
            u32 v = c;
            if (level < 7) v = c + (7 - level) * near_step;
            if (level > 7) v = c + (level - 7) * far_step;
            g_depth_back_colours[level][k] = i16(u16(v));
        }
    }
    load_back_colour(g_back_colour_play);
}

void light_row_from_direction(const i16 direction[3], i32 strength, i32 row, Matrix* matrix) {
    const i32 x = direction[0], y = direction[1], z = direction[2];
    // The sum wraps like the console's 32-bit one (a huge direction then
    // has no length and gives a zero row).
    const i32 len = fixed_sqrt(i32(u32(x * x) + u32(y * y) + u32(z * z)));
    // Dividing by the negative length makes the row point against the light's travel, with the
    // strength as its length: (100, 100, -100) at 4992 has length 173 and gives (-2885, -2885,
    // 2885).
    for (int i = 0; i < 3; ++i)
        matrix->m[row][i] = len == 0 ? 0 : low16(i32((i64(direction[i]) * strength) / -len));
}

void set_light_direction(const i16 direction[3], i32 strength, i32 row) {
    light_row_from_direction(direction, strength * 6144 / 4096, row, &g_light_matrix_world);
    g_light_dirty |= kLightDirtyDirections;
}

// The strength is raised by half, as in the world version. In mode 2 the next update overwrites
// this row from the world matrix.
void set_light_direction_play(const i16 direction[3], i32 strength, i32 row) {
    light_row_from_direction(direction, strength * 6144 / 4096, row, &g_light_matrix_play);
    g_light_dirty |= kLightDirtyDirections;
}

void set_light_directions(const i16 directions[3][4], i32 strength) {
    for (int r = 0; r < 3; ++r) set_light_direction(directions[r], strength, r);
}

// Light n fills column n and the rows are red, green and blue, the reverse of the direction
// matrices, where a light is a row.
void set_light_colour_n(const i16 colour[3], i32 n) {
    for (int k = 0; k < 3; ++k) g_light_colour_matrix.m[k][n] = colour[k];
    g_light_dirty |= kLightDirtyColours;
}

void set_light_colours(const i16 colours[3][4]) {
    for (int n = 0; n < 3; ++n) set_light_colour_n(colours[n], n);
}

void set_back_colour(i32 r, i32 g, i32 b) {
    g_back_colour_world[0] = low16(r * 6144 / 4096);
    g_back_colour_world[1] = low16(g * 6144 / 4096);
    g_back_colour_world[2] = low16(b * 6144 / 4096);
    g_light_dirty |= kLightDirtyBack;
}

// Follows the ray from the eye through a point given from the screen centre to the plane at z. At
// z 0 the centre itself comes out at y 0, apart from rounding, because the ray's drop cancels
// eye_height.
i32 screen_point_to_playfield(i16 x, i16 y, i32 z, i32 base, i32 out[3]) {
    const i32 s = fixed_sin(C.pitch_in_use), c = fixed_cos(C.pitch_in_use);
    const i64 dx = 16 * i64(x);
    const i64 dy = (kProjectionDistance * s - i32(y) * c) >> 8;
    const i64 dz = (-kProjectionDistance * c - i32(y) * s) >> 8;
    const i64 k = i64(z) - C.eye_depth;
    // The ray has to run towards the plane. This also keeps dz from being 0 in the divisions; on
    // failure out is left untouched.
    if (!(dz < 0 && k < 0)) return 0;
    out[0] = i32(dx * k / dz + base);
    out[1] = i32(dy * k / dz + C.eye_height);
    out[2] = z;
    return 1;
}

i32 playfield_unproject_x(i16 s, i32 y, i32 z, i32 base) {
    const i32 a = 2048 - i32(C.pitch_in_use);
    // The depth of the point (y, z) as the eye sees it; a screen offset s covers s * d / 176 at
    // that depth.
    const i64 d = i64(C.distance_in_use) + ((i64(fixed_sin(a)) * y) >> 12) + ((i64(fixed_cos(a)) * z) >> 12);
    return i32(base + i64(s) * d / kProjectionDistance);
}

// Finds the playfield y seen on screen row s at height h, by solving s * depth = 176 * turned y
// for y. q is the factor of y; unless it is negative the result is 0 and out is not written.
i32 screen_row_to_playfield(i16 s, i32 h, i32* out) {
    const i32 a = 2048 - i32(C.pitch_in_use);
    const i32 sn = fixed_sin(a), cs = fixed_cos(a);
    const i32 q = (kProjectionDistance * cs - i32(s) * sn) >> 12;
    if (q >= 0) return 0;
    const i64 num = (i64((kProjectionDistance * sn) >> 12) + ((i32(s) * cs) >> 12)) * h + i64(s) * C.distance_in_use;
    *out = i32(num / q);
    return 1;
}
