// The particle cloud of the ending: 27 particles per cell of 8192 geometry
// units, the same in every cell, so the cloud tiles world space; the 4 x 4
// x 4 cells nearest the camera are drawn.
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/camera.h"
#include "game/render/ot_links.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "game/scene/background.h"
#include "game/scene/scene_prims.h"

// Draws the dots from a task of its own, which retries bg_particle_cloud_init until memory is
// there, draws once per wait until g_bg_cloud_stop is set, and then frees the block itself. The
// block holds two copies of the packets, picked by g_packet_buffer_index, and after them the
// offsets. Colours and links are written once at set-up; drawing adds only screen positions and
// links the dots whose depth is in range.
u8 g_bg_cloud_stop = 0;

// Greys 64..128 in steps of 8, semi-transparent one-pixel dots.
const u32 g_bg_cloud_greys[9] = {0x6A404040, 0x6A484848, 0x6A505050, 0x6A585858, 0x6A606060,
                                 0x6A686868, 0x6A707070, 0x6A787878, 0x6A808080};

namespace {

constexpr u32 kDotTag = 0x02000000u;
constexpr u32 kAdditivePage = 0x20;
constexpr u32 kCopyWords = kBgCloudParticles * kBgCloudParticleWords;
// 176 - 4096: half a cell below the nearest particle depth, so a cell centred behind the eye can
// still show its front dots.
constexpr i32 kCellDepthMin = -3920;
constexpr i32 kCellDepthMax = 17792;
constexpr u32 kParticleDepthMin = 176;
constexpr u32 kParticleDepthEnd = 12330;
constexpr i32 kCellOffsets[4] = {-12288, -4096, 4096, 12288};
const SceneBox kCellBox{{-4096, 4096, -4096, 4096, -4096, 4096}};

u32* memory_of(const u32* context) { return from32<u32>(context[0]); }
const ShortVector* offsets_of(u32* memory) { return reinterpret_cast<const ShortVector*>(memory + 2 * kCopyWords); }

}  // namespace

i32 bg_particle_cloud_init(u32* context) {
    auto* memory = static_cast<u32*>(mem_alloc_words(kBgCloudWords));
    if (!memory) return 0;
    context[0] = addr32(memory);
    for (u32 copy = 0; copy < 2; ++copy)
        for (u32 i = 0; i < kBgCloudParticles; ++i) {
            u32* p = memory + copy * kCopyWords + i * kBgCloudParticleWords;
            p[3] = g_bg_cloud_greys[i % 9];
            p[2] = kDotTag;
            set_draw_mode_prim(p, kAdditivePage);
            // p is the draw mode and p + 2 the dot; joined once here, they enter the ordering
            // table as a pair.
            set_link_word_true(p, addr32(p + 2));
        }
    // The same 27 offsets in every run: drawn from the library generator
    // seeded with 7139, whose sequence then goes on from a value it gave.
    auto* offsets = reinterpret_cast<ShortVector*>(memory + 2 * kCopyWords);
    const i32 resume = library_rand();
    library_srand(kBgCloudSeed);
    for (u32 k = 0; k < kBgCloudOffsets; ++k) {
        // Even values from -4096 to 4094: a draw of 0 gives -4096, one of 4095 gives 4094. One
        // draw more or fewer would change the whole pattern.
        const i16 x = i16((library_rand() & 0xFFF) * 2 - 4096);
        const i16 y = i16((library_rand() & 0xFFF) * 2 - 4096);
        const i16 z = i16((library_rand() & 0xFFF) * 2 - 4096);
        offsets[k] = {x, y, z, 0};
    }
    library_srand(u32(resume));
    return 1;
}

void bg_particle_cell_draw(const ShortVector* offsets, u32* packets, const LongVector& centre) {
    const LongVector at{centre.x + g_world_eye_matrix.t[0], centre.y + g_world_eye_matrix.t[1],
                        centre.z + g_world_eye_matrix.t[2]};
    LongVector t;
    apply_current_matrix_long(&at, &t);
    if (t.z <= kCellDepthMin || t.z >= kCellDepthMax) return;
    set_translation_vector(t);
    // The box test is handed no matrix, so the translation must be set before it.
    if (!scene_box_on_screen(&kCellBox, kCellDepthMax, 0)) return;
    for (u32 n = 0; n < kBgCloudOffsets; n += 3) {
        ScreenXY xy[3];
        i32 cue;
        u32 flag;
        project_three(&offsets[n], &offsets[n + 1], &offsets[n + 2], &xy[0], &xy[1], &xy[2], &cue, &flag);
        // Read at once: the next projection overwrites these depths.
        const u16 depth[3] = {g_depth_queue.SZ1, g_depth_queue.SZ2, g_depth_queue.SZ3};
        for (u32 i = 0; i < 3; ++i) {
            // The range also bounds the table index below: 176 >> 4 = 11, 12329 >> 4 = 770.
            if (depth[i] < kParticleDepthMin || depth[i] >= kParticleDepthEnd) continue;
            u32* p = packets + (n + i) * kBgCloudParticleWords;
            p[4] = xy[i].packed();
            ot_link_pair(&g_current_ot[depth[i] >> 4], p);
        }
    }
}

void bg_particle_cloud_draw(u32* context) {
    u32* memory = memory_of(context);
    const ShortVector* offsets = offsets_of(memory);
    u32* packets = memory + (g_packet_buffer_index ? kCopyWords : 0);
    const i32* c = g_camera_state.position_gu;
    const i32 base[3] = {bg_cloud_base(c[0]), bg_cloud_base(c[1]), bg_cloud_base(c[2])};
    // The cells set only their translation and rely on this rotation.
    set_rotation(&g_world_eye_matrix);
    for (i32 z : kCellOffsets)
        for (i32 y : kCellOffsets)
            for (i32 x : kCellOffsets) {
                bg_particle_cell_draw(offsets, packets, {base[0] + x, base[1] + y, base[2] + z});
                // Advances for skipped cells too, so each of the 64 cells keeps its own packets.
                packets += kBgCloudOffsets * kBgCloudParticleWords;
            }
}

void bg_cloud_free(u32* context) {
    // The block leaves the owner list before it is freed, or bg_release_leftovers could free it
    // again.
    if (context[0]) {
        bg_buffer_released(from32<void>(context[0]));
        mem_free(from32<void>(context[0]));
    }
    context[0] = 0;
}

void bg_particle_cloud_task(void*, u32) {
    u32 context = 0;
    while (!bg_particle_cloud_init(&context)) task_wait(1);
    // Lets bg_release_leftovers free the block if the task ends without reaching bg_cloud_free.
    bg_buffer_owned(from32<void>(context));
    while (!g_bg_cloud_stop) {
        bg_particle_cloud_draw(&context);
        task_wait(1);
    }
    // The last packets linked lie in this block, so it outlives the loop by two waits.
    task_wait(2);
    bg_cloud_free(&context);
    task_kill(kTaskSelSelf);
    task_wait(100);
}

void bg_particle_cloud_start(u32 priority) {
    // A flag left at 1 by an earlier stop would end the new task before its first draw.
    g_bg_cloud_stop = 0;
    task_create(kTaskCallScene, fn_addr32(&bg_particle_cloud_task), priority);
}

void bg_particle_cloud_stop() { g_bg_cloud_stop = 1; }
