/*
 * Runs two kinds of fixed targets, emplacements and bunkers, through one set of shared steps, with
 * tables and a TargetLook holding what differs. A spawner creates the pieces, and each piece's
 * init takes its place and models from its variant. While a target is alive, its state applies
 * damage, draws, and updates the lock target, in that order. A kill moves it to a dying state,
 * where a burst plays out before the second model replaces the first. When the view test reports a
 * piece as gone, it ends and its models are freed.
 */
#include "game/enemies/sections/stage4_ground_targets.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/feedback.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/runtime/random.h"

// Every piece ends through the same freeing state, which knows only the layout: two instances, one
// word after the header. Pieces that build a single model keep that layout too.
static_assert(ends_through<ModelsAfterWord<2>>(offsetof(GroundTargetRecord, models)),
              "object_end_free_models2_after_word frees the instances");

namespace {

// Shared by both spawners. The numbers are the variants 0 to 4, so each position table needs five
// rows to match.
constexpr u32 kSpawnParameters[5] = {4, 3, 2, 1, 0};
// The list is passed without a length and ends at -1. It names part 0 alone, so the second model
// takes no part in the hit flash.
constexpr i8 kPart0[] = {0, -1};

// ---- Emplacements ----
constexpr i16 kEmplacementModels[2] = {3188, 3385};
// World units, copied straight into the position without the x 32 that the carrier's track points
// need.
constexpr i32 kEmplacementPositions[5][3] = {
    {-25600, 1340928, 46080}, {-25600, 1406208, 46080}, {-25600, 1471232, 46080},
    {39168, 1471232, 46080},  {39168, 1536512, 46080},
};
// Low and high bound for each axis in turn, used by the view test to decide whether the piece is
// drawn, hidden or gone.
constexpr i16 kEmplacementBox[6] = {-1024, 1024, -1024, 1024, -1440, 0};
constexpr u32 kEmplacementPairs[] = {clut_pair(0x4BF6, 0x4C36), 0};
constexpr SectionBurstRow kEmplacementBurst[4] = {
    {0, 0, 0, 8192, -128, 896}, {0, 0, -720, 8192, -128, 896}, {0, 0, -360, 8192, -128, 896}, {0, 0, -1080, 8192, -128, 896}};
constexpr u32 kEmplacementRamp[8] = {
    debris_rgb(0x18, 0x38, 0x48), debris_rgb(0x38, 0x58, 0x60), debris_rgb(0x48, 0x68, 0x68), debris_rgb(0x58, 0x80, 0x80),
    debris_rgb(0x60, 0x98, 0x98), debris_rgb(0x70, 0xB8, 0xC0), debris_rgb(0x90, 0xC8, 0xD0), debris_rgb(0xD0, 0xF8, 0xF8)};
constexpr SmokeLook kEmplacementSmoke{kEmplacementRamp, 7, 16, 16384, 4096};
constexpr BurstStyle kEmplacementStyle{.rows = kEmplacementBurst, .row_count = 4, .z_sign = -1, .z_bias = 127,
                                       .scale_mask = 0x7FF, .radius = 0, .id_marked = kBurstBlast,
                                       .id_plain = kBurstBlastQuiet, .every_count = false, .end_frame = 60,
                                       .smoke = &kEmplacementSmoke};
constexpr BurstFinal kEmplacementFinal{{0, 0, -720}, 20480, 0, 128, 8};

// ---- Bunkers ----
constexpr i16 kBunkerModels[5][2] = {{510, 836}, {948, 1070}, {1182, 1304}, {1416, 0}, {1518, 0}};
constexpr i32 kBunkerPositions[5][3] = {
    {155648, 1798656, 60160}, {126208, 1793536, 52480}, {105728, 1793536, 52480},
    {195328, 1793536, 44800}, {215808, 1793536, 44800},
};
constexpr i32 kBunkerTargets = 3;  // variants 3 and 4 are scenery
constexpr i16 kBunkerBox[6] = {-480, 480, -1280, 1040, -1000, 152};
constexpr u32 kBunkerPairs0[] = {clut_pair(0x4BF2, 0x4C32), clut_pair(0x4BF0, 0x4C30), clut_pair(0x4C70, 0x4CB0),
                                 clut_pair(0x4BF7, 0x4C37), 0};
constexpr u32 kBunkerPairs12[] = {clut_pair(0x4BF2, 0x4C32), clut_pair(0x4BF3, 0x4C33), 0};

constexpr SectionBurstRow bunker_row(i16 x, i16 y, i16 z, i16 base, i16 radius) { return {x, y, z, base, 0, radius}; }
constexpr SectionBurstRow kBunkerBurst0[17] = {
    bunker_row(0, 0, 0, 8192, 768),       bunker_row(240, 0, 0, 8192, 768),     bunker_row(0, 520, 0, 8192, 768),
    bunker_row(-240, 0, 0, 8192, 768),    bunker_row(0, -640, 0, 8192, 768),    bunker_row(240, 520, -250, 8192, 768),
    bunker_row(-240, 520, -250, 8192, 768), bunker_row(-240, -640, -250, 8192, 768), bunker_row(240, -640, -250, 8192, 768),
    bunker_row(240, 0, -500, 8192, 768),  bunker_row(0, 520, -500, 8192, 768),  bunker_row(-240, 0, -500, 8192, 768),
    bunker_row(0, -640, -500, 8192, 768), bunker_row(240, 520, -750, 8192, 768), bunker_row(-240, 520, -750, 8192, 768),
    bunker_row(-240, -640, -750, 8192, 768), bunker_row(240, -640, -750, 8192, 768)};
constexpr SectionBurstRow kBunkerBurst12[17] = {
    bunker_row(0, 0, 0, 6144, 384),       bunker_row(160, 0, 0, 6144, 384),     bunker_row(0, 520, 0, 6144, 384),
    bunker_row(-160, 0, 0, 6144, 384),    bunker_row(0, -480, 0, 6144, 384),    bunker_row(160, 520, -190, 6144, 384),
    bunker_row(-160, 520, -190, 6144, 384), bunker_row(-160, -480, -190, 6144, 384), bunker_row(160, -480, -190, 6144, 384),
    bunker_row(160, 0, -380, 6144, 384),  bunker_row(0, 520, -380, 6144, 384),  bunker_row(-160, 0, -380, 6144, 384),
    bunker_row(0, -480, -380, 6144, 384), bunker_row(160, 520, -570, 6144, 384), bunker_row(-160, 520, -570, 6144, 384),
    bunker_row(-160, -480, -570, 6144, 384), bunker_row(160, -480, -570, 6144, 384)};
constexpr u32 kBunkerRamp[16] = {
    debris_rgb(0x58, 0x58, 0x50), debris_rgb(0x60, 0x60, 0x58), debris_rgb(0x70, 0x70, 0x68), debris_rgb(0x78, 0x80, 0x70),
    debris_rgb(0x88, 0x90, 0x80), debris_rgb(0x98, 0x98, 0x90), debris_rgb(0xA0, 0xA8, 0x98), debris_rgb(0xC0, 0xC8, 0xB8),
    debris_rgb(0x38, 0x50, 0x50), debris_rgb(0x48, 0x60, 0x60), debris_rgb(0x58, 0x70, 0x70), debris_rgb(0x68, 0x80, 0x80),
    debris_rgb(0x78, 0x90, 0x90), debris_rgb(0x88, 0xA0, 0xA0), debris_rgb(0x98, 0xB0, 0xB0), debris_rgb(0xB8, 0xD0, 0xD0)};
constexpr SmokeLook kBunkerSmoke{kBunkerRamp, 15, 8, 8192, 2048};
constexpr SmokeLook kBunkerFinalSmoke{kBunkerRamp, 15, 16, 16384, 2048};
constexpr BurstFinal kBunkerFinal0{{0, 0, -250}, 20480, -16, 144, 3};
constexpr BurstFinal kBunkerFinal12{{0, 0, -190}, 16384, -16, 144, 3};

// Both bunker tables arrive as bare pointers, so the 17 here must match the length of each. The
// smoke is referenced by address, which is sound because that constant outlives the returned
// style.
BurstStyle bunker_style(const SectionBurstRow* rows) {
    return {.rows = rows, .row_count = 17, .z_sign = -1, .z_bias = 127, .scale_mask = 0x7FF, .radius = 0,
            .id_marked = kBurstBlast, .id_plain = kBurstBlastQuiet, .every_count = false, .end_frame = 60,
            .smoke = &kBunkerSmoke};
}

// What tells the two kinds apart in the shared steps.
struct TargetLook {
    i32 draw_bias;
    const i16* box;
    u32 score;
    ObjectState* dying;
};
constexpr TargetLook kEmplacementLook{-256, kEmplacementBox, 100, stage4_emplacement_dying};
constexpr TargetLook kBunkerLook{0, kBunkerBox, 300, stage4_bunker_dying};

GroundTargetRecord& rec(void* record) { return *static_cast<GroundTargetRecord*>(record); }
BunkerRecord& bunker(void* record) { return *static_cast<BunkerRecord*>(record); }
LongVector* position_of(GroundTargetRecord& g) { return reinterpret_cast<LongVector*>(g.header.position); }
LongVector* velocity_of(GroundTargetRecord& g) { return reinterpret_cast<LongVector*>(g.header.velocity); }

bool init_common(GroundTargetRecord& g, const i16* models, i32 model_count, const i32* position, i32 draw_bias,
                 i16 radius) {
    // Returns false with only the build attempted, and the callers then leave the state unchanged.
    // A radius of 0 means scenery: no lock target is set up and target_active stays 0, which makes
    // damage and update_target skip the piece.
    EnemyRecord& e = g.header;
    if (!section_models_build(&e, g.models, models, model_count, kStage4SceneFile)) return false;
    for (int i = 0; i < 3; ++i) {
        e.position[i] = position[i];
        e.velocity[i] = 0;
        e.angles[i] = 0;
    }
    g.draw_bias = draw_bias;
    g.target_active = 0;
    if (radius != 0) {
        target_init(&g.target, position_of(g), 511, u16(radius));
        g.target.flags |= kTargetCameraRelative;
        g.target_active = 1;
    }
    g.seen = 0;
    g.burst_active = 0;
    // The pointer, not an index, decides what is drawn; burst later moves it to the second
    // instance.
    g.drawn = &g.models[0];
    g.burst = {0, u16(library_rand()), 0};
    g.flash_state = -1;
    return true;
}

void damage(GroundTargetRecord& g, const TargetLook& look) {
    LockTarget& t = g.target;
    // Needs an active target as well as a hit this frame, so a piece already destroyed cannot
    // award its score twice.
    if (!g.target_active || (t.frame_flags & kTargetKillerMask) == 0) return;
    t.hit_points -= t.damage;
    // Zero hit points still count as alive: a piece with 10 left survives a hit of 10 and falls to
    // the next one.
    if (t.hit_points >= 0) return;
    target_award_score(&t, look.score);
    target_release_locks(&t);
    // Cleared in the same frame as the kill, so the rest of the run state neither flashes the
    // piece nor updates its target again.
    g.target_active = 0;
    spawn_destruction_effect(&t, kBurstBlast, position_of(g), velocity_of(g), 8192, -64);
    vibration_request(128, 4);
    g.burst_active = 1;
    g.header.state = look.dying;
}

// 0 when the piece left the view and ended.
i32 draw(GroundTargetRecord& g, const TargetLook& look, const u32* flash_pairs) {
    if (flash_pairs != nullptr)
        model_parts_flash_pairs(&g.flash_state, g.models, g.target_active && g.target.damage != 0, flash_pairs, kPart0);
    Matrix m{};
    section_matrix(g.header, &m);
    switch (section_view(m, look.box, &g.seen)) {
        case SectionView::kDraw:
            setup_object_world_lit(&m);
            model_draw_biased(g.drawn.get(), g.draw_bias);
            return 1;
        // This state change overrides whichever one was current, so a piece can also end in the
        // middle of its burst.
        case SectionView::kGone:
            target_release_locks(&g.target);
            g.header.state = stage4_ground_target_end;
            return 0;
        // Out of sight but not finished: nothing is drawn, yet the state stays and a live target
        // goes on being updated.
        case SectionView::kHidden:
            break;
    }
    return 1;
}

void burst(GroundTargetRecord& g, const BurstStyle& style, const BurstFinal& final_blast, const SmokeLook& final_smoke) {
    if (!g.burst_active) return;
    Matrix m{};
    section_matrix(g.header, &m);
    // Until the sequence reports its end, each call only advances it. On that one call the final
    // blast is spawned, the drawn model is switched and burst_active is cleared, so later frames
    // just draw the wreck.
    if (section_burst_step(&g.burst, style, m, *position_of(g), velocity_of(g)) != BurstTick::kEnd) return;
    section_burst_final(&g.burst, final_blast, final_smoke, m, *position_of(g), velocity_of(g));
    g.drawn = &g.models[1];
    g.burst_active = 0;
}

void update_target(GroundTargetRecord& g) {
    // The state is checked too, because draw may have ended the piece and released its locks this
    // frame, and the run states do not look at draw's result.
    if (g.target_active && g.header.state.get() != stage4_ground_target_end) target_update(&g.target);
}

}  // namespace

const std::array<EnemyKindRows, 4> g_stage4_ground_target_rows = {{
    {kStage4, kEmplacementSpawnerRow, stage4_emplacement_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage4, kEmplacementRow, stage4_emplacement_init, sizeof(GroundTargetRecord), 0, nullptr, 0},
    {kStage4, kBunkerSpawnerRow, stage4_bunker_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage4, kBunkerRow, stage4_bunker_init, sizeof(BunkerRecord), 0, nullptr, 0},
}};

i32 stage4_emplacement_spawner(void* record) {
    return section_spawn_pieces(record, stage_type_id(kEmplacementRow), kSpawnParameters, 5);
}
i32 stage4_bunker_spawner(void* record) {
    return section_spawn_pieces(record, stage_type_id(kBunkerRow), kSpawnParameters, 5);
}

i32 stage4_emplacement_init(void* record) {
    GroundTargetRecord& g = rec(record);
    const i32 v = section_variant(&g.header, 0, 5);
    if (v < 0) return 0;
    g.variant = u8(v);
    // If the models cannot be built the init state stays installed; the run state is set only once
    // the whole record is filled in.
    if (!init_common(g, kEmplacementModels, 2, kEmplacementPositions[v], kEmplacementLook.draw_bias, 64)) return 0;
    g.header.state = stage4_emplacement_run;
    return 0;
}

i32 stage4_bunker_init(void* record) {
    BunkerRecord& b = bunker(record);
    GroundTargetRecord& g = b.base;
    const i32 v = section_variant(&g.header, 0, 5);
    if (v < 0) return 0;
    g.variant = u8(v);
    // Variants 0 to 2 get two models and a target of radius 32; variants 3 and 4 get one model, no
    // target and the still state.
    const bool target = i32(v) < kBunkerTargets;
    if (!init_common(g, kBunkerModels[v], target ? 2 : 1, kBunkerPositions[v], kBunkerLook.draw_bias, target ? 32 : 0))
        return 0;
    // Variant 0 has its own palette pairs and burst table, variants 1 and 2 share the other set,
    // and scenery gets null, which switches the flash off in draw.
    b.flash_pairs = !target ? nullptr : v == 0 ? kBunkerPairs0 : kBunkerPairs12;
    b.burst_rows = v == 0 ? kBunkerBurst0 : kBunkerBurst12;
    g.header.state = target ? stage4_bunker_run : stage4_bunker_still;
    return 0;
}

i32 stage4_emplacement_run(void* record) {
    GroundTargetRecord& g = rec(record);
    // Damage comes first so that a kill already shows in this frame's drawing. The target is
    // updated last, after draw has read the same pending damage for the flash.
    damage(g, kEmplacementLook);
    draw(g, kEmplacementLook, kEmplacementPairs);
    update_target(g);
    return 0;
}

i32 stage4_bunker_run(void* record) {
    BunkerRecord& b = bunker(record);
    damage(b.base, kBunkerLook);
    draw(b.base, kBunkerLook, b.flash_pairs.get());
    update_target(b.base);
    return 0;
}

i32 stage4_bunker_still(void* record) {
    // Treats the bunker record as the shared one, which relies on base lying at its very start.
    draw(rec(record), kBunkerLook, nullptr);
    return 0;
}

i32 stage4_emplacement_dying(void* record) {
    GroundTargetRecord& g = rec(record);
    // Runs before draw, so the frame that ends the burst already shows the second model. There is
    // no later state: the wreck stays in this one until it leaves the view.
    burst(g, kEmplacementStyle, kEmplacementFinal, kEmplacementSmoke);
    draw(g, kEmplacementLook, kEmplacementPairs);
    return 0;
}

i32 stage4_bunker_dying(void* record) {
    BunkerRecord& b = bunker(record);
    // Only variants 0 to 2 can be destroyed, so anything other than 0 here is 1 or 2 and takes the
    // smaller final blast.
    const bool first = b.base.variant == 0;
    burst(b.base, bunker_style(b.burst_rows.get()), first ? kBunkerFinal0 : kBunkerFinal12, kBunkerFinalSmoke);
    draw(b.base, kBunkerLook, b.flash_pairs.get());
    return 0;
}

i32 stage4_ground_target_end(void* record) {
    // The models are not freed here but by the state installed now, so the step that drew the
    // piece last can still finish with them.
    static_cast<EnemyRecord*>(record)->state = object_end_free_models2_after_word;
    return 0;
}
