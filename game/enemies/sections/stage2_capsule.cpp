/*
 * Plays a timed set piece as a chain of per-frame state handlers: a closed shell waits for the
 * stage clock, flashes, is swapped for its open model, throws out fragments and is dropped once it
 * has left the view. After init, each handler draws the shell and passes control on by storing the
 * next handler in header.state; a null state ends the record. The spread matrix has to be set
 * before the first flash, since the flashes, the fragments' start point and their own init turn
 * offsets with it.
 */
#include "game/enemies/sections/stage2_capsule.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/scenery.h"
#include "game/enemies/sections/stage2_billboard.h"
#include "game/enemies/sections/stage2_gate.h"
#include "game/play/gauges/feedback.h"
#include "game/render/visibility.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

static_assert(ends_through<ModelsAfterHeader<2>>(offsetof(CapsuleRecord, closed)));

// Shared by all capsules. The wait state stores the same constant turn each time, so a second
// capsule opening does not disturb the first.
Matrix g_capsule_spread_matrix;
u32 g_capsule_random;

u32 capsule_random_next() {
    g_capsule_random += u32(library_rand());
    return g_capsule_random;
}

namespace {

// The flashes after the first: angle offset, radius, size.
struct FlashRow {
    i16 angle, radius, size;
};
// Rows 0 and 1 lie opposite each other (4096 is a full turn), rows 2 and 3 a quarter turn from
// them, closer in and smaller.
constexpr FlashRow kFlashRows[4] = {{0, 1216, 2400}, {2048, 1216, 2400}, {1024, 1024, 1800}, {3072, 1024, 1800}};
constexpr u16 kFirstFlashSize = 600;
constexpr i32 kBelow = -4096;  // where the first flash and the fragments start, under the capsule
constexpr u8 kFlashVibration = 144;
constexpr u16 kFlashVibrationFrames = 32;

// Gives 256 to 767, about 22 to 67 degrees.
i32 flash_base_draw() { return (library_rand() & 0x1FF) + 256; }

// position + (spread x offset) x 32.
void spread_point(const CapsuleRecord& c, const i32 offset[3], i32 out[3]) {
    LongVector v{offset[0], offset[1], offset[2]}, r{};
    apply_matrix_long(&g_capsule_spread_matrix, &v, &r);
    // The offset is in geometry units and the record position in world units, 32 to one.
    out[0] = c.header.position[0] + r.x * 32;
    out[1] = c.header.position[1] + r.y * 32;
    out[2] = c.header.position[2] + r.z * 32;
}

void draw(CapsuleRecord& c, ModelInstance* model) {
    Matrix m{};
    scenery_matrix_xyz(c.header, &m);
    scenery_draw(m, model);
}

// Returns null when no effect could be spawned, so the caller can tie its sound to a flash that
// exists.
BillboardRecord* billboard_at(const i32 at[3], u16 size) {
    auto* b = reinterpret_cast<BillboardRecord*>(spawn_effect(kBillboardEffectType));
    if (!b) return nullptr;
    for (i32 i = 0; i < 3; ++i) b->header.position[i] = at[i];
    b->size = size;
    return b;
}

}  // namespace

i32 stage2_capsule_init(void* record) {
    auto& c = *static_cast<CapsuleRecord*>(record);
    g_capsule_random = u32(library_rand());
    // The low half must be read before the shift discards it. A parameter of 0x000201F4 gives
    // opening frame 500, then preset 2.
    c.opening_frame = i32(c.header.parameter & 0xFFFF);
    c.header.parameter >>= 16;
    const u32 preset = c.header.parameter & 7;
    if (preset >= kCapsulePresets) {  // no preset 7: nothing is built
        c.header.state = nullptr;
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kStage2ObjectFile, kCapsuleClosedEntry));
    auto* open = reinterpret_cast<ModelData*>(resource_entry(kStage2ObjectFile, kCapsuleOpenEntry));
    if (!model_instance_build(&c.closed, model, 0)) {
        model_instance_free(&c.closed);
        c.header.state = nullptr;
        return 0;
    }
    // The closed shell is already built here, so a failure has to give back both instances.
    if (!model_instance_build(&c.open, open, 0)) {
        model_instance_free(&c.open);
        model_instance_free(&c.closed);
        c.header.state = nullptr;
        return 0;
    }
    for (i32 i = 0; i < 3; ++i) {
        c.header.position[i] = kCapsulePresetPositions[preset][i] * 32;
        c.header.angles[i] = 0;  // every preset's turn comes to 0
    }
    for (i32 i = 0; i < 6; ++i) c.box[i] = kCapsuleOpenBox[i];
    c.flash_counter = 0;
    c.countdown = 0;
    c.flash_base = flash_base_draw();  // the flashes before the first draw read it too
    c.header.state = stage2_capsule_wait;
    return 1;
}

i32 stage2_capsule_wait(void* record) {
    auto& c = *static_cast<CapsuleRecord*>(record);
    // The test is "at or past", so a capsule spawned after its opening frame still opens, on its
    // first wait.
    if (g_stage_clock >= c.opening_frame) {
        rot_matrix_zyx(0, 0, 911, &g_capsule_spread_matrix);
        c.header.state = stage2_capsule_flash;
    }
    draw(c, &c.closed);
    return 0;
}

i32 stage2_capsule_flash(void* record) {
    auto& c = *static_cast<CapsuleRecord*>(record);
    const i32 n = c.flash_counter;
    // Counts 0 to 29 are flash frames; even counts flash, which makes fifteen.
    if (n >= kCapsuleFlashFrames) {
        c.countdown = kCapsuleReleaseDelay;
        c.header.state = stage2_capsule_release;
    } else {
        if (n == 0) {
            const i32 below[3] = {0, 0, kBelow};
            i32 at[3];
            spread_point(c, below, at);
            if (billboard_at(at, kFirstFlashSize)) {
                se_play(1, 43);
                vibration_request(kFlashVibration, kFlashVibrationFrames);
            }
        } else if ((n & 1) == 0) {
            if (auto* b = reinterpret_cast<BillboardRecord*>(spawn_effect(kBillboardEffectType))) {
                // Counts 2, 4, 6, 8 pick rows 2, 3, 0, 1. The base angle is redrawn when row 0
                // comes up (counts 6, 14, 22) and then holds for four flashes.
                const u32 k = u32((n + 2) >> 1) & 3;
                if (k == 0) c.flash_base = flash_base_draw();
                const FlashRow& row = kFlashRows[k];
                const i32 a = row.angle + c.flash_base;
                const i32 offset[3] = {fixed_cos(a) * row.radius / 4096, fixed_sin(a) * row.radius / 4096,
                                       ((library_rand() >> 5) & 0x3FF) - 5120};
                spread_point(c, offset, b->header.position);
                b->size = u16(row.size);
            }
            // Sounds on counts 4, 6, 12, 14, 20, 22 and 28, even if the effect could not be
            // spawned.
            if (n & 4) se_play(1, 41);
        }
        c.flash_counter = n + 1;
    }
    draw(c, &c.closed);
    return 0;
}

i32 stage2_capsule_release(void* record) {
    auto& c = *static_cast<CapsuleRecord*>(record);
    // The test reads the value before the decrement, so a delay of 5 releases on the sixth call.
    // The open shell is already drawn while it counts.
    if (c.countdown-- == 0) {
        c.header.state = stage2_capsule_leave;
        const i32 below[3] = {0, 0, kBelow};
        i32 at[3];
        spread_point(c, below, at);
        for (u32 i = 0; i < kCapsuleFragments; ++i) {
            auto* f = reinterpret_cast<FragmentRecord*>(spawn_enemy(stage_type_id(kStage2FragmentRow)));
            if (!f) continue;
            for (i32 k = 0; k < 3; ++k) f->header.position[k] = at[k];
            f->header.parameter = i;
            const u32 g = capsule_random_next();
            // Every fourth fragment, 8 of the 30, gets a large shape (0 or 1); the others get 2 to
            // 7. Position and variant must be in place before the fragment's init reads them.
            f->variant = u16((i & 3) != 0 ? g % 6 + 2 : g & 1);
        }
    }
    draw(c, &c.open);
    return 0;
}

i32 stage2_capsule_leave(void* record) {
    auto& c = *static_cast<CapsuleRecord*>(record);
    Matrix m{};
    // Built here instead of through draw() because the view test needs the same matrix.
    scenery_matrix_xyz(c.header, &m);
    if (scenery_gone(m, c.box)) {
        c.countdown = kCapsuleLinger;
        c.header.state = stage2_capsule_linger;
    }
    scenery_draw(m, &c.open);
    return 0;
}

i32 stage2_capsule_linger(void* record) {
    auto& c = *static_cast<CapsuleRecord*>(record);
    // Only the state changes here, so the open model can still be drawn below in this call.
    if (c.countdown-- == 0) c.header.state = object_end_free_models2;
    draw(c, &c.open);
    return 0;
}

const std::array<EnemyKindRows, 1> g_stage2_capsule_rows = {
    {{kStage2, kStage2CapsuleRow, stage2_capsule_init, sizeof(CapsuleRecord), 0, nullptr, 0}}};
