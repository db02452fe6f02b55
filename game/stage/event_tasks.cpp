// The timed screen events of stages 5 and 6: a flash of the whole picture
// followed by a darkening with a rolling raster wave (stage 5), and two
// coloured lights that fade in, sweep around the scene and fade out
// (stage 6). Sine and cosine from g_sincos_table.
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/draw2d/transition.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"

FlashBlock g_flash_block = {};

namespace {

constexpr u32 kQuadCode = 0x3A000000;  // Gouraud four-point, semi-transparent
constexpr u32 kPageAdd = 0x20, kPageSubtract = 0x40;
constexpr u32 kRasterBytes = 11520;
constexpr i32 kScreenEntry = 1;

i32 cos_of(i32 a) { return g_sincos_table[a & 4095].cos; }

// Every colour word of a Gouraud quad: the head's and the three later ones.
void quad_colours(PacketG4& q, u32 word) {
    q.r = u8(word);
    q.g = u8(word >> 8);
    q.b = u8(word >> 16);
    q.code = u8(word >> 24);
    for (PacketRGB* c : {&q.rgb1, &q.rgb2, &q.rgb3}) {
        c->r = u8(word);
        c->g = u8(word >> 8);
        c->b = u8(word >> 16);
        c->unused = u8(word >> 24);
    }
}

constexpr i16 kLight1[3] = {819, 819, 256};
constexpr i16 kLight2[3] = {256, 256, 819};

}  // namespace

void flash_quads_init(FlashBlock* block) {
    for (FlashHalf& h : block->half) {
        h.quad.xy0 = {-160, -120};
        h.quad.xy1 = {160, -120};
        h.quad.xy2 = {-160, 120};
        h.quad.xy3 = {160, 120};
        set_draw_mode_prim(h.closing, 0);
        set_link_word_copy2(&h.quad.tag, addr32(h.closing));
    }
}

void flash_quads_draw(FlashBlock* block, u32 colour, u32 page) {
    FlashHalf& h = block->half[g_packet_buffer_index & 1];
    quad_colours(h.quad, colour | kQuadCode);
    set_draw_mode_prim_dithered_linked(h.opening, page, addr32(&h.quad));
    ot_link_value(&g_screen_ot[kScreenEntry], h.opening, h.closing);
}

void light_spin_step(LightSpinner* spinner, i32 row) {
    const SinCos& sc = g_sincos_table[spinner->angle & 4095];
    const i16 direction[3] = {0, sc.cos, sc.sin};
    set_light_direction(direction, 4096, row);
    spinner->angle = u16(spinner->angle + spinner->step);
}

void light_colour_scaled(const i16 colour[3], i32 scale, i32 column) {
    const i16 scaled[3] = {i16(colour[0] * scale / 4096), i16(colour[1] * scale / 4096),
                           i16(colour[2] * scale / 4096)};
    set_light_colour_n(scaled, column);
}

void area5_flash_task(void*, u32) {
    FlashBlock* block = &g_flash_block;
    flash_quads_init(block);
    // The raster buffer lives as long as the stage, so a stage that ends
    // during the flash frees it with the stage.
    auto* raster = static_cast<PacketVramMove*>(nullptr);
    for (i32 i = 0; i < 30720; i += 1024) {
        const i32 v = (4096 - cos_of(i / 30)) * 32 / 4096;
        flash_quads_draw(block, u32(v / 4) | u32(v) << 8 | u32(v) << 16, kPageAdd);
        if (!raster) raster = static_cast<PacketVramMove*>(stage_block_alloc(kRasterBytes));
        task_wait(1);
    }
    se_play(8, 5);
    if (raster) raster_lines_init(raster);
    for (i32 i = 0; i < 92160; i += 1024) {
        const i32 w = 4096 - cos_of(i / 90);
        const i32 v = w * 64 / 4096;
        flash_quads_draw(block, u32(v) | u32(v) << 8 | u32(v) << 16, kPageSubtract);
        if (raster)
            raster_wave_set_reversed(raster, -w, w * 85 / 4096 + 64, w * 32 / 4096, 33, &g_screen_ot[kScreenEntry],
                                     i32(g_packet_buffer_index));
        task_wait(1);
    }
    task_wait(2);
    stage_block_free(raster);
    side_task_end(100);
}

void area6_lights_task(void*, u32) {
    task_wait(100);
    LightSpinner spin1 = {0, 117}, spin2 = {0, -163};
    auto frame = [&](i32 scale) {
        light_colour_scaled(kLight1, scale, 1);
        light_colour_scaled(kLight2, scale, 2);
        light_spin_step(&spin1, 1);
        light_spin_step(&spin2, 2);
        task_wait(1);
    };
    for (i32 i = 0; i < 368640; i += 4096) frame(i / 90);
    light_colour_scaled(kLight1, 4096, 1);
    light_colour_scaled(kLight2, 4096, 2);
    for (i32 i = 0; i < 1890; ++i) {
        light_spin_step(&spin1, 1);
        light_spin_step(&spin2, 2);
        task_wait(1);
    }
    for (i32 i = 0; i < 368640; i += 4096) frame(4096 - i / 90);
    light_colour_scaled(kLight1, 0, 1);
    light_colour_scaled(kLight2, 0, 2);
    side_task_end(100);
}
