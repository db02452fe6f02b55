// Small routines that objects of every pool (shots, effects, enemies) and
// the boss tasks call, whatever stage they belong to: the eased approach of
// one value, the angle from an object to player 1, the start of a step
// script, the palette rotation of the boss stages 12 and 16, and the end
// states that free an enemy's model instances.
//
// The plain end state (object_end) and the empty routine (do_nothing) are
// the runtime's shared states (game/runtime/shared_states.h), reached
// through this header too. The setters of an animated sprite's mode and
// corner table (sprite_anim_set_mode, sprite_anim_set_table) live with the
// sprite (game/draw2d/anim_sprite.h), and the packet-area size of
// one model part (model_part_size) with the models (game/render/model.h):
// effects and shots below this layer use them too.
#pragma once
#include <cstddef>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/model.h"
#include "game/render/ot_links.h"
#include "game/runtime/shared_states.h"
#include "host/types.h"

struct ShotRecord;

// Moves *value one frame toward target with the eased velocity *velocity
// (the shared core ease_toward): 0 on arrival (value = target, velocity 0),
// 1 while still moving, also when the value lands exactly on the target.
// divisor and smoothing are nonzero.
i32 ease_toward_target(i32 target, i32* value, i32* velocity, i32 min_step, i32 divisor, i32 smoothing);

// The angle (65,536 per turn, -32,768..32,768 in steps of 16) from the
// record's position to player 1's, for an enemy-pool record and for a
// record with the shot layout.
i32 angle_to_player(const EnemyRecord* enemy);
i32 shot_angle_to_player(const ShotRecord* shot);

// A cursor at the script's start with no step current and its flags clear;
// the step locals keep what they held (a step sets them up when flag bit 0
// is clear).
void step_script_init(StepScriptCursor* cursor, Fn32<StepFunction>* script);

// One step of a palette rotation: the n colours, rotated left by *index,
// go to video memory at the rectangle (its width of them, n at most 32);
// the index then counts down, from 0 back to n - 1.
void palette_rotate_upload(const u16* colours, i32 n, const VramRect& rect, i32* index);

// One step of the palette rotation of stage 12 (16): the 15 source colours,
// rotated left by the copy's index, go to video memory at (881, 287); the
// index then counts down through 14..0.
void clut_rotate_upload();
void clut_rotate_upload_copy2();
enum ClutRotateCopy { kClutRotateStage12, kClutRotateStage16, kClutRotateCopyCount };
// The copy's rotation index (0 at start): the bit's sprite shot sets it to
// 14 when one of its shots starts.
extern i32 g_clut_rotate_index[kClutRotateCopyCount];

// ---- End states -------------------------------------------------------------------------------
//
// Each frees the model instances of a record that begins like its prefix
// (the instances right after the EnemyRecord header, or after one 32-bit
// kind word), stores 0 in the state word and returns 0: the pool frees the
// record on its next pass. Entries of the same work stay apart by address
// (kinds install them by name). A kind that installs one asserts that its
// record begins like the prefix (ends_through).

// The record beginnings the end states free through.
template <i32 Count>
struct ModelsAfterHeader {
    EnemyRecord header;
    ModelInstance models[Count];
};
template <i32 Count>
struct ModelsAfterWord {
    EnemyRecord header;
    u32 word;
    ModelInstance models[Count];
};

// True when the record's instances (its member at offset `models`) sit
// where the prefix keeps them.
// Instances after a block of `Bytes` bytes that follows the header.
template <i32 Count, i32 Bytes>
struct ModelsAfterBlock {
    EnemyRecord header;
    u8 block[Bytes];
    ModelInstance models[Count];
};

template <class Prefix>
constexpr bool ends_through(std::size_t models) {
    return models == offsetof(Prefix, models);
}

namespace enemy_end {
void free_models(EnemyRecord* header, ModelInstance* models, i32 count);
}

template <class Prefix, int Copy>
i32 object_end_free_models_of(void* record) {
    Prefix& p = *static_cast<Prefix*>(record);
    enemy_end::free_models(&p.header, p.models, i32(std::size(p.models)));
    return 0;
}
inline constexpr auto& object_end_free_model = object_end_free_models_of<ModelsAfterHeader<1>, 0>;
// The same through the counted free.
inline constexpr auto& object_end_free_models1 = object_end_free_models_of<ModelsAfterHeader<1>, 1>;
inline constexpr auto& object_end_free_models2 = object_end_free_models_of<ModelsAfterHeader<2>, 0>;
inline constexpr auto& object_end_free_models4 = object_end_free_models_of<ModelsAfterHeader<4>, 0>;
// Five instances: the volley gunship's body and four gun arms.
inline constexpr auto& object_end_free_models5 = object_end_free_models_of<ModelsAfterHeader<5>, 0>;
// Six instances: the drum gunship's body, drum and four fins, and the
// six-part hub of the cross rotor and the seeker pod.
inline constexpr auto& object_end_free_models6 = object_end_free_models_of<ModelsAfterHeader<6>, 0>;
// Seven instances: the twin-arm gunship's and the folding gunship's.
inline constexpr auto& object_end_free_models7 = object_end_free_models_of<ModelsAfterHeader<7>, 0>;
inline constexpr auto& object_end_free_model_after_word = object_end_free_models_of<ModelsAfterWord<1>, 0>;
inline constexpr auto& object_end_free_models2_after_word = object_end_free_models_of<ModelsAfterWord<2>, 0>;
inline constexpr auto& object_end_free_models3_after_word = object_end_free_models_of<ModelsAfterWord<3>, 0>;
// The rotorcraft's hull, turret and two rotor pods.
inline constexpr auto& object_end_free_models4_after_word = object_end_free_models_of<ModelsAfterWord<4>, 0>;
// Instances after a block of bytes; copies by Copy.
template <i32 Count, i32 Bytes, int Copy>
inline constexpr auto& object_end_free_models_n = object_end_free_models_of<ModelsAfterBlock<Count, Bytes>, Copy>;
// Two instances after a 40-byte block: stage 6's flip panels and hatches,
// the carrier's pods and the missile cradles.
inline constexpr auto& object_end_free_models2_b = object_end_free_models_n<2, 40, 0>;
