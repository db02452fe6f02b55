// One frame of a full enemy pool: every record's state runs (moves, submits
// its collision box, tests its position against player 1's rectangle), then
// every registered shape is tested against player 1's body and 64 weapon
// segments, as the collision pass will. The frame budget is 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/play/pools/enemy_pool.h"
#include "game/runtime/game_state.h"

namespace {

struct BenchEnemy {
    EnemyRecord header;
    CollisionShape shape;
    i32 frame;
};

i32 bench_enemy_state(void* record) {
    auto* e = static_cast<BenchEnemy*>(record);
    ++e->frame;
    e->header.position[0] += (e->frame & 64) ? 37 : -37;
    e->header.position[1] -= 16;
    e->shape.box.x = e->header.position[0] - 512;
    e->shape.box.y = e->header.position[1] - 512;
    e->shape.box.z = -512;
    shape_submit_box(&e->shape);
    const LongVector p{e->header.position[0], e->header.position[1], 0};
    benchmark::DoNotOptimize(point_hits_player_near(&p));
    return 0;
}

i32 bench_enemy_entry(void* record) {
    auto* e = static_cast<BenchEnemy*>(record);
    shape_init_box(&e->shape, 1024, 1024, 1024);
    e->header.state = bench_enemy_state;
    return 1;
}

// Fills the stage heap of stage 1 with records of `size` bytes (global row
// 0, the item carrier's, taken over: its weight is 0).
u32 fill_pool(u32 size) {
    g_enemy_types[kEnemyItemCarrier] = {bench_enemy_entry, size, 0};
    g_stage_id = 1;
    enemy_pool_stage_init();
    u32 n = 0;
    while (EnemyRecord* e = spawn_enemy(kEnemyItemCarrier)) {
        e->position[0] = i32(n % 16) * 4096 - 32768;
        e->position[1] = i32(n / 16) * 2048 - 16384;
        ++n;
    }
    return n;
}

void BM_enemy_pool_frame(benchmark::State& state) {
    const u32 count = fill_pool(u32(state.range(0)));
    PlayerRecord& p = g_players[0];
    p.body_hit = 1;
    p.body_right = 1024, p.body_top = 717, p.body_width = 2048, p.body_height = 2048;
    p.segment_x = -512, p.segment_y = -461, p.segment_width = 1536, p.segment_height = 1920;
    // 64 weapon segments fanned out from the ship.
    LongVector seg[64][2];
    for (int i = 0; i < 64; ++i) {
        seg[i][0] = {(i - 32) * 700, -8000, 0};
        seg[i][1] = {(i - 32) * 900 + 300, 20000, 0};
    }
    u32 hits = 0;
    for (auto _ : state) {
        shape_buffer_reset();
        p.hit_flags = 0;
        enemy_pool_run();
        for (u32 at = 0; at < g_shape_buffer.used; at += kShapeEntrySizes[kShapeBox]) {
            u32 address;
            std::memcpy(&address, g_shape_buffer.bytes + at, 4);
            CollisionShape* s = from32<CollisionShape>(address);
            const auto& b = s->box;
            if (b.x < p.body_right && p.body_right - p.body_width < b.x + b.width && b.y < p.body_top &&
                p.body_top - p.body_height < b.y + b.height)
                s->result |= kShapeHitBody1;
            for (const auto& w : seg)
                if (segment_meets_rect(&w[0], &w[1], b.x, b.y, b.width, b.height)) {
                    s->result |= kShapeHitWeapon1;
                    ++s->damage;
                }
            hits += s->result != 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["enemies"] = count;
    g_stage_id = 0;
    enemy_pool_init_empty();
}
// The smallest useful record (header, box, counter) and a large one.
BENCHMARK(BM_enemy_pool_frame)->Arg(sizeof(BenchEnemy))->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
