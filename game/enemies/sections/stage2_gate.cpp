/*
 * Runs four scenery pieces as small state machines driven by g_stage_clock. The spawner writes
 * model source, box, bias and index into each new record and ends; a piece's init depends on those
 * fields being there. A piece then passes through wait, move and leave, each function replacing
 * header.state itself. Positions are kept at 32 times the table's geometry units.
 */
#include "game/enemies/sections/stage2_gate.h"

#include "game/enemies/kit/scenery.h"
#include "game/play/motion/motion.h"
#include "game/render/visibility.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"

i32 stage2_gate_spawner(void* record) {
    auto& s = *static_cast<GateSpawnerRecord*>(record);
    for (u32 n = 0; n < kStage2GatePieces; ++n) {
        auto* p = reinterpret_cast<GatePieceRecord*>(spawn_enemy(stage_type_id(kStage2GatePieceRow)));
        // A failed spawn costs only that piece; the others still get the row of their own number.
        if (!p) continue;
        const GatePieceRow& row = kGatePieceRows[n];
        p->source = reinterpret_cast<ModelData*>(resource_entry(kStage2ObjectFile, row.entry));
        p->box = row.box;
        p->bias = row.bias_before;
        p->index = i16(n);
    }
    s.header.state = nullptr;
    return 0;
}

namespace {

// The mask keeps the lookup inside the four-row table.
const GatePieceRow& row_of(const GatePieceRecord& p) { return kGatePieceRows[u32(p.index) & 3]; }

void draw(GatePieceRecord& p) {
    Matrix m{};
    scenery_matrix_xyz(p.header, &m);
    scenery_draw_biased(m, &p.model, p.bias);
}

}  // namespace

i32 stage2_gate_piece_init(void* record) {
    auto& p = *static_cast<GatePieceRecord*>(record);
    if (!model_instance_build(&p.model, p.source.get(), 0)) {
        p.header.state = object_end_next_frame_model;
        return 1;
    }
    const GatePieceRow& row = row_of(p);
    if (g_stage_clock >= row.end_frame) {
        p.header.state = object_end_next_frame_model;
        return 0;
    }
    for (i32 i = 0; i < 3; ++i) {
        p.header.position[i] = row.start[i] * 32;
        p.header.velocity[i] = 0;
        p.header.angles[i] = 0;  // the table's angles are all 0
    }
    p.header.state = stage2_gate_piece_wait;
    return 0;
}

i32 stage2_gate_piece_wait(void* record) {
    auto& p = *static_cast<GatePieceRecord*>(record);
    if (g_stage_clock > row_of(p).start_frame) p.header.state = stage2_gate_piece_move;
    draw(p);
    return 0;
}

i32 stage2_gate_piece_move(void* record) {
    auto& p = *static_cast<GatePieceRecord*>(record);
    const GatePieceRow& row = row_of(p);
    const u32 axis = p.index < 2 ? 0 : 1;  // pieces 0, 1 slide along x; 2, 3 along y
    // Only one axis moves: piece 0 goes along x from -20800 * 32 = -665600 toward -17600 * 32 =
    // -563200.
    ease_toward_noresult(&p.header.position[axis], &p.header.velocity[axis], row.open[axis] * 32, 16, 128, 16);
    // The new bias already applies to this frame's draw. Nothing moves the piece afterwards, so it
    // stays where the easing left it.
    if (g_stage_clock > row.end_frame) {
        p.bias = row.bias_after;
        p.header.state = stage2_gate_piece_leave;
    }
    draw(p);
    return 0;
}

i32 stage2_gate_piece_leave(void* record) {
    auto& p = *static_cast<GatePieceRecord*>(record);
    Matrix m{};
    scenery_matrix_xyz(p.header, &m);
    // A piece that is gone ends undrawn; one merely off screen skips its draw and lives on.
    if (scenery_gone(m, p.box.get())) {
        p.header.state = object_end_next_frame_model;
        return 0;
    }
    if (object_box_on_screen(&m, p.box.get())) scenery_draw_biased(m, &p.model, p.bias);
    return 0;
}

const std::array<EnemyKindRows, 1> g_stage2_gate_spawner_rows = {
    {{kStage2, kStage2GateSpawnerRow, stage2_gate_spawner, sizeof(GateSpawnerRecord), 0, nullptr, 0}}};
const std::array<EnemyKindRows, 1> g_stage2_gate_piece_rows = {
    {{kStage2, kStage2GatePieceRow, stage2_gate_piece_init, sizeof(GatePieceRecord), 0, nullptr, 0}}};
