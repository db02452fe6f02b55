/*
 * Puts three scenery models at fixed places and animates them each frame until the visibility
 * tests end them. The plate and the turntable share one init and one draw-or-leave step and differ
 * only in how their run turns the angles. The beacon repeats the same pattern on its own because
 * it owns four instances and picks one per frame. Each prop passes through a separate end state
 * before its instances are freed.
 */
#include "game/enemies/sections/stage1_props.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/scenery.h"
#include "game/render/visibility.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"

// The shared end functions find the instances directly behind the header, so these fields must
// stay first.
static_assert(ends_through<ModelsAfterHeader<1>>(offsetof(Stage1PropRecord, model)));
static_assert(ends_through<ModelsAfterHeader<4>>(offsetof(Stage1BeaconRecord, models)));

namespace {

// The plate's tilt: 1820/65,536 of a turn (10 degrees), turning with its
// spin of 182 a frame backwards (one degree, 360 frames a turn).
constexpr i32 kPlateTilt = 1820;
constexpr u16 kPlateSpin = 182;
// Half a degree a frame, about 720 frames a turn.
constexpr u16 kTurntableSpin = 91;

// The entry numbers are the same in both modes; only the file changes.
ModelData* scene_model(u16 entry) {
    const i32 file = g_game_mode == 0 ? kStage1SceneFile : kStage1SceneFileSpecial;
    return reinterpret_cast<ModelData*>(resource_entry(file, entry));
}

// Position from the row, velocity and angles cleared.
void place(EnemyRecord& e, Stage1Prop prop) {
    for (i32 i = 0; i < 3; ++i) {
        e.position[i] = kStage1PropRows[prop].position[i];
        e.velocity[i] = 0;
        e.angles[i] = 0;
    }
}

i32 single_init(void* record, Stage1Prop prop, ObjectState* run) {
    auto& p = *static_cast<Stage1PropRecord*>(record);
    // A failed build releases the instance and clears the state; the run state is installed only
    // after the prop is placed.
    if (!model_instance_build(&p.model, scene_model(kStage1PropRows[prop].entries[0]), 0)) {
        model_instance_free(&p.model);
        p.header.state = nullptr;
        return 0;
    }
    place(p.header, prop);
    p.header.state = run;
    return 0;
}

// Draws the instance when the box is on screen; else the off-screen exit
// installs the end.
void show_or_leave(EnemyRecord& e, Stage1Prop prop, ModelInstance* model, ObjectState* end) {
    Matrix m{};
    scenery_matrix_xyz(e, &m);
    const i16* box = kStage1PropRows[prop].box;
    // A prop that is off screen but not yet gone is neither drawn nor ended, and waits with its
    // angles still turning.
    if (object_box_on_screen(&m, box))
        scenery_draw(m, model);
    else if (scenery_gone(m, box))
        e.state = end;
}

}  // namespace

i32 stage1_plate_init(void* record) { return single_init(record, kStage1Plate, stage1_plate_run); }
i32 stage1_turntable_init(void* record) { return single_init(record, kStage1Turntable, stage1_turntable_run); }

i32 stage1_plate_run(void* record) {
    auto& p = *static_cast<Stage1PropRecord*>(record);
    u16* a = p.header.angles;
    // The spin angle is the phase of the tilt: at 0 the tilts are 0 and 1820, a quarter turn on
    // they are 1820 and 0. Sine and cosine have 4096 as one, hence the shift by 12; negative
    // results wrap to angles just below a full turn.
    a[0] = u16((fixed_sin(a[2] >> 4) * kPlateTilt) >> 12);
    a[1] = u16((fixed_cos(a[2] >> 4) * kPlateTilt) >> 12);
    a[2] = u16(a[2] - kPlateSpin);
    show_or_leave(p.header, kStage1Plate, &p.model, object_end_next_frame_model);
    return 0;
}

i32 stage1_turntable_run(void* record) {
    auto& p = *static_cast<Stage1PropRecord*>(record);
    p.header.angles[2] = u16(p.header.angles[2] + kTurntableSpin);
    show_or_leave(p.header, kStage1Turntable, &p.model, object_end_next_frame_model);
    return 0;
}

namespace {
i32 beacon_end_next_frame(void* record) {
    static_cast<EnemyRecord*>(record)->state = object_end_free_models4_b;
    return 0;
}
}  // namespace

i32 stage1_beacon_init(void* record) {
    auto& b = *static_cast<Stage1BeaconRecord*>(record);
    const u16* entries = kStage1PropRows[kStage1Beacon].entries;
    for (u32 i = 0; i < kStage1BeaconImages; ++i) {
        if (model_instance_build(&b.models[i], scene_model(entries[i]), 0)) continue;
        // Frees the failed instance and those before it: a failure at image 2 frees 2, 1 and 0.
        // Later ones were never built.
        for (u32 k = i + 1; k-- > 0;) model_instance_free(&b.models[k]);
        b.header.state = nullptr;
        return 0;
    }
    place(b.header, kStage1Beacon);
    b.counter = 0;
    b.header.state = stage1_beacon_run;
    return 0;
}

i32 stage1_beacon_run(void* record) {
    auto& b = *static_cast<Stage1BeaconRecord*>(record);
    Matrix m{};
    scenery_matrix_xyz(b.header, &m);
    const i16* box = kStage1PropRows[kStage1Beacon].box;
    if (object_box_on_screen(&m, box)) {
        // Each image lasts two steps of the counter, so 5 shows image 2. The counter stands still
        // while the beacon is off screen.
        if (g_frame_parity != 0) b.counter = u8((b.counter + 1) & 7);
        scenery_draw(m, &b.models[b.counter >> 1]);
    } else if (scenery_gone(m, box)) {
        b.header.state = beacon_end_next_frame;
    }
    return 0;
}

const std::array<EnemyKindRows, 1> g_stage1_plate_rows = {
    {{kStage1, kStage1PlateRow, stage1_plate_init, sizeof(Stage1PropRecord), 0, nullptr, 0}}};
const std::array<EnemyKindRows, 1> g_stage1_turntable_rows = {
    {{kStage1, kStage1TurntableRow, stage1_turntable_init, sizeof(Stage1PropRecord), 0, nullptr, 0}}};
// The size must be the beacon's own 116 bytes; the 64 of the other props hold just one instance.
const std::array<EnemyKindRows, 1> g_stage1_beacon_rows = {
    {{kStage1, kStage1BeaconRow, stage1_beacon_init, sizeof(Stage1BeaconRecord), 0, nullptr, 0}}};
