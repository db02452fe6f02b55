// Shared set-up of the effect and shot tests: frames of the effect pool with
// the packets they link, lives of effects, and a probe of the sound effects
// an action starts.
#pragma once
#include <vector>
#include "game/play/pools/effect_pool.h"
#include "game/runtime/sound_effects.h"
#include "tests/game/draw2d/draw2d_fixture.h"
#include "tests/support/play_fixture.h"

namespace play_test {

// The packets of every entry of the current table.
inline std::vector<u32> linked() { return draw2d_test::all_linked(g_current_ot, 4096); }
// Those of one packet kind (code & 0xFC).
inline u32 linked_of_kind(PacketKind kind) {
    u32 n = 0;
    for (u32 a : linked())
        if (packet_kind(from32<void>(a)) == u8(kind)) ++n;
    return n;
}

// One frame of the effect pool on cleared tables: the packets it linked.
inline u32 effect_frame() {
    display_reset_frame_state();
    effect_pool_run();
    return u32(linked().size());
}

struct Life {
    u32 drawn = 0;   // frames that linked anything
    u32 frames = 0;  // pool runs until the record was freed
};
// Runs the pool until the record behind the handle is freed (at most max
// frames).
inline Life life_of(const ObjectHandle& handle, u32 max = 400) {
    Life life;
    while (effect_from_handle(&handle) && life.frames < max) {
        if (effect_frame()) ++life.drawn;
        ++life.frames;
    }
    return life;
}
inline ObjectHandle handle_of(const EffectRecord* e) {
    ObjectHandle h{kNoSlot, 0};
    if (e) effect_handle_store(&h, e);
    return h;
}

// Plays bank 1 against a bank handle of no samples: the driver still claims
// the program's channel, which tells what was played.
class SoundProbe {
public:
    SoundProbe() : saved_handle_(g_se_bank_handles[1]), saved_master_(g_se_master_volume) {
        g_se_bank_handles[1] = 0;
        g_se_master_volume = 4096;
        reset();
    }
    ~SoundProbe() {
        g_se_bank_handles[1] = saved_handle_;
        g_se_master_volume = saved_master_;
        se_voice_cache_reset();
    }
    void reset() {
        se_voice_cache_reset();
        for (SoundChannelLevels& l : g_se_channel_levels) l = {0, 0};
    }
    bool played(i32 program) const {
        const SoundProgram& p = g_sound_banks[1].programs.get()[program];
        if (p.channel != kAllocateChannel) return g_se_channel_levels[p.channel].left || g_se_channel_levels[p.channel].right;
        const u16 key = u16(program << 8 | 1);
        for (const SoundVoiceCacheEntry& e : g_se_voice_cache)
            if (e.key == key) return true;
        return false;
    }

private:
    i16 saved_handle_;
    u16 saved_master_;
};

}  // namespace play_test
