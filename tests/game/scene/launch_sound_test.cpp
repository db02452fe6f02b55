// The launch's sound cue as task 20 runs it: the fade-in, the dip, the
// hold and the fade-out of program 0, program 1 between them, and the stop
// 298 frames after its start.
#include <gtest/gtest.h>

#include <vector>
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"
#include "game/scene/launch_flight.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

using namespace scene_test;

// One recorded hook call; the defaulted equality lets the test compare whole lists at once.
struct Heard {
    u32 frame;
    i32 program;
    i32 volume;  // -1 play, -2 stop
    bool operator==(const Heard&) const = default;
};
// The hooks capture nothing, so they reach the running fixture's list through this pointer.
std::vector<Heard>* g_heard = nullptr;
u32 g_now = 0;

class LaunchSound : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        saved_row_ = g_task_table[kTaskCallScene];
        saved_request_ = g_se_request_hook;
        saved_volume_ = g_se_volume_hook;
        g_task_table[kTaskCallScene] = {task_call, 64};
        g_heard = &heard_;
        g_now = 0;
        g_se_request_hook = [](i32 bank, i32 program, SoundRequest r) {
            EXPECT_EQ(bank, kLaunchSoundBank);
            g_heard->push_back({g_now, program, r == SoundRequest::kStop ? -2 : -1});
        };
        g_se_volume_hook = [](i32 bank, i32 program, i32 volume) {
            EXPECT_EQ(bank, kLaunchSoundBank);
            g_heard->push_back({g_now, program, volume});
        };
    }
    void TearDown() override {
        // The hooks go back before g_heard is cleared, since they write through it without a null
        // check.
        g_se_request_hook = saved_request_;
        g_se_volume_hook = saved_volume_;
        g_task_table[kTaskCallScene] = saved_row_;
        g_heard = nullptr;
        SchedulerTest::TearDown();
    }
    // The volumes program 0 is set to over the frames.
    std::vector<i32> volumes(u32 first, u32 last) const {
        std::vector<i32> out;
        // Both ends are inclusive; program 0's play and stop requests drop out by their negative
        // marks.
        for (const Heard& h : heard_)
            if (h.frame >= first && h.frame <= last && h.volume >= 0 && h.program == 0) out.push_back(h.volume);
        return out;
    }
    std::vector<Heard> heard_;
    TaskTableEntry saved_row_{};
    SoundRequestHook saved_request_ = nullptr;
    SoundVolumeHook saved_volume_ = nullptr;
};

TEST_F(LaunchSound, TheCueOverItsFrames) {
    ASSERT_NE(task_create(kTaskCallScene, fn_addr32(&launch_sound_task), 0), nullptr);
    // The loop counts the global itself, so the hooks stamp events with the frame being run; 20
    // frames past the stop would show late ones.
    for (g_now = 1; g_now <= 320; ++g_now) frame();
    // Created before frame 1, the task first runs in frame 2.
    const std::vector<Heard> plays = [&] {
        std::vector<Heard> out;
        for (const Heard& h : heard_)
            if (h.volume < 0) out.push_back(h);
        return out;
    }();
    // Counted from the first run in frame 2, the stop falls at 2 + 298 = 300.
    EXPECT_EQ(plays, (std::vector<Heard>{{72, 0, -1}, {112, 1, -1}, {300, 0, -2}}));
    const std::vector<i32> in = volumes(73, 112), dip = volumes(113, 141), out = volumes(232, 300);
    ASSERT_EQ(in.size(), 40u);
    // The ends fit 4096 * k / 40: 102 at k = 1, 4096 at k = 40.
    EXPECT_EQ(in.front(), 102);
    EXPECT_EQ(in.back(), 4096);
    ASSERT_EQ(dip.size(), 29u);
    // The ends fit 4096 - 1024 * k / 30, rounded down, for k = 1 and 29.
    EXPECT_EQ(dip.front(), 4061);
    EXPECT_EQ(dip.back(), 3106);
    ASSERT_EQ(out.size(), 69u);
    // The ends fit 3072 * k / 70 for k = 69 and 1; the last volume shares frame 300 with the stop.
    EXPECT_EQ(out.front(), 3028);
    EXPECT_EQ(out.back(), 43);
    EXPECT_TRUE(volumes(142, 231).empty());
    // Three requests plus the windows' volumes: a stray event, even a volume for program 1 that
    // volumes() skips, would break this sum.
    EXPECT_EQ(heard_.size(), 3u + 40 + 29 + 69);
}

}  // namespace
