/*
 * Draws a field of drifting, tumbling model fragments seen by a camera that gradually turns.
 * debris_init clears the field and sets its random seed, and has to come first; debris_start
 * resets lights and camera and builds the objects; debris_step then turns the view and moves and
 * draws them each frame. An object's state links the calls: 0 is empty, 1 is live, and 2 is
 * waiting for debris_step to free its model.
 */
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/frontend/presentation/ending.h"
#include "game/play/motion/motion.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/scene/launch_flight.h"

namespace {

inline constexpr i16 kLightDirection[3] = {-100, -100, -100};
inline constexpr i16 kLightColour[3] = {4096, 4096, 4096};
inline constexpr i32 kLightStrength = 2048;
// At 65,536 to a turn the view starts at about 35 and -22 degrees (61532 as a signed 16-bit value
// is -4004) and heads for -90 and -1.
inline constexpr i32 kLookStart[2] = {6372, 61532};
inline constexpr i32 kLookTarget[2] = {-16384, -182};
inline constexpr i32 kLookFrom[2] = {90, 0};
inline constexpr i32 kLookLimit[2] = {524288, 1572864};
// Chosen so that a 4096-based cosine times the radius is a 16.16 value: 4096 * 8192 equals 512 <<
// 16.
inline constexpr i32 kLookRadius = 512 * 65536 / 4096;

// A 65,536-a-turn angle kept as a signed 16.16 value.
i32 wide_angle(i32 a) { return i32(u32(i16(a)) << 16); }
// Its 4,096-a-turn form.
i32 turn4096(i32 wide) { return (wide >> 16 >> 4) & 4095; }

// The table lies at word 2 of the file's data, after the kept block's tag
// and length.
inline constexpr u32 kTableWord = 2;

ModelData* fragment_model(i32 k) { return ending_file_model(kEndingFragmentModels + u32(k)); }

}  // namespace

ModelData* ending_file_model(u32 n) {
    u32 bytes = 0;
    // Called for its checks alone: once it succeeds, the table exists and n lies inside it, so the
    // read below is in range.
    if (!ending_file_entry(n, &bytes)) return nullptr;
    return model_in_file(kEndingFile, kTableWord + resource_entry(kEndingFile, 1)[n]);
}

// Shift-and-xor generator returning 0 to 32767. A zero state would stay zero for good, so it is
// replaced by a fixed number; the right shift is a signed one and copies the top bit down.
i32 debris_random(u32* state) {
    u32 x = *state ? *state : 5406720u;
    x ^= x << 17;
    x = u32(i32(x) ^ (i32(x) >> 15));
    *state = x;
    return i32(x & 0x7FFF);
}

void debris_object_init(DebrisObject* o, i32 i, u32* seed) {
    *o = {};
    o->index = i16(i);
    ModelData* model = fragment_model(i % kDebrisModels);
    // A failed object keeps state 0 and takes no random numbers, which changes the values the
    // objects after it receive.
    if (!model || !model_object_ready(model, 0) || !model_instance_build(&o->model, model, 0)) return;  // ends
    o->state = 1;
    const i32 kind = i % 3;
    // The base radius is 28672 to 36863. Kind 0 doubles it, kind 1 triples it and kind 2 keeps it,
    // which gives three separate distance bands.
    i32 radius = 28672 + (debris_random(seed) & 8191);
    if (kind == 0) radius *= 2;
    if (kind == 1) radius *= 3;
    // Spreads the objects along an arc by index: object 0 sits at 9102 >> 4 = 568 of 4096, and
    // each next one about 33 units further back; the mask wraps negative angles.
    const i32 a = ((9102 - 535 * i) >> 4) & 4095;
    o->position[0] = fixed_cos(a) * radius / 4096;
    o->position[1] = fixed_sin(a) * radius / 4096;
    o->position[2] = 3 * debris_random(seed) / 4 - 12288;
    for (i32& angle : o->angles) angle = (debris_random(seed) & 255) * 256;
    const i32 r = debris_random(seed);
    // Kind 0 does not drift; kind 1 moves at 8 to 23 a frame, kind 2 at 4 to 7.
    const i32 speed = kind == 0 ? 0 : kind == 1 ? 8 + (r >> 11) : 4 + (r >> 13);
    const i32 b = (6372 + debris_random(seed) * 3640 / 32768) / 16;
    const i32 e = (debris_random(seed) * 455 / 8192 - 910) / 16;
    o->velocity[0] = fixed_cos(b) * speed / 4096;
    o->velocity[1] = fixed_sin(b) * speed / 4096;
    o->velocity[2] = fixed_sin(e) * speed / 4096;
    const i32 wide = kind == 1 ? 63 : 31;
    // The masks give spins of -31 to 32 for kind 1 and -15 to 16 for the others.
    o->spins[0] = (debris_random(seed) & wide) - wide / 2;
    o->spins[1] = (debris_random(seed) & wide) - wide / 2;
    o->spins[2] = (debris_random(seed) & 7) - 3;
}

void debris_object_run(DebrisObject* o) {
    if (o->state == 2) {
        model_instance_free(&o->model);
        o->state = 0;
    }
    if (o->state != 1) return;
    for (i32 k = 0; k < 3; ++k) {
        o->position[k] += o->velocity[k];
        o->angles[k] = (o->angles[k] + o->spins[k]) & 0xFFFF;
    }
    ending_object_draw(o->angles, o->position, &o->model);
}

void ending_object_draw(const i32 angles[3], const i32 position[3], ModelInstance* model) {
    Matrix r{}, m{};
    rot_matrix_zyx(angles[2] >> 4, angles[1] >> 4, angles[0] >> 4, &r);
    multiply_matrix(&r, &g_camera_rotation, &m);
    // Positions are kept 32 times finer than the matrix translation: 28672 becomes 896.
    for (i32 k = 0; k < 3; ++k) m.t[k] = position[k] >> 5;
    setup_object_world_lit_due(&m, model);
    model_draw(model);
}

void debris_init(DebrisField* f) {
    std::memset(static_cast<void*>(f), 0, sizeof *f);
    f->seed = kDebrisSeed;
}

void debris_start(DebrisField* f) {
    camera_lights_reset();
    set_light_direction(kLightDirection, kLightStrength, 0);
    set_light_colour_n(kLightColour, 0);
    CameraState& cam = g_camera_state;
    for (i32 k = 0; k < 3; ++k) cam.position[k] = 0, cam.angles[k] = 0;
    for (i32 k = 0; k < 2; ++k) {
        f->angle[k] = wide_angle(kLookStart[k]);
        f->speed[k] = 0;
    }
    // Each object is cleared without freeing a model, so none may still hold one when this runs.
    for (i32 i = 0; i < kDebrisObjects; ++i) debris_object_init(&f->objects[i], i, &f->seed);
    f->frame = 0;
    f->active = 1;
}

void debris_step(DebrisField* f) {
    if (!f->active) return;
    for (i32 k = 0; k < 2; ++k)
        if (f->frame >= kLookFrom[k])
            f->angle[k] = approach_value(f->angle[k], wide_angle(kLookTarget[k]), &f->speed[k], kLookLimit[k]);
    // The start angles 6372 and -4004 become 398 and 3845 here, the mask turning -251 into its
    // positive equal.
    const i32 a1 = turn4096(f->angle[0]), a2 = turn4096(f->angle[1]);
    i32 block[kCameraWords] = {};
    block[kLookX] = fixed_cos(a1) * kLookRadius;
    block[kLookY] = fixed_sin(a1) * kLookRadius;
    block[kLookZ] = fixed_sin(a2) * kLookRadius;
    // The camera has to be updated before the objects run, since ending_object_draw reads its
    // rotation.
    camera_from_points(block);
    camera_update();
    for (DebrisObject& o : f->objects) debris_object_run(&o);
    ++f->frame;
}

void debris_release(DebrisField* f) {
    for (DebrisObject& o : f->objects)
        if (o.state == 1) o.state = 2;
}

void debris_free(DebrisField* f) {
    for (DebrisObject& o : f->objects) {
        if (o.state != 0) model_instance_free(&o.model);
        o.state = 0;
    }
    f->active = 0;
}
