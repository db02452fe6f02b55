// Camera and lights, rotation and vector helpers, transform set-up and the
// coordinate hierarchy.
#include <gtest/gtest.h>

#include <functional>

#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "host/arena.h"
#include "tools/sincos_table.h"

// Player 1 as the camera follow sees it (the record is built elsewhere).
namespace {
// What the faked follow hook reports. A test sets these before it updates the camera and has to
// clear the active flag when it is done, since they outlive the test.
i32 g_player_x = 0;
i32 g_player_active = 0;
// Writes the position even when the player is inactive; the return value tells the caller whether
// to use it.
i32 fake_follow_player1(i32* x) {
    *x = g_player_x;
    return g_player_active;
}

using M3 = std::array<std::array<i16, 3>, 3>;
// Copies out the rotation part so that a whole matrix can be compared with one equality check. The
// translation is left out and needs its own checks.
M3 rot(const Matrix& m) {
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m.m[i][j];
    return r;
}

TEST(CameraLights, DefaultsAfterReset) {
    geometry_reset();
    g_player_active = 0;
    camera_lights_reset();
    EXPECT_EQ(get_projection_distance(), 176u);
    EXPECT_EQ(g_light_matrix_world.m[0][0], -2885);
    EXPECT_EQ(g_light_matrix_world.m[0][1], -2885);
    EXPECT_EQ(g_light_matrix_world.m[0][2], 2885);
    for (int r = 1; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(g_light_matrix_world.m[r][c], -4992);
    // Just the first column of the colour matrix is set, so the first row of the light matrix
    // feeds red, green and blue equally and the other two rows add no colour.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g_light_colour_matrix.m[k][0], 4096);
        EXPECT_EQ(g_light_colour_matrix.m[k][1], 0);
        EXPECT_EQ(g_light_colour_matrix.m[k][2], 0);
        EXPECT_EQ(g_back_colour_world[k], 1152);
        EXPECT_EQ(g_back_colour_play[k], 1152);
        // Level 7 is the base and both ends are brighter: level 0 is 1152 + 2492 = 3644 and level
        // 15 is 1152 + 1424 = 2576.
        EXPECT_EQ(g_depth_back_colours[0][k], 1152 + 7 * 356);
        EXPECT_EQ(g_depth_back_colours[7][k], 1152);
        EXPECT_EQ(g_depth_back_colours[15][k], 1152 + 8 * 178);
    }
    EXPECT_EQ(g_geometry_registers.RBK, 1152);
    EXPECT_EQ(g_light_dirty, 0);
    EXPECT_EQ(g_light_mode, 2);
    // The camera at the origin: the playfield lights equal the world lights,
    // depth level 7 is an exact copy and level 0 is scaled by 5852 / 4096.
    EXPECT_EQ(rot(g_light_matrix_play), rot(g_light_matrix_world));
    EXPECT_EQ(rot(g_depth_light_matrices[7]), rot(g_light_matrix_play));
    // C division drops the fraction toward zero: -2885 * 5852 / 4096 is -4121.8 and gives -4121,
    // where a right shift would give -4122. Code that swaps one for the other fails here.
    EXPECT_EQ(g_depth_light_matrices[0].m[0][0], -2885 * 5852 / 4096);
    EXPECT_EQ(g_depth_light_matrices[15].m[1][1], -4992 * 688 / 4096);
    // The eye: 45056 world units behind, pitch 448.
    EXPECT_EQ(g_camera_state.eye_distance_gu, 1408);
    EXPECT_EQ(g_eye_matrix.t[2], 1408);
    EXPECT_EQ(g_camera_state.eye_offset[0], 0);
}

TEST(CameraLights, FollowDivisorAndStepNeverOvershoots) {
    geometry_reset();
    g_player_active = 1;
    g_camera_hooks.follow_player1 = fake_follow_player1;
    g_player_x = 0;
    camera_lights_reset();
    CameraState& c = g_camera_state;
    // The divisor is 16.16 fixed point: 0x280000 is 40 and 0x140000 is 20.
    EXPECT_EQ(c.follow_divisor, 0x280000);
    g_player_x = 20000;
    camera_update();
    EXPECT_EQ(c.follow_divisor, 0x140000);  // the target changed
    const i32 target = c.follow_target;
    // With a target of 0 the camera would have nowhere to go and the checks in the loop would pass
    // without testing anything.
    ASSERT_NE(target, 0);
    i32 last = c.follow_divisor;
    i32 last_value = c.follow_value;
    // The player stands still from here on, so the target does not change: the divisor may climb
    // back toward 40 without reaching it, and the camera may approach without turning back or
    // moving more than 736 in a frame.
    for (int f = 0; f < 300; ++f) {
        camera_update();
        EXPECT_GE(c.follow_divisor, last);
        EXPECT_LT(c.follow_divisor, 0x280000);
        EXPECT_GE(c.follow_value, last_value);
        EXPECT_LE(c.follow_value - last_value, 736);
        last = c.follow_divisor;
        last_value = c.follow_value;
    }
    EXPECT_GT(c.follow_divisor, 0x260000);  // close to 40 by now
    // The camera comes to rest at the target, or at the edge of its range if the target lies
    // beyond that.
    EXPECT_EQ(c.follow_value, std::min(target, c.pan_range));
    // A gap of 10 has to close exactly in one step; a smallest step larger than the gap must not
    // carry the camera past the target.
    c.follow_value = target - 10;
    camera_follow_update();
    EXPECT_EQ(c.follow_value, target);
    EXPECT_EQ(c.eye_offset[0], target);
    // Moving the player to the other side changes the target, which starts the divisor at 20
    // again. The gap is now wide enough to hit the step limit in the negative direction.
    g_player_x = -20000;
    camera_update();
    EXPECT_EQ(c.follow_divisor, 0x140000);
    EXPECT_EQ(c.follow_value, target - 736);  // the largest step
    g_player_active = 0;
    // The hooks are global, so the fake would otherwise stay in place for later tests.
    g_camera_hooks = {};
}

TEST(CameraLights, MotionAndScreenMappings) {
    geometry_reset();
    camera_lights_reset();
    CameraState& c = g_camera_state;
    c.position[2] = 3200;
    camera_update();
    EXPECT_EQ(c.motion[2], 3200);  // the whole move since the reset
    // The position has not changed since the last update, so the motion drops to 0: it is the move
    // of one update, not a running total.
    camera_update();
    EXPECT_EQ(c.motion[2], 0);
    // The matrix holds the negated position in geometry units: -3200 / 32 = -100.
    EXPECT_EQ(g_camera_matrix.t[2], -100);
    // The screen centre row meets the play plane straight below the eye's ray.
    i32 out[3];
    ASSERT_EQ(screen_point_to_playfield(0, 0, 0, 5, out), 1);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[2], 0);
    // 176 is also the projection distance after a reset, so a point that far from the centre lies
    // as far sideways as the plane is deep. The 7 is simply added.
    EXPECT_EQ(playfield_unproject_x(176, 0, 0, 7), 7 + c.distance_in_use);
}

TEST(Transform, DepthLightLevels) {
    struct Case {
        i32 z, level;
    };
    // The values sit on both sides of the band edges. The level is 7 - ((z + 32) >> 6), held to 0
    // to 15: -480 gives 7 + 7 = 14, while -481 rounds down to the next band and gives 15; 415
    // gives 7 - 6 = 1 and 416 gives 0.
    for (Case c : {Case{-32, 7}, Case{31, 7}, Case{-33, 8}, Case{-480, 14}, Case{-481, 15}, Case{-100000, 15},
                   Case{415, 1}, Case{416, 0}, Case{100000, 0}})
        EXPECT_EQ(depth_light_level(c.z), c.level) << c.z;
}

// ---- Rotation helpers -------------------------------------------------------

TEST(Rotation, SinCosTableFollowsItsRule) {
    // Asserts instead of expecting, so a wrong table stops at its first bad entry instead of
    // reporting every one.
    for (i32 i = 0; i < kSinCosTableSize; ++i) {
        const tools::SinCosRule r = tools::sincos_rule(i);
        ASSERT_EQ(g_sincos_table[i].sin, r.sin) << i;
        ASSERT_EQ(g_sincos_table[i].cos, r.cos) << i;
    }
    struct Row {
        i32 i;
        i16 s, c;
    };
    // Fixed rows that do not depend on the rule. The table is not what rounding a real sine would
    // give: at 512 sine and cosine differ (2896 and 2892), and entries 1023 and 1024 are equal, as
    // are 2047 and 2048. Replacing it with computed values would change results.
    for (Row r : {Row{0, 0, 4096}, Row{1, 6, 4096}, Row{512, 2896, 2892}, Row{1023, 4096, 0}, Row{1024, 4096, 0},
                  Row{1536, 2892, -2896}, Row{2047, 0, -4096}, Row{2048, 0, -4096}, Row{4095, 0, 4096}}) {
        EXPECT_EQ(g_sincos_table[r.i].sin, r.s) << r.i;
        EXPECT_EQ(g_sincos_table[r.i].cos, r.c) << r.i;
    }
}

TEST(Rotation, BuildersInClosedForm) {
    Matrix m{};
    // A value to show that the builder writes the rotation alone and leaves the translation as it
    // was.
    m.t[0] = 77;
    rot_matrix_x(1024, &m);
    EXPECT_EQ(rot(m), (M3{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}}));
    EXPECT_EQ(m.t[0], 77);
    Matrix masked{};
    // 5120 is 4096 + 1024, so the angle has to wrap to the same quarter turn.
    rot_matrix_x(5120, &masked);
    EXPECT_EQ(rot(masked), rot(m));
    rot_matrix_zyx(0, 0, 0, &m);
    EXPECT_EQ(rot(m), (M3{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}));
    rot_matrix_y(512, &m);
    EXPECT_EQ(rot(m), (M3{{{2892, 0, 2896}, {0, 4096, 0}, {-2896, 0, 2892}}}));

    // rot_matrix_zyx by the written-out formula, three-factor products
    // shifting the later angles' product first.
    for (auto [a, b, c] : {std::array<i32, 3>{100, 700, 3000}, {2500, 1234, 333}, {4000, 2100, 1700}}) {
        // Taken from the table, not computed, so that the expected products carry the table's own
        // rounding.
        const i32 sa = g_sincos_table[a].sin, ca = g_sincos_table[a].cos;
        const i32 sb = g_sincos_table[b].sin, cb = g_sincos_table[b].cos;
        const i32 sc = g_sincos_table[c].sin, cc = g_sincos_table[c].cos;
        // The first angle turns about z, the second about y and the third about x. Each shift
        // drops low bits, rounding toward minus infinity, so regrouping the factors can change the
        // last bit and fail the exact comparison.
        const M3 want = {{{i16((ca * cb) >> 12), i16((((sc * sb) >> 12) * ca >> 12) - ((cc * sa) >> 12)),
                           i16((((cc * sb) >> 12) * ca >> 12) + ((sc * sa) >> 12))},
                          {i16((cb * sa) >> 12), i16(((cc * ca) >> 12) + (((sc * sb) >> 12) * sa >> 12)),
                           i16((((cc * sb) >> 12) * sa >> 12) - ((sc * ca) >> 12))},
                          {i16(-sb), i16((sc * cb) >> 12), i16((cc * cb) >> 12)}}};
        rot_matrix_zyx(a, b, c, &m);
        EXPECT_EQ(rot(m), want);
        // Ry(a) x Rx(b): row 0 = [ca, (sa sb) >> 12, (sa cb) >> 12], row 2 = [-sa, ...].
        rot_matrix_yx(a, b, &m);
        EXPECT_EQ(m.m[0][0], ca);
        EXPECT_EQ(m.m[0][1], (sa * sb) >> 12);
        EXPECT_EQ(m.m[2][0], -sa);
        // The turn about y leaves the middle row alone, so this entry comes straight from the x
        // turn, without a product to shift.
        EXPECT_EQ(m.m[1][2], -sb);
    }
}

TEST(Rotation, UnitsBlendsAndPointTransforms) {
    // These values show the rounding: a shift by 5 takes -1 to -1, where a division would give 0,
    // and 31 to 0.
    i32 v[3] = {-1, 31, 32};
    world_to_geometry_units(v);
    EXPECT_EQ((std::array<i32, 3>{v[0], v[1], v[2]}), (std::array<i32, 3>{-1, 0, 1}));
    geometry_to_world_units(v);
    // Just the exact multiple of 32 survives the round trip; 31 became 0 and stays 0.
    EXPECT_EQ(v[2], 32);

    const u8 a[3] = {200, 200, 200}, b[3] = {100, 100, 100};
    u8 out[3];
    g_geometry_registers.FLAG = 0;
    // Weights are in 4096ths: half of 200 plus half of 100 is 150, so nothing saturates and the
    // flags stay clear.
    colour_blend_saturated(a, b, 2048, 2048, out);
    EXPECT_EQ((std::array<u8, 3>{out[0], out[1], out[2]}), (std::array<u8, 3>{150, 150, 150}));
    EXPECT_EQ(g_geometry_registers.FLAG, 0u);
    // Full weights give 200 + 100 = 300, which is held at 255 and sets the flag of each channel.
    // The result also goes into the colour queue.
    colour_blend_saturated(a, b, 4096, 4096, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(g_geometry_registers.FLAG, GeoFlag::kColorR | GeoFlag::kColorG | GeoFlag::kColorB);
    EXPECT_EQ(g_color_queue.RGB2.r, 255);

    Matrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {1, 2, 3}};
    const i32 p[3] = {10, 20, 30};
    i32 w[3];
    // The translation is in geometry units and is scaled by 32 on the way, while the point is not:
    // 10 + 1 * 32 = 42. The plain transform below adds it unscaled: 10 + 1 = 11.
    matrix_point_to_world(&m, p, w);
    EXPECT_EQ((std::array<i32, 3>{w[0], w[1], w[2]}), (std::array<i32, 3>{42, 84, 126}));
    matrix_point_transform(&m, p, w);
    EXPECT_EQ(w[0], 11);
    // The saturated blend above left flags set, so a zero here means that the point transforms
    // cleared them.
    EXPECT_EQ(g_geometry_registers.FLAG, 0u);
}

TEST(Rotation, ProjectVertexAddsTheTranslationFirst) {
    geometry_reset();
    set_projection_distance(256);
    // A quarter turn about y: x' = z, z' = -x. With the translation added
    // before the rotation, vertex (-1000, 0, 0) + T(0, 0, 0)... lands at depth 1000.
    Matrix m{};
    rot_matrix_y(1024, &m);
    // The vertex and the translation add up to x = -1000, which the quarter turn makes depth 1000.
    // Adding the translation after the rotation would leave depth 500.
    m.t[0] = -500;
    set_rotation(&m);
    set_translation(&m);
    const ShortVector v{-500, 0, 0, 0};
    ScreenXY s;
    i32 cue;
    u32 flag;
    // The return value is a quarter of the depth: 1000 >> 2 = 250.
    EXPECT_EQ(project_vertex_c(&v, &s, &cue, &flag), 1000 >> 2);
    EXPECT_EQ(g_depth_queue.SZ3, 1000);
    EXPECT_EQ(flag, 0u);
    // Too near: the fixed point and the error flags.
    m.t[0] = 500;
    // The registers hold a copy, so a changed matrix has no effect until it is loaded again. The
    // sum is now -500 + 500 = 0, a depth that cannot be divided by.
    set_translation(&m);
    project_vertex_c(&v, &s, &cue, &flag);
    EXPECT_EQ(s, (ScreenXY{1023, 1023}));
    EXPECT_EQ(cue, 4095);
    EXPECT_EQ(flag & 0x80027000u, 0x80027000u);
}

// ---- Transforms and the coordinate hierarchy -------------------------------

TEST(Transform, ComposeFormsTakeTheTranslationAs16Bits) {
    geometry_reset();
    // With an identity eye the composed translation is the object's own, so any change to it comes
    // from the set-up form.
    g_eye_matrix = g_identity_matrix;
    Matrix m = g_identity_matrix;
    // Too large for a signed 16-bit value: the first form wraps it to 40000 - 65536 = -25536,
    // while the b form keeps 40000.
    m.t[0] = 40000;
    ModelInstance inst{};
    inst.refresh_flags = 0;  // not due
    // An instance is due when its flags share a bit with this mask: 0 shares none, 0x80 shares
    // one.
    g_refresh_mask = 0x81;
    const Matrix marker{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0, {0, 0, 0}};
    set_light_matrix(&marker);
    setup_object_play_lit_due(&m, &inst);
    // The transform is set up whether or not the instance is due; just the light load is skipped.
    EXPECT_EQ(g_current_matrix.t[0], 40000 - 65536);
    EXPECT_EQ(g_geometry_registers.L[1][1], 5) << "lights untouched when not due";
    setup_object_play_lit_due_b(&m, &inst);
    EXPECT_EQ(g_current_matrix.t[0], 40000);
    inst.refresh_flags = 0x80;
    setup_object_play_lit_due(&m, &inst);
    // The object's rotation is the identity, so the loaded product is the play light matrix
    // itself.
    EXPECT_EQ(g_geometry_registers.L[0][0], g_light_matrix_play.m[0][0]);
}

// Quarter turns about z and x: their products differ with the order, so
// every product of the set-ups shows which factor comes first.
constexpr M3 kRz = {{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}};
constexpr M3 kRx = {{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}};
// Rz x Rx written out. The reverse product would start with the row {0, -4096, 0}, so a swapped
// order cannot pass.
constexpr M3 kRzRx = {{{0, 0, 4096}, {4096, 0, 0}, {0, 4096, 0}}};

Matrix mat(const M3& r, i32 x = 0, i32 y = 0, i32 z = 0) {
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = r[i][j];
    m.t[0] = x, m.t[1] = y, m.t[2] = z;
    return m;
}
// Reads the light matrix back from the registers, which is what the next draw would use, instead
// of from the matrix handed to the set-up.
M3 light_registers() {
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = g_geometry_registers.L[i][j];
    return r;
}
std::array<i32, 3> back_registers() {
    return {g_geometry_registers.RBK, g_geometry_registers.GBK, g_geometry_registers.BBK};
}
std::array<i32, 3> translation(const Matrix& m) { return {m.t[0], m.t[1], m.t[2]}; }

// Every set-up form: the transform (play: E x M, translation E x M.t + E.t;
// world: W x M, translation W x (M.t + W.t)) and the lights it loads (the
// set's matrix times the object's rotation), object and node forms alike.
TEST(Transform, EveryFormLoadsItsTransformAndLights) {
    geometry_reset();
    camera_lights_reset();
    // All three view matrices turn alike, so one expected rotation serves every form; the
    // different translations tell the play forms from the world forms.
    g_eye_matrix = mat(kRz, 1, 2, 3);
    g_world_eye_matrix = mat(kRz, 10, 20, 30);
    g_camera_matrix = mat(kRz, 1, 2, 3);
    // Scales the rows by 1, 1/2 and 1/4, so a light matrix multiplied from the wrong side gives
    // different numbers.
    const M3 kD = {{{4096, 0, 0}, {0, 2048, 0}, {0, 0, 1024}}};
    g_light_matrix_play = mat(kRz);
    g_light_matrix_world = mat(kD);
    const i16 play_back[3] = {1, 2, 3}, world_back[3] = {11, 12, 13};
    std::copy(play_back, play_back + 3, g_back_colour_play);
    std::copy(world_back, world_back + 3, g_back_colour_world);
    for (i32 level = 0; level < 16; ++level) {
        g_depth_light_matrices[level] = g_identity_matrix;
        // Gives each level its own back colour, so the registers show which level was loaded: 144,
        // 145, 146 is level 9.
        for (int k = 0; k < 3; ++k) g_depth_back_colours[level][k] = i16(16 * level + k);
    }
    g_depth_light_matrices[2] = mat(kRz);
    g_depth_light_matrices[9] = mat(kD);

    // Static, like the node, the instance and the point below, so that the lambdas in the table
    // can use them without capturing.
    static const Matrix m = mat(kRx, 100, 200, 300);
    static CoordNode node{};
    node.parent = nullptr;
    node.local = m;
    coord_set_root(&node);
    static ModelInstance due{};
    due.refresh_flags = 0x80;
    g_refresh_mask = 0x81;
    static const ShortVector point{0, -400, 0, 0};  // z 300 - 400: level 9

    // The lights of the level forms, worked out from the loaders themselves.
    Matrix scratch{};
    // z 300 gives level 7 - (332 >> 6) = 2, whose light matrix is the quarter turn about z.
    depth_light_load(m.t[2], &m, &scratch);
    const M3 own_depth = light_registers();
    const std::array<i32, 3> own_depth_back = back_registers();
    // The camera-space z is 300 + 3 = 303, which is level 2 again, but here the light matrix
    // multiplies the camera's rotation as well as the object's.
    camera_light_load(&m, &scratch);
    const M3 camera = light_registers();
    const std::array<i32, 3> camera_back = back_registers();
    // The expected lights come from the code under test, so they are checked against the
    // written-out product before the table relies on them.
    ASSERT_EQ(own_depth, kRzRx);

    using Back = std::array<i32, 3>;
    const Back none{-1, -1, -1};
    const M3 marker = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    const M3 d_rx = {{{4096, 0, 0}, {0, 0, -2048}, {0, 1024, 0}}};     // D x Rx
    const M3 d_rzrx = {{{0, 0, 4096}, {2048, 0, 0}, {0, 1024, 0}}};    // D x (Rz x Rx)
    // Rz takes (x, y, z) to (-y, x, z). Play turns (100, 200, 300) into (-200, 100, 300) and then
    // adds (1, 2, 3); world first adds (10, 20, 30) and turns (110, 220, 330) into (-220, 110,
    // 330).
    const std::array<i32, 3> play_t{-199, 102, 303}, world_t{-220, 110, 330};
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::array<i32, 3> translation;
        M3 lights;
        Back back;
    } cases[] = {
        {"play", [] { setup_object_play(&m); }, play_t, marker, none},
        {"play lit", [] { setup_object_play_lit(&m); }, play_t, kRzRx, {1, 2, 3}},
        {"play lit due", [] { setup_object_play_lit_due(&m, &due); }, play_t, kRzRx, {1, 2, 3}},
        {"play lit due b", [] { setup_object_play_lit_due_b(&m, &due); }, play_t, kRzRx, {1, 2, 3}},
        {"play depth-lit due", [] { setup_object_play_depthlit_due(&m, &due); }, play_t, own_depth, own_depth_back},
        {"play depth-lit due b", [] { setup_object_play_depthlit_due_b(&m, &due); }, play_t, own_depth, own_depth_back},
        {"world", [] { setup_object_world(&m); }, world_t, marker, none},
        {"world lit", [] { setup_object_world_lit(&m); }, world_t, d_rx, {11, 12, 13}},
        {"world lit due", [] { setup_object_world_lit_due(&m, &due); }, world_t, d_rx, {11, 12, 13}},
        {"world camera-lit due", [] { setup_object_world_camlit_due(&m, &due); }, world_t, camera, camera_back},
        {"node play", [] { setup_node_play(&node); }, play_t, marker, none},
        {"node play lit", [] { setup_node_play_lit(&node); }, play_t, kRzRx, {1, 2, 3}},
        {"node play lit due", [] { setup_node_play_lit_due(&node, &due); }, play_t, kRzRx, {1, 2, 3}},
        {"node play depth-lit point", [] { setup_node_play_depthlit_point_due(&node, &due, &point); }, play_t, d_rx,
         {144, 145, 146}},
        {"node play level-lit", [] { setup_node_play_levellit_due(&node, &due, 9); }, play_t, d_rx, {144, 145, 146}},
        {"node world", [] { setup_node_world(&node); }, world_t, marker, none},
        {"node world lit", [] { setup_node_world_lit(&node); }, world_t, d_rx, {11, 12, 13}},
        {"node world lit due", [] { setup_node_world_lit_due(&node, &due); }, world_t, d_rx, {11, 12, 13}},
        {"node world camera level", [] { setup_node_world_camlit_level_due(&node, &due, 9); }, world_t, d_rzrx,
         {144, 145, 146}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loads known lights before each form. The unlit forms must leave them and the -1 back
        // colours in place, and a lit form that loads nothing cannot pass on what the case before
        // it left.
        const Matrix mk = mat(marker);
        set_light_matrix(&mk);
        g_geometry_registers.RBK = g_geometry_registers.GBK = g_geometry_registers.BBK = -1;
        c.setup();
        EXPECT_EQ(rot(g_current_matrix), kRzRx);
        EXPECT_EQ(translation(g_current_matrix), c.translation);
        EXPECT_EQ(light_registers(), c.lights);
        EXPECT_EQ(back_registers(), c.back);
    }
    // The test has overwritten the global lights and depth levels, so they are put back for the
    // tests that follow.
    camera_lights_reset();
}

// Depth lights by level: the object's own z, or the camera-space z of its
// translation; the level's light matrix times the rotation.
TEST(Transform, DepthAndCameraLightLoads) {
    geometry_reset();
    camera_lights_reset();
    for (i32 level = 0; level < 16; ++level) {
        g_depth_light_matrices[level] = g_identity_matrix;
        for (int k = 0; k < 3; ++k) g_depth_back_colours[level][k] = i16(16 * level + k);
    }
    g_depth_light_matrices[3] = mat(kRz);
    g_depth_light_matrices[5] = mat(M3{{{4096, 0, 0}, {0, 2048, 0}, {0, 0, 1024}}});
    Matrix scratch{};

    const Matrix m = mat(kRx);
    depth_light_load(250, &m, &scratch);  // level 7 - (282 >> 6) = 3
    EXPECT_EQ(light_registers(), kRzRx);
    // The loader also leaves the product in the caller's scratch matrix.
    EXPECT_EQ(rot(scratch), kRzRx);
    EXPECT_EQ(back_registers(), (std::array<i32, 3>{48, 49, 50}));

    // Camera space: p = K x (N.t + K.t); its z picks the level (5 in every
    // case: each K takes z from another component of the sum (-100, 100,
    // 104)); the light is D5 x (K x N).
    const M3 kRy = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    struct Case {
        const char* what;
        M3 k;
        M3 light;
    } cases[] = {
        {"z from y", kRx, {{{0, -4096, 0}, {0, 0, -2048}, {1024, 0, 0}}}},
        {"z from -x", kRy, {{{0, 0, 4096}, {2048, 0, 0}, {0, 1024, 0}}}},
        {"z from z", {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}, {{{0, -4096, 0}, {2048, 0, 0}, {0, 0, 1024}}}},
    };
    // Adding the camera's 64s gives (-100, 100, 104), so each case reads a z of 100 or 104, and 7
    // - (132 >> 6) = 5. The values also catch a forgotten camera translation: 36 or 40 would give
    // level 6, and 164 level 4.
    const Matrix n = mat(kRz, -164, 36, 40);
    for (const Case& c : cases) {
        g_camera_matrix = mat(c.k, 64, 64, 64);
        camera_light_load(&n, &scratch);
        // Level 5 holds 16 * 5 = 80 and the two values after it.
        EXPECT_EQ(back_registers(), (std::array<i32, 3>{80, 81, 82})) << c.what;
        EXPECT_EQ(light_registers(), c.light) << c.what;
    }
    camera_lights_reset();
}

TEST(Transform, CoordinateChainsResolveParentFirstOnce) {
    geometry_reset();
    // Nodes hold 32-bit parent addresses: they live in the low arena.
    auto* nodes = static_cast<CoordNode*>(host::arena_alloc(4 * sizeof(CoordNode)));
    CoordNode &root = nodes[0], &a = nodes[1], &b = nodes[2], &c = nodes[3];
    // The parent comes first, then the node: this builds one chain from root through a and b to c.
    coord_init(nullptr, &root);
    coord_init(&root, &a);
    coord_init(&a, &b);
    coord_init(&b, &c);
    root.local.t[0] = 1000;
    coord_set_root(&root);
    rot_matrix_z(1024, &a.local);
    a.local.t[1] = 10;
    b.local.t[0] = 20;
    c.local.t[0] = 30;
    // Asking for the last node has to resolve the whole chain above it, as its world matrix is
    // built on its parent's.
    coord_resolve(&c);
    for (CoordNode* n : {&root, &a, &b, &c}) EXPECT_EQ(n->valid, 1u);
    EXPECT_EQ(a.world.t[1], 10);
    EXPECT_EQ(a.world.t[0], 1000);
    // a turns x onto y: b's and c's x offsets go along y.
    EXPECT_EQ(b.world.t[1], 30);
    // The offsets add up along y: 10 from a, 20 from b and 30 from c, while x stays at the root's
    // 1000.
    EXPECT_EQ(c.world.t[1], 60);
    EXPECT_EQ(c.world.t[0], 1000);
    // Resolved nodes are not composed again this frame.
    c.local.t[0] = 999;
    setup_node_play(&c);
    setup_node_play(&c);
    // Still the old 60, although the local offset is now 999. Code that changes a local matrix
    // after its node was resolved has to clear the valid flag for the change to show.
    EXPECT_EQ(c.world.t[1], 60);
    // A node whose parent is valid resolves in one step.
    c.valid = 0;
    coord_update_world(&c);
    // The parent's y of 30 plus the new offset. This call composes with the parent's world matrix
    // as it stands, so the parent has to be valid first.
    EXPECT_EQ(c.world.t[1], 30 + 999);
    host::arena_free(nodes);
}

}  // namespace
