/*
 * Animates a player's death explosion and entry swirl as 50 spinning lines. An init state scatters
 * the particles and hands over to its run state, which moves and draws them until the timer drops
 * below 0. The particles and their packets live in the player record, so both effects share one
 * set per player, and player_burst_particles_init must have prepared the packets first. An effect
 * without an owner ends at once.
 */
#include "game/play/player/player_burst.h"

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/effects/effect_draw.h"
#include "game/play/effects/hit_effects.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

constexpr i16 kExplosionFrames = 60, kEntryFrames = 45;

u32 rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

// Player 1 burns red, player 2 blue.
u32 tinted(bool second, u32 strong, u32 weak) { return second ? rgb(weak, weak, strong) : rgb(strong, weak, weak); }

PlayerRecord* owner_of(PlayerBurstEffect* e) { return e->owner.get(); }

}  // namespace

void player_burst_particles_init(PlayerRecord* player) {
    for (BurstParticle& p : player->bursts) {
        for (PacketLF2& line : p.lines) {
            init_line_packet(&line);
            set_packet_semi_transparent(&line, 1);
        }
        // Tilt is set only here and stays fixed; spin gets a start value that the run states
        // advance.
        const u16 r = rand_next();
        p.tilt = u16(r << 4);
        p.spin = u16(r >> 4);
    }
}

void burst_draw_state_clear() { load_eye_matrix(); }

void burst_particle_draw(BurstParticle* particle, const i32 position[3], i32 x_offset, i32 y_offset,
                         i32 half_length, u32 colour) {
    Matrix m{};
    rot_matrix_yz(particle->tilt, particle->spin, &m);
    const ShortVector axis = effect_draw::short_vector(half_length, 0, 0);
    LongVector v;
    matrix_point_transform_long(&m, &axis, &v);
    // Offsets are divided by 16 while positions are divided by 32, so an offset moves the line
    // twice as far as the same number of world units.
    const i32 cx = (position[0] >> 5) + x_offset / 16, cy = (position[1] >> 5) + y_offset / 16;
    const i32 cz = (position[2] + particle->z_offset) >> 5;
    load_eye_matrix();
    const effect_draw::Projected a = effect_draw::project(effect_draw::short_vector(cx - v.x, cy - v.y, cz - v.z));
    const effect_draw::Projected b = effect_draw::project(effect_draw::short_vector(cx + v.x, cy + v.y, cz + v.z));
    PacketLF2& line = particle->lines[effect_draw::buffer()];
    line.xy0 = a.xy;
    line.xy1 = b.xy;
    line.r = u8(colour), line.g = u8(colour >> 8), line.b = u8(colour >> 16);
    // The second end alone decides the depth: below 8 the line is not drawn, and a depth of 800
    // goes to table entry 50.
    if (b.sz >= 8) ot_add_packet(&g_current_ot[(b.sz >> 4) & 4095], &line);
}

i32 player_explosion_init(void* record) {
    auto* e = static_cast<PlayerBurstEffect*>(record);
    PlayerRecord* player = owner_of(e);
    if (!player) return effect_draw::end(e);
    for (BurstParticle& p : player->bursts) {
        const i32 r = i16(rand_next());
        // For a positive number bit 4 picks the half circle: 4112 becomes 36880 and gives heading
        // 2305, half a turn past 257.
        const i32 h = ((r & 16) && r > 0) ? r + 32768 : r;
        p.reach = u16(((r & 255) + 64) * 51);
        p.heading = u16(h >> 4);
        p.z_offset = 0;
        p.z_velocity = i16(rand_next() & 0x2FF);
    }
    e->timer = kExplosionFrames;
    e->header.state = player_explosion_run;
    return 0;
}

i32 player_explosion_run(void* record) {
    auto* e = static_cast<PlayerBurstEffect*>(record);
    PlayerRecord* player = owner_of(e);
    if (!player) return effect_draw::end(e);
    const i32 timer = e->timer;
    // The spread grows from 0 at timer 60 to about 99 percent at 0, fast at first and then
    // slowing.
    const i32 f = fixed_cos((timer + 6) * 1024 / 66);
    u32 colour;
    // The steps join without a jump: at 40 the tint is still white, at 20 it is the pure player
    // colour, and at 0 it is black.
    if (timer > 40) {
        colour = rgb(255, 255, 255);
    } else if (timer > 20) {
        colour = tinted(player->index != 0, 255, u32((timer - 20) * 255 / 20));
    } else {
        const u32 c = u32(timer * 255 / 20);
        colour = tinted(player->index != 0, c, 0);
    }
    burst_draw_state_clear();
    for (i32 i = kBurstParticles - 1; i >= 0; --i) {
        BurstParticle& p = player->bursts[kBurstParticles - 1 - i];
        const i32 k = 49 - i;
        p.spin = u16(p.spin + (i & 31) * 2 + 64);
        p.z_velocity = i16(p.z_velocity - 16);
        p.z_offset = i16(p.z_offset + p.z_velocity);
        const i32 x = fixed_cos(p.heading) * p.reach / 4096 * f / 4096;
        const i32 y = fixed_sin(p.heading) * p.reach / 4096 * f / 4096;
        // Lines shrink from 64 for the first particle and 18 for the last to 4 for all at timer 0.
        const i32 length = ((timer + 4) * 32 - k * (timer / 2)) / 32;
        burst_particle_draw(&p, e->header.position, x, y, length, colour);
    }
    if (--e->timer < 0) return effect_draw::end(e);
    return 0;
}

i32 player_entry_init(void* record) {
    auto* e = static_cast<PlayerBurstEffect*>(record);
    PlayerRecord* player = owner_of(e);
    if (!player) return effect_draw::end(e);
    for (BurstParticle& p : player->bursts) {
        const u16 r = rand_next();
        p.reach = u16(((r & 255) + 64) * 102);
        p.heading = u16((r >> 4) & 0xFFF);
    }
    e->timer = kEntryFrames;
    e->header.state = player_entry_run;
    return 0;
}

i32 player_entry_run(void* record) {
    auto* e = static_cast<PlayerBurstEffect*>(record);
    PlayerRecord* player = owner_of(e);
    if (!player) return effect_draw::end(e);
    const i32 timer = e->timer;
    const bool second = player->index != 0;
    // The nested sine holds the ring wide before it closes: full radius at timer 45, still about
    // 89 percent at 22, and 0 at the end.
    const i32 g = fixed_sin(fixed_sin(timer * 1024 / 45) / 4);
    u32 colour;
    if (timer >= 25) {
        // The tint brightens from 127 to 249, then whitens fully by timer 0.
        colour = tinted(second, u32(255 + (24 - timer) * 128 / 21), 0);
    } else {
        colour = tinted(second, 255, u32(255 - timer * 255 / 24));
    }
    // The swirl starts turning at timer 23 and reaches 128 angle units a frame, mirrored for
    // player 2.
    i32 turn = timer < 25 ? (4096 - fixed_sin(timer * 1024 / 24)) / 32 : 0;
    if (second) turn = -turn;
    burst_draw_state_clear();
    for (i32 i = kBurstParticles - 1; i >= 0; --i) {
        BurstParticle& p = player->bursts[kBurstParticles - 1 - i];
        const i32 k = 49 - i;
        p.spin = u16(p.spin + ((i & 31) + 32) * 3);
        p.heading = u16(p.heading + turn);
        const i32 r = p.reach * g / 4096;
        const i32 x = fixed_cos(p.heading) * r / 4096, y = fixed_sin(p.heading) * r / 4096;
        p.z_offset = 0;
        const i32 length = (1536 - timer * 30 - k * ((45 - timer) / 2)) / 32;
        burst_particle_draw(&p, e->header.position, x, y, length, colour);
    }
    if (--e->timer < 0) return effect_draw::end(e);
    return 0;
}

// The owner is written after the spawn, so the effect's states must not run before this returns.
PlayerBurstEffect* spawn_player_burst(u32 type, PlayerRecord* owner, const LongVector* position) {
    EffectRecord* e = spawn_effect_at(type, position, nullptr, 4096, 0);
    // The owner is stored when the type's record has room for it.
    if (!e || g_effect_types[type & 0xFFFF].size < sizeof(PlayerBurstEffect)) return nullptr;
    auto* burst = reinterpret_cast<PlayerBurstEffect*>(e);
    burst->owner = owner;
    return burst;
}
