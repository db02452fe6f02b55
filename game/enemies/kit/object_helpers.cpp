/*
 * Small shared routines that work on plain values or on the start of an enemy or shot record. The
 * easing and angle helpers keep nothing between calls, while the palette rotation holds one index
 * per stage, so successive uploads continue where the last one stopped.
 */
#include "game/enemies/kit/object_helpers.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/play/player/player.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "game/render/projection.h"

i32 ease_toward_target(i32 target, i32* value, i32* velocity, i32 min_step, i32 divisor, i32 smoothing) {
    return ease_toward(value, velocity, target, divisor, min_step, smoothing) ? 0 : 1;
}

namespace {

// Both differences are scaled down alike, which leaves the direction unchanged. The result of
// 4,096 per turn times 16 gives 65,536 per turn, so a quarter turn of 1,024 becomes 16,384.
i32 angle_from(const i32 position[3]) {
    const PlayerRecord& p = g_players[0];
    return fixed_atan2((p.y - position[1]) >> 4, (p.x - position[0]) >> 4) * 16;
}

}  // namespace

i32 angle_to_player(const EnemyRecord* enemy) { return angle_from(enemy->position); }
i32 shot_angle_to_player(const ShotRecord* shot) { return angle_from(shot->position); }

void step_script_init(StepScriptCursor* cursor, Fn32<StepFunction>* script) {
    cursor->step = nullptr;
    cursor->script = script;
    cursor->flags = 0;
}

// ---- Palette rotation ------------------------------------------------------------------------

i32 g_clut_rotate_index[kClutRotateCopyCount] = {};

namespace {

constexpr i32 kRotateColours = 15;
// The ramp reads the same from both ends, so the wrap from last to first entry joins two equal
// colours.
constexpr u16 kRotateSource[kRotateColours] = {0xFFFF, 0xBFFF, 0x83FF, 0xBEFF, 0xFE1F, 0xFE14, 0xFE0A, 0xFE00,
                                               0xFE0A, 0xFE14, 0xFE1F, 0xBEFF, 0x83FF, 0xBFFF, 0xFFFF};
constexpr VramRect kRotateRect{881, 287, kRotateColours, 1};

}  // namespace

void palette_rotate_upload(const u16* colours, i32 n, const VramRect& rect, i32* index) {
    u16 work[32];
    // The clamp keeps the copy inside work, and the index wraps by the clamped count: with n = 15,
    // index 0 goes to 14.
    n = n < 32 ? n : 32;
    u16_copy_rotated(colours, work, *index, n);
    load_vram_rect(&rect, work, 1);
    if (--*index < 0) *index = n - 1;
}

void clut_rotate_upload() {
    palette_rotate_upload(kRotateSource, kRotateColours, kRotateRect, &g_clut_rotate_index[kClutRotateStage12]);
}
void clut_rotate_upload_copy2() {
    palette_rotate_upload(kRotateSource, kRotateColours, kRotateRect, &g_clut_rotate_index[kClutRotateStage16]);
}

// ---- End states ----------------------------------------------------------------------------------

void enemy_end::free_models(EnemyRecord* header, ModelInstance* models, i32 count) {
    model_instances_free(models, count);
    shared_states::clear_state_word(header);
}
