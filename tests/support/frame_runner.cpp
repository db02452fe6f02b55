#include "tests/support/frame_runner.h"

#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/callbacks.h"
#include "game/runtime/display.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"
#include "platform/input/input_devices.h"
#include "platform/input/pad_words.h"

namespace test_support {

namespace {

constexpr u32 kChainBound = 1u << 22;

u64 mix(u64 h, u64 v) {
    h ^= v;
    return h * 1099511628211ull;
}

}  // namespace

std::vector<DrawnPacket> walk_draw_chain(const PacketTag* start) {
    std::vector<DrawnPacket> out;
    u32 link = *start;
    for (u32 steps = 0; steps < kChainBound && !is_end_tag(link); ++steps) {
        const PacketTag* p = from32<const PacketTag>(link);
        if (!ot_is_table_entry(link)) {
            const u8* bytes = reinterpret_cast<const u8*>(p);
            out.push_back({link, bytes[7], p[1]});
        }
        link = *p;
    }
    return out;
}

FrameRunner::FrameRunner()
    : cwd_(std::make_unique<TempCwd>()),
      clock_(std::make_unique<host::FakeClock>()),
      input_(std::make_unique<host::ScriptedInput>()) {
    // As a new process has them.
    library_srand(1);
    rand_seed(0);
    g_frame_state = 0;
    g_game_started = 0;
    g_pad_keys = 0;
    load_input_config(1);
    install_button_masks();
    remap_virtual_buttons();
    pc_frame_callback();  // game start-up
    // The devices come up with the main window; headless there is none, so
    // bring the scripted ones up directly.
    input_init(1, 1);
    g_frame_state = 2;
    g_overlay_and_pacing = 1;
}

FrameRunner::~FrameRunner() {
    pc_exit_callback();
    task_system_init();
}

void FrameRunner::run(u32 n, const std::function<void(u32)>& before) {
    for (u32 i = 0; i < n; ++i, ++ran_) {
        if (before) before(ran_);
        pc_frame_callback();
        clock_->advance_ms(1000.0 / 60.0);
        FrameRecord r;
        r.frame = g_frame_counter;
        r.random_value = g_random_value;
        r.pad_buttons = g_pad_state[0].buttons;
        r.drawn = walk_draw_chain(&g_root_ot[4]);
        u64 h = 1469598103934665603ull;
        h = mix(h, r.frame);
        h = mix(h, r.random_value);
        h = mix(h, r.pad_buttons);
        for (const DrawnPacket& d : r.drawn) {
            h = mix(h, d.address);
            h = mix(h, d.code);
            h = mix(h, d.word1);
        }
        r.hash = h;
        frames_.push_back(std::move(r));
    }
}

}  // namespace test_support
