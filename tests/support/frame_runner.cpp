#include "tests/support/frame_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "game/flow/callbacks.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/display.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "host/d3d.h"
#include "host/fs.h"
#include "host/msgbox.h"
#include "platform/app/app_frame.h"
#include "platform/app/core_settings.h"
#include "platform/display/display_device.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/uv_calibration.h"
#include "platform/input/input_devices.h"
#include "tests/support/render_fixture.h"
#include "tools/font_image.h"
#include "tools/resource_writer.h"
#include "tools/uv_save.h"

namespace test_support {

namespace {

// The stored tables end the calibration after column 0 and the forward pass
// of column 1; a full measurement would take thousands of frames.
constexpr u32 kStartupFrameBound = 200;

u64 mix(u64 h, u64 v) {
    h ^= v;
    return h * 1099511628211ull;
}

u64 bits(float f) { return std::bit_cast<u32>(f); }

bool outline_call(host::D3DCall c) {
    using host::D3DCall;
    return c == D3DCall::BeginScene || c == D3DCall::EndScene || c == D3DCall::Clear || c == D3DCall::ContextClear ||
           c == D3DCall::DrawPrimitive || c == D3DCall::DrawDebugText || c == D3DCall::UpdateFrame;
}

}  // namespace

u64 hash_draw(const DrawCall& d, u64 h) {
    h = mix(h, d.type);
    h = mix(h, d.count);
    h = mix(h, u32(d.result));
    h = mix(h, d.texture);
    for (const host::TLVertex& v : d.vertices) {
        for (float f : {v.x, v.y, v.z, v.rhw, v.u, v.v}) h = mix(h, bits(f));
        h = mix(h, v.diffuse);
        h = mix(h, v.specular);
    }
    for (u32 s : d.rs) h = mix(h, s);
    for (u32 s : d.tss) h = mix(h, s);
    return h;
}

FrameRunner::FrameRunner(const FrameRunnerOptions& options)
    : cwd_(std::make_unique<TempCwd>()),
      clock_(std::make_unique<host::FakeClock>()),
      input_(std::make_unique<host::ScriptedInput>()) {
    // Every counter query moves the clock, so the pacing's spin ends.
    clock_->set_step_per_query(100);
    // The font pack (start-up loads it) and the pack a soft reset loads.
    if (options.font_pack) {
        EXPECT_TRUE(tools::PackBuilder().image_list(tools::font_images()).end().write(cwd_->file("com/t_asc.bin")));
    }
    EXPECT_TRUE(tools::PackBuilder().end().write(cwd_->file("com/com.bin")));
    // The sound banks' samples, which the banks load as their headers come.
    for (u32 bank = 0; bank < tools::data_layout::kSoundBankCount; ++bank) EXPECT_TRUE(tools::write_bank_sounds(cwd_->path(), bank));
    // The music, which the screens play as they open.
    for (u32 track = 0; track < tools::data_layout::kMusicTrackCount; ++track)
        EXPECT_TRUE(tools::write_music_track(cwd_->path(), track));
    const std::vector<u8> uv = tools::uv_save_matching_soft_device();
    EXPECT_TRUE(host::write_file_atomic(cwd_->file(kUvSaveName), uv.data(), uv.size()));

    host::d3d_reset_test_state();
    host::d3d_set_present_to_window(false);
    print_message_boxes();
    g_app_settings = AppSettings{};
    g_app_settings.color_bits = 16;
    g_target_size = {0, 0};
    reset_display_state();

    // The init callback after its folder change, as a new process runs it
    // (no "Test.ini" here would mean full screen: play in a window).
    library_srand(1);
    rand_seed(0);
    g_random_value = 0;
    g_frame_counter = 0;
    pc_init_settings();
    g_zgl_core_flags = options.core_flags;
    g_full_screen_choice = 0;
    g_frame_state = 0;
    g_game_started = 0;
    g_overlay_and_pacing = 0;
    EXPECT_EQ(pc_create_display_callback(), 1u) << "the software device did not start";
    // The devices come up with the main window; headless there is none, so
    // bring the scripted ones up directly.
    input_init(1, 1);

    while (g_frame_state != 2 && startup_.size() < kStartupFrameBound) startup_.push_back(frame());
    EXPECT_EQ(g_frame_state, 2u) << "the calibration did not end early: the stored tables of "
                                    "tools/uv_save.h no longer match the software device's measurement";
}

FrameRunner::~FrameRunner() {
    pc_exit_callback();
    task_system_init();
    texture_cache_flush();
    reset_display_state();
    set_drawing_enabled(0);
    g_zgl_core_flags = 0;
    g_app_settings = AppSettings{};
    host::set_message_box_responder(nullptr);
    host::d3d_reset_test_state();
}

FrameRecord FrameRunner::frame() {
    FrameRecord r{};
    r.state = g_frame_state;
    DrawRecorder recorder;  // snapshots the device states, turns the log on and empties it
    const i64 start = clock_->now_counter();
    pc_frame_callback();
    r.counter_ticks = clock_->now_counter() - start;
    r.frame = g_frame_counter;
    r.random_value = g_random_value;
    r.pad_buttons = g_pad_state[0].buttons;
    r.frame_skip = g_frame_skip;
    for (const host::D3DCallRecord& c : host::d3d_call_log())
        if (outline_call(c.call)) r.calls.push_back(host::to_string(c));
    r.draws = recorder.draws();
    u64 h = 1469598103934665603ull;
    h = mix(h, r.frame);
    h = mix(h, r.random_value);
    h = mix(h, r.pad_buttons);
    for (DrawCall& d : r.draws) {
        if (d.texture) {
            auto [it, added] = texture_numbers_.try_emplace(d.texture, u32(texture_numbers_.size() + 1));
            d.texture = it->second;
        }
        h = hash_draw(d, h);
    }
    r.draw_hash = h;
    const std::vector<u8> image = back_buffer();
    h = 1469598103934665603ull;
    for (std::size_t i = 0; i + 8 <= image.size(); i += 8) {
        u64 w;
        std::memcpy(&w, image.data() + i, 8);
        h = mix(h, w);
    }
    r.image_hash = h;
    host::d3d_log_clear();
    return r;
}

void FrameRunner::run(u32 n, const std::function<void(u32)>& before) {
    for (u32 i = 0; i < n; ++i, ++ran_) {
        if (before) before(ran_);
        frames_.push_back(frame());
    }
}

std::vector<u8> FrameRunner::back_buffer() const {
    std::vector<u8> out;
    if (!g_d3dx_context) return out;
    host::Surface* back = g_d3dx_context->get_back_buffer(0);
    if (!back) return out;
    const std::size_t row = std::size_t(back->width()) * back->bytes_per_pixel();
    out.resize(row * back->height());
    for (u32 y = 0; y < back->height(); ++y) std::memcpy(out.data() + row * y, back->row(y), row);
    back->release();
    return out;
}

}  // namespace test_support
