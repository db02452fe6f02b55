/*
 * Flings a piece out of the opened capsule, then moves, draws and collides it each frame until it
 * is destroyed, out of range or out of life. Init turns one shared random value into direction,
 * speed, angles and spin, and needs the position and variant the capsule wrote beforehand. From
 * the first run on, f.world holds the true place in geometry units, while header.position is
 * rewritten by pose() in camera space for the target and the burst. Each run settles damage first,
 * then range, movement, a second pose, drawing and collision.
 */
#include "game/enemies/sections/stage2_fragment.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/scenery.h"
#include "game/enemies/sections/stage2_capsule.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

static_assert(ends_through<ModelsAfterHeader<1>>(offsetof(FragmentRecord, model)));

namespace {

// Spread rows: angle, radius, speed.
struct SpreadRow {
    i16 angle, radius, speed;
};
// The angles cover every multiple of 256 below 4096 once; multiples of 512 have the short radius,
// the rest the long one. Init masks its index with 15, so the table must keep sixteen rows.
constexpr SpreadRow kSpread[16] = {
    {0, 128, 1024},    {2048, 128, 1792}, {512, 128, 1280},  {1024, 128, 1536}, {3072, 128, 1536}, {1536, 128, 1280},
    {3584, 128, 1792}, {2560, 128, 1024}, {2304, 256, 1792}, {2816, 256, 1024}, {768, 256, 1536},  {1280, 256, 1280},
    {3328, 256, 1280}, {1792, 256, 1536}, {256, 256, 1024},  {3840, 256, 1792},
};

// The shapes' hulls: a flat box of each size class, its faces as the
// collision planes (a vertex named by its byte offset, 8 bytes a vertex).
constexpr CollisionEdge kBoxFaces[6] = {{256, 0, 0, 40}, {-256, 0, 0, 24}, {0, 0, -256, 0},
                                        {0, -256, 0, 16}, {0, 0, 256, 8},  {0, 256, 0, 24}};
// The order of the sign rows is tied to kBoxFaces. Byte offset 40 there means vertex 5, signs (1,
// -1, 1), which does lie on the +x face; reordering the rows would put planes on the wrong side.
constexpr ShortVector corners(i16 x, i16 y, i16 z, u32 n) {
    constexpr i16 kSigns[8][3] = {{-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, 1},
                                  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},  {1, 1, 1}};
    return {i16(kSigns[n][0] * x), i16(kSigns[n][1] * y), i16(kSigns[n][2] * z), 0};
}
constexpr ShortVector kLarge[8] = {corners(96, 96, 24, 0), corners(96, 96, 24, 1), corners(96, 96, 24, 2),
                                   corners(96, 96, 24, 3), corners(96, 96, 24, 4), corners(96, 96, 24, 5),
                                   corners(96, 96, 24, 6), corners(96, 96, 24, 7)};
constexpr ShortVector kMedium[8] = {corners(64, 48, 16, 0), corners(64, 48, 16, 1), corners(64, 48, 16, 2),
                                    corners(64, 48, 16, 3), corners(64, 48, 16, 4), corners(64, 48, 16, 5),
                                    corners(64, 48, 16, 6), corners(64, 48, 16, 7)};
constexpr ShortVector kSmall[8] = {corners(32, 24, 12, 0), corners(32, 24, 12, 1), corners(32, 24, 12, 2),
                                   corners(32, 24, 12, 3), corners(32, 24, 12, 4), corners(32, 24, 12, 5),
                                   corners(32, 24, 12, 6), corners(32, 24, 12, 7)};
// All three hulls share one face table, since the normals and vertex order do not depend on the
// box's size.
const CollisionPolygonList kLargeHull = {1, {{8, kLarge, 6, kBoxFaces}}};
const CollisionPolygonList kMediumHull = {1, {{8, kMedium, 6, kBoxFaces}}};
const CollisionPolygonList kSmallHull = {1, {{8, kSmall, 6, kBoxFaces}}};

// The x-about tilt of the range test: the view's slope.
constexpr i32 kRangeTurn = -113;

LongVector camera_translation() {
    return {g_camera_matrix.t[0], g_camera_matrix.t[1], g_camera_matrix.t[2]};
}

// Its own turn from its angles, the camera-space matrix and the record
// position (camera space, world units).
void pose(FragmentRecord& f) {
    Matrix own{};
    // Record angles count 65536 to a turn and the matrix routine 4096, hence the shift: 0x4000, a
    // quarter turn, becomes 1024.
    rot_matrix_zyx(f.header.angles[2] >> 4, f.header.angles[1] >> 4, f.header.angles[0] >> 4, &own);
    for (i32 r = 0; r < 3; ++r)
        for (i32 c = 0; c < 3; ++c) f.rotation[r][c] = own.m[r][c];
    const LongVector t = camera_translation();
    const LongVector p{f.world[0] + t.x, f.world[1] + t.y, f.world[2] + t.z};
    LongVector cs{};
    apply_matrix_long(&g_camera_matrix, &p, &cs);  // the camera's rotation becomes current
    // Depends on the matrix left current by the call just before; another matrix call in between
    // would turn the piece by the wrong rotation.
    multiply_current_matrix(&own, &f.camera);
    f.camera.t[0] = cs.x;
    f.camera.t[1] = cs.y;
    f.camera.t[2] = cs.z;
    f.header.position[0] = cs.x * 32;
    f.header.position[1] = cs.y * 32;
    f.header.position[2] = cs.z * 32;
}

// Clearing target_active keeps the later damage and range tests of the same run from ending the
// fragment twice. No score is paid here, so the range test can share it.
void burst_and_end(FragmentRecord& f) {
    target_release_locks(&f.target);
    f.target_active = 0;
    const LongVector at{f.header.position[0], f.header.position[1], f.header.position[2]};
    const LongVector still{};
    spawn_effect_at_world(0, &at, &still, kFragmentVariantRows[f.variant & 7].burst_scale, 0);
    f.header.state = object_end_next_frame_model;
}

// Destroyed: the score, the locks, the burst, the end (next frame).
void destroyed(FragmentRecord& f) {
    // Until this call header.position still reflects the previous frame's camera or, on the first
    // run, init's world-space value, and the burst would appear there.
    pose(f);
    burst_and_end(f);
}

}  // namespace

// The classes follow the lock radii: variants 0-1 have 24, 2-4 have 16 and 5-7 have 8.
const CollisionPolygonList* fragment_points(u32 variant) {
    if (variant < 2) return &kLargeHull;
    return variant < 5 ? &kMediumHull : &kSmallHull;
}

void camera_pose_to_world(i32 position[3]) {
    // Copies all three components first, because the result overwrites the input.
    const LongVector p{position[0], position[1], position[2]};
    LongVector r{};
    apply_matrix_long(&g_camera_rotation, &p, &r);
    position[0] = r.x + g_camera_rotation.t[0] * 32;
    position[1] = r.y + g_camera_rotation.t[1] * 32;
    position[2] = r.z + g_camera_rotation.t[2] * 32;
}

i32 stage2_fragment_init(void* record) {
    auto& f = *static_cast<FragmentRecord*>(record);
    const u32 variant = f.variant & 7;
    const FragmentVariant& look = kFragmentVariantRows[variant];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kStage2FragmentFile, look.entry));
    if (!model_instance_build(&f.model, model, 0)) {  // the record holds one instance
        model_instance_free(&f.model);
        f.header.state = nullptr;
        return 0;
    }
    // The spread: a direction and reach from the shared generator, turned
    // with the opening.
    u32 g = capsule_random_next();
    // Adding the variant lets the same random value pick different rows for different shapes.
    const SpreadRow& row = kSpread[(variant + g) & 15];
    // Halving folds the table's full turn into half a turn starting at 2048. Row angle 3840 with
    // low bits 511 gives 4351 / 2 + 2048 = 4223, the largest value; the smallest is 2048.
    const i32 a = i32(u16(((g & 0x1FF) + u32(row.angle)) / 2) + 2048);
    // Between 128 and 767 geometry units.
    const i32 reach = i32((g >> 7) & 0x1FF) + row.radius;
    const LongVector offset{(fixed_cos(a) * reach) >> 12, (fixed_sin(a) * reach) >> 12, 0};
    LongVector turned{};
    apply_matrix_long(&g_capsule_spread_matrix, &offset, &turned);
    f.header.position[0] += turned.x * 32;
    f.header.position[1] += turned.y * 32;
    f.header.position[2] += turned.z * 32;
    // Its tilt.
    const i32 d = fixed_sqrt_12_call(offset.x * offset.x + offset.y * offset.y);
    // The second angle stays just under a quarter turn (1024): down to 961 for the large shapes,
    // and to 897 or 769 for the others, depending on the random value's lowest bit.
    Matrix r{};
    if (variant < 2)
        rot_matrix_zyx(a < 1024 ? 0 : 2048, 1024 - ((d >> 10) & 63), 0, &r);
    else
        rot_matrix_zyx(a, (g & 1) == 0 ? 1024 - ((d >> 9) & 127) : 1024 - ((d >> 8) & 255), 0, &r);
    multiply_matrix(&g_capsule_spread_matrix, &r, &r);
    // Its speed along the tilt.
    const i32 speed = i16(((u32(library_rand()) + g) & 0x3FF) + ((g >> 3) & 0x1FF) + u32(row.speed) + 512);
    const LongVector along{speed, 0, 0};
    LongVector v{};
    apply_matrix_long(&r, &along, &v);
    f.header.velocity[0] = v.x;
    f.header.velocity[1] = v.y;
    f.header.velocity[2] = v.z;
    for (i32 i = 0; i < 3; ++i) {
        // World units go down to geometry units by 32, while drift is the velocity scaled up by 32
        // so that its slow growth keeps fraction bits.
        f.world[i] = f.header.position[i] >> 5;
        f.drift[i] = f.header.velocity[i] * 32;
    }
    // The two large shapes start on the player's plane, in front of the
    // camera.
    if (variant < 2) {
        const LongVector t = camera_translation();
        const LongVector p{f.world[0] + t.x, f.world[1] + t.y, f.world[2] + t.z};
        LongVector cs{};
        apply_matrix_long(&g_camera_matrix, &p, &cs);
        // Pieces with a depth of zero or less keep their place. The others keep their camera x and
        // y, have their depth set to 0 and are turned back into the world, so f.world has to be
        // taken again.
        if (cs.z * 32 > 0) {
            f.header.position[0] = cs.x * 32;
            f.header.position[1] = cs.y * 32;
            f.header.position[2] = 0;
            camera_pose_to_world(f.header.position);
            for (i32 i = 0; i < 3; ++i) f.world[i] = f.header.position[i] >> 5;
        }
    }
    // Its turn and spin.
    g *= 0x10001;
    g_capsule_random = g;
    f.header.angles[0] = u16(g);
    f.header.angles[1] = u16(g >> 3);
    f.header.angles[2] = u16(g >> 6);
    const i32 b = look.spin_base;
    // With a spin base of 768, low and high give 768 to 799 and wide gives 3072 to 3583, about 17
    // to 20 degrees a frame.
    const i16 low = i16(((g >> 5) & 31) + b), wide = i16(((g >> 7) & 0x1FF) + 4 * b), high = i16(((g >> 13) & 31) + b);
    // The lowest bit decides which axis gets the wide spin: z when set, y when clear.
    if (g & 1) {
        f.spin[1] = low, f.spin[2] = wide, f.spin[0] = high;
    } else {
        f.spin[0] = low, f.spin[1] = wide, f.spin[2] = high;
    }
    const LongVector* source = reinterpret_cast<const LongVector*>(f.header.position);
    target_init(&f.target, source, kFragmentHitPoints, look.radius);
    f.points = fragment_points(variant);
    f.target_active = 1;
    // The shape is given the address of f.camera, which pose() first fills in the run state,
    // before the shape is submitted.
    shape_init_matrix_points(&f.shape, &f.camera, f.points.get());
    f.life = kFragmentLife;
    f.header.state = stage2_fragment_run;
    return 0;
}

i32 stage2_fragment_run(void* record) {
    auto& f = *static_cast<FragmentRecord*>(record);
    // Lock damage, then shot damage on the same hit points; a fragment
    // killed by the first is not killed (nor paid) again by the second.
    if (f.target_active && (f.target.frame_flags & kTargetKillerMask)) {
        f.target.hit_points -= f.target.damage;
        // Exactly 0 survives: of 511 hit points, a damage of 511 leaves 0 and 512 destroys.
        if (f.target.hit_points < 0) {
            target_award_score(&f.target, kFragmentScore);
            destroyed(f);
        }
    }
    // Either of two neighbouring result bits counts as a hit.
    if (f.target_active && (f.shape.result & (kShapeHitWeapon1 | kShapeHitWeapon1 << 1))) {
        f.target.hit_points -= f.shape.damage;
        if (f.target.hit_points < 0) {
            shape_award_score(&f.shape, kFragmentScore);
            destroyed(f);
        }
    }
    // Needed before the range test, which reads header.position.
    pose(f);
    // Too far from the camera: the distance in the view's turned y-z plane,
    // squared in 64 bits.
    if (f.target_active) {
        Matrix turn{};
        rot_matrix_y(kRangeTurn, &turn);
        const LongVector d{f.header.position[0] - (g_camera_state.position[0] >> 5),
                           f.header.position[1] - (g_camera_state.position[1] >> 5),
                           f.header.position[2] - (g_camera_state.position[2] >> 5)};
        LongVector r{};
        apply_matrix_long(&turn, &d, &r);
        const i64 reach2 = i64(r.y) * r.y + i64(r.z) * r.z;
        // Leaving the range shows the burst and drops the locks but pays no score.
        if (reach2 >= (kFragmentRange + 1) * (kFragmentRange + 1)) burst_and_end(f);
    }
    // Drift: x and y slow down harder and harder; the smaller shapes also
    // gain vertical speed.
    f.header.velocity[0] -= f.drift[0] >> 16;
    // A velocity of 2048 starts with a drift of 65536, so it loses 1 a frame while the drift grows
    // by 16. The shift rounds down, so a small negative drift counts as -1 and a small positive
    // one as 0.
    f.header.velocity[1] -= f.drift[1] >> 16;
    f.drift[0] += f.drift[0] >> 12;
    f.drift[1] += f.drift[1] >> 12;
    // Variant 2 keeps its vertical speed although it shares the medium hull with 3 and 4. For the
    // rest the drift has the sign of the starting speed, so they speed up the way they already go.
    if ((f.variant & 7) >= 3) {
        f.header.velocity[2] += f.drift[2] >> 16;
        f.drift[2] += f.drift[2] >> 15;
    }
    for (i32 i = 0; i < 3; ++i) {
        f.world[i] += f.header.velocity[i] >> 5;
        f.header.angles[i] = u16(f.header.angles[i] + f.spin[i]);
    }
    // Posed again so that drawing, target and collision use the place just moved to.
    pose(f);
    // A fragment ended earlier in this call is still drawn once more, as its new state only takes
    // over on the next call.
    setup_object_play_lit(&f.camera);
    model_draw(&f.model);
    if (f.target_active) target_update(&f.target);
    shape_submit_matrix_points(&f.shape);
    // Running out of life ends the fragment without burst or score.
    if (f.life-- < 0) {
        target_release_locks(&f.target);
        f.target_active = 0;
        f.header.state = object_end_next_frame_model;
    }
    return 0;
}

// Only init is registered; it installs the run state itself through header.state.
const std::array<EnemyKindRows, 1> g_stage2_fragment_rows = {
    {{kStage2, kStage2FragmentRow, stage2_fragment_init, sizeof(FragmentRecord), 0, nullptr, 0}}};
