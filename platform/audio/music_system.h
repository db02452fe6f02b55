// The music-synthesis set-up: three performances sharing one music object,
// a loader searching the working directory, one output port with DLS and
// three channel groups, a sound buffer in the port's wave format, and on each
// performance a tool graph holding MusicVolumeTool. Nothing is ever played
// through it; it is built at sound start-up and released at shutdown, and its
// failures are only reported as debug strings and a result code.
#pragma once
#include <atomic>
#include "host/dmusic.h"
#include "host/sound.h"
#include "host/types.h"
#include "host/window.h"

// The tool placed on every performance: it records channel volumes, mutes
// or scales them, and writes the bank LSB into patch messages. Its
// operations run on the synthesiser's threads, so its count is atomic.
class MusicVolumeTool final : public host::dm::Tool {
public:
    MusicVolumeTool();

    i32 query_interface(const host::dm::Guid& iid, void** out) override;
    u32 add_ref() override;
    u32 release() override;
    i32 init(host::dm::ToolGraph* graph) override;
    i32 get_msg_delivery_type(u32* type) override;
    i32 get_media_type_array_size(u32* size) override;
    i32 get_media_types(u32** types, u32 count) override;
    i32 process_pmsg(host::dm::Performance* performance, host::dm::PMsg* message) override;
    i32 flush(host::dm::Performance* performance, host::dm::PMsg* message, i64 time) override;

    u8 channel_volume[16];
    float volume_scale = 1.0f;
    u8 channel_mute[16] = {};
    std::atomic<i32> ref_count{1};
    u8 bank_lsb = 0;

private:
    ~MusicVolumeTool() override = default;
    // Sends a copy of the message with its references; frees the original.
    i32 send_copy(host::dm::Performance* performance, host::dm::PMsg* message, bool volume);
};

class MusicPerformance {
public:
    MusicPerformance() = default;
    virtual ~MusicPerformance();
    MusicPerformance(const MusicPerformance&) = delete;
    MusicPerformance& operator=(const MusicPerformance&) = delete;

    // Returns the music object (created when `music` is null), null on failure.
    host::dm::Music* create(host::WindowHandle window, host::SoundDevice* device, host::dm::Music* music);
    // 0 done, 1 bad argument.
    i32 attach(host::dm::Port* port, host::dm::Loader* loader, i32 group);
    // 0 done or not playing, 1 no performance, 4 stop failed.
    i32 stop();
    void release();

    u8 playing = 0;
    host::WindowHandle window = 0;
    host::SoundDevice* device = nullptr;
    host::dm::Music* music = nullptr;
    host::dm::Port* port = nullptr;
    host::dm::Loader* loader = nullptr;
    host::dm::Performance* performance = nullptr;
    MusicVolumeTool* tool = nullptr;
};

class MusicSystem {
public:
    MusicSystem(host::WindowHandle window, host::SoundDevice* device);
    virtual ~MusicSystem();
    MusicSystem(const MusicSystem&) = delete;
    MusicSystem& operator=(const MusicSystem&) = delete;

    // 0 ready, 1 failed.
    i32 setup();
    void release_all();
    void stop_all();

    u8 has_reverb = 0;
    u8 has_chorus = 0;
    MusicPerformance performances[3];
    host::WindowHandle window;
    host::SoundDevice* device;
    host::SoundBuffer* sink_buffer = nullptr;
    host::dm::Music* music = nullptr;
    host::dm::Port* port = nullptr;
    host::dm::Loader* loader = nullptr;
};
