// The sound device's own buffer rules, below the voice table: locked regions
// across the wrap, and notifications for every position the cursor passes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>
#include "host/debug.h"
#include "host/run_options.h"
#include "host/sound.h"
#include "host/thread.h"

namespace {

using namespace host;

WaveFormat pcm16_mono(u32 rate) {
    WaveFormat f;
    f.format_tag = WAVE_FORMAT_PCM;
    f.channels = 1;
    f.samples_per_sec = rate;
    f.bits_per_sample = 16;
    f.block_align = 2;
    f.avg_bytes_per_sec = rate * 2;
    return f;
}

class SoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_sound_test_controls();
        ASSERT_EQ(sound_device_create(&device_), DS_OK);
        BufferDesc pd;
        pd.flags = DSBCAPS_PRIMARYBUFFER;
        ASSERT_EQ(device_->create_buffer(pd, &primary_), DS_OK);
        // The primary buffer's format sets the output rate. At 16000, a secondary buffer of 64000
        // moves four of its frames for each one rendered.
        const WaveFormat mix = pcm16_mono(16000);
        ASSERT_EQ(primary_->set_format(&mix), DS_OK);
    }
    void TearDown() override {
        // Null in a test that never called make_buffer. The buffers are released before the device
        // that created them.
        if (buffer_) buffer_->release();
        primary_->release();
        device_->release();
    }
    // A 16-frame (32-byte) secondary buffer at `rate`.
    void make_buffer(u32 rate, u32 flags = 0) {
        format_ = pcm16_mono(rate);
        BufferDesc d;
        d.flags = flags | DSBCAPS_CTRLVOLUME;
        d.buffer_bytes = 32;
        // The descriptor holds only a pointer to the format, which is why format_ is a member and
        // not a local.
        d.format = &format_;
        ASSERT_EQ(device_->create_buffer(d, &buffer_), DS_OK);
    }

    SoundDevice* device_ = nullptr;
    SoundBuffer* primary_ = nullptr;
    SoundBuffer* buffer_ = nullptr;
    WaveFormat format_;
};

TEST_F(SoundDeviceTest, LockAcrossTheEndGivesTwoRegionsWrittenBackOnUnlock) {
    make_buffer(16000);
    void *p1 = nullptr, *p2 = nullptr;
    u32 n1 = 0, n2 = 0;
    // 24 + 16 = 40 runs 8 past the 32-byte end, so the lock splits into bytes 24-31 and bytes 0-7.
    ASSERT_EQ(buffer_->lock(24, 16, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 8u);
    EXPECT_EQ(n2, 8u);
    ASSERT_NE(p2, nullptr);
    void *q1 = nullptr, *q2 = nullptr;
    u32 m1 = 0, m2 = 0;
    EXPECT_EQ(buffer_->lock(0, 4, &q1, &m1, &q2, &m2, 0), DSERR_INVALIDCALL) << "one lock at a time";
    for (u32 i = 0; i < n1; ++i) static_cast<u8*>(p1)[i] = u8(0xA0 + i);
    for (u32 i = 0; i < n2; ++i) static_cast<u8*>(p2)[i] = u8(0xB0 + i);
    // The regions are not the buffer's own memory; unlock copies them in.
    EXPECT_EQ(buffer_->test_contents()[24], 0) << "nothing reaches the buffer before the unlock";
    ASSERT_EQ(buffer_->unlock(p1, n1, p2, n2), DS_OK);
    const std::vector<u8> data = buffer_->test_contents();
    for (u32 i = 0; i < 8; ++i) {
        EXPECT_EQ(data[24 + i], 0xA0 + i);
        EXPECT_EQ(data[i], 0xB0 + i);
    }
    // Bytes 8 and 23 border on the two regions from inside, so a copy that ran too far would show
    // here.
    EXPECT_EQ(data[8], 0);
    EXPECT_EQ(data[23], 0);

    // A lock that stays inside the buffer has no second region.
    ASSERT_EQ(buffer_->lock(8, 16, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 16u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    ASSERT_EQ(buffer_->unlock(p1, n1, p2, n2), DS_OK);

    // In order: an offset at the very end, no bytes, more bytes than the buffer has, and a lock
    // that wraps while the caller gives no place for the second region.
    struct Case {
        u32 offset, bytes;
        bool second;
    } refused[] = {{32, 4, true}, {0, 0, true}, {0, 33, true}, {24, 16, false}};
    for (const Case& c : refused)
        EXPECT_EQ(buffer_->lock(c.offset, c.bytes, &p1, &n1, c.second ? &p2 : nullptr, c.second ? &n2 : nullptr, 0),
                  DSERR_INVALIDPARAM)
            << c.offset << "+" << c.bytes;
}

// Counts the signals of its events until told to stop, as a reader thread
// waits on its notification events.
struct Waiter {
    std::vector<Event*> events;
    // Sized once in the constructor: atomics cannot be moved, so the vector cannot grow later.
    std::vector<std::atomic<int>> hits;
    Event* quit = event_create(false, false);
    Thread* thread = nullptr;

    explicit Waiter(u32 n) : hits(n) {
        for (u32 i = 0; i < n; ++i) events.push_back(event_create(false, false));
        events.push_back(quit);
        // Started last, since run reads events without a lock and the list must not change from
        // here on.
        thread = thread_start(&Waiter::run, this);
    }
    ~Waiter() {
        // The thread has to end before the events are closed, as it may be waiting on them. quit
        // is itself in the list, so the loop closes it too.
        event_set(quit);
        thread_wait(thread, 5000);
        thread_close(thread);
        for (Event* e : events) event_close(e);
    }
    static u32 run(void* self) {
        auto* w = static_cast<Waiter*>(self);
        const u32 n = u32(w->events.size());
        for (;;) {
            const u32 k = event_wait_any(w->events.data(), n, 5000);
            // quit sits at index n - 1. That index and any greater result end the thread, so hits
            // is not indexed past its end.
            if (k >= n - 1) return 0;
            w->hits[k].fetch_add(1);
        }
    }
    std::vector<int> counts() const {
        std::vector<int> out;
        for (const auto& h : hits) out.push_back(h.load());
        return out;
    }
};

TEST_F(SoundDeviceTest, EveryPassedPositionFiresThenTheStopAtTheEnd) {
    // Four source frames go by per output frame: one render step passes
    // several positions.
    make_buffer(64000, DSBCAPS_CTRLPOSITIONNOTIFY);
    SoundNotify* notify = nullptr;
    ASSERT_EQ(buffer_->query_notify(&notify), DS_OK);
    Waiter w(5);
    // Positions are byte offsets. One output frame moves the cursor 64000 / 16000 = 4 source
    // frames, or 8 bytes, so the first render passes 2, 4 and 6. Three more reach byte 32, passing
    // 30 and then the end, which fires the stop event.
    const NotifyPosition positions[] = {
        {2, w.events[0]}, {4, w.events[1]}, {6, w.events[2]}, {30, w.events[3]}, {DSBPN_OFFSETSTOP, w.events[4]}};
    ASSERT_EQ(notify->set_notification_positions(5, positions), DS_OK);
    ASSERT_EQ(buffer_->play(0, 0, 0), DS_OK);
    EXPECT_EQ(notify->set_notification_positions(5, positions), DSERR_INVALIDCALL) << "not while playing";

    sound_render(1);
    EXPECT_EQ(w.counts(), (std::vector<int>{1, 1, 1, 0, 0}));
    u32 play = 0;
    buffer_->get_current_position(&play, nullptr);
    EXPECT_EQ(play, 8u);

    sound_render(3);  // up to the end of the 16 frames
    EXPECT_EQ(w.counts(), (std::vector<int>{1, 1, 1, 1, 1}));
    u32 status = 0;
    buffer_->get_status(&status);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u) << "a buffer played once stops at its end";
    buffer_->get_current_position(&play, nullptr);
    EXPECT_EQ(play, 0u);

    // Looping: the positions fire again on every pass, the stop only on stop().
    ASSERT_EQ(buffer_->play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // 8 output frames are 32 source frames, two passes over the 16, so each position goes from 1
    // to 3. The counts are read at once, which relies on sound_render returning only after the
    // waiter has taken the signals.
    sound_render(8);
    EXPECT_EQ(w.counts(), (std::vector<int>{3, 3, 3, 3, 1}));
    ASSERT_EQ(buffer_->stop(), DS_OK);
    // stop() signals from outside a render, so the test itself waits until the waiter thread has
    // counted.
    ASSERT_TRUE(event_wait_settled(w.events[4], 2000));
    EXPECT_EQ(w.counts(), (std::vector<int>{3, 3, 3, 3, 2}));
    notify->release();
}

// A run with a window whose audio output cannot open is told why, once and
// in plain words, and goes on without sound.
TEST(SoundDeviceOpen, AnOutputThatCannotOpenIsToldOnce) {
    const RunOptions saved = run_options();
    RunOptions windowed = saved;
    windowed.headless = false;
    set_run_options(windowed);
    reset_sound_test_controls();
    // The notice is given once per process; without the reset, an earlier test could have used it
    // up.
    notice_once_reset();
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    const std::string kept = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "vt-no-such-driver", 1);
    DebugCapture cap;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SoundDevice* device = nullptr;
        EXPECT_EQ(sound_device_create(&device), DSERR_NODRIVER);
        EXPECT_EQ(device, nullptr);
    }
    EXPECT_EQ(cap.count("vanterrow: cannot open a sound device ("), 1) << cap.text();
    EXPECT_TRUE(cap.contains("); the game goes on without sound\n")) << cap.text();
    // A variable that was unset has to be unset again, not left as an empty string.
    if (driver) setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    set_run_options(saved);
}

}  // namespace
