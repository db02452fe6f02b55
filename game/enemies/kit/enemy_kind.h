// The frame every enemy kind of the stages shares.
//
// A kind is one source file with two rows in the stages' enemy lists: the
// enemy row and, right after it, its generator row (a kind never spawned in
// formation has none). Each row's entry state is a thin entry that calls the
// kind's init (or its generator's) and returns its result. A kind used in
// several stages keeps one constexpr row per stage copy (host/copies.h): the
// entry of a copy stores the copy's index in the record, and every other
// function is one body for all copies that reads its tables through that
// index, so a record of any copy can be asked "is your state already X"
// against one address.
//
// A kind record is the EnemyRecord header followed by the kind fields, as a
// rule named and ordered
//     model, node, shape, target, <the kind's own fields>, clut_level
// with the recurring ones named speed, flash_state, timer, shot_timer,
// shot_interval, slot, pattern, variant, hidden, roll, heading, exhaust.
// A record with the fields header, model, node, shape, target, flash_state
// and clut_level gets the frame's work below through kind_parts(record).
//
// An init builds the model (kind_model_init), sets up shape and target, the
// start pose, flash_state -1 and the damage shading, then calls
// enemy_appeared and installs its first flight state, returning 0. Every
// flight state begins with the hit check (0: start the explode state and
// return 1), may test the bounds (0: return 1), steers, counts its timer
// and ends with the move and draw, returning 0. A kill or an escape lingers
// one frame in the kind's end-next-frame state, then an object_end_free_*
// state frees the model, and the pool frees the record on the frame after.
// The hit check, the explosion, the bounds check and end-next-frame are the
// frame's, given a kind's tail row (The tail, below).
#pragma once
#include <algorithm>
#include <type_traits>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/enemy_pool.h"
#include "game/render/model.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/game_state.h"
#include "game/runtime/stage_ids.h"
#include "host/types.h"

// ---- Small rules of every kind -----------------------------------------------------------------

// Bits 28-31 of a spawn parameter: the item kind. A carrier scores double
// and wears its kind's carrier colours.
inline constexpr u32 kItemBitsMask = 0xF0000000u;
inline bool is_item_carrier(u32 parameter) { return (parameter & kItemBitsMask) != 0; }

// The score, doubled for an item carrier.
u32 score_double_if_flagged(u32 score, u32 parameter);

// The row of a nine-entry rank table: g_rank >> 4, at most 8 (g_rank
// reaches 256).
inline i32 rank_row() { return std::min(i32(g_rank) >> 4, 8); }

// Velocity along a heading (65,536 per turn) at a speed:
// ((cos >> 6) x speed) >> 6, likewise with sin; z is left alone.
void velocity_along(i32 velocity[3], u16 heading, i32 speed);

// A state machine embedded in a record: the embedded part starts with its
// own state word; its states take (that part, argument).
using EmbeddedState = i32(void* part, void* argument);
// Calls the part's state, and again while it returns nonzero; nothing when
// the word is 0.
void run_object_states(void* part, void* argument);

// ---- The kind's parts ------------------------------------------------------------------------

struct KindParts {
    EnemyRecord* enemy;
    ModelInstance* model;  // the first of the kind's instances
    CoordNode* node;
    CollisionShape* shape;
    LockTarget* target;
    i16* flash_state;
    ClutLevel* clut_level;  // null: the kind keeps no damage shading
};
// A kind of several instances or nodes (`models`, `nodes`) gives the first;
// a kind that keeps no node of its own, none.
namespace kind_parts_detail {
template <class K>
ModelInstance* first_model(K& k) {
    if constexpr (requires { k.models[0]; }) return &k.models[0];
    else return &k.model;
}
template <class K>
CoordNode* first_node(K& k) {
    if constexpr (requires { k.nodes[0]; }) return &k.nodes[0];
    else if constexpr (requires { k.node; }) return &k.node;
    else return nullptr;
}
}  // namespace kind_parts_detail
template <class K>
KindParts kind_parts(K& k) {
    using namespace kind_parts_detail;
    return {&k.header, first_model(k), first_node(k), &k.shape, &k.target, &k.flash_state, &k.clut_level};
}
// The parts of a kind without damage shading.
template <class K>
KindParts kind_parts_unshaded(K& k) {
    using namespace kind_parts_detail;
    return {&k.header, first_model(k), first_node(k), &k.shape, &k.target, &k.flash_state, nullptr};
}

// Init steps 1-4: builds object `object` of the model, links the node,
// patches both packet buffers with the pair list (null: none) and makes
// the node a root. When the build fails the instance is freed and the
// record ends (state word 0): false, and the caller returns 0 with nothing
// counted.
bool kind_model_init(const KindParts& k, ModelData* model, u32 object, const u32* patch_pairs);
// The first `count` objects of the model into consecutive instances (the
// objects the record has room for, whatever the model holds). When one
// fails all are freed and the record ends (state word 0): false.
bool kind_models_build(EnemyRecord* e, ModelInstance* first, i32 count, ModelData* model);

// What the hit check of a kind awards and shows, and the debris its
// explosion leaves (kind_state_explode below).
struct KindLook {
    u32 base_score;
    i32 max_hit_points;
    u16 flash_clut;          // model_parts_flash's CLUT when there are no pairs
    const u32* flash_pairs;  // else model_parts_flash_pairs' list
    const i8* flash_parts;   // part list, ended by -1
    bool fixed_score = false;  // the base score as it stands, also for a carrier
    bool no_item = false;      // nothing dropped
    const LongVector* effects_at = nullptr;  // where the death effects go; null: the position
    bool item_at_effects = false;            // the item drops there too
    const u32* debris = nullptr;             // the explosion's debris colour; it too goes to effects_at
};
// This frame's damage: lock damage first (a lock kill: locks released,
// lock tally, chain score, effect 21, item), then shot damage on the same
// hit points (effect 17, shot score). Hit points that reach exactly 0 leave
// the enemy alive. 0 when destroyed; 1 alive, with the damage shading (if
// the kind keeps one) applied and the hit flash driven.
i32 kind_hit_check(const KindParts& k, const KindLook& look);

// The damage of the frame for the kinds whose death plays out in states of
// their own (a crash, a tumble): lock damage, then shot damage, on the
// target's hit points, exactly 0 still alive. A kill releases the locks,
// tallies it, awards the chain or shot score of the base (doubled for a
// carrier) and drops the item at the position, and shows nothing. *hit:
// the frame's hit bits (lock killer bits | shot result), 0 for none.
enum KindDamage { kKindAlive, kKindKilledByLock, kKindKilledByShot };
KindDamage kind_damage_quiet(const KindParts& k, u32 base_score, i32* hit);

// The hit check of the kinds that keep hit points of their own beside the
// target's (F5, F6). Lock damage (whatever the target took this frame),
// then shot damage (result bits 0-2: either player's weapons and player 1's
// body), each lowering both counts. Below 0 the kind dies: effect 21 (lock)
// or 17 (shot) at scale 5120, debris of the colour, the chain or shot score
// of the base (doubled for a carrier), the tallies, the item, and the state
// `dying`. A survivor's damage shading is set (when the kind keeps one);
// the parts flash while hit; then target and shape are submitted for the
// frame. Nothing once the state is `dying`.
struct OwnHitLook {
    u32 base_score;
    i16 max_hit_points;
    const u32* debris_colour;
    u16 flash_clut;
    const i8* flash_parts;
    ObjectState* dying = nullptr;  // a kind with a tail row: its end-next-frame (below)
};
void kind_hit_check_own(const KindParts& k, i16* hit_points, const OwnHitLook& look);

// The explode state's work: debris of the colour at `at` (null: the
// position) with the velocity, then the kind's end-next-frame state
// installed.
void kind_explode(EnemyRecord& e, const LongVector* at, const u32* debris_colour, ObjectState* end_next_frame);

// Screen bounds of the target's screen point (inclusive).
struct ScreenBounds {
    i16 left, right, top, bottom;
};
inline bool target_in_bounds(const LockTarget& t, const ScreenBounds& b) {
    return t.screen_x >= b.left && t.screen_x <= b.right && t.screen_y >= b.top && t.screen_y <= b.bottom;
}
// 1 inside; 0 after the escape (locks released, escaped tally, the state
// = end_next_frame).
i32 kind_bounds_check(EnemyRecord& e, LockTarget& t, const ScreenBounds& b, ObjectState* end_next_frame);

// Shape and target for this frame (after the position moved).
void kind_submit(const KindParts& k);
// M = Rz(angle z) Ry(angle y) Rx(angle x) of the record's angles >> 4,
// translation = position >> 5.
void kind_matrix(const EnemyRecord& e, Matrix* m);
// The node's local matrix = m; the model lit by depth and drawn with the
// bias.
void kind_draw(const KindParts& k, const Matrix& m, i32 bias);
// The whole move and draw: position += velocity, kind_submit, the record's
// matrix (kind_matrix) drawn with the bias.
void kind_move_draw(const KindParts& k, i32 bias);

// ---- The tail ----------------------------------------------------------------------------------
//
// How a kind ends, written once: the hit check, start explode and the
// explode state, the bounds check, and the end-next-frame state. A kind
// states what is its own in one row, an inline constexpr variable in its
// header, so that each state below is one function (one address) per kind:
//
//     KindLook enemy_xx_look(const XxRecord& x);
//     inline constexpr KindTail<XxRecord> kXxTail{.parts = kind_parts<XxRecord>, .look = enemy_xx_look,
//                                                 .bounds = {-184, 184, -144, 0x7FFF},
//                                                 .free = object_end_free_model, .timer = &XxRecord::timer};
//
// and each flight state begins
//
//     if (!kind_hit_check<kXxTail>(x)) return kind_start_explode<kXxTail>(x);
//     if (!kind_bounds_check<kXxTail>(x)) return 1;  // where it may leave the screen
//
// A kind whose hit check or explosion is its own leaves parts and look out
// and takes of the tail what fits it (most take at least the bounds check
// and end-next-frame); it uses no state that needs what its row leaves out.
template <class R, class Timer = i16>
struct KindTail {
    using Record = R;
    KindParts (*parts)(R&) = nullptr;      // what the hit check works on
    KindLook (*look)(const R&) = nullptr;  // what it awards and shows, and the explosion's debris
    ScreenBounds bounds{};                 // the bounds check's box
    ObjectState* free = nullptr;           // what end-next-frame installs
    Timer R::*timer = nullptr;             // zeroed by start explode; null: none
    ObjectState* explode = nullptr;        // an explode state of its own; null: kind_state_explode
};
template <auto& Tail>
using KindTailRecord = typename std::remove_cvref_t<decltype(Tail)>::Record;

// End-next-frame: the row's free state installed; 0. The kill or the escape
// lingers in it for the rest of its frame.
template <auto& Tail>
i32 kind_end_next_frame(void* record) {
    static_cast<KindTailRecord<Tail>*>(record)->header.state = Tail.free;
    return 0;
}
// The explode state: kind_explode with the look's debris at its effects
// place, then end-next-frame; 0.
template <auto& Tail>
i32 kind_state_explode(void* record) {
    auto& r = *static_cast<KindTailRecord<Tail>*>(record);
    const KindLook look = Tail.look(r);
    kind_explode(r.header, look.effects_at, look.debris, kind_end_next_frame<Tail>);
    return 0;
}
// Start explode: the timer 0 (where the row names one), the explode state
// (the row's own, else kind_state_explode); 1, to run it at once.
template <auto& Tail>
i32 kind_start_explode(KindTailRecord<Tail>& r) {
    if constexpr (Tail.timer != nullptr) r.*Tail.timer = 0;
    if constexpr (Tail.explode != nullptr) r.header.state = Tail.explode;
    else r.header.state = kind_state_explode<Tail>;
    return 1;
}
// The hit check with the row's parts and look.
template <auto& Tail>
i32 kind_hit_check(KindTailRecord<Tail>& r) {
    return kind_hit_check(Tail.parts(r), Tail.look(r));
}
// The hit check of the kinds with hit points of their own (`hit_points`),
// the row's parts, dying into end-next-frame.
template <auto& Tail>
void kind_hit_check_own(KindTailRecord<Tail>& r, OwnHitLook look) {
    look.dying = kind_end_next_frame<Tail>;
    kind_hit_check_own(Tail.parts(r), &r.hit_points, look);
}
// The bounds check of the target's screen point, in the row's bounds (or
// the given ones, for a kind with more than one box); an escape ends
// through end-next-frame.
template <auto& Tail>
i32 kind_bounds_check(KindTailRecord<Tail>& r, const ScreenBounds& b = Tail.bounds) {
    return kind_bounds_check(r.header, r.target, b, kind_end_next_frame<Tail>);
}

// ---- Generators ------------------------------------------------------------------------------

// The generator record of the families that spawn formations (56 bytes);
// other families extend it. Spawn parameter: bits 0-7 interval, bits 8-15
// count, the kind's pattern bits from 16, bits 28-31 item.
struct GeneratorRecord {
    EnemyRecord header;
    u16 wait;       // frames until the next spawn
    i16 remaining;  // children still to spawn
    i16 index;      // the next child's slot
    i16 pattern;    // handed to the children
};
static_assert(sizeof(GeneratorRecord) == 56);
// A kind kept in several stages whose generator record has no room of its
// own for the copy keeps it in the header's spare byte (after `cleared`),
// which nothing else uses.
inline u8& generator_copy(EnemyRecord& generator) { return generator.pad; }
inline u8& generator_copy(GeneratorRecord& g) { return generator_copy(g.header); }

// A generator's fields from its spawn parameter: wait 0, remaining = the
// count (bits 8-15), pattern = bits 16 and up under the mask, index = the
// first slot (bits 24-27 where the kind takes it from the parameter, else
// 0).
enum GeneratorFirstSlot { kFirstSlotZero, kFirstSlotFromParameter };
void generator_setup(GeneratorRecord* g, u32 pattern_mask, GeneratorFirstSlot first);
// The end of a generator's init: the run installed when the parameter is
// `valid`, else the generator ends at once (state 0: nothing spawned,
// nothing reported). Returns `valid`.
bool generator_begin(EnemyRecord& generator, bool valid, ObjectState* run);
// The init of a generator of this layout whose pattern is bits 16-23: wait
// 0, index 0, remaining = count, pattern, the run installed. A count above
// max_count or a pattern above max_pattern ends the generator at once
// (state 0: nothing spawned, nothing reported): false.
bool generator_start(GeneratorRecord* g, i32 max_count, i32 max_pattern, ObjectState* run);
// The generator of a kind that generator_start serves as it stands, as a
// row: its limits and its run.
struct GeneratorStart {
    i32 max_count;
    i32 max_pattern;
    ObjectState* run;
};
// Its init, a generator entry for kind_copy_rows: the copy in the header's
// spare byte (a kind of one copy writes the 0 the spawn cleared it to),
// then generator_start; 0.
template <const GeneratorStart& Start>
i32 kind_generator_init(void* record, i32 copy) {
    auto* g = static_cast<GeneratorRecord*>(record);
    generator_copy(*g) = u8(copy);
    generator_start(g, Start.max_count, Start.max_pattern, Start.run);
    return 0;
}
// The formation kinds' rows come in pairs: the generator row serves the
// enemy row just before its own.
inline u32 generator_sibling_type(const EnemyRecord& generator) { return generator.type_id - 1u; }
// One release: a record of the type on the stage heap (at the position
// with the parameter; with a null position the spawn leaves the position
// alone and only the parameter is written), added to the generator's group.
// The child, or null when the heap is full.
EnemyRecord* generator_release(EnemyRecord* generator, u32 type_id, const LongVector* at, u32 parameter);

// A run's first step: false while waiting (wait counted down); true on a
// spawning turn, with wait reloaded from the interval.
bool generator_turn(GeneratorRecord* g);
// The rest of the turn: the child at the generator's position on the stage
// heap, added to the generator's group; index + 1, remaining - 1, and after
// the last child the generator ends and reports its group issued. A failed
// spawn uses up its turn. The child, or null.
EnemyRecord* generator_spawn(GeneratorRecord* g, u32 type_id, u32 parameter);

// ---- Rows ----------------------------------------------------------------------------------------

// A kind's two rows in one stage's enemy list, for the game's type tables.
struct EnemyKindRows {
    StageId stage;
    u16 enemy_row;           // the generator row follows it
    ObjectState* entry;
    u32 size;
    u32 weight;              // 65,536 = 1 % of the gauge
    ObjectState* generator;  // null: no generator row
    u32 generator_size;
};
// The type ids of a kind's enemy row and generator row in the current
// stage's list, from any row that names its enemy row (a copy table's row,
// EnemyKindRows).
template <class Row>
constexpr u32 kind_type_id(const Row& row) {
    return stage_type_id(row.enemy_row);
}
template <class Row>
constexpr u32 kind_generator_id(const Row& row) {
    return stage_type_id(row.enemy_row + 1u);
}
